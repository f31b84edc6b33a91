#pragma once

namespace orv {

// Every value the game keeps for the life of the process (the shell's flags, the current level,
// the mini-games' retry counters, the random sequence) back to what a fresh process starts
// with. The game itself never calls it: tests and benchmarks that play many games in one
// process call it before each, so each plays as a player's first run does. A new process-wide
// value of the game is reset here too.
void resetProcessState();

}  // namespace orv
