/*
 * Wires a host's platform services to the game and drives it frame by frame. A successful launch()
 * has to come first: it wraps the services so that their use is logged, then builds the resource
 * cache, the director and the application in that order, each from the ones before. After that the
 * host's calls go to the director or the application, and each scene entered comes back through a
 * listener that logs it and adjusts which pictures stay decoded.
 */
#include "runtime/host/HostCore.h"

#include <climits>
#include <unordered_set>

#include "runtime/qa/Script.h"
#include "runtime/scene/Node.h"
#include "runtime/scene/ParticleSystem.h"
#include "runtime/scene/ProgressTimer.h"
#include "runtime/scene/Scene.h"
#include "runtime/scene/Sprite.h"
#include "runtime/services/MemoryStore.h"

namespace rt {

namespace {

// Every picture the scene's nodes hold, shown or hidden: what must stay decoded while it runs.
void collectTextures(const Node& node, std::unordered_set<const Texture*>& out) {
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) out.insert(sprite->texture());
    // The timer's sprite is fetched from the timer itself, because the walk below sees only what
    // children() lists.
    if (const auto* timer = dynamic_cast<const ProgressTimer*>(&node)) {
        if (timer->sprite() != nullptr) out.insert(timer->sprite()->texture());
    }
    if (const auto* particles = dynamic_cast<const ParticleSystem*>(&node))
        out.insert(particles->settings().texture);
    for (const auto& child : node.children()) collectTextures(*child, out);
}

}  // namespace

// `out` is left untouched when the name is unknown, so a caller's default survives.
bool LoadingProfile::named(const std::string& name, LoadingProfile& out) {
    if (name == "smallest")
        out = smallest();
    else if (name == "phone")
        out = phone();
    else if (name == "desktop")
        out = desktop();
    else
        return false;
    return true;
}

HostCore::HostCore(Log* platformLog) : m_log(platformLog, m_events) {
    // A callback, not a value, so an event carries the frame current when the clock is read: at
    // frame 90 that is 1.5 s.
    m_events.setClock([this] { return std::make_pair(time(), m_frame); });
}

HostCore::~HostCore() {
    shutdown();
}

// The application's scenes go before the director, and both before the services they use.
void HostCore::shutdown() {
    // Resetting an empty pointer does nothing, so the destructor can run this again after a host
    // has called it, and later stepFrame() or render() calls return at their null test.
    m_app.reset();
    m_director.reset();
}

bool HostCore::applyPreset(KeyValueStore& store, const std::string& key, const std::string& value) {
    // Only these two words become booleans; "1" is stored as the integer 1.
    if (value == "true" || value == "false") {
        store.setBool(key, value == "true");
        return true;
    }
    // The whole text, in range: strtol would also take " 3", "+3" or "3x" for 3.
    long long v = 0;
    if (!qa::parseWholeNumber(value, INT_MIN, INT_MAX, v)) return false;
    store.setInt(key, static_cast<int>(v));
    return true;
}

bool HostCore::launch(HostSetup setup, std::string& error) {
    if (!setup.assets || setup.audio == nullptr || setup.hostMethods == nullptr ||
        !setup.application) {
        error = "the host gave no assets, audio, host methods or application";
        return false;
    }
    m_store = setup.store ? std::move(setup.store) : std::make_unique<MemoryStore>();
    // Presets go into the raw store before the event store wraps it, so they are not logged as
    // writes by the game. A bad one stops the launch, but those ahead of it are already written.
    for (const auto& [key, value] : setup.presets) {
        if (!applyPreset(*m_store, key, value)) {
            error =
                "--preset " + key + "=" + value + ": the value must be true, false or an integer";
            return false;
        }
    }
    m_eventStore = std::make_unique<qa::EventStore>(*m_store, m_events);
    m_audio = std::make_unique<qa::EventAudio>(*setup.audio, m_events);
    m_hostMethods = std::make_unique<qa::EventHostMethods>(*setup.hostMethods, m_events);

    m_resources = std::make_unique<ResourceCache>(std::move(setup.assets), m_log);
    // Remembered here because releaseKeptPictures() drops the cache's budget to zero for a moment
    // and must put this value back.
    m_keepDecodedBytes = setup.loading.keepDecodedBytes;
    m_resources->setKeepDecodedBytes(m_keepDecodedBytes);
    m_resources->setDecodedBudget(setup.loading.decodedBudgetBytes);
    m_resources->setDecodeThreads(setup.loading.decodeThreads);
    m_resources->setMissingAssetHandler(
        [this](const std::string& path) { m_events.missingAsset(path); });
    m_audio->setFileCheck([this](const std::string& file) { m_resources->checkSound(file); });

    m_director = std::make_unique<Director>(
        Services{*m_audio, *m_eventStore, *m_hostMethods, m_log}, *m_resources);
    m_director->setFrameSize(setup.frameSize);
    m_director->launchOptions() = setup.launch;
    m_director->assetDelivery().setFetcher(std::move(setup.lateAssets));
    // Set before the application launches, so that a scene entered during the launch is not
    // missed.
    m_director->setSceneListener([this](const Scene& s) { sceneEntered(s); });

    m_app = std::move(setup.application);
    if (!m_app || !m_app->applicationDidFinishLaunching()) {
        error = "the application did not launch";
        return false;
    }
    // Checked this late because the registry belongs to the director built above, and the
    // application needs its launch to register scenes there.
    const std::string& start = setup.launch.startScene;
    if (!start.empty() && !m_director->scenes().has(start)) {
        error = "--start " + start + ": no such scene";
        return false;
    }
    return true;
}

void HostCore::sceneEntered(const Scene& scene) {
    m_events.scene(scene.name());
    std::unordered_set<const Texture*> inUse;
    collectTextures(scene, inUse);
    // Pictures of the left scene are let go before decoding ahead asks for room for new ones. The
    // set holds what the nodes have now; the registry's hints add what the scene shows later.
    m_resources->releaseUnused(inUse);
    m_resources->decodeAhead(m_director->scenes().picturesAhead(scene.name()));
}

std::string HostCore::runningSceneName() const {
    const Scene* s = m_director ? m_director->runningScene() : nullptr;
    return s ? s->name() : std::string();
}

void HostCore::stepFrame() {
    if (m_ended || !m_director) return;
    // Counted before the director steps, so events of the first step carry frame 1, not 0.
    ++m_frame;
    m_director->stepFrame();
    // Has to follow the step, which may change what the render list shows.
    m_resources->makeResident(m_director->renderList());
    if (m_director->hasEnded()) {
        // This flag makes every later call return at the top, so the end is logged once.
        m_ended = true;
        m_events.end();
    }
}

// Leaves the frame count alone, so an extra draw does not move the event log's clock, and it still
// draws after the end.
void HostCore::render() {
    if (!m_director) return;
    m_director->render();
    m_resources->makeResident(m_director->renderList());
}

void HostCore::releaseKeptPictures() {
    const Scene* running = m_director ? m_director->runningScene() : nullptr;
    if (running == nullptr) return;
    std::unordered_set<const Texture*> inUse;
    collectTextures(*running, inUse);
    // With a budget of zero the release below has no allowance for unused pictures; the set
    // protects those of the running scene.
    m_resources->setKeepDecodedBytes(0);
    m_resources->releaseUnused(inUse);
    m_resources->setKeepDecodedBytes(m_keepDecodedBytes);
}

void HostCore::background() {
    if (m_app) m_app->applicationDidEnterBackground();
}

void HostCore::foreground() {
    if (m_app) m_app->applicationWillEnterForeground();
}

bool HostCore::postScriptInput(const qa::Command& input) {
    using K = qa::Command::Kind;
    // Flips the vertical axis: a script's y of 100 becomes 960 - 100 = 860.
    const Vec2 view{input.x, kScriptFrameHeight - input.y};
    switch (input.kind) {
        case K::Down:
            // Without a director the touch is dropped but still returns true, since false means
            // only that the host must carry out this kind of command itself.
            if (m_director) m_director->postTouch(TouchPhase::Began, input.id, view);
            return true;
        case K::Move:
            if (m_director) m_director->postTouch(TouchPhase::Moved, input.id, view);
            return true;
        case K::Up:
            if (m_director) m_director->postTouch(TouchPhase::Ended, input.id, view);
            return true;
        case K::Back:
            if (m_director) m_director->postBackKey();
            return true;
        case K::Background:
            background();
            return true;
        case K::Foreground:
            foreground();
            return true;
        default:
            return false;
    }
}

}  // namespace rt
