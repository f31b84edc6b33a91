#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/scene/Sprite.h"

namespace rt {

// A button of a menu: shows its normal picture, or its selected one while a finger is on it.
// The handler runs, with the item as sender, when a touch that began on it ends on it.
class MenuItemImage : public Node {
public:
    using Handler = std::function<void(MenuItemImage* sender)>;

    static std::unique_ptr<MenuItemImage> create(const std::string& normalImage,
                                                 const std::string& selectedImage, Handler handler);

    void setEnabled(bool e) { m_enabled = e; }
    bool isEnabled() const { return m_enabled; }
    void setSelected(bool s);
    bool isSelected() const { return m_selected; }
    void activate();

private:
    Sprite* m_normal = nullptr;
    Sprite* m_selectedSprite = nullptr;
    Handler m_handler;
    bool m_enabled = true;
    bool m_selected = false;
};

}  // namespace rt
