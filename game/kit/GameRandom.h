#pragma once

namespace orv {

// A draw below n from the game's one lrand48-equal generator (never seeded, so every process
// draws the same sequence): trunc(r x 2^-31 x n), computed in single precision.
int drawBelow(int n);

}  // namespace orv
