/*
 * Tests the grown-ups' corner of the main menu through its states: closed, gate, card and confirm.
 * A tap on its button brings up the gate, right answers to its multiplication questions lead to
 * the card, and the card changes settings, opens the privacy page or starts the game over after a
 * second question. Taps go to the real positions of keys and rows, so what covers what is tested
 * too. The fixture launches straight into the menu with progress stored and waits for the opening
 * to end before touching anything.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/app/ProcessState.h"
#include "game/kit/GrownUpCorner.h"
#include "game/kit/GrownUpGate.h"
#include "game/kit/GrownUpSettings.h"
#include "game/shell/MainScene.h"
#include "game/shell/SelectionScene.h"

namespace {

using namespace orv;
using Row = GrownUpCorner::Row;

// After the opening, when every button of the menu is in place.
constexpr double kOpeningSeconds = 10.0;

// boundingBox is in the parent's coordinates, so it is the parent that converts to the screen and
// the node must have one. Using the middle of the box works whatever the node's anchor is.
rt::Vec2 worldMiddle(const rt::Node* node) {
    const rt::Rect box = node->boundingBox();
    return node->parent()->convertToWorldSpace({box.midX(), box.midY()});
}

class GrownUpCornerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.launched()) << t.error();
        t.advance(kOpeningSeconds);
        menu = t.layer<MainScene>();
        ASSERT_NE(menu, nullptr);
        corner = menu->grownUps;
        ASSERT_NE(corner, nullptr);
    }

    void tapKey(int k) { t.tap(worldMiddle(corner->gate().key(k))); }
    // Types the number as a person would: 42 becomes key 4, key 2, then OK. The gate takes two
    // digits at most, so a longer number would be cut short.
    void answer(int number) {
        for (char digit : std::to_string(number)) tapKey(digit - '0');
        tapKey(GrownUpGate::kOkKey);
    }
    // Starts from the closed corner and ends with the card open.
    void passGate() {
        t.tap(worldMiddle(corner->button()));
        ASSERT_EQ(corner->state(), GrownUpCorner::State::Gate);
        // The factors are read afresh for each question, because a right answer brings up the next
        // one.
        for (int q = 0; q < GrownUpGate::kQuestions; ++q)
            answer(corner->gate().questionA() * corner->gate().questionB());
        ASSERT_EQ(corner->state(), GrownUpCorner::State::Card);
    }

    // The comma runs the reset before the presets are made and the host launches. Members are
    // initialised before SetUp, so a reset there would come after the menu was built. The presets
    // function is static because the fixture is still under construction here.
    GameTestHost t{(orv::resetProcessState(), shelltest_presets()), "MainScene"};
    MainScene* menu = nullptr;
    GrownUpCorner* corner = nullptr;

private:
    static std::vector<std::pair<std::string, std::string>> shelltest_presets() {
        // Progress that differs from a new game, so that erasing it can be seen.
        return {{"UserConsent", "true"}, {"level", "3"}, {"level5", "2"}};
    }
};

TEST_F(GrownUpCornerTest, TheGateAsksTwoProductsInWordsAndOnlyTheRightAnswersOpenTheCard) {
    t.tap(worldMiddle(corner->button()));
    ASSERT_EQ(corner->state(), GrownUpCorner::State::Gate);
    for (int q = 0; q < GrownUpGate::kQuestions; ++q) {
        EXPECT_EQ(corner->gate().question(), q);
        EXPECT_GE(corner->gate().questionA(), GrownUpGate::kLowestFactor);
        EXPECT_LE(corner->gate().questionB(), GrownUpGate::kHighestFactor);
        EXPECT_EQ(corner->gate().questionText(),
                  std::string(GrownUpGate::numberWord(corner->gate().questionA())) + " times " +
                      GrownUpGate::numberWord(corner->gate().questionB()) + "?");
        // Three digits do not fit, the erase key takes the last one back, OK on nothing is a slip.
        tapKey(1);
        tapKey(2);
        tapKey(3);
        EXPECT_EQ(corner->gate().typed(), "12");
        // Three erases for two digits: the last one meets an empty field and must do no harm.
        tapKey(GrownUpGate::kEraseKey);
        tapKey(GrownUpGate::kEraseKey);
        tapKey(GrownUpGate::kEraseKey);
        // OK with nothing typed leaves the gate open, unlike a wrong number, which shuts it.
        tapKey(GrownUpGate::kOkKey);
        EXPECT_EQ(corner->state(), GrownUpCorner::State::Gate);
        answer(corner->gate().questionA() * corner->gate().questionB());
    }
    EXPECT_EQ(corner->state(), GrownUpCorner::State::Card);
    EXPECT_EQ(corner->versionText(), "Version 1.0");
}

TEST_F(GrownUpCornerTest, AWrongAnswerTheCloseKeyOrBackShutTheGateAndNothingReachesTheMenu) {
    struct Case {
        const char* how;
        std::function<void()> act;
    };
    // The actions read the question when they run, not when the table is built, since every
    // opening of the gate can ask something else. One too many and one too few both count as
    // wrong, and the second case shows that a right first answer does not excuse a wrong second.
    const Case cases[] = {
        {"wrong answer",
         [&] { answer(corner->gate().questionA() * corner->gate().questionB() + 1); }},
        {"second answer wrong",
         [&] {
             answer(corner->gate().questionA() * corner->gate().questionB());
             answer(corner->gate().questionA() * corner->gate().questionB() - 1);
         }},
        {"close key", [&] { t.tap(worldMiddle(corner->gate().closeKey())); }},
        {"back key", [&] { t.back(); }},
    };
    for (const Case& c : cases) {
        t.tap(worldMiddle(corner->button()));
        ASSERT_EQ(corner->state(), GrownUpCorner::State::Gate) << c.how;
        // The play button lies under the pad: the gate takes the tap and the menu stays.
        t.tap(worldMiddle(menu->playButton));
        EXPECT_EQ(t.layer<MainScene>(), menu) << c.how;
        c.act();
        EXPECT_EQ(corner->state(), GrownUpCorner::State::Closed) << c.how;
        // Gives a late effect time to show, such as a scene change started by the covered play
        // button or a quit popup from the back key.
        t.advance(0.5);
        EXPECT_EQ(t.layer<MainScene>(), menu) << c.how << ": the quit popup or a screen opened";
        EXPECT_FALSE(menu->quitPopupOpen) << c.how;
    }
    // No host call was made in any of the four cases.
    EXPECT_TRUE(t.eventsWith({"\"host\""}).empty());
}

TEST_F(GrownUpCornerTest, TheCardChangesEachSettingAtOnceAndKeepsItsWordsInStep) {
    passGate();
    struct Case {
        Row row;
        const char* before;
        const char* after;
        std::function<bool()> changed;
    };
    // Each row is checked twice after its tap: by the word on the card and by the setting it
    // stands for. The words before the tap are the defaults, so every row is tapped exactly once.
    const Case cases[] = {
        {Row::Music, "ON", "OFF", [&] { return !t.host().audio().musicOn(); }},
        {Row::Sounds, "ON", "OFF", [&] { return !t.host().audio().soundsOn(); }},
        {Row::Hints, "ON", "OFF", [] { return !GrownUpSettings::current().hints; }},
        {Row::Gentle, "OFF", "ON", [] { return GrownUpSettings::current().gentle; }},
        {Row::Fit, "KEEP SHAPE", "STRETCH",
         [] { return GrownUpSettings::current().fit == ScreenFit::Stretch; }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corner->rowValue(c.row), c.before);
        t.tap(worldMiddle(corner->row(c.row)));
        EXPECT_EQ(corner->rowValue(c.row), c.after);
        EXPECT_TRUE(c.changed()) << c.before;
    }
    // Settings only: progress and consent are never written from here.
    EXPECT_TRUE(t.eventsWith({"\"store\"", "\"key\":\"level"}).empty());
    // Searched over the whole log, so the launch must not write these keys either.
    EXPECT_TRUE(t.eventsWith({"\"store\"", "UserConsent"}).empty());

    t.tap(worldMiddle(corner->row(Row::Privacy)));
    // The page opens straight from the card without a second gate, since the gate was passed on
    // the way in.
    EXPECT_EQ(t.eventsWith({"\"host\"", "privacy.html"}).size(), 1u);
    t.tap(worldMiddle(corner->row(Row::Done)));
    EXPECT_EQ(corner->state(), GrownUpCorner::State::Closed);
    EXPECT_EQ(t.layer<MainScene>(), menu);
}

// The web page's mute button turns the sound while the card shows: the card shows it too.
TEST_F(GrownUpCornerTest, TheOpenCardFollowsAMuteButtonPressedMeanwhile) {
    passGate();
    // The gentle row is off by default and lends its colour as the reference for any row that is
    // off.
    const auto offColour = corner->row(Row::Gentle)->color();
    ASSERT_NE(corner->row(Row::Music)->color(), offColour);
    ASSERT_TRUE(t.host().director().hostControls().askMuted(true));
    // One frame is enough for the open card to take over a change made outside it.
    t.advance(1.0 / 60);
    for (const Row r : {Row::Music, Row::Sounds}) {
        EXPECT_EQ(corner->row(r)->color(), offColour);
        EXPECT_EQ(corner->rowValue(r), "OFF");
    }
    ASSERT_TRUE(t.host().director().hostControls().askMuted(false));
    t.advance(1.0 / 60);
    EXPECT_NE(corner->row(Row::Music)->color(), offColour);
}

TEST_F(GrownUpCornerTest, StartOverAsksAgainThenErasesProgressOnlyAndTheMapShowsLevelOne) {
    passGate();
    // Turned off first, so that the test can show below that starting over keeps the settings.
    t.tap(worldMiddle(corner->row(Row::Music)));
    rt::KeyValueStore& store = t.host().rawStore();
    // Neither back nor "no" erases anything.
    t.tap(worldMiddle(corner->row(Row::StartOver)));
    ASSERT_EQ(corner->state(), GrownUpCorner::State::Confirm);
    // Back on the question goes one step, to the card, and does not close the corner.
    t.back();
    EXPECT_EQ(corner->state(), GrownUpCorner::State::Card);
    t.tap(worldMiddle(corner->row(Row::StartOver)));
    t.tap(worldMiddle(corner->keepButton()));
    EXPECT_EQ(corner->state(), GrownUpCorner::State::Card);
    EXPECT_EQ(store.getInt("level"), 3);
    EXPECT_EQ(store.getInt("level5"), 2);

    // From here on the log holds just the erasing, without the earlier write for the music.
    const std::size_t before = t.mark();
    t.tap(worldMiddle(corner->row(Row::StartOver)));
    t.tap(worldMiddle(corner->eraseButton()));
    EXPECT_EQ(corner->state(), GrownUpCorner::State::Card);
    // The default of -1 tells a removed key from one that was set to 0.
    EXPECT_EQ(store.getInt("level", -1), -1);
    EXPECT_EQ(store.getInt("level5", -1), -1);
    EXPECT_TRUE(store.getBool("UserConsent"));
    EXPECT_FALSE(GrownUpSettings::current().music);
    // Only the two progress keys were touched.
    std::vector<std::string> writes;
    // Flush lines are left out because they name no key. What remains must be the two erasures, in
    // this order.
    for (const std::string& line : t.eventsSince(before))
        if (line.find("\"store\"") != std::string::npos &&
            line.find("\"flush\"") == std::string::npos)
            writes.push_back(line);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NE(writes[0].find("\"action\":\"erase\",\"key\":\"level\""), std::string::npos);
    EXPECT_NE(writes[1].find("\"action\":\"erase\",\"key\":\"level5\""), std::string::npos);

    t.tap(worldMiddle(corner->row(Row::Done)));
    MainScene::flagfirst = false;
    t.tap(worldMiddle(menu->playButton));
    t.advance(2);
    auto* map = t.layer<SelectionScene>();
    ASSERT_NE(map, nullptr);
    // With the level key gone the map falls back to the first level, whose button has index 0.
    EXPECT_EQ(map->pulsingLevel, map->levelButtons[0]);
}

TEST(GrownUpCornerClosed, TheMenuPlaysAsBeforeWithTheCornerClosed) {
    // The gear is only a picture until it is tapped: the play button still leads on, the back
    // key still asks to quit, and nothing of the corner shows or sounds.
    orv::resetProcessState();
    // Outside the fixture, with consent but no progress stored, as after a first run.
    GameTestHost t({{"UserConsent", "true"}}, "MainScene");
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(kOpeningSeconds);
    MainScene* menu = t.layer<MainScene>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->grownUps->open());
    EXPECT_TRUE(t.eventsWith({"\"missing_asset\""}).empty());
    t.back();
    t.advance(0.5);
    // The same key that shuts an open gate reaches the menu when the corner is closed.
    EXPECT_TRUE(menu->quitPopupOpen);
}

}  // namespace
