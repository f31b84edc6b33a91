#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/level1/AlarmScene.h"
#include "runtime/input/Touch.h"

namespace {

using orv::AlarmScene;

class AlarmSceneTest : public ::testing::Test {
protected:
    GameTestHost t{{{"UserConsent", "true"}}, "AlarmScene"};

    AlarmScene* alarm() { return t.layer<AlarmScene>(); }

    // How many waves of one side are shown; fails the test if the two sides differ.
    int shownWaves() {
        int right = 0, left = 0;
        for (rt::Sprite* w : alarm()->rightWaves) right += w->isVisible() ? 1 : 0;
        for (rt::Sprite* w : alarm()->leftWaves) left += w->isVisible() ? 1 : 0;
        EXPECT_EQ(right, left);
        return right;
    }

    // Where a child of the phone is on the screen now, given a point in the phone's space.
    rt::Vec2 onScreen(rt::Vec2 inPhone) {
        return alarm()->phoneSprite->convertToWorldSpace(inPhone);
    }

    void expectStillRinging() {
        ASSERT_NE(alarm(), nullptr);
        EXPECT_TRUE(t.host().audio().isPlaying(alarm()->alarmEffect));
        EXPECT_TRUE(t.eventsWith({"\"effect\"", "click.mp3"}).empty());
        EXPECT_GT(alarm()->numberOfRunningActions(), 0u);
        EXPECT_GT(alarm()->phoneSprite->numberOfRunningActions(), 0u);
    }
};

TEST_F(AlarmSceneTest, RingsFromCreationWithTheFirstWaveOnBothSides) {
    ASSERT_TRUE(t.launched()) << t.error();
    AlarmScene* a = alarm();
    ASSERT_NE(a, nullptr);

    // Before any frame has run, the first step of the cycle is already applied.
    ASSERT_EQ(a->rightWaves.size(), 3u);
    ASSERT_EQ(a->leftWaves.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const bool first = i == 0;
        EXPECT_EQ(a->rightWaves[i]->isVisible(), first) << "right wave " << i + 1;
        EXPECT_EQ(a->leftWaves[i]->isVisible(), first) << "left wave " << i + 1;
        EXPECT_EQ(a->rightWaves[i]->tag(), i + 1);
        EXPECT_EQ(a->leftWaves[i]->tag(), i + 1);
        EXPECT_FALSE(a->rightWaves[i]->isFlippedX());
        EXPECT_TRUE(a->leftWaves[i]->isFlippedX());
        EXPECT_EQ(a->rightWaves[i]->parent(), a->phoneSprite);
    }
    EXPECT_EQ(a->bellStep, 1);

    const auto plays =
        t.eventsWith({"\"effect\"", "\"play\"", "sounds/alarmsound.wav", "\"loop\":true"});
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_NE(plays[0].find("\"handle\":" + std::to_string(a->alarmEffect)), std::string::npos);
    EXPECT_TRUE(t.host().audio().isPlaying(a->alarmEffect));

    // Button, bell and waves sit in the phone's space at window fractions.
    EXPECT_EQ(a->stopButton->parent(), a->phoneSprite);
    EXPECT_NEAR(a->stopButton->position().x, 214.0f, 0.01f);
    EXPECT_NEAR(a->stopButton->position().y, 176.0f, 0.01f);
    EXPECT_NEAR(a->bellSprite->position().x, 219.0f, 0.01f);
    EXPECT_NEAR(a->rightWaves[0]->position().x, 304.0f, 0.01f);
    EXPECT_NEAR(a->leftWaves[0]->position().x, 126.0f, 0.01f);
    EXPECT_NEAR(a->leftWaves[0]->position().y, 486.0f, 0.01f);
}

TEST_F(AlarmSceneTest, WavesStepEveryThreeTenthsAndRepeatEveryOnePointTwoSeconds) {
    ASSERT_NE(alarm(), nullptr);
    // Frame 18 is t = 0.3: each step shows from its own frame on, and not one frame earlier.
    struct Step {
        long frame;
        int shown;
        int bellStep;
    };
    const Step steps[] = {
        {17, 1, 1}, {18, 2, 2}, {35, 2, 2}, {36, 3, 3},  {53, 3, 3},  {54, 0, 0},
        {71, 0, 0}, {72, 1, 1}, {90, 2, 2}, {108, 3, 3}, {126, 0, 0}, {144, 1, 1},
    };
    long frame = 0;
    for (const Step& s : steps) {
        t.host().stepFrames(s.frame - frame);
        frame = s.frame;
        EXPECT_EQ(shownWaves(), s.shown) << "frame " << s.frame;
        EXPECT_EQ(alarm()->bellStep, s.bellStep) << "frame " << s.frame;
    }
    // The first wave is always the one that stays: the waves grow outward from the bell.
    EXPECT_TRUE(alarm()->rightWaves[0]->isVisible());
    EXPECT_FALSE(alarm()->rightWaves[1]->isVisible());
}

TEST_F(AlarmSceneTest, PhonePulsesAndBellRocks) {
    ASSERT_NE(alarm(), nullptr);
    t.host().stepFrames(18);
    EXPECT_NEAR(alarm()->phoneSprite->scale(), 1.1f, 1e-3f);
    EXPECT_NEAR(alarm()->bellSprite->rotation(), 3.0f, 1e-3f);
    t.host().stepFrames(18);
    EXPECT_NEAR(alarm()->phoneSprite->scale(), 0.99f, 1e-3f);
    EXPECT_NEAR(alarm()->bellSprite->rotation(), -3.0f, 1e-3f);
}

TEST_F(AlarmSceneTest, TapsBesideTheButtonChangeNothing) {
    ASSERT_NE(alarm(), nullptr);
    t.host().advance(0.5);
    const std::vector<rt::Vec2> misses = {
        onScreen(alarm()->bellSprite->position()),  // on the bell
        onScreen({60, 600}),                        // on the phone body
        onScreen({214, 176 + 95}),                  // just above the button
        {10, 10},                                   // outside the phone
    };
    for (rt::Vec2 p : misses) {
        t.host().tap(p.x, p.y);
        SCOPED_TRACE(::testing::Message() << "tap at " << p.x << ", " << p.y);
        EXPECT_EQ(t.host().runningSceneName(), "AlarmScene");
        expectStillRinging();
    }
    // The cycle kept its rhythm through the taps.
    t.host().advance(2.0);
    ASSERT_NE(alarm(), nullptr);
    EXPECT_GE(alarm()->bellStep, 0);
    EXPECT_LE(alarm()->bellStep, 3);
    EXPECT_EQ(t.host().runningSceneName(), "AlarmScene");
}

TEST_F(AlarmSceneTest, TheButtonHitsWhileThePhoneIsScaledUpOrDown) {
    // At 1.1 the button's lower edge is below where an unscaled button would end, and at 0.99
    // its upper edge is; touching there only hits if the test works in the phone's space.
    struct Case {
        long frames;
        float scale;
        rt::Vec2 inButton;  // offset from the button's centre, in the phone's space
    };
    const Case cases[] = {{18, 1.1f, {0, -72}}, {36, 0.99f, {0, 74}}};
    for (const Case& c : cases) {
        GameTestHost host({{"UserConsent", "true"}}, "AlarmScene");
        host.host().stepFrames(c.frames);
        AlarmScene* a = host.layer<AlarmScene>();
        ASSERT_NE(a, nullptr);
        ASSERT_NEAR(a->phoneSprite->scale(), c.scale, 1e-3f);
        const rt::Vec2 p =
            a->phoneSprite->convertToWorldSpace(a->stopButton->position() + c.inButton);
        host.host().tap(p.x, p.y);
        EXPECT_EQ(host.host().runningSceneName(), "CleaningScene") << "phone at scale " << c.scale;
        EXPECT_EQ(host.eventsWith({"\"effect\"", "sounds/click.mp3"}).size(), 1u);
    }
}

TEST_F(AlarmSceneTest, HittingTheButtonSilencesEverythingAndOpensTheBathroomAtOnce) {
    t.host().stepFrames(20);  // mid-pulse, mid-rock, two waves shown
    AlarmScene* a = alarm();
    ASSERT_NE(a, nullptr);
    const float scaleAtHit = a->phoneSprite->scale();
    ASSERT_NE(scaleAtHit, 1.0f);

    // Call the handler directly so the layer can be inspected before the change takes effect.
    rt::Touch touch;
    touch.begin(0, a->phoneSprite->convertToWorldSpace(a->stopButton->position()));
    const std::size_t mark = t.mark();
    a->onTouchesBegan({&touch});

    EXPECT_EQ(a->numberOfRunningActions(), 0u);
    EXPECT_EQ(a->phoneSprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(a->bellSprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(a->bellSprite->rotation(), 0.0f);
    EXPECT_EQ(a->phoneSprite->scale(), scaleAtHit);
    EXPECT_EQ(shownWaves(), 0);
    EXPECT_FALSE(t.host().audio().isPlaying(a->alarmEffect));

    // Click, then the alarm's stop; the bathroom's own creation sounds follow.
    const auto since = t.eventsSince(mark);
    ASSERT_GE(since.size(), 2u);
    EXPECT_NE(since[0].find("\"play\",\"file\":\"sounds/click.mp3\",\"loop\":false"),
              std::string::npos)
        << since[0];
    EXPECT_NE(since[1].find("\"stop\",\"handle\":" + std::to_string(a->alarmEffect)),
              std::string::npos)
        << since[1];

    // The fade lasts 0 s: the bathroom runs after the very next frame.
    t.host().stepFrames(1);
    EXPECT_EQ(t.host().runningSceneName(), "CleaningScene");
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
}

TEST_F(AlarmSceneTest, BackStopsTheAlarmBeforeTheLevelMapShows) {
    t.host().advance(1.0);
    ASSERT_NE(alarm(), nullptr);
    const std::string stop = "\"stop\",\"handle\":" + std::to_string(alarm()->alarmEffect);
    const std::size_t mark = t.mark();
    t.back();

    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
    std::size_t stopAt = 0, sceneAt = 0;
    const auto since = t.eventsSince(mark);
    for (std::size_t i = 0; i < since.size(); ++i) {
        if (since[i].find(stop) != std::string::npos && stopAt == 0) stopAt = i + 1;
        if (since[i].find("\"scene\",\"name\":\"SelectionScene\"") != std::string::npos)
            sceneAt = i + 1;
    }
    ASSERT_NE(stopAt, 0u);
    ASSERT_NE(sceneAt, 0u);
    EXPECT_LT(stopAt, sceneAt);
    EXPECT_TRUE(t.eventsWith({"\"effect\"", "sounds/click.mp3"}).empty());
}

TEST_F(AlarmSceneTest, NoAlarmSoundOutlivesTheScene) {
    // Whichever way the scene is left, and however often the button is hit in one frame.
    auto alarmLoops = [](GameTestHost& h) {
        int n = 0;
        for (rt::EffectHandle handle : h.host().audio().playingLoops())
            for (const std::string& line : h.eventsWith({"sounds/alarmsound.wav"}))
                n += line.find("\"handle\":" + std::to_string(handle) + "}") != std::string::npos
                         ? 1
                         : 0;
        return n;
    };
    {
        GameTestHost h({{"UserConsent", "true"}}, "AlarmScene");
        AlarmScene* a = h.layer<AlarmScene>();
        ASSERT_NE(a, nullptr);
        const rt::Vec2 button = a->phoneSprite->convertToWorldSpace(a->stopButton->position());
        h.host().down(button.x, button.y);
        h.host().down(button.x, button.y, 1);
        h.back();
        EXPECT_EQ(h.host().runningSceneName(), "CleaningScene");
        EXPECT_EQ(h.eventsWith({"\"scene\"", "CleaningScene"}).size(), 1u);
        EXPECT_EQ(h.eventsWith({"\"scene\"", "SelectionScene"}).size(), 0u);
        EXPECT_EQ(alarmLoops(h), 0);
        h.host().advance(3.0);
        EXPECT_EQ(alarmLoops(h), 0);
    }
    {
        GameTestHost h({{"UserConsent", "true"}}, "AlarmScene");
        h.host().back();
        h.host().back();
        h.host().advance(1.0);
        EXPECT_EQ(h.eventsWith({"\"scene\"", "SelectionScene"}).size(), 1u);
        EXPECT_EQ(alarmLoops(h), 0);
    }
}

}  // namespace
