#pragma once

#include <cstdint>
#include <string>

namespace rt {

// Returned by playEffect. Handles are never reused within a process, so stopping a stale handle
// is a quiet no-op and can never stop a newer sound. 0 is never a valid handle.
using EffectHandle = std::uint32_t;

class Audio {
public:
    virtual ~Audio() = default;

    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;

    virtual EffectHandle playEffect(const std::string& file, bool loop = false) = 0;
    virtual void stopEffect(EffectHandle handle) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;

    // A grown-up's choice, apart from pausing: the game goes on asking for the same sounds and
    // only what is heard changes, at once for what is already playing. Both start on.
    virtual void setMusicOn(bool on) = 0;
    virtual void setSoundsOn(bool on) = 0;
};

}  // namespace rt
