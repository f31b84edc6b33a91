#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/resources/AssetSource.h"
#include "runtime/services/Audio.h"
#include "runtime/services/Log.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace desktop {

// Music and effects through SDL_mixer. Each file is read from the asset tree and decoded once,
// then kept for the life of the backend. Effects play on a fixed set of mixer channels; a
// handle remembers the channel and the play that owns it, so a handle whose sound has ended
// never reaches the next sound on the same channel. Only one backend may be open at a time
// (SDL_mixer's channel-finished call-back has no user pointer).
class SdlAudio : public rt::Audio {
public:
    static constexpr int kChannels = 32;

    // Opens the audio device; null (with the reason in `error`) when there is none.
    static std::unique_ptr<SdlAudio> open(std::shared_ptr<const rt::AssetSource> files,
                                          rt::Log& log, std::string& error);
    // Opens the device or, failing that, warns once and returns a silent backend.
    static std::unique_ptr<rt::Audio> openOrSilent(std::shared_ptr<const rt::AssetSource> files,
                                                   rt::Log& log);
    ~SdlAudio() override;

    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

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

    // For tests and diagnostics: whether the sound of `handle` is still sounding (or paused).
    bool isPlaying(rt::EffectHandle handle) const;
    bool effectsPaused() const;
    bool musicPlaying() const;
    bool musicPaused() const;
    bool musicOn() const { return m_musicOn; }
    bool soundsOn() const { return m_soundsOn; }

private:
    void pauseChannel(int channel);
    SdlAudio(std::shared_ptr<const rt::AssetSource> files, rt::Log& log);
    Mix_Chunk* chunk(const std::string& file);
    // The channel now playing the sound of `handle`, or -1.
    int channelOf(rt::EffectHandle handle) const;

    struct Channel {
        rt::EffectHandle handle = 0;
        unsigned starts = 0;  // plays begun on this channel, compared with its finish count
    };

    std::shared_ptr<const rt::AssetSource> m_files;
    rt::Log& m_log;
    std::map<std::string, Mix_Chunk*> m_chunks;  // null: the file could not be used
    Mix_Music* m_music = nullptr;
    std::vector<unsigned char> m_musicData;  // SDL_mixer streams music from this buffer
    std::string m_musicFile;
    std::array<Channel, kChannels> m_channels{};
    rt::EffectHandle m_nextHandle = 1;
    bool m_effectsPaused = false;
    bool m_musicOn = true;
    bool m_soundsOn = true;
};

}  // namespace desktop
