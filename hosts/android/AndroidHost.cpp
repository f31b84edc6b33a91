#include "AndroidHost.h"

namespace android {

AndroidHost::AndroidHost(std::string assetRoot, std::string storeFile)
    : m_audio(m_log),
      m_host(m_log),
      m_store(std::move(storeFile), m_log),
      m_resources(rt::AssetFiles(std::move(assetRoot)), m_log) {
    m_director =
        std::make_unique<rt::Director>(rt::Services{m_audio, m_store, m_host, m_log}, m_resources);
}

AndroidHost::~AndroidHost() {
    // The scenes go before the services they use.
    m_app.reset();
    m_director.reset();
}

void AndroidHost::surfaceCreated(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) {
        m_log.error("surface of " + std::to_string(widthPx) + " x " + std::to_string(heightPx) +
                    " px ignored");
        return;
    }
    m_director->setFrameSize({static_cast<float>(widthPx), static_cast<float>(heightPx)});
    if (m_app) {
        // Textures live in the resource cache as decoded pixels, so a new context needs nothing
        // from the game: the renderer uploads what it draws.
        m_log.info("surface re-created: " + std::to_string(widthPx) + " x " +
                   std::to_string(heightPx));
        return;
    }
    m_app = rt::createApplication();
    if (!m_app || !m_app->applicationDidFinishLaunching()) {
        m_log.error("the application did not launch");
        m_app.reset();
    }
}

void AndroidHost::drawFrame() {
    if (!m_app || m_paused || m_director->hasEnded()) return;
    m_director->stepFrame();
}

void AndroidHost::touch(rt::TouchPhase phase, int id, float xPx, float yPx) {
    if (!m_app) return;
    m_director->postTouch(phase, id, {xPx, yPx});
}

void AndroidHost::backKey() {
    if (m_app) m_director->postBackKey();
}

void AndroidHost::pause() {
    if (!m_app || m_paused) return;
    m_paused = true;
    m_app->applicationDidEnterBackground();
}

void AndroidHost::resume() {
    if (!m_app || !m_paused) return;
    m_paused = false;
    m_app->applicationWillEnterForeground();
}

}  // namespace android
