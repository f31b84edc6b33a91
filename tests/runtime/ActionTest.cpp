/*
 * Steps node actions by hand, 1/60 s a frame, and checks where they stand after a known number of
 * frames. A test starts actions with runAction, advances with td.frames(n), then compares the
 * node's state, or the frame number noted by a call-back, with values worked out from the
 * durations. Nothing moves between calls to frames, so a node can be read midway through an
 * action. All tests but one share a fixture with a running empty scene and one node; the
 * scene-change test needs a scene that is filled before it runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestDirector.h"
#include "runtime/action/Actions.h"
#include "runtime/scene/Sprite.h"

using namespace rt;

namespace {

struct ActionFixture : ::testing::Test {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Node* node = scene->addChild(Node::create());

    // Counts from the start of the test. A call-back in the first frame already reads 1, so an
    // action of n whole frames started at once ends when this gives n.
    std::uint64_t frame() const { return td.director.frameCount(); }
};

// Frames (1/60 s each) until the call-back after `steps` runs; 0 if it never does in `limit`.
std::uint64_t frameOfCall(rttest::TestDirector& td, Node* node, ActionPtr steps, int limit) {
    // Stays 0 unless the call-back runs. A real result is at least 1, because the count has moved
    // on before actions are stepped.
    std::uint64_t at = 0;
    const std::uint64_t start = td.director.frameCount();
    node->runAction(seq(std::move(steps), call([&] { at = td.director.frameCount() - start; })));
    td.frames(limit);
    return at;
}

}  // namespace

// 0.8 s is 48 frames, so ten delays end on frame 480. Looking at 479 and again at 480 catches both
// an early and a late finish, such as one from rounding errors that add up.
TEST_F(ActionFixture, TenDelaysOfPointEightCallBackOnFrame480) {
    std::vector<ActionPtr> steps;
    for (int i = 0; i < 10; ++i) steps.push_back(delay(0.8f));
    std::uint64_t calledAt = 0;
    steps.push_back(call([&] { calledAt = frame(); }));
    node->runAction(seq(std::move(steps)));
    td.frames(479);
    EXPECT_EQ(calledAt, 0u);
    td.frames(1);
    EXPECT_EQ(calledAt, 480u);
}

// The cases run one after another on the same node, so each is measured from its own start.
// Neither 1/60 nor 0.1 is exact in binary, yet 0.1 s must end on frame 6 and not slip to 7.
TEST_F(ActionFixture, FinishesOnTheFirstFrameWhoseTimeReachesTheDuration) {
    struct Case {
        float seconds;
        std::uint64_t frame;
    };
    // 0.11 s is not a whole number of frames: frame 7 (0.1167 s) is the first to reach it.
    const Case cases[] = {{1 / 60.0f, 1}, {0.1f, 6},  {0.11f, 7},
                          {0.25f, 15},    {0.5f, 30}, {1.0f, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(frameOfCall(td, node, delay(c.seconds), 100), c.frame);
    }
}

TEST_F(ActionFixture, ASequenceCarriesTheExcessIntoItsNextStep) {
    // Each 0.125 s delay ends half a frame late; carrying the excess keeps the chain on 1.25 s
    // (frame 75) instead of drifting to 10 x 8 = 80 frames.
    std::vector<ActionPtr> steps;
    std::vector<std::uint64_t> ends;
    for (int i = 0; i < 10; ++i) {
        steps.push_back(delay(0.125f));
        steps.push_back(call([&] { ends.push_back(frame()); }));
    }
    node->runAction(seq(std::move(steps)));
    td.frames(100);
    // The k-th delay ends at 7.5 x k frames, rounded up: 7.5 gives 8, 15 stays 15, 22.5 gives 23.
    const std::vector<std::uint64_t> expected{8, 15, 23, 30, 38, 45, 53, 60, 68, 75};
    EXPECT_EQ(ends, expected);
}

TEST_F(ActionFixture, DurationZeroCompletesOnItsFirstStep) {
    node->runAction(moveTo(0, {30, 40}));
    EXPECT_EQ(node->position(), Vec2(0, 0)) << "nothing happens before the first frame";
    td.frames(1);
    EXPECT_EQ(node->position(), Vec2(30, 40));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // Steps that take no time are run through within one frame, so the call-back behind three of
    // them still comes on frame 1.
    EXPECT_EQ(frameOfCall(td, node, seq(delay(0), moveBy(0, {1, 0}), delay(0)), 5), 1u);
}

// After 15 of 30 frames the move from (10, 10) to (110, 210) stands at (60, 110). Midway values
// get a tolerance, but end values are compared exactly, so no rounding may be left over when an
// action finishes.
TEST_F(ActionFixture, IntervalActionsEndExactlyOnTheirTargets) {
    node->setPosition(10, 10);
    node->runAction(moveTo(0.5f, {110, 210}));
    td.frames(15);
    EXPECT_NEAR(node->position().x, 60, 1e-3);
    EXPECT_NEAR(node->position().y, 110, 1e-3);
    td.frames(15);
    EXPECT_EQ(node->position(), Vec2(110, 210));

    node->runAction(scaleTo(0.5f, 2.0f, 0.5f));
    node->runAction(moveBy(0.5f, {-10, 0}));
    td.frames(30);
    EXPECT_EQ(node->scaleX(), 2.0f);
    EXPECT_EQ(node->scaleY(), 0.5f);
    EXPECT_EQ(node->position(), Vec2(100, 210));
}

TEST_F(ActionFixture, BezierPassesThroughTheCubicMidpoint) {
    // At t = 0.5 a cubic is (p0 + 3 p1 + 3 p2 + p3) / 8.
    node->setPosition(0, 0);
    // The first two points are controls and the third is the end. After 30 of 60 frames the sums
    // below give (320 / 8, 480 / 8) = (40, 60).
    node->runAction(bezierTo(1.0f, {0, 80}, {80, 80}, {80, 0}));
    td.frames(30);
    EXPECT_NEAR(node->position().x, (3 * 0 + 3 * 80 + 80) / 8.0f, 1e-3);
    EXPECT_NEAR(node->position().y, (3 * 80 + 3 * 80 + 0) / 8.0f, 1e-3);
    td.frames(30);
    EXPECT_EQ(node->position(), Vec2(80, 0));

    // Relative: the points are offsets from where the node stands when the move starts.
    node->runAction(bezierBy(0.5f, {0, 10}, {10, 10}, {10, 0}));
    td.frames(30);
    EXPECT_NEAR(node->position().x, 90, 1e-3);
    EXPECT_NEAR(node->position().y, 0, 1e-3);
}

TEST_F(ActionFixture, SpawnRunsItsPartsTogetherAndEndsWithTheLongest) {
    std::uint64_t doneAt = 0;
    node->runAction(
        seq(spawn(moveTo(0.5f, {50, 0}), rotateBy(1.0f, 90)), call([&] { doneAt = frame(); })));
    td.frames(30);
    EXPECT_EQ(node->position(), Vec2(50, 0));
    // The move is done at frame 30 while the turn is only at 45 of 90 degrees, so the step behind
    // the spawn has to wait.
    EXPECT_NEAR(node->rotation(), 45, 1e-3);
    EXPECT_EQ(doneAt, 0u);
    td.frames(30);
    EXPECT_EQ(node->rotation(), 90);
    EXPECT_EQ(doneAt, 60u);
}

TEST_F(ActionFixture, RepeatRunsNTimesAndForeverKeepsGoing) {
    std::vector<std::uint64_t> rounds;
    node->runAction(repeat(seq(delay(0.125f), call([&] { rounds.push_back(frame()); })), 4));
    int ticks = 0;
    node->runAction(forever(seq(delay(0.1f), call([&] { ++ticks; }))));
    td.frames(120);
    // Rounds carry their excess too.
    EXPECT_EQ(rounds, (std::vector<std::uint64_t>{8, 15, 23, 30}));
    // 0.1 s is 6 frames, so 120 frames hold 20 rounds. By now the repeat has ended and only the
    // endless action is left.
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);

    // A repeated round that takes no time runs once a frame, not in a loop within the frame.
    int instant = 0;
    node->runAction(forever(call([&] { ++instant; })));
    td.frames(5);
    EXPECT_EQ(instant, 5);

    // Repeat restarts relative actions from where the last round left the node.
    Node* mover = scene->addChild(Node::create());
    mover->runAction(repeat(moveBy(0.25f, {10, 0}), 3));
    td.frames(60);
    // Three rounds of 15 frames are over by frame 45. Rounds that went back to the first starting
    // point would leave x at 10.
    EXPECT_NEAR(mover->position().x, 30, 1e-3);
}

TEST_F(ActionFixture, FadeOutStartsFromFullAndFadeInFromNothing) {
    node->setOpacity(0);
    node->runAction(fadeOut(1.0f));
    td.frames(1);
    // The node was set to 0 beforehand, yet after one frame it shows 59/60 of 255, about 250.75:
    // the fade ignores the opacity it finds.
    EXPECT_NEAR(node->opacity(), 255.0 * 59 / 60, 1.0);
    td.frames(29);
    EXPECT_NEAR(node->opacity(), 127.5, 1.0);
    td.frames(30);
    EXPECT_EQ(node->opacity(), 0);

    node->setOpacity(255);
    node->runAction(fadeIn(1.0f));
    td.frames(30);
    // A fade that began at the 255 just set would still show 255 here.
    EXPECT_NEAR(node->opacity(), 127.5, 1.0);
    td.frames(30);
    EXPECT_EQ(node->opacity(), 255);

    // Fade to goes from wherever the node is.
    node->setOpacity(100);
    node->runAction(fadeTo(0.5f, 200));
    td.frames(15);
    EXPECT_NEAR(node->opacity(), 150, 1.0);
    td.frames(15);
    EXPECT_EQ(node->opacity(), 200);
}

// The end alone cannot tell which way the node went, so the midpoint is checked too: 0 to 270
// passes 315 when turning back by 90 degrees, but 135 when turning on by 270. A start beyond a
// full turn counts as its remainder, so 720 to 30 has its middle at 15.
TEST_F(ActionFixture, RotateToTakesTheShorterWay) {
    struct Case {
        float from, to;
        float halfway;  // modulo 360
    };
    const Case cases[] = {
        {350, 10, 0}, {10, 350, 0}, {0, 270, 315}, {90, -89, 0.5f}, {720, 30, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        node->setRotation(c.from);
        node->runAction(rotateTo(0.5f, c.to));
        td.frames(15);
        // fmod keeps the sign of its first argument. Adding 360 and wrapping again brings a
        // negative angle into range: -45 becomes 315.
        const float mid = std::fmod(std::fmod(node->rotation(), 360.0f) + 360.0f, 360.0f);
        // Wraps the difference to between -180 and 180, so that angles on both sides of zero count
        // as close: 359.999 against 0 gives -0.001.
        EXPECT_NEAR(std::fmod(mid - c.halfway + 540.0f, 360.0f) - 180.0f, 0, 1e-2)
            << node->rotation();
        td.frames(15);
        const float end = std::fmod(std::fmod(node->rotation(), 360.0f) + 360.0f, 360.0f);
        const float want = std::fmod(std::fmod(c.to, 360.0f) + 360.0f, 360.0f);
        EXPECT_NEAR(std::fmod(end - want + 540.0f, 360.0f) - 180.0f, 0, 1e-3) << node->rotation();
    }
}

TEST_F(ActionFixture, InstantActionsShowHidePlaceAndFlip) {
    auto* sprite = scene->addChild(Sprite::createUntextured(Rect(0, 0, 10, 10)));
    sprite->runAction(seq(hide(), place({5, 6}), flipX(true), flipY(true)));
    td.frames(1);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->position(), Vec2(5, 6));
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_TRUE(sprite->isFlippedY());
    Node* seen = nullptr;
    sprite->runAction(seq(show(), callN([&](Node* n) { seen = n; })));
    td.frames(1);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_EQ(seen, sprite);
}

TEST_F(ActionFixture, AnimateStepsThroughFramesAndKeepsTheLast) {
    auto* sprite = scene->addChild(Sprite::createUntextured(Rect(0, 0, 10, 10)));
    Animation anim;
    anim.delayPerFrame = 0.1f;
    for (int i = 0; i < 3; ++i) {
        SpriteFrame f;
        f.rect = Rect(static_cast<float>(20 * i), 0, 20, 30);
        f.originalSize = Size(20, 30);
        anim.frames.push_back(f);
    }
    sprite->runAction(animate(anim));
    td.frames(1);
    EXPECT_EQ(sprite->spriteFrame().rect.origin.x, 0);
    // Seven frames are 0.1167 s, one frame past the 0.1 s change, so the second picture shows.
    td.frames(6);
    EXPECT_EQ(sprite->spriteFrame().rect.origin.x, 20);
    td.frames(30);
    EXPECT_EQ(sprite->spriteFrame().rect.origin.x, 40);
    // The sprite was made from a 10 x 10 rect, so this size can only come from the animation's
    // frames.
    EXPECT_EQ(sprite->contentSize(), Size(20, 30));
}

TEST_F(ActionFixture, ACallBackThatStopsItsNodesActionsEndsTheSequenceThere) {
    bool later = false;
    Node* other = scene->addChild(Node::create());
    other->runAction(moveBy(1.0f, {60, 0}));
    // The stop comes on frame 6, from the middle of its own sequence. The instant call behind it
    // would otherwise run in that same frame.
    node->runAction(seq(delay(0.1f), call([&] { node->stopAllActions(); }),
                        call([&] { later = true; }), moveBy(0.1f, {100, 0})));
    node->runAction(moveBy(1.0f, {0, 60}));
    td.frames(30);
    EXPECT_FALSE(later);
    EXPECT_EQ(node->position().x, 0);
    // The parallel move comes after the call-back in this frame, so it never takes a sixth step.
    EXPECT_NEAR(node->position().y, 5, 1e-3);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_NEAR(other->position().x, 30, 1e-3) << "other nodes go on";
}

TEST_F(ActionFixture, StoppingFromInsideNestedActionsAndStartingAfresh) {
    int rounds = 0;
    bool fresh = false;
    node->runAction(forever(spawn(
        delay(0.05f), seq(delay(0.05f), call([&] {
                              if (++rounds == 2) {
                                  // The lambda goes on using its captures after this call, so the
                                  // stopped actions must stay alive until the call-back returns.
                                  node->stopAllActions();
                                  node->runAction(seq(delay(0.05f), call([&] { fresh = true; })));
                              }
                          })))));
    td.frames(30);
    EXPECT_EQ(rounds, 2);
    EXPECT_TRUE(fresh) << "an action started by the call-back that stopped the rest still runs";

    // stopAction on one action leaves the others.
    Action* a = node->runAction(moveBy(1.0f, {60, 0}));
    node->runAction(moveBy(1.0f, {0, 60}));
    td.frames(30);
    // This action is 30 frames into its 60, so the pointer still names a running action.
    node->stopAction(a);
    td.frames(30);
    EXPECT_NEAR(node->position().x, 30, 1e-3);
    EXPECT_NEAR(node->position().y, 60, 1e-3);
}

TEST_F(ActionFixture, ACallBackMayRemoveItsOwnNodeAndTheSceneGoesOn) {
    Node* child = node->addChild(Node::create());
    bool after = false;
    child->runAction(
        seq(delay(0.1f), removeSelf(), call([&] { after = true; }), moveBy(1.0f, {10, 0})));
    // Both delays end on frame 6, so child and parent are due to leave the tree in the same frame.
    // Afterwards only the scene is examined, as the removed nodes may be gone.
    node->runAction(seq(delay(0.1f), call([&] { node->removeFromParent(); })));
    td.frames(60);
    EXPECT_TRUE(scene->children().empty());
    // Whether the rest of a removed node's sequence runs is not promised; nothing may crash.
    (void)after;
}

TEST_F(ActionFixture, PauseHoldsOneNodesActionsAndResumeGoesOn) {
    Node* other = scene->addChild(Node::create());
    node->runAction(moveBy(1.0f, {60, 0}));
    other->runAction(moveBy(1.0f, {60, 0}));
    td.frames(15);
    node->pause();
    td.frames(30);
    EXPECT_NEAR(node->position().x, 15, 1e-3);
    EXPECT_NEAR(other->position().x, 45, 1e-3);
    node->resume();
    td.frames(45);
    // The 30 paused frames do not count: 15 before and 45 after make up the full 60.
    EXPECT_EQ(node->position().x, 60);
}

TEST(ActionScene, ActionsOfASceneBuiltBeforeItRunsStartWhenItIsShown) {
    rttest::TestDirector td;
    auto b = Scene::create("B");
    Node* mover = b->addChild(Node::create());
    std::uint64_t calledAt = 0;
    mover->runAction(moveBy(1.0f, {60, 0}));
    mover->runAction(seq(delay(0.5f), call([&] { calledAt = td.director.frameCount(); })));
    int ticks = 0;
    mover->schedule([&](float) { ++ticks; }, 0);

    td.runEmpty("A");
    td.frames(100);
    EXPECT_EQ(mover->position().x, 0);
    EXPECT_EQ(ticks, 0);
    td.run(std::move(b));
    td.frames(1);  // the change happens at the end of this frame
    ASSERT_EQ(td.director.runningScene()->name(), "B");
    EXPECT_EQ(mover->position().x, 0);
    td.frames(30);
    EXPECT_NEAR(mover->position().x, 30, 1e-3);
    // 100 frames in scene A and the frame of the change make 101; the half-second delay takes 30
    // more.
    EXPECT_EQ(calledAt, 101u + 30);
    EXPECT_EQ(ticks, 30);
}

TEST_F(ActionFixture, MovesByRunningTogetherAddUp) {
    node->setPosition(100, 100);
    node->runAction(spawn(moveBy(0.5f, {40, 0}), moveBy(0.5f, {0, -20})));
    node->runAction(moveBy(1.0f, {-60, 0}));
    td.frames(30);
    // With the longer move half done, x is 100 + 40 - 30 = 110 and y is 100 - 20 = 80.
    EXPECT_NEAR(node->position().x, 110, 1e-3);
    EXPECT_NEAR(node->position().y, 80, 1e-3);
    // A position set by other code while a move runs is moved on from, not snapped back.
    node->setPosition(node->position() + Vec2(0, 100));
    td.frames(30);
    EXPECT_NEAR(node->position().x, 80, 1e-3);
    EXPECT_NEAR(node->position().y, 180, 1e-3);
}

TEST_F(ActionFixture, AnAnimationForeverCyclesItsFramesWithoutDrift) {
    auto* sprite = scene->addChild(Sprite::createUntextured(Rect(0, 0, 10, 10)));
    Animation anim;
    anim.delayPerFrame = 0.2f;
    for (int i = 0; i < 2; ++i) {
        SpriteFrame f;
        f.rect = Rect(static_cast<float>(20 * i), 0, 20, 30);
        f.originalSize = Size(20, 30);
        anim.frames.push_back(f);
    }
    sprite->runAction(forever(animate(anim)));
    std::vector<float> shown;
    // Samples fall on frames 6, 18, 30 and so on up to 114. A rounding error of one frame at a
    // change does no harm there, but losing a few frames in each round would add up and break the
    // pattern.
    for (int step = 0; step < 10; ++step) {
        td.frames(step == 0 ? 6 : 12);  // the middle of each 0.2 s frame
        shown.push_back(sprite->spriteFrame().rect.origin.x);
    }
    EXPECT_EQ(shown, (std::vector<float>{0, 20, 0, 20, 0, 20, 0, 20, 0, 20}));
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u);
}
