/*
 * Carries out the instant actions that need the full Node or Sprite type, each by a call on
 * m_target.
 */
#include "runtime/action/InstantActions.h"

#include "runtime/scene/Node.h"
#include "runtime/scene/Sprite.h"

namespace rt {

void SetVisible::execute() {
    m_target->setVisible(m_visible);
}

void Flip::execute() {
    if (auto* s = dynamic_cast<Sprite*>(m_target)) {
        if (m_x)
            s->setFlippedX(m_value);
        else
            s->setFlippedY(m_value);
    }
}

void Place::execute() {
    m_target->setPosition(m_p);
}

void RemoveSelf::execute() {
    m_target->removeFromParent();
}

}  // namespace rt
