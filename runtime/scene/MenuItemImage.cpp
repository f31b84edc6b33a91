/*
 * Builds a menu button from two child sprites, shows one of them at a time according to the
 * selected state, and calls the stored handler when activated while enabled.
 */
#include "runtime/scene/MenuItemImage.h"

namespace rt {

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage,
                                                     const std::string& selectedImage,
                                                     Handler handler) {
    auto item = std::make_unique<MenuItemImage>();
    auto normal = Sprite::create(normalImage);
    auto selected = Sprite::create(selectedImage);
    // Only the normal picture sets the item's size; with both anchors at the bottom-left, the two
    // pictures share one origin.
    item->setContentSize(normal->contentSize());
    normal->setAnchorPoint({0, 0});
    selected->setAnchorPoint({0, 0});
    selected->setVisible(false);
    item->m_normal = item->addChild(std::move(normal));
    item->m_selectedSprite = item->addChild(std::move(selected));
    item->m_handler = std::move(handler);
    return item;
}

void MenuItemImage::setSelected(bool s) {
    m_selected = s;
    m_normal->setVisible(!s);
    m_selectedSprite->setVisible(s);
}

void MenuItemImage::activate() {
    if (m_enabled && m_handler) m_handler(this);
}

}  // namespace rt
