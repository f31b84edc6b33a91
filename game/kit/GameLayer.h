#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "game/kit/HintHand.h"
#include "game/kit/Motions.h"
#include "game/kit/NodeTable.h"
#include "runtime/action/Actions.h"
#include "runtime/app/Director.h"
#include "runtime/scene/Layer.h"
#include "runtime/scene/Scene.h"
#include "runtime/scene/Sprite.h"
#include "runtime/services/Audio.h"
#include "runtime/services/KeyValueStore.h"

namespace orv {

enum class Transition { Direct, Fade };

// Builds the next screen; it is called only at the moment the screen is left.
using SceneFactory = std::function<std::unique_ptr<rt::Scene>()>;

// The skeleton every screen is built on: the window size read at creation, relative positions,
// the touch point and hit tests, sounds, scene changes and the small shared animations. A screen
// derives from it, names itself with kClassName, and builds its nodes in init().
class GameLayer : public rt::Layer {
public:
    // ---- geometry
    rt::Size winSize() const { return m_winSize; }
    // (fx x W, fy x H): a point given as fractions of the window.
    rt::Vec2 rel(float fx, float fy) const { return {fx * m_winSize.width, fy * m_winSize.height}; }

    // The first touch of the set, in world coordinates; the others are ignored.
    static rt::Vec2 touchPoint(const std::vector<rt::Touch*>& touches);
    // The node's box in its parent's space contains the world point converted into that space.
    static bool hitTest(const rt::Node* node, rt::Vec2 world);

    // ---- shared animations (and the kit's motions, kit/Motions.h, which every screen sees)
    // Frames format % 1..count from the loaded atlases, `delay` seconds each, played once.
    static rt::ActionPtr Animation(const std::string& format, int count, float delay);

protected:
    // The common first creation steps: the window size.
    bool initLayer();
    // Touches (all at once) and the back key, the usual last creation step.
    void enableTouchAndBack();

    rt::Sprite* addSprite(rt::Node* parent, const std::string& image, rt::Vec2 position, int z = 0);
    rt::Sprite* addSprite(const std::string& image, rt::Vec2 position, int z = 0) {
        return addSprite(this, image, position, z);
    }
    // Builds the rows in order, so equal z-orders draw in table order and a row may hang on a
    // node made by a row above it. Returns the node of the last row.
    // Returns the node of the last row when it is a sprite or a box.
    rt::Sprite* addNodes(std::initializer_list<NodeRow> rows);
    rt::Sprite* addNodes(const NodeRow* rows, std::size_t count);
    template <std::size_t N>
    rt::Sprite* addNodes(const NodeRow (&rows)[N]) {
        return addNodes(rows, N);
    }
    rt::Sprite* addNode(const NodeRow& row);
    // Any kind of row; the node it built.
    rt::Node* buildNode(const NodeRow& row);

    // ---- sounds
    static rt::Audio& audio() { return rt::director().audio(); }
    static rt::EffectHandle playEffect(const std::string& file, bool loop = false) {
        return audio().playEffect(file, loop);
    }
    static void playClick() { playEffect("sounds/click.mp3"); }
    // A looping effect this screen owns: leaving the screen stops it. Once the screen is being
    // left, nothing starts (0 is returned): an action or a schedule that runs later in the frame
    // of the way out would otherwise start a loop that nobody stops.
    rt::EffectHandle playLoop(const std::string& file);
    void stopLoop(rt::EffectHandle handle);
    void stopLoops();
    // Every effect, the screen's loops included, so none of them is stopped a second time later.
    void stopAllEffects();
    static rt::KeyValueStore& store() { return rt::director().store(); }

public:
    // ---- scene changes
    // The one way out of a screen. The first call wins: it turns touches and the back key off,
    // stops the screen's loops, plays the click when asked, and only then builds the next scene;
    // every later call (a second finger in the same frame, the back key during a drive) is
    // ignored and returns false. When the factory builds nothing (a name no screen has), the
    // screen stays, takes input as before and returns false.
    static constexpr bool kWithClick = true;
    bool leave(const SceneFactory& next, Transition how, bool click = false);
    bool leave(const std::string& className, Transition how, bool click = false);
    bool isLeaving() const { return m_leaving; }
    // The loops this screen started and has not stopped itself.
    const std::vector<rt::EffectHandle>& ownLoops() const { return m_loops; }

    // ---- hints
    // What the hint hand shows a child who is stuck, asked every frame: the screen's next step
    // as its state stands. A screen without a task shows none.
    virtual Hint nextHint() const { return Hint::none(); }

private:
    // Puts the node a row built where the row's member says; false when the member's type does
    // not hold the row's kind.
    bool storeMember(const NodeRow& row, rt::Node* n);

protected:
    static void changeScene(std::unique_ptr<rt::Scene> next, Transition how);
    // A screen by its class name; null, with a logged error, when no screen has that name.
    static std::unique_ptr<rt::Scene> sceneNamed(const std::string& className);

private:
    rt::Size m_winSize;
    std::vector<rt::EffectHandle> m_loops;
    bool m_leaving = false;
};

// Builds a scene holding one fresh layer of class L (all members at their zero values). If the
// layer's creation fails it is discarded and the scene stays empty.
template <class L, class... Args>
std::unique_ptr<rt::Scene> createScene(Args&&... args) {
    auto scene = rt::Scene::create(L::kClassName);
    auto layer = std::make_unique<L>(std::forward<Args>(args)...);
    if (!layer->init()) return scene;
    const GameLayer& screen = *layer;
    scene->addChild(std::move(layer));
    HintHand::attach(*scene, screen);
    return scene;
}

}  // namespace orv
