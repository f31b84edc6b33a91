#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/base/Geometry.h"
#include "runtime/scene/Sprite.h"

namespace orv {

// A card that grows in over the screen holding a few buttons (start, failure with retry and
// level map or skip, success, busted). It starts at scale 0, and a card at scale 0 answers no
// touch, so its buttons only work while it is shown or growing.
class Popup {
public:
    struct Button {
        rt::Sprite** member = nullptr;  // where the screen keeps the button, if it needs to
        const char* image = nullptr;
        rt::Vec2 at;  // in the card's own space
        int z = 1;
        bool visible = true;
    };
    struct Spec {
        const char* image = nullptr;
        rt::Vec2 at{344, 538};
        int z = 13;
        std::vector<Button> buttons;
    };

    void create(rt::Node* layer, const Spec& spec);

    // Scale to 1 under bounce-out over `seconds`, after `wait`, then `then` (if any).
    void growIn(float seconds = 1.0f, float wait = 0, std::function<void()> then = {});
    // The pop animation (1.1, 0.9, 1.0), then `then`.
    void popIn(std::function<void()> then = {});
    // Shrinks back to 0 (no button answers once it is there).
    void shrink(float seconds = 0.2f);

    // The index of the visible button under the world point, or -1; always -1 while the card
    // is at scale 0.
    int buttonAt(rt::Vec2 world) const;
    bool hits(int button, rt::Vec2 world) const;
    bool isShown() const { return m_card != nullptr && m_card->scale() != 0; }

    rt::Sprite* card() const { return m_card; }
    rt::Sprite* button(int i) const;

private:
    rt::Sprite* m_card = nullptr;
    std::vector<rt::Sprite*> m_buttons;
};

}  // namespace orv
