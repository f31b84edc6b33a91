#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/app/Director.h"
#include "runtime/host/HostCore.h"
#include "runtime/qa/EventLog.h"
#include "runtime/qa/Script.h"
#include "runtime/qa/ScriptTimeline.h"
#include "runtime/render/Rasterizer.h"
#include "runtime/services/KeyValueStore.h"
#include "runtime/services/RecordingAudio.h"
#include "runtime/services/RecordingHostMethods.h"

namespace headless {

struct HostOptions {
    std::string assetsDir;
    std::string storeFile;  // empty: a fresh in-memory store
    std::vector<std::pair<std::string, std::string>> presets;
    std::string startScene;
    std::string eventsTarget;  // "-" for stdout, a file, or empty for none
    std::string shotsDir;
    // Game time after which nothing more is stepped; infinity for no limit.
    double maxSeconds = std::numeric_limits<double>::infinity();
    // By default every picture a scene leaves is released and each is decoded when asked, so
    // that tests run every release and every decoding again (rt::LoadingProfile).
    rt::LoadingProfile loading = rt::LoadingProfile::smallest();
    // Threads drawing screenshots, in bands (the same bytes for any count); 0 draws on the host's
    // own thread.
    int rasterThreads = 0;
    // Keep every audio and host-method call for tests to read; a long run from the command line
    // keeps none, so its memory does not grow with its length.
    bool keepCalls = true;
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
    // exit status: 0; 2 when an expectation failed; 1 when a screenshot or the event log could not
    // be written (error names the line, or the log's file).
    int run(const std::vector<rt::qa::Command>& script, std::string& error);
    int run(rt::qa::ScriptTimeline& script, std::string& error);

    // ---- direct driving (design units, origin bottom-left)
    // Every call that steps frames stops at the time limit, at the application's end and once the
    // event log cannot be written, so no script, however long it asks to run, can hang a run.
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
    // Called after every frame the host steps, for benchmarks that time frames one by one.
    void setFrameObserver(std::function<void()> observer) { m_frameObserver = std::move(observer); }

    rt::Director& director() { return m_core.director(); }
    rt::qa::EventLog& events() { return m_core.events(); }
    rt::RecordingAudio& audio() { return m_audio; }
    rt::RecordingHostMethods& hostMethods() { return m_host; }
    rt::KeyValueStore& store() { return m_core.store(); }
    rt::KeyValueStore& rawStore() { return m_core.rawStore(); }
    rt::HostCore& core() { return m_core; }
    std::string runningSceneName() const { return m_core.runningSceneName(); }
    long frame() const { return m_core.frame(); }
    double time() const { return m_core.time(); }
    bool ended() const { return m_core.ended(); }

    // True once the time limit has been reached.
    bool overTime() const;

private:
    bool canStep();
    // The status of a run that was not stopped by a failure: a note when the time limit cut it
    // short, and 1 when the event log lost lines.
    int finish(std::string& error);
    // Steps one frame unless the run has to stop; false when it did not.
    bool stepOne();
    // Carries out one input of a script: 0 to go on, else run()'s status.
    int apply(const rt::qa::Command& input, std::string& error);
    // Plays a timeline until its last frame, or until the run has to stop.
    int play(rt::qa::ScriptTimeline& timeline, std::string& error);
    rt::Vec2 toView(float x, float y) const;

    HostOptions m_options;
    // Declared before the core: the core's application may use them until it goes.
    rt::RecordingAudio m_audio;
    rt::RecordingHostMethods m_host;
    // Kept for the whole run: it caches a prepared copy of every texture it has drawn, until the
    // resource cache releases the texture.
    rt::Rasterizer m_rasterizer;
    std::function<void()> m_frameObserver;
    rt::HostCore m_core;
};

}  // namespace headless
