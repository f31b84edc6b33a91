#pragma once

#include <memory>
#include <string>

#include "JniAudio.h"
#include "JniHostMethods.h"
#include "runtime/host/HostCore.h"
#include "runtime/input/Touch.h"
#include "runtime/services/StderrLog.h"

namespace android {

// The game inside an Android activity. The activity's renderer thread calls, in order: init once
// per process, surfaceCreated each time its GL surface is (re)created, then one drawFrame per
// vertical sync with touches, the back key and pause/resume in between, all on that one thread.
class AndroidHost {
public:
    AndroidHost(std::string assetRoot, std::string storeFile);
    ~AndroidHost();

    AndroidHost(const AndroidHost&) = delete;
    AndroidHost& operator=(const AndroidHost&) = delete;

    // The first call launches the game; later calls (a lost GL context) only take the new size:
    // the game keeps its one application, its music and its scene.
    void surfaceCreated(int widthPx, int heightPx);
    // One frame of 1/60 s; nothing happens before the surface exists or after the game ended.
    void drawFrame();
    // Surface pixels, origin top-left, y down.
    void touch(rt::TouchPhase phase, int id, float xPx, float yPx);
    void backKey();
    void pause();
    void resume();

    bool launched() const { return m_launched; }
    bool ended() const { return m_core.ended(); }

private:
    std::string m_assetRoot;
    std::string m_storeFile;
    rt::StderrLog m_log;
    JniAudio m_audio;
    JniHostMethods m_host;
    rt::HostCore m_core;
    bool m_launched = false;
    bool m_launchFailed = false;
    bool m_paused = false;
};

}  // namespace android
