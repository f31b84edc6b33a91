#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Level2TestSupport.h"
#include "game/level2/CardScene.h"
#include "game/level2/GunShootingMiniGame.h"
#include "game/level2/OrvantideDressupScene.h"
#include "game/shell/SelectionScene.h"
#include "runtime/qa/Script.h"

namespace {

using level2test::Screen;
using namespace orv;

const rt::Vec2 kLevel2Button{223, 287};
const rt::Vec2 kStart{319, 371};

// A player with level 2 open, from the level map through the three scenes of level 2 (the range
// won) back to the map, driven only by touches and time.
class Level2EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.launched()) << s.error(); }

    void expectScene(const std::string& name) {
        ASSERT_EQ(s.scene(), name) << "at t = " << s.host().time();
    }
    // Each piece from where it lies to the middle of its place, uniform first.
    void dressUp() {
        auto* d = s.layer<OrvantideDressupScene>();
        ASSERT_NE(d, nullptr);
        s.frame(1);
        for (int k : {2, 1, 3, 4, 5, 6, 8, 9, 11, 12}) {
            const rt::Vec2 from =
                s.findSprite("dressupscene/small/" + std::to_string(k) + ".png")->position();
            const rt::Vec2 to =
                s.findSprite("dressupscene/big/" + std::to_string(k) + ".png")->position();
            s.down(k == 1 ? rt::Vec2{from.x, from.y - 30} : from);  // the trousers below the shirt
            s.move(to);
            s.up(to);
            s.advance(0.35);
        }
        ASSERT_TRUE(d->nextButton->isVisible());
        s.tap(d->nextButton->position());
    }
    // Shoots every spot as soon as its board is in place, until the game is over.
    void shootEverySpot() {
        auto* r = s.layer<GunShootingMiniGame>();
        ASSERT_NE(r, nullptr);
        s.advance(1.1);
        s.tap(kStart);
        s.advance(3.3);
        for (int shots = 0; r->gameRunning && shots < 20; ++shots) {
            s.advance(0.6);
            const bool left = r->leftBoard->position().x > 0 && r->leftBoard->position().x < 640;
            rt::Sprite* board = left ? r->leftBoard : r->rightBoard;
            s.tap(board->convertToWorldSpace((left ? r->leftDot : r->rightDot)->position()));
            s.advance(1.5);
        }
        EXPECT_FALSE(r->gameRunning);
    }

    Screen s{"SelectionScene", {{"level", "2"}}};
};

TEST_F(Level2EndToEndTest, DressedPrintedAndTrainedLevelTwoEndsWithLevelThreeOpen) {
    s.advance(1.0);
    s.tap(kLevel2Button);
    s.advance(2.2);
    expectScene("OrvantideDressupScene");
    dressUp();
    expectScene("CardScene");
    s.advance(0.5);
    s.tap({566, 617});
    s.advance(5.1);
    expectScene("GunShootingMiniGame");
    shootEverySpot();
    s.advance(2.5);
    expectScene("SelectionScene");

    auto* map = s.layer<SelectionScene>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Progress::CurrentLevel, 3);
    EXPECT_FALSE(map->locks[2]->isVisible());
    EXPECT_TRUE(map->locks[3]->isVisible());
    EXPECT_EQ(s.host().store().getInt("level"), 3);
    EXPECT_TRUE(s.eventsWith({"missing_asset"}).empty());
    EXPECT_TRUE(s.host().audio().playingLoops().empty());
    const std::vector<std::string> order = {"OrvantideDressupScene", "CardScene",
                                            "GunShootingMiniGame", "SelectionScene"};
    std::size_t from = 0;
    for (const std::string& name : order) {
        const long at = shelltest::indexOf(s.events(), {shelltest::sceneEvent(name)}, from);
        ASSERT_GE(at, 0) << name;
        from = static_cast<std::size_t>(at) + 1;
    }
}

// The QA script of the same playthrough stays true: its expectations hold to its last line.
TEST_F(Level2EndToEndTest, ThePlaythroughScriptRunsToItsEnd) {
    const std::string path =
        std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/playthrough.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    std::vector<rt::qa::Command> script;
    std::string error;
    ASSERT_TRUE(rt::qa::parseScript(text.str(), script, error)) << error;
    EXPECT_EQ(s.host().run(script, error), 0) << error;
    EXPECT_EQ(s.scene(), "SelectionScene");
    EXPECT_EQ(s.host().store().getInt("level"), 3);
    EXPECT_TRUE(s.eventsWith({"missing_asset"}).empty());
}

}  // namespace
