#include "kit/GameRandom.h"

#include <cmath>

#include "services/Random.h"

namespace orv {

int drawBelow(int n) {
    static rt::Random generator;
    const float r = static_cast<float>(generator.next()) * (1.0f / 2147483648.0f);
    return static_cast<int>(std::trunc(r * static_cast<float>(n)));
}

}  // namespace orv
