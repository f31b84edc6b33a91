#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "GameTestHost.h"
#include "RandomChild.h"
#include "shell/ShellTestSupport.h"

namespace {

// A random child (taps, drags, several fingers at once, the back key, trips to the background)
// for a few minutes of game time from a fresh install. The game must
// never crash (the sanitizer build runs this too), always show a screen, and never let looping
// sounds pile up: every screen silences its loops when it leaves.
void playAtRandom(unsigned seed, const std::string& start, double seconds) {
    orv::resetProcessState();
    GameTestHost t(
        start.empty() ? shelltest::Presets{} : shelltest::Presets{{"UserConsent", "true"}}, start);
    ASSERT_TRUE(t.launched()) << t.error();
    headless::HeadlessHost& h = t.host();
    headless::RandomChild child(seed);
    std::set<std::string> seen;
    while (h.time() < seconds && !h.ended()) {
        child.act(h);

        const std::string scene = h.runningSceneName();
        ASSERT_FALSE(scene.empty()) << "no screen at t=" << h.time();
        seen.insert(scene);
        std::map<std::string, int> loopsByFile;
        for (const rt::AudioCall& c : h.audio().calls())
            if (c.kind == rt::AudioCall::Kind::PlayEffect && c.loop &&
                h.audio().isPlaying(c.handle))
                ++loopsByFile[c.file];
        for (const auto& [file, count] : loopsByFile)
            ASSERT_LE(count, 1) << file << " is looping " << count << " times at t=" << h.time()
                                << " in " << scene;
        ASSERT_LE(h.audio().playingLoops().size(), 2u)
            << "loops pile up at t=" << h.time() << " in " << scene;
    }
    EXPECT_GE(seen.size(), 2u) << "the child never got past the first screen";
    EXPECT_TRUE(t.eventsWith({"\"event\":\"missing_asset\""}).empty());
}

TEST(RandomPlayTest, FromAFreshInstall) {
    for (unsigned seed : {1u, 2u, 3u}) playAtRandom(seed, "", 240);
}

// Each screen gets its own child, so the ones deep in a level are played at random too.
class RandomPlayFromScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(RandomPlayFromScreen, NeverCrashesNorPilesUpLoops) {
    for (unsigned seed : {13u, 14u}) playAtRandom(seed, GetParam(), 120);
}

INSTANTIATE_TEST_SUITE_P(Level1AndShell, RandomPlayFromScreen,
                         ::testing::Values("MainScene", "SelectionScene", "AlarmScene",
                                           "CleaningScene", "PushingScene", "CyclingScene",
                                           "SideBend"));
INSTANTIATE_TEST_SUITE_P(Level2, RandomPlayFromScreen,
                         ::testing::Values("OrvantideDressupScene", "CardScene",
                                           "GunShootingMiniGame"));
INSTANTIATE_TEST_SUITE_P(Level3, RandomPlayFromScreen,
                         ::testing::Values("CarResuceScene", "PoliceCarMinigame"));
INSTANTIATE_TEST_SUITE_P(Level4, RandomPlayFromScreen,
                         ::testing::Values("CatRescueScene", "JumpingMiniGame"));
INSTANTIATE_TEST_SUITE_P(Level5, RandomPlayFromScreen,
                         ::testing::Values("OldManRescueScene", "PoliceBikeMinigame", "LastScene"));

}  // namespace
