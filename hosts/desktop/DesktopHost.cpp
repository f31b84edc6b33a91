#include "DesktopHost.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SdlAudio.h"
#include "SdlRenderer.h"
#include "StandInHostMethods.h"
#include "runtime/host/FrameClock.h"
#include "runtime/qa/Script.h"
#include "runtime/render/PngWriter.h"
#include "runtime/resources/AssetFiles.h"
#include "runtime/scene/Scene.h"
#include "runtime/services/FileStore.h"

namespace desktop {

namespace {

// The bands beside or above the design area: the blue of the game's police uniform.
constexpr rt::Color4B kBands{38, 74, 140, 255};

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

}  // namespace

DesktopHost::DesktopHost(DesktopOptions options)
    : m_options(std::move(options)), m_stretchOverride(m_options.stretch), m_core(&m_stderr) {
    m_touches.setObserver(
        [this](rt::TouchPhase phase, int id, rt::Vec2 view) { recordTouch(phase, id, view); });
}

DesktopHost::~DesktopHost() {
    // The application's scenes go before the services they use, and textures before the window.
    m_core.shutdown();
    m_audio.reset();
    m_renderer.reset();
    if (m_sdlRenderer != nullptr) SDL_DestroyRenderer(m_sdlRenderer);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    // Comes last because destroying the renderer and the window still needs SDL running.
    SDL_Quit();
}

int DesktopHost::run() {
    int status = readScript();
    if (status == kOk) status = openWindow();
    if (status == kOk) status = launch();
    if (status != kOk) return status;
    loop();
    m_recorder.finish(m_core.frame());
    return m_status;
}

// Before any window opens, so a bad script is reported the same with or without a display.
int DesktopHost::readScript() {
    if (m_options.scriptFile.empty()) return kOk;
    std::string text, error;
    std::vector<rt::qa::Command> commands;
    if (!rt::qa::readScriptFile(m_options.scriptFile, text, error) ||
        !rt::qa::parseScript(text, commands, error)) {
        std::fprintf(stderr, "orvantide: %s\n", error.c_str());
        return kBadInput;
    }
    m_script = rt::qa::ScriptTimeline(std::move(commands));
    return kOk;
}

int DesktopHost::openWindow() {
    // Touches arrive as touches; mouse events that SDL makes up from them are ignored below.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "orvantide: no display available\n(%s)\n", SDL_GetError());
        return kNoDisplay;
    }
    // With no display SDL settles for a window that is never shown; that only counts as a
    // display when it was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 ||
                                                 SDL_strcmp(driver, "dummy") == 0);
    if (invisible && (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
        std::fprintf(stderr,
                     "orvantide: no display available\n(only SDL's %s video driver could start)\n",
                     driver);
        return kNoDisplay;
    }

    // The design area's 2:3 portrait shape with the banner strip under it, as large as fits in
    // nine tenths of the usable display.
    SDL_Rect usable{0, 0, 1280, 1024};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    int w = std::min(640, usable.h * 9 / 10 * 32 / 53);  // 3/2 + 5/32 of the width in height
    w = std::min(w, usable.w * 9 / 10);
    int h = w * 3 / 2 + hosts::bannerStripHeight(w);
    w = std::max(w, 160);
    h = std::max(h, 240);
    m_window = SDL_CreateWindow("Orvantide", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_window == nullptr) {
        std::fprintf(stderr, "orvantide: no display available\n(cannot open a window: %s)\n",
                     SDL_GetError());
        return kNoDisplay;
    }
    SDL_SetWindowMinimumSize(m_window, 160, 240);
    // A script plays as fast as the window draws: its frames follow its own clock, not the
    // display's.
    const Uint32 vsync = m_script.empty() ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!m_script.empty()) SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    m_sdlRenderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (m_sdlRenderer == nullptr) {
        m_stderr.warning(std::string("no accelerated renderer (") + SDL_GetError() +
                         "); drawing in software");
        m_sdlRenderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (m_sdlRenderer == nullptr) {
        std::fprintf(stderr, "orvantide: no display available\n(cannot draw: %s)\n",
                     SDL_GetError());
        return kNoDisplay;
    }
    m_renderer = std::make_unique<SdlRenderer>(m_sdlRenderer, m_stderr);
    SDL_GetRendererOutputSize(m_sdlRenderer, &m_outW, &m_outH);
    refit();
    return kOk;
}

int DesktopHost::launch() {
    std::string error;
    if (!m_options.eventsTarget.empty() && !m_core.events().open(m_options.eventsTarget, error)) {
        std::fprintf(stderr, "orvantide: %s\n", error.c_str());
        return kBadInput;
    }
    if (m_options.screenshotAfter >= 0) m_shotFrame = std::lround(m_options.screenshotAfter * 60.0);
    if (!m_options.recordFile.empty()) {
        std::vector<std::string> header = {
            "Input of an orvantide session, in design units on the 1/60 s frame clock.",
            "Replay: orvantide-headless --assets DIR" +
                (m_options.startScene.empty() ? std::string()
                                              : " --start " + m_options.startScene) +
                " --script THIS_FILE (with a copy of the store as it was before the session)"};
        if (!m_recorder.open(m_options.recordFile, header, error)) {
            std::fprintf(stderr, "orvantide: %s\n", error.c_str());
            return kBadInput;
        }
    }

    // Host diagnostics (sound device, advertisements, drawing) go to standard error only; the
    // event log carries what the game itself did, exactly as the headless host reports it.
    rt::HostSetup setup;
    setup.assets = std::make_shared<rt::AssetFiles>(m_options.assetsDir);
    m_audio = SdlAudio::openOrSilent(setup.assets, m_stderr);
    setup.audio = m_audio.get();
    // The game turns its own music and sounds off, so its corner shows them off and a later run
    // keeps them so.
    setup.launch.mute = m_options.mute;

    m_overlay = std::make_unique<hosts::Overlay>();
    refit();
    std::unique_ptr<rt::Application> application = rt::createApplication();
    m_host = std::make_unique<hosts::StandInHostMethods>(
        *m_overlay, m_stderr, application ? application->hostRequests() : rt::HostRequests{},
        [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    // Pages shipped with the game (the privacy page) are files of the asset tree.
    m_host->setShippedPages(
        [dir = m_options.assetsDir](const std::string& name) -> std::optional<std::string> {
            std::error_code ec;
            const std::filesystem::path page = std::filesystem::absolute(dir, ec) / name;
            if (ec || !std::filesystem::is_regular_file(page, ec)) return std::nullopt;
            std::string url = "file://";
            for (const char c : page.generic_string()) {
                if (c == ' ')
                    url += "%20";
                else
                    url += c;
            }
            return url;
        });
    m_host->answerAsRecorded(!m_script.empty());
    setup.hostMethods = m_host.get();

    std::string storePath =
        m_options.storeFile.empty() ? DesktopOptions::defaultStorePath() : m_options.storeFile;
    if (storePath.empty())
        m_stderr.warning("no home folder: progress is kept only until the game closes");
    else
        setup.store = std::make_unique<rt::FileStore>(storePath, m_core.log());
    setup.frameSize = {static_cast<float>(m_fit.gameW), static_cast<float>(m_fit.gameH)};
    if (!m_script.empty())
        setup.frameSize = {rt::HostCore::kScriptFrameWidth, rt::HostCore::kScriptFrameHeight};
    setup.launch.startScene = m_options.startScene;
    // A desktop has the memory to keep every picture of the game decoded, so going back to the
    // level map or retrying a game never waits for a picture again, and decoding a new scene's
    // pictures on a few cores keeps the frame that opens it short.
    setup.loading = rt::LoadingProfile::desktop();
    setup.application = std::move(application);

    if (!m_core.launch(std::move(setup), error)) {
        std::fprintf(stderr, "orvantide: %s\n", error.c_str());
        return kLaunchFailed;
    }
    m_core.resources().setReleaseHandler([this](std::uint64_t id) { m_renderer->forget(id); });
    // The game's saved fit is known only now; no frame has been stepped, so the frame size can
    // follow it at once.
    m_gameStretch = m_core.director().hostControls().stretch();
    refit();
    if (m_script.empty())
        m_core.director().setFrameSize(
            {static_cast<float>(m_fit.gameW), static_cast<float>(m_fit.gameH)});
    return kOk;
}

void DesktopHost::loop() {
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    rt::FrameClock clock;
    Uint64 reportStart = last;
    // The launch frame is on screen before the first step, as in the headless host's frame 0.
    render(true);
    if (m_options.reportFps) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started)
                .count();
        std::fprintf(stderr, "orvantide: first frame on screen %.1f ms after start (%s)\n", ms,
                     m_core.runningSceneName().c_str());
    }
    while (!m_quit) {
        pumpEvents();
        if (m_quit) break;
        const Uint64 now = SDL_GetPerformanceCounter();
        const double elapsed = static_cast<double>(now - last) / ticksPerSecond;
        last = now;
        m_overlay->update(elapsed);
        if (m_options.reportFps && now - reportStart >= SDL_GetPerformanceFrequency()) {
            const double seconds = static_cast<double>(now - reportStart) / ticksPerSecond;
            std::fprintf(stderr, "orvantide: %.1f frames a second in %s (%.1f ms a frame)\n",
                         m_drawnSinceReport / seconds, m_core.runningSceneName().c_str(),
                         m_drawnSinceReport > 0 ? seconds * 1000.0 / m_drawnSinceReport : 0.0);
            m_drawnSinceReport = 0;
            reportStart = now;
        }

        // A script is played on its own clock: one frame a refresh, none dropped and none caught
        // up, so a slow refresh slows the run and never changes what a frame holds.
        const int frames = m_script.empty() ? clock.framesAfter(elapsed) : 1;
        bool shot = false;
        for (int i = 0; i < frames && !m_quit; ++i) {
            tick();
            if (m_core.frame() == m_shotFrame) {
                shot = true;
                break;
            }
        }
        if (shot) {
            render(false);
            m_status = writeScreenshot() ? kOk : kLaunchFailed;
            m_quit = true;
            break;
        }
        if (frames > 0 && !m_minimized) {
            render(true);
            ++m_drawnSinceReport;
        } else {
            const double wait = rt::FrameClock::kFrameSeconds - clock.owedSeconds();
            SDL_Delay(static_cast<Uint32>(std::max(1.0, wait * 1000.0)));
        }
    }
}

void DesktopHost::tick() {
    if (!feedScript()) return;
    m_core.stepFrame();
    followGameFit();
    // Posted touches have now been converted with the old size, so a new size is safe to apply.
    // A script's points are the headless host's view's, whatever the window's size.
    if (m_frameSizeDirty && m_script.empty()) {
        m_core.director().setFrameSize(
            {static_cast<float>(m_fit.gameW), static_cast<float>(m_fit.gameH)});
        m_frameSizeDirty = false;
    }
    if (m_core.ended() || m_scriptFinished) m_quit = true;
    // A log with a hole in it would pass for the whole session's.
    if (!m_core.events().writeError().empty()) {
        std::fprintf(stderr, "orvantide: %s\n", m_core.events().writeError().c_str());
        m_status = kLaunchFailed;
        m_quit = true;
    }
}

// Hands over the script's input due before the next frame, as the headless host does: straight
// to the game, never to the overlay. False when the script has ended the session (quit, or an
// expectation that failed).
bool DesktopHost::feedScript() {
    if (m_script.empty()) return true;
    rt::qa::TimedInput timed;
    while (m_script.next(m_core.frame(), timed)) {
        const rt::qa::Command& in = timed.command;
        using K = rt::qa::Command::Kind;
        const long frame = m_core.frame();
        switch (in.kind) {
            case K::Down:
                m_recorder.down(frame, {in.x, in.y}, in.id);
                break;
            case K::Move:
                m_recorder.move(frame, {in.x, in.y}, in.id);
                break;
            case K::Up:
                m_recorder.up(frame, {in.x, in.y}, in.id);
                break;
            case K::Back:
                m_recorder.back(frame);
                break;
            case K::Background:
                m_recorder.background(frame);
                break;
            case K::Foreground:
                m_recorder.foreground(frame);
                break;
            default:
                break;
        }
        if (m_core.postScriptInput(in)) continue;
        switch (in.kind) {
            case K::Shot:
                m_stderr.info("script line " + std::to_string(in.line) +
                              ": shot is not taken by the desktop host");
                break;
            case K::ExpectScene:
                if (m_core.runningSceneName() != in.name) {
                    std::fprintf(
                        stderr, "orvantide: script line %d: expected scene %s but %s is running\n",
                        in.line, rt::qa::excerpt(in.name).c_str(),
                        m_core.runningSceneName().empty() ? "none"
                                                          : m_core.runningSceneName().c_str());
                    m_status = kBadInput;
                    m_quit = true;
                    return false;
                }
                break;
            case K::Quit:
                m_quit = true;
                return false;
            default:
                break;
        }
    }
    // Input posted by the last lines still reaches the game in this frame; then the run ends.
    if (m_script.finished(m_core.frame())) m_scriptFinished = true;
    return true;
}

void DesktopHost::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) handleEvent(e, false);
}

float DesktopHost::pointScale() const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    // Output pixels per window point: an output of 1280 pixels in a window of 640 points gives 2.
    // Mouse events arrive in points and need this factor.
    return ww > 0 ? static_cast<float>(m_outW) / static_cast<float>(ww) : 1.0f;
}

void DesktopHost::followGameFit() {
    const bool stretch = m_core.director().hostControls().stretch();
    if (stretch == m_gameStretch) return;
    // A grown-up who changes the fit in the corner wants to see the change, --stretch or not.
    m_gameStretch = stretch;
    m_stretchOverride = false;
    refit();
    m_frameSizeDirty = true;
}

void DesktopHost::refit() {
    m_fit = hosts::fitScreen(m_outW, m_outH,
                             m_gameStretch || m_stretchOverride ? hosts::ScreenFit::Mode::Stretch
                                                                : hosts::ScreenFit::Mode::Keep);
    if (m_overlay) {
        m_overlay->setViewSize(m_fit.viewW, m_fit.viewH);
        m_overlay->setBannerStrip(m_fit.stripH);
    }
}

rt::Vec2 DesktopHost::toFrame(rt::Vec2 view) const {
    return {view.x - static_cast<float>(m_fit.gameX), view.y - static_cast<float>(m_fit.gameY)};
}

void DesktopHost::handleEvent(const SDL_Event& e, bool synthetic) {
    if (e.type == SDL_QUIT) {
        m_quit = true;
        return;
    }
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        SDL_GetRendererOutputSize(m_sdlRenderer, &m_outW, &m_outH);
        refit();
        m_frameSizeDirty = true;
        return;
    }
    // A scripted session is fed only by its script, so a stray pointer or focus change on the
    // test display cannot change what it does.
    if (!synthetic && !m_script.empty()) return;

    const float scale = pointScale();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                pointerDown(0, {static_cast<float>(e.button.x) * scale,
                                static_cast<float>(e.button.y) * scale});
            else
                m_touches.up(m_core.director(), 0,
                             toFrame({static_cast<float>(e.button.x) * scale,
                                      static_cast<float>(e.button.y) * scale}));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || (e.motion.state & SDL_BUTTON_LMASK) == 0)
                break;
            m_touches.move(m_core.director(), 0,
                           toFrame({static_cast<float>(e.motion.x) * scale,
                                    static_cast<float>(e.motion.y) * scale}));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int id = m_touches.idFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) break;
            const rt::Vec2 view{e.tfinger.x * static_cast<float>(m_outW),
                                e.tfinger.y * static_cast<float>(m_outH)};
            if (e.type == SDL_FINGERDOWN)
                pointerDown(id, view);
            else if (e.type == SDL_FINGERMOTION)
                m_touches.move(m_core.director(), id, toFrame(view));
            else {
                m_touches.up(m_core.director(), id, toFrame(view));
                m_touches.forget(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYDOWN:
            if (e.key.repeat != 0) break;
            if (isBackKey(e.key.keysym.sym)) {
                backKey();
            } else if (e.key.keysym.sym == SDLK_F11) {
                const bool full =
                    (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    m_focused = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    m_focused = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    m_minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    m_minimized = false;
                    break;
                default:
                    return;
            }
            updateLifecycle();
            break;
        default:
            break;
    }
}

void DesktopHost::pointerDown(int id, rt::Vec2 view) {
    // A press on the banner strip is the advertisement's, never the game's, as a real banner's is.
    const bool taken = !m_fit.inGame(view.x, view.y);
    m_touches.down(m_core.director(), id, toFrame(view), taken);
}

void DesktopHost::recordTouch(rt::TouchPhase phase, int id, rt::Vec2 view) {
    // Recorded in design units, so the recording does not depend on the window's size.
    const rt::Vec2 design = m_core.director().convertToGL(view);
    if (phase == rt::TouchPhase::Began)
        m_recorder.down(m_core.frame(), design, id);
    else if (phase == rt::TouchPhase::Moved)
        m_recorder.move(m_core.frame(), design, id);
    else
        m_recorder.up(m_core.frame(), design, id);
}

void DesktopHost::backKey() {
    m_core.director().postBackKey();
    m_recorder.back(m_core.frame());
}

void DesktopHost::updateLifecycle() {
    const bool background = !m_focused || m_minimized;
    // Minimizing can bring both a focus loss and a minimize event; only the first changes the
    // combined state, so the core goes to the background once.
    if (background == m_background) return;
    m_background = background;
    if (background) {
        // The touches end while the game is still in the foreground, so their lifts come before
        // the background entry in the recording.
        m_touches.endAll(m_core.director());
        m_recorder.background(m_core.frame());
        m_core.background();
    } else {
        m_recorder.foreground(m_core.frame());
        m_core.foreground();
    }
}

void DesktopHost::render(bool present) {
    const SDL_Rect area{m_fit.gameX, m_fit.gameY, m_fit.gameW, m_fit.gameH};
    m_renderer->draw(m_core.director().renderList(), m_core.director().winSize(), area, kBands,
                     m_fit.stripH);
    m_overlayQuads.clear();
    m_overlay->draw(m_overlayQuads);
    m_renderer->drawOverlay(m_overlayQuads);
    if (present) SDL_RenderPresent(m_sdlRenderer);
}

bool DesktopHost::writeScreenshot() {
    rt::Image image;
    // The file is written only if the pixels could be read; either failure gives the same message,
    // and loop turns it into a failing exit status.
    if (!m_renderer->readPixels(image) || !rt::writePngFile(image, m_options.screenshotFile)) {
        std::fprintf(stderr, "orvantide: cannot write the screenshot %s\n",
                     m_options.screenshotFile.c_str());
        return false;
    }
    return true;
}

}  // namespace desktop
