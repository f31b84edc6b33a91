/*
 * Drives an audio service that logs its calls and tracks the state they lead to. Tests make play,
 * pause, resume and stop calls, then compare that state, the log or what a listener was told.
 * Effects are known by handles, and much of the testing is about which handles are still live;
 * music is a single track without one.
 */
#include <gtest/gtest.h>

#include <set>

#include "runtime/services/RecordingAudio.h"

namespace {

using Kind = rt::AudioCall::Kind;

TEST(AudioTest, HandlesStartAtOneAndAreNeverReused) {
    rt::RecordingAudio audio;
    std::set<rt::EffectHandle> seen;
    rt::EffectHandle previous = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5; ++i) {
            // Alternates looping and one-shot effects, which share one run of numbers. Stopping
            // everything between rounds does not start that run again at 1.
            const rt::EffectHandle h = audio.playEffect("click.wav", i % 2 == 0);
            EXPECT_GT(h, previous);
            EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " handed out twice";
            previous = h;
        }
        audio.stopAllEffects();
    }
    // The set is ordered, so its first element is the smallest handle.
    EXPECT_EQ(*seen.begin(), 1u);
    EXPECT_TRUE(audio.playingLoops().empty());
}

TEST(AudioTest, StaleOrUnknownHandleNeverStopsAnotherSound) {
    rt::RecordingAudio audio;
    const rt::EffectHandle old = audio.playEffect("siren.wav", true);
    audio.stopEffect(old);
    const rt::EffectHandle siren = audio.playEffect("siren.wav", true);
    const rt::EffectHandle engine = audio.playEffect("engine.wav", true);

    audio.stopEffect(old);  // stale: already stopped
    audio.stopEffect(0);    // never valid
    audio.stopEffect(999);  // never handed out
    EXPECT_TRUE(audio.isPlaying(siren));
    EXPECT_TRUE(audio.isPlaying(engine));
    EXPECT_EQ(audio.playingLoops(), (std::vector<rt::EffectHandle>{siren, engine}));

    audio.stopEffect(siren);
    EXPECT_FALSE(audio.isPlaying(siren));
    EXPECT_TRUE(audio.isPlaying(engine));
    // Every attempt is on record, even the no-ops.
    int stops = 0;
    for (const auto& call : audio.calls()) stops += call.kind == Kind::StopEffect ? 1 : 0;
    // The first stop of the old siren, three that match nothing and one of the new siren make
    // five.
    EXPECT_EQ(stops, 5);
}

TEST(AudioTest, OneShotEffectsFinishAtOnce) {
    rt::RecordingAudio audio;
    const rt::EffectHandle h = audio.playEffect("pop.wav");
    EXPECT_FALSE(audio.isPlaying(h));
    EXPECT_TRUE(audio.playingLoops().empty());
    ASSERT_EQ(audio.calls().size(), 1u);
    EXPECT_EQ(audio.calls()[0].kind, Kind::PlayEffect);
    EXPECT_EQ(audio.calls()[0].file, "pop.wav");
    EXPECT_FALSE(audio.calls()[0].loop);
    // A one-shot still gets a handle, and the log holds it, though it does not count as playing.
    EXPECT_EQ(audio.calls()[0].handle, h);
}

TEST(AudioTest, PauseAndResumeAllKeepLoopsAlive) {
    rt::RecordingAudio audio;
    const rt::EffectHandle loop = audio.playEffect("rain.wav", true);
    audio.pauseAllEffects();
    EXPECT_TRUE(audio.effectsPaused());
    // Pausing is kept apart from playing: a paused loop still counts as playing.
    EXPECT_TRUE(audio.isPlaying(loop));
    audio.resumeAllEffects();
    EXPECT_FALSE(audio.effectsPaused());
    EXPECT_TRUE(audio.isPlaying(loop));
}

TEST(AudioTest, MusicStateAndListener) {
    rt::RecordingAudio audio;
    std::vector<Kind> heard;
    audio.setListener([&](const rt::AudioCall& call) { heard.push_back(call.kind); });

    EXPECT_FALSE(audio.musicPlaying());
    audio.pauseMusic();  // nothing to pause
    EXPECT_FALSE(audio.musicPaused());

    audio.playMusic("theme.mp3", true);
    EXPECT_TRUE(audio.musicPlaying());
    EXPECT_EQ(audio.musicFile(), "theme.mp3");
    EXPECT_TRUE(audio.musicLoops());
    audio.pauseMusic();
    EXPECT_TRUE(audio.musicPaused());
    audio.playMusic("level.mp3", false);  // a new track starts unpaused
    EXPECT_FALSE(audio.musicPaused());
    EXPECT_EQ(audio.musicFile(), "level.mp3");
    audio.pauseMusic();
    audio.resumeMusic();
    EXPECT_FALSE(audio.musicPaused());

    // The first entry is the pause made before any music: the listener hears it although it
    // changed no state.
    EXPECT_EQ(heard, (std::vector<Kind>{Kind::PauseMusic, Kind::PlayMusic, Kind::PauseMusic,
                                        Kind::PlayMusic, Kind::PauseMusic, Kind::ResumeMusic}));
}

}  // namespace
