#pragma once

#include <memory>
#include <vector>

#include "runtime/input/Touch.h"
#include "runtime/scene/Node.h"

namespace rt {

// A full-window node that can receive touches (all at once: each handler gets every touch of
// the event) and the back key. Placed by its bottom-left corner; scales and rotates about its
// centre.
class Layer : public Node {
public:
    Layer();
    static std::unique_ptr<Layer> create() { return std::make_unique<Layer>(); }
    Layer* asLayer() final { return this; }

    // Takes effect for the next event, also when called from inside a handler.
    void setTouchEnabled(bool enabled) { m_touchEnabled = enabled; }
    bool isTouchEnabled() const { return m_touchEnabled; }
    void setKeypadEnabled(bool enabled) { m_keypadEnabled = enabled; }
    bool isKeypadEnabled() const { return m_keypadEnabled; }

    virtual void onTouchesBegan(const std::vector<Touch*>& /*touches*/) {}
    virtual void onTouchesMoved(const std::vector<Touch*>& /*touches*/) {}
    virtual void onTouchesEnded(const std::vector<Touch*>& /*touches*/) {}
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches) { onTouchesEnded(touches); }
    // The hardware back key.
    virtual void onBackPressed() {}

private:
    bool m_touchEnabled = false;
    bool m_keypadEnabled = false;
};

}  // namespace rt
