/*
 * Passes each call straight to the page's glue, with flags as 0 or 1 and sounds named by number.
 * The only state here is the next effect handle; nothing comes back from the glue, so a handle
 * does not prove that its sound started.
 */
#include "WebAudio.h"

extern "C" {
// In web-glue.js.
void orvAudioInit();
void orvAudioPlay(int handle, const char* file, int loop);
void orvAudioStop(int handle);
void orvAudioStopAllEffects();
void orvAudioPauseEffects();
void orvAudioResumeEffects();
void orvAudioPauseMusic();
void orvAudioResumeMusic();
void orvAudioSetOn(int music, int on);
}

namespace web {

namespace {
// The music is handle 0 in the glue; effects count from 1.
constexpr int kMusic = 0;
}  // namespace

WebAudio::WebAudio() {
    orvAudioInit();
}

void WebAudio::playMusic(const std::string& file, bool loop) {
    orvAudioPlay(kMusic, file.c_str(), loop ? 1 : 0);
}
void WebAudio::pauseMusic() {
    orvAudioPauseMusic();
}
void WebAudio::resumeMusic() {
    orvAudioResumeMusic();
}

rt::EffectHandle WebAudio::playEffect(const std::string& file, bool loop) {
    const rt::EffectHandle h = m_next++;
    orvAudioPlay(static_cast<int>(h), file.c_str(), loop ? 1 : 0);
    return h;
}

void WebAudio::stopEffect(rt::EffectHandle handle) {
    // In the glue 0 is the music, so passing it on would stop that instead of an effect.
    if (handle != 0) orvAudioStop(static_cast<int>(handle));
}
void WebAudio::stopAllEffects() {
    orvAudioStopAllEffects();
}
void WebAudio::pauseAllEffects() {
    orvAudioPauseEffects();
}
void WebAudio::resumeAllEffects() {
    orvAudioResumeEffects();
}

void WebAudio::setMusicOn(bool on) {
    // The first argument is 1 for music and 0 for effects, unlike the handles, where 0 is music.
    orvAudioSetOn(1, on ? 1 : 0);
}
void WebAudio::setSoundsOn(bool on) {
    orvAudioSetOn(0, on ? 1 : 0);
}

}  // namespace web
