#pragma once

#include <string>
#include <vector>

#include "runtime/services/Audio.h"
#include "runtime/services/Log.h"

namespace android {

// Sound is played by the Java side (com.quellmoor.runtime.RuntimeAudio), which owns the
// platform's players; this forwards every request there. When the class or a method is missing
// the request is dropped after one logged warning, and the game goes on silent. Effect handles
// are ours, so they stay unique and non-zero whatever the Java side returns.
class JniAudio : public rt::Audio {
public:
    static constexpr const char* kClass = "com/quellmoor/runtime/RuntimeAudio";

    explicit JniAudio(rt::Log& log) : m_log(log) {}

    void playMusic(const std::string& file, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    rt::EffectHandle playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(rt::EffectHandle handle) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    // Handed to the Java side only when the choice changes: a player that never hears of it
    // plays everything, which is the default.
    void setMusicOn(bool on) override;
    void setSoundsOn(bool on) override;

    // Every sound the game may play, handed over at launch: a player that loads effects
    // asynchronously would otherwise stay silent on each one's first play.
    void preload(const std::vector<std::string>& files);
    // The game has ended: the music goes for good.
    void stopMusic();

private:
    void callVoid(const char* method, const char* signature, const std::string* text, bool flag,
                  int number);

    rt::Log& m_log;
    rt::EffectHandle m_nextHandle = 1;
    bool m_warned = false;
    bool m_musicOn = true;
    bool m_soundsOn = true;
};

}  // namespace android
