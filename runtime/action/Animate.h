#pragma once

#include <string>
#include <vector>

#include "runtime/action/Action.h"
#include "runtime/resources/SpriteFrame.h"

namespace rt {

// Frames shown one after another, `delayPerFrame` seconds each.
struct Animation {
    std::vector<SpriteFrame> frames;
    float delayPerFrame = 0.1f;

    // Frames by name from the loaded atlases, e.g. fromFrames("t%d.png", 6, 0.1f) for t1..t6.
    // Unknown names are skipped with one logged error each; a pattern that is not one "%d" in a
    // name (see formatFrameName) gives no frames and one logged error.
    static Animation fromFrames(const std::string& format, int count, float delay);
};

// Plays an animation once on a sprite; the sprite keeps the last frame.
class Animate : public IntervalAction {
public:
    explicit Animate(Animation animation);
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<Animate>(m_animation);
    }

protected:
    // Every round shows its first frame again, even if the sprite was given another meanwhile.
    void begin() override { m_shown = -1; }

private:
    Animation m_animation;
    int m_shown = -1;
};

}  // namespace rt
