#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/kit/GameLayer.h"
#include "runtime/scene/ParticleSystem.h"

namespace orv {

// The end of the day: the heroine and the friends she helped under a rain of confetti, with a
// replay button back to the level map and the two store buttons of the main menu.
class LastScene : public GameLayer {
public:
    static constexpr const char* kClassName = "LastScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "SelectionScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<LastScene>(); }

    static constexpr const char* kConfettiFiles[4] = {
        "common/weddingparticles.plist", "common/weddingparticles1.plist",
        "common/weddingparticles2.plist", "common/weddingparticles3.plist"};
    // The rain starts over this often, so it never thins out however long the child stays.
    static constexpr float kConfettiRestartSeconds = 4.0f;

    bool init();
    Hint nextHint() const override;
    void createParticle();
    void showParticles();
    // Behind the grown-ups' gate, which hangs on this screen until it is answered.
    void openURL(const std::string& url);

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    rt::Sprite* background = nullptr;
    rt::Sprite* replayButton = nullptr;
    rt::Sprite* moreGamesButton = nullptr;
    rt::Sprite* rateUsButton = nullptr;
    std::array<rt::ParticleSystem*, 4> confetti{};
};

}  // namespace orv
