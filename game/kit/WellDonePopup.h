#pragma once

#include <functional>

#include "runtime/scene/Sprite.h"

namespace orv {

// The exercises' closing card: hidden at scale 0 until the exercise is complete, then it pops up
// with its replay and next buttons.
class WellDonePopup {
public:
    void create(rt::Node* layer);
    // Pop animation, then `wellFun` (which lets the buttons work).
    void show(std::function<void()> wellFun);

    // Hit tests in the popup's own space.
    bool hitsReplay(rt::Vec2 world) const;
    bool hitsNext(rt::Vec2 world) const;

    rt::Sprite* popup() const { return m_popup; }
    rt::Sprite* replayButton() const { return m_replay; }
    rt::Sprite* nextButton() const { return m_next; }

private:
    rt::Sprite* m_popup = nullptr;
    rt::Sprite* m_replay = nullptr;
    rt::Sprite* m_next = nullptr;
};

}  // namespace orv
