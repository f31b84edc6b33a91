/*
 * Holds one generator, built on first use, which all draws share and advance until a reset.
 */
#include "game/kit/GameRandom.h"

#include "runtime/services/Random.h"

namespace orv {

namespace {
rt::Random& generator() {
    static rt::Random instance;
    return instance;
}
}  // namespace

int drawBelow(int n) {
    return generator().below(n);
}

void resetDrawBelow() {
    generator().reset();
}

}  // namespace orv
