#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "SceneDriver.h"
#include "game/level4/JumpingMiniGame.h"
#include "game/shell/SelectionScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using orv::JumpingMiniGame;
using shelltest::frameOf;

constexpr rt::Vec2 kJump{320, 97};
// The popups' buttons on screen once the cards have grown: card at (344, 538), 488 x 460.
constexpr rt::Vec2 kStart{344 - 244 + 215, 538 - 230 + 93};
constexpr rt::Vec2 kRetryAlone{344 - 244 + 230, 538 - 230 + 96};
constexpr rt::Vec2 kRetryBeside{344 - 244 + 356, 538 - 230 + 96};
constexpr rt::Vec2 kLevelMap{344 - 244 + 88, 538 - 230 + 96};
constexpr long kShieldFrames = 24;
constexpr long kRaceFrames = 900;

struct Start {
    int storedLevel = 4;
    int retries = 0;
};

class JumpingMiniGameTest : public ::testing::Test {
protected:
    explicit JumpingMiniGameTest(Start start = {})
        : t({{"UserConsent", "true"}, {"level", std::to_string(start.storedLevel)}},
            (freshProcess(start.retries), "JumpingMiniGame")) {}

    static void freshProcess(int retries) {
        orv::resetProcessState();
        JumpingMiniGame::jumpgameretrycount = retries;
    }

    void SetUp() override {
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_NE(game(), nullptr);
    }

    JumpingMiniGame* game() { return t.layer<JumpingMiniGame>(); }
    // A touch that begins on the jump button in the next frame.
    void press(rt::Vec2 p) {
        t.host().down(p.x, p.y);
        play.frame();
        t.host().up(p.x, p.y);
    }

    // Steps through the frame with index `index` (the host counts the frames stepped).
    void stepThrough(long index) { t.host().stepFrames(index + 1 - t.host().frame()); }
    // Taps start once the card has grown and steps through the first frame of the chase.
    void untilRunning() {
        t.host().advance(1.1);
        play.tap(kStart);
        for (int i = 0; i < 200 && !game()->jumpEnabled; ++i) play.frame();
        ASSERT_TRUE(game()->jumpEnabled);
    }

    // Puts gap box `i` `ahead` units in front of the heroine's centre, as the next update sees it.
    void gapAhead(std::size_t i, float ahead) {
        JumpingMiniGame* g = game();
        rt::Sprite* box = g->gapBoxes[i];
        rt::Node* platform = box->parent();
        const float boxX = platform->convertToWorldSpace(box->position()).x;
        const rt::Vec2 at = platform->position();
        platform->setPosition(at.x + g->girlRunner->position().x + ahead - boxX, at.y);
    }

    bool fell() { return !t.eventsWith({"game over.wav"}).empty(); }

    // Plays like a child who has got the hang of it: a jump whenever a gap is just ahead.
    void jumpEveryGap(long frames) {
        for (long i = 0; i < frames && !fell(); ++i) {
            JumpingMiniGame* g = game();
            if (g == nullptr) return;
            bool gapNear = false;
            for (rt::Sprite* box : g->gapBoxes) {
                const float ahead = box->parent()->convertToWorldSpace(box->position()).x -
                                    g->girlRunner->position().x;
                gapNear = gapNear || (ahead > 20 && ahead < 70);
            }
            if (g->jumpEnabled && gapNear) t.host().down(kJump.x, kJump.y);
            play.frame();
            t.host().up(kJump.x, kJump.y);
        }
    }

    std::size_t count(const std::string& sound) { return t.eventsWith({"\"play\"", sound}).size(); }
    std::vector<std::string> levelWrites() {
        return t.eventsWith({"\"store\"", "\"key\":\"level\""});
    }

    GameTestHost t;
    SceneDriver play{t.host()};
};

TEST_F(JumpingMiniGameTest, RoofsAndStreetArePlacedEndToEndAndAFirstGameOffersOnlyRetry) {
    JumpingMiniGame* g = game();
    ASSERT_EQ(g->platforms.size(), 2u);
    ASSERT_EQ(g->gapBoxes.size(), 6u);
    rt::Sprite* p0 = g->platforms[0];
    rt::Sprite* p1 = g->platforms[1];
    EXPECT_FLOAT_EQ(p1->position().x, p0->position().x + p0->contentSize().width + 30);
    EXPECT_FLOAT_EQ(g->groundB->position().x,
                    g->groundA->position().x + g->groundA->contentSize().width);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(g->gapBoxes[i]->parent(), i < 3 ? p0 : p1);
        EXPECT_FALSE(g->gapBoxes[i]->isVisible());
    }
    EXPECT_FALSE(g->wayOnButton->isVisible());
    EXPECT_FLOAT_EQ(g->retryButton->position().x, 230);
    EXPECT_EQ(JumpingMiniGame::jumpgameretrycount, 0);
    EXPECT_TRUE(levelWrites().empty());
    EXPECT_FALSE(g->jumpEnabled || g->girlGapCheck || g->thiefGapCheck);
}

TEST_F(JumpingMiniGameTest, TheChaseStartsThreePointTwoSecondsAfterOneStartTapAndNotBefore) {
    JumpingMiniGame* g = game();
    const float p0x = g->platforms[0]->position().x;
    t.host().advance(1.1);
    // A quick second tap while the card shrinks does not count down again.
    play.tap(kStart);
    const long tapped = t.host().frame() - 1;
    play.tap(kStart);
    EXPECT_EQ(count("click.mp3"), 1u);

    // Jump taps all through the countdown do nothing; the world stands still until the chase
    // starts, 3.2 s after the tap.
    while (!g->jumpEnabled && t.host().frame() < tapped + 200) {
        EXPECT_EQ(g->platforms[0]->position().x, p0x);
        t.host().down(kJump.x, kJump.y);
        play.frame();
        t.host().up(kJump.x, kJump.y);
    }
    const long started = t.host().frame() - 1;
    EXPECT_NEAR(static_cast<double>(started - tapped) / 60, 3.2, 0.025);
    EXPECT_EQ(count("jump.mp3"), 0u);
    EXPECT_EQ(g->girlRunner->opacity(), 255);
    EXPECT_EQ(count("numberCount.mp3"), 3u);
    EXPECT_TRUE(g->jumpEnabled && g->girlGapCheck && g->thiefGapCheck);
    EXPECT_EQ(g->girlRunner->numberOfRunningActions(), 1u);
    EXPECT_EQ(g->raceTimer->numberOfRunningActions(), 1u);
    const float first = g->platforms[0]->position().x;
    play.frame();
    EXPECT_FLOAT_EQ(g->platforms[0]->position().x, first - 7);
}

TEST_F(JumpingMiniGameTest, AJumpShowsTheLeapForAThirdOfASecondAndLocksTheButtonMeanwhile) {
    untilRunning();
    JumpingMiniGame* g = game();
    const long pressed = t.host().frame();
    press(kJump);
    EXPECT_EQ(count("jump.mp3"), 1u);
    EXPECT_FALSE(g->jumpEnabled);
    EXPECT_FALSE(g->girlGapCheck);
    play.frame();
    EXPECT_EQ(g->girlRunner->opacity(), 0);
    EXPECT_EQ(g->girlJumpSprite->opacity(), 255);

    // Taps inside the 0.3 s do nothing.
    while (t.host().frame() + 2 < pressed + 18) play.tap(kJump);
    stepThrough(pressed + 17);
    EXPECT_EQ(count("jump.mp3"), 1u);
    EXPECT_FALSE(g->jumpEnabled);
    EXPECT_EQ(g->girlJumpSprite->opacity(), 255);
    stepThrough(pressed + 18);
    EXPECT_TRUE(g->jumpEnabled);
    EXPECT_EQ(g->girlRunner->opacity(), 255);
    EXPECT_EQ(g->girlJumpSprite->opacity(), 0);
    // The shield lasts a little longer than the picture.
    stepThrough(pressed + kShieldFrames - 1);
    EXPECT_FALSE(g->girlGapCheck);
    stepThrough(pressed + kShieldFrames);
    EXPECT_TRUE(g->girlGapCheck);
    play.tap(kJump);
    EXPECT_EQ(count("jump.mp3"), 2u);
}

struct GapCase {
    const char* name;
    float ahead;         // where the gap box's centre is, from her centre, at the first update
    bool jump;           // a jump tap in that same frame
    long fallsAtUpdate;  // -1: no fall within 30 updates
};

void PrintTo(const GapCase& c, std::ostream* os) {
    *os << c.name;
}

class JumpingGapTest : public JumpingMiniGameTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(JumpingGapTest, SheFallsOnlyWhenHerCentreIsInAGapWithoutTheJumpShield) {
    untilRunning();
    JumpingMiniGame* g = game();
    // Box 1 is on its own: the others are at least 270 units away.
    gapAhead(1, GetParam().ahead);
    if (GetParam().jump) {
        t.host().down(kJump.x, kJump.y);
    }
    long fellAt = -1;
    for (long update = 0; update < 30 && fellAt < 0; ++update) {
        play.frame();
        if (update == 0) t.host().up(kJump.x, kJump.y);
        if (fell()) fellAt = update;
    }
    EXPECT_EQ(fellAt, GetParam().fallsAtUpdate);
    EXPECT_EQ(!g->isPaused(), fellAt < 0);
}

// The checks come before the frame's scrolling, on her centre point only, and a gap still under
// her when the 0.4 s shield ends catches her in that frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, JumpingGapTest,
    ::testing::Values(GapCase{"UnderHerCentre", 0, false, 0},
                      GapCase{"JustAheadIsCheckedBeforeTheScroll", 18, false, 1},
                      GapCase{"BehindHerCentreUnderHerPicture", -20, false, -1},
                      GapCase{"PassedDuringTheShield", 60, true, -1},
                      GapCase{"StillUnderHerWhenTheShieldEnds", 7 * kShieldFrames, true,
                              kShieldFrames}),
    [](const ::testing::TestParamInfo<GapCase>& p) { return p.param.name; });

TEST_F(JumpingMiniGameTest, AFallStopsTheChaseAndAFirstGameOffersOnlyRetry) {
    untilRunning();
    JumpingMiniGame* g = game();
    gapAhead(2, 0);
    play.frame();
    ASSERT_TRUE(fell());
    EXPECT_TRUE(g->isPaused());
    EXPECT_FALSE(g->jumpEnabled || g->girlGapCheck || g->thiefGapCheck);
    EXPECT_EQ(g->raceTimer->numberOfRunningActions(), 0u);
    const float bar = g->raceTimer->percentage();
    const float roof = g->platforms[0]->position().x;
    const rt::Vec2 at = g->girlRunner->position();

    // She drops and turns over in 1 s; the card grows in after 1 s, over 1 s.
    t.host().advance(1.0);
    EXPECT_NEAR(g->girlRunner->position().y, at.y - 150, 0.01f);
    EXPECT_NEAR(g->girlRunner->rotation(), 90, 0.01f);
    EXPECT_LT(g->failureCard().card()->scale(), 0.001f);
    play.tap(kRetryAlone);
    ASSERT_EQ(game(), g);
    EXPECT_EQ(JumpingMiniGame::jumpgameretrycount, 0);
    t.host().advance(1.0);
    EXPECT_FLOAT_EQ(g->failureCard().card()->scale(), 1);
    EXPECT_EQ(g->platforms[0]->position().x, roof);
    EXPECT_EQ(g->raceTimer->percentage(), bar);
    EXPECT_EQ(count("jump.mp3"), 0u);
    play.tap(kJump);
    EXPECT_EQ(count("jump.mp3"), 0u);

    // The hidden level-map button does not answer.
    play.tap(kLevelMap);
    EXPECT_EQ(t.host().runningSceneName(), "JumpingMiniGame");
    EXPECT_EQ(count("click.mp3"), 1u);
    EXPECT_TRUE(levelWrites().empty());

    // Retry builds a fresh game at once, which takes the count and opens level 5.
    play.tap(kRetryAlone);
    EXPECT_EQ(count("click.mp3"), 2u);
    ASSERT_EQ(t.host().runningSceneName(), "JumpingMiniGame");
    ASSERT_NE(game(), g);
    EXPECT_TRUE(game()->wayOnButton->isVisible());
    EXPECT_EQ(JumpingMiniGame::jumpgameretrycount, 0);
    EXPECT_EQ(t.host().rawStore().getInt("level"), 5);
}

class RetriedGameTest : public JumpingMiniGameTest, public ::testing::WithParamInterface<int> {
protected:
    RetriedGameTest() : JumpingMiniGameTest({GetParam(), 1}) {}
};

// A game entered through retry unlocks level 5 before it is played, and its failure card has
// the way back to the level map; a stored 5 or more is left alone.
TEST_P(RetriedGameTest, UnlocksAtOnceAndOffersTheLevelMapWhenLost) {
    JumpingMiniGame* g = game();
    EXPECT_EQ(JumpingMiniGame::jumpgameretrycount, 0);
    EXPECT_TRUE(g->wayOnButton->isVisible());
    EXPECT_FLOAT_EQ(g->wayOnButton->position().x, 88);
    EXPECT_FLOAT_EQ(g->retryButton->position().x, 356);
    const int stored = GetParam();
    EXPECT_EQ(t.host().rawStore().getInt("level"), std::max(stored, 5));
    EXPECT_EQ(levelWrites().size(), stored <= 4 ? 1u : 0u);
    if (stored <= 4) {
        EXPECT_EQ(orv::Progress::CurrentLevel, 5);
        EXPECT_EQ(t.eventsWith({"\"store\"", "\"flush\""}).size(), 1u);
    }

    untilRunning();
    gapAhead(0, 0);
    play.frame();
    ASSERT_TRUE(fell());
    t.host().advance(2.1);
    play.tap(kLevelMap);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_EQ(count("click.mp3"), 2u);
    EXPECT_EQ(t.host().rawStore().getInt("level"), std::max(stored, 5));
}

INSTANTIATE_TEST_SUITE_P(StoredLevels, RetriedGameTest, ::testing::Values(3, 4, 5));

TEST_F(JumpingMiniGameTest, AfterOneRetryLevelFiveStaysOpenEvenIfTheGameIsLeftWithBack) {
    untilRunning();
    gapAhead(2, 0);
    play.frame();
    t.host().advance(2.1);
    play.tap(kRetryAlone);
    ASSERT_EQ(t.host().runningSceneName(), "JumpingMiniGame");
    EXPECT_EQ(t.host().rawStore().getInt("level"), 5);
    play.back();
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_EQ(t.host().rawStore().getInt("level"), 5);
}

TEST_F(JumpingMiniGameTest, TheRoofsAndTheStreetWrapAroundAndTheThiefJumpsEveryGap) {
    untilRunning();
    JumpingMiniGame* g = game();
    rt::Sprite* p0 = g->platforms[0];
    rt::Sprite* p1 = g->platforms[1];
    const float w0 = p0->contentSize().width;
    const float w1 = p1->contentSize().width;
    const float wg = g->groundA->contentSize().width;
    int wraps0 = 0, wraps1 = 0, groundWraps = 0, thiefInGaps = 0;
    std::vector<bool> inGap(g->gapBoxes.size(), false);
    for (int i = 0; i < 600; ++i) {
        // She never falls here: only the thief is tested against the gaps.
        g->girlGapCheck = false;
        const float before0 = p0->position().x, before1 = p1->position().x,
                    beforeA = g->groundA->position().x, beforeB = g->groundB->position().x;
        play.frame();
        if (p0->position().x > before0) {
            ++wraps0;
            EXPECT_FLOAT_EQ(p0->position().x, p1->position().x + w1 - 60);
        } else {
            EXPECT_FLOAT_EQ(p0->position().x, before0 - 7);
        }
        if (p1->position().x > before1) {
            ++wraps1;
            EXPECT_FLOAT_EQ(p1->position().x, p0->position().x + w0 + 30);
        } else {
            EXPECT_FLOAT_EQ(p1->position().x, before1 - 7);
        }
        for (auto [strip, before, other] : {std::tuple{g->groundA, beforeA, g->groundB},
                                            std::tuple{g->groundB, beforeB, g->groundA}}) {
            if (strip->position().x > before) {
                ++groundWraps;
                EXPECT_FLOAT_EQ(strip->position().x, other->position().x + wg);
            }
        }
        // He leaves every gap in the air.
        for (std::size_t b = 0; b < g->gapBoxes.size(); ++b) {
            rt::Sprite* box = g->gapBoxes[b];
            const bool inside = box->boundingBox().containsPoint(
                box->parent()->convertToNodeSpace(g->thiefRunner->position()));
            if (inGap[b] && !inside) {
                ++thiefInGaps;
                EXPECT_EQ(g->thiefJumpSprite->opacity(), 255) << "frame " << i;
                EXPECT_EQ(g->thiefRunner->opacity(), 0) << "frame " << i;
            }
            inGap[b] = inside;
        }
        // The two strips always cover the screen.
        EXPECT_LE(std::min(g->groundA->position().x, g->groundB->position().x), 0);
        EXPECT_GE(std::max(g->groundA->position().x, g->groundB->position().x) + wg, 640);
    }
    EXPECT_GE(wraps0, 2);
    EXPECT_GE(wraps1, 2);
    EXPECT_GE(groundWraps, 5);
    EXPECT_GE(thiefInGaps, 10);
    EXPECT_FALSE(fell());
}

class WonGameTest : public JumpingMiniGameTest, public ::testing::WithParamInterface<int> {
protected:
    WonGameTest() : JumpingMiniGameTest({GetParam(), 0}) {}
};

TEST_P(WonGameTest, KeepingUpForFifteenSecondsCatchesTheThiefAndTheLevelMapFollows) {
    untilRunning();
    JumpingMiniGame* g = game();
    const long started = t.host().frame() - 1;
    jumpEveryGap(kRaceFrames - 1);
    ASSERT_FALSE(fell());
    EXPECT_FALSE(g->isPaused());
    EXPECT_TRUE(levelWrites().empty());
    const float girlX = g->girlRunner->position().x;
    play.frame();
    // The race bar is full 15 s after the start.
    ASSERT_TRUE(g->isPaused()) << "started in frame " << started;
    EXPECT_FLOAT_EQ(g->raceTimer->percentage(), 100);
    const int stored = GetParam();
    EXPECT_EQ(t.host().rawStore().getInt("level"), std::max(stored, 5));
    EXPECT_EQ(levelWrites().size(), stored <= 4 ? 1u : 0u);
    EXPECT_FALSE(g->jumpEnabled || g->girlGapCheck || g->thiefGapCheck);
    EXPECT_EQ(g->girlRunner->opacity(), 255);
    EXPECT_EQ(g->girlJumpSprite->opacity(), 0);

    t.host().advance(1.0);
    EXPECT_NEAR(g->thiefRunner->rotation(), 20, 0.01f);
    EXPECT_NEAR(g->girlRunner->position().x, girlX + 80, 0.01f);
    EXPECT_EQ(count("punch.mp3"), 1u);
    t.host().advance(1.0);
    EXPECT_FLOAT_EQ(g->winCard().card()->scale(), 1);
    EXPECT_EQ(g->starSprite->opacity(), 255);
    t.host().advance(0.75);
    EXPECT_NEAR(g->starSprite->scale(), 0.2f, 0.001f);
    EXPECT_NE(g->starSprite->rotation(), 0);
    t.host().advance(2.0);
    EXPECT_EQ(g->starSprite->rotation(), 0);
    EXPECT_EQ(g->starSprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(t.host().runningSceneName(), "JumpingMiniGame");
    t.host().advance(1.3);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
}

INSTANTIATE_TEST_SUITE_P(StoredLevels, WonGameTest, ::testing::Values(4, 5));

TEST_F(JumpingMiniGameTest, BackGoesToTheLevelMapAndStoresNothing) {
    t.host().advance(0.5);
    play.back();
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_TRUE(levelWrites().empty());
}

}  // namespace
