/*
 * Follows the card printing scene from its opening to the change to the range, checking the
 * advertisement request, the one tap that starts printing and the way out by back. The fixture
 * launches the scene on a headless host and runs one frame, so the opening is under way when a
 * test begins. Times are compared as frames, 60 a second, taken from the event log.
 */
#include <gtest/gtest.h>

#include <string>

#include "Level2TestSupport.h"
#include "game/level2/CardScene.h"
#include "game/level2/OrvantideDressupScene.h"

namespace {

using level2test::played;
using level2test::Screen;
using orv::CardScene;
using shelltest::frameOf;
using shelltest::indexOf;

const rt::Vec2 kPrint{566, 617};
const std::string kPrintSound = played("sounds/printsound.mp3");

class CardSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.launched()) << s.error();
        c = s.layer<CardScene>();
        ASSERT_NE(c, nullptr);
        s.frame(1);
    }
    // The frame of the touch that hit the print button.
    long print() {
        s.down(kPrint);
        // Read between down and up, because the press starts the print and the release may move
        // the host on.
        const long at = s.host().frame();
        s.up(kPrint);
        return at;
    }

    Screen s{"CardScene"};
    CardScene* c = nullptr;
};

TEST_F(CardSceneTest, AsksForTheAdvertisementAFifthOfASecondInWithOrWithoutATap) {
    s.advance(0.5);
    const auto ads = shelltest::hostCalls(s, "showChartBoostInterstital");
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_NE(ads[0].find("\"arg\":\"mid\""), std::string::npos);
    // Shown at frame 0, its opening starts at frame 1 and 0.2 s is twelve frames.
    EXPECT_EQ(frameOf(ads[0]), 12);
}

TEST_F(CardSceneTest, TapsBesideTheButtonDoNothing) {
    for (rt::Vec2 p : {rt::Vec2{320, 600}, rt::Vec2{100, 100}, rt::Vec2{566, 520}}) s.tap(p);
    // Longer than the 5 s print sequence, so a print started by mistake would have changed the
    // scene by now.
    s.advance(6);
    EXPECT_EQ(s.count({kPrintSound}), 0u);
    EXPECT_TRUE(c->printReady);
    EXPECT_EQ(s.scene(), "CardScene");
}

TEST_F(CardSceneTest, OneTapPrintsTheCardAndHandsOverToTheRangeFiveSecondsLater) {
    const rt::Vec2 feedStart = c->feedSprite->position();
    const long tapped = print();
    EXPECT_EQ(s.count({kPrintSound, "\"loop\":true"}), 1u);
    EXPECT_FLOAT_EQ(c->printButton->scale(), 1.0f);
    EXPECT_FALSE(c->printReady);

    // A second tap while printing starts nothing more.
    s.advance(0.5);
    // The 5 s run from the first tap; if this one restarted the sequence, the change would come
    // later than the 300 frames checked below.
    print();
    EXPECT_EQ(s.count({kPrintSound}), 1u);
    EXPECT_NE(c->feedSprite->position(), feedStart);

    s.advance(0.92);  // t = 1.47: the machine shakes
    EXPECT_NE(c->machineSprite->rotation(), 0);
    s.advance(1.0);  // t = 2.47: it has stopped, the printed card waits to slide out
    EXPECT_EQ(c->machineSprite->rotation(), 0);
    const rt::Vec2 ejectStart = c->ejectSprite->position();
    s.advance(1.2);  // t = 3.67
    EXPECT_LT(c->ejectSprite->position().y, ejectStart.y);

    // Brings the time to about 5.17 s, past the change at 5.0, so c points at a replaced scene and
    // is not read after this.
    s.advance(1.5);
    const auto& ev = s.events();
    const long change = indexOf(ev, {shelltest::sceneEvent("GunShootingMiniGame")});
    ASSERT_GE(change, 0);
    EXPECT_EQ(frameOf(ev[static_cast<std::size_t>(change)]) - tapped, 300) << "5.0 s after the tap";
    const long stop = indexOf(ev, {"\"action\":\"stop\""});
    const long swoosh = indexOf(ev, {played("sounds/Swoosh.wav")});
    ASSERT_GE(stop, 0);
    EXPECT_LT(stop, swoosh);
    EXPECT_LT(swoosh, change);
    EXPECT_TRUE(s.host().audio().playingLoops().empty());
}

TEST_F(CardSceneTest, BackDuringPrintingStopsThePrintSoundAndOpensAFreshDressup) {
    print();
    s.advance(2.0);
    ASSERT_FALSE(s.host().audio().playingLoops().empty());
    s.back();
    EXPECT_EQ(s.scene(), "OrvantideDressupScene");
    EXPECT_TRUE(s.host().audio().playingLoops().empty());
    auto* dressup = s.layer<orv::OrvantideDressupScene>();
    ASSERT_NE(dressup, nullptr);
    EXPECT_EQ(dressup->placedCount, 0);
    EXPECT_EQ(dressup->smallItems.size(), 12u);
    // Nothing of the print sequence follows it there.
    s.advance(4);
    // The 2 s before back and the 4 s after it pass the 5 s mark, so a leftover step would have
    // opened the range by now.
    EXPECT_EQ(s.scene(), "OrvantideDressupScene");
}

}  // namespace
