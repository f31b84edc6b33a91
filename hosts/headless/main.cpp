// orvantide-headless: runs the game on a virtual clock for tests and QA (see README.md here).
//
// Exit status: 0 for a run that went as asked; 1 when the command line is wrong or the host cannot
// do its work (no assets, a launch that failed, an event log or a screenshot that cannot be
// written); 2 when the script cannot be read, is malformed, or one of its expectations fails.
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "HeadlessHost.h"
#include "runtime/app/Director.h"
#include "runtime/qa/Script.h"
#include "runtime/services/MemoryStore.h"

namespace {

const char* kUsage =
    "usage: orvantide-headless [--assets DIR|ZIP] [--store FILE] [--preset KEY=VALUE]... [--start "
    "SCENE]\n"
    "                          [--script FILE|-] [--events FILE|-] [--shots DIR] [--max-seconds "
    "S]\n"
    "                          [--loading smallest|phone|desktop] [--keep-decoded MB]\n"
    "                          [--raster-threads N]\n"
    "       orvantide-headless [--assets DIR|ZIP] --list-pictures\n";

constexpr int kBadHost = 1;
// The bound on a scripted run's game time when --max-seconds is not given: a day, far past any
// script written by hand, so that no script (a fuzzer's, a typo's `wait 1e9`) runs for weeks.
constexpr double kDefaultMaxSeconds = 24 * 60 * 60;
constexpr int kBadScript = 2;

std::string defaultAssets(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::canonical(fs::path(argv0), ec);
    if (!ec) {
        fs::path beside = exe.parent_path().parent_path() / "assets";
        if (fs::is_directory(beside, ec)) return beside.string();
    }
    return "build/assets";
}

int fail(int status, const std::string& message, bool withUsage = false) {
    std::fprintf(stderr, "orvantide-headless: %s\n%s", message.c_str(), withUsage ? kUsage : "");
    return status;
}

// What each screen shows, a line a picture or folder: "first" or "later" (whether a host that
// fetches pictures late ships the screen's from the start), the screen, the picture. The web
// build splits its asset tree by these.
void printPictures(rt::Director& director) {
    for (const std::string& name : director.scenes().names()) {
        const rt::ScenePictures* row = director.scenes().pictures(name);
        if (row == nullptr) continue;
        const char* when = director.assetDelivery().isFirst(name) ? "first" : "later";
        for (const std::string& picture : row->pictures)
            std::printf("%s\t%s\t%s\n", when, name.c_str(), picture.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    headless::HostOptions options;
    std::string scriptPath;
    bool scriptGiven = false;
    bool assetsGiven = false;
    long long keepMb = -1;  // given: overrides the loading profile's budget, in whichever order
    bool listPictures = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--list-pictures") {
            listPictures = true;
            continue;
        }
        const bool known = arg == "--assets" || arg == "--store" || arg == "--preset" ||
                           arg == "--start" || arg == "--script" || arg == "--events" ||
                           arg == "--shots" || arg == "--loading" || arg == "--keep-decoded" ||
                           arg == "--max-seconds" || arg == "--raster-threads";
        if (!known) return fail(kBadHost, "unknown option '" + arg + "'", true);
        if (i + 1 >= argc) return fail(kBadHost, arg + " needs a value", true);
        v = argv[++i];
        // An empty value would quietly mean "not given": the default would run in its place.
        if (v.empty()) return fail(kBadHost, arg + " needs a value, not an empty one", true);

        if (arg == "--assets") {
            options.assetsDir = v;
            assetsGiven = true;
        } else if (arg == "--store") {
            options.storeFile = v;
        } else if (arg == "--preset") {
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                return fail(kBadHost, "--preset wants KEY=VALUE, got '" + v + "'");
            const std::string key = v.substr(0, eq), value = v.substr(eq + 1);
            // Checked here, before anything reaches the store, so a bad preset changes no file.
            rt::MemoryStore scratch;
            if (!rt::HostCore::applyPreset(scratch, key, value))
                return fail(kBadHost, "--preset " + key +
                                          ": the value must be true, false or a whole number "
                                          "from -2147483648 to 2147483647, not '" +
                                          value + "'");
            options.presets.emplace_back(key, value);
        } else if (arg == "--start") {
            options.startScene = v;
        } else if (arg == "--script") {
            scriptPath = v;
            scriptGiven = true;
        } else if (arg == "--events") {
            options.eventsTarget = v;
        } else if (arg == "--shots") {
            options.shotsDir = v;
        } else if (arg == "--loading") {
            if (!rt::LoadingProfile::named(v, options.loading))
                return fail(kBadHost,
                            "--loading wants smallest, phone or desktop, got '" + v + "'");
        } else if (arg == "--keep-decoded") {
            if (!rt::qa::parseWholeNumber(v, 0, 65536, keepMb))
                return fail(
                    kBadHost,
                    "--keep-decoded wants whole megabytes from 0 to 65536, got '" + v + "'");
        } else if (arg == "--raster-threads") {
            long long threads = 0;
            if (!rt::qa::parseWholeNumber(v, 0, 64, threads))
                return fail(kBadHost,
                            "--raster-threads wants a whole number of threads from 0 to 64, got '" +
                                v + "'");
            options.rasterThreads = static_cast<int>(threads);
        } else if (arg == "--max-seconds") {
            if (!rt::qa::parseSeconds(v, options.maxSeconds))
                return fail(kBadHost,
                            "--max-seconds wants seconds from 0 to " +
                                std::to_string(static_cast<long long>(rt::qa::kMaxSeconds)) +
                                ", got '" + v + "'");
        }
    }
    if (keepMb >= 0) options.loading.keepDecodedBytes = static_cast<std::size_t>(keepMb) << 20;
    if (!assetsGiven) options.assetsDir = defaultAssets(argv[0]);
    std::error_code ec;
    if (!std::filesystem::is_directory(options.assetsDir, ec) &&
        !std::filesystem::is_regular_file(options.assetsDir.substr(0, options.assetsDir.find("!/")),
                                          ec))
        return fail(kBadHost, "no assets at '" + options.assetsDir +
                                  "' (build them, or pass --assets DIR or ARCHIVE.zip)");

    // A reader that has gone away (`--events - | head`) is a write error with a message, not a
    // silent death.
    std::signal(SIGPIPE, SIG_IGN);

    // The script is checked whole, then read again line by line as it plays, so a run holds one
    // line of it at a time however long it is.
    std::unique_ptr<std::istream> scriptStream;
    std::optional<rt::qa::ScriptReader> reader;
    rt::qa::ScriptTimeline timeline;
    if (scriptGiven) {
        std::string error;
        if (!rt::qa::openScriptFile(scriptPath, scriptStream, error))
            return fail(kBadScript, error);
        if (!rt::qa::checkScript(*scriptStream, error)) return fail(kBadScript, error);
        scriptStream->clear();
        scriptStream->seekg(0);
        if (!*scriptStream) return fail(kBadScript, "cannot read script '" + scriptPath + "'");
        reader.emplace(*scriptStream);
        timeline =
            rt::qa::ScriptTimeline([&reader](rt::qa::Command& out) { return reader->next(out); });
        if (options.maxSeconds > rt::qa::kMaxSeconds) options.maxSeconds = kDefaultMaxSeconds;
    } else {
        // With nothing to do, show the first ten seconds, or as long as the limit says.
        if (options.maxSeconds > rt::qa::kMaxSeconds) options.maxSeconds = 10;
        rt::qa::Command wait;
        wait.kind = rt::qa::Command::Kind::Wait;
        wait.seconds = options.maxSeconds;
        timeline = rt::qa::ScriptTimeline(std::vector<rt::qa::Command>{wait});
    }
    // Nobody reads the recorded calls of a run from the command line.
    options.keepCalls = false;

    headless::HeadlessHost host(options);
    std::string error;
    if (!host.launch(error)) return fail(kBadHost, error);
    if (listPictures) {
        printPictures(host.director());
        return 0;
    }
    int status = host.run(timeline, error);
    if (status == 0 && reader && !reader->error().empty()) {
        status = kBadScript;
        error = reader->error();
    }
    if (status != 0) fail(status, error);
    return status;
}
