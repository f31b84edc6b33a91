// A child let loose on every screen of the game for as long as you like: random taps, drags,
// fingers down and up out of step, the back key and trips to the background, on the headless
// host, with the invariants checked from the event log after every step:
//   - there is always exactly one running screen (and the program does not crash: run the
//     sanitizer build's copy to have memory errors and undefined behaviour abort it);
//   - the saved "level" never falls;
//   - no looping sound outlives the screen that started it: after every step, each loop that
//     plays is one the running screen started (a loop begun in a screen's last frame, after its
//     way out was taken, is as much a fault as one its way out forgot);
//   - no asset is missing.
//
//   orvantide_monkey [EVENTS] [SEED] [SCREEN... | shard=I/N]   (default 1000000 events, every
//   screen)
//
// ORVANTIDE_ASSETS names another asset tree than the build's. ORVANTIDE_KEEP_DECODED=MB keeps up
// to MB megabytes of left screens' pictures decoded within each run (as --keep-decoded does):
// by default every screen change decodes its pictures again, which is most of a long run's time
// and what catches a picture used after it was released.
// Prints the events, screens and violations; exits 1 when there was any violation.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "RandomChild.h"
#include "game/kit/GameLayer.h"
#include "runtime/app/Director.h"

namespace {

std::string field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const auto at = line.find(tag);
    if (at == std::string::npos) return {};
    auto start = at + tag.size();
    if (start < line.size() && line[start] == '"') {
        const auto end = line.find('"', start + 1);
        return line.substr(start + 1, end - start - 1);
    }
    auto end = line.find_first_of(",}", start);
    return line.substr(start, end - start);
}

struct Checker {
    long violations = 0;
    int highestLevel = -1;
    std::map<long, std::string> loopFiles;  // by handle, for the report
    std::size_t seen = 0;

    void report(const std::string& screen, const std::string& what) {
        ++violations;
        if (violations <= 20)
            std::fprintf(stderr, "monkey on %s: %s\n", screen.c_str(), what.c_str());
    }

    void read(const std::vector<std::string>& lines, const std::string& screen) {
        for (; seen < lines.size(); ++seen) {
            const std::string& line = lines[seen];
            const std::string event = field(line, "event");
            const std::string action = field(line, "action");
            if (event == "effect" && action == "play" && field(line, "loop") == "true") {
                loopFiles[std::atol(field(line, "handle").c_str())] = field(line, "file");
            } else if (event == "store" && action == "set" && field(line, "key") == "level") {
                const int level = std::atoi(field(line, "value").c_str());
                if (level < highestLevel)
                    report(screen, "level fell from " + std::to_string(highestLevel) + ": " + line);
                highestLevel = std::max(highestLevel, level);
            } else if (event == "missing_asset") {
                report(screen, line);
            }
        }
    }

    // Each loop is reported once, at the first step it plays without its screen.
    void loops(headless::HeadlessHost& h, const std::string& screen) {
        const orv::GameLayer* layer = nullptr;
        if (const rt::Scene* scene = h.director().runningScene())
            for (const auto& child : scene->children())
                if ((layer = dynamic_cast<const orv::GameLayer*>(child.get())) != nullptr) break;
        for (const rt::EffectHandle handle : h.audio().playingLoops()) {
            if (layer != nullptr && std::find(layer->ownLoops().begin(), layer->ownLoops().end(),
                                              handle) != layer->ownLoops().end())
                continue;
            if (!orphans.insert(handle).second) continue;
            report(screen, "looping " + loopFiles[handle] + " (handle " + std::to_string(handle) +
                               ") plays on " + h.runningSceneName() + ", which did not start it");
        }
    }
    std::set<rt::EffectHandle> orphans;
};

}  // namespace

int main(int argc, char** argv) {
    const char* assetsOverride = std::getenv("ORVANTIDE_ASSETS");
    const std::string assets = assetsOverride != nullptr ? assetsOverride : ORVANTIDE_ASSETS_DIR;
    const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
    std::vector<std::string> screens(argv + std::min(argc, 3), argv + argc);
    // "shard=I/N" instead of names: every N-th registered screen from the I-th (0-based), so a
    // test suite can spread the screens over parallel runs.
    int shard = 0, shards = 1;
    if (screens.size() == 1 &&
        std::sscanf(screens[0].c_str(), "shard=%d/%d", &shard, &shards) == 2) {
        if (shards < 1 || shard < 0 || shard >= shards) {
            std::fprintf(stderr, "monkey: bad %s\n", screens[0].c_str());
            return 2;
        }
        screens.clear();
    }
    if (screens.empty()) {
        headless::HostOptions probe;
        probe.assetsDir = assets;
        headless::HeadlessHost host(probe);
        std::string error;
        if (!host.launch(error)) {
            std::fprintf(stderr, "monkey: %s\n", error.c_str());
            return 2;
        }
        int index = 0;
        for (const std::string& name : host.director().scenes().names())
            if (index++ % shards == shard) screens.push_back(name);
    }
    const char* keepDecoded = std::getenv("ORVANTIDE_KEEP_DECODED");
    const long keepMb = keepDecoded != nullptr ? std::atol(keepDecoded) : -1;
    const long perScreen = std::max(1L, total / static_cast<long>(screens.size()));
    headless::RandomChild child(seed);
    long events = 0, violations = 0, relaunches = 0;
    for (const std::string& screen : screens) {
        long done = 0;
        while (done < perScreen) {
            headless::HostOptions options;
            options.assetsDir = assets;
            options.startScene = screen;
            if (keepMb >= 0)
                options.loading.keepDecodedBytes = static_cast<std::size_t>(keepMb) << 20;
            options.presets = {{"UserConsent", "true"}, {"level", "1"}};
            // A bound on each run's game time, far past what 5000 events take, so no run can
            // wait its way into weeks.
            options.maxSeconds = 4 * 60 * 60;
            headless::HeadlessHost h(options);
            h.events().keepLines(true);
            std::string error;
            if (!h.launch(error)) {
                std::fprintf(stderr, "monkey: %s: %s\n", screen.c_str(), error.c_str());
                return 2;
            }
            ++relaunches;
            child.liftAllFingers();
            Checker check;
            // A fresh start every few thousand events, so each screen is met again from its
            // beginning and no single run drifts off to one corner of the game for good.
            for (int n = 0; n < 5000 && done < perScreen && !h.ended() && !h.overTime();
                 ++n, ++done) {
                child.act(h);
                if (h.runningSceneName().empty()) check.report(screen, "no running screen");
                check.read(h.events().lines(), screen);
                check.loops(h, screen);
            }
            violations += check.violations;
        }
        events += done;
    }
    std::printf("monkey: %ld events over %zu screens (%ld runs), %ld invariant violations\n",
                events, screens.size(), relaunches, violations);
    return violations == 0 ? 0 : 1;
}
