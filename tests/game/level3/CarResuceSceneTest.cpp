/*
 * Plays the accident scene from its timed opening through the fires and the car door to the start
 * of the chase, using only touches and elapsed time. Each test builds its own host, waits until
 * the tools are on offer where it needs them, then checks both the fields of the live scene and
 * the event log. The order matters: the door tool stays inert until both fires are out, and
 * forcing the door starts the change to the chase. Times become frames at 60 a second, and looping
 * sounds are followed from play to stop by their handles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChaseTestSupport.h"
#include "game/level3/CarResuceScene.h"
#include "game/level3/PoliceCarMinigame.h"

namespace {

using orv::CarResuceScene;
using shelltest::frameOf;
using shelltest::indexOf;
using shelltest::sceneEvent;

constexpr rt::Vec2 kExtinguisherIcon{236, 118};
// Also the place where the released door tool comes to rest, which the door test checks by its x
// of 440.
constexpr rt::Vec2 kDoorToolIcon{440, 118};
// Where the finger holds the extinguisher so that its nozzle is over each fire, or over neither.
constexpr rt::Vec2 kOverLeftFire{160, 560};
constexpr rt::Vec2 kOverRightFire{600, 560};
constexpr rt::Vec2 kOverNothing{320, 700};
// Where the finger holds the crowbar so that its tip is on the lock.
constexpr rt::Vec2 kOnTheLock{489, 473};

// File and loop flag form one fragment, so a play of the same file without looping does not count
// as a hiss.
constexpr const char* kHiss = "\"file\":\"sounds/fireextinguisher.mp3\",\"loop\":true";

// A fresh launch straight into the accident scene, with consent given and level 3 open. The
// process state is reset before the host is built, so one test can make several of these in a row.
struct Accident {
    Accident()
        : t((orv::resetProcessState(), shelltest::Presets{{"UserConsent", "true"}, {"level", "3"}}),
            "CarResuceScene") {}
    // Looks the layer up on each call. A pointer kept from it is good only while this scene is
    // running, so tests finish with it before the chase takes over.
    CarResuceScene* scene() { return t.layer<CarResuceScene>(); }
    std::size_t count(std::initializer_list<std::string> f) const { return t.eventsWith(f).size(); }
    // The opening ends at 8.2 s, or frame 492; waiting 8.3 s reaches frame 498, a few frames past
    // it. Call this first on a new host, since the wait is counted from launch.
    void untilButtons() {
        t.host().advance(8.3);
        ASSERT_TRUE(scene()->extinguisherIcon->isVisible());
    }
    // Moves of a held tool, alternating between two points a little apart so each is a real move.
    void moves(rt::Vec2 at, int n) {
        // Each move gets a frame of its own, so n moves are n steps of the tool. The points differ
        // by 4 in y, for instance 560, 564, 560 over a fire.
        for (int i = 0; i < n; ++i) {
            t.host().move(at.x, at.y + static_cast<float>(i % 2) * 4);
            t.host().stepFrames(1);
        }
    }
    // Needs the buttons on screen and both fires at full size. It leaves the finger up and the
    // scene waiting for the door tool. A failed ASSERT returns from this helper only, not from the
    // test that called it.
    void putOutBothFires() {
        t.host().down(kExtinguisherIcon.x, kExtinguisherIcon.y);
        t.host().stepFrames(1);
        // One step takes about 0.01 off a scale of 1.5, and rounding leaves a trace after 150, so
        // each fire needs the 151st.
        moves(kOverLeftFire, 151);
        moves(kOverRightFire, 151);
        t.host().up(kOverRightFire.x, kOverRightFire.y);
        t.host().stepFrames(1);
        ASSERT_TRUE(scene()->doorPhase);
    }
    GameTestHost t;
};

TEST(CarResuceSceneTest, TheOpeningTakesEightPointTwoSecondsAndItsIconsAreInertMeanwhile) {
    Accident a;
    ASSERT_TRUE(a.t.launched()) << a.t.error();
    CarResuceScene* s = a.scene();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(a.count({"\"file\":\"sounds/abc.mp3\""}), 1u);
    EXPECT_EQ(a.count({"\"file\":\"sounds/firesound.wav\",\"loop\":true"}), 1u);
    EXPECT_FLOAT_EQ(s->leftFire->scale(), 1.5f);
    EXPECT_FLOAT_EQ(s->rightSmoke->scale(), 1.5f);
    EXPECT_FLOAT_EQ(s->introCard->scale(), 0);

    // Taps on the icons and the tools' places all through the opening find nothing.
    bool officerSeen = false;
    // The taps themselves move the clock on, as nothing else in the loop does. The officer is
    // sampled on each round because he comes and goes within the opening and is hidden again by
    // the later checks.
    while (a.t.host().frame() < 8 * 60) {
        a.t.host().tap(kExtinguisherIcon.x, kExtinguisherIcon.y);
        a.t.host().tap(kDoorToolIcon.x, kDoorToolIcon.y);
        officerSeen = officerSeen || s->officerSprite->isVisible();
    }
    EXPECT_TRUE(officerSeen);
    EXPECT_EQ(a.count({"\"file\":\"sounds/click.mp3\""}), 0u);
    EXPECT_FALSE(s->extinguisherTool->isVisible());
    EXPECT_FALSE(s->extinguisherIcon->isVisible());

    // The timeline: card, thief off, siren while the police car drives in, officer and tape,
    // then the buttons with the gauge sliding in.
    const auto& ev = a.t.events();
    const auto swooshes = a.t.eventsWith({"\"file\":\"sounds/Swoosh.wav\""});
    // Two swooshes, near frames 192 and 372, belong to the first 8 s; the third comes with the
    // buttons and is counted further down.
    ASSERT_EQ(swooshes.size(), 2u);
    EXPECT_NEAR(static_cast<double>(frameOf(swooshes[0])), 3.2 * 60, 1);
    EXPECT_NEAR(static_cast<double>(frameOf(swooshes[1])), 6.2 * 60, 1);
    const long siren = indexOf(ev, {"\"file\":\"sounds/Police.wav\",\"loop\":true"});
    ASSERT_GE(siren, 0);
    EXPECT_NEAR(static_cast<double>(frameOf(ev[static_cast<std::size_t>(siren)])), 4.2 * 60, 1);
    // The stop is tied to this siren by the handle from its play line, so the end of another sound
    // cannot pass for it. The siren sounds from about frame 252 to frame 342.
    const long sirenHandle = shelltest::field(ev[static_cast<std::size_t>(siren)], "handle");
    const auto stop =
        a.t.eventsWith({"\"action\":\"stop\",\"handle\":" + std::to_string(sirenHandle)});
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_NEAR(static_cast<double>(frameOf(stop[0])), 5.7 * 60, 1);

    // The loop ended at about frame 480, so 18 more frames carry the scene past the end of the
    // opening at frame 492.
    a.t.host().advance(0.3);
    EXPECT_FLOAT_EQ(s->borderStripUpper->percentage(), 100);
    EXPECT_FLOAT_EQ(s->borderStripLower->percentage(), 100);
    EXPECT_EQ(a.count({"\"file\":\"sounds/Swoosh.wav\""}), 3u);
    for (rt::Sprite* n :
         {s->extinguisherButtonBack, s->doorToolButtonBack, s->extinguisherIcon, s->doorToolIcon})
        EXPECT_TRUE(n->isVisible());
    EXPECT_FALSE(s->officerSprite->isVisible());
    EXPECT_FALSE(s->policeDoorOpen->isVisible());
    a.t.host().advance(1.5);
    EXPECT_LT(s->policeCar->position().x, 0) << "the police car has driven off to the left";
    // The gauge rests at x = 608.33, near the right edge of a screen 640 wide.
    EXPECT_NEAR(s->gaugeBackground->position().x, 0.950521f * 640, 0.01);
}

TEST(CarResuceSceneTest, OneTouchPicksUpTheExtinguisherAndReleasingPutsItBack) {
    Accident a;
    a.untilButtons();
    CarResuceScene* s = a.scene();
    a.t.host().down(kExtinguisherIcon.x, kExtinguisherIcon.y);
    a.t.host().stepFrames(1);
    EXPECT_EQ(a.count({"\"file\":\"sounds/click.mp3\""}), 1u);
    EXPECT_EQ(a.count({kHiss}), 1u);
    EXPECT_TRUE(s->steamParticle->isActive());
    EXPECT_TRUE(s->extinguisherTool->isVisible());
    EXPECT_EQ(s->extinguisherTool->tag(), 1);
    EXPECT_FALSE(s->extinguisherIcon->isVisible());
    EXPECT_EQ(s->extinguisherIcon->numberOfRunningActions(), 0u) << "its pulse stops";

    // A second finger on the held tool starts no second hiss.
    a.t.host().down(kExtinguisherIcon.x, kExtinguisherIcon.y, 1);
    a.t.host().stepFrames(1);
    EXPECT_EQ(a.count({kHiss}), 1u);
    a.t.host().up(kExtinguisherIcon.x, kExtinguisherIcon.y, 1);
    a.t.host().stepFrames(1);
    ASSERT_FALSE(s->extinguisherTool->isVisible()) << "either finger lifting lets go";

    // The handle comes from the first hiss in the log, which is the only one here because the
    // second finger started none.
    const long hiss = shelltest::field(a.t.eventsWith({kHiss}).front(), "handle");
    EXPECT_EQ(a.count({"\"action\":\"stop\",\"handle\":" + std::to_string(hiss)}), 1u);
    EXPECT_FALSE(s->steamParticle->isActive());
    EXPECT_EQ(s->extinguisherTool->tag(), 0);
    EXPECT_FALSE(s->extinguisherIcon->isVisible());
    // The icon is still hidden at the moment of release and returns shortly afterwards, so the
    // check has to wait.
    a.t.host().advance(0.1);
    EXPECT_TRUE(s->extinguisherIcon->isVisible());
    EXPECT_FLOAT_EQ(s->extinguisherIcon->scale(), 1) << "back without its pulse";
    // Checking the scale again after a further 0.6 s shows that the pulse has not started late.
    a.t.host().advance(0.6);
    EXPECT_FLOAT_EQ(s->extinguisherIcon->scale(), 1);
    // The first finger has been down all along and lifts only now, with the tool already put back.
    // This late release must leave the fire phase as it is.
    a.t.host().up(kExtinguisherIcon.x, kExtinguisherIcon.y);
    a.t.host().stepFrames(1);
    EXPECT_TRUE(s->extinguisherPhase);
}

TEST(CarResuceSceneTest, EachFireTakesOneHundredFiftyOneStepsAndTheGaugeStopsAtOneHundred) {
    Accident a;
    a.untilButtons();
    CarResuceScene* s = a.scene();
    a.t.host().down(kExtinguisherIcon.x, kExtinguisherIcon.y);
    a.t.host().stepFrames(1);
    // Holding the tool and moving it is not enough to fill the gauge; the nozzle must be over a
    // fire that still burns.
    a.moves(kOverNothing, 20);
    EXPECT_FLOAT_EQ(s->gaugeTimer->percentage(), 0);

    a.moves(kOverLeftFire, 150);
    EXPECT_GT(s->leftFire->scale(), 0) << "a tiny remainder after 150 steps";
    EXPECT_LT(s->leftFire->scale(), 0.001f);
    EXPECT_FLOAT_EQ(s->leftSmoke->scale(), s->leftFire->scale());
    a.moves(kOverLeftFire, 1);
    EXPECT_LE(s->leftFire->scale(), 0);
    EXPECT_FLOAT_EQ(s->rightFire->scale(), 1.5f) << "the other fire burns on";
    EXPECT_TRUE(s->extinguisherPhase);
    const float afterLeft = s->gaugeTimer->percentage();
    // Each counted step adds 0.37, so one fire brings the gauge to 55.87.
    EXPECT_NEAR(afterLeft, 151 * 0.37f, 0.01);

    // A fire that is out is neither lowered nor counted.
    const float outScale = s->leftFire->scale();
    a.moves(kOverLeftFire, 30);
    EXPECT_FLOAT_EQ(s->leftFire->scale(), outScale);
    EXPECT_FLOAT_EQ(s->gaugeTimer->percentage(), afterLeft);

    // Let go and pick up again: the gauge keeps its value.
    a.t.host().up(kOverLeftFire.x, kOverLeftFire.y);
    a.t.host().advance(0.2);
    EXPECT_FLOAT_EQ(s->gaugeTimer->percentage(), afterLeft);
    a.t.host().down(kExtinguisherIcon.x, kExtinguisherIcon.y);
    a.t.host().stepFrames(1);
    // With the 151 steps of the left fire this makes 270, and 270 x 0.37 = 99.9. One more step
    // would give 100.27, which the gauge holds at 100.
    a.moves(kOverRightFire, 119);
    EXPECT_LT(s->gaugeTimer->percentage(), 100);
    a.moves(kOverRightFire, 1);  // the 271st step
    EXPECT_FLOAT_EQ(s->gaugeTimer->percentage(), 100);
    a.moves(kOverRightFire, 30);
    EXPECT_FLOAT_EQ(s->gaugeTimer->percentage(), 100);
    // The right fire has had 119 + 1 + 30 = 150 steps, so a trace of it remains although the gauge
    // is full. The phase ends with the fires, not with the gauge.
    EXPECT_GT(s->rightFire->scale(), 0);
    EXPECT_TRUE(s->extinguisherPhase);
    a.moves(kOverRightFire, 1);

    // Both out: the extinguisher is put away, the door tool is next.
    EXPECT_FALSE(s->extinguisherPhase);
    EXPECT_TRUE(s->doorPhase);
    EXPECT_FALSE(s->extinguisherTool->isVisible());
    EXPECT_EQ(s->extinguisherTool->tag(), 0);
    EXPECT_TRUE(s->extinguisherIcon->isVisible());
    EXPECT_EQ(s->nozzleProbe->contentSize(), (rt::Size{10, 10}));
    const long fire =
        shelltest::field(a.t.eventsWith({"\"file\":\"sounds/firesound.wav\""}).front(), "handle");
    EXPECT_EQ(a.count({"\"action\":\"stop\",\"handle\":" + std::to_string(fire)}), 1u);
    // The finger is still down here, so the hiss has been stopped by the end of the phase and not
    // by a release.
    EXPECT_TRUE(chasetest::loopsPlaying(a.t.events()).empty());
    a.t.host().advance(1.1);
    // The gauge has left by one full screen width, from 608.33 to 1248.33.
    EXPECT_NEAR(s->gaugeBackground->position().x, 1.950521f * 640, 0.01);
    // The extinguisher icon shows again but does nothing now.
    a.t.host().up(kOverRightFire.x, kOverRightFire.y);
    a.t.host().stepFrames(1);
    // Earlier pick-ups have already clicked, so the check compares with the count just before the
    // tap instead of with zero.
    const std::size_t clicks = a.count({"\"file\":\"sounds/click.mp3\""});
    a.t.host().tap(kExtinguisherIcon.x, kExtinguisherIcon.y);
    EXPECT_EQ(a.count({"\"file\":\"sounds/click.mp3\""}), clicks);
    EXPECT_FALSE(s->extinguisherTool->isVisible());
}

TEST(CarResuceSceneTest, TheDoorToolWaitsForTheFiresThenForcesTheDoorAndTheChaseFollows) {
    Accident a;
    a.untilButtons();
    CarResuceScene* s = a.scene();
    // Before the fires are out the crowbar does nothing and does not pulse.
    a.t.host().tap(kDoorToolIcon.x, kDoorToolIcon.y);
    EXPECT_FALSE(s->doorTool->isVisible());
    // The pulse marks the tool whose turn it is, so its absence here and its presence after the
    // fires are both checked.
    EXPECT_EQ(s->doorToolIcon->numberOfRunningActions(), 0u);
    EXPECT_EQ(a.count({"\"file\":\"sounds/click.mp3\""}), 0u);

    a.putOutBothFires();
    EXPECT_GT(s->doorToolIcon->numberOfRunningActions(), 0u) << "now it pulses";

    // Released short of the lock, it goes back onto its button.
    a.t.host().down(kDoorToolIcon.x, kDoorToolIcon.y);
    a.t.host().stepFrames(1);
    EXPECT_TRUE(s->doorTool->isVisible());
    EXPECT_EQ(s->doorTool->tag(), 1);
    EXPECT_TRUE(s->doorTargetRing->isVisible());
    // This point is away from the lock, so the moves leave the door shut and the release counts as
    // a failed try that can be repeated.
    a.moves({400, 300}, 5);
    a.t.host().up(400, 300);
    a.t.host().stepFrames(1);
    EXPECT_FALSE(s->doorTool->isVisible());
    EXPECT_FALSE(s->doorTargetRing->isVisible());
    a.t.host().advance(0.15);
    EXPECT_TRUE(s->doorToolIcon->isVisible());
    EXPECT_NEAR(s->doorTool->position().x, kDoorToolIcon.x, 0.01);
    EXPECT_TRUE(s->doorPhase);

    // On the lock it stays, and the door opens.
    a.t.host().down(kDoorToolIcon.x, kDoorToolIcon.y);
    a.t.host().stepFrames(1);
    a.moves(kOnTheLock, 1);
    // Read straight after the single move that reaches the lock, as the start of the 3 s to the
    // chase.
    const long forcedFrame = a.t.host().frame();
    EXPECT_EQ(a.count({"\"file\":\"sounds/doorsound.mp3\""}), 1u);
    EXPECT_FALSE(s->doorPhase);
    EXPECT_FALSE(s->extinguisherPhase);
    EXPECT_EQ(s->doorTool->tag(), 0);
    EXPECT_FALSE(s->doorTargetRing->isVisible());
    a.t.host().up(kOnTheLock.x, kOnTheLock.y);
    // Once the lock has given way the tool is no longer held, so lifting the finger does not send
    // it back to its button.
    a.t.host().stepFrames(1);
    EXPECT_TRUE(s->doorTool->isVisible());
    a.t.host().advance(0.45);
    EXPECT_NEAR(s->doorTool->position().x, kOnTheLock.x + 10, 0.01);

    a.t.host().advance(1.0);  // 1.45 s after the lock gave way
    EXPECT_FLOAT_EQ(s->carDoor->scaleX(), 0.8f);
    EXPECT_FLOAT_EQ(s->carDoor->scaleY(), 1.0f);
    // The shut door has faded out completely while the open one has become fully opaque.
    EXPECT_EQ(s->carDoor->opacity(), 0);
    EXPECT_EQ(s->carDoorOpen->opacity(), 255);
    // The zoom about the centre is still under way when the chase takes over at 3 s.
    a.t.host().advance(1.4);
    EXPECT_GT(s->scale(), 1.3f);
    EXPECT_LT(s->scale(), 1.5f);
    // Since the lock gave way 1 + 27 + 60 + 84 = 172 frames have passed, just short of the change
    // at 180. These 12 more reach 184, and the accident scene is not read again after them.
    a.t.host().advance(0.2);
    const auto& ev = a.t.events();
    const long chase = indexOf(ev, {sceneEvent("PoliceCarMinigame")});
    ASSERT_GE(chase, 0);
    EXPECT_NEAR(static_cast<double>(frameOf(ev[static_cast<std::size_t>(chase)]) - forcedFrame),
                180, 1);
    ASSERT_NE(a.t.layer<orv::PoliceCarMinigame>(), nullptr);
    EXPECT_FALSE(a.t.layer<orv::PoliceCarMinigame>()->wayOnButton->isVisible());
}

TEST(CarResuceSceneTest, BackAtAnyMomentSilencesFireSirenAndHissAndOpensTheMap) {
    struct Moment {
        const char* name;
        double wait;
        bool holdExtinguisher;
    };
    // The waits are chosen for what sounds at that time: 1 s has the fire, 5 s falls within the
    // siren's 4.2 to 5.7 s, and 9 s is after the buttons appear, so that the extinguisher can be
    // held.
    for (const Moment m : {Moment{"the card", 1, false}, Moment{"the siren", 5, false},
                           Moment{"the buttons", 9, false}, Moment{"the hiss", 9, true}}) {
        SCOPED_TRACE(m.name);
        Accident a;
        a.t.host().advance(m.wait);
        if (m.holdExtinguisher) {
            a.t.host().down(kExtinguisherIcon.x, kExtinguisherIcon.y);
            a.t.host().stepFrames(1);
            ASSERT_EQ(a.count({kHiss}), 1u);
        }
        // Without a loop playing beforehand, the silence checked after going back would prove
        // nothing. The fire is burning in all four cases.
        EXPECT_FALSE(chasetest::loopsPlaying(a.t.events()).empty());
        a.t.host().back();
        a.t.host().stepFrames(1);
        EXPECT_TRUE(chasetest::loopsPlaying(a.t.events()).empty());
        EXPECT_EQ(a.count({sceneEvent("SelectionScene")}), 1u);
    }
}

}  // namespace
