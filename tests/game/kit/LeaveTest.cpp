#include "KitProbe.h"
#include "shell/ShellTestSupport.h"

namespace {

using kittest::KitTest;
using kittest::ProbeLayer;

TEST_F(KitTest, LeavingTwiceInOneFrameBuildsOnlyTheFirstScene) {
    int built = 0;
    const auto next = [&built] {
        ++built;
        return orv::createScene<ProbeLayer>();
    };
    const std::size_t mark = t.mark();
    EXPECT_TRUE(probe->leave(next, orv::Transition::Fade));
    EXPECT_FALSE(probe->leave(next, orv::Transition::Direct));
    EXPECT_FALSE(probe->leave("SelectionScene", orv::Transition::Direct));
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(probe->isLeaving());
    EXPECT_FALSE(probe->isTouchEnabled());
    EXPECT_FALSE(probe->isKeypadEnabled());

    t.host().stepFrames(2);
    const auto changes = t.eventsSince(mark);
    long scenes = 0;
    for (const std::string& line : changes)
        scenes += line.find("\"event\":\"scene\"") != std::string::npos;
    EXPECT_EQ(scenes, 1);
    EXPECT_NE(t.layer<ProbeLayer>(), probe);
}

TEST_F(KitTest, TheNextSceneIsBuiltOnlyWhenTheScreenIsLeft) {
    int built = 0;
    const orv::SceneFactory next = [&built] {
        ++built;
        return orv::createScene<ProbeLayer>();
    };
    probe->down = [&](rt::Vec2) { probe->leave(next, orv::Transition::Direct); };
    t.host().stepFrames(5);
    EXPECT_EQ(built, 0);
    // Two fingers in one frame: the second touch must not build a second scene.
    t.host().down(100, 100, 0);
    t.down(200, 200, 1);
    EXPECT_EQ(built, 1);
}

// A finger that opened the next screen is still down when that screen shows: its moves and its
// lift belong to the screen it began on, not to the new one (a tool there would jump to it).
TEST_F(KitTest, TheFingerThatLeftAScreenDoesNotReachTheNextOne) {
    for (orv::Transition how : {orv::Transition::Direct, orv::Transition::Fade}) {
        ProbeLayer* first = t.layer<ProbeLayer>();
        first->down = [first, how](rt::Vec2) {
            first->leave([] { return orv::createScene<ProbeLayer>(); }, how);
        };
        t.down(100, 100);
        ProbeLayer* next = t.layer<ProbeLayer>();
        ASSERT_NE(next, first);
        t.move(150, 150);
        t.up(150, 150);
        EXPECT_EQ(next->moved + next->ended, 0);
        // A fresh touch is the new screen's.
        t.tap(200, 200);
        EXPECT_EQ(next->began, 1);
        EXPECT_EQ(next->ended, 1);
    }
}

TEST_F(KitTest, LeavingStopsTheScreensOwnLoopsAndNothingElse) {
    rt::RecordingAudio& audio = t.host().audio();
    const rt::EffectHandle engine = probe->playLoop("sounds/Police.wav");
    const rt::EffectHandle stopped = probe->playLoop("sounds/shower.wav");
    // A loop started outside the kit is not the screen's to stop.
    const rt::EffectHandle foreign = audio.playEffect("sounds/towel.wav", true);
    probe->stopLoop(stopped);
    EXPECT_FALSE(audio.isPlaying(stopped));
    EXPECT_TRUE(audio.isPlaying(engine));

    const std::size_t mark = t.mark();
    probe->leave("SelectionScene", orv::Transition::Direct, orv::GameLayer::kWithClick);
    EXPECT_FALSE(audio.isPlaying(engine));
    EXPECT_TRUE(audio.isPlaying(foreign));
    // The stopped loop is not stopped a second time, and the click comes after the silence.
    const auto events = t.eventsSince(mark);
    const long stop =
        shelltest::indexOf(events, {"\"action\":\"stop\"", "\"handle\":" + std::to_string(engine)});
    const long click = shelltest::indexOf(events, {"sounds/click.mp3"});
    EXPECT_GE(stop, 0);
    EXPECT_GT(click, stop);
    EXPECT_EQ(shelltest::indexOf(events,
                                 {"\"action\":\"stop\"", "\"handle\":" + std::to_string(stopped)}),
              -1);
}

// Input is handled before the frame's actions and schedules run, so a timeline step can try to
// start a loop after the way out was taken in the same frame: it must not play on the next screen.
TEST_F(KitTest, NoLoopStartedInTheFrameOfTheWayOutOutlivesTheScreen) {
    rt::RecordingAudio& audio = t.host().audio();
    rt::EffectHandle late = 1;
    probe->down = [&](rt::Vec2) { probe->leave("SelectionScene", orv::Transition::Direct); };
    probe->runAction(rt::call([&] { late = probe->playLoop("sounds/Police.wav"); }));
    const std::size_t mark = t.mark();
    t.down(100, 100);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_EQ(late, 0u);
    EXPECT_TRUE(audio.playingLoops().empty());
    EXPECT_EQ(shelltest::indexOf(t.eventsSince(mark), {"sounds/Police.wav"}), -1);
}

// The road accident starts its siren from its opening at frame 252; a back press in that frame
// used to leave it playing through the level map and the main menu.
TEST(WayOutTest, TheSirenOfTheAccidentStopsWithABackPressInItsFirstFrame) {
    for (const double at : {4.18, 4.2}) {
        SCOPED_TRACE(at);
        GameTestHost t({{"UserConsent", "true"}, {"level", "3"}}, "CarResuceScene");
        ASSERT_TRUE(t.launched()) << t.error();
        t.advance(at);
        t.back();
        t.frame(2);
        EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
        EXPECT_TRUE(t.host().audio().playingLoops().empty());
    }
}

TEST_F(KitTest, LeavingForANameNoScreenHasLogsAnErrorAndStays) {
    rt::RecordingAudio& audio = t.host().audio();
    const rt::EffectHandle siren = probe->playLoop("sounds/Police.wav");
    const std::size_t mark = t.mark();
    EXPECT_FALSE(probe->leave("NoSuchScene", orv::Transition::Fade));
    EXPECT_FALSE(probe->isLeaving());
    EXPECT_TRUE(probe->isTouchEnabled());
    EXPECT_TRUE(probe->isKeypadEnabled());
    // The loops were stopped on the way out and stay stopped.
    EXPECT_FALSE(audio.isPlaying(siren));
    t.host().stepFrames(2);
    EXPECT_EQ(t.layer<ProbeLayer>(), probe);
    const auto events = t.eventsSince(mark);
    EXPECT_GE(shelltest::indexOf(events, {"\"level\":\"error\"", "NoSuchScene"}), 0);
    EXPECT_EQ(shelltest::indexOf(events, {"\"event\":\"scene\""}), -1);

    // A screen that had turned its touches off keeps them off, and a later way out still works.
    probe->setTouchEnabled(false);
    EXPECT_FALSE(probe->leave("NoSuchScene", orv::Transition::Direct));
    EXPECT_FALSE(probe->isTouchEnabled());
    EXPECT_TRUE(probe->isKeypadEnabled());
    EXPECT_TRUE(probe->leave("SelectionScene", orv::Transition::Direct));
    t.host().stepFrames(1);
    EXPECT_EQ(t.host().runningSceneName(), "SelectionScene");
}

}  // namespace
