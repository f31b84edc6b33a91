/*
 * Every audio request first updates the playback state, then passes through one recorder that
 * tells the listener and keeps the call. A listener that queries the object therefore sees the
 * state as the call left it.
 */
#include "runtime/services/RecordingAudio.h"

#include <algorithm>

namespace rt {

void RecordingAudio::record(AudioCall call) {
    // The listener runs before the append, so calls() read from inside it lacks this call. The
    // move must stay last because it may empty the call.
    if (m_listener) m_listener(call);
    if (m_keepCalls) m_calls.push_back(std::move(call));
}

void RecordingAudio::playMusic(const std::string& file, bool loop) {
    m_musicFile = file;
    m_musicLoop = loop;
    m_musicPaused = false;
    record({AudioCall::Kind::PlayMusic, file, loop, 0});
}

void RecordingAudio::pauseMusic() {
    // With no music started the flag stays false, but the request is still recorded.
    if (musicPlaying()) m_musicPaused = true;
    record({AudioCall::Kind::PauseMusic, {}, false, 0});
}

void RecordingAudio::resumeMusic() {
    m_musicPaused = false;
    record({AudioCall::Kind::ResumeMusic, {}, false, 0});
}

EffectHandle RecordingAudio::playEffect(const std::string& file, bool loop) {
    // Handles run 1, 2, 3; a non-looping effect uses one up too.
    const EffectHandle handle = m_nextHandle++;
    if (loop) m_loops.push_back(handle);
    record({AudioCall::Kind::PlayEffect, file, loop, handle});
    return handle;
}

void RecordingAudio::stopEffect(EffectHandle handle) {
    // Handles are unique for the life of the object, so an unknown one matches nothing.
    m_loops.erase(std::remove(m_loops.begin(), m_loops.end(), handle), m_loops.end());
    record({AudioCall::Kind::StopEffect, {}, false, handle});
}

void RecordingAudio::stopAllEffects() {
    // The effects-paused flag is left as it was.
    m_loops.clear();
    record({AudioCall::Kind::StopAllEffects, {}, false, 0});
}

void RecordingAudio::pauseAllEffects() {
    m_effectsPaused = true;
    record({AudioCall::Kind::PauseAllEffects, {}, false, 0});
}

void RecordingAudio::resumeAllEffects() {
    m_effectsPaused = false;
    record({AudioCall::Kind::ResumeAllEffects, {}, false, 0});
}

bool RecordingAudio::isPlaying(EffectHandle handle) const {
    return std::find(m_loops.begin(), m_loops.end(), handle) != m_loops.end();
}

}  // namespace rt
