/*
 * Drives a director by hand, a counted number of frames at a time, and checks what the running
 * scene, the render list and the input handlers show afterwards. A frame is 1/60 s of game time,
 * so the frame counts are chosen to land just before, on or just after a moment. Scene changes,
 * node removal and input all hinge on frame boundaries: what is requested during a frame takes
 * effect at its end or in the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDirector.h"
#include "runtime/action/Actions.h"
#include "runtime/scene/Layer.h"

using namespace rt;

namespace {

// Counts its own destruction, so tests see when a replaced scene is released.
struct Watched : Node {
    // The counter belongs to the test and is held by reference, so the node must be destroyed
    // before that int goes out of scope.
    explicit Watched(int& deaths) : m_deaths(deaths) {}
    ~Watched() override { ++m_deaths; }
    int& m_deaths;
};

}  // namespace

TEST(Director, ReplacingTheSceneWaitsForTheEndOfTheFrame) {
    rttest::TestDirector td;
    std::vector<std::string> entered;
    td.director.setSceneListener([&](const Scene& s) { entered.push_back(s.name()); });
    int deaths = 0;
    Scene* a = td.runEmpty("A");
    a->addChild(std::make_unique<Watched>(deaths));
    EXPECT_EQ(entered, (std::vector<std::string>{"A"}));

    // Replaced twice within one frame, from a call-back: the last one wins.
    a->runAction(seq(delay(0.1f), call([&] {
                         td.director.replaceScene(Scene::create("B"));
                         td.director.replaceScene(Scene::create("C"));
                         EXPECT_EQ(td.director.runningScene(), a)
                             << "nothing changes under the running code";
                     })));
    // The 0.1 s delay runs out in the sixth frame, so the call-back and the switch at that frame's
    // end both fall within these six.
    td.frames(6);
    EXPECT_EQ(td.director.runningScene()->name(), "C");
    EXPECT_EQ(entered, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(deaths, 1);
}

TEST(Director, AFadeSwitchesHalfwayThroughBlackAndSwallowsInput) {
    rttest::TestDirector td;
    td.runEmpty("A");
    auto b = Scene::create("B");
    struct Tapped : Layer {
        int taps = 0;
        void onTouchesBegan(const std::vector<Touch*>&) override { ++taps; }
    };
    auto* layer = b->addChild(std::make_unique<Tapped>());
    layer->setTouchEnabled(true);
    td.director.replaceSceneWithFade(std::move(b), 1.0f);
    // 15 frames are 0.25 s, half of the 0.5 s the cover takes to turn black, hence an alpha near
    // 255 / 2.
    td.frames(15);
    ASSERT_EQ(td.director.renderList().size(), 1u) << "the black cover";
    EXPECT_NEAR(td.director.renderList().quads()[0].color.a, 127, 2);
    // Frame 29 is the last before the halfway point, so A must still be running; frame 30 makes
    // the switch.
    td.frames(14);
    EXPECT_EQ(td.director.runningScene()->name(), "A");
    td.frames(1);
    EXPECT_EQ(td.director.runningScene()->name(), "B");
    td.touch(TouchPhase::Began, 5, 5);
    td.frames(1);
    EXPECT_EQ(layer->taps, 0);
    // This brings the total to 61 frames, one past the 1 s fade, so the cover has left the render
    // list.
    td.frames(30);
    EXPECT_TRUE(td.director.renderList().quads().empty());
    // The swallowed touch is ended first, so that the next Began is a new touch.
    td.touch(TouchPhase::Ended, 5, 5);
    td.touch(TouchPhase::Began, 5, 5);
    td.frames(1);
    EXPECT_EQ(layer->taps, 1);

    // A fade of 0 s is a plain replacement at the end of the frame.
    td.director.replaceSceneWithFade(Scene::create("C"), 0);
    td.frames(1);
    EXPECT_EQ(td.director.runningScene()->name(), "C");
}

TEST(Director, StoppedAnimationFreezesTimeAndEndStopsForGood) {
    rttest::TestDirector td;
    Node* node = td.runEmpty()->addChild(Node::create());
    // 60 units in 1 s is one unit a frame, so the position counts the frames that really stepped.
    node->runAction(moveBy(1.0f, {60, 0}));
    td.frames(10);
    td.director.stopAnimation();
    td.frames(100);
    EXPECT_NEAR(node->position().x, 10, 1e-3);
    EXPECT_EQ(td.director.frameCount(), 10u);
    td.director.startAnimation();
    td.frames(10);
    EXPECT_NEAR(node->position().x, 20, 1e-3);
    td.director.end();
    td.frames(10);
    EXPECT_TRUE(td.director.hasEnded());
    EXPECT_NEAR(node->position().x, 20, 1e-3);
}

TEST(Director, ViewPixelsConvertToDesignUnits) {
    rttest::TestDirector td;
    td.director.setFrameSize({320, 480});
    td.director.setDesignResolution({640, 960}, ResolutionPolicy::ExactFit);
    // The view is half the design size and its y runs down: x is 160 * 2 = 320, and the top row
    // becomes y = 960.
    const Vec2 p = td.director.convertToGL({160, 0});
    EXPECT_FLOAT_EQ(p.x, 320);
    EXPECT_FLOAT_EQ(p.y, 960);
    const Vec2 q = td.director.convertToGL({0, 480});
    EXPECT_FLOAT_EQ(q.x, 0);
    EXPECT_FLOAT_EQ(q.y, 0);
    EXPECT_EQ(td.director.winSize(), Size(640, 960));
}

TEST(Director, CallBacksMayRemoveNodesThatHaveNotRunYetThisFrame) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    int deaths = 0;
    Node* first = scene->addChild(Node::create());
    Node* second = scene->addChild(std::make_unique<Watched>(deaths));
    int secondRan = 0;
    second->runAction(forever(call([&] { ++secondRan; })));
    // The 0.05 s delay ends in frame 3. This action is started after second's, yet first steps
    // earlier, so second has run only in frames 1 and 2 when it is removed.
    first->runAction(seq(delay(0.05f), call([&] {
                             second->removeFromParent();
                             first->removeFromParent();
                         })));
    td.frames(10);
    EXPECT_EQ(secondRan, 2) << "the removed node stopped within the frame it was removed in";
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(scene->children().empty());
}

namespace {
struct BackCounter : Layer {
    BackCounter() { setKeypadEnabled(true); }
    void onBackPressed() override { ++backs; }
    int backs = 0;
};
}  // namespace

TEST(Director, InputPastTheFramesLimitIsDroppedWithOneWarning) {
    rttest::TestDirector t;
    Scene* scene = t.runEmpty();
    auto layer = std::make_unique<BackCounter>();
    BackCounter* counter = layer.get();
    scene->addChild(std::move(layer));
    t.frames(1);
    // The 1000 surplus presses are dropped, not carried over: the later total grows by exactly the
    // 10 new ones.
    for (std::size_t i = 0; i < Director::kMaxInputPerFrame + 1000; ++i) t.director.postBackKey();
    t.frames(1);
    EXPECT_EQ(counter->backs, static_cast<int>(Director::kMaxInputPerFrame));
    EXPECT_EQ(t.log.count(LogLevel::Warning), 1);
    // The next frame has the whole room again, and a new warning if it overflows too.
    for (int i = 0; i < 10; ++i) t.director.postBackKey();
    t.frames(1);
    EXPECT_EQ(counter->backs, static_cast<int>(Director::kMaxInputPerFrame) + 10);
    EXPECT_EQ(t.log.count(LogLevel::Warning), 1);
}
