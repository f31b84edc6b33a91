/*
 * Runs the bike chase frame by frame in a game host and judges it by the event log, the scene's
 * own nodes and the stored values. Most cases start from a BikeChase, which resets the process
 * state and launches the scene; the shared helpers then start the chase, steer it clear of
 * obstacles or let it crash. Event order is checked by comparing indices in the log, and timing by
 * comparing the frames the events carry. Cases that need a retry count in place set it themselves
 * between the reset and the launch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChaseTestSupport.h"
#include "game/level3/PoliceBikeMinigame.h"
#include "game/level3/PoliceCarMinigame.h"

namespace {

using orv::PoliceBikeMinigame;
using orv::PoliceCarMinigame;
using shelltest::frameOf;
using shelltest::indexOf;
using shelltest::Presets;
using shelltest::sceneEvent;

constexpr const char* kSirenPlay = "\"file\":\"sounds/Police.wav\",\"loop\":true";
constexpr const char* kBrake = "\"file\":\"sounds/bikebrake.wav\"";
constexpr const char* kStopAll = "\"action\":\"stop_all\"";
constexpr const char* kLevel5Set = "\"key\":\"level5\",\"value\":1";

struct BikeChase {
    // The comma expression runs the reset before the host is constructed, so the scene launches
    // from reset state with these presets.
    explicit BikeChase(Presets presets = {{"UserConsent", "true"}, {"level", "5"}})
        : t((orv::resetProcessState(), std::move(presets)), "PoliceBikeMinigame") {}
    PoliceBikeMinigame* chase() { return t.layer<PoliceBikeMinigame>(); }
    std::size_t count(std::initializer_list<std::string> f) const { return t.eventsWith(f).size(); }
    // Takes the handle from the newest siren event, so after a retry it names the new scene's
    // siren, not the old one. It is 0 if no siren has been played.
    rt::EffectHandle siren() const {
        const auto lines = t.eventsWith({kSirenPlay});
        return lines.empty()
                   ? 0
                   : static_cast<rt::EffectHandle>(shelltest::field(lines.back(), "handle"));
    }
    // Steps single frames so that it stops in the very frame the last wanted life goes, giving up
    // after 3600 frames, a minute of play. A failed ASSERT here leaves just this helper; the
    // calling test carries on.
    void crash(int n) {
        const int until = chase()->lives - n;
        for (int i = 0; i < 60 * 60 && chase()->lives > until; ++i) t.host().stepFrames(1);
        ASSERT_EQ(chase()->lives, until);
    }
    // Three crashes and the game-over card grown in; returns where its button `b` is on screen.
    rt::Vec2 gameOverButton(const rt::Sprite* b) {
        chasetest::start(t, chase());
        crash(3);
        // The card begins to grow about a second after the last crash. The wait has to outlast the
        // growth, because the button's place on screen is worked out from the card as it stands
        // now.
        t.host().advance(2.1);
        return chasetest::onSplash(chase()->failureCard().card(), b->position());
    }
    std::vector<std::string> storeWrites() const { return t.eventsWith({"\"store\""}); }
    GameTestHost t;
};

TEST(PoliceBikeMinigameTest, TheBikesTheirScalesTheQuickLightAndTheBikeCards) {
    BikeChase c;
    PoliceBikeMinigame* s = c.chase();
    ASSERT_NE(s, nullptr);
    for (const char* picture :
         {"ambulanceminigame/theifbike.png", "ambulanceminigame/policebike.png",
          "ambulanceminigame/splash/first/bike-chaze.png"})
        EXPECT_NE(c.t.findSprite(picture), nullptr) << picture;
    EXPECT_EQ(s->thiefCar->position(), (rt::Vec2{179, 436}));
    EXPECT_FLOAT_EQ(s->thiefCar->scaleX(), 0.75f);
    EXPECT_FLOAT_EQ(s->thiefCar->scaleY(), 0.75f);
    EXPECT_EQ(s->thiefLanePoints[2], (rt::Vec2{472, 436}));
    EXPECT_FLOAT_EQ(s->policeCar->scaleX(), 0.75f);
    EXPECT_FLOAT_EQ(s->policeCar->scaleY(), 0.75f);
    EXPECT_EQ(s->policeLight->position(), (rt::Vec2{51, 38}));
    EXPECT_FLOAT_EQ(s->policeLight->scaleX(), 0.8f);
    for (rt::Sprite* life : s->lifeIcons)
        EXPECT_EQ(life->texture()->path, "ambulanceminigame/button/3a.png");
    EXPECT_FALSE(s->wayOnButton->isVisible());
    EXPECT_TRUE(c.t.host().audio().isPlaying(c.siren()));
    EXPECT_TRUE(c.storeWrites().empty());
    EXPECT_TRUE(c.t.eventsWith({"\"missing_asset\""}).empty());

    // Dark for 0.1 + 0.5 s, lit for 0.1 + 0.5 s: a 1.2 s flash where the car's waits 2 s.
    struct Moment {
        long frame;
        int opacity;
    };
    // At 60 frames a second the 0.1 s change takes 6 frames and the 0.5 s hold 30. The samples sit
    // near both ends of each hold: dark at 6 and 35, lit at 42 and 71, then dark again from 78,
    // which is 6 plus the 72-frame cycle.
    const Moment moments[] = {{6, 0}, {35, 0}, {42, 255}, {71, 255}, {78, 0}, {107, 0}, {114, 255}};
    for (const Moment& m : moments) {
        // The table holds absolute frame numbers while stepFrames takes a count, so the entries
        // must rise and the first must lie beyond the frames already run.
        c.t.host().stepFrames(m.frame - c.t.host().frame());
        EXPECT_EQ(s->policeLight->opacity(), m.opacity) << "frame " << m.frame;
    }
}

TEST(PoliceBikeMinigameTest, TheCaptureRecordsTheLastLevelSilencesTheSirenBrakesAndOpensTheFinale) {
    BikeChase c;
    PoliceBikeMinigame* s = c.chase();
    chasetest::start(c.t, s);
    // The chase lasts 30 s of running time. Stopping at 29 s shows that nothing is stored early,
    // and the 2 s driven below carry it over the end.
    chasetest::driveSafely(c.t, s, 60 * 29);
    EXPECT_TRUE(c.storeWrites().empty());
    EXPECT_TRUE(c.t.host().audio().isPlaying(c.siren()));
    // Searching from this mark keeps any stop_all logged earlier from being taken for the one at
    // the capture.
    const std::size_t mark = c.t.mark();
    chasetest::driveSafely(c.t, s, 60 * 2);
    ASSERT_EQ(s->lives, 3);
    ASSERT_TRUE(s->isPaused()) << "the capture has started";

    // The searches for the brake and the finale further down reuse this reference after more
    // frames have run, so it has to show events logged later.
    const auto& ev = c.t.events();
    const long set = indexOf(ev, {"\"store\"", "\"action\":\"set\"", kLevel5Set});
    ASSERT_GE(set, 0);
    const long captureFrame = frameOf(ev[static_cast<std::size_t>(set)]);
    const long stopAll = indexOf(ev, {kStopAll}, mark);
    EXPECT_LT(stopAll, set);
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(stopAll)]), captureFrame);
    EXPECT_GT(indexOf(ev, {"\"store\"", "\"action\":\"flush\""}, static_cast<std::size_t>(set)),
              set);
    EXPECT_FALSE(c.t.host().audio().isPlaying(c.siren()));
    EXPECT_FALSE(s->rightButton->isVisible());

    c.t.host().advance(1.1);
    const long brake = indexOf(ev, {kBrake});
    ASSERT_GT(brake, stopAll);
    // The brake is due 60 frames, or 1 s, after the capture, with one frame of slack.
    EXPECT_NEAR(static_cast<double>(frameOf(ev[static_cast<std::size_t>(brake)]) - captureFrame),
                60, 1);

    c.t.host().advance(9.0);
    const long finale = indexOf(ev, {sceneEvent("LastScene")});
    ASSERT_GE(finale, 0);
    // The finale is due 600 frames, or 10 s, after the capture.
    EXPECT_NEAR(static_cast<double>(frameOf(ev[static_cast<std::size_t>(finale)]) - captureFrame),
                600, 2);
    // Starting at the brake means that this must be a second silence, separate from the one made
    // at the capture.
    EXPECT_GT(indexOf(ev, {kStopAll}, static_cast<std::size_t>(brake)), brake);
    // Only the last level's mark was written; the unlocked level is left alone.
    EXPECT_EQ(c.storeWrites().size(), 2u);
    // The closing quote after level keeps this filter from matching the level5 key, whose write is
    // expected.
    EXPECT_TRUE(c.t.eventsWith({"\"key\":\"level\""}).empty());
    EXPECT_EQ(c.t.host().rawStore().getInt("level5"), 1);
    EXPECT_EQ(c.t.host().rawStore().getInt("level"), 5);
}

TEST(PoliceBikeMinigameTest, AStoredMarkIsNeverRewrittenByTheCaptureOrTheSkip) {
    {
        BikeChase c({{"UserConsent", "true"}, {"level", "5"}, {"level5", "1"}});
        chasetest::start(c.t, c.chase());
        // 32 s of safe driving passes the 30 s mark, so the capture has begun and had its chance
        // to write.
        chasetest::driveSafely(c.t, c.chase(), 60 * 32);
        EXPECT_TRUE(c.chase()->isPaused()) << "the capture has started";
        EXPECT_TRUE(c.storeWrites().empty());
    }
    // This host is built by hand because retrycount has to be set after the reset and before the
    // launch; the scene then shows the skip button from its first game over.
    orv::resetProcessState();
    PoliceBikeMinigame::retrycount = 1;
    GameTestHost t({{"UserConsent", "true"}, {"level", "5"}, {"level5", "1"}},
                   "PoliceBikeMinigame");
    PoliceBikeMinigame* s = t.layer<PoliceBikeMinigame>();
    chasetest::start(t, s);
    for (int i = 0; i < 60 * 60 && s->lives > 0; ++i) t.host().stepFrames(1);
    t.host().advance(2.1);
    const rt::Vec2 skip = chasetest::onSplash(s->failureCard().card(), s->wayOnButton->position());
    t.host().tap(skip.x, skip.y);
    EXPECT_EQ(t.host().runningSceneName(), "LastScene");
    EXPECT_TRUE(t.eventsWith({"\"store\""}).empty());
}

TEST(PoliceBikeMinigameTest, GameOverLeavesTheSirenLoopingUntilRetryWhichOffersTheSkipToTheFinale) {
    BikeChase c;
    PoliceBikeMinigame* s = c.chase();
    // Kept now because siren() would return the new scene's handle after the retry, and the check
    // below is about the old loop.
    const rt::EffectHandle siren = c.siren();
    const rt::Vec2 retry = c.gameOverButton(s->retryButton);
    EXPECT_FLOAT_EQ(s->failureCard().card()->scale(), 1);
    // Even 5 s after the card has grown the loop must still sound; in the car chase the siren is
    // already off at game over.
    c.t.host().advance(5.0);
    EXPECT_TRUE(c.t.host().audio().isPlaying(siren));

    const std::size_t mark = c.t.mark();
    c.t.host().tap(retry.x, retry.y);
    auto ev = c.t.eventsSince(mark);
    const long stopAll = indexOf(ev, {kStopAll});
    const long click = indexOf(ev, {"\"file\":\"sounds/click.mp3\""});
    ASSERT_GE(stopAll, 0);
    EXPECT_GT(click, stopAll) << "the click is not cut off by the silence";
    EXPECT_FALSE(c.t.host().audio().isPlaying(siren));
    PoliceBikeMinigame* again = c.chase();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, s);
    // The new scene has used up the count: its skip button is showing, yet retrycount is back to
    // 0, so a later launch would not offer the skip again.
    EXPECT_EQ(PoliceBikeMinigame::retrycount, 0);
    EXPECT_TRUE(again->wayOnButton->isVisible());
    EXPECT_EQ(again->wayOnButton->position(), (rt::Vec2{88, 96}));
    EXPECT_EQ(again->retryButton->position(), (rt::Vec2{356, 96}));
    EXPECT_TRUE(c.storeWrites().empty()) << "the retry itself writes nothing";

    // Lost again, the skip opens the finale and records the level as done.
    const rt::Vec2 skip = c.gameOverButton(again->wayOnButton);
    EXPECT_TRUE(c.t.host().audio().isPlaying(c.siren()));
    const std::size_t skipMark = c.t.mark();
    c.t.host().tap(skip.x, skip.y);
    ev = c.t.eventsSince(skipMark);
    EXPECT_GE(indexOf(ev, {kStopAll}), 0);
    EXPECT_GT(indexOf(ev, {"\"file\":\"sounds/click.mp3\""}), indexOf(ev, {kStopAll}));
    const long set = indexOf(ev, {"\"store\"", kLevel5Set});
    ASSERT_GE(set, 0);
    // The flush and the scene change must both come after the set, so the mark is stored before
    // the finale opens.
    EXPECT_GT(indexOf(ev, {"\"store\"", "\"action\":\"flush\""}), set);
    EXPECT_GT(indexOf(ev, {sceneEvent("LastScene")}), set);
    EXPECT_TRUE(c.t.host().audio().playingLoops().empty());
    EXPECT_TRUE(c.t.eventsWith({"\"key\":\"level\""}).empty());
}

TEST(PoliceBikeMinigameTest, BackAlwaysOpensTheLevelMapWithTheSirenOff) {
    // The moments are 0 before the start, 1 just after it, 2 on the game-over card and 3 during
    // the capture.
    for (int moment = 0; moment < 4; ++moment) {
        BikeChase c;
        PoliceBikeMinigame* s = c.chase();
        if (moment == 1) chasetest::start(c.t, s);
        if (moment == 2) {
            // Called just to reach the grown card; the returned position is not needed.
            c.gameOverButton(s->retryButton);
        }
        if (moment == 3) {
            chasetest::start(c.t, s);
            // 33 s lies beyond the 30 s chase and well before the finale, due about 10 s after the
            // capture, so back is pressed while the capture is still running.
            chasetest::driveSafely(c.t, s, 60 * 33);
            ASSERT_TRUE(s->isPaused()) << "the capture has started";
        }
        c.t.host().back();
        c.t.host().stepFrames(1);
        EXPECT_EQ(c.t.host().runningSceneName(), "SelectionScene") << "moment " << moment;
        EXPECT_EQ(c.count({"\"event\":\"log\"", "showing startapp interstial here....."}), 1u);
        EXPECT_TRUE(c.t.host().audio().playingLoops().empty()) << "moment " << moment;
        EXPECT_TRUE(c.t.eventsWith({"\"event\":\"host\""}).empty());
    }
}

TEST(PoliceBikeMinigameTest, TheTwoChasesCountTheirRetriesApart) {
    orv::resetProcessState();
    // With the car's count at 1, the bike scene must neither show its skip button nor use that
    // count up.
    PoliceCarMinigame::retrycount = 1;
    {
        GameTestHost t({{"UserConsent", "true"}, {"level", "5"}}, "PoliceBikeMinigame");
        EXPECT_FALSE(t.layer<PoliceBikeMinigame>()->wayOnButton->isVisible());
        EXPECT_EQ(PoliceCarMinigame::retrycount, 1);
    }
    PoliceCarMinigame::retrycount = 0;
    // The count has to survive the car scene launched next, so that the bike scene after it can
    // still find 1, show the skip and clear it.
    PoliceBikeMinigame::retrycount = 1;
    {
        GameTestHost t({{"UserConsent", "true"}, {"level", "3"}}, "PoliceCarMinigame");
        EXPECT_FALSE(t.layer<PoliceCarMinigame>()->wayOnButton->isVisible());
        EXPECT_EQ(PoliceBikeMinigame::retrycount, 1);
        // A car chase that took the bike's count for its own would have unlocked level 4 at
        // launch.
        EXPECT_EQ(t.host().rawStore().getInt("level"), 3);
    }
    {
        GameTestHost t({{"UserConsent", "true"}, {"level", "5"}}, "PoliceBikeMinigame");
        EXPECT_TRUE(t.layer<PoliceBikeMinigame>()->wayOnButton->isVisible());
        EXPECT_EQ(PoliceBikeMinigame::retrycount, 0);
        // Unlike a car retry, which stores level 4 as the new chase is built, a bike retry writes
        // nothing at launch.
        EXPECT_TRUE(t.eventsWith({"\"store\""}).empty());
    }
}

}  // namespace
