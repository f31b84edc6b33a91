#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "Level2TestSupport.h"
#include "game/level2/OrvantideDressupScene.h"

namespace {

using level2test::played;
using level2test::Screen;
using orv::OrvantideDressupScene;

// Where each piece waits and where it goes on the heroine or the table (screen points).
struct Piece {
    rt::Vec2 from;
    rt::Vec2 to;
};
// Keys are the numbers in the image file names. 7 and 10 have no entry because those two pieces
// stay hidden, so at() throws if a test asks for them.
const std::map<int, Piece> kPieces = {
    {1, {{241, 789}, {403, 387}}}, {2, {{239, 814}, {402, 559}}}, {3, {{61, 300}, {208, 548}}},
    {4, {{81, 785}, {409, 831}}},  {5, {{602, 629}, {547, 252}}}, {6, {{86, 430}, {401, 246}}},
    {8, {{70, 695}, {140, 244}}},  {9, {{588, 570}, {246, 188}}}, {11, {{139, 586}, {463, 174}}},
    {12, {{70, 537}, {403, 736}}},
};
// The uniform first, the shirt (on top of the pile) before the trousers, then the gear.
const int kOrder[] = {2, 1, 3, 4, 5, 6, 8, 9, 11, 12};
const rt::Vec2 kNext{580, 781};
// Where the two folded uniform pieces overlap, and a point of the trousers clear of the shirt.
const rt::Vec2 kPileTop{239, 814};
// 24 points below the middle of the trousers at (241, 789). A touch at kPileTop picks the shirt
// instead, because the shirt lies on top.
const rt::Vec2 kTrousersOnly{241, 765};

// Opens the scene anew for each test. The pointer d is set only after the launch has been checked,
// and it belongs to the running scene, so it must not be used once a test has left that scene.
class DressupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.launched()) << s.error();
        d = s.layer<OrvantideDressupScene>();
        ASSERT_NE(d, nullptr);
        s.frame(1);
    }
    // Looks the sprite up by its image name, which also works for a hidden one. Tests can
    // therefore still ask about a piece after it was placed and dropped from smallItems.
    rt::Sprite* small(int k) {
        return s.findSprite("dressupscene/small/" + std::to_string(k) + ".png");
    }
    rt::Sprite* big(int k) {
        return s.findSprite("dressupscene/big/" + std::to_string(k) + ".png");
    }
    // Picks the piece up, carries it in a few steps onto its place and lets go, then waits out
    // the lock that follows a placement.
    void place(int k) {
        const Piece& p = kPieces.at(k);
        s.down(p.from);
        // Quarter steps, the last landing exactly on p.to. Piece 1 goes from (241, 789) by (40.5,
        // -100.5) a step, so its first stop is (281.5, 688.5). Without the cast, i / 4 would be 0
        // until the last step.
        for (int i = 1; i <= 4; ++i) s.move(p.from + (p.to - p.from) * (static_cast<float>(i) / 4));
        s.up(p.to);
        // Longer than the 0.3 s lock, so the next call to place() is not held back.
        s.advance(0.35);
    }
    // With n = 2 the uniform is complete and the gear can be picked, which is why the gear tests
    // start with placeFirst(2).
    void placeFirst(int n) {
        for (int i = 0; i < n; ++i) place(kOrder[i]);
    }
    float gauge() { return d->gauge.percentage(); }

    Screen s{"OrvantideDressupScene"};
    OrvantideDressupScene* d = nullptr;
};

TEST_F(DressupTest, OpensWithTenPiecesToPlaceTheClothesOnAndTheGearStageHidden) {
    int visible = 0;
    for (int k = 1; k <= OrvantideDressupScene::kItems; ++k) {
        // Adding the bool counts the visible pieces. The loop also covers the hidden 7 and 10, so
        // ten of twelve are expected.
        visible += small(k)->isVisible();
        EXPECT_FALSE(big(k)->isVisible()) << k;
        EXPECT_EQ(small(k)->tag(), k);
    }
    EXPECT_EQ(visible, 10);
    EXPECT_FALSE(small(7)->isVisible());
    EXPECT_FALSE(small(10)->isVisible());
    EXPECT_TRUE(d->clothSprite->isVisible());
    EXPECT_TRUE(d->straightHandSprite->isVisible());
    EXPECT_FALSE(d->actionHandSprite->isVisible());
    EXPECT_TRUE(d->bagClosedSprite->isVisible());
    EXPECT_FALSE(d->gauge.frame()->isVisible());
    EXPECT_FALSE(d->nextButton->isVisible());
    EXPECT_FLOAT_EQ(big(1)->scaleX(), 1.04f);
    EXPECT_EQ(big(1)->localZOrder(), 0);
    EXPECT_EQ(big(5)->localZOrder(), 2);
}

TEST_F(DressupTest, InTheUniformStageOnlyTheUniformCanBePickedAndThePileTopWins) {
    // A few gear pieces stand for the rest. Touching them must neither start a drag nor hide the
    // hand hint, which goes away with the first real pick.
    for (int gear : {3, 4, 5, 12}) {
        s.down(kPieces.at(gear).from);
        EXPECT_FALSE(d->dragging) << gear;
        EXPECT_NE(d->pickedItem, small(gear));
        s.up(kPieces.at(gear).from);
    }
    EXPECT_TRUE(d->handHint->isVisible());

    s.down(kPileTop);
    EXPECT_TRUE(d->dragging);
    EXPECT_EQ(d->pickedTag, 2);
    // A held piece is raised to order 10 so that it is drawn over the others, and it drops back to
    // 0 on release.
    EXPECT_EQ(small(2)->localZOrder(), 10);
    EXPECT_FALSE(d->handHint->isVisible());
    s.up(kPileTop);
    EXPECT_EQ(small(2)->localZOrder(), 0);

    s.down(kTrousersOnly);
    EXPECT_EQ(d->pickedTag, 1);
    s.up(kTrousersOnly);
}

TEST_F(DressupTest, APieceIsPlacedWhileStillHeldAsSoonAsItTouchesItsPlace) {
    s.down(kPieces.at(2).from);
    s.move(kPieces.at(2).to);
    // No release has been sent yet, so it is the move alone that places the piece.
    EXPECT_TRUE(big(2)->isVisible());
    EXPECT_FALSE(small(2)->isVisible());
    EXPECT_EQ(d->placedCount, 1);
    // One of twelve entries has left each list. The gauge stays at 0 because the uniform does not
    // count towards it.
    EXPECT_EQ(d->smallItems.size(), 11u);
    EXPECT_EQ(d->bigItems.size(), 11u);
    EXPECT_EQ(s.count({played("sounds/Swoosh.wav")}), 1u);
    EXPECT_FLOAT_EQ(gauge(), 0);
}

TEST_F(DressupTest, AWrongDropPlacesNothingAndSlidesBackInATenthOfASecond) {
    placeFirst(2);
    // The walkie-talkie dropped where the handcuffs go.
    const rt::Vec2 home = small(5)->position();
    s.down(kPieces.at(5).from);
    s.move(kPieces.at(6).to);
    EXPECT_FALSE(big(5)->isVisible());
    EXPECT_FALSE(big(6)->isVisible());
    s.up(kPieces.at(6).to);
    // Read right after the release, while the slide back is still running. Six frames at 60 a
    // second are the tenth of a second it takes.
    EXPECT_NE(small(5)->position(), home);
    s.frame(6);
    EXPECT_EQ(small(5)->position(), home);
    EXPECT_TRUE(small(5)->isVisible());
    EXPECT_EQ(d->placedCount, 2);
}

TEST_F(DressupTest, APieceCaughtAgainWhileSlidingBackStillReturnsToItsPlace) {
    placeFirst(2);
    const rt::Vec2 home = small(8)->position();
    const rt::Vec2 wrong{320, 480};
    s.down(home);
    s.move(wrong);
    s.up(wrong);
    // Stops the slide part of the way, so that the second pick starts from a point that is not the
    // piece's home.
    s.frame(2);
    const rt::Vec2 halfWay = small(8)->position();
    ASSERT_NE(halfWay, home);
    s.down(halfWay);
    EXPECT_TRUE(d->dragging);
    s.move(wrong);
    s.up(wrong);
    s.frame(7);
    // The way back must lead to the original place. Taking the pick-up point as home would leave
    // the piece at halfWay.
    EXPECT_EQ(small(8)->position(), home);
}

TEST_F(DressupTest, NoSecondPlacementWithinThreeTenthsOfASecond) {
    placeFirst(2);
    s.down(kPieces.at(3).from);
    s.move(kPieces.at(3).to);
    ASSERT_TRUE(big(3)->isVisible());
    s.up(kPieces.at(3).to);
    // The cap reaches its place at once, but the lock holds it back until 0.3 s have passed.
    s.down(kPieces.at(4).from);
    s.move(kPieces.at(4).to);
    EXPECT_FALSE(big(4)->isVisible());
    s.frame(14);
    // The cap already lies on its place, so another move is sent after each wait to have the
    // placement tried again.
    s.move(kPieces.at(4).to);
    EXPECT_FALSE(big(4)->isVisible()) << "still inside the lock";
    s.frame(2);
    s.move(kPieces.at(4).to);
    EXPECT_TRUE(big(4)->isVisible());
}

TEST_F(DressupTest, PuttingOnTheUniformChangesHerArmsClothesAndBagAndShowsTheOutlines) {
    placeFirst(1);
    EXPECT_TRUE(d->clothSprite->isVisible());
    // Marked after the shirt, so that only sounds caused by the trousers are counted below.
    const std::size_t mark = s.mark();
    place(1);
    EXPECT_FALSE(d->clothSprite->isVisible());
    EXPECT_FALSE(d->straightHandSprite->isVisible());
    EXPECT_TRUE(d->actionHandSprite->isVisible());
    EXPECT_TRUE(d->actionHand2Sprite->isVisible());
    EXPECT_TRUE(d->gauge.frame()->isVisible());
    EXPECT_FALSE(d->bagClosedSprite->isVisible());
    EXPECT_TRUE(d->bagOpenSprite->isVisible());
    for (rt::Sprite* outline : {d->bagTarget, d->capTarget, d->batonTarget, d->targetOneSprite})
        EXPECT_TRUE(outline->isVisible());
    EXPECT_EQ(d->hairSprite->localZOrder(), 10);
    EXPECT_EQ(d->capTarget->localZOrder(), 10);
    EXPECT_EQ(s.countSince(mark, played("sounds/sparkle.wav")), 1u);
    EXPECT_FLOAT_EQ(gauge(), 0);
}

TEST_F(DressupTest, TheBagOutlineGoesWhenTheHandcuffsArePackedAndNotBefore) {
    placeFirst(2);
    for (int k : {3, 4, 5}) {
        place(k);
        EXPECT_TRUE(d->bagTarget->isVisible()) << k;
    }
    place(6);
    EXPECT_FALSE(d->bagTarget->isVisible());
    for (int k : {8, 9, 11, 12}) place(k);
    EXPECT_TRUE(d->nextButton->isVisible());
    EXPECT_FALSE(d->bagTarget->isVisible());
}

// A small finger needs a box of 80 x 80, which the smallest pieces (the walkie-talkie, the
// notebook and the glasses) get from a clear margin; where boxes overlap the later piece is
// taken, so each piece must keep at least half of its box out of the boxes of the pieces after it.
TEST_F(DressupTest, EveryPieceOnOfferIsBigEnoughToTouchAndMostlyItsOwn) {
    for (int k : {5, 9, 12}) {
        EXPECT_GE(small(k)->boundingBox().size.width, 80) << k;
        EXPECT_GE(small(k)->boundingBox().size.height, 80) << k;
    }
    auto overlap = [](const rt::Rect& a, const rt::Rect& b) {
        const float w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
        const float h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
        return w > 0 && h > 0 ? w * h : 0.0f;
    };
    for (const auto& [k, piece] : kPieces) {
        // The folded shirt lies on the trousers by design; the pile test checks the band below it.
        if (k == 1) continue;
        const rt::Rect box = small(k)->boundingBox();
        float taken = 0;
        for (const auto& [later, unused] : kPieces)
            if (later > k) taken += overlap(box, small(later)->boundingBox());
        EXPECT_LE(taken, box.size.width * box.size.height / 2) << k;
    }
}

TEST_F(DressupTest, TheBatonBringsTheHoldingHandAndTheCapSitsAboveTheHair) {
    placeFirst(2);
    place(3);
    EXPECT_TRUE(d->holdingHandSprite->isVisible());
    EXPECT_EQ(d->holdingHandSprite->localZOrder(), 10);
    place(4);
    EXPECT_EQ(big(4)->localZOrder(), 10);
    // Two gear pieces at 12.5 each.
    EXPECT_FLOAT_EQ(gauge(), 25);
}

TEST_F(DressupTest, EachGearPieceAddsAnEighthAndTheTenthShowsTheNextButton) {
    placeFirst(2);
    for (int i = 2; i < 10; ++i) {
        EXPECT_FALSE(d->nextButton->isVisible());
        // The hidden next button is not hit-tested.
        s.tap(kNext);
        ASSERT_EQ(s.scene(), "OrvantideDressupScene");
        place(kOrder[i]);
        // The index starts at 2 because the uniform adds nothing: i = 2 gives 12.5 and i = 9 gives
        // 100.
        EXPECT_FLOAT_EQ(gauge(), 12.5f * static_cast<float>(i - 1));
    }
    EXPECT_FLOAT_EQ(gauge(), 100);
    EXPECT_TRUE(d->nextButton->isVisible());
    // What remains are the hidden pieces 7 and 10, so the game has to end with the list not empty.
    EXPECT_EQ(d->smallItems.size(), 2u);
    EXPECT_EQ(s.count({played("sounds/sparkle.wav")}), 2u);
    // The two hidden pieces are never offered, even now.
    s.down(small(7)->position());
    EXPECT_FALSE(d->dragging);
    s.up(small(7)->position());

    const std::size_t mark = s.mark();
    s.tap(kNext);
    EXPECT_EQ(s.scene(), "CardScene");
    EXPECT_EQ(s.countSince(mark, played("sounds/click.mp3")), 1u);
}

TEST(DressupBackTest, ReturnsToTheMapAtAnyStageAndSavesNothing) {
    // Nothing placed, the uniform on, and everything on. Each round needs its own screen because
    // back leaves the scene.
    for (int placed : {0, 2, 10}) {
        Screen fresh{"OrvantideDressupScene"};
        fresh.frame(1);
        for (int i = 0; i < placed; ++i) {
            const Piece& p = kPieces.at(kOrder[i]);
            fresh.down(p.from);
            fresh.move(p.to);
            fresh.up(p.to);
            fresh.advance(0.35);
        }
        ASSERT_EQ(fresh.layer<OrvantideDressupScene>()->placedCount, placed);
        fresh.back();
        EXPECT_EQ(fresh.scene(), "SelectionScene") << placed;
        // No store event at all may be logged, even after all ten pieces were placed.
        EXPECT_TRUE(fresh.storeEvents().empty()) << placed;
    }
}

}  // namespace
