/*
 * Plays, pauses, mutes and stops sounds through the SDL_mixer backend, checking its answers
 * against the mixer's own global channel counts and volumes. The suite writes two playable tones
 * and one broken file to a temporary folder once, and each fixture test then opens a fresh backend
 * and log on SDL's dummy driver, so no sound card is needed. The last test stands outside the
 * fixture because it needs opening the device to fail.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "SdlAudio.h"
#include "SilentAudio.h"
#include "runtime/resources/AssetFiles.h"
#include "runtime/services/RecordingLog.h"

namespace {

namespace fs = std::filesystem;

// A second of a quiet 440 Hz tone, 16-bit mono: long enough that nothing ends during a test.
void writeTone(const fs::path& path) {
    const std::uint32_t rate = 22050, samples = rate;
    std::vector<std::int16_t> pcm(samples);
    // The sign flips every 25 samples, so a full square wave takes 50 and 22050 / 50 gives 441 Hz.
    for (std::uint32_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<std::int16_t>((i / 25) % 2 ? 800 : -800);
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the integer's bytes in memory order, which is the order WAV expects on a
    // little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = samples * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. With 44100 bytes of samples the field holds 44136.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    // A 16-byte format chunk follows: PCM, one channel, sample rate, bytes per second (22050 * 2 =
    // 44100), bytes per frame, bits per sample. The order is fixed by the format.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

class SdlAudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running side by side from sharing, or deleting, each
        // other's folder.
        s_dir = fs::temp_directory_path() / ("orvantide-audio-" + std::to_string(::getpid()));
        fs::create_directories(s_dir / "sounds");
        writeTone(s_dir / "sounds/siren.wav");
        writeTone(s_dir / "sounds/engine.wav");
        // It exists and starts with the right four letters, so it fails at decoding, unlike a
        // missing file, which fails at reading.
        std::ofstream(s_dir / "sounds/broken.wav") << "RIFF but not really a wave file";
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // The driver has to be chosen before open(), which initialises the audio device. A null result
    // ends the test here, with the reason in error.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        audio =
            desktop::SdlAudio::open(std::make_shared<rt::AssetFiles>(s_dir.string()), log, error);
        ASSERT_TRUE(audio) << error;
    }

    static inline fs::path s_dir;
    // Declared before audio so that it is destroyed after it; the backend is given this log when
    // it opens.
    rt::RecordingLog log;
    std::unique_ptr<desktop::SdlAudio> audio;
};

TEST_F(SdlAudioTest, HandlesStartAtOneAndAreNeverReused) {
    std::set<rt::EffectHandle> seen;
    rt::EffectHandle previous = 0;
    // Missing and broken files get handles too, so every backend hands out the same numbers.
    const char* files[] = {"sounds/siren.wav", "sounds/engine.wav", "sounds/missing.wav",
                           "sounds/broken.wav"};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 8; ++i) {
            // Even i loops, so siren and missing are asked to loop while engine and broken play
            // once.
            const rt::EffectHandle h = audio->playEffect(files[i % 4], i % 2 == 0);
            EXPECT_GT(h, previous);
            EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " handed out twice";
            previous = h;
        }
        audio->stopAllEffects();
        // Each round leaves two sirens and two engines playing; stopping them must free the
        // channels without restarting the handle count.
        EXPECT_EQ(Mix_Playing(-1), 0);
    }
    // The set is ordered, so its first element is the smallest of the 24 handles.
    EXPECT_EQ(*seen.begin(), 1u);
}

TEST_F(SdlAudioTest, StaleHandleNeverStopsTheNextSoundOnItsChannel) {
    const rt::EffectHandle old = audio->playEffect("sounds/siren.wav", true);
    ASSERT_TRUE(audio->isPlaying(old));
    audio->stopEffect(old);
    EXPECT_FALSE(audio->isPlaying(old));
    // Stopping must free the channel at once, or the next sound would land elsewhere and the stale
    // handle would prove nothing.
    ASSERT_EQ(Mix_Playing(-1), 0);

    // The freed channel is the first free one, so the new sound lands on the old one's channel.
    const rt::EffectHandle siren = audio->playEffect("sounds/siren.wav", true);
    const rt::EffectHandle engine = audio->playEffect("sounds/engine.wav", true);
    audio->stopEffect(old);  // stale
    audio->stopEffect(0);    // never valid
    audio->stopEffect(999);  // never handed out
    EXPECT_TRUE(audio->isPlaying(siren));
    EXPECT_TRUE(audio->isPlaying(engine));
    EXPECT_EQ(Mix_Playing(-1), 2);

    audio->stopEffect(siren);
    EXPECT_FALSE(audio->isPlaying(siren));
    EXPECT_TRUE(audio->isPlaying(engine));
    EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(SdlAudioTest, MoreSoundsThanChannelsLeavesThePlayingOnesAlone) {
    std::vector<rt::EffectHandle> loops;
    // Looping sounds fill every channel and cannot end by themselves to make room.
    for (int i = 0; i < desktop::SdlAudio::kChannels; ++i)
        loops.push_back(audio->playEffect("sounds/engine.wav", true));
    const rt::EffectHandle extra = audio->playEffect("sounds/siren.wav", true);
    // A sound that finds no channel still uses up a handle. Stopping that handle must not touch a
    // channel held by another sound.
    EXPECT_GT(extra, loops.back());
    EXPECT_FALSE(audio->isPlaying(extra));
    audio->stopEffect(extra);
    for (rt::EffectHandle h : loops) EXPECT_TRUE(audio->isPlaying(h)) << h;
    EXPECT_TRUE(log.contains("no free channel"));
}

TEST_F(SdlAudioTest, PauseAndResumeAllKeepLoopsAlive) {
    const rt::EffectHandle loop = audio->playEffect("sounds/siren.wav", true);
    audio->pauseAllEffects();
    EXPECT_TRUE(audio->effectsPaused());
    // With -1 the mixer returns how many channels are paused, not a yes or no.
    EXPECT_EQ(Mix_Paused(-1), 1);
    // A paused sound still counts as playing, so a caller must ask effectsPaused() to tell the two
    // apart.
    EXPECT_TRUE(audio->isPlaying(loop));
    // A sound started while everything is paused waits with the others.
    const rt::EffectHandle late = audio->playEffect("sounds/engine.wav", true);
    EXPECT_EQ(Mix_Paused(-1), 2);

    audio->resumeAllEffects();
    EXPECT_FALSE(audio->effectsPaused());
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_TRUE(audio->isPlaying(loop));
    EXPECT_TRUE(audio->isPlaying(late));
    // Stopping a paused sound works too.
    audio->pauseAllEffects();
    audio->stopEffect(loop);
    EXPECT_FALSE(audio->isPlaying(loop));
    EXPECT_TRUE(audio->isPlaying(late));
}

TEST_F(SdlAudioTest, BadFilesAreReportedOnceAndPlayNothing) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(audio->isPlaying(audio->playEffect("sounds/missing.wav")));
        EXPECT_FALSE(audio->isPlaying(audio->playEffect("sounds/broken.wav", true)));
        EXPECT_FALSE(audio->isPlaying(audio->playEffect("../outside.wav")));
    }
    // Nine failed plays of three different paths give three warnings: one per path, not one per
    // attempt.
    EXPECT_EQ(log.count(rt::LogLevel::Warning), 3);
    EXPECT_TRUE(log.contains("sounds/missing.wav"));
    EXPECT_TRUE(log.contains("sounds/broken.wav"));
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SdlAudioTest, MusicPausesAndResumes) {
    audio->pauseMusic();  // nothing to pause yet
    EXPECT_FALSE(audio->musicPlaying());
    audio->playMusic("sounds/siren.wav", true);
    EXPECT_TRUE(audio->musicPlaying());
    EXPECT_FALSE(audio->musicPaused());
    audio->pauseMusic();
    EXPECT_TRUE(audio->musicPaused());
    audio->resumeMusic();
    EXPECT_FALSE(audio->musicPaused());
    EXPECT_TRUE(audio->musicPlaying());

    // A track that cannot be loaded still ends the one before it, so the siren does not play on.
    audio->playMusic("sounds/missing.mp3", true);
    EXPECT_FALSE(audio->musicPlaying());
    EXPECT_TRUE(log.contains("sounds/missing.mp3"));
}

TEST_F(SdlAudioTest, MusicAndSoundsOffSilenceWhatPlaysAndWhatStartsLaterUntilOnAgain) {
    audio->playMusic("sounds/siren.wav", true);
    const rt::EffectHandle loop = audio->playEffect("sounds/engine.wav", true);
    audio->setMusicOn(false);
    audio->setSoundsOn(false);
    // A volume of -1 asks for the current value and changes nothing.
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(Mix_Volume(-1, -1), 0);
    // Silent, not stopped: the loop and the music go on where they are.
    EXPECT_TRUE(audio->isPlaying(loop));
    EXPECT_TRUE(audio->musicPlaying());
    EXPECT_FALSE(audio->musicPaused());
    const rt::EffectHandle late = audio->playEffect("sounds/siren.wav", true);
    ASSERT_TRUE(audio->isPlaying(late));
    // Mix_Volume(-1, -1) returns an average over the channels, so each one is read by itself to be
    // sure the late sound's is silent too.
    for (int channel = 0; channel < desktop::SdlAudio::kChannels; ++channel)
        EXPECT_EQ(Mix_Volume(channel, -1), 0) << channel;
    audio->playMusic("sounds/engine.wav", true);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0) << "new music stays off";

    audio->setMusicOn(true);
    audio->setSoundsOn(true);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    EXPECT_EQ(Mix_Volume(-1, -1), MIX_MAX_VOLUME);
    EXPECT_TRUE(audio->isPlaying(loop));
    EXPECT_TRUE(audio->isPlaying(late));
}

TEST(SdlAudioFallbackTest, NoDeviceMeansSilentAudioAndOneWarning) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    rt::RecordingLog log;
    std::unique_ptr<rt::Audio> audio =
        desktop::SdlAudio::openOrSilent(std::make_shared<rt::AssetFiles>("."), log);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The environment belongs to the whole process, so the dummy driver is put back before any
    // assertion can leave the test early.
    ASSERT_TRUE(audio);
    EXPECT_NE(dynamic_cast<desktop::SilentAudio*>(audio.get()), nullptr);
    EXPECT_EQ(log.count(rt::LogLevel::Warning), 1);
    EXPECT_TRUE(log.contains("silent"));
    // Handles still count up from one, as with a sound card.
    EXPECT_EQ(audio->playEffect("sounds/a.wav", true), 1u);
    EXPECT_EQ(audio->playEffect("sounds/b.wav"), 2u);
}

}  // namespace
