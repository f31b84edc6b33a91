#pragma once

#include <array>
#include <memory>
#include <string>

#include "AndroidLog.h"
#include "JniAudio.h"
#include "JniHostMethods.h"
#include "ScreenLayout.h"
#include "runtime/host/FrameClock.h"
#include "runtime/host/HostCore.h"
#include "runtime/input/Touch.h"

namespace gles {
class GlesRenderer;
}

namespace android {

// The game inside an Android activity. The activity's renderer thread makes every call: init once
// per process, surfaceCreated each time its GL context is (re)made, surfaceChanged whenever the
// surface takes a size, then one drawFrame per vertical sync with touches, the back key,
// pause/resume and memory warnings in between.
class AndroidHost {
public:
    AndroidHost(std::string assetRoot, std::string storeFile);
    ~AndroidHost();

    AndroidHost(const AndroidHost&) = delete;
    AndroidHost& operator=(const AndroidHost&) = delete;

    // A new GL context is current: every GL name the renderer held is gone with the old one.
    void surfaceCreated();
    // The surface's size in pixels; the first call launches the game, later ones (rotation,
    // multi-window, a new layout) only resize it.
    void surfaceChanged(int widthPx, int heightPx);
    // The system bars, cut-outs and gesture areas, in surface pixels from each edge: the game
    // and its banner strip stay inside them.
    void insetsChanged(int leftPx, int topPx, int rightPx, int bottomPx);
    // Steps the game by the time since the previous frame (whole 1/60 s frames, catch-up
    // bounded) and draws it. Returns the frames stepped.
    int drawFrame(long long frameTimeNanos);
    // Surface pixels, origin top-left, y down.
    void touch(rt::TouchPhase phase, int id, float xPx, float yPx);
    void backKey();
    void pause();
    void resume();
    // ComponentCallbacks2's levels: from "running low" up, the pictures kept for later scenes
    // go (the running scene's stay). Returns the bytes of decoded pictures held after it.
    long long trimMemory(int level);

    bool launched() const { return m_launched; }
    bool ended() const { return m_core.ended(); }

private:
    void launch();
    void layoutChanged();
    void applyLayout();
    void endTouches();
    void finish();

    std::string m_assetRoot;
    std::string m_storeFile;
    AndroidLog m_log;
    JniAudio m_audio;
    JniHostMethods m_host;
    rt::HostCore m_core;
    rt::FrameClock m_clock;
    std::unique_ptr<gles::GlesRenderer> m_renderer;
    int m_surfaceW = 0, m_surfaceH = 0;
    Insets m_insets;
    ScreenLayout m_layout;
    bool m_layoutDirty = false;
    bool m_touchesWaiting = false;
    bool m_launched = false;
    bool m_launchFailed = false;
    bool m_paused = false;
    bool m_finished = false;
    bool m_drawWarned = false;

    // The game's view of each pointer: whether it went down on the game (a press on the banner
    // strip or outside the game is never the game's, nor is the rest of that touch).
    struct Pointer {
        bool down = false;
        bool game = false;
        rt::Vec2 last;
    };
    static constexpr int kPointers = 16;
    std::array<Pointer, kPointers> m_pointers{};
};

}  // namespace android
