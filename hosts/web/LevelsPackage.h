#pragma once

#include <functional>
#include <string>

#include "runtime/app/AssetDelivery.h"
#include "runtime/services/Log.h"

namespace web {

// The pictures of the levels after the first, which the page fetches only when the level map
// first asks for one (rt::AssetDelivery), so a first visit downloads about two thirds as much.
// They come as one archive beside index.html, named after a hash of its content so that a page
// never takes another build's; it is checked whole and unpacked into the preloaded tree, where
// they read like every other file. The service worker keeps the archive once fetched, so those
// levels play offline from then on.
class LevelsPackage {
public:
    using State = rt::AssetDelivery::State;

    // Reads the archive's name from the preloaded tree; a build without one holds nothing back.
    LevelsPackage(rt::Log& log, std::string assetRoot);
    bool holdsBack() const { return !m_name.empty(); }

    // The director's fetcher: starts the download unless it is on its way or here. A failure
    // while a screen waited for it is told on the page and answered once; one nobody waited
    // for (fetched ahead) is only logged, and the next ask tries again.
    State ask(bool wanted);
    // Fetches now and calls `done` once the archive is here or has failed.
    void fetchThen(std::function<void()> done);

private:
    enum class Stage { Idle, Coming, Failed, Here };
    static void arrived(unsigned request, void* self, const char* file);
    static void failed(unsigned request, void* self, int status);
    void start();
    void finish(bool here, const std::string& why);

    rt::Log& m_log;
    std::string m_root;
    std::string m_name;
    Stage m_stage = Stage::Idle;
    bool m_wanted = false;
    std::function<void()> m_done;
};

}  // namespace web
