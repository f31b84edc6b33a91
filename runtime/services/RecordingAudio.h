#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/services/Audio.h"

namespace rt {

struct AudioCall {
    enum class Kind {
        PlayMusic,
        PauseMusic,
        ResumeMusic,
        PlayEffect,
        StopEffect,
        StopAllEffects,
        PauseAllEffects,
        ResumeAllEffects
    };
    Kind kind = Kind::PlayMusic;
    std::string file;         // PlayMusic, PlayEffect
    bool loop = false;        // PlayMusic, PlayEffect
    EffectHandle handle = 0;  // PlayEffect (the handle handed out), StopEffect
};

// Audio without a sound card: records every call and tracks what would be audible. No durations
// are known, so a non-looping effect counts as finished the moment it starts; only loops stay.
class RecordingAudio : public Audio {
public:
    using Listener = std::function<void(const AudioCall& call)>;

    void playMusic(const std::string& file, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;

    EffectHandle playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(EffectHandle handle) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    // Held as state, not recorded as calls: the game sets both at every launch.
    void setMusicOn(bool on) override { m_musicOn = on; }
    void setSoundsOn(bool on) override { m_soundsOn = on; }
    bool musicOn() const { return m_musicOn; }
    bool soundsOn() const { return m_soundsOn; }
    // Music that a listener would hear now.
    bool musicAudible() const { return musicPlaying() && !m_musicPaused && m_musicOn; }

    const std::vector<AudioCall>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // Off: calls are told to the listener and not kept, for runs of any length.
    void keepCalls(bool keep) { m_keepCalls = keep; }

    const std::string& musicFile() const { return m_musicFile; }
    bool musicLoops() const { return m_musicLoop; }
    // Music has been started (and not replaced by nothing); paused music still counts as playing.
    bool musicPlaying() const { return !m_musicFile.empty(); }
    bool musicPaused() const { return m_musicPaused; }

    // A looping effect that has not been stopped; pausing all effects does not end it.
    bool isPlaying(EffectHandle handle) const;
    // The live loops in the order they were started.
    std::vector<EffectHandle> playingLoops() const { return m_loops; }
    bool effectsPaused() const { return m_effectsPaused; }

    void setListener(Listener listener) { m_listener = std::move(listener); }

private:
    void record(AudioCall call);

    std::vector<AudioCall> m_calls;
    bool m_keepCalls = true;
    std::string m_musicFile;
    bool m_musicLoop = false;
    bool m_musicPaused = false;
    std::vector<EffectHandle> m_loops;
    bool m_effectsPaused = false;
    bool m_musicOn = true;
    bool m_soundsOn = true;
    EffectHandle m_nextHandle = 1;
    Listener m_listener;
};

}  // namespace rt
