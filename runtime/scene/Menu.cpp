/*
 * Follows one touch at a time from press to release over the menu's items. touchBegan() stores the
 * item hit, touchMoved() highlights it only while the touch is over it, and touchEnded() activates
 * it if the release is still on it. In between, activeItem() rechecks that the item still belongs
 * to this menu.
 */
#include "runtime/scene/Menu.h"

#include "runtime/app/Director.h"

namespace rt {

Menu::Menu() {
    setIgnoreAnchorForPosition(true);
    setContentSize(Director::current() ? Director::current()->winSize() : Size(640, 960));
}

MenuItemImage* Menu::addItem(std::unique_ptr<MenuItemImage> item, int z) {
    return addChild(std::move(item), z);
}

namespace {
// A node is shown only if all its ancestors are visible too.
bool shownInWorld(const Node* n) {
    for (; n != nullptr; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}
}  // namespace

MenuItemImage* Menu::itemAt(Vec2 world) const {
    const Vec2 local = convertToNodeSpace(world);
    const auto& kids = children();
    // Topmost first.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(it->get());
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) continue;
        if (item->boundingBox().containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::touchBegan(const Touch& touch) {
    // A second touch is refused while the first still holds an item.
    if (!m_enabled || !isRunning() || activeItem() != nullptr || !shownInWorld(this)) return false;
    MenuItemImage* item = itemAt(touch.location());
    m_active = item;
    if (item == nullptr) return false;
    item->setSelected(true);
    return true;
}

// The touched item may have been removed, or destroyed, since the touch began.
MenuItemImage* Menu::activeItem() const {
    MenuItemImage* item = m_active.get();
    return item != nullptr && item->parent() == this ? item : nullptr;
}

void Menu::touchMoved(const Touch& touch) {
    MenuItemImage* active = activeItem();
    if (active != nullptr) active->setSelected(itemAt(touch.location()) == active);
}

void Menu::touchEnded(const Touch& touch) {
    MenuItemImage* item = activeItem();
    // Cleared before activate(), which runs last, so its callback finds no touch in progress and
    // no member is used afterwards.
    m_active.reset();
    if (item == nullptr) return;
    item->setSelected(false);
    if (itemAt(touch.location()) == item) item->activate();
}

void Menu::touchCancelled() {
    if (MenuItemImage* item = activeItem()) item->setSelected(false);
    m_active.reset();
}

}  // namespace rt
