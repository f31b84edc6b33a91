/*
 * Checks how platform touches become game touches. HostTouches assigns small ids to platform
 * finger numbers, remembers which touches are down and which the host has taken, and passes the
 * rest to the director. The tests compare two records, what the observer is told and what a layer
 * hears once a frame has run, and the two must agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDirector.h"
#include "runtime/host/HostTouches.h"
#include "runtime/scene/Layer.h"

using namespace rt;

namespace {

// What the game hears, as "began 3" (phase and touch id).
class EarLayer : public Layer {
public:
    explicit EarLayer(std::vector<std::string>& out) : m_out(out) { setTouchEnabled(true); }
    void onTouchesBegan(const std::vector<Touch*>& t) override { note("began", t); }
    void onTouchesMoved(const std::vector<Touch*>& t) override { note("moved", t); }
    void onTouchesEnded(const std::vector<Touch*>& t) override { note("ended", t); }

private:
    void note(const char* what, const std::vector<Touch*>& t) {
        for (const Touch* touch : t)
            m_out.push_back(std::string(what) + " " + std::to_string(touch->id()));
    }
    std::vector<std::string>& m_out;
};

// The members depend on their order: td must be built before scene, which is initialised from it.
struct HostTouchesFixture : ::testing::Test {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    std::vector<std::string> heard, told;
    HostTouches touches;

    void SetUp() override {
        scene->addChild(std::make_unique<EarLayer>(heard));
        touches.setObserver([this](TouchPhase phase, int id, Vec2) {
            // A phase other than Began or Moved is written as "ended".
            told.push_back((phase == TouchPhase::Began   ? "began "
                            : phase == TouchPhase::Moved ? "moved "
                                                         : "ended ") +
                           std::to_string(id));
        });
    }
    Director& director() { return td.director; }
};

}  // namespace

TEST_F(HostTouchesFixture, FingersGetTheLowestFreeIdAndGiveItBackWhenLifted) {
    EXPECT_EQ(touches.idFor(900, false), -1) << "a finger never seen going down";
    const int a = touches.idFor(900, true), b = touches.idFor(901, true);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(touches.idFor(900, false), a);
    touches.forget(900);
    // Finger 901 still holds 2, so the freed 1 is the lowest id available.
    EXPECT_EQ(touches.idFor(902, true), 1);

    // Once every id is in use, further fingers are ignored rather than sharing one.
    for (long long f = 1000; f < 1000 + HostTouches::kCount; ++f) touches.idFor(f, true);
    // Ids 1 and 2 were already taken when the loop asked for kCount more, so the supply has run
    // out by now.
    EXPECT_EQ(touches.idFor(5000, true), -1);
}

TEST_F(HostTouchesFixture, TouchesTheHostKeepsNeverReachTheGame) {
    // Taking the down silences the whole touch: its later move and up leave no entry in either
    // record.
    touches.down(director(), 0, {10, 10}, /*taken=*/true);
    touches.move(director(), 0, {20, 20});
    touches.up(director(), 0, {20, 20});
    touches.down(director(), 1, {30, 30}, false);
    touches.move(director(), 1, {30, 30});  // nowhere: not heard
    touches.move(director(), 1, {30, 30}, /*evenIfStill=*/true);
    touches.up(director(), 1, {40, 40});
    touches.up(director(), 1, {40, 40});  // a second up of the same touch
    touches.move(director(), -1, {0, 0});
    // This id is one past the end of the range, and the -1 above is what idFor returns when it has
    // no id. Both must be dropped without an event.
    touches.down(director(), HostTouches::kCount, {0, 0}, false);
    td.frames(1);
    const std::vector<std::string> expected = {"began 1", "moved 1", "ended 1"};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(heard, expected);
}

TEST_F(HostTouchesFixture, ALostUpAndLeavingTheForegroundEndTheGamesTouches) {
    touches.down(director(), 0, {10, 10}, false);
    // A second down on the same id first ends the old touch, which puts "ended 0" before the
    // second "began 0".
    touches.down(director(), 0, {50, 50}, false);  // the up before it never came
    touches.down(director(), 3, {60, 60}, false);
    touches.down(director(), 4, {70, 70}, true);
    td.frames(1);
    // Ends touches 0 and 3, in id order. Touch 4 was taken by the host, so the game never heard it
    // begin and hears no end.
    touches.endAll(director());
    // The rest of each ended touch goes nowhere, even its own up.
    touches.move(director(), 0, {55, 55});
    touches.up(director(), 3, {60, 60});
    td.frames(1);
    const std::vector<std::string> expected = {"began 0", "ended 0", "began 0",
                                               "began 3", "ended 0", "ended 3"};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(heard, expected);
    // Touch 3 has had its up since endAll, while touch 0 has only moved.
    EXPECT_FALSE(touches.active(3));
    EXPECT_TRUE(touches.active(0)) << "still down on the platform until its up";
}
