/*
 * Turns rows of node descriptions into live nodes on a running screen, then reads the result back
 * from the scene tree and the event log. Rows reach the builder either as lists that a test passes
 * to the probe, filling local pointers, or as a static table that a screen builds in its own init,
 * filling its members. Rows are handled from top to bottom, so a parent has to stand above the
 * rows that hang on it. A row with an unbuilt parent or a mismatched member still yields a node on
 * the layer, along with a logged error.
 */
#include "KitProbe.h"
#include "game/kit/NodeTable.h"
#include "runtime/scene/Label.h"
#include "runtime/scene/ParticleSystem.h"
#include "runtime/scene/ProgressTimer.h"

namespace {

using kittest::KitTest;
using orv::frac;
using orv::NodeKind;
using orv::NodeRow;

// A screen whose nodes all come from one static table, one row of each kind.
class TableScreen : public kittest::ProbeLayer {
public:
    bool init() {
        // The base init has to succeed first, because it sets up the layer the nodes are added to;
        // if it fails, no row is built.
        if (!ProbeLayer::init()) return false;
        // One table serves any instance of this screen, so it names members by pointer-to-member,
        // not by address. Designated initialisers must follow the order in which NodeRow declares
        // its fields, and the card row must stay above cutter and steam, which name it as their
        // parent.
        static const NodeRow kNodes[] = {
            {.member = &TableScreen::card, .image = "common/next.png", .at = frac(0.5f, 0.5f)},
            {.member = &TableScreen::cutter,
             .frame = "c2.png",
             .atlas = "catscene/catrescuescene/cutter.plist",
             .parent = &TableScreen::card,
             .at = {5, 6},
             .motion = orv::motion::sway(10, 0.3f)},
            {.member = &TableScreen::hitBox, .kind = NodeKind::Box, .size = {40, 20}, .z = 3},
            {.member = &TableScreen::bar,
             .kind = NodeKind::ProgressTimer,
             .image = "common/next.png",
             .at = {100, 700},
             .z = 2,
             .midpoint = {0, 0},
             .barRate = {1, 0},
             .percentage = 30},
            {.member = &TableScreen::score,
             .kind = NodeKind::Label,
             .at = {50, 60},
             .font = "ambulanceminigame/font.fnt",
             .text = "42"},
            {.member = &TableScreen::steam,
             .kind = NodeKind::Particles,
             .image = "particles/steam.plist",
             .parent = &TableScreen::card,
             .anchor = {0.5f, 0},
             .emissionRate = 321,
             .stopped = true},
            {.member = &TableScreen::fire,
             .kind = NodeKind::Particles,
             .at = {1, 2},
             .preset = orv::ParticlePreset::Fire,
             .setup =
                 [](rt::Node& n) { static_cast<rt::ParticleSystem&>(n).settings().duration = 7; }},
            {.member = &TableScreen::button,
             .image = "common/next.png",
             .at = {200, 200},
             .motion = orv::motion::pulse(0.5f, 1, 0.5f)},
        };
        addNodes(kNodes);
        return true;
    }

    // Null until addNodes fills them, which is what the null check in the test relies on.
    rt::Sprite* card = nullptr;
    rt::Sprite* cutter = nullptr;
    rt::Sprite* hitBox = nullptr;
    rt::ProgressTimer* bar = nullptr;
    rt::Label* score = nullptr;
    rt::ParticleSystem* steam = nullptr;
    rt::ParticleSystem* fire = nullptr;
    rt::Sprite* button = nullptr;
};

TEST_F(KitTest, NodeRowsBuildInOrderWithEveryFieldApplied) {
    rt::Sprite* card = nullptr;
    rt::Sprite* button = nullptr;
    rt::Sprite* box = nullptr;
    rt::Sprite* first = nullptr;
    rt::Sprite* second = nullptr;
    // The button's parent is the address of card, not its value: card is still null while this
    // list is put together and has a node only once its own row has been built.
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
    ASSERT_TRUE(card && button && box && first && second);

    EXPECT_EQ(card->parent(), probe);
    // Fractions are taken of a 640 by 960 window: 0.5 * 640 = 320 and 0.25 * 960 = 240.
    EXPECT_EQ(card->position(), (rt::Vec2{320, 240}));
    EXPECT_EQ(card->localZOrder(), 3);
    EXPECT_EQ(card->scale(), 0);
    EXPECT_EQ(card->opacity(), 200);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->tag(), -1) << "a row sets a tag only when it names one";

    EXPECT_EQ(button->parent(), card);
    EXPECT_EQ(button->position(), (rt::Vec2{93, 100}));
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->anchorPoint(), (rt::Vec2{0, 0.5f}));
    EXPECT_TRUE(button->isFlippedX());
    EXPECT_EQ(button->tag(), 7);
    EXPECT_EQ(button->rotation(), 90);

    // A picture-less box: its hit area is the size given, around its position.
    EXPECT_EQ(box->texture(), nullptr);
    // A size of 100 by 80 around (300, 400) spans x 250 to 350 and y 360 to 440, so this point is
    // one unit inside the corner and the next is one unit past the right edge. The box was built
    // hidden and is still hit, so hitTest does not depend on visibility.
    EXPECT_TRUE(orv::GameLayer::hitTest(box, {349, 439}));
    EXPECT_FALSE(orv::GameLayer::hitTest(box, {351, 400}));

    // Equal z-orders draw in table order.
    const auto& kids = probe->children();
    // Starting at kids.size() means "not found", so a missing first node fails the comparison
    // below.
    std::size_t at1 = kids.size(), at2 = kids.size();
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (kids[i].get() == first) at1 = i;
        if (kids[i].get() == second) at2 = i;
    }
    EXPECT_LT(at1, at2);
}

// A parent may also be given as a node that already exists, and a row without a member is
// reachable through the return value of addNodes, which is the last node built.
TEST_F(KitTest, ARowWithAParentNodeOrNoMemberStillBuilds) {
    rt::Sprite* holder = probe->addSprite("common/next.png", {100, 100}, 0);
    rt::Sprite* last = probe->addNodes({
        {.image = "common/next.png", .parent = holder, .at = frac(0.1f, 0.1f)},
    });
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->parent(), holder);
    // Fractions stay fractions of the window even under another parent: 0.1 * 640 = 64 and 0.1 *
    // 960 = 96, applied in the holder's space.
    EXPECT_EQ(last->position(), (rt::Vec2{64, 96}));
}

// The new scene takes over on the next frame, hence the single step before the lookup. From then
// on the fixture's probe still points at the replaced screen, so the checks go through screen
// instead.
TEST_F(KitTest, AStaticTableBuildsEveryKindIntoTheScreensMembers) {
    t.host().director().replaceScene(orv::createScene<TableScreen>());
    t.host().stepFrames(1);
    TableScreen* screen = t.layer<TableScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->card && screen->cutter && screen->hitBox && screen->bar && screen->score &&
                screen->steam && screen->fire && screen->button);

    // The atlas is loaded by the row that needs it; a frame that missed would be the fallback
    // picture with a logged error.
    EXPECT_EQ(screen->cutter->parent(), screen->card);
    EXPECT_EQ(count({"log", "error"}), 0u);
    EXPECT_EQ(screen->hitBox->texture(), nullptr);
    EXPECT_EQ(screen->hitBox->contentSize().width, 40);

    EXPECT_EQ(screen->bar->midpoint(), (rt::Vec2{0, 0}));
    EXPECT_EQ(screen->bar->barChangeRate(), (rt::Vec2{1, 0}));
    EXPECT_EQ(screen->bar->percentage(), 30);
    EXPECT_EQ(screen->bar->localZOrder(), 2);
    EXPECT_EQ(screen->score->string(), "42");

    EXPECT_EQ(screen->steam->parent(), screen->card);
    // The row's emission rate applies even though the system itself comes from a particle file.
    EXPECT_EQ(screen->steam->emissionRate(), 321);
    EXPECT_FALSE(screen->steam->isActive());
    EXPECT_EQ(screen->steam->anchorPoint(), (rt::Vec2{0.5f, 0}));
    EXPECT_TRUE(screen->fire->isActive());
    // The duration comes from the row's setup function, so its change has to survive the Fire
    // preset.
    EXPECT_EQ(screen->fire->settings().duration, 7);
    EXPECT_EQ(screen->fire->anchorPoint(), (rt::Vec2{0, 0}))
        << "a particle system keeps its origin";

    // Starting motions run from the build: the sway about the node's own place, the pulse down.
    const rt::Vec2 home = screen->cutter->position();
    // Only the direction of each change is checked, so the test does not depend on the exact curve
    // of a motion.
    advance(0.15);
    EXPECT_GT(screen->cutter->position().x, home.x);
    EXPECT_LT(screen->button->scale(), 1);
}

// The first row names a pointer that only the second row fills, so it is still null when needed.
// The builder falls back to the layer as parent and does not go back to re-hang the node later.
TEST_F(KitTest, ARowWhoseParentIsNotBuiltYetIsALoggedError) {
    rt::Sprite* later = nullptr;
    rt::Sprite* early = nullptr;
    probe->addNodes({
        {.member = &early, .image = "common/next.png", .parent = &later, .at = {1, 2}},
        {.member = &later, .image = "common/next.png"},
    });
    ASSERT_NE(early, nullptr) << "the row is still built, so the screen holds no null node";
    EXPECT_EQ(early->parent(), probe);
    EXPECT_EQ(count({"log", "error", "parent of common/next.png has not been built"}), 1u);
}

// The mismatch between a Sprite pointer and a Label row compiles, so it is caught while building.
// The member is left null instead of pointing at a node of another type, and the label can be
// reached only through the returned pointer.
TEST_F(KitTest, AMemberThatCannotHoldTheRowsKindIsALoggedErrorAndStaysUnset) {
    rt::Sprite* notALabel = nullptr;
    rt::Node* built = probe->buildNode({.member = &notALabel,
                                        .kind = NodeKind::Label,
                                        .font = "ambulanceminigame/font.fnt",
                                        .text = "7"});
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->parent(), probe);
    EXPECT_EQ(notALabel, nullptr);
    EXPECT_EQ(count({"log", "error", "does not hold its kind of node"}), 1u);
}

}  // namespace
