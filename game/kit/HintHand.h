#pragma once

#include <cstdint>
#include <memory>

#include "game/kit/GrownUpSettings.h"
#include "game/kit/Hint.h"
#include "runtime/scene/Node.h"
#include "runtime/scene/Sprite.h"

namespace orv {

class GameLayer;

// The hand that shows a stuck child what to do. It asks its screen for the next hint every
// frame; after kIdleSeconds without a touch, while the screen has a step to show, it shows the
// gesture (a tap, or a pick-up and a drag with a faint trail) and repeats it every
// kRepeatSeconds, until the next touch of the screen sends it away. It waits while the step is
// hidden or off the screen.
//
// It hangs on the scene beside the screen's layer, above everything the screen draws, and is a
// plain node: it takes no touch, plays no sound and changes nothing the screen does.
class HintHand : public rt::Node {
public:
    static constexpr float kIdleSeconds = 6.0f;
    static constexpr float kRepeatSeconds = 4.0f;
    // Set to false by a grown-up; absent means hints are on.
    static constexpr const char* kStoreKey = GrownUpSettings::kHintsKey;
    static constexpr const char* kHandPicture = "common/hand.png";
    static constexpr const char* kTrailPicture = "common/hintdot.png";

    explicit HintHand(const GameLayer& screen);

    // Hangs a hand for `screen` on `scene`, unless the store turns hints off.
    static HintHand* attach(rt::Node& scene, const GameLayer& screen);
    static bool enabled();

    void update(float dt) override;

    bool showing() const { return m_showing; }
    // The hand's picture, once it has been shown (null before).
    const rt::Sprite* hand() const { return m_hand; }
    const Hint& hint() const { return m_hint; }

private:
    void buildHand();
    void startGesture();
    void goAway();
    void dropTrailDot();
    // A see-through copy of the dragged tool that the hand carries, so the child sees the tool
    // itself go where it belongs while the real one stays put.
    void carryGhostOf(const rt::Node* tool);
    void followWithGhost();

    const GameLayer& m_screen;
    rt::Sprite* m_hand = nullptr;
    rt::Sprite* m_ghost = nullptr;
    Hint m_hint;
    std::uint64_t m_touchesSeen = 0;
    float m_idle = 0;
    float m_sinceGesture = 0;
    bool m_showing = false;
};

}  // namespace orv
