/*
 * Checks how a draggable tool is picked up, follows the finger and is let go, using a real sprite
 * on the probe screen. The fixture attaches the tool to a comb and hangs a target on another
 * sprite; the tests then call the tool directly, without sending touches through the host. Only
 * the slide home needs game time to pass.
 */
#include "KitProbe.h"
#include "game/kit/DraggableTool.h"

namespace {

using kittest::KitTest;
using orv::DraggableTool;

class DraggableToolTest : public KitTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it creates the probe that the sprites are added to.
        KitTest::SetUp();
        comb = probe->addSprite("cleaningscene/comb.png", {100, 500}, 2);
        // 12 is the z order while held; the comb's own is 2, which a drop must restore.
        tool.attach(comb, 12);
        // The target hangs on a moved parent, so only a test in world space finds it.
        shelf = probe->addSprite("common/next.png", {400, 300}, 0);
        zone = shelf->addChild(rt::Sprite::createUntextured(rt::Rect(0, 0, 40, 40)), 0);
        zone->setPosition(20, 20);
    }
    rt::Vec2 zoneOnScreen() const { return shelf->convertToWorldSpace(zone->position()); }

    rt::Sprite* comb = nullptr;
    rt::Sprite* shelf = nullptr;
    rt::Sprite* zone = nullptr;
    DraggableTool tool;
};

TEST_F(DraggableToolTest, IsPickedUpOnlyUnderTheFingerAndWhenVisible) {
    EXPECT_FALSE(tool.grab({300, 800}));
    EXPECT_FALSE(tool.isHeld());
    comb->setVisible(false);
    EXPECT_FALSE(tool.grab({100, 500}));
    comb->setVisible(true);
    EXPECT_TRUE(tool.grab({100, 500}));
    EXPECT_TRUE(tool.isHeld());
    EXPECT_EQ(comb->tag(), DraggableTool::kHeldTag);
    EXPECT_EQ(comb->localZOrder(), 12);
}

TEST_F(DraggableToolTest, FollowsTheFingerOntoATargetAndDropsBackToItsOwnZ) {
    ASSERT_TRUE(tool.grab({100, 500}));
    tool.dragTo({250, 450});
    EXPECT_EQ(comb->position(), (rt::Vec2{250, 450}));
    EXPECT_FALSE(tool.overlaps(zone));
    tool.dragTo(zoneOnScreen());
    EXPECT_TRUE(tool.overlaps(zone));
    tool.drop();
    EXPECT_FALSE(tool.isHeld());
    EXPECT_EQ(comb->tag(), 0);
    EXPECT_EQ(comb->localZOrder(), 2);
    EXPECT_EQ(comb->position(), zoneOnScreen()) << "dropped where it was let go";
    // Not held: the finger no longer moves it.
    tool.dragBy({50, 0});
    EXPECT_EQ(comb->position(), zoneOnScreen());
}

TEST_F(DraggableToolTest, ReturnsHomeAtOnceOrBySliding) {
    ASSERT_TRUE(tool.grab({100, 500}));
    tool.dragBy({30, -40});
    EXPECT_EQ(comb->position(), (rt::Vec2{130, 460}));
    tool.dropHome();
    EXPECT_EQ(comb->position(), (rt::Vec2{100, 500}));

    // Changing the home does not move the comb, so the next grab still finds it at (100, 500).
    tool.setHome({60, 60});
    ASSERT_TRUE(tool.grab({100, 500}));
    tool.dragTo({300, 300});
    tool.slideHome(0.5f);
    EXPECT_FALSE(tool.isHeld());
    // Halfway through the 0.5 second slide the comb must not have arrived; the next 0.3 seconds
    // bring the total to 0.55, just past its end.
    advance(0.25);
    EXPECT_NE(comb->position(), (rt::Vec2{60, 60}));
    advance(0.3);
    EXPECT_EQ(comb->position(), (rt::Vec2{60, 60}));
}

}  // namespace
