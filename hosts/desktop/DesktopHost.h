#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DesktopOptions.h"
#include "InputRecorder.h"
#include "Overlay.h"
#include "hosts/common/ScreenFit.h"
#include "runtime/host/HostCore.h"
#include "runtime/host/HostTouches.h"
#include "runtime/input/Touch.h"
#include "runtime/qa/ScriptTimeline.h"
#include "runtime/services/Audio.h"
#include "runtime/services/StderrLog.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace hosts {
class StandInHostMethods;
}

namespace desktop {

class SdlRenderer;

// Plays the linked application in an SDL window. Real time is cut into the runtime's fixed
// 1/60 s frames by rt::FrameClock, so a session is a sequence of whole frames that the headless
// host can replay; a script is played one frame a refresh on its own clock, and its input goes to
// the game as the headless host gives it, so the run writes the headless host's event log. The
// host's frame count also runs while the application is in the background; the application stops
// its own animation.
class DesktopHost {
public:
    // Exit statuses of run().
    static constexpr int kOk = 0;
    static constexpr int kLaunchFailed = 1;
    static constexpr int kBadInput = 2;
    static constexpr int kNoDisplay = 3;

    explicit DesktopHost(DesktopOptions options);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Opens the window, launches the application and plays until the window closes or the
    // application ends. Returns the exit status; messages go to standard error.
    int run();

private:
    int readScript();
    int openWindow();
    int launch();
    void loop();

    void pumpEvents();
    void handleEvent(const SDL_Event& e, bool synthetic);
    bool feedScript();
    void tick();
    void render(bool present);
    bool writeScreenshot();

    void pointerDown(int id, rt::Vec2 view);
    void recordTouch(rt::TouchPhase phase, int id, rt::Vec2 view);
    void backKey();
    void updateLifecycle();
    float pointScale() const;
    // The fit for the output's current size; the overlay follows it.
    void refit();
    // The game's screen fit has changed (at launch, or in its settings): refit to it.
    void followGameFit();
    // Output pixels to the game's frame (the design area's pixels, origin its top-left).
    rt::Vec2 toFrame(rt::Vec2 view) const;

    DesktopOptions m_options;
    bool m_quit = false;
    int m_status = kOk;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> m_renderer;
    int m_outW = 0, m_outH = 0;
    // Where the design area and the banner strip are in the output.
    hosts::ScreenFit m_fit;
    // The game's own fit, and --stretch over it until the game's fit is changed in the run.
    bool m_gameStretch = false;
    bool m_stretchOverride = false;
    bool m_frameSizeDirty = false;
    bool m_focused = true;
    bool m_minimized = false;
    bool m_background = false;

    rt::StderrLog m_stderr;
    std::unique_ptr<rt::Audio> m_audio;
    std::unique_ptr<hosts::Overlay> m_overlay;
    std::unique_ptr<hosts::StandInHostMethods> m_host;
    rt::HostCore m_core;

    InputRecorder m_recorder;
    rt::qa::ScriptTimeline m_script;
    bool m_scriptFinished = false;
    long m_shotFrame = -1;
    int m_drawnSinceReport = 0;
    // For --report-fps's launch line: from here (just after the command line is read) to the
    // first frame handed to the screen, window, renderer, assets and first scene included.
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();

    rt::HostTouches m_touches;
    std::vector<hosts::OverlayQuad> m_overlayQuads;
};

}  // namespace desktop
