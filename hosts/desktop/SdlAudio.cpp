#include "SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>

#include "SilentAudio.h"

namespace desktop {

namespace {

// Counted on SDL's audio thread (or inside Mix_HaltChannel on ours). A channel plays the sound
// we last started on it while its finish count is below its start count; the comparison holds
// however the two threads interleave, because every start is followed by exactly one finish.
std::array<std::atomic<unsigned>, SdlAudio::kChannels> g_finished{};
bool g_open = false;

void channelFinished(int channel) {
    // Channels beyond our own have no counter, so their finishes are ignored.
    if (channel >= 0 && channel < SdlAudio::kChannels)
        g_finished[static_cast<std::size_t>(channel)]++;
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(std::shared_ptr<const rt::AssetSource> files, rt::Log& log,
                                         std::string& error) {
    if (g_open) {
        error = "the audio device is already open";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    g_open = true;
    for (auto& count : g_finished) count = 0;
    Mix_AllocateChannels(kChannels);
    Mix_ChannelFinished(channelFinished);
    // The mixer keeps its volumes across openings; a new backend starts with both choices on.
    Mix_Volume(-1, MIX_MAX_VOLUME);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    return std::unique_ptr<SdlAudio>(new SdlAudio(std::move(files), log));
}

std::unique_ptr<rt::Audio> SdlAudio::openOrSilent(std::shared_ptr<const rt::AssetSource> files,
                                                  rt::Log& log) {
    std::string error;
    std::unique_ptr<SdlAudio> audio = open(std::move(files), log, error);
    if (audio) return audio;
    log.warning(error + "; the game runs silent");
    return std::make_unique<SilentAudio>();
}

SdlAudio::SdlAudio(std::shared_ptr<const rt::AssetSource> files, rt::Log& log)
    : m_files(std::move(files)), m_log(log) {}

// Playback stops before the music and chunks it reads from are freed, and the device closes after
// that. g_open is cleared last, when a new open() can succeed. m_musicData, being a member,
// outlasts the body and so the music that reads from it.
SdlAudio::~SdlAudio() {
    Mix_HaltChannel(-1);
    Mix_ChannelFinished(nullptr);
    Mix_HaltMusic();
    if (m_music != nullptr) Mix_FreeMusic(m_music);
    for (auto& [file, c] : m_chunks)
        if (c != nullptr) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

// The previous music is stopped and dropped first, so a file that cannot be read or decoded leaves
// silence, not the old tune.
void SdlAudio::playMusic(const std::string& file, bool loop) {
    Mix_HaltMusic();
    if (m_music != nullptr) {
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
    m_musicFile.clear();
    m_musicData.clear();
    std::vector<std::uint8_t> data;
    if (!m_files->read(file, data)) {
        m_log.warning("music " + file + ": cannot read the file");
        return;
    }
    // The decoder goes on reading these bytes while the music plays, so they live in a member and
    // may change only after Mix_FreeMusic, which is why the old music is freed above before the
    // clear.
    m_musicData.assign(data.begin(), data.end());
    SDL_RWops* rw = SDL_RWFromConstMem(m_musicData.data(), static_cast<int>(m_musicData.size()));
    // The 1 hands `rw` to the mixer, which closes it even when loading fails.
    m_music = rw != nullptr ? Mix_LoadMUS_RW(rw, 1) : nullptr;
    if (m_music == nullptr) {
        m_log.warning("music " + file + ": cannot decode it: " + Mix_GetError());
        m_musicData.clear();
        return;
    }
    m_musicFile = file;
    // Here the count is the number of times to play, so 1 is once; Mix_PlayChannel in playEffect()
    // counts extra repeats, so there once is 0.
    if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0)
        m_log.warning("music " + file + ": " + Mix_GetError());
}

void SdlAudio::pauseMusic() {
    if (m_music != nullptr) Mix_PauseMusic();
}

void SdlAudio::resumeMusic() {
    if (m_music != nullptr) Mix_ResumeMusic();
}

// Paused music still counts as playing, because Mix_PlayingMusic does not look at the pause.
bool SdlAudio::musicPlaying() const {
    return m_music != nullptr && Mix_PlayingMusic() != 0;
}
bool SdlAudio::musicPaused() const {
    return m_music != nullptr && Mix_PausedMusic() != 0;
}

// Returns the decoded sound, or null for a file that failed. The map owns the chunks until the
// destructor, so several channels can share one.
Mix_Chunk* SdlAudio::chunk(const std::string& file) {
    auto found = m_chunks.find(file);
    if (found != m_chunks.end()) return found->second;
    Mix_Chunk* c = nullptr;
    std::vector<std::uint8_t> data;
    if (!m_files->read(file, data)) {
        m_log.warning("sound " + file + ": cannot read the file");
    } else {
        // Unlike music, a sound is decoded whole into its own memory, so `data` may go when this
        // function returns.
        SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
        c = rw != nullptr ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (c == nullptr) m_log.warning("sound " + file + ": cannot decode it: " + Mix_GetError());
    }
    // A bad file is remembered too, so it is reported once and not read again.
    m_chunks.emplace(file, c);
    return c;
}

rt::EffectHandle SdlAudio::playEffect(const std::string& file, bool loop) {
    // Every request gets a fresh handle, even one that cannot sound, so handles stay in step
    // with every other backend.
    const rt::EffectHandle handle = m_nextHandle++;
    Mix_Chunk* c = chunk(file);
    if (c == nullptr) return handle;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        m_log.warning("sound " + file + ": no free channel");
        if (channel >= kChannels) Mix_HaltChannel(channel);
        return handle;
    }
    Channel& slot = m_channels[static_cast<std::size_t>(channel)];
    slot.handle = handle;
    ++slot.starts;
    if (m_effectsPaused) pauseChannel(channel);
    return handle;
}

// With 3 starts, 2 finishes mean the sound is still on the channel and 3 mean it has ended.
// Handles of sounds that never started match no slot and give -1, so stopping them does nothing.
int SdlAudio::channelOf(rt::EffectHandle handle) const {
    if (handle == 0) return -1;
    for (int i = 0; i < kChannels; ++i) {
        const Channel& slot = m_channels[static_cast<std::size_t>(i)];
        if (slot.handle == handle && g_finished[static_cast<std::size_t>(i)].load() < slot.starts)
            return i;
    }
    return -1;
}

void SdlAudio::stopEffect(rt::EffectHandle handle) {
    const int channel = channelOf(handle);
    if (channel >= 0) Mix_HaltChannel(channel);
}

// Halting runs the finish callback for each sounding channel, so their handles stop matching. The
// pause flag stays as it was.
void SdlAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
}

void SdlAudio::pauseAllEffects() {
    m_effectsPaused = true;
    pauseChannel(-1);
}

void SdlAudio::pauseChannel(int channel) {
    // SDL_mixer marks a paused channel with the tick count of the pause, and a count of 0 reads
    // as not paused: a pause in the first millisecond after SDL started would be lost.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    Mix_Pause(channel);
}

void SdlAudio::resumeAllEffects() {
    m_effectsPaused = false;
    Mix_Resume(-1);
}

// Volume, not halting: the music keeps its place and a loop keeps going, so turning a choice
// back on is heard at once. A channel keeps its volume, so effects started later are silent too.
void SdlAudio::setMusicOn(bool on) {
    m_musicOn = on;
    Mix_VolumeMusic(on ? MIX_MAX_VOLUME : 0);
}

void SdlAudio::setSoundsOn(bool on) {
    m_soundsOn = on;
    Mix_Volume(-1, on ? MIX_MAX_VOLUME : 0);
}

// A paused effect still counts as playing, since it has not finished.
bool SdlAudio::isPlaying(rt::EffectHandle handle) const {
    return channelOf(handle) >= 0;
}

bool SdlAudio::effectsPaused() const {
    return m_effectsPaused;
}

}  // namespace desktop
