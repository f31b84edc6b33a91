/*
 * Interpolates a ProgressTimer's percentage from the value read in begin(); a target of another
 * type is left alone.
 */
#include "runtime/action/ProgressTo.h"

#include "runtime/scene/ProgressTimer.h"

namespace rt {

void ProgressTo::begin() {
    if (auto* p = dynamic_cast<ProgressTimer*>(m_target)) m_from = p->percentage();
}

void ProgressTo::update(float t) {
    if (auto* p = dynamic_cast<ProgressTimer*>(m_target))
        p->setPercentage(m_from + (m_to - m_from) * t);
}

}  // namespace rt
