#include "runtime/host/FrameClock.h"

#include <cmath>

namespace rt {

namespace {
// Two 120 Hz refreshes add up to a hair under one frame in floating point; without this slack
// every other pair would step nothing and the game would drift slow.
constexpr double kSlackFrames = 1e-6;
}  // namespace

int FrameClock::framesAfter(double elapsedSeconds) {
    if (!std::isfinite(elapsedSeconds) || elapsedSeconds <= 0) return 0;
    m_owed += elapsedSeconds;
    const double owedFrames = m_owed * kFramesPerSecond + kSlackFrames;
    if (owedFrames >= kMaxCatchUp + 1) {
        m_owed = 0;
        return kMaxCatchUp;
    }
    const int frames = static_cast<int>(owedFrames);
    m_owed -= frames * kFrameSeconds;
    if (m_owed < 0) m_owed = 0;
    return frames;
}

int FrameClock::framesAt(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    if (!m_haveStamp) {
        m_haveStamp = true;
        m_lastStamp = seconds;
        return 0;
    }
    const double elapsed = seconds - m_lastStamp;
    m_lastStamp = seconds;
    return framesAfter(elapsed);
}

void FrameClock::restart() {
    m_owed = 0;
    m_haveStamp = false;
}

}  // namespace rt
