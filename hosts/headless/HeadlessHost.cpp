#include "HeadlessHost.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "render/PngWriter.h"
#include "render/Rasterizer.h"
#include "scene/Scene.h"
#include "services/FileStore.h"
#include "services/MemoryStore.h"

namespace headless {

namespace {
constexpr float kDesignW = 640, kDesignH = 960;

long framesFor(double seconds) { return std::lround(seconds * 60.0); }
}  // namespace

HeadlessHost::HeadlessHost(HostOptions options)
    : m_options(std::move(options)),
      m_log(nullptr, m_events),
      m_eventAudio(m_audio, m_events),
      m_eventHost(m_host, m_events) {
    m_events.setClock([this] { return std::make_pair(time(), m_frame); });
}

HeadlessHost::~HeadlessHost() {
    // The application's scenes must go before the services they use.
    m_app.reset();
    m_director.reset();
}

bool HeadlessHost::launch(std::string& error) {
    if (!m_options.eventsTarget.empty() && !m_events.open(m_options.eventsTarget, error)) return false;

    if (m_options.storeFile.empty())
        m_store = std::make_unique<rt::MemoryStore>();
    else
        m_store = std::make_unique<rt::FileStore>(m_options.storeFile, m_log);
    for (const auto& [key, value] : m_options.presets) {
        if (value == "true" || value == "false") {
            m_store->setBool(key, value == "true");
            continue;
        }
        char* end = nullptr;
        long v = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || end == nullptr || *end != '\0') {
            error = "--preset " + key + "=" + value + ": the value must be true, false or an integer";
            return false;
        }
        m_store->setInt(key, static_cast<int>(v));
    }
    m_eventStore = std::make_unique<EventStore>(*m_store, m_events);

    m_resources = std::make_unique<rt::ResourceCache>(rt::AssetFiles(m_options.assetsDir), m_log);
    m_resources->setMissingAssetHandler([this](const std::string& path) { m_events.missingAsset(path); });

    m_director = std::make_unique<rt::Director>(
        rt::Services{m_eventAudio, *m_eventStore, m_eventHost, m_log}, *m_resources);
    m_director->setFrameSize({kDesignW, kDesignH});
    m_director->launchOptions().startScene = m_options.startScene;
    m_director->setSceneListener([this](const rt::Scene& s) { m_events.scene(s.name()); });

    m_app = rt::createApplication();
    if (!m_app || !m_app->applicationDidFinishLaunching()) {
        error = "the application did not launch";
        return false;
    }
    if (!m_options.startScene.empty() && !m_director->scenes().has(m_options.startScene)) {
        error = "--start " + m_options.startScene + ": no such scene";
        return false;
    }
    return true;
}

std::string HeadlessHost::runningSceneName() const {
    const rt::Scene* s = m_director ? m_director->runningScene() : nullptr;
    return s ? s->name() : std::string();
}

rt::Vec2 HeadlessHost::toView(float x, float y) const { return {x, kDesignH - y}; }

bool HeadlessHost::overTime() const {
    return m_options.maxSeconds > 0 && time() + 1e-9 >= m_options.maxSeconds;
}

void HeadlessHost::stepOne() {
    if (m_endLogged) return;
    ++m_frame;
    m_director->stepFrame();
    if (m_director->hasEnded() && !m_endLogged) {
        m_endLogged = true;
        m_events.end();
    }
}

void HeadlessHost::stepFrames(long frames) {
    for (long i = 0; i < frames && !m_endLogged && !overTime(); ++i) stepOne();
}

void HeadlessHost::advance(double seconds) { stepFrames(framesFor(seconds)); }

void HeadlessHost::down(float x, float y, int id) { m_director->postTouch(rt::TouchPhase::Began, id, toView(x, y)); }
void HeadlessHost::move(float x, float y, int id) { m_director->postTouch(rt::TouchPhase::Moved, id, toView(x, y)); }
void HeadlessHost::up(float x, float y, int id) { m_director->postTouch(rt::TouchPhase::Ended, id, toView(x, y)); }

// Down in one frame, up in the next; both are handled before tap returns.
void HeadlessHost::tap(float x, float y) {
    down(x, y);
    stepOne();
    up(x, y);
    stepOne();
}

void HeadlessHost::drag(float x1, float y1, float x2, float y2, double seconds) {
    const long frames = std::max(1L, framesFor(seconds));
    down(x1, y1);
    for (long i = 1; i <= frames; ++i) {
        stepOne();
        const float k = static_cast<float>(i) / static_cast<float>(frames);
        move(x1 + (x2 - x1) * k, y1 + (y2 - y1) * k);
    }
    stepOne();
    up(x2, y2);
    stepOne();
}

void HeadlessHost::back() { m_director->postBackKey(); }

void HeadlessHost::background() {
    if (m_app) m_app->applicationDidEnterBackground();
}

void HeadlessHost::foreground() {
    if (m_app) m_app->applicationWillEnterForeground();
}

bool HeadlessHost::shot(const std::string& name, std::string& error) {
    if (m_options.shotsDir.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(m_options.shotsDir, ec);
    m_director->render();
    rt::Image image;
    image.width = static_cast<int>(kDesignW);
    image.height = static_cast<int>(kDesignH);
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    m_rasterizer.draw(m_director->renderList(), image, m_director->winSize());
    const std::string path = (std::filesystem::path(m_options.shotsDir) / (name + ".png")).string();
    if (!rt::writePngFile(image, path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

int HeadlessHost::run(const std::vector<Command>& script, std::string& error) {
    for (const Command& c : script) {
        if (m_endLogged || overTime()) break;
        using K = Command::Kind;
        switch (c.kind) {
            case K::Wait: advance(c.seconds); break;
            case K::Tap: tap(c.x, c.y); break;
            case K::Down: down(c.x, c.y, c.id); break;
            case K::Move: move(c.x, c.y, c.id); break;
            case K::Up: up(c.x, c.y, c.id); break;
            case K::Drag: drag(c.x, c.y, c.x2, c.y2, c.seconds); break;
            case K::Back: back(); break;
            case K::Background: background(); break;
            case K::Foreground: foreground(); break;
            case K::Shot:
                if (!shot(c.name, error)) {
                    error = "script line " + std::to_string(c.line) + ": " + error;
                    return 2;
                }
                break;
            case K::ExpectScene:
                if (runningSceneName() != c.name) {
                    error = "script line " + std::to_string(c.line) + ": expected scene " + c.name +
                            " but " + (runningSceneName().empty() ? "none" : runningSceneName()) +
                            " is running";
                    return 2;
                }
                break;
            case K::Quit: return 0;
        }
    }
    // Input posted by the last commands still reaches the game.
    if (!m_endLogged && !overTime()) stepOne();
    return 0;
}

}  // namespace headless
