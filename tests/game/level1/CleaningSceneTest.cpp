#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/level1/CleaningScene.h"

namespace {

using orv::CleaningScene;

// Design-unit points of the bathroom (layer space equals the screen here).
constexpr rt::Vec2 kHead{405, 737};        // middle of the hidden head area
constexpr rt::Vec2 kFace{393, 741};        // middle of the face foam
constexpr rt::Vec2 kTeethGrip{500, 500};   // holding the brush here puts its head on the teeth
constexpr rt::Vec2 kShowerGrip{560, 450};  // on the parked shower's handle
constexpr rt::Vec2 kShowerParked{528, 543};

class CleaningSceneTest : public ::testing::Test {
protected:
    GameTestHost t{{{"UserConsent", "true"}}, "CleaningScene"};

    CleaningScene* s() { return t.layer<CleaningScene>(); }
    float gauge() { return s()->progressBar.percentage(); }

    static rt::Vec2 at(const rt::Node* n) { return n->position(); }

    std::size_t count(std::initializer_list<std::string> fragments) {
        return t.eventsWith(fragments).size();
    }
    std::size_t sparkles() { return count({"\"play\"", "sounds/sparkle.wav"}); }

    // ---- the tasks, each from the state the previous one leaves
    void arrive() { t.host().advance(2.05); }
    void takeSoap() {
        t.tap(at(s()->soapStand));
        t.down(at(s()->soapTool));
    }
    void soap() {
        arrive();
        takeSoap();
        t.rub(kHead, 125);
        t.up(kHead);
    }
    void shower() {
        t.host().advance(1.0);  // the shower slides in
        t.down(kShowerGrip);
        t.move(kHead);
        t.host().advance(1.5);  // the foam fades and leaves the list
        t.move(kHead);
        t.up(kHead);
    }
    void comb() {
        t.tap(at(s()->combStand));
        t.down(at(s()->combTool));
        t.rub(kHead, 125);
        t.up(kHead);
    }
    void brush() {
        t.tap(at(s()->brushStand));
        t.host().advance(1.0);
        t.down(at(s()->zoomBrush));
        t.rub(kTeethGrip, 200);
        t.up(kTeethGrip);
    }
    void towel() {
        t.host().advance(2.0);  // the popup closes and the face foam has faded in
        t.tap(at(s()->towelStand));
        t.down(at(s()->towelTool));
        t.rub(kFace, 125);
        t.up(kFace);
    }

    void expectTaskDoneEffect(std::size_t sparklesBefore, rt::EffectHandle loop) {
        EXPECT_EQ(sparkles(), sparklesBefore + 1);
        EXPECT_FALSE(t.host().audio().isPlaying(loop));
        EXPECT_TRUE(s()->starParticles->isActive());
    }
};

TEST_F(CleaningSceneTest, ArrivalSlidesHerInAndIgnoresTouchesForTwoSeconds) {
    ASSERT_TRUE(t.launched()) << t.error();
    ASSERT_NE(s(), nullptr);
    EXPECT_FLOAT_EQ(s()->girlBody->position().x, 1320);
    EXPECT_EQ(count({"\"play\"", "sounds/Swoosh.wav"}), 1u);
    EXPECT_TRUE(s()->sadLipsSprite->isVisible());
    EXPECT_FALSE(s()->smileLipsSprite->isVisible());
    EXPECT_FALSE(s()->actionHand->isVisible());
    EXPECT_EQ(s()->faceFoam->opacity(), 0);
    EXPECT_EQ(s()->zoomPopup->scale(), 0);
    EXPECT_FALSE(s()->nextButton->isVisible());

    t.host().advance(1.9);
    t.tap(at(s()->soapStand));
    EXPECT_TRUE(s()->soapStand->isVisible());
    EXPECT_FALSE(s()->soapActive);
    EXPECT_EQ(count({"sounds/click.mp3"}), 0u);

    t.host().advance(0.1);  // t = 2.0: she has arrived and the next touch counts
    EXPECT_FLOAT_EQ(s()->girlBody->position().x, 320);
    t.tap(at(s()->soapStand) + rt::Vec2{-20, -10});
    EXPECT_FALSE(s()->soapStand->isVisible());
    EXPECT_TRUE(s()->soapTool->isVisible());
    EXPECT_TRUE(s()->soapActive);
    EXPECT_EQ(count({"\"play\"", "sounds/click.mp3"}), 1u);
    // The soap lay under the finger, so the tap also picked it up and let it go again.
    EXPECT_EQ(count({"\"play\"", "sounds/brushScrub.wav", "\"loop\":true"}), 1u);
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
}

TEST_F(CleaningSceneTest, InterstitialIsAskedFor0Point2SecondsAfterShowing) {
    const auto ads = [&] { return t.eventsWith({"\"host\"", "showChartBoostInterstital"}); };
    t.host().stepFrames(11);
    EXPECT_TRUE(ads().empty());
    t.host().stepFrames(1);
    ASSERT_EQ(ads().size(), 1u);
    EXPECT_NE(ads()[0].find("\"frame\":12,"), std::string::npos) << ads()[0];
    EXPECT_NE(ads()[0].find("\"class\":\"com/quellmoor/orvantide/Orvantide\""), std::string::npos);
    EXPECT_NE(ads()[0].find("\"arg\":\"main\""), std::string::npos);
    t.host().advance(5);
    EXPECT_EQ(ads().size(), 1u);
}

TEST_F(CleaningSceneTest, HeroineBlinksAndSwapsHerArmsEverySevenSeconds) {
    t.host().advance(0.2);
    EXPECT_EQ(s()->eyeLid->opacity(), 0);  // eyes open
    t.host().advance(3.05);
    EXPECT_EQ(s()->eyeLid->opacity(), 255);  // closed for half a second
    t.host().advance(0.5);
    EXPECT_LT(s()->eyeLid->opacity(), 255);

    t.host().advance(7.0 - 3.75 - 0.05);
    EXPECT_TRUE(s()->straightHand->isVisible());
    t.host().advance(0.1);
    EXPECT_TRUE(s()->actionHand->isVisible());
    EXPECT_FALSE(s()->straightHand->isVisible());
    EXPECT_TRUE(s()->actionHand2->isVisible());
    t.host().advance(7.0);
    EXPECT_FALSE(s()->actionHand->isVisible());
    EXPECT_TRUE(s()->straightHand->isVisible());
}

TEST_F(CleaningSceneTest, SoapLathersTheHeadUntilTheGaugeIsFullAfter125Moves) {
    arrive();
    takeSoap();
    ASSERT_TRUE(s()->soapTool->tag() == 1);
    EXPECT_TRUE(t.host().audio().isPlaying(s()->loopEffect));
    EXPECT_EQ(gauge(), 0);

    // Far from the head the soap only follows the finger.
    t.move({200, 300});
    EXPECT_EQ(s()->soapTool->position(), (rt::Vec2{200, 300}));
    EXPECT_TRUE(s()->soapFoamList.empty());
    EXPECT_EQ(gauge(), 0);

    t.rub(kHead, 124);
    EXPECT_NEAR(gauge(), 99.2f, 1e-3f);
    EXPECT_FALSE(s()->showerReady);
    EXPECT_EQ(s()->soapFoamList.size(), 124u);
    for (rt::Sprite* foam : s()->soapFoamList) {
        ASSERT_EQ(foam->opacity(), 200);
        ASSERT_EQ(foam->localZOrder(), 0);
    }
    EXPECT_EQ(s()->soapFoamList.back()->position(), (kHead + rt::Vec2{4, 2}));

    const rt::EffectHandle loop = s()->loopEffect;
    const std::size_t before = sparkles();
    const std::size_t swooshes = count({"\"play\"", "sounds/Swoosh.wav"});
    t.rub(kHead, 1);
    EXPECT_EQ(gauge(), 100);
    EXPECT_TRUE(s()->showerReady);
    EXPECT_FALSE(s()->soapActive);
    EXPECT_FALSE(s()->soapTool->isVisible());
    EXPECT_EQ(count({"\"play\"", "sounds/Swoosh.wav"}), swooshes + 1);
    expectTaskDoneEffect(before, loop);

    // The shower slides in and the gauge slides out, both over 1 s.
    t.host().advance(1.0);
    EXPECT_NEAR(s()->showerHead->position().x, kShowerParked.x, 0.01f);
    EXPECT_NEAR(s()->showerHead->position().y, kShowerParked.y, 0.01f);
    EXPECT_NEAR(s()->progressBar.frame()->position().x, 1248.33f, 0.01f);
}

TEST_F(CleaningSceneTest, ReleasedToolsGoBackToTheirReturnPoints) {
    arrive();
    // Soap: back to where the stand was tapped, which need not be the stand's centre.
    const rt::Vec2 soapTap = at(s()->soapStand) + rt::Vec2{-20, -10};
    t.tap(soapTap);
    EXPECT_EQ(s()->returnPoint, soapTap);
    t.down(soapTap);
    t.move({250, 250});
    t.up({250, 250});
    EXPECT_EQ(s()->soapTool->position(), soapTap);
    EXPECT_EQ(s()->soapTool->tag(), 0);
    EXPECT_TRUE(t.host().audio().playingLoops().empty());

    t.down(soapTap);
    t.rub(kHead, 125);
    t.up(kHead);
    ASSERT_TRUE(s()->showerReady);

    // Shower: back to its parking place, with its spray stopped and a swoosh.
    t.host().advance(1.0);
    t.down(kShowerGrip);
    EXPECT_TRUE(s()->showerParticles->isActive());
    EXPECT_TRUE(t.host().audio().isPlaying(s()->loopEffect));
    t.move({300, 300});
    const std::size_t swooshes = count({"\"play\"", "sounds/Swoosh.wav"});
    t.up({300, 300});
    EXPECT_NEAR(s()->showerHead->position().x, kShowerParked.x, 0.01f);
    EXPECT_NEAR(s()->showerHead->position().y, kShowerParked.y, 0.01f);
    EXPECT_FALSE(s()->showerParticles->isActive());
    EXPECT_EQ(count({"\"play\"", "sounds/Swoosh.wav"}), swooshes + 1);
    EXPECT_TRUE(t.host().audio().playingLoops().empty());

    t.down(kShowerGrip);
    t.move(kHead);
    t.host().advance(1.5);
    t.move(kHead);
    t.up(kHead);
    ASSERT_TRUE(s()->combReady);

    // Comb: back to where its stand was tapped.
    const rt::Vec2 combTap = at(s()->combStand) + rt::Vec2{25, 5};
    t.tap(combTap);
    t.down(combTap);
    t.move({200, 200});
    t.up({200, 200});
    EXPECT_EQ(s()->combTool->position(), combTap);

    t.down(combTap);
    t.rub(kHead, 125);
    t.up(kHead);
    ASSERT_TRUE(s()->brushReady);

    // Brush and towel stay where they are let go.
    t.tap(at(s()->brushStand));
    t.down(at(s()->zoomBrush));
    t.move({300, 200});
    t.up({300, 200});
    EXPECT_EQ(s()->zoomBrush->position(), (rt::Vec2{300, 200}));
    EXPECT_EQ(s()->zoomBrush->tag(), 0);
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
}

TEST_F(CleaningSceneTest, ShowerFadesOnlyFoamUnderTheSprayAndEndsOnAMoveAfterTheLastLeaves) {
    soap();
    t.host().advance(1.0);
    t.down(kShowerGrip);
    EXPECT_FALSE(s()->soapActive);
    EXPECT_EQ(s()->showerHead->tag(), 1);

    // Away from the foam nothing is washed and the task cannot end.
    t.move({150, 300});
    for (rt::Sprite* foam : s()->soapFoamList) ASSERT_EQ(foam->numberOfRunningActions(), 0u);

    const std::size_t foamCount = s()->soapFoamList.size();
    ASSERT_EQ(foamCount, 125u);
    t.move(kHead);
    t.frame();
    // A fade-out starts from full opacity, so washed foam leaves the laid-down 200 at once.
    std::vector<int> firstOpacity;
    for (rt::Sprite* foam : s()->soapFoamList) {
        ASSERT_NE(foam->opacity(), 200);
        ASSERT_EQ(foam->numberOfRunningActions(), 1u);
        firstOpacity.push_back(foam->opacity());
    }
    // A blob that is already fading is not washed again: its fade goes on undisturbed.
    t.move(kHead);
    for (std::size_t i = 0; i < foamCount; ++i) {
        ASSERT_EQ(s()->soapFoamList[i]->numberOfRunningActions(), 1u);
        ASSERT_LT(s()->soapFoamList[i]->opacity(), firstOpacity[i]);
    }

    // The fade (0.4 s) and the pause (1 s) pass before the blobs leave the list.
    t.host().advance(1.3);
    EXPECT_EQ(s()->soapFoamList.size(), foamCount);
    t.host().advance(0.1);
    EXPECT_TRUE(s()->soapFoamList.empty());
    EXPECT_TRUE(s()->showerReady);  // no shower move since

    const rt::EffectHandle loop = s()->loopEffect;
    const std::size_t before = sparkles();
    t.move(kHead);
    EXPECT_FALSE(s()->showerReady);
    EXPECT_FALSE(s()->showerHead->isVisible());
    EXPECT_TRUE(s()->combReady);
    EXPECT_GT(s()->combStand->numberOfRunningActions(), 0u);
    EXPECT_TRUE(s()->smileLipsSprite->isVisible());
    EXPECT_FALSE(s()->sadLipsSprite->isVisible());
    expectTaskDoneEffect(before, loop);

    // The washed foam stays on the layer, faded out.
    std::size_t faded = 0;
    for (rt::Sprite* sprite = t.findSprite("cleaningscene/zoom/surf.png"); sprite != nullptr;
         sprite = t.findSprite("cleaningscene/zoom/surf.png", static_cast<int>(++faded))) {
        ASSERT_EQ(sprite->opacity(), 0);
    }
    EXPECT_EQ(faded, foamCount);
}

TEST_F(CleaningSceneTest, CombSmoothsTheHairIn85StepsAndEndsWhenTheGaugeIsFull) {
    soap();
    shower();
    ASSERT_TRUE(s()->combReady);
    t.tap(at(s()->combStand));
    EXPECT_TRUE(s()->combTool->isVisible());
    EXPECT_FALSE(s()->combStand->isVisible());
    EXPECT_TRUE(s()->sadLipsSprite->isVisible());
    EXPECT_EQ(gauge(), 0);  // reset on sliding in
    t.down(at(s()->combTool));
    EXPECT_EQ(s()->combTool->tag(), 1);

    t.rub(kHead, 84);
    EXPECT_EQ(s()->roughHair->opacity(), 3);
    t.rub(kHead, 1);
    EXPECT_EQ(s()->roughHair->opacity(), 0);
    EXPECT_NEAR(gauge(), 68, 1e-3f);
    t.rub(kHead, 39);
    EXPECT_TRUE(s()->combReady);
    EXPECT_EQ(s()->roughHair->opacity(), 0);

    const std::size_t before = sparkles();
    t.rub(kHead, 1);
    EXPECT_EQ(gauge(), 100);
    EXPECT_FALSE(s()->combReady);
    EXPECT_FALSE(s()->combTool->isVisible());
    EXPECT_TRUE(s()->brushReady);
    EXPECT_GT(s()->brushStand->numberOfRunningActions(), 0u);
    EXPECT_TRUE(s()->smileLipsSprite->isVisible());
    expectTaskDoneEffect(before, s()->loopEffect);
    t.up(kHead);
}

TEST_F(CleaningSceneTest, BrushingOpensTheMouthAndEndsOnThe200thFoamSprite) {
    soap();
    shower();
    comb();
    ASSERT_TRUE(s()->brushReady);
    const std::size_t clicks = count({"sounds/click.mp3"});
    t.tap(at(s()->brushStand));
    EXPECT_EQ(count({"sounds/click.mp3"}), clicks);  // the brush stand has no click
    EXPECT_TRUE(s()->zoomBrush->isVisible());
    EXPECT_TRUE(s()->sadLipsSprite->isVisible());
    // The popup's action first steps in the frame after the touch-down: once when tap returns.
    t.host().stepFrames(29);
    EXPECT_NEAR(s()->zoomPopup->scale(), 1.2f, 1e-3f);
    t.host().stepFrames(30);
    EXPECT_NEAR(s()->zoomPopup->scale(), 1.0f, 1e-3f);

    t.down(at(s()->zoomBrush));
    EXPECT_EQ(s()->zoomBrush->tag(), 1);
    EXPECT_EQ(count({"\"play\"", "sounds/Tooth Brushing.wav", "\"loop\":true"}), 1u);

    // Brushing beside the teeth only moves the brush, with its head 100 units to the left.
    t.move({300, 250});
    EXPECT_EQ(s()->brushHeadArea->position(), (rt::Vec2{200, 250}));
    EXPECT_TRUE(s()->teethFoamList.empty());

    t.rub(kTeethGrip, 125);
    EXPECT_EQ(gauge(), 100);
    EXPECT_EQ(s()->teethFoamList.size(), 125u);
    t.rub(kTeethGrip, 74);
    EXPECT_EQ(gauge(), 100);
    EXPECT_TRUE(s()->brushReady);
    EXPECT_EQ(s()->teethFoamList.size(), 199u);
    EXPECT_EQ(s()->teethFoamList.front()->opacity(), 150);
    EXPECT_EQ(s()->teethFoamList.front()->localZOrder(), 11);
    EXPECT_NE(t.findSprite("cleaningscene/zoom/bubble2.png"), nullptr);

    const std::size_t before = sparkles();
    t.rub(kTeethGrip, 1);
    EXPECT_FALSE(s()->brushReady);
    EXPECT_TRUE(s()->towelReady);  // usable at once
    EXPECT_FALSE(s()->zoomBrush->isVisible());
    EXPECT_TRUE(s()->smileLipsSprite->isVisible());
    expectTaskDoneEffect(before, s()->loopEffect);
    t.up(kTeethGrip);

    t.host().advance(0.25);
    for (rt::Sprite* foam : s()->teethFoamList) ASSERT_EQ(foam->opacity(), 0);
    for (rt::Sprite* dirt : s()->dirtSprites) ASSERT_EQ(dirt->opacity(), 0);
    EXPECT_EQ(s()->towelStand->numberOfRunningActions(), 0u);
    t.host().advance(1.2);  // 1.45 s after the end
    EXPECT_EQ(s()->faceFoam->opacity(), 0);
    EXPECT_EQ(s()->towelStand->numberOfRunningActions(), 0u);
    t.host().advance(0.35);  // 1.8 s
    EXPECT_EQ(s()->faceFoam->opacity(), 255);
    EXPECT_EQ(s()->zoomPopup->scale(), 0);
    EXPECT_GT(s()->towelStand->numberOfRunningActions(), 0u);
}

TEST_F(CleaningSceneTest, TowelWipesTheFoamAndShowsTheNextButton) {
    soap();
    shower();
    comb();
    brush();
    t.host().advance(2.0);
    // The next button is not hit while it is hidden.
    t.tap(at(s()->nextButton));
    EXPECT_EQ(t.host().runningSceneName(), "CleaningScene");

    t.tap(at(s()->towelStand));
    EXPECT_TRUE(s()->towelTool->isVisible());
    EXPECT_TRUE(s()->sadLipsSprite->isVisible());
    t.down(at(s()->towelTool));
    EXPECT_EQ(count({"\"play\"", "sounds/towel.wav", "\"loop\":true"}),
              2u);  // the tap picked it up too
    t.rub(kFace, 85);
    EXPECT_EQ(s()->faceFoam->opacity(), 0);
    t.rub(kFace, 39);
    EXPECT_FALSE(s()->nextButton->isVisible());

    const std::size_t before = sparkles();
    t.rub(kFace, 1);
    EXPECT_FALSE(s()->towelReady);
    EXPECT_FALSE(s()->towelTool->isVisible());
    EXPECT_TRUE(s()->nextButton->isVisible());
    EXPECT_TRUE(s()->smileLipsSprite->isVisible());
    expectTaskDoneEffect(before, s()->loopEffect);
    t.up(kFace);
    EXPECT_EQ(s()->towelTool->tag(), 0);
    EXPECT_TRUE(t.host().audio().playingLoops().empty());

    const std::size_t clicks = count({"sounds/click.mp3"});
    t.tap(at(s()->nextButton));
    EXPECT_EQ(count({"sounds/click.mp3"}), clicks + 1);
    EXPECT_EQ(t.host().runningSceneName(), "PushingScene");
}

TEST_F(CleaningSceneTest, BackSilencesTheToolInUseAndOpensTheLevelMap) {
    arrive();
    takeSoap();
    const rt::EffectHandle loop = s()->loopEffect;
    ASSERT_TRUE(t.host().audio().isPlaying(loop));
    const std::size_t mark = t.mark();
    t.host().back();
    t.frame();
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
    const auto since = t.eventsSince(mark);
    ASSERT_FALSE(since.empty());
    EXPECT_NE(since.front().find("\"stop\",\"handle\":" + std::to_string(loop)), std::string::npos)
        << since.front();
}

TEST_F(CleaningSceneTest, BackDuringTheArrivalWorks) {
    t.host().advance(0.5);
    t.host().back();
    t.frame();
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
}

}  // namespace
