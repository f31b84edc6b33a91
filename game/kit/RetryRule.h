#pragma once

#include "runtime/base/Geometry.h"
#include "runtime/scene/Node.h"

namespace orv {

// The mini-games that end a level count their retries in a class-level counter. A game entered
// through its retry button sees the count, clears it, offers a way on beside the retry button
// on its failure card, and unlocks the next level at once, so a child who keeps failing is
// never stuck.
struct RetryRule {
    struct Layout {
        rt::Vec2 retryAt{356, 96};
        rt::Vec2 wayOnAt{88, 96};
    };

    // The retry button: one more retry for the next game of this class.
    static void retried(int& retryCount) { ++retryCount; }

    // At creation. When the game was entered through retry: clears the count, shows `wayOn`
    // and moves `retry` aside, and raises "level" to `unlockLevel` (0: the game unlocks
    // nothing). Returns whether this is a retried game.
    static bool onCreate(int& retryCount, rt::Node* retry, rt::Node* wayOn, int unlockLevel,
                         const Layout& layout);
    static bool onCreate(int& retryCount, rt::Node* retry, rt::Node* wayOn, int unlockLevel) {
        return onCreate(retryCount, retry, wayOn, unlockLevel, Layout{});
    }
};

}  // namespace orv
