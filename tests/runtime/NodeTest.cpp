#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestDirector.h"
#include "runtime/action/Actions.h"
#include "runtime/scene/Layer.h"
#include "runtime/scene/Sprite.h"

using namespace rt;

namespace {

void expectNear(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.minX(), x, 1e-3);
    EXPECT_NEAR(r.minY(), y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

// Each sprite draws a solid quad whose red channel names it.
Sprite* tagged(Node* parent, std::uint8_t id, int z) {
    auto* s = parent->addChild(Sprite::createUntextured(Rect(0, 0, 4, 4)), z);
    s->setColor({id, 0, 0});
    return s;
}

std::vector<int> drawOrder(rttest::TestDirector& td) {
    td.director.render();
    std::vector<int> ids;
    for (const RenderQuad& q : td.director.renderList().quads()) ids.push_back(q.color.r);
    return ids;
}

}  // namespace

TEST(NodeGeometry, PositiveRotationTurnsClockwiseOnScreen) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Node* node = scene->addChild(Node::create());
    node->setPosition(100, 100);
    node->setRotation(90);
    // A point to the node's right ends up below it when the node turns clockwise.
    expectNear(node->convertToWorldSpace({10, 0}), {100, 90}, "right goes down");
    expectNear(node->convertToWorldSpace({0, 10}), {110, 100}, "up goes right");

    // The drawn quad of a 20 x 10 sprite turned 90 degrees about its centre at (100, 100).
    auto* sprite = scene->addChild(Sprite::createUntextured(Rect(0, 0, 20, 10)));
    sprite->setPosition(100, 100);
    sprite->setRotation(90);
    td.director.render();
    ASSERT_EQ(td.director.renderList().size(), 1u);
    const RenderQuad& q = td.director.renderList().quads()[0];
    expectNear(q.pos[0], {95, 110}, "bottom-left corner");
    expectNear(q.pos[1], {95, 90}, "bottom-right corner");
    expectNear(q.pos[2], {105, 90}, "top-right corner");
    expectNear(q.pos[3], {105, 110}, "top-left corner");
    expectRect(sprite->boundingBox(), 95, 90, 10, 20);
}

TEST(NodeGeometry, BoundingBoxesOfScaledAnchoredRotatedAndNestedNodes) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* scaled = scene->addChild(Sprite::createUntextured(Rect(0, 0, 20, 10)));
    scaled->setAnchorPoint({0, 0});
    scaled->setPosition(10, 10);
    scaled->setScale(2);
    expectRect(scaled->boundingBox(), 10, 10, 40, 20);

    auto* anchored = scene->addChild(Sprite::createUntextured(Rect(0, 0, 20, 10)));
    anchored->setAnchorPoint({1, 1});
    anchored->setPosition(50, 50);
    expectRect(anchored->boundingBox(), 30, 40, 20, 10);

    // 45 degrees: the axis-aligned box of a turned square is wider by sqrt 2.
    auto* turned = scene->addChild(Sprite::createUntextured(Rect(0, 0, 10, 10)));
    turned->setPosition(0, 0);
    turned->setRotation(45);
    const float half = 5 * std::sqrt(2.0f);
    expectRect(turned->boundingBox(), -half, -half, 2 * half, 2 * half);

    // Nested: a child's box is in its parent's space; hit tests convert the touch there first.
    Node* parent = scene->addChild(Node::create());
    parent->setPosition(100, 100);
    parent->setScale(2);
    auto* child = parent->addChild(Sprite::createUntextured(Rect(0, 0, 10, 10)));
    child->setPosition(5, 5);
    expectRect(child->boundingBox(), 0, 0, 10, 10);
    EXPECT_TRUE(child->boundingBox().containsPoint(parent->convertToNodeSpace({119, 119})));
    EXPECT_TRUE(child->boundingBox().containsPoint(parent->convertToNodeSpace({120, 120})))
        << "edges count";
    EXPECT_FALSE(child->boundingBox().containsPoint(parent->convertToNodeSpace({121, 119})));
    EXPECT_FALSE(child->boundingBox().containsPoint({119, 119}))
        << "the world point itself is elsewhere";

    // Hidden nodes keep their boxes.
    child->setVisible(false);
    expectRect(child->boundingBox(), 0, 0, 10, 10);
}

// A node keeps its transform between frames: every property that moves it must be seen at
// once, on a node whose transform was already asked for, as on a fresh one.
TEST(NodeGeometry, EveryPlacingPropertyChangesAKeptTransform) {
    struct Case {
        const char* what;
        void (*change)(Node&);
    };
    const Case cases[] = {
        {"position", [](Node& n) { n.setPosition(7, -3); }},
        {"anchor",
         [](Node& n) {
             n.setAnchorPoint({0.25f, 1});
         }},
        {"content size",
         [](Node& n) {
             n.setContentSize({30, 12});
         }},
        {"scale", [](Node& n) { n.setScale(2.5f); }},
        {"scale x", [](Node& n) { n.setScaleX(-1); }},
        {"scale y", [](Node& n) { n.setScaleY(0.5f); }},
        {"rotation", [](Node& n) { n.setRotation(33); }},
    };
    auto place = [](Node& n) {
        n.setPosition(100, 50);
        n.setContentSize({40, 20});
        n.setAnchorPoint({0.5f, 0.5f});
        n.setRotation(10);
        n.setScale(1.5f);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto kept = Node::create();
        place(*kept);
        const AffineTransform first = kept->nodeToParentTransform();
        c.change(*kept);
        auto fresh = Node::create();
        place(*fresh);
        c.change(*fresh);
        const AffineTransform want = fresh->nodeToParentTransform();
        const AffineTransform got = kept->nodeToParentTransform();
        EXPECT_FALSE(first.a == want.a && first.b == want.b && first.c == want.c &&
                     first.d == want.d && first.tx == want.tx && first.ty == want.ty)
            << "the change moves the node";
        EXPECT_EQ(got.a, want.a);
        EXPECT_EQ(got.b, want.b);
        EXPECT_EQ(got.c, want.c);
        EXPECT_EQ(got.d, want.d);
        EXPECT_EQ(got.tx, want.tx);
        EXPECT_EQ(got.ty, want.ty);
    }
    // A layer's corner placing changes the same kept transform.
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Layer* layer = scene->addChild(Layer::create());
    const Vec2 before = layer->convertToWorldSpace({0, 0});
    layer->setScale(0.5f);
    EXPECT_NE(layer->convertToWorldSpace({0, 0}), before);
}

TEST(NodeGeometry, NothingInsideANodeAtScaleZeroCanBeHit) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Node* popup = scene->addChild(Node::create());
    popup->setContentSize({200, 200});
    popup->setPosition(320, 480);
    auto* button = popup->addChild(Sprite::createUntextured(Rect(0, 0, 200, 200)));
    button->setPosition(100, 100);
    EXPECT_TRUE(button->boundingBox().containsPoint(popup->convertToNodeSpace({320, 480})));
    popup->setScale(0);
    const Vec2 p = popup->convertToNodeSpace({320, 480});
    EXPECT_FALSE(button->boundingBox().containsPoint(p));
    EXPECT_FALSE(Rect(-1e9f, -1e9f, 2e9f, 2e9f).containsPoint(p));
    // Scale 0 on one axis is just as flat.
    popup->setScale(1);
    popup->setScaleY(0);
    EXPECT_FALSE(button->boundingBox().containsPoint(popup->convertToNodeSpace({320, 480})));
}

TEST(NodeGeometry, LayersArePlacedByTheirCornerButScaleAboutTheirCentre) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* layer = scene->addChild(Layer::create());
    expectRect(layer->boundingBox(), 0, 0, 640, 960);
    layer->setPosition(100, 50);
    expectRect(layer->boundingBox(), 100, 50, 640, 960);
    layer->setPosition(0, 0);
    layer->setScale(0.5f);
    expectRect(layer->boundingBox(), 160, 240, 320, 480);
    Node* child = layer->addChild(Node::create());
    child->setPosition(0, 0);
    expectNear(child->convertToWorldSpace({0, 0}), {160, 240}, "the layer's corner after scaling");
}

TEST(NodeDrawing, ChildrenDrawByZThenArrivalAndNegativeZBeforeTheParent) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Sprite* parent = tagged(scene, 1, 0);
    Sprite* a = tagged(parent, 2, 0);
    Sprite* b = tagged(parent, 3, -1);
    tagged(parent, 4, 1);
    tagged(parent, 5, 0);
    tagged(parent, 6, -1);
    EXPECT_EQ(drawOrder(td), (std::vector<int>{3, 6, 1, 2, 5, 4}));
    // A changed z goes after the siblings already at that z.
    a->setLocalZOrder(0);
    EXPECT_EQ(drawOrder(td), (std::vector<int>{3, 6, 1, 5, 2, 4}));
    b->setLocalZOrder(0);
    EXPECT_EQ(drawOrder(td), (std::vector<int>{6, 1, 5, 2, 3, 4}));
    a->setLocalZOrder(-5);
    EXPECT_EQ(drawOrder(td), (std::vector<int>{2, 6, 1, 5, 3, 4}));
}

TEST(NodeDrawing, VisibilityHidesASubtreeButOpacityDoesNotCascade) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Sprite* parent = tagged(scene, 1, 0);
    tagged(parent, 2, 0);
    parent->setOpacity(0);
    EXPECT_EQ(drawOrder(td), (std::vector<int>{2}));
    parent->setOpacity(255);
    parent->setVisible(false);
    EXPECT_TRUE(drawOrder(td).empty());
}

TEST(NodeTree, RemovedNodesStopRunningAtOnceAndDieAtTheSafePoint) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Node* node = scene->addChild(Node::create(), 0, 7);
    Node* kid = node->addChild(Node::create());
    EXPECT_EQ(scene->childByTag(7), node);
    EXPECT_TRUE(kid->isRunning());
    int ran = 0;
    kid->runAction(forever(call([&] { ++ran; })));
    td.frames(2);
    node->removeFromParent();
    EXPECT_FALSE(kid->isRunning());
    EXPECT_EQ(scene->childByTag(7), nullptr);
    EXPECT_TRUE(scene->children().empty());
    td.frames(2);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(drawOrder(td).empty());
    // A node added to a running parent enters at once.
    EXPECT_TRUE(scene->addChild(Node::create())->isRunning());
    scene->removeAllChildren();
    EXPECT_TRUE(scene->children().empty());
}

TEST(NodeSchedules, IntervalRepeatAndDelay) {
    rttest::TestDirector td;
    Node* node = td.runEmpty()->addChild(Node::create());
    std::vector<std::uint64_t> every, limited, once;
    auto at = [&](std::vector<std::uint64_t>& v) {
        return [&td, &v](float) { v.push_back(td.director.frameCount()); };
    };
    // "Every 0.5 s" first calls after 0.5 s.
    node->schedule(at(every), 0.5f);
    // Delay 0.25 s, then every 0.5 s, two repeats after the first call.
    node->schedule(at(limited), 0.5f, 2, 0.25f);
    node->scheduleOnce(at(once), 1.0f);
    td.frames(150);
    EXPECT_EQ(every, (std::vector<std::uint64_t>{30, 60, 90, 120, 150}));
    EXPECT_EQ(limited, (std::vector<std::uint64_t>{15, 45, 75}));
    EXPECT_EQ(once, (std::vector<std::uint64_t>{60}));

    int frames = 0;
    const int id = node->schedule(
        [&](float dt) {
            EXPECT_FLOAT_EQ(dt, 1.0f / 60);
            ++frames;
        },
        0);
    td.frames(10);
    node->unschedule(id);
    td.frames(10);
    EXPECT_EQ(frames, 10);
}

TEST(NodeSchedules, ASecondsClockStartedMidFrameTicksOnWholeSeconds) {
    // A clock started from a call-back counts from that call-back's frame, whichever node runs it.
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Node* early = scene->addChild(Node::create());
    Node* late = scene->addChild(Node::create());
    std::vector<std::uint64_t> ticks, lateDone;
    late->runAction(
        seq(delay(0.5f), call([&] {
                early->schedule([&](float) { ticks.push_back(td.director.frameCount()); }, 1.0f, 2);
                early->runAction(
                    seq(delay(0.5f), call([&] { lateDone.push_back(td.director.frameCount()); })));
            })));
    td.frames(300);
    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{90, 150, 210}));
    EXPECT_EQ(lateDone, (std::vector<std::uint64_t>{60}));
}

TEST(NodeSchedules, UnscheduleAllFromInsideACallbackAndPauseResume) {
    rttest::TestDirector td;
    Node* node = td.runEmpty()->addChild(Node::create());
    int a = 0, b = 0;
    node->schedule(
        [&](float) {
            if (++a == 3) node->unscheduleAllCallbacks();
        },
        0);
    node->schedule([&](float) { ++b; }, 0);
    td.frames(10);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2) << "the second ran in the frames before; stopped from the third on";

    struct Counter : Node {
        int updates = 0;
        void update(float) override { ++updates; }
    };
    auto* counter = td.director.runningScene()->addChild(std::make_unique<Counter>());
    counter->scheduleUpdate();
    int ticks = 0;
    counter->schedule([&](float) { ++ticks; }, 0);
    counter->runAction(moveBy(1.0f, {60, 0}));
    td.frames(10);
    counter->pause();
    td.frames(10);
    EXPECT_EQ(counter->updates, 10);
    EXPECT_EQ(ticks, 10);
    EXPECT_NEAR(counter->position().x, 10, 1e-3);
    counter->resume();
    td.frames(10);
    EXPECT_EQ(counter->updates, 20);
    EXPECT_EQ(ticks, 20);
    EXPECT_NEAR(counter->position().x, 20, 1e-3);
    counter->unscheduleUpdate();
    td.frames(1);
    EXPECT_EQ(counter->updates, 20);

    // Unscheduling everything takes the per-frame step too, and leaves actions running.
    counter->scheduleUpdate();
    counter->runAction(moveBy(1.0f, {60, 0}));
    td.frames(1);
    counter->unscheduleAllCallbacks();
    const float x = counter->position().x;
    td.frames(5);
    EXPECT_EQ(counter->updates, 21);
    EXPECT_EQ(ticks, 22);
    EXPECT_GT(counter->position().x, x);
}

// A cat carried by a thief and then hung on a wire: moved without cleanup, it keeps swinging and
// its pending call-back still comes, now drawn under its new parent.
TEST(NodeTree, ReparentingKeepsActionsAndSchedulesRunning) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Node* thief = scene->addChild(Node::create());
    thief->setPosition(100, 100);
    Node* wire = scene->addChild(Node::create());
    wire->setPosition(300, 600);
    Node* cat = thief->addChild(Node::create(), 0);
    cat->setPosition(10, 10);
    cat->runAction(rotateBy(1.0f, 60));
    int meows = 0;
    cat->schedule([&meows](float) { ++meows; }, 0.5f);
    td.frames(30);
    const float halfway = cat->rotation();
    EXPECT_NEAR(halfway, 30, 1.01f);

    ASSERT_TRUE(cat->reparent(wire, 3));
    EXPECT_EQ(cat->parent(), wire);
    EXPECT_EQ(cat->localZOrder(), 3);
    EXPECT_TRUE(thief->children().empty());
    EXPECT_TRUE(cat->isRunning());
    EXPECT_FLOAT_EQ(cat->rotation(), halfway) << "nothing restarts";
    EXPECT_EQ(cat->convertToWorldSpace({0, 0}), Vec2(310, 610));

    thief->removeFromParent();  // the thief runs off; the cat is no longer his
    td.frames(31);
    EXPECT_FLOAT_EQ(cat->rotation(), 60);
    EXPECT_EQ(meows, 2);

    EXPECT_FALSE(wire->reparent(cat, 0)) << "a node cannot go inside its own child";
    EXPECT_FALSE(cat->reparent(cat, 0));
    auto loose = Node::create();
    EXPECT_FALSE(loose->reparent(wire, 0)) << "only a node that has a parent can move";
    EXPECT_EQ(wire->parent(), scene);
}

// Call-backs hold weak references to nodes that a tap may remove: the reference answers for as
// long as the node exists and goes empty when it is destroyed, even if a new node then takes its
// place in memory.
TEST(NodeRef, GoesEmptyWhenItsNodeIsDestroyedAndNeverFindsASuccessor) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Sprite* foam = scene->addChild(Sprite::createUntextured(Rect(0, 0, 10, 10)));
    NodeRef<Sprite> ref = foam;
    NodeRef<Node> parentRef = scene;
    EXPECT_EQ(ref.get(), foam);
    EXPECT_TRUE(ref.refersTo(foam));
    EXPECT_FALSE(NodeRef<Sprite>());
    EXPECT_EQ(NodeRef<Sprite>(nullptr), NodeRef<Sprite>());

    foam->removeFromParent();
    EXPECT_EQ(ref.get(), foam) << "alive, though off the stage, until the safe point";
    EXPECT_FALSE(ref->isRunning());
    td.frames(1);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(ref);

    // New nodes reuse the freed slot and, often, the address: the old reference stays empty.
    std::vector<NodeRef<Node>> fresh;
    for (int i = 0; i < 8; ++i) fresh.push_back(scene->addChild(Node::create()));
    EXPECT_EQ(ref.get(), nullptr);
    for (const NodeRef<Node>& r : fresh) EXPECT_NE(r.get(), nullptr);
    EXPECT_NE(fresh[0], fresh[1]);
    EXPECT_EQ(parentRef.get(), scene);

    // A whole scene replaced takes its nodes' references with it.
    td.director.replaceScene(Scene::create("Next"));
    td.frames(1);
    EXPECT_EQ(parentRef.get(), nullptr);
    for (const NodeRef<Node>& r : fresh) EXPECT_EQ(r.get(), nullptr);
}
