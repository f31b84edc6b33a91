#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EventLog.h"
#include "EventServices.h"
#include "Script.h"
#include "app/Application.h"
#include "app/Director.h"
#include "render/Rasterizer.h"
#include "resources/ResourceCache.h"
#include "services/KeyValueStore.h"
#include "services/RecordingAudio.h"
#include "services/RecordingHostMethods.h"
#include "services/StderrLog.h"

namespace headless {

struct HostOptions {
    std::string assetsDir;
    std::string storeFile;  // empty: a fresh in-memory store
    std::vector<std::pair<std::string, std::string>> presets;
    std::string startScene;
    std::string eventsTarget;  // "-" for stdout, a file, or empty for none
    std::string shotsDir;
    double maxSeconds = 0;  // 0: no limit
};

// Runs the linked application on a virtual clock: 60 frames a game second, as fast as the
// machine goes, with recorded audio and host methods and the event log of the QA contract.
// Tests drive it directly; the orvantide-headless program drives it from a script.
class HeadlessHost {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit HeadlessHost(HostOptions options);
    ~HeadlessHost();

    // Creates the application and runs its launch. False with a message on a bad option.
    bool launch(std::string& error);

    // Runs commands until the end, `quit`, the application's end or the time limit. Returns the
    // exit status: 0, or 2 when an expectation failed (error names the line).
    int run(const std::vector<Command>& script, std::string& error);

    // ---- direct driving (design units, origin bottom-left)
    void advance(double seconds);
    void stepFrames(long frames);
    void tap(float x, float y);
    void down(float x, float y, int id = 0);
    void move(float x, float y, int id = 0);
    void up(float x, float y, int id = 0);
    void drag(float x1, float y1, float x2, float y2, double seconds);
    void back();
    void background();
    void foreground();
    bool shot(const std::string& name, std::string& error);

    rt::Director& director() { return *m_director; }
    EventLog& events() { return m_events; }
    rt::RecordingAudio& audio() { return m_audio; }
    rt::RecordingHostMethods& hostMethods() { return m_host; }
    rt::KeyValueStore& store() { return *m_eventStore; }
    rt::KeyValueStore& rawStore() { return *m_store; }
    std::string runningSceneName() const;
    long frame() const { return m_frame; }
    double time() const { return static_cast<double>(m_frame) * kFrame; }
    bool ended() const { return m_endLogged; }

private:
    void stepOne();
    bool overTime() const;
    rt::Vec2 toView(float x, float y) const;

    HostOptions m_options;
    long m_frame = 0;
    bool m_endLogged = false;

    EventLog m_events;
    rt::StderrLog m_stderr;
    EventLogSink m_log;
    rt::RecordingAudio m_audio;
    EventAudio m_eventAudio;
    rt::RecordingHostMethods m_host;
    EventHostMethods m_eventHost;
    std::unique_ptr<rt::KeyValueStore> m_store;
    std::unique_ptr<EventStore> m_eventStore;
    std::unique_ptr<rt::ResourceCache> m_resources;
    std::unique_ptr<rt::Director> m_director;
    std::unique_ptr<rt::Application> m_app;
    // Kept for the whole run: it caches a prepared copy of every texture it has drawn.
    rt::Rasterizer m_rasterizer;
};

}  // namespace headless
