#pragma once

#include <memory>
#include <vector>

#include "GlesRenderer.h"
#include "LevelsPackage.h"
#include "Overlay.h"
#include "StandInHostMethods.h"
#include "WebAudio.h"
#include "WebLog.h"
#include "hosts/common/ScreenFit.h"
#include "runtime/host/FrameClock.h"
#include "runtime/host/HostCore.h"
#include "runtime/host/HostTouches.h"
#include "runtime/input/Touch.h"
#include "runtime/qa/ScriptTimeline.h"

namespace web {

// The game in a browser page: a canvas filling the window (the design area fitted into it above
// the banner's strip, as in the desktop window), touches and the mouse as touches, Escape,
// Backspace and the browser's back gesture as the back key, the page hidden or shown as
// background and foreground, Web Audio, localStorage, the advertisement stand-ins of
// hosts/common. Real time from requestAnimationFrame becomes whole 1/60 s frames through
// the hosts' frame clock.
class WebHost {
public:
    WebHost();
    ~WebHost();

    // A QA script (the headless host's language) replaces the real input when one is given: it
    // is fed on the host's frame clock through the same input path, and its `shot` lines
    // capture the canvas into the page. A start scene (the page's ?start=) opens that screen
    // instead of the consent screen.
    bool launch(bool collectEvents, const std::string& scriptText, const std::string& startScene);
    void frame(double nowMs);

    // Input in canvas CSS pixels (origin top-left); id 0 is the mouse, touches count from 1.
    void pointerDown(int id, float cssX, float cssY);
    void pointerMove(int id, float cssX, float cssY);
    void pointerUp(int id, float cssX, float cssY);
    int touchId(long browserId, bool create);
    void releaseTouchId(long browserId);
    void backKey();
    void setHidden(bool hidden);
    // The canvas's size may have changed.
    void resize();
    // The page's mute button: music and sounds both off, or both on, through the game.
    void setMuted(bool muted);
    long frameCount() const { return m_core.frame(); }
    LevelsPackage& levels() { return m_levels; }

private:
    rt::Vec2 toPixels(float cssX, float cssY) const;
    // Canvas pixels to the game's frame (the design area's pixels, origin its top-left).
    rt::Vec2 toFrame(rt::Vec2 view) const;
    void down(int id, rt::Vec2 view, rt::Vec2 frame);
    // A browser repeats moves that go nowhere, which the game need not hear; a script's every
    // move is heard, as on the headless host.
    void moveTo(int id, rt::Vec2 frame, bool evenIfStill = false);
    void up(int id, rt::Vec2 frame);
    bool feedScript();
    void scriptDone(int status, const std::string& message);
    void drawGame();
    void render();
    // The game's fit and sound choices as the page shows them: its fit, its mute button.
    void followGame();

    WebLog m_log;
    WebAudio m_audio;
    // Its lines go to the console only: a scripted session's event log is the headless host's.
    LevelsPackage m_levels;
    std::unique_ptr<hosts::Overlay> m_overlay;
    std::unique_ptr<hosts::StandInHostMethods> m_host;
    rt::HostCore m_core;
    std::unique_ptr<gles::GlesRenderer> m_renderer;
    // No size yet, so the first resize always sizes the canvas, whatever the window's size.
    hosts::ScreenFit m_fit{0, 0, 0, 0, 0, 0, 0};
    double m_ratio = 1;
    // The game's own fit, and the address's (1 stretch, 0 keep, -1 none) over it until the
    // game's is changed in the visit.
    bool m_gameStretch = false;
    int m_fitInAddress = -1;
    // What the mute button shows; the page shows nothing until the game has said.
    bool m_shownMuted = false;
    bool m_mutedShown = false;
    bool m_sizeDirty = false;
    bool m_hidden = false;
    rt::FrameClock m_clock;
    double m_lastMs = -1;
    rt::HostTouches m_touches;  // canvas pixels
    std::vector<hosts::OverlayQuad> m_overlayQuads;
    std::vector<gles::ViewQuad> m_viewQuads;
    rt::qa::ScriptTimeline m_script;
    bool m_scripted = false;
};

}  // namespace web
