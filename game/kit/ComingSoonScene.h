#pragma once

#include "kit/GameLayer.h"

namespace orv {

// Stands in for a level whose scenes are not in this build: a labelled card that goes back to
// the level map on any tap or the back key.
class ComingSoonScene : public GameLayer {
public:
    static constexpr const char* kClassName = "ComingSoonScene";
    bool init();
    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;
};

}  // namespace orv
