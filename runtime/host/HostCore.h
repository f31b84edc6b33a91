#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/app/Application.h"
#include "runtime/app/Director.h"
#include "runtime/base/Geometry.h"
#include "runtime/qa/EventLog.h"
#include "runtime/qa/EventServices.h"
#include "runtime/qa/Script.h"
#include "runtime/resources/AssetSource.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/services/Audio.h"
#include "runtime/services/HostMethods.h"
#include "runtime/services/KeyValueStore.h"
#include "runtime/services/Log.h"

namespace rt {

// How a host loads pictures: the decoded pixels of left scenes it keeps, and the workers that
// decode pictures before they are asked for (a scene's folders, the pictures it shows late, the
// next scene's). Neither changes what the game sees or the order of any event.
struct LoadingProfile {
    std::size_t keepDecodedBytes = 0;  // ResourceCache::setKeepDecodedBytes
    int decodeThreads = 0;             // ResourceCache::setDecodeThreads; 0 for none
    // ResourceCache::setDecodedBudget: the most decoded pixels held at once, past which a picture
    // is refused as a missing asset (the whole game peaks at a tenth of each).
    std::size_t decodedBudgetBytes = std::size_t{128} << 20;

    // Every picture a scene leaves released, each decoded when asked, on the asking thread: the
    // smallest device and a host without threads; the tests, so that every release and every
    // decoding again runs.
    static LoadingProfile smallest() { return {}; }
    // A phone has a few cores and some memory: two workers, and 32 MB kept, enough for the
    // level map (visited between every level) and the pictures the mini-games share.
    static LoadingProfile phone() { return {std::size_t{32} << 20, 2, std::size_t{192} << 20}; }
    // A desktop keeps every picture of the game decoded and decodes on three cores.
    static LoadingProfile desktop() { return {std::size_t{512} << 20, 3, std::size_t{1024} << 20}; }
    // "smallest", "phone" or "desktop"; false for any other name.
    static bool named(const std::string& name, LoadingProfile& out);
};

// What a host brings to the core: its asset tree, its sound, its host methods, its store, the
// size of its view in pixels, and what it was asked at start-up.
struct HostSetup {
    std::shared_ptr<const AssetSource> assets;
    Audio* audio = nullptr;                // required; the host keeps it alive
    HostMethods* hostMethods = nullptr;    // required; the host keeps it alive
    std::unique_ptr<KeyValueStore> store;  // null: a fresh in-memory store
    Size frameSize{640, 960};
    // Written into the store before launch, as if stored by an earlier run: "true", "false" or
    // an integer.
    std::vector<std::pair<std::string, std::string>> presets;
    // Handed to the application as the director's; its start scene is a registered layer class
    // name, or empty for the usual first scene.
    LaunchOptions launch;
    LoadingProfile loading;
    // A host that hands over some pictures after launch: how it answers the application's asks
    // (see rt::AssetDelivery). Empty: every file is there from the start.
    AssetDelivery::Fetcher lateAssets;
    // The host's rt::createApplication(); asked for by the host, so the core links without it.
    std::unique_ptr<Application> application;
};

// The part of every host that is not about its platform: the QA decorators around the platform's
// services (so every host writes the same event log), the presets, the resource cache and its
// release of unused pictures, the director, the application, the start-scene check and the end of
// the run. A host feeds it input through director(), calls stepFrame() once per 1/60 s frame and
// draws director().renderList() after it.
class HostCore {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    // Log lines go into the event log and also to `platformLog` when there is one.
    explicit HostCore(Log* platformLog = nullptr);
    ~HostCore();
    HostCore(const HostCore&) = delete;
    HostCore& operator=(const HostCore&) = delete;

    // The event log and the game's log exist from construction, so a host can hand the log to
    // the services it makes before launch.
    qa::EventLog& events() { return m_events; }
    Log& log() { return m_log; }

    // Builds the services and the director, creates the application and runs its launch. False
    // with a message naming the problem (a bad preset, a launch that failed, an unknown scene).
    bool launch(HostSetup setup, std::string& error);

    // One frame: the host's frame count advances even while the application has stopped its
    // animation, so the event log's clock lines up with a replay. Does nothing after the end.
    void stepFrame();
    // Draws the running scene into the render list now, with every picture it shows decoded.
    void render();
    void background();
    void foreground();
    // The platform is short of memory: every decoded picture the running scene does not hold
    // goes now, whatever the keep budget (the budget applies again from the next scene on).
    void releaseKeptPictures();

    // Hands one input of a script (a ScriptTimeline's down, move, up, back, background or
    // foreground) to the game, the same on every host so that every host writes the same event
    // log for a script: touches are the script's points, posted through the headless host's
    // view of kScriptFrameWidth x kScriptFrameHeight pixels (a host playing a script keeps its
    // director's frame size there), with the script's own touch ids. False for what the host
    // carries out itself (shot, expect, quit).
    bool postScriptInput(const qa::Command& input);
    static constexpr float kScriptFrameWidth = 640, kScriptFrameHeight = 960;
    // Ends the application and the director now, for hosts whose platform services must go
    // before the core does (the sound device, the window).
    void shutdown();

    bool launched() const { return m_director != nullptr; }
    bool ended() const { return m_ended; }
    long frame() const { return m_frame; }
    double time() const { return static_cast<double>(m_frame) * kFrame; }
    std::string runningSceneName() const;

    Director& director() { return *m_director; }
    ResourceCache& resources() { return *m_resources; }
    Application& application() { return *m_app; }
    // The store the game sees (writes are events) and the platform's store under it.
    KeyValueStore& store() { return *m_eventStore; }
    KeyValueStore& rawStore() { return *m_store; }

    // Parses "true", "false" or a whole number in the range of int; false when the text is none of
    // these.
    static bool applyPreset(KeyValueStore& store, const std::string& key, const std::string& value);

private:
    void sceneEntered(const Scene& scene);

    long m_frame = 0;
    std::size_t m_keepDecodedBytes = 0;
    bool m_ended = false;

    qa::EventLog m_events;
    qa::EventLogSink m_log;
    std::unique_ptr<qa::EventAudio> m_audio;
    std::unique_ptr<qa::EventHostMethods> m_hostMethods;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<qa::EventStore> m_eventStore;
    std::unique_ptr<ResourceCache> m_resources;
    std::unique_ptr<Director> m_director;
    std::unique_ptr<Application> m_app;
};

}  // namespace rt
