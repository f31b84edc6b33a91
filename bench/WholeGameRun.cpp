// The whole game, from a fresh store through all five levels and the finale, played by the
// recorded whole-game script on the headless host and timed as a whole: once as the tests run
// it (logic only, nothing drawn) and once with every frame drawn by the software rasterizer into
// a picture that is never written. Prints the game time, the wall time and how many times faster
// than real time each run went. Each run is a process of its own, as the game keeps its state
// across scenes in statics that only a fresh process starts from. The drawn run redraws only
// what changed from frame to frame (the same bytes as drawing each frame whole); --draw-whole draws
// every frame from nothing, to compare. --raster-threads N draws with N threads in bands (the same
// bytes; 0, the default, draws on the game's thread alone). --loading smallest|phone|desktop loads
// pictures as that profile does (by default as the Android host does, "phone"); --keep-decoded MB
// and --decode-threads N override its budget and its workers. --by-scene prints where the wall
// time went, scene by scene, with each scene's steady frames (median and worst). With --digest a
// drawn run also prints one hash of every frame's pixels, to show that a change to the rasterizer
// or to what the game draws leaves every frame as it was (hashing costs time: leave it out to
// measure). --fill counts what a GPU renderer fills for every frame (rt::filledScreens, in
// screens' worth of pixels at the design size, the web page's largest canvas area) and prints,
// scene by scene, the median and the heaviest frame, with particles drawn small as the renderers
// draw them and, for comparison, at full resolution; it is a figure of the renderers' policy, the
// same on every machine.
//   ./build/bin/whole_game_run [--logic | --draw | --draw-whole [--digest] | --fill]
//                              [--raster-threads N] [--loading NAME] [--keep-decoded MB]
//                              [--decode-threads N] [--by-scene] [script]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "runtime/render/FillPolicy.h"
#include "runtime/render/Image.h"
#include "runtime/render/Rasterizer.h"

namespace {

struct Result {
    double gameSeconds = 0;
    double wallSeconds = 0;
    long frames = 0;
    bool ok = false;
    std::uint64_t digest = 0;
    std::size_t peakDecodedBytes = 0;
};

class Run {
public:
    Run(bool draw, bool whole, bool digest, bool fill, rt::LoadingProfile loading,
        int rasterThreads)
        : m_draw(draw), m_whole(whole), m_digest(digest), m_fill(fill), m_host(options(loading)) {
        m_rasterizer.setThreads(rasterThreads);
        m_image.width = 640;
        m_image.height = 960;
        m_image.rgba.assign(640u * 960u * 4u, 0);
    }

    Result play(const std::vector<rt::qa::Command>& script) {
        std::string error;
        Result r;
        const auto start = std::chrono::steady_clock::now();
        if (!m_host.launch(error)) {
            std::fprintf(stderr, "launch: %s\n", error.c_str());
            return r;
        }
        r.ok = true;
        for (const rt::qa::Command& c : script) {
            using K = rt::qa::Command::Kind;
            switch (c.kind) {
                case K::Wait:
                    frames(std::lround(c.seconds * 60.0));
                    break;
                case K::Tap:
                    m_host.down(c.x, c.y);
                    frames(1);
                    m_host.up(c.x, c.y);
                    frames(1);
                    break;
                case K::Down:
                    m_host.down(c.x, c.y, c.id);
                    break;
                case K::Move:
                    m_host.move(c.x, c.y, c.id);
                    break;
                case K::Up:
                    m_host.up(c.x, c.y, c.id);
                    break;
                case K::Drag: {
                    const long n = std::max(1L, std::lround(c.seconds * 60.0));
                    m_host.down(c.x, c.y);
                    for (long i = 1; i <= n; ++i) {
                        frames(1);
                        const float k = static_cast<float>(i) / static_cast<float>(n);
                        m_host.move(c.x + (c.x2 - c.x) * k, c.y + (c.y2 - c.y) * k);
                    }
                    frames(1);
                    m_host.up(c.x2, c.y2);
                    frames(1);
                    break;
                }
                case K::Back:
                    m_host.back();
                    break;
                case K::Background:
                    m_host.background();
                    break;
                case K::Foreground:
                    m_host.foreground();
                    break;
                case K::ExpectScene:
                    if (m_host.runningSceneName() != c.name) {
                        std::fprintf(stderr, "line %d: expected %s, %s runs\n", c.line,
                                     c.name.c_str(), m_host.runningSceneName().c_str());
                        r.ok = false;
                    }
                    break;
                case K::Shot:
                case K::Quit:
                    break;
            }
        }
        frames(1);
        r.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.frames = m_host.frame();
        r.gameSeconds = m_host.time();
        r.ok = r.ok && m_host.runningSceneName() == "SelectionScene";
        r.digest = m_hash;
        r.peakDecodedBytes = m_host.core().resources().peakDecodedBytes();
        return r;
    }

private:
    static headless::HostOptions options(rt::LoadingProfile loading) {
        headless::HostOptions o;
        o.assetsDir = ORVANTIDE_ASSETS_DIR;
        o.loading = loading;
        return o;
    }
    void frames(long n) {
        for (long i = 0; i < n; ++i) {
            const auto start = std::chrono::steady_clock::now();
            step();
            const std::string& name = m_host.runningSceneName();
            Share& share = m_byScene[name];
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++share.frames;
            share.seconds += seconds;
            // The frame a scene enters in builds it; every later one is a steady frame.
            if (name == m_lastScene) share.steady.push_back(seconds);
            m_lastScene = name;
        }
    }
    void step() {
        m_host.stepFrames(1);
        if (m_fill) countFill();
        if (!m_draw) return;
        m_host.core().render();
        if (m_whole)
            m_rasterizer.draw(m_host.director().renderList(), m_image, m_host.director().winSize());
        else
            m_rasterizer.drawChanges(m_host.director().renderList(), m_image,
                                     m_host.director().winSize());
        if (m_digest) hashFrame();
    }

public:
    // Where the wall time went: frames and seconds by the scene that ran, the costliest first;
    // then its steady frames (all but the ones it entered in): the median and the worst, and the
    // worst as a share of a 60 Hz frame.
    void printByScene() {
        std::vector<std::pair<std::string, Share>> shares(m_byScene.begin(), m_byScene.end());
        std::sort(shares.begin(), shares.end(),
                  [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
        for (auto& [name, share] : shares) {
            std::sort(share.steady.begin(), share.steady.end());
            const double median = share.steady.empty() ? 0 : share.steady[share.steady.size() / 2];
            const double worst = share.steady.empty() ? 0 : share.steady.back();
            std::printf(
                "  %-24s %6ld frames  %7.2f s wall  %7.3f ms a frame  steady: median %7.1f us, "
                "worst %8.1f us (%5.2f %% of 60 Hz)\n",
                name.c_str(), share.frames, share.seconds,
                1000.0 * share.seconds / static_cast<double>(share.frames), median * 1e6,
                worst * 1e6, worst * 60.0 * 100.0);
        }
    }

    // Scene by scene in the order they first ran: the median and the heaviest frame's fill, and
    // the heaviest frame of the whole run.
    void printFill() const {
        std::printf(
            "screens' worth of pixels filled a frame at %d x %d (particles drawn small; at "
            "full resolution)\n",
            kFillWidth, kFillHeight);
        std::printf("  %-24s %7s %15s %15s %s\n", "scene", "frames", "median", "heaviest",
                    "heaviest at");
        const Fill* heaviest = nullptr;
        for (const Fill& f : m_fills) {
            std::vector<double> sorted = f.screens;
            std::sort(sorted.begin(), sorted.end());
            std::vector<double> full = f.fullScreens;
            std::sort(full.begin(), full.end());
            const std::size_t n = sorted.size();
            std::printf("  %-24s %7zu %6.2f (%6.2f) %6.2f (%6.2f) frame %ld, %zu quads\n",
                        f.scene.c_str(), n, sorted[n / 2], full[n / 2], f.heaviest, full.back(),
                        f.heaviestFrame, f.heaviestQuads);
            if (heaviest == nullptr || f.heaviest > heaviest->heaviest) heaviest = &f;
        }
        if (heaviest != nullptr)
            std::printf("heaviest frame of the run: %.2f screens, frame %ld in %s\n",
                        heaviest->heaviest, heaviest->heaviestFrame, heaviest->scene.c_str());
    }

private:
    static constexpr int kFillWidth = 640, kFillHeight = 960;
    struct Fill {
        std::string scene;
        std::vector<double> screens, fullScreens;
        double heaviest = -1;
        long heaviestFrame = 0;
        std::size_t heaviestQuads = 0;
    };
    void countFill() {
        m_host.core().render();
        const rt::RenderList& list = m_host.director().renderList();
        const rt::Size design = m_host.director().winSize();
        const std::string& name = m_host.runningSceneName();
        auto found = std::find_if(m_fills.begin(), m_fills.end(),
                                  [&](const Fill& f) { return f.scene == name; });
        if (found == m_fills.end()) found = m_fills.insert(m_fills.end(), Fill{name, {}, {}});
        const double screens = rt::filledScreens(list, design, kFillWidth, kFillHeight);
        found->screens.push_back(screens);
        found->fullScreens.push_back(
            rt::filledScreens(list, design, kFillWidth, kFillHeight, false));
        if (screens > found->heaviest) {
            found->heaviest = screens;
            found->heaviestFrame = m_host.frame();
            found->heaviestQuads = list.size();
        }
    }
    std::vector<Fill> m_fills;
    struct Share {
        long frames = 0;
        double seconds = 0;
        std::vector<double> steady;  // seconds of each steady frame
    };
    std::map<std::string, Share> m_byScene;
    std::string m_lastScene;
    // FNV-1a over 64-bit words: fast enough for every frame, and any changed byte changes it.
    void hashFrame() {
        const std::uint8_t* p = m_image.rgba.data();
        const std::size_t words = m_image.rgba.size() / 8;
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t w;
            std::memcpy(&w, p + i * 8, 8);
            m_hash = (m_hash ^ w) * 0x100000001b3ull;
        }
    }

    bool m_draw;
    bool m_whole;
    bool m_digest;
    bool m_fill;
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
    headless::HeadlessHost m_host;
    rt::Rasterizer m_rasterizer;
    rt::Image m_image;
};

}  // namespace

int main(int argc, char** argv) {
    std::string mode;
    std::string path = ORVANTIDE_WHOLE_GAME_SCRIPT;
    bool digest = false;
    bool byScene = false;
    rt::LoadingProfile loading = rt::LoadingProfile::phone();
    std::string loadingName = "phone";
    long keepMb = -1, decodeThreads = -1;  // given: override the profile's
    int rasterThreads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--loading" && i + 1 < argc) {
            loadingName = argv[++i];
            if (!rt::LoadingProfile::named(loadingName, loading)) {
                std::fprintf(stderr, "--loading wants smallest, phone or desktop\n");
                return 1;
            }
            continue;
        }
        if ((arg == "--keep-decoded" || arg == "--decode-threads" || arg == "--raster-threads") &&
            i + 1 < argc) {
            const int value = std::max(0, std::atoi(argv[++i]));
            if (arg == "--keep-decoded")
                keepMb = value;
            else if (arg == "--decode-threads")
                decodeThreads = value;
            else
                rasterThreads = value;
            continue;
        }
        if (arg == "--logic" || arg == "--draw" || arg == "--draw-whole" || arg == "--fill")
            mode = arg;
        else if (arg == "--digest")
            digest = true;
        else if (arg == "--by-scene")
            byScene = true;
        else
            path = arg;
    }
    if (mode.empty()) {
        int status = 0;
        for (const char* m : {"--logic", "--draw"}) {
            std::string command = "'";
            command.append(argv[0]).append("' ").append(m).append(" '").append(path).append("'");
            command.append(" --loading ").append(loadingName);
            if (keepMb >= 0) command.append(" --keep-decoded ").append(std::to_string(keepMb));
            if (decodeThreads >= 0)
                command.append(" --decode-threads ").append(std::to_string(decodeThreads));
            command.append(" --raster-threads ").append(std::to_string(rasterThreads));
            if (std::system(command.c_str()) != 0) status = 1;
        }
        return status;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<rt::qa::Command> script;
    std::string error;
    if (!in || !rt::qa::parseScript(text.str(), script, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), in ? error.c_str() : "cannot read");
        return 1;
    }
    const bool whole = mode == "--draw-whole";
    const bool draw = mode == "--draw" || whole;
    if (keepMb >= 0) loading.keepDecodedBytes = static_cast<std::size_t>(keepMb) << 20;
    if (decodeThreads >= 0) loading.decodeThreads = static_cast<int>(decodeThreads);
    const bool fill = mode == "--fill";
    Run run(draw, whole, draw && digest, fill, loading, rasterThreads);
    const Result r = run.play(script);
    std::printf(
        "%-28s %6ld frames  %7.1f s of game  %6.2f s wall  %6.1f x real time  %5.1f MB "
        "decoded at most%s\n",
        whole  ? "every frame drawn whole:"
        : draw ? "every frame rasterised:"
        : fill ? "every frame's fill counted:"
               : "logic only:",
        r.frames, r.gameSeconds, r.wallSeconds,
        r.wallSeconds > 0 ? r.gameSeconds / r.wallSeconds : 0.0,
        static_cast<double>(r.peakDecodedBytes) / (1 << 20),
        r.ok ? "" : "  (did not end on the map)");
    if (byScene) run.printByScene();
    if (fill) run.printFill();
    if (draw && digest)
        std::printf("digest of every frame: %016llx\n", static_cast<unsigned long long>(r.digest));
    return r.ok ? 0 : 1;
}
