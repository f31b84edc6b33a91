/*
 * Steps the game core one frame at a time on its own clock and feeds it touches, keys and script
 * commands in between. launch() must succeed before frames are stepped or input is sent. Scripts,
 * and the single taps and drags of direct callers, go through play(), which applies the commands
 * due at the current frame and then steps; run() turns its result into an exit status, through
 * finish() unless a command failed. The host steps frames only in stepOne(), so the same stop
 * conditions hold on each path.
 */
#include "HeadlessHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runtime/render/PngWriter.h"
#include "runtime/render/Rasterizer.h"
#include "runtime/resources/ZipAssetSource.h"
#include "runtime/scene/Scene.h"
#include "runtime/services/FileStore.h"

namespace headless {

namespace {
constexpr float kDesignW = rt::HostCore::kScriptFrameWidth;
constexpr float kDesignH = rt::HostCore::kScriptFrameHeight;

// Scripts cannot ask for more than kMaxSeconds; direct callers get the same bound, so the frame
// count can never overflow.
long framesFor(double seconds) {
    // Written as a negation so that NaN gives 0 frames too, along with zero and negative times.
    if (!(seconds > 0.0)) return 0;
    // Rounds to the nearest frame: 0.51 s is 30.6 and gives 31 frames, 0.004 s is 0.24 and gives
    // none.
    return std::lround(std::min(seconds, rt::qa::kMaxSeconds) * 60.0);
}
}  // namespace

HeadlessHost::HeadlessHost(HostOptions options) : m_options(std::move(options)) {}

HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::launch(std::string& error) {
    if (!m_options.eventsTarget.empty() && !events().open(m_options.eventsTarget, error))
        return false;

    m_audio.keepCalls(m_options.keepCalls);
    m_host.keepCalls(m_options.keepCalls);
    rt::HostSetup setup;
    // A folder, or the tree packed as an Android package packs it.
    setup.assets = rt::openAssetTree(m_options.assetsDir, error);
    if (!setup.assets) return false;
    setup.audio = &m_audio;
    setup.hostMethods = &m_host;
    if (!m_options.storeFile.empty())
        setup.store = std::make_unique<rt::FileStore>(m_options.storeFile, m_core.log());
    setup.frameSize = {kDesignW, kDesignH};
    setup.presets = m_options.presets;
    setup.launch.startScene = m_options.startScene;
    setup.loading = m_options.loading;
    setup.application = rt::createApplication();
    if (!m_core.launch(std::move(setup), error)) return false;
    // The rasterizer keeps its copies by texture id, so a copy must go when the resource cache
    // releases its texture. Only shot() draws with it, so nothing is cached before this handler is
    // set.
    m_core.resources().setReleaseHandler([this](std::uint64_t id) { m_rasterizer.forget(id); });
    m_rasterizer.setThreads(m_options.rasterThreads);
    return true;
}

rt::Vec2 HeadlessHost::toView(float x, float y) const {
    // Callers measure y from the bottom, while touches are posted with y from the top: y = 0
    // becomes kDesignH.
    return {x, kDesignH - y};
}

bool HeadlessHost::overTime() const {
    // The slack absorbs rounding in the clock: with a limit of 10 s, a time of 9.9999999999 counts
    // as reached instead of costing one frame more. An infinite limit is never reached.
    return time() + 1e-9 >= m_options.maxSeconds;
}

bool HeadlessHost::canStep() {
    return !ended() && !overTime() && m_core.events().writeError().empty();
}

bool HeadlessHost::stepOne() {
    if (!canStep()) return false;
    m_core.stepFrame();
    if (m_frameObserver) m_frameObserver();
    return true;
}

void HeadlessHost::stepFrames(long frames) {
    for (long i = 0; i < frames && stepOne(); ++i) {
    }
}

void HeadlessHost::advance(double seconds) {
    stepFrames(framesFor(seconds));
}

void HeadlessHost::down(float x, float y, int id) {
    director().postTouch(rt::TouchPhase::Began, id, toView(x, y));
}
void HeadlessHost::move(float x, float y, int id) {
    director().postTouch(rt::TouchPhase::Moved, id, toView(x, y));
}
void HeadlessHost::up(float x, float y, int id) {
    director().postTouch(rt::TouchPhase::Ended, id, toView(x, y));
}

// A tap or a drag takes the frames the script clock gives it; all its input is handled before
// the call returns.
void HeadlessHost::tap(float x, float y) {
    rt::qa::Command c;
    c.kind = rt::qa::Command::Kind::Tap;
    c.x = x;
    c.y = y;
    // A timeline of one command sends a tap down the same path as a script's. Only shots, scene
    // checks and quit give a status other than 0, so the error stays empty here.
    rt::qa::ScriptTimeline timeline({c});
    std::string error;
    play(timeline, error);
}

void HeadlessHost::drag(float x1, float y1, float x2, float y2, double seconds) {
    rt::qa::Command c;
    c.kind = rt::qa::Command::Kind::Drag;
    c.x = x1;
    c.y = y1;
    c.x2 = x2;
    c.y2 = y2;
    c.seconds = seconds;
    rt::qa::ScriptTimeline timeline({c});
    std::string error;
    play(timeline, error);
}

void HeadlessHost::back() {
    director().postBackKey();
}

void HeadlessHost::background() {
    m_core.background();
}

void HeadlessHost::foreground() {
    m_core.foreground();
}

bool HeadlessHost::shot(const std::string& name, std::string& error) {
    // With no folder a shot counts as done, so a script that takes shots also runs without one.
    if (m_options.shotsDir.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(m_options.shotsDir, ec);
    if (ec) {
        error = "cannot make the shots folder " + m_options.shotsDir + ": " + ec.message();
        return false;
    }
    m_core.render();
    rt::Image image;
    image.width = static_cast<int>(kDesignW);
    image.height = static_cast<int>(kDesignH);
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    m_rasterizer.draw(director().renderList(), image, director().winSize());
    const std::string path = (std::filesystem::path(m_options.shotsDir) / (name + ".png")).string();
    if (!rt::writePngFile(image, path)) {
        // A part-written picture would pass for a shot of the run.
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int HeadlessHost::run(const std::vector<rt::qa::Command>& script, std::string& error) {
    rt::qa::ScriptTimeline timeline(script);
    return run(timeline, error);
}

int HeadlessHost::run(rt::qa::ScriptTimeline& script, std::string& error) {
    const int status = play(script, error);
    // apply() uses -1 for quit, which is no failure: the run ends without the extra frame below,
    // and finish() picks the exit status.
    if (status < 0) return finish(error);  // quit
    if (status != 0) return status;
    // Input posted by the last commands still reaches the game.
    stepOne();
    return finish(error);
}

int HeadlessHost::play(rt::qa::ScriptTimeline& timeline, std::string& error) {
    rt::qa::TimedInput in;
    while (canStep()) {
        // Hands out the commands due at this frame one by one. The loop goes round without
        // stepping until none is left, so two commands due at frame 30 both act before the next
        // step.
        if (timeline.next(frame(), in)) {
            const int status = apply(in.command, error);
            if (status != 0) return status;
            continue;
        }
        if (timeline.finished(frame())) break;
        stepOne();
    }
    // Also reached when canStep() ended the loop early; finish() then reports the time limit or
    // the log error.
    return 0;
}

int HeadlessHost::apply(const rt::qa::Command& c, std::string& error) {
    const auto atLine = [&error, &c](const std::string& what) {
        error = "script line " + std::to_string(c.line) + ": " + what;
    };
    if (m_core.postScriptInput(c)) return 0;
    using K = rt::qa::Command::Kind;
    switch (c.kind) {
        case K::Shot: {
            std::string why;
            if (!shot(c.name, why)) {
                atLine(why);
                return 1;
            }
            break;
        }
        case K::ExpectScene:
            if (runningSceneName() != c.name) {
                atLine("expected scene " + rt::qa::excerpt(c.name) + " but " +
                       (runningSceneName().empty() ? "none" : runningSceneName()) + " is running");
                return 2;
            }
            break;
        case K::Quit:
            return -1;
        default:
            break;
    }
    return 0;
}

int HeadlessHost::finish(std::string& error) {
    // A run cut short must say so, or a reader takes its log for the whole script's.
    if (overTime() && !ended()) {
        char text[64];
        std::snprintf(text, sizeof text, "the time limit of %g s is reached", m_options.maxSeconds);
        m_core.log().info(text);
    }
    // A lost event log turns an otherwise good run into status 1, even after quit.
    if (!events().writeError().empty()) {
        error = events().writeError();
        return 1;
    }
    return 0;
}

}  // namespace headless
