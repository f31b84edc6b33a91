/*
 * Feeds small tables of node rows to the probe layer and inspects the sprites that come out. The
 * first test covers the fields, parent links between rows and drawing order; the second covers a
 * row that hangs on an existing node and is reached through the return value. Rows are built from
 * top to bottom, which is what lets a later row use a sprite made by an earlier one.
 */
#include "KitProbe.h"
#include "game/kit/NodeTable.h"

namespace {

using kittest::KitTest;
using orv::frac;

TEST_F(KitTest, NodeRowsBuildInOrderWithEveryFieldApplied) {
    rt::Sprite* card = nullptr;
    rt::Sprite* button = nullptr;
    rt::Sprite* box = nullptr;
    rt::Sprite* first = nullptr;
    rt::Sprite* second = nullptr;
    // The second row passes the address of card and not its value: card is still null while this
    // list is being put together, and is filled in when its own row is built. Swapping those two
    // rows would leave the button without its parent.
    probe->addNodes({
        {.member = &card,
         .image = "common/next.png",
         .at = frac(0.5f, 0.25f),
         .z = 3,
         .scale = 0,
         .opacity = 200},
        // Hangs on the row above, in the card's own space.
        {.member = &button,
         .image = "common/next.png",
         .parent = &card,
         .at = {93, 100},
         .z = 1,
         .visible = false,
         .anchor = {0, 0.5f},
         .flipX = true,
         .tag = 7,
         .rotation = 90},
        {.member = &box, .size = {100, 80}, .at = {300, 400}, .z = 20, .visible = false},
        {.member = &first, .image = "common/next.png", .at = {10, 10}, .z = 5},
        {.member = &second, .image = "common/next.png", .at = {10, 10}, .z = 5},
    });
    // Stops here if a row left its pointer null, since the checks below dereference all five.
    ASSERT_TRUE(card && button && box && first && second);

    EXPECT_EQ(card->parent(), probe);
    // A fraction is taken of the 640 by 960 window: 0.5 * 640 = 320 and 0.25 * 960 = 240.
    EXPECT_EQ(card->position(), (rt::Vec2{320, 240}));
    EXPECT_EQ(card->localZOrder(), 3);
    EXPECT_EQ(card->scale(), 0);
    EXPECT_EQ(card->opacity(), 200);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->tag(), -1) << "a row sets a tag only when it names one";

    EXPECT_EQ(button->parent(), card);
    // Plain coordinates are stored as given, in the card's units; the card's scale of 0 does not
    // alter them.
    EXPECT_EQ(button->position(), (rt::Vec2{93, 100}));
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->anchorPoint(), (rt::Vec2{0, 0.5f}));
    EXPECT_TRUE(button->isFlippedX());
    EXPECT_EQ(button->tag(), 7);
    EXPECT_EQ(button->rotation(), 90);

    // A picture-less box: its hit area is the size given, around its position.
    EXPECT_EQ(box->texture(), nullptr);
    // The box of 100 by 80 around (300, 400) spans x 250 to 350 and y 360 to 440, so this point is
    // just inside and the next just outside. It hits although the row made the box invisible:
    // hitTest looks at the area alone.
    EXPECT_TRUE(orv::GameLayer::hitTest(box, {349, 439}));
    EXPECT_FALSE(orv::GameLayer::hitTest(box, {351, 400}));

    // Equal z-orders draw in table order.
    const auto& kids = probe->children();
    // The list size stands for "not found", so a missing first sprite makes the comparison fail.
    std::size_t at1 = kids.size(), at2 = kids.size();
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (kids[i].get() == first) at1 = i;
        if (kids[i].get() == second) at2 = i;
    }
    EXPECT_LT(at1, at2);
}

TEST_F(KitTest, ARowWithAParentNodeOrNoMemberStillBuilds) {
    rt::Sprite* holder = probe->addSprite("common/next.png", {100, 100}, 0);
    // With no member to fill, the returned pointer to the last sprite built is the way to reach
    // it.
    rt::Sprite* last = probe->addNodes({
        {.image = "common/next.png", .parent = holder, .at = frac(0.1f, 0.1f)},
    });
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->parent(), holder);
    // Still a fraction of the window and not of the holder: 0.1 * 640 = 64 and 0.1 * 960 = 96.
    EXPECT_EQ(last->position(), (rt::Vec2{64, 96}));
}

}  // namespace
