/*
 * Drives the game core from the calls an Android activity makes: surface, frame, touch, back key,
 * pause and resume. The first surface with a usable size builds the services and launches the
 * core; until that has worked, the other events are dropped. Two flags then steer the flow, one
 * recording the launch and one holding frames back while the activity is paused.
 */
#include "AndroidHost.h"

#include "runtime/resources/AssetFiles.h"
#include "runtime/services/FileStore.h"

namespace android {

AndroidHost::AndroidHost(std::string assetRoot, std::string storeFile)
    : m_assetRoot(std::move(assetRoot)),
      m_storeFile(std::move(storeFile)),
      m_audio(m_log),
      m_host(m_log),
      m_core(&m_log) {}

AndroidHost::~AndroidHost() = default;

void AndroidHost::surfaceCreated(int widthPx, int heightPx) {
    // Returning before any flag changes means a later surface with a real size can still launch
    // the game.
    if (widthPx <= 0 || heightPx <= 0) {
        m_log.error("surface of " + std::to_string(widthPx) + " x " + std::to_string(heightPx) +
                    " px ignored");
        return;
    }
    const rt::Size size{static_cast<float>(widthPx), static_cast<float>(heightPx)};
    if (m_launched) {
        // Textures live in the resource cache as decoded pixels, so a new context needs nothing
        // from the game: the renderer uploads what it draws.
        m_core.director().setFrameSize(size);
        m_log.info("surface re-created: " + std::to_string(widthPx) + " x " +
                   std::to_string(heightPx));
        return;
    }
    // A failed launch is not tried again: the flag outlives the surface, so the error is logged
    // once.
    if (m_launchFailed) return;
    rt::HostSetup setup;
    setup.assets = std::make_shared<rt::AssetFiles>(m_assetRoot);
    setup.audio = &m_audio;
    setup.hostMethods = &m_host;
    setup.store = std::make_unique<rt::FileStore>(m_storeFile, m_core.log());
    setup.frameSize = size;
    setup.loading = rt::LoadingProfile::phone();
    setup.application = rt::createApplication();
    std::string error;
    m_launched = m_core.launch(std::move(setup), error);
    if (!m_launched) {
        m_launchFailed = true;
        m_log.error(error);
    }
}

void AndroidHost::drawFrame() {
    if (!m_launched || m_paused) return;
    m_core.stepFrame();
}

void AndroidHost::touch(rt::TouchPhase phase, int id, float xPx, float yPx) {
    if (m_launched) m_core.director().postTouch(phase, id, {xPx, yPx});
}

void AndroidHost::backKey() {
    if (m_launched) m_core.director().postBackKey();
}

void AndroidHost::pause() {
    // The flag pairs the two calls, so a second pause in a row does not send the core to the
    // background twice.
    if (!m_launched || m_paused) return;
    m_paused = true;
    m_core.background();
}

void AndroidHost::resume() {
    if (!m_launched || !m_paused) return;
    m_paused = false;
    m_core.foreground();
}

}  // namespace android
