#include "AndroidHost.h"

#include <GLES2/gl2.h>

#include <unordered_set>

#include "GlesRenderer.h"
#include "runtime/resources/ZipAssetSource.h"
#include "runtime/services/FileStore.h"

namespace android {

namespace {

constexpr const char* kActivity = "com/quellmoor/runtime/RuntimeActivity";
// ComponentCallbacks2.TRIM_MEMORY_RUNNING_LOW: from here on the system asks for memory back.
constexpr int kTrimRunningLow = 10;

}  // namespace

AndroidHost::AndroidHost(std::string assetRoot, std::string storeFile)
    : m_assetRoot(std::move(assetRoot)),
      m_storeFile(std::move(storeFile)),
      m_audio(m_log),
      m_host(m_log),
      m_core(&m_log) {}

AndroidHost::~AndroidHost() {
    m_core.shutdown();
}

void AndroidHost::surfaceCreated() {
    if (m_renderer)
        m_renderer->contextRestored();
    else
        m_renderer = std::make_unique<gles::GlesRenderer>(&m_log);
    if (!m_renderer->ok()) m_log.error(std::string("cannot draw: ") + m_renderer->error());
    m_drawWarned = false;
}

void AndroidHost::surfaceChanged(int widthPx, int heightPx) {
    if (m_finished) return;
    if (widthPx <= 0 || heightPx <= 0) {
        m_log.error("surface of " + std::to_string(widthPx) + " x " + std::to_string(heightPx) +
                    " px ignored");
        return;
    }
    m_surfaceW = widthPx;
    m_surfaceH = heightPx;
    if (!m_launched) {
        m_layout = ScreenLayout::of(m_surfaceW, m_surfaceH, m_insets);
        launch();
        return;
    }
    layoutChanged();
}

void AndroidHost::insetsChanged(int leftPx, int topPx, int rightPx, int bottomPx) {
    if (m_finished) return;
    m_insets = {leftPx, topPx, rightPx, bottomPx};
    if (m_launched) layoutChanged();
}

// Touches posted since the last frame were measured against the layout the director has, so a
// new one waits until the next frame has taken them in.
void AndroidHost::layoutChanged() {
    if (m_touchesWaiting)
        m_layoutDirty = true;
    else
        applyLayout();
}

void AndroidHost::launch() {
    if (m_launchFailed) return;
    std::string error;
    std::shared_ptr<const rt::AssetSource> assets = rt::openAssetTree(m_assetRoot, error);
    if (!assets) {
        m_launchFailed = true;
        m_log.error(error);
        return;
    }
    m_audio.preload(assets->list("sounds", ""));
    rt::HostSetup setup;
    setup.assets = assets;
    setup.audio = &m_audio;
    setup.hostMethods = &m_host;
    setup.store = std::make_unique<rt::FileStore>(m_storeFile, m_core.log());
    setup.frameSize = {static_cast<float>(m_layout.gameW), static_cast<float>(m_layout.gameH)};
    setup.loading = rt::LoadingProfile::phone();
    setup.application = rt::createApplication();
    m_launched = m_core.launch(std::move(setup), error);
    if (!m_launched) {
        m_launchFailed = true;
        m_log.error(error);
        return;
    }
    // The cache's pixels are the truth; a texture the cache lets go leaves the GPU as well.
    m_core.resources().setReleaseHandler([this](std::uint64_t id) {
        if (m_renderer) m_renderer->forget(id);
    });
}

void AndroidHost::applyLayout() {
    m_layoutDirty = false;
    m_layout = ScreenLayout::of(m_surfaceW, m_surfaceH, m_insets);
    m_core.director().setFrameSize(
        {static_cast<float>(m_layout.gameW), static_cast<float>(m_layout.gameH)});
}

int AndroidHost::drawFrame(long long frameTimeNanos) {
    // GLSurfaceView shows whatever the buffer holds after each call, so every call draws.
    if (!m_launched || m_finished) {
        // No game (it would not launch, or it has ended and the activity is closing): black.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return 0;
    }
    int stepped = 0;
    // A pause queued ahead of the view's own leaves a frame or two to draw, unchanged.
    if (!m_paused) {
        const int frames = m_clock.framesAt(static_cast<double>(frameTimeNanos) * 1e-9);
        for (; stepped < frames && !m_core.ended(); ++stepped) {
            m_core.stepFrame();
            m_touchesWaiting = false;
            if (m_layoutDirty) applyLayout();
        }
    }
    if (m_core.ended()) {
        finish();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return stepped;
    }
    if (m_renderer && m_renderer->ok()) {
        m_renderer->draw(
            m_core.director().renderList(), m_core.director().winSize(), m_surfaceW, m_surfaceH,
            gles::ViewArea{m_layout.gameX, m_layout.gameY, m_layout.gameW, m_layout.gameH},
            rt::Color4B{0, 0, 0, 255});
    } else if (!m_drawWarned) {
        m_drawWarned = true;
        m_log.error("no GL renderer: surfaceCreated() must come with a current GL context");
    }
    return stepped;
}

void AndroidHost::finish() {
    if (m_finished) return;
    m_finished = true;
    m_audio.stopAllEffects();
    m_audio.stopMusic();
    m_log.info("the game has ended");
    if (!m_host.callStaticNoArgs(kActivity, "finishGame"))
        m_log.warning(std::string("no ") + kActivity + ".finishGame()V: the activity stays open");
}

void AndroidHost::touch(rt::TouchPhase phase, int id, float xPx, float yPx) {
    if (!m_launched || m_finished || m_paused || id < 0 || id >= kPointers) return;
    Pointer& p = m_pointers[static_cast<std::size_t>(id)];
    const rt::Vec2 view{xPx - static_cast<float>(m_layout.gameX),
                        yPx - static_cast<float>(m_layout.gameY)};
    rt::Director& director = m_core.director();
    switch (phase) {
        case rt::TouchPhase::Began:
            // A lost "up": the old touch goes nowhere rather than press what it was on.
            if (p.down && p.game) director.postTouch(rt::TouchPhase::Cancelled, id, p.last);
            p.down = true;
            p.game = m_layout.inGame(xPx, yPx);
            p.last = view;
            if (p.game) director.postTouch(phase, id, view);
            break;
        case rt::TouchPhase::Moved:
            if (!p.down || !p.game) return;
            p.last = view;
            director.postTouch(phase, id, view);
            break;
        case rt::TouchPhase::Ended:
        case rt::TouchPhase::Cancelled:
            if (p.down && p.game) director.postTouch(phase, id, view);
            p = Pointer{};
            break;
    }
    m_touchesWaiting = true;
}

void AndroidHost::endTouches() {
    for (int id = 0; id < kPointers; ++id) {
        Pointer& p = m_pointers[static_cast<std::size_t>(id)];
        if (p.down && p.game) m_core.director().postTouch(rt::TouchPhase::Cancelled, id, p.last);
        p = Pointer{};
    }
}

void AndroidHost::backKey() {
    if (m_launched && !m_finished && !m_paused) m_core.director().postBackKey();
}

void AndroidHost::pause() {
    if (!m_launched || m_finished || m_paused) return;
    m_paused = true;
    endTouches();
    m_core.background();
}

void AndroidHost::resume() {
    if (!m_launched || m_finished || !m_paused) return;
    m_paused = false;
    // The time away is not the game's: the next frame starts the clock again.
    m_clock.restart();
    m_core.foreground();
}

long long AndroidHost::trimMemory(int level) {
    if (!m_launched || m_finished) return 0;
    if (level >= kTrimRunningLow) m_core.releaseKeptPictures();
    return static_cast<long long>(m_core.resources().decodedBytes());
}

}  // namespace android
