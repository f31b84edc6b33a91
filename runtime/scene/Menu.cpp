#include "scene/Menu.h"

#include "app/Director.h"

namespace rt {

Menu::Menu() {
    setIgnoreAnchorForPosition(true);
    setContentSize(Director::current() ? Director::current()->winSize() : Size(640, 960));
}

MenuItemImage* Menu::addItem(std::unique_ptr<MenuItemImage> item, int z) { return addChild(std::move(item), z); }

namespace {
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
    if (!m_enabled || !isRunning() || m_active != nullptr || !shownInWorld(this)) return false;
    m_active = itemAt(touch.location());
    if (m_active == nullptr) return false;
    m_active->setSelected(true);
    return true;
}

// The touched item may have been removed (and destroyed) since the touch began: compare
// addresses with the current children before touching it.
bool Menu::holds(const MenuItemImage* item) const {
    for (const auto& c : children())
        if (c.get() == item) return true;
    return false;
}

void Menu::touchMoved(const Touch& touch) {
    if (m_active != nullptr && !holds(m_active)) m_active = nullptr;
    MenuItemImage* now = itemAt(touch.location());
    if (m_active != nullptr) m_active->setSelected(now == m_active);
}

void Menu::touchEnded(const Touch& touch) {
    MenuItemImage* item = m_active;
    m_active = nullptr;
    if (item == nullptr || !holds(item)) return;
    item->setSelected(false);
    if (itemAt(touch.location()) == item) item->activate();
}

void Menu::touchCancelled() {
    if (m_active != nullptr && holds(m_active)) m_active->setSelected(false);
    m_active = nullptr;
}

}  // namespace rt
