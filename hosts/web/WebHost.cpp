#include "WebHost.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "LocalStorageStore.h"
#include "runtime/resources/AssetFiles.h"

extern "C" {
// In web-glue.js.
int orvOpenUrl(const char* url);
int orvFitInAddress();
int orvFormerSetting(const char* name);
void orvForgetFormerSettings();
void orvShowMuted(int muted);
void orvShowProblem(const char* kind);
void orvPushEvent(const char* line);
void orvShot(const char* name);
void orvScriptDone(int status, const char* message);
}

namespace web {

namespace {

constexpr const char* kCanvas = "#canvas";
// Where the page's preloaded asset tree is mounted.
constexpr const char* kAssetRoot = "/assets";

// The bands beside or above the design area: the blue of the game's police uniform.
constexpr rt::Color4B kBands{38, 74, 140, 255};

std::optional<bool> formerSetting(const char* name) {
    const int value = orvFormerSetting(name);
    if (value < 0) return std::nullopt;
    return value != 0;
}

}  // namespace

WebHost::WebHost()
    : m_levels(m_log, kAssetRoot), m_core(&m_log), m_fitInAddress(orvFitInAddress()) {}

WebHost::~WebHost() {
    // Done while every member is alive: m_renderer is declared after m_core and so destroyed
    // before it, yet the core's release handler calls into it.
    m_core.shutdown();
}

bool WebHost::launch(bool collectEvents, const std::string& scriptText,
                     const std::string& startScene) {
    if (!scriptText.empty()) {
        std::vector<rt::qa::Command> commands;
        std::string error;
        if (!rt::qa::parseScript(scriptText, commands, error)) {
            m_log.error(error);
            scriptDone(2, error);
            return false;
        }
        m_script = rt::qa::ScriptTimeline(std::move(commands));
        m_scripted = true;
    }
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = false;
    attrs.antialias = false;
    attrs.premultipliedAlpha = true;
    attrs.majorVersion = 1;
    // Screenshots read the canvas after the frame has gone to the screen.
    attrs.preserveDrawingBuffer = true;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context(kCanvas, &attrs);
    if (gl <= 0) {
        m_log.error("this browser gives no WebGL");
        orvShowProblem("webgl");
        return false;
    }
    emscripten_webgl_make_context_current(gl);
    m_renderer = std::make_unique<gles::GlesRenderer>(&m_log);
    if (!m_renderer->ok()) {
        m_log.error(std::string("cannot draw: ") + m_renderer->error());
        orvShowProblem("webgl");
        return false;
    }
    resize();
    m_sizeDirty = false;

    if (collectEvents)
        m_core.events().setLineHandler([](const std::string& line) { orvPushEvent(line.c_str()); });

    m_overlay = std::make_unique<hosts::Overlay>();
    rt::HostSetup setup;
    setup.assets = std::make_shared<rt::AssetFiles>(kAssetRoot);
    m_overlay->setViewSize(m_fit.viewW, m_fit.viewH);
    m_overlay->setBannerStrip(m_fit.stripH);
    std::unique_ptr<rt::Application> application = rt::createApplication();
    m_host = std::make_unique<hosts::StandInHostMethods>(
        *m_overlay, m_log, application ? application->hostRequests() : rt::HostRequests{},
        [](const std::string& url) { return orvOpenUrl(url.c_str()) != 0; });
    // Pages shipped with the game (the privacy page) sit beside index.html.
    m_host->setShippedPages(
        [](const std::string& name) { return std::optional<std::string>(name); });
    m_host->answerAsRecorded(m_scripted);

    setup.audio = &m_audio;
    setup.hostMethods = m_host.get();
    setup.store = std::make_unique<LocalStorageStore>(m_core.log());
    setup.frameSize = {static_cast<float>(m_fit.gameW), static_cast<float>(m_fit.gameH)};
    // A script's points are the headless host's view's, whatever the page's size.
    if (m_scripted)
        setup.frameSize = {rt::HostCore::kScriptFrameWidth, rt::HostCore::kScriptFrameHeight};
    setup.application = std::move(application);
    setup.lateAssets = [this](bool wanted) { return m_levels.ask(wanted); };
    setup.launch.startScene = startScene;
    setup.launch.formerMuted = formerSetting("muted");
    setup.launch.formerStretch = formerSetting("fit");
    std::string error;
    if (!m_core.launch(std::move(setup), error)) {
        m_log.error(error);
        orvShowProblem("start");
        return false;
    }
    // The game has taken the page's former choices as its own (saved, when it had none).
    orvForgetFormerSettings();
    m_core.resources().setReleaseHandler([this](std::uint64_t id) { m_renderer->forget(id); });
    // The game's saved fit is known only now; no frame has been stepped, so the frame size can
    // follow it at once. The address's fit still holds over it.
    m_gameStretch = m_core.director().hostControls().stretch();
    resize();
    followGame();
    if (m_sizeDirty && !m_scripted)
        m_core.director().setFrameSize(
            {static_cast<float>(m_fit.gameW), static_cast<float>(m_fit.gameH)});
    m_sizeDirty = false;
    render();
    return true;
}

void WebHost::followGame() {
    const rt::HostControls& controls = m_core.director().hostControls();
    if (!m_mutedShown || controls.muted() != m_shownMuted) {
        m_mutedShown = true;
        m_shownMuted = controls.muted();
        orvShowMuted(m_shownMuted ? 1 : 0);
    }
    if (controls.stretch() != m_gameStretch) {
        // A grown-up who changes the fit in the corner wants to see it, whatever the address says.
        m_gameStretch = controls.stretch();
        m_fitInAddress = -1;
        resize();
    }
}

void WebHost::setMuted(bool muted) {
    // A script's run is its own: the button must not change what it does.
    if (!m_core.launched() || m_scripted) return;
    m_core.director().hostControls().askMuted(muted);
    followGame();
}

void WebHost::resize() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const bool stretch = m_fitInAddress >= 0 ? m_fitInAddress == 1 : m_gameStretch;
    const hosts::ScreenFit::Mode mode =
        stretch ? hosts::ScreenFit::Mode::Stretch : hosts::ScreenFit::Mode::Keep;
    // One canvas pixel per device pixel, but no more than the design area's own pixels across
    // the game: the art is drawn for 640 x 960, so a phone's third pixel per CSS pixel shows
    // nothing more and only costs its GPU the fill of nine times the pixels.
    const hosts::ScreenFit css = hosts::fitScreen(static_cast<int>(std::lround(cssW)),
                                                  static_cast<int>(std::lround(cssH)), mode);
    const double enough = std::max(640.0 / css.gameW, 960.0 / css.gameH);
    m_ratio = std::max(1.0, std::min(emscripten_get_device_pixel_ratio(), enough));
    const int w = std::max(1, static_cast<int>(std::lround(cssW * m_ratio)));
    const int h = std::max(2, static_cast<int>(std::lround(cssH * m_ratio)));
    const hosts::ScreenFit fit = hosts::fitScreen(w, h, mode);
    if (fit == m_fit) return;
    if (w != m_fit.viewW || h != m_fit.viewH) emscripten_set_canvas_element_size(kCanvas, w, h);
    m_fit = fit;
    if (m_overlay) {
        m_overlay->setViewSize(m_fit.viewW, m_fit.viewH);
        m_overlay->setBannerStrip(m_fit.stripH);
    }
    m_sizeDirty = true;
}

void WebHost::frame(double nowMs) {
    if (!m_core.launched() || m_core.ended()) return;
    if (m_lastMs < 0) m_lastMs = nowMs;
    m_overlay->update(std::max(0.0, (nowMs - m_lastMs) / 1000.0));
    m_lastMs = nowMs;
    const int measured = m_clock.framesAt(nowMs / 1000.0);
    // A script is played on its own clock: one frame a refresh, none dropped and none caught up,
    // so a slow page slows the run and never changes what a frame holds.
    const int frames = m_scripted ? 1 : measured;
    for (int i = 0; i < frames && !m_core.ended(); ++i) {
        if (!feedScript()) return;
        m_core.stepFrame();
        followGame();
        // Posted touches have been converted with the old size, so the new one is safe now.
        if (m_sizeDirty && !m_scripted) {
            m_core.director().setFrameSize(
                {static_cast<float>(m_fit.gameW), static_cast<float>(m_fit.gameH)});
            m_sizeDirty = false;
        }
    }
    if (m_core.ended()) {
        if (m_scripted) scriptDone(0, "the game ended");
        emscripten_cancel_main_loop();
        return;
    }
    render();
}

void WebHost::scriptDone(int status, const std::string& message) {
    m_scripted = false;
    m_script = rt::qa::ScriptTimeline();
    // The player's own input from here on: the frame goes back to the page's.
    m_sizeDirty = true;
    if (m_host) m_host->answerAsRecorded(false);
    orvScriptDone(status, message.c_str());
}

// Hands over the script's input due before the next frame. False when the script has ended the
// session (quit, or an expectation that failed).
bool WebHost::feedScript() {
    if (!m_scripted) return true;
    rt::qa::TimedInput timed;
    while (m_script.next(m_core.frame(), timed)) {
        const rt::qa::Command& in = timed.command;
        using K = rt::qa::Command::Kind;
        // Straight to the game, as on the headless host: never to the overlay or a band.
        if (m_core.postScriptInput(in)) continue;
        switch (in.kind) {
            case K::Shot:
                // The game's picture alone, as the headless host's shots are; the host's own
                // stand-ins come back with the frame's next drawing.
                drawGame();
                orvShot(in.name.c_str());
                break;
            case K::ExpectScene:
                if (m_core.runningSceneName() != in.name) {
                    scriptDone(2, "script line " + std::to_string(in.line) + ": expected scene " +
                                      rt::qa::excerpt(in.name) + " but " +
                                      m_core.runningSceneName() + " is running");
                    emscripten_cancel_main_loop();
                    return false;
                }
                break;
            case K::Quit:
                scriptDone(0, "quit");
                emscripten_cancel_main_loop();
                return false;
            default:
                break;
        }
    }
    if (m_script.finished(m_core.frame())) {
        // Input posted by the last lines still reaches the game in this frame.
        scriptDone(0, "the script ended");
    }
    return true;
}

void WebHost::drawGame() {
    m_renderer->draw(m_core.director().renderList(), m_core.director().winSize(), m_fit.viewW,
                     m_fit.viewH, {m_fit.gameX, m_fit.gameY, m_fit.gameW, m_fit.gameH}, kBands,
                     m_fit.stripH);
}

void WebHost::render() {
    drawGame();
    m_overlayQuads.clear();
    m_overlay->draw(m_overlayQuads);
    m_viewQuads.clear();
    for (const hosts::OverlayQuad& q : m_overlayQuads)
        m_viewQuads.push_back({q.x, q.y, q.w, q.h, q.color, q.texture, q.u0, q.v0, q.u1, q.v1});
    m_renderer->drawOverlay(m_viewQuads, m_fit.viewW, m_fit.viewH);
}

// Uses the ratio resize() sized the canvas by, so a point lands on the pixel shown under it.
rt::Vec2 WebHost::toPixels(float cssX, float cssY) const {
    return {static_cast<float>(cssX * m_ratio), static_cast<float>(cssY * m_ratio)};
}

rt::Vec2 WebHost::toFrame(rt::Vec2 view) const {
    return {view.x - static_cast<float>(m_fit.gameX), view.y - static_cast<float>(m_fit.gameY)};
}

int WebHost::touchId(long browserId, bool create) {
    return m_touches.idFor(browserId, create);
}

void WebHost::releaseTouchId(long browserId) {
    m_touches.forget(browserId);
}

void WebHost::pointerDown(int id, float cssX, float cssY) {
    if (m_scripted) return;
    const rt::Vec2 view = toPixels(cssX, cssY);
    down(id, view, toFrame(view));
}
void WebHost::pointerMove(int id, float cssX, float cssY) {
    if (!m_scripted) moveTo(id, toFrame(toPixels(cssX, cssY)));
}
void WebHost::pointerUp(int id, float cssX, float cssY) {
    if (!m_scripted) up(id, toFrame(toPixels(cssX, cssY)));
}

void WebHost::down(int id, rt::Vec2 view, rt::Vec2 frame) {
    if (!m_core.launched() || id < 0 || id >= rt::HostTouches::kCount) return;
    // A press on the banner strip is the advertisement's and one on a band is nobody's: neither
    // reaches the game.
    const bool taken = !m_fit.inGame(view.x, view.y);
    m_touches.down(m_core.director(), id, frame, taken);
}

void WebHost::moveTo(int id, rt::Vec2 frame, bool evenIfStill) {
    if (m_core.launched()) m_touches.move(m_core.director(), id, frame, evenIfStill);
}

void WebHost::up(int id, rt::Vec2 frame) {
    if (m_core.launched()) m_touches.up(m_core.director(), id, frame);
}

void WebHost::backKey() {
    if (!m_core.launched() || m_scripted) return;
    m_core.director().postBackKey();
}

void WebHost::setHidden(bool hidden) {
    // A script says itself when the page goes away and comes back.
    if (!m_core.launched() || hidden == m_hidden || m_scripted) return;
    m_hidden = hidden;
    if (hidden) {
        m_touches.endAll(m_core.director());
        m_core.background();
    } else {
        // The time the page was away is not the game's.
        m_clock.restart();
        m_core.foreground();
    }
}

}  // namespace web
