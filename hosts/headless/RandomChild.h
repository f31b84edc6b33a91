#pragma once

#include <random>
#include <set>

namespace headless {

class HeadlessHost;

// A child let loose on the game: random taps (some off the screen's edge), drags, fingers that go
// down and up out of step (sometimes an "up" with no "down"), the back key, trips to the
// background and pauses. Shared by the random-play tests and the monkey command, so both play
// the same mix; a seed gives the same play every time.
class RandomChild {
public:
    explicit RandomChild(unsigned seed) : m_rng(seed) {}

    // One event and the frame after it.
    void act(HeadlessHost& host);
    // A new host: no finger of this child is down on it.
    void liftAllFingers() { m_fingers.clear(); }

private:
    float uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(m_rng);
    }

    std::mt19937 m_rng;
    std::set<int> m_fingers;
};

}  // namespace headless
