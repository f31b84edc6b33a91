#include "game/kit/RetryRule.h"

#include "game/kit/Progress.h"

namespace orv {

bool RetryRule::onCreate(int& retryCount, rt::Node* retry, rt::Node* wayOn, int unlockLevel,
                         const Layout& layout) {
    // More than one retry can only be counted if two retry taps landed before the change; they
    // still mean "entered through retry".
    if (retryCount < 1) return false;
    retryCount = 0;
    if (wayOn != nullptr) {
        wayOn->setVisible(true);
        wayOn->setPosition(layout.wayOnAt);
    }
    if (retry != nullptr) retry->setPosition(layout.retryAt);
    if (unlockLevel > 0) Progress::raiseLevel(unlockLevel);
    return true;
}

}  // namespace orv
