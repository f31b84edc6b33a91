#pragma once

#include <memory>
#include <vector>

#include "runtime/input/Touch.h"
#include "runtime/scene/MenuItemImage.h"
#include "runtime/scene/Node.h"

namespace rt {

// Holds menu items. A touch that begins on an enabled, visible item belongs to the menu: the
// director gives it to the menu before any layer, and layers never see it.
class Menu : public Node {
public:
    Menu();
    static std::unique_ptr<Menu> create() { return std::make_unique<Menu>(); }
    Menu* asMenu() final { return this; }

    MenuItemImage* addItem(std::unique_ptr<MenuItemImage> item, int z = 0);

    void setEnabled(bool e) { m_enabled = e; }
    bool isEnabled() const { return m_enabled; }

    // Director-side touch handling: true when the menu takes this touch.
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled();

private:
    MenuItemImage* itemAt(Vec2 world) const;
    // The item the touch began on, while it still exists and is still one of ours.
    MenuItemImage* activeItem() const;
    NodeRef<MenuItemImage> m_active;
    bool m_enabled = true;
};

}  // namespace rt
