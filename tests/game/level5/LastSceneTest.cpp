/*
 * Launches the finale directly with consent stored and checks its confetti, its two store buttons
 * and its ways out. Tests move time by whole frames and read results from the layer's own members
 * and from the event log, which gathers over the whole run. Counts taken from that log are
 * therefore totals since launch, and a test compares them with an earlier total or with the number
 * of actions so far. A store button leads to the grown-ups' gate, and the page opens after the
 * gate is passed.
 */
#include <gtest/gtest.h>

#include <string>

#include "GameTestHost.h"
#include "GateSupport.h"
#include "game/app/Settings.h"
#include "game/level5/LastScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using orv::LastScene;
using namespace shelltest;

class LastSceneTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use finale() without
    // a null check while the finale is still showing.
    void SetUp() override {
        orv::resetProcessState();
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_NE(finale(), nullptr);
    }
    LastScene* finale() { return t.layer<LastScene>(); }
    // n is a frame counted from launch, not a distance, and must not lie behind the current frame.
    void toFrame(long n) { t.host().stepFrames(n - t.host().frame()); }
    // The quotes around the name make it match a whole value in the log line rather than a part of
    // a longer one.
    std::size_t played(const std::string& file) {
        return t.eventsWith({"\"play\"", "\"" + file + "\""}).size();
    }

    GameTestHost t{{{"UserConsent", "true"}}, "LastScene"};
};

TEST_F(LastSceneTest, FourConfettiSystemsFallFromAboveTheTopWithTheirSettings) {
    LastScene* s = finale();
    for (rt::ParticleSystem* c : s->confetti) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isActive());
        EXPECT_EQ(c->localZOrder(), 100);
        EXPECT_FLOAT_EQ(c->position().x, 320.0f);
        EXPECT_FLOAT_EQ(c->position().y, 1000.0f);
        EXPECT_FLOAT_EQ(c->emissionRate(), 200.0f);
        EXPECT_FLOAT_EQ(c->settings().startParticleSize, 10.0f);
        EXPECT_FLOAT_EQ(c->settings().finishParticleSize, 40.0f);
        for (const rt::Color4F& colour : {c->settings().startColor, c->settings().finishColor}) {
            EXPECT_FLOAT_EQ(colour.r, 1.0f);
            EXPECT_FLOAT_EQ(colour.g, 1.0f);
            EXPECT_FLOAT_EQ(colour.b, 1.0f);
            EXPECT_FLOAT_EQ(colour.a, 1.0f);
        }
    }
    EXPECT_FLOAT_EQ(s->moreGamesButton->scaleX(), 0.825f);
    // Particles appear as time passes, so the count is read after a further frame.
    t.host().stepFrames(1);
    for (rt::ParticleSystem* c : s->confetti) EXPECT_GT(c->particleCount(), 0u);
    EXPECT_TRUE(t.eventsWith({"\"missing_asset\""}).empty());
}

TEST_F(LastSceneTest, TheConfettiStartsOverEveryFourSeconds) {
    LastScene* s = finale();
    // Frame 240 is t = 4 s: the restart clears what fell so far, then the rain begins anew.
    for (long restart = 240; restart <= 720; restart += 240) {
        // One frame before the restart the screen holds nearly four seconds of confetti, far more
        // than the 10 asked for. This also shows that the previous restart did not stop the
        // emission.
        toFrame(restart - 1);
        for (rt::ParticleSystem* c : s->confetti)
            EXPECT_GT(c->particleCount(), 10u) << "frame " << restart - 1;
        toFrame(restart);
        for (rt::ParticleSystem* c : s->confetti) {
            // At 200 particles a second and 60 frames a second, one frame emits 200 / 60 = 3.33,
            // so 3 or 4 particles right after the restart. Anything above 4 would be confetti left
            // over from before it.
            EXPECT_LE(c->particleCount(), 4u) << "frame " << restart;
            EXPECT_TRUE(c->isActive());
        }
    }
}

TEST_F(LastSceneTest, TheStoreButtonsPlayTheirOwnClickOpenTheirPageAndKeepTheFinale) {
    struct Case {
        rt::Sprite* button;
        const char* url;
    };
    LastScene* s = finale();
    t.host().advance(0.5);
    const Case cases[] = {{s->moreGamesButton, orv::settings::kDeveloperStorePage},
                          {s->rateUsButton, orv::settings::kStorePage}};
    std::size_t clicks = 0;
    for (const Case& c : cases) {
        // Read again on each pass, because the gate's keys add plain clicks of their own on the
        // pass before.
        const std::size_t plainClicks = played("sounds/click.mp3");
        t.host().tap(c.button->position().x, c.button->position().y);
        t.host().stepFrames(1);
        // The count goes up inside the check, so clicks also serves below as the number of pages
        // opened so far: 1 after the first button, 2 after the second.
        EXPECT_EQ(played("sounds/btn_click.mp3"), ++clicks);
        EXPECT_EQ(played("sounds/click.mp3"), plainClicks);
        // The grown-ups' gate, whose keys click as the corner's do, lets the page open.
        orv::GrownUpGate* gate = gatetest::linkGate(t);
        ASSERT_NE(gate, nullptr);
        gatetest::pass(t, *gate);
        const auto calls = hostCalls(t, "openURL");
        ASSERT_EQ(calls.size(), clicks);
        // The pattern includes the closing quote, so a longer address that merely starts with this
        // one would not pass.
        EXPECT_NE(calls.back().find(std::string("\"arg\":\"") + c.url + "\""), std::string::npos)
            << calls.back();
        EXPECT_EQ(t.host().runningSceneName(), "LastScene");
    }
}

TEST_F(LastSceneTest, ReplayAndBackOpenAFreshLevelMap) {
    LastScene* s = finale();
    t.host().advance(1.0);
    t.host().tap(s->replayButton->position().x, s->replayButton->position().y);
    t.host().stepFrames(1);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_EQ(played("sounds/click.mp3"), 1u);
    EXPECT_EQ(played("sounds/btn_click.mp3"), 0u);

    // The first host has already left the finale, so the back key gets a host of its own.
    GameTestHost other{{{"UserConsent", "true"}}, "LastScene"};
    other.host().advance(1.0);
    other.host().back();
    other.host().stepFrames(1);
    EXPECT_EQ(other.host().runningSceneName(), "SelectionScene");
    EXPECT_TRUE(other.eventsWith({"\"click.mp3\""}).empty());
}

// One touch presses one button, the first hit in the order replay, more games, rate us: even
// where buttons overlap, no tap opens two store pages or opens one while leaving.
TEST_F(LastSceneTest, ATouchOnOverlappingButtonsPressesOnlyTheFirst) {
    LastScene* s = finale();
    t.host().advance(0.5);
    // Both store buttons now lie under one point. One click sound and one opened page, the
    // developer's, show that the second button did not take the same touch.
    s->rateUsButton->setPosition(s->moreGamesButton->position());
    t.host().tap(s->moreGamesButton->position().x, s->moreGamesButton->position().y);
    t.host().stepFrames(1);
    EXPECT_EQ(played("sounds/btn_click.mp3"), 1u);
    orv::GrownUpGate* gate = gatetest::linkGate(t);
    ASSERT_NE(gate, nullptr);
    gatetest::pass(t, *gate);
    const auto calls = hostCalls(t, "openURL");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(orv::settings::kDeveloperStorePage), std::string::npos) << calls[0];

    // The same check for leaving: the replay button wins over a store button lying on it. The log
    // still holds the one page from the first half, so the totals must stay at 1 and no gate may
    // be up.
    s->moreGamesButton->setPosition(s->replayButton->position());
    t.host().tap(s->replayButton->position().x, s->replayButton->position().y);
    t.host().stepFrames(1);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_EQ(hostCalls(t, "openURL").size(), 1u);
    EXPECT_EQ(played("sounds/btn_click.mp3"), 1u);
    EXPECT_EQ(gatetest::linkGate(t), nullptr);
}

}  // namespace
