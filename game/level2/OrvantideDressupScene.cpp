/*
 * Runs a drag-and-drop dressing screen and tracks its progress. init() fills two parallel lists:
 * small pictures to drag, and hidden big ones that already sit where they will appear and serve as
 * drop zones. A touch goes through pick(), each move tests the held piece against the big picture
 * with the same tag, and place() swaps the two and takes the pair off both lists. placedCount
 * decides which pieces may be taken and when changeStage() runs, while the length of smallItems
 * decides when the next button appears. Both lists must be filled and erased in step, since
 * place() uses one index for both.
 */
#include "game/level2/OrvantideDressupScene.h"

#include <string>

#include "game/kit/DraggableTool.h"

namespace orv {

namespace {

// small is where a piece lies to be picked up, big is where its full picture appears. Both are
// fractions of the screen: item 3 starts at about (0.095, 0.313) and ends at about (0.325, 0.571),
// the very spot batonTarget marks.
struct ItemPlace {
    Frac small;
    Frac big;
};
// Index k - 1 is item k. Items 7 and 10 stay hidden: they are never placed.
constexpr ItemPlace kItemPlaces[OrvantideDressupScene::kItems] = {
    {{0.376563f, 0.832291f}, {0.629687f, 0.403124f}},
    {{0.373437f, 0.847917f}, {0.628124f, 0.582292f}},
    {{0.095312f, 0.3125f}, {0.325f, 0.570834f}},
    {{0.126563f, 0.817708f}, {0.639063f, 0.865625f}},
    {{0.940625f, 0.655208f}, {0.854688f, 0.2625f}},
    {{0.134375f, 0.447917f}, {0.626562f, 0.25625f}},
    {{0.209375f, 0.722917f}, {0.4f, 0.265625f}},
    {{0.109375f, 0.723958f}, {0.21875f, 0.254166f}},
    {{0.91875f, 0.59375f}, {0.384375f, 0.195833f}},
    {{0.979688f, 0.579167f}, {0.417188f, 0.246875f}},
    {{0.217187f, 0.610417f}, {0.723437f, 0.18125f}},
    {{0.109375f, 0.559375f}, {0.629687f, 0.766667f}},
};

// Serves both as a count and as a tag limit: tags 1 and 2 are the uniform, so until placedCount
// reaches 2, pick() and nextHint() pass over every higher tag.
constexpr int kUniformPieces = 2;
// These are tags, not list indexes. Indexes shift as placed pairs are erased, so place() tells its
// special cases apart by tag.
constexpr int kBaton = 3;
constexpr int kCap = 4;
// The handcuffs rest on the bag's rim, inside the bag outline: once they are there it has shown
// its place.
constexpr int kHandcuffs = 6;
// Above the z of 0 to 2 that the pictures start with, and below the gauge at 13 and the star burst
// at 100.
constexpr int kLiftedZ = 10;
// Seconds after a placement in which no other piece can match. The gauge step is given the same
// value.
constexpr float kPlacementLock = 0.3f;
// Eight visible pieces follow the uniform (12 less 2 hidden less 2 uniform), and 8 x 12.5 = 100,
// so the last piece completes the gauge. Another number of visible pieces needs another step.
constexpr float kGaugeStep = 12.5f;
// The two hidden items are all that is left once every visible piece is on.
constexpr std::size_t kLeftWhenDone = 2;
// The hand's row in kProps starts at this point too, so the first pass of the loop in init()
// begins where the later ones do.
constexpr Frac kHintFrom{0.457812f, 0.809375f};
constexpr Frac kHintTo{0.69375f, 0.525f};

// Takes the tag, counted from 1, not an array index. pick() skips invisible pictures, so these two
// pairs stay in the lists to the end, which kLeftWhenDone relies on.
bool isHiddenItem(int k) {
    return k == 7 || k == 10;
}

// The outlines and the open bag wait for changeStage(), the next button for the last placement. At
// z 1 the bag lies over the trousers (z 0) and under the other big pictures (z 2).
constexpr NodeRow kProps[] = {
    {.member = &OrvantideDressupScene::bagOpenSprite,
     .image = "dressupscene/bag-open.png",
     .at = frac(0.542188f, 0.223959f),
     .z = 1,
     .visible = false},
    {.member = &OrvantideDressupScene::bagClosedSprite,
     .image = "dressupscene/bag-closed.png",
     .at = frac(0.542188f, 0.22f),
     .z = 1},
    {.member = &OrvantideDressupScene::bagTarget,
     .image = "dressupscene/target/bag.png",
     .at = frac(0.548437f, 0.244792f),
     .z = 1,
     .visible = false},
    {.member = &OrvantideDressupScene::capTarget,
     .image = "dressupscene/target/cap-target.png",
     .at = frac(0.634375f, 0.865625f),
     .visible = false},
    {.member = &OrvantideDressupScene::batonTarget,
     .image = "dressupscene/target/danda.png",
     .at = frac(0.325f, 0.570834f),
     .visible = false},
    {.member = &OrvantideDressupScene::targetOneSprite,
     .image = "dressupscene/target/1.png",
     .at = frac(0.63125f, 0.765625f),
     .visible = false},
    {.member = &OrvantideDressupScene::handHint, .image = "common/hand.png", .at = kHintFrom},
    {.member = &OrvantideDressupScene::nextButton,
     .image = "common/next.png",
     .at = frac(0.90625f, 0.813542f),
     .visible = false,
     .motion = motion::pulse(0.9f, 1.0f, 0.5f)},
};

// Every piece fills the body's frame, so each sits at the body's centre in its own space.
constexpr Frac kCentre{0.5f, 0.5f};
// The hair and the holding hand hang from the scene and not from the body, so that their z can
// later be raised past the big pictures, which are children of the scene as well.
constexpr NodeRow kCharacter[] = {
    {.member = &OrvantideDressupScene::bodySprite,
     .image = "cleaningscene/character/body.png",
     .at = kCentre},
    {.member = &OrvantideDressupScene::clothSprite,
     .image = "cleaningscene/character/cloth.png",
     .parent = &OrvantideDressupScene::bodySprite,
     .at = kCentre},
    {.member = &OrvantideDressupScene::straightHandSprite,
     .image = "cleaningscene/character/straight-hand.png",
     .parent = &OrvantideDressupScene::bodySprite,
     .at = kCentre},
    {.member = &OrvantideDressupScene::actionHandSprite,
     .image = "cleaningscene/character/action-hand.png",
     .parent = &OrvantideDressupScene::bodySprite,
     .at = kCentre,
     .visible = false},
    {.member = &OrvantideDressupScene::actionHand2Sprite,
     .image = "cleaningscene/character/action-hand2.png",
     .parent = &OrvantideDressupScene::actionHandSprite,
     .at = kCentre},
    {.member = &OrvantideDressupScene::eyeBallSprite,
     .image = "cleaningscene/character/eye-ball.png",
     .parent = &OrvantideDressupScene::bodySprite,
     .at = kCentre},
    {.member = &OrvantideDressupScene::eyeCloseSprite,
     .image = "cleaningscene/character/eye-close.png",
     .parent = &OrvantideDressupScene::bodySprite,
     .at = frac(0.628125f, 0.770833f),
     .motion = motion::blink(3.0f, 0.5f, 0.1f)},
    {.member = &OrvantideDressupScene::hairSprite,
     .image = "cleaningscene/character/hair.png",
     .at = kCentre},
    {.member = &OrvantideDressupScene::lipsSprite,
     .image = "cleaningscene/character/lips.png",
     .parent = &OrvantideDressupScene::bodySprite,
     .at = kCentre},
    {.member = &OrvantideDressupScene::holdingHandSprite,
     .image = "dressupscene/hand.png",
     .at = frac(0.425f, 0.590625f),
     .visible = false},
};

}  // namespace

bool OrvantideDressupScene::init() {
    if (!initLayer()) return false;
    placedCount = 0;

    // Nodes of equal z are drawn in the order they are added, so the background comes first, and
    // the table, added after the character, covers her where they overlap.
    addNode({.member = &OrvantideDressupScene::backgroundSprite,
             .image = "dressupscene/bg.png",
             .at = frac(0.5f, 0.5f)});
    SetCharacter();
    addNode({.member = &OrvantideDressupScene::tableSprite,
             .image = "dressupscene/tabel.png",
             .at = frac(0.5f, 0.101042f)});

    smallItems.reserve(kItems);
    bigItems.reserve(kItems);
    for (int k = 1; k <= kItems; ++k) {
        const std::string image = "dressupscene/small/" + std::to_string(k) + ".png";
        // The tag keeps the item number after the lists have shrunk: with item 1 placed, item 2
        // moves to index 0 but still has tag 2.
        smallItems.push_back(addNode({.image = image.c_str(),
                                      .at = kItemPlaces[k - 1].small,
                                      .visible = !isHiddenItem(k),
                                      .tag = k}));
    }
    for (int k = 1; k <= kItems; ++k) {
        const std::string image = "dressupscene/big/" + std::to_string(k) + ".png";
        // Invisible but already at its final place, because onTouchesMoved() measures the drop
        // against its box.
        bigItems.push_back(addNode({.image = image.c_str(),
                                    .at = kItemPlaces[k - 1].big,
                                    .z = k == 1 ? 0 : 2,
                                    .visible = false,
                                    .tag = k}));
    }
    // The trousers are drawn a little narrower than the legs they cover.
    bigItems[0]->setScaleX(1.04f);

    // handHint, nextButton and the outlines are null until this call fills them, so it has to come
    // before the action below and before touches are let in.
    addNodes(kProps);
    handHint->runAction(rt::forever(rt::seq(rt::moveTo(1.0f, rel(kHintTo.fx, kHintTo.fy)),
                                            rt::moveTo(0, rel(kHintFrom.fx, kHintFrom.fy)))));

    createProgressBar();
    starParticle.create(this, {.at = rel(0.5f, 0.5f), .z = 100, .scale = 3});

    matchEnabled = true;
    enableTouchAndBack();
    return true;
}

void OrvantideDressupScene::SetCharacter() {
    addNodes(kCharacter);
}

void OrvantideDressupScene::createProgressBar() {
    // offScreen and onScreen are the same point, so this gauge never slides in. It is created
    // hidden, and changeStage() shows its frame where it stands.
    gauge.create(this, {.frameImage = "common/barbg.png",
                        .fillImage = "common/bar.png",
                        .offScreen = rel(0.500521f, 0.038021f),
                        .onScreen = rel(0.500521f, 0.038021f),
                        .z = 13,
                        .scale = 1.5f,
                        .rotation = 90,
                        .fillOffset = {20, 125},
                        .visible = false});
}

void OrvantideDressupScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    const rt::Vec2 p = touchPoint(touches);
    if (nextButton->isVisible() && hitTest(nextButton, p)) {
        leave(kNext, Transition::Fade, kWithClick);
        return;
    }
    pick(p);
}

void OrvantideDressupScene::pick(rt::Vec2 p) {
    const bool uniformStage = placedCount < kUniformPieces;
    for (rt::Sprite* item : smallItems) {
        if (!item->isVisible() || !hitTest(item, p)) continue;
        // Gear touched too early is passed over: with only item 1 placed, placedCount is 1 and tag
        // 2 alone can be taken.
        if (uniformStage && item->tag() > kUniformPieces) continue;
        // A piece caught again while it slides back keeps the home it is sliding to, so it
        // never ends up stranded half way.
        const bool slidingHome = item == pickedItem && item->numberOfRunningActions() > 0;
        // The last candidate wins: where two pieces overlap, the one drawn on top is taken.
        pickedItem = item;
        pickedTag = item->tag();
        if (!slidingHome) pickedHome = item->position();
    }
    if (pickedItem == nullptr || !hitTest(pickedItem, p)) return;
    // A piece caught while it slides back must not be pulled by that slide as well.
    pickedItem->stopAllActions();
    // The move and release handlers do nothing unless this is set, so a touch that hits no piece
    // drags nothing.
    dragging = true;
    // The first successful pick ends the pointing hand for good, which also lets nextHint() begin
    // to answer.
    handHint->stopAllActions();
    handHint->setVisible(false);
    pickedItem->setLocalZOrder(kLiftedZ);
}

void OrvantideDressupScene::onTouchesMoved(const std::vector<rt::Touch*>& touches) {
    if (!dragging) return;
    pickedItem->setPosition(touchPoint(touches));
    if (!matchEnabled) return;
    // A piece already placed has no big picture left in the list, so the rest of its drag matches
    // nothing.
    for (std::size_t i = 0; i < bigItems.size(); ++i) {
        if (bigItems[i]->tag() != pickedTag) continue;
        // The big picture is still hidden: its box is the drop zone.
        if (DraggableTool::overlaps(pickedItem, bigItems[i])) place(i);
        // Tags are unique, and place() has just erased an entry from the list being walked, so the
        // loop must end here.
        return;
    }
}

void OrvantideDressupScene::place(std::size_t index) {
    rt::Sprite* big = bigItems[index];
    matchEnabled = false;
    // Matching opens again after 0.3 s. nextHint() gives no drag hint during that time either.
    runAction(rt::seq(rt::delay(kPlacementLock), rt::call([this] { EnableFlagTouch(); })));
    if (pickedTag == kBaton) {
        holdingHandSprite->setVisible(true);
        holdingHandSprite->setLocalZOrder(kLiftedZ);
    } else if (pickedTag == kCap) {
        // changeStage() has raised the hair, so at its own z of 2 the cap would be drawn
        // underneath it.
        big->setLocalZOrder(kLiftedZ);
    } else if (pickedTag == kHandcuffs) {
        bagTarget->setVisible(false);
    }
    big->setVisible(true);
    pickedItem->setVisible(false);
    // Only pointers leave the lists. The big picture stays on screen, and pickedItem still names
    // the hidden small one, which onTouchesEnded() goes on to use.
    bigItems.erase(bigItems.begin() + static_cast<long>(index));
    smallItems.erase(smallItems.begin() + static_cast<long>(index));
    playEffect("sounds/Swoosh.wav");
    // Tested before placedCount goes up: the uniform pieces come here with 0 and 1 and leave the
    // gauge alone, and the first piece of gear comes with 2 and moves it.
    if (placedCount >= kUniformPieces) gauge.stepOver(kGaugeStep, kPlacementLock);

    ++placedCount;
    if (placedCount == kUniformPieces) changeStage();
    if (smallItems.size() == kLeftWhenDone) {
        starParticle.burst();
        nextButton->setVisible(true);
    }
}

void OrvantideDressupScene::changeStage() {
    starParticle.burst();
    straightHandSprite->setVisible(false);
    actionHandSprite->setVisible(true);
    gauge.frame()->setVisible(true);
    clothSprite->setVisible(false);
    bagTarget->setVisible(true);
    bagClosedSprite->setVisible(false);
    bagOpenSprite->setVisible(true);
    targetOneSprite->setVisible(true);
    batonTarget->setVisible(true);
    capTarget->setVisible(true);
    // The hair goes over the uniform collar, and the cap outline over the hair.
    hairSprite->setLocalZOrder(kLiftedZ);
    capTarget->setLocalZOrder(kLiftedZ);
}

void OrvantideDressupScene::onTouchesEnded(const std::vector<rt::Touch*>& /*touches*/) {
    if (!dragging) return;
    dragging = false;
    pickedItem->setLocalZOrder(0);
    // While this slide runs, pick() can tell that the piece is on its way back and keeps
    // pickedHome instead of taking a point half way.
    pickedItem->runAction(rt::moveTo(0.1f, pickedHome));
}

void OrvantideDressupScene::onBackPressed() {
    leave("SelectionScene", Transition::Direct);
}

// The first piece that can be put on now, dragged to the place its big picture will show; the
// scene's own pointing hand at the start says the same, so this one waits for it to go.
Hint OrvantideDressupScene::nextHint() const {
    if (nextButton->isVisible()) return Hint::tap(nextButton);
    if (handHint->isVisible() || !matchEnabled) return Hint::none();
    const bool uniformStage = placedCount < kUniformPieces;
    for (std::size_t i = 0; i < smallItems.size() && i < bigItems.size(); ++i) {
        const rt::Sprite* item = smallItems[i];
        // The same conditions as in pick(), so the hint never points at a piece that cannot be
        // taken yet.
        if (!item->isVisible() || (uniformStage && item->tag() > kUniformPieces)) continue;
        if (bigItems[i]->tag() == item->tag()) return Hint::drag(item, bigItems[i]);
    }
    return Hint::none();
}

}  // namespace orv
