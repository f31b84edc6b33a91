#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app/AssetDelivery.h"
#include "runtime/app/HostControls.h"
#include "runtime/app/SceneRegistry.h"
#include "runtime/base/Geometry.h"
#include "runtime/input/Touch.h"
#include "runtime/render/RenderList.h"
#include "runtime/scene/NodeRef.h"

namespace rt {

class Audio;
class HostMethods;
class KeyValueStore;
class Layer;
class Log;
class Menu;
class Node;
class ResourceCache;
class Scene;

struct Services {
    Audio& audio;
    KeyValueStore& store;
    HostMethods& host;
    Log& log;
};

enum class ResolutionPolicy { ExactFit };

// What the host was asked to do at start-up, for the application to read while launching.
struct LaunchOptions {
    std::string startScene;  // open this screen instead of the usual first one
    // Every sound turned off, as the application's own sound choices would be, and kept so.
    bool mute = false;
    // What a host kept itself before the application kept it (an older web page's mute and fit):
    // each is the application's first value when it holds none of its own. Empty: nothing kept.
    std::optional<bool> formerMuted;
    std::optional<bool> formerStretch;
};

// Runs one scene at a time on a fixed frame clock. Each frame: queued input in order; then the
// actions, per-frame updates and timed schedules of running, unpaused nodes; then a pending
// scene change; then nodes released during the frame are destroyed; then the scene is drawn into
// the render list. The host owns the director and reaches the current one through current().
class Director {
public:
    Director(Services services, ResourceCache& resources);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    static Director* current();

    Audio& audio() { return m_services.audio; }
    KeyValueStore& store() { return m_services.store; }
    HostMethods& host() { return m_services.host; }
    Log& log() { return m_services.log; }
    ResourceCache& resources() { return m_resources; }
    SceneRegistry& scenes() { return m_scenes; }
    LaunchOptions& launchOptions() { return m_launch; }
    HostControls& hostControls() { return m_hostControls; }
    AssetDelivery& assetDelivery() { return m_assetDelivery; }

    // ---- view
    void setFrameSize(Size pixels) { m_frameSize = pixels; }
    Size frameSize() const { return m_frameSize; }
    void setDesignResolution(Size design, ResolutionPolicy policy);
    // The design area; with exact fit always the design resolution.
    Size winSize() const { return m_designSize; }
    // View pixels (origin top-left) to world design units (origin bottom-left).
    Vec2 convertToGL(Vec2 view) const;
    void setProjection2D() {}
    void setAnimationInterval(double seconds) { m_interval = seconds; }
    double animationInterval() const { return m_interval; }
    void stopAnimation() { m_stopped = true; }
    void startAnimation() { m_stopped = false; }
    bool isAnimationStopped() const { return m_stopped; }
    void end() { m_ended = true; }
    bool hasEnded() const { return m_ended; }

    // ---- scenes
    void runWithScene(std::unique_ptr<Scene> scene);
    // Takes effect at the end of the current frame's updates, never under running code.
    void replaceScene(std::unique_ptr<Scene> scene);
    // Through black; a duration of 0 shows the new scene at once, exactly like replaceScene.
    void replaceSceneWithFade(std::unique_ptr<Scene> scene, float duration);
    Scene* runningScene() const { return m_running.get(); }
    void setSceneListener(std::function<void(const Scene&)> listener) {
        m_sceneListener = std::move(listener);
    }

    // ---- input, queued until the next frame
    void postTouch(TouchPhase phase, int id, Vec2 viewPoint);
    void postBackKey();
    // More input than any hand or host makes in one frame is dropped (with one warning), so a
    // runaway script cannot grow the queue without bound.
    static constexpr std::size_t kMaxInputPerFrame = 4096;
    // Touch events handled so far (every phase, swallowed ones too): something that waits for
    // the screen to be left alone can tell whether anyone touched it since it last looked.
    std::uint64_t touchEventCount() const { return m_touchEvents; }

    // ---- frames
    void stepFrame();
    std::uint64_t frameCount() const { return m_frame; }
    // Draws the running scene into the render list now (also done at the end of every frame).
    void render();
    const RenderList& renderList() const { return m_renderList; }

    // Destroys `node` at the next safe point.
    void releaseLater(std::unique_ptr<Node> node);

private:
    struct InputEvent {
        enum class Kind { Touch, Back } kind;
        TouchPhase phase;
        int id;
        Vec2 view;
    };
    struct TouchSlot {
        bool active = false;
        // Began under a scene that has gone, or cut off by a fade: the rest of this finger's
        // events reach no one, and its lifting frees the slot quietly.
        bool orphaned = false;
        Touch touch;
        NodeRef<Menu> menu;  // the menu that took it
    };
    struct Fade {
        std::unique_ptr<Scene> incoming;
        double duration = 0;
        double elapsed = 0;
        bool switched = false;
        bool active = false;
    };

    void processInput();
    bool roomForInput();
    void dispatchTouch(const InputEvent& e);
    // Input while a fade runs: it only keeps the finger slots straight.
    void swallowTouch(const InputEvent& e);
    // Ends every finger still down with a cancel to whoever holds it, then orphans it.
    void cancelTouches();
    TouchSlot* slotFor(int id);
    void dispatchBack();
    void collectReceivers();
    void enterScene(std::unique_ptr<Scene> scene);
    void advanceFade(double dt);

    Services m_services;
    ResourceCache& m_resources;
    SceneRegistry m_scenes;
    LaunchOptions m_launch;
    HostControls m_hostControls;
    AssetDelivery m_assetDelivery;

    Size m_frameSize{640, 960};
    Size m_designSize{640, 960};
    double m_interval = 1.0 / 60.0;
    bool m_stopped = false;
    bool m_ended = false;
    std::uint64_t m_frame = 0;
    std::uint64_t m_touchEvents = 0;

    std::unique_ptr<Scene> m_running;
    std::unique_ptr<Scene> m_pending;
    Fade m_fade;
    std::function<void(const Scene&)> m_sceneListener;

    std::vector<InputEvent> m_input;
    std::vector<InputEvent> m_inputNow;
    bool m_inputDropped = false;
    std::array<TouchSlot, 16> m_touches;
    std::vector<Touch*> m_touchSet;
    std::vector<Layer*> m_touchLayers;
    std::vector<Layer*> m_keyLayers;
    std::vector<Menu*> m_menus;
    std::vector<Node*> m_frameNodes;
    std::vector<std::unique_ptr<Node>> m_graveyard;
    std::vector<std::unique_ptr<Node>> m_dying;
    RenderList m_renderList;
};

// The director of the running host.
Director& director();

}  // namespace rt
