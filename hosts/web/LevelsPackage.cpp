/*
 * Downloads a zip archive in the browser and unpacks it into the asset tree. Callers either poll
 * ask() or hand fetchThen() a callback; both go through start(), and arrived() or failed() later
 * ends in finish(). The stage they share keeps a second download from starting while one is under
 * way.
 */
#include "LevelsPackage.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <fstream>
#include <utility>

#include "runtime/resources/ZipAssetSource.h"

extern "C" {
// In web-glue.js.
void orvShowNotice(const char* kind);
}

namespace web {

namespace {

// Written by the web build beside the preloaded tree: the archive's file name, one line.
constexpr const char* kNameFile = "/levels-package.txt";
// Where the download lands before it is checked and unpacked.
constexpr const char* kDownload = "/levels-download.zip";

// No slash and no leading dot gets through, so the name stays within the page's own folder:
// "levels-2.zip" is accepted, "../a.zip" is not.
bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return name.front() != '.';
}

}  // namespace

LevelsPackage::LevelsPackage(rt::Log& log, std::string assetRoot)
    : m_log(log), m_root(std::move(assetRoot)) {
    std::ifstream in(kNameFile);
    if (!in) return;
    std::string name;
    std::getline(in, name);
    // Only a file beside the page, whatever the build wrote.
    if (!plainName(name)) {
        m_log.error("levels package: '" + name + "' is no file name; levels 2 to 5 have none");
        return;
    }
    m_name = name;
}

LevelsPackage::State LevelsPackage::ask(bool wanted) {
    switch (m_stage) {
        case Stage::Here:
            return State::Ready;
        case Stage::Coming:
            // Once a caller waits, a later ask with false does not undo it; finish() reads the
            // flag to choose between Failed and Idle.
            m_wanted = m_wanted || wanted;
            return State::Coming;
        case Stage::Failed:
            // A failure is reported once; going back to Idle lets the next ask start a new
            // download.
            m_stage = Stage::Idle;
            return State::Failed;
        case Stage::Idle:
            break;
    }
    if (!holdsBack()) return State::Ready;
    m_wanted = wanted;
    start();
    return m_stage == Stage::Here ? State::Ready : State::Coming;
}

void LevelsPackage::fetchThen(std::function<void()> done) {
    m_done = std::move(done);
    if (m_stage == Stage::Here || !holdsBack()) {
        // Emptied before the call, so a callback that calls fetchThen() again does not lose its
        // new one.
        std::exchange(m_done, nullptr)();
        return;
    }
    if (m_stage != Stage::Coming) start();
}

void LevelsPackage::start() {
    m_stage = Stage::Coming;
    m_log.info("levels package: fetching " + m_name);
    // Passes this as the callbacks' argument, so the object must outlive the download.
    emscripten_async_wget2(m_name.c_str(), kDownload, "GET", "", this, &LevelsPackage::arrived,
                           &LevelsPackage::failed, nullptr);
}

void LevelsPackage::arrived(unsigned, void* self, const char*) {
    auto* package = static_cast<LevelsPackage*>(self);
    std::string error;
    auto archive = rt::ZipAssetSource::open(kDownload, error);
    const bool here = archive && archive->extractTo(package->m_root, error);
    archive.reset();
    std::remove(kDownload);
    package->finish(here, error);
}

void LevelsPackage::failed(unsigned, void* self, int status) {
    static_cast<LevelsPackage*>(self)->finish(
        false, status > 0 ? "the server answered " + std::to_string(status) : "no connection");
}

void LevelsPackage::finish(bool here, const std::string& why) {
    if (here) {
        m_stage = Stage::Here;
        m_log.info("levels package: " + m_name + " is here");
    } else {
        m_log.warning("levels package: cannot fetch " + m_name + " (" + why + ")");
        // Told once to the screen that waits; with nobody waiting the next ask simply tries again.
        m_stage = m_wanted ? Stage::Failed : Stage::Idle;
        if (m_wanted) orvShowNotice("levels");
    }
    m_wanted = false;
    // Runs after a failure as well as a success, with the stage and the flag already settled, so
    // the callback may ask again.
    if (m_done) std::exchange(m_done, nullptr)();
}

}  // namespace web
