#pragma once

#include "runtime/services/Audio.h"

namespace desktop {

// Audio for --mute and for machines without a sound device: plays nothing, but hands out
// handles exactly as a real backend does, so the game and the event log cannot tell.
class SilentAudio : public rt::Audio {
public:
    void playMusic(const std::string&, bool) override {}
    void pauseMusic() override {}
    void resumeMusic() override {}

    rt::EffectHandle playEffect(const std::string&, bool = false) override {
        return m_nextHandle++;
    }
    void stopEffect(rt::EffectHandle) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    // Nothing is heard either way.
    void setMusicOn(bool) override {}
    void setSoundsOn(bool) override {}

private:
    rt::EffectHandle m_nextHandle = 1;
};

}  // namespace desktop
