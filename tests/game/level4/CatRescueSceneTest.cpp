#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestHost.h"
#include "SceneDriver.h"
#include "game/level4/CatRescueScene.h"
#include "game/level4/JumpingMiniGame.h"
#include "shell/ShellTestSupport.h"

namespace {

using orv::CatRescueScene;
using shelltest::frameOf;
using shelltest::sceneEvent;

constexpr rt::Vec2 kToolOne{236, 118};
constexpr rt::Vec2 kToolTwo{440, 118};
constexpr rt::Vec2 kArrow{372, 646};
// Finger points whose blade box (60 left of and 100 above the finger) lies on the wire and on
// the branch's box.
constexpr rt::Vec2 kCutWire{420, 612};
constexpr rt::Vec2 kCutBranch{458, 674};
constexpr long kButtonsFrame = 564;  // 9.4 s

class CatRescueSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::resetProcessState();
        ASSERT_TRUE(t.launched()) << t.error();
        ASSERT_NE(scene(), nullptr);
    }

    CatRescueScene* scene() { return t.layer<CatRescueScene>(); }
    // Down at `from`, a few moves along the line and up at `to`.
    void stroke(rt::Vec2 from, rt::Vec2 to, int moves = 8) {
        play.down(from);
        for (int i = 1; i <= moves; ++i)
            play.move(from + (to - from) * (static_cast<float>(i) / moves));
        play.up(to);
    }
    void untilTools() { t.host().stepFrames(kButtonsFrame + 1 - t.host().frame()); }
    void placeLadder() {
        untilTools();
        stroke(kToolOne, kArrow);
        ASSERT_TRUE(scene()->cutterReady);
    }
    std::size_t count(const std::string& sound) { return t.eventsWith({"\"play\"", sound}).size(); }

    GameTestHost t{{{"UserConsent", "true"}}, "CatRescueScene"};
    SceneDriver play{t.host()};
};

TEST_F(CatRescueSceneTest,
       TheOpeningMovesTheCatFromTheThiefToTheWireAndShowsTheToolsAtNinePointFour) {
    CatRescueScene* s = scene();
    ASSERT_EQ(s->catSprite->parent(), s->thiefSprite);
    EXPECT_FLOAT_EQ(s->catSprite->scale(), 0.25f);
    EXPECT_FLOAT_EQ(s->splashSprite->scale(), 0);
    EXPECT_EQ(count("sounds/abc.mp3"), 1u);

    // Taps where the tools will be, during the whole opening, do nothing.
    while (t.host().frame() + 19 < kButtonsFrame) {
        t.host().tap(kToolOne.x, kToolOne.y);
        t.host().tap(kToolTwo.x, kToolTwo.y);
        t.host().advance(0.25);
    }
    EXPECT_EQ(count("click.mp3"), 0u);
    EXPECT_FALSE(s->toolOneButton->isVisible());
    EXPECT_FALSE(s->toolTwoButton->isVisible());

    // The siren at 7.2 s, the drop at 8.2 s: a fresh cat hangs under the wire and the thief
    // runs off to the right.
    const long entry = frameOf(t.eventsWith({sceneEvent("CatRescueScene")}).at(0));
    ASSERT_EQ(t.eventsWith({"sounds/Police.wav"}).size(), 1u);
    EXPECT_EQ(frameOf(t.eventsWith({"sounds/Police.wav"})[0]), entry + 432);
    ASSERT_EQ(t.eventsWith({"sounds/Swoosh.wav"}).size(), 1u);
    EXPECT_EQ(frameOf(t.eventsWith({"sounds/Swoosh.wav"})[0]), entry + 492);
    EXPECT_TRUE(s->catOnWire);
    EXPECT_EQ(s->catSprite->parent(), s);
    EXPECT_FLOAT_EQ(s->catSprite->scale(), 0.3f);
    EXPECT_NEAR(s->catSprite->position().x, 359.0f, 0.01f);
    EXPECT_NEAR(s->catSprite->position().y, 725.4f, 0.01f);
    EXPECT_LT(s->catSprite->localZOrder(), s->wireSprite->localZOrder());
    EXPECT_EQ(s->catSprite->children().size(), 3u);
    EXPECT_TRUE(s->thiefSprite->children().empty());
    EXPECT_GT(s->thiefSprite->position().x, 640);

    untilTools();
    for (rt::Sprite* b : {s->toolOneBack, s->toolTwoBack, s->toolOneButton, s->toolTwoButton})
        EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(s->cutterReady);
    // From then on the cat meows every 5 s.
    t.host().advance(10.1);
    const auto meows = t.eventsWith({"sounds/Meow.mp3"});
    ASSERT_EQ(meows.size(), 2u);
    EXPECT_EQ(frameOf(meows[1]) - frameOf(meows[0]), 300);
}

TEST_F(CatRescueSceneTest, TheLadderGoesBackUnlessDroppedOnTheArrowAndTheCutterWaitsForIt) {
    untilTools();
    CatRescueScene* s = scene();
    const rt::Vec2 home = s->toolOneButton->position();

    // The cutter's button does not answer before the ladder is in place.
    t.host().tap(kToolTwo.x, kToolTwo.y);
    EXPECT_FALSE(s->cutterSprite->isVisible());
    EXPECT_EQ(count("click.mp3"), 0u);

    // Held, the ladder follows the finger and the arrow shows; let go elsewhere, it is back home.
    play.down(kToolOne);
    EXPECT_TRUE(s->toolOneHeld());
    EXPECT_TRUE(s->arrowSprite->isVisible());
    EXPECT_EQ(s->toolOneButton->numberOfRunningActions(), 0u);
    play.move({150, 400});
    EXPECT_FLOAT_EQ(s->toolOneButton->position().x, 150);
    play.up({150, 400});
    EXPECT_FALSE(s->toolOneHeld());
    EXPECT_FALSE(s->arrowSprite->isVisible());
    EXPECT_TRUE(s->toolOneButton->isVisible());
    EXPECT_FLOAT_EQ(s->toolOneButton->position().x, home.x);
    EXPECT_FLOAT_EQ(s->toolOneButton->position().y, home.y);
    EXPECT_FALSE(s->cutterReady);

    // Onto the arrow: the ladder stands against the wall and the arrow moves to the wire.
    const rt::Vec2 arrowBefore = s->arrowSprite->position();
    stroke(kToolOne, kArrow);
    EXPECT_FALSE(s->toolOneButton->isVisible());
    EXPECT_TRUE(s->placedToolSprite->isVisible());
    EXPECT_TRUE(s->cutterReady);
    EXPECT_EQ(count("sounds/Swoosh.wav"), 2u);
    EXPECT_EQ(s->toolTwoButton->numberOfRunningActions(), 1u);
    EXPECT_FALSE(s->arrowSprite->isVisible());
    EXPECT_FLOAT_EQ(s->arrowSprite->rotation(), 45);
    // Moved by (15, 60) from wherever its sway had taken it, and swaying there.
    EXPECT_NEAR(s->arrowSprite->position().y, arrowBefore.y + 60, 0.01f);
    EXPECT_NEAR(s->arrowSprite->position().x, kArrow.x + 15, 20.01f);
    EXPECT_EQ(s->arrowSprite->numberOfRunningActions(), 1u);
}

TEST_F(CatRescueSceneTest, TheCutterLetGoWithoutACutGoesBackIntoItsButtonWhichNoLongerPulses) {
    placeLadder();
    CatRescueScene* s = scene();

    // One press brings the cutter out and takes it.
    play.down(kToolTwo);
    EXPECT_FALSE(s->toolTwoButton->isVisible());
    EXPECT_TRUE(s->cutterSprite->isVisible());
    EXPECT_TRUE(s->cutterHeld());
    EXPECT_TRUE(s->arrowSprite->isVisible());
    play.move({300, 300});
    EXPECT_FLOAT_EQ(s->cutterSprite->position().x, 300);
    EXPECT_FLOAT_EQ(s->bladeBox->position().x, 240);
    EXPECT_FLOAT_EQ(s->bladeBox->position().y, 400);
    play.up({300, 300});

    EXPECT_FALSE(s->cutterHeld());
    EXPECT_FALSE(s->cutterSprite->isVisible());
    EXPECT_EQ(s->cutterSprite->position().x, s->toolTwoButton->position().x);
    EXPECT_EQ(s->cutterSprite->position().y, s->toolTwoButton->position().y);
    EXPECT_TRUE(s->toolTwoButton->isVisible());
    EXPECT_EQ(s->toolTwoButton->numberOfRunningActions(), 0u);
    EXPECT_FALSE(s->arrowSprite->isVisible());
    EXPECT_TRUE(s->cutterReady);
    EXPECT_EQ(s->cutCount, 0);
    EXPECT_EQ(count("pluck.wav"), 0u);
}

// The blade is 60 left of and 100 above the finger: touching the piece itself cuts nothing.
TEST_F(CatRescueSceneTest, OnlyTheBladeBoxCuts) {
    placeLadder();
    CatRescueScene* s = scene();
    const rt::Vec2 wire = s->wireSprite->position();
    const rt::Vec2 branch = s->branchSprite->position();
    play.down(kToolTwo);
    for (rt::Vec2 p : {wire, branch, wire + rt::Vec2{0, -60}, rt::Vec2{wire.x + 200, wire.y - 100}})
        play.move(p);
    EXPECT_EQ(count("pluck.wav"), 0u);
    EXPECT_EQ(s->wireSprite->opacity(), 255);
    EXPECT_EQ(s->branchSprite->opacity(), 255);
    play.move(kCutWire);
    EXPECT_EQ(count("pluck.wav"), 1u);
    EXPECT_EQ(s->wireSprite->opacity(), 250);
    play.up(kCutWire);
}

// A child holds the blade where the hint arrow points. The wire's box must reach that far, yet
// stay further from the branch's box than the blade box is tall, or one move could cut both.
TEST_F(CatRescueSceneTest, TheBladeWhereTheArrowPointsCutsTheWireButNeverBothPiecesAtOnce) {
    placeLadder();
    CatRescueScene* s = scene();
    const float bladeH = s->bladeBox->contentSize().height;
    EXPECT_GT(s->branchBox->boundingBox().minY() - s->wireSprite->boundingBox().maxY(), bladeH);

    play.down(kToolTwo);
    ASSERT_TRUE(s->arrowSprite->isVisible());
    // The arrow points with the bottom middle of its picture.
    const rt::Size arrow = s->arrowSprite->contentSize();
    const rt::Vec2 tip =
        s->arrowSprite->convertToWorldSpace({arrow.width / 2, arrow.height * 0.05f});
    play.move(tip + rt::Vec2{60, -100 + bladeH});
    EXPECT_EQ(s->wireSprite->opacity(), 250);
    EXPECT_EQ(s->branchSprite->opacity(), 255);
    EXPECT_EQ(count("pluck.wav"), 1u);
    play.up(tip + rt::Vec2{60, -100 + bladeH});
}

struct CutOrder {
    const char* name;
    // Finger points after the press on the cutter's button; the blade reaches the branch from
    // the right so that it does not pass over the wire on the way.
    std::vector<rt::Vec2> first;
    rt::Vec2 second;
    bool wireFirst;
};

void PrintTo(const CutOrder& order, std::ostream* os) {
    *os << order.name;
}

class CatRescueCutOrderTest : public CatRescueSceneTest,
                              public ::testing::WithParamInterface<CutOrder> {};

TEST_P(CatRescueCutOrderTest, EachPieceIsCutOnceAndTheCatComesDownAfterTheSecondCut) {
    placeLadder();
    CatRescueScene* s = scene();
    rt::Sprite* firstPiece = GetParam().wireFirst ? s->wireSprite : s->branchSprite;
    rt::Sprite* secondPiece = GetParam().wireFirst ? s->branchSprite : s->wireSprite;
    const rt::Vec2 firstAt = firstPiece->position();
    const rt::Vec2 handStart = s->handSprite->position();

    play.down(kToolTwo);
    for (rt::Vec2 p : GetParam().first) play.move(p);
    play.up(GetParam().first.back());
    EXPECT_EQ(s->cutCount, 1);
    EXPECT_EQ(firstPiece->opacity(), 250);
    EXPECT_EQ(secondPiece->opacity(), 255);
    EXPECT_EQ(count("pluck.wav"), 1u);
    EXPECT_FALSE(s->cutterReady);
    EXPECT_LT(firstPiece->position().y, firstAt.y);
    // The cutter snaps where it cut, then goes back into its button 0.4 s after the cut.
    EXPECT_EQ(s->cutterSprite->numberOfRunningActions(), 1u);
    t.host().advance(0.4);
    EXPECT_FALSE(s->cutterSprite->isVisible());
    EXPECT_TRUE(s->toolTwoButton->isVisible());
    EXPECT_TRUE(s->cutterReady);
    EXPECT_EQ(s->handSprite->position().x, handStart.x);

    // The blade on the cut piece again (the falling wire, or the branch's box, which stays
    // where the branch was) cuts nothing.
    play.down(kToolTwo);
    play.move(GetParam().wireFirst ? s->wireSprite->position() + rt::Vec2{60, -100} : kCutBranch);
    EXPECT_EQ(s->cutCount, 1);
    EXPECT_EQ(count("pluck.wav"), 1u);
    EXPECT_TRUE(s->cutterReady);
    EXPECT_FALSE(s->nextButton->isVisible());

    // The second piece ends it.
    play.move(GetParam().second);
    play.up(GetParam().second);
    EXPECT_EQ(s->cutCount, 2);
    EXPECT_EQ(secondPiece->opacity(), 250);
    t.host().advance(0.4);
    EXPECT_FALSE(s->cutterReady);
    EXPECT_FALSE(s->toolTwoButton->isVisible());
    EXPECT_FALSE(s->toolOneBack->isVisible());
    EXPECT_FALSE(s->toolTwoBack->isVisible());
    EXPECT_EQ(s->catSprite->localZOrder(), 10);
    EXPECT_TRUE(s->nextButton->isVisible());
    EXPECT_EQ(s->nextButton->opacity(), 0);

    // The hand comes in over 1 s, then the cat slides into it over the next second.
    t.host().advance(1.0);
    EXPECT_NEAR(s->handSprite->position().x, 364, 0.01f);
    EXPECT_GT(s->catSprite->position().y, 700);
    EXPECT_EQ(s->nextButton->opacity(), 255);
    t.host().advance(1.0);
    EXPECT_NEAR(s->catSprite->position().x, 364, 0.01f);
    EXPECT_NEAR(s->catSprite->position().y, 472, 0.01f);
    EXPECT_EQ(count("pluck.wav"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    EitherOrder, CatRescueCutOrderTest,
    ::testing::Values(CutOrder{"WireFirst", {{430, 400}, kCutWire}, kCutBranch, true},
                      CutOrder{
                          "BranchFirst", {{560, 500}, {560, 680}, kCutBranch}, kCutWire, false}),
    [](const ::testing::TestParamInfo<CutOrder>& p) { return p.param.name; });

TEST_F(CatRescueSceneTest, TheNextButtonAnswersBeforeItHasFadedIn) {
    placeLadder();
    CatRescueScene* s = scene();
    stroke(kToolTwo, kCutWire);
    t.host().advance(0.4);
    play.down(kToolTwo);
    play.move(kCutBranch);
    play.up(kCutBranch);
    t.host().advance(0.4);
    ASSERT_TRUE(s->nextButton->isVisible());
    ASSERT_EQ(s->nextButton->opacity(), 0);
    const std::size_t clicks = count("click.mp3");
    t.host().tap(s->nextButton->position().x, s->nextButton->position().y);
    EXPECT_EQ(t.host().runningSceneName(), "JumpingMiniGame");
    EXPECT_EQ(count("click.mp3"), clicks + 1);
}

class CatRescueBackTest : public CatRescueSceneTest,
                          public ::testing::WithParamInterface<double> {};

// In the opening, with the tools out, and while cutting.
TEST_P(CatRescueBackTest, BackGoesStraightToTheLevelMap) {
    t.host().advance(GetParam());
    if (GetParam() > 10) {
        stroke(kToolOne, kArrow);
        ASSERT_TRUE(scene()->cutterReady);
    }
    play.back();
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_TRUE(t.host().audio().playingLoops().empty());
}

INSTANTIATE_TEST_SUITE_P(States, CatRescueBackTest, ::testing::Values(3.0, 9.6, 12.0));

}  // namespace
