/*
 * Posts touches and back keys to a director, steps it frame by frame, and compares what the
 * receivers saw with an exact list. Recording layers append a string per handler call to one
 * shared vector, so it shows both the content and the order of delivery. Posted events wait until
 * a frame is stepped. Several tests change the scene from inside a handler or action, removing
 * nodes, switching receivers or replacing the scene while fingers are down.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestDirector.h"
#include "runtime/action/Actions.h"
#include "runtime/scene/Layer.h"
#include "runtime/scene/Menu.h"
#include "runtime/scene/Sprite.h"

using namespace rt;

namespace {

// Writes what it receives as "began 320,300" and may run a hook inside a handler.
class RecordingLayer : public Layer {
public:
    // The list is held by reference so that several layers, even in different scenes, write one
    // sequence. Touches are on from construction, so a test that wants a deaf layer must switch
    // them off itself.
    explicit RecordingLayer(std::vector<std::string>& out, std::string name)
        : m_out(out), m_name(std::move(name)) {
        setTouchEnabled(true);
    }
    std::function<void()> onBegan;

    // Recorded before the hook runs, since the hook may remove this layer or replace the scene.
    void onTouchesBegan(const std::vector<Touch*>& t) override {
        note("began", t);
        if (onBegan) onBegan();
    }
    std::function<void()> onMoved;
    void onTouchesMoved(const std::vector<Touch*>& t) override {
        note("moved", t);
        if (onMoved) onMoved();
    }
    void onTouchesEnded(const std::vector<Touch*>& t) override { note("ended", t); }
    void onTouchesCancelled(const std::vector<Touch*>& t) override {
        if (recordCancels)
            note("cancelled", t);
        else
            Layer::onTouchesCancelled(t);
    }
    bool recordCancels = false;
    void onBackPressed() override { m_out.push_back(m_name + " back"); }

private:
    // Expects one touch per call. A failed ASSERT returns from this helper alone: the entry is
    // missing, yet the calling handler goes on to its hook. Coordinates are cut towards zero, so
    // 320.9 would read 320.
    void note(const char* what, const std::vector<Touch*>& t) {
        ASSERT_EQ(t.size(), 1u);
        const Vec2 p = t[0]->location();
        m_out.push_back(m_name + " " + what + " " + std::to_string(static_cast<int>(p.x)) + "," +
                        std::to_string(static_cast<int>(p.y)));
    }
    std::vector<std::string>& m_out;
    std::string m_name;
};

// td comes before scene because scene's initialiser calls into it. The scene pointer is not
// updated when a test replaces the scene, so ask the director for the running one after that.
struct TouchFixture : ::testing::Test {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    std::vector<std::string> seen;

    RecordingLayer* layer(const std::string& name, int z = 0) {
        return scene->addChild(std::make_unique<RecordingLayer>(seen, name), z);
    }
    // Posts one event and steps one frame, so its effects can be checked on return. To get two
    // events into the same frame, call td.touch twice before stepping.
    void tap(TouchPhase phase, float x, float y, int id = 0) {
        td.touch(phase, x, y, id);
        td.frames(1);
    }
};

}  // namespace

// The higher z gets each event first: high at 1, then low at 0. The point 100,200 is posted with y
// as 960 - 200 = 760 and must come back as 200.
TEST_F(TouchFixture, LayersGetTouchesInDesignUnitsTopmostFirst) {
    layer("low", 0);
    layer("high", 1);
    tap(TouchPhase::Began, 100, 200);
    tap(TouchPhase::Moved, 110, 210);
    tap(TouchPhase::Ended, 120, 220);
    EXPECT_EQ(seen, (std::vector<std::string>{"high began 100,200", "low began 100,200",
                                              "high moved 110,210", "low moved 110,210",
                                              "high ended 120,220", "low ended 120,220"}));
}

TEST_F(TouchFixture, MenuItemsTakeTouchesBeforeLayers) {
    layer("layer");
    auto menu = Menu::create();
    std::vector<MenuItemImage*> senders;
    MenuItemImage* item =
        menu->addItem(MenuItemImage::create("fixture/button.png", "fixture/button.png",
                                            [&](MenuItemImage* s) { senders.push_back(s); }));
    item->setPosition(320, 300);
    scene->addChild(std::move(menu), 5);
    const Size size = item->contentSize();
    // With a zero width, 320 + size.width would be the same point as 320, and the steps that leave
    // the item would test nothing.
    ASSERT_GT(size.width, 4);

    tap(TouchPhase::Began, 320, 300);
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(senders.empty()) << "the handler waits for the touch to end";
    // Dragging off clears the selection, but the item keeps the touch: coming back to 321,301 and
    // ending there still fires the handler once.
    tap(TouchPhase::Moved, 320 + size.width, 300);
    EXPECT_FALSE(item->isSelected());
    tap(TouchPhase::Moved, 321, 301);
    tap(TouchPhase::Ended, 321, 301);
    EXPECT_EQ(senders, (std::vector<MenuItemImage*>{item}));
    EXPECT_TRUE(seen.empty()) << "the layer never sees a touch that began on an item";

    // Ending off the item does nothing at all.
    tap(TouchPhase::Began, 320, 300);
    tap(TouchPhase::Ended, 320 + size.width, 300);
    EXPECT_EQ(senders.size(), 1u);
    EXPECT_TRUE(seen.empty());

    // A touch that begins off the item belongs to the layers, even if it ends on the item.
    tap(TouchPhase::Began, 20, 20);
    tap(TouchPhase::Ended, 320, 300);
    EXPECT_EQ(senders.size(), 1u);
    EXPECT_EQ(seen, (std::vector<std::string>{"layer began 20,20", "layer ended 320,300"}));

    // Hidden and disabled items take nothing.
    seen.clear();
    item->setVisible(false);
    tap(TouchPhase::Began, 320, 300);
    tap(TouchPhase::Ended, 320, 300);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(senders.size(), 1u);
}

// The touch outlives the item that took it. The item pointer must not be used after the two
// frames, and the later move and end of the same finger must not call its handler.
TEST_F(TouchFixture, AnItemRemovedWhileTouchedIsForgottenSafely) {
    auto menu = Menu::create();
    int fired = 0;
    MenuItemImage* item = menu->addItem(MenuItemImage::create(
        "fixture/button.png", "fixture/button.png", [&](MenuItemImage*) { ++fired; }));
    item->setPosition(320, 300);
    scene->addChild(std::move(menu));
    tap(TouchPhase::Began, 320, 300);
    item->removeFromParent();
    td.frames(2);  // destroyed by now
    tap(TouchPhase::Moved, 320, 301);
    tap(TouchPhase::Ended, 320, 300);
    EXPECT_EQ(fired, 0);
}

// The receivers of an event are settled before its first handler runs. The high layer changes the
// other two during the Began, yet low still gets that Began and off does not. The Ended shows the
// new state: off sees it without having seen a Began, and low misses it.
TEST_F(TouchFixture, EnablingAndDisablingDuringDispatchTakesEffectForTheNextEvent) {
    RecordingLayer* low = layer("low", 0);
    RecordingLayer* off = layer("off", 1);
    off->setTouchEnabled(false);
    RecordingLayer* high = layer("high", 2);
    high->onBegan = [&] {
        low->setTouchEnabled(false);
        off->setTouchEnabled(true);
    };
    tap(TouchPhase::Began, 1, 1);
    tap(TouchPhase::Ended, 2, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"high began 1,1", "low began 1,1", "high ended 2,2",
                                              "off ended 2,2"}));
}

TEST_F(TouchFixture, StrayMovesAndEndsAreIgnoredAndASecondBeganRestarts) {
    layer("layer");
    tap(TouchPhase::Moved, 5, 5, 3);
    tap(TouchPhase::Ended, 5, 5, 3);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(td.log.contains("touch 3 moved or ended without beginning"));
    EXPECT_EQ(td.log.count(LogLevel::Warning), 2);

    // The second Began for finger 0 first ends the running touch, at the new point 20,20 rather
    // than 10,10, and then starts another. The last Ended finds no finger down and adds no entry.
    tap(TouchPhase::Began, 10, 10);
    tap(TouchPhase::Began, 20, 20);
    tap(TouchPhase::Ended, 30, 30);
    tap(TouchPhase::Ended, 30, 30);
    EXPECT_EQ(seen, (std::vector<std::string>{"layer began 10,10", "layer ended 20,20",
                                              "layer began 20,20", "layer ended 30,30"}));
    EXPECT_TRUE(td.log.contains("began twice"));
}

TEST_F(TouchFixture, BackGoesOnlyToKeypadEnabledLayers) {
    layer("plain");
    RecordingLayer* keys = layer("keys");
    keys->setKeypadEnabled(true);
    td.director.postBackKey();
    td.frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"keys back"}));
}

TEST_F(TouchFixture, HandlersMayRemoveLayersAndReplaceTheScene) {
    RecordingLayer* low = layer("low", 0);
    RecordingLayer* high = layer("high", 1);
    bool replaced = false;
    high->onBegan = [&] {
        low->removeFromParent();
        high->removeFromParent();
        auto next = Scene::create("Next");
        next->addChild(std::make_unique<RecordingLayer>(seen, "next"));
        td.director.replaceScene(std::move(next));
        replaced = true;
    };
    // Both events are queued before the one frame, so the Ended is handled after the Began's hook
    // has removed its receivers.
    td.touch(TouchPhase::Began, 1, 1);
    td.touch(TouchPhase::Ended, 1, 1);
    td.frames(1);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(td.director.runningScene()->name(), "Next");
    // The removed layers saw nothing after their removal, even in the same frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"high began 1,1"}));
    tap(TouchPhase::Began, 3, 3);
    EXPECT_EQ(seen.back(), "next began 3,3");
}

TEST_F(TouchFixture, AFingerDownWhenTheSceneChangesNeverReachesTheNextScene) {
    layer("old");
    tap(TouchPhase::Began, 10, 10);
    tap(TouchPhase::Began, 11, 11, 1);
    auto next = Scene::create("Next");
    next->addChild(std::make_unique<RecordingLayer>(seen, "next"));
    td.director.replaceScene(std::move(next));
    td.frames(1);
    ASSERT_EQ(td.director.runningScene()->name(), "Next");

    // Finger 0 is still down from the old scene, so its move and end are swallowed. Once it has
    // ended, its Began at 50,50 counts as a new touch.
    tap(TouchPhase::Moved, 20, 20);
    tap(TouchPhase::Ended, 30, 30);
    tap(TouchPhase::Began, 40, 40, 1);  // the second finger lifted unseen and came down again
    tap(TouchPhase::Ended, 41, 41, 1);
    tap(TouchPhase::Began, 50, 50);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"old began 10,10", "old began 11,11", "next began 40,40",
                                        "next ended 41,41", "next began 50,50"}));
    EXPECT_EQ(td.log.count(LogLevel::Warning), 0) << "the old scene's fingers end quietly";
}

TEST_F(TouchFixture, AFadeEndsTheFingersThatAreDownWithACancel) {
    RecordingLayer* old = layer("old");
    old->recordCancels = true;
    auto menu = Menu::create();
    int fired = 0;
    MenuItemImage* item = menu->addItem(MenuItemImage::create(
        "fixture/button.png", "fixture/button.png", [&](MenuItemImage*) { ++fired; }));
    item->setPosition(320, 300);
    scene->addChild(std::move(menu), 5);
    tap(TouchPhase::Began, 10, 10);
    // The item takes finger 1, so the layer has just finger 0 to be cancelled.
    tap(TouchPhase::Began, 320, 300, 1);
    ASSERT_TRUE(item->isSelected());

    // A timed call-back leaves through a one-second fade.
    scene->runAction(call([&] {
        auto next = Scene::create("Next");
        next->addChild(std::make_unique<RecordingLayer>(seen, "next"));
        td.director.replaceSceneWithFade(std::move(next), 1.0f);
    }));
    td.frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"old began 10,10", "old cancelled 10,10"}));
    EXPECT_FALSE(item->isSelected());

    tap(TouchPhase::Moved, 12, 12);
    tap(TouchPhase::Began, 200, 200, 2);  // down during the fade
    tap(TouchPhase::Ended, 320, 300, 1);
    td.frames(60);
    ASSERT_EQ(td.director.runningScene()->name(), "Next");
    tap(TouchPhase::Ended, 13, 13);
    tap(TouchPhase::Moved, 201, 201, 2);
    tap(TouchPhase::Ended, 202, 202, 2);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(seen.size(), 2u) << "nothing of those fingers reaches either scene";
    // Finger 2 came down during the fade, so its whole touch was dropped. After it has lifted, a
    // fresh Began is delivered again.
    tap(TouchPhase::Began, 60, 60, 2);
    EXPECT_EQ(seen.back(), "next began 60,60");
    EXPECT_EQ(td.log.count(LogLevel::Warning), 0);
}

// Foam washed away by a drag: the sprites under the finger are removed, not hidden, from inside
// the handler, while other receivers and the sprites' own actions are still to run this frame.
TEST_F(TouchFixture, SpritesRemovedWhileATouchIsHandledLeaveAtOnceAndSafely) {
    RecordingLayer* low = layer("low", 0);
    RecordingLayer* high = layer("high", 1);
    // These references read null once their sprite is gone, so the hook can skip it and the test
    // can check it without a dangling pointer.
    std::vector<NodeRef<Sprite>> foam;
    int lateCalls = 0;
    for (int i = 0; i < 4; ++i) {
        Sprite* s = low->addChild(Sprite::createUntextured(Rect(0, 0, 40, 40)));
        // The sprites stand at x 100, 150, 200 and 250. The hook's limit of 200 takes the first
        // three and leaves the fourth to go with its layer.
        s->setPosition(100.0f + 50 * i, 100);
        // The delay has to outlast the frames stepped by the first two taps: the calls must still
        // be pending when the sprites are removed.
        s->runAction(seq(delay(0.05f), call([&lateCalls] { ++lateCalls; })));
        foam.push_back(s);
    }
    high->onMoved = [&] {
        // The three the finger has passed over.
        for (NodeRef<Sprite>& f : foam) {
            Sprite* s = f.get();
            if (s == nullptr || s->position().x > 200) continue;
            s->removeFromParent();
            s->removeFromParent();  // a second removal is harmless
        }
        // The layer below may go in the same event; it then sees nothing more.
        low->removeFromParent();
    };
    tap(TouchPhase::Began, 100, 100);
    tap(TouchPhase::Moved, 150, 100);
    // The low layer saw the Began but not the move, because it was removed before its turn in the
    // same event.
    EXPECT_EQ(seen, (std::vector<std::string>{"high began 100,100", "low began 100,100",
                                              "high moved 150,100"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(foam[static_cast<std::size_t>(i)].get(), nullptr) << i;
    EXPECT_EQ(foam[3].get(), nullptr) << "it went with its layer";
    td.frames(10);
    EXPECT_EQ(lateCalls, 0) << "no removed sprite's call-back runs";
    td.director.render();
    EXPECT_TRUE(td.director.renderList().quads().empty());
    tap(TouchPhase::Ended, 150, 100);
    EXPECT_EQ(seen.back(), "high ended 150,100");
}
