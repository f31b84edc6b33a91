// The browser page's entry: registers the input callbacks and runs the host on the page's
// animation frames (see README.md here).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <string>

#include "WebHost.h"

extern "C" {
// In web-glue.js.
int orvEventsWanted();
void orvStartScene(char* buffer, int size);
}

namespace {

std::unique_ptr<web::WebHost> g_host;

void frame(void*) {
    g_host->frame(emscripten_get_now());
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const float x = static_cast<float>(t.clientX), y = static_cast<float>(t.clientY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            g_host->pointerDown(g_host->touchId(t.identifier, true), x, y);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            g_host->pointerMove(g_host->touchId(t.identifier, false), x, y);
        } else {
            g_host->pointerUp(g_host->touchId(t.identifier, false), x, y);
            g_host->releaseTouchId(t.identifier);
        }
    }
    return EM_TRUE;  // no mouse events made up from the touch, no scrolling or zooming
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    const float x = static_cast<float>(e->clientX), y = static_cast<float>(e->clientY);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0)
        g_host->pointerDown(0, x, y);
    else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && (e->buttons & 1) != 0)
        g_host->pointerMove(0, x, y);
    else if (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0)
        g_host->pointerUp(0, x, y);
    return EM_FALSE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void*) {
    const std::string key = e->key;
    if (key != "Escape" && key != "Backspace") return EM_FALSE;
    if (!e->repeat) g_host->backKey();
    return EM_TRUE;  // Backspace must not take the page back
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    g_host->setHidden(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    g_host->resize();
    return EM_FALSE;
}

}  // namespace

// The page's own back gesture (history) arrives here from index.html.
extern "C" EMSCRIPTEN_KEEPALIVE void orvantide_back() {
    if (g_host) g_host->backKey();
}

// The page's mute button (index.html): 1 to turn every sound off, 0 to turn it on again.
extern "C" EMSCRIPTEN_KEEPALIVE void orvantide_mute(int muted) {
    if (g_host) g_host->setMuted(muted != 0);
}

// QA: the frames the game has stepped, so the browser tests can check the frame clock.
extern "C" EMSCRIPTEN_KEEPALIVE long orvantide_frame() {
    return g_host ? g_host->frameCount() : -1;
}

// Launches the game and takes the page's input from then on.
void play(bool collectEvents, const std::string& script, const std::string& start) {
    if (!g_host->launch(collectEvents, script, start)) return;
    const char* canvas = "#canvas";
    emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(canvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(canvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(canvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, onMouse);
    // Moves and releases outside the canvas still belong to the press that began on it.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_main_loop_arg(frame, nullptr, 0, false);
}

int main() {
    g_host = std::make_unique<web::WebHost>();
    // index.html puts the script named by ?script= here before the program starts.
    std::string script;
    if (std::FILE* f = std::fopen("/qa-script.txt", "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) script.append(buffer, n);
        std::fclose(f);
    }
    const bool collectEvents = orvEventsWanted() != 0;
    char startName[96] = {};
    orvStartScene(startName, sizeof(startName));
    const std::string start = startName;
    // A script, or a screen opened by name, plays as on the headless host, which holds every
    // picture from the start: the levels' come first.
    if (!script.empty() || !start.empty())
        g_host->levels().fetchThen(
            [collectEvents, script, start] { play(collectEvents, script, start); });
    else
        play(collectEvents, script, start);
    return 0;
}
