#pragma once

#include <string>

#include "runtime/services/Audio.h"

namespace web {

// The game's sound through the page's Web Audio glue (web-glue.js): files are read from the
// preloaded asset tree and decoded by the browser once each; loops use the buffer's own loop, so
// there is no gap at the seam. Handles are counted here and never reused. Until the page has had
// its first touch or key the browser keeps the sound suspended; what was started by then (the
// music) starts from its beginning as soon as sound is allowed.
class WebAudio : public rt::Audio {
public:
    WebAudio();

    void playMusic(const std::string& file, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    rt::EffectHandle playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(rt::EffectHandle handle) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setMusicOn(bool on) override;
    void setSoundsOn(bool on) override;

private:
    rt::EffectHandle m_next = 1;
};

}  // namespace web
