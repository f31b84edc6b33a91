#pragma once

namespace rt {

// Turns a host's measured time into whole 1/60 s game frames. The game always advances in whole
// frames, so a script or a recorded session replays exactly whatever the display's refresh rate;
// a host asks this clock how many frames to step each time it is about to draw.
//
// Time owed is kept between calls, so 120 Hz steps every other refresh and 30 Hz two frames a
// refresh. Catch-up is bounded: a refresh that owes more than kMaxCatchUp frames steps that many
// and forgets the rest, so a long stall (a tab in the background, a debugger) never makes the game
// race to catch up, while game time stays true down to 10 refreshes a second.
class FrameClock {
public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr double kFrameSeconds = 1.0 / kFramesPerSecond;
    // 8 frames a refresh keeps game time true at 10 frames a second with room for jitter.
    static constexpr int kMaxCatchUp = 8;

    // The frames to step for a refresh `elapsedSeconds` after the previous one (negative or
    // non-finite times count as none).
    int framesAfter(double elapsedSeconds);

    // The same, from a refresh's own time stamp on any monotonic clock. The first stamp after
    // construction or restart() starts the clock and steps nothing.
    int framesAt(double seconds);

    // Forget owed time and the last stamp, as after the app comes back from the background.
    void restart();

    double owedSeconds() const { return m_owed; }

private:
    double m_owed = 0;
    double m_lastStamp = 0;
    bool m_haveStamp = false;
};

}  // namespace rt
