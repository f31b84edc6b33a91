#pragma once

namespace orv {

// A draw below n from the game's one lrand48-equal generator (never seeded, so every process
// draws the same sequence): trunc(r x 2^-31 x n), computed in single precision.
// Never past n - 1, though the single-precision product can round up to n.
int drawBelow(int n);
// Back to the state of a fresh process, so that each test sees the sequence a player's run does.
void resetDrawBelow();

}  // namespace orv
