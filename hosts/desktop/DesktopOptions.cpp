/*
 * Turns the command line into a DesktopOptions and works out default places for saved progress and
 * assets. Parsing walks the arguments once, left to right, writing straight into the caller's
 * struct and stopping at the first bad one with a message. The default-path functions read only
 * the environment and the file system, so they do not depend on parsing; DesktopHost::launch asks
 * for the store path when no --store was given.
 */
#include "DesktopOptions.h"

#include <cstdlib>
#include <filesystem>

#include "runtime/qa/Script.h"

namespace desktop {

const char* DesktopOptions::usage() {
    return "usage: orvantide [--assets DIR] [--store FILE] [--start SCENE] [--mute]\n"
           "                 [--stretch]\n"
           "                 [--events FILE|-] [--record FILE] [--help]\n"
           "  --assets DIR    the built asset tree (default: beside the program)\n"
           "  --store FILE    keep saved progress in FILE instead of the user's data folder\n"
           "  --start SCENE   open the named screen instead of the consent screen\n"
           "  --mute          turn music and sounds off, as the grown-ups' corner does;\n"
           "                  kept for later runs, and turned on again in the corner\n"
           "  --stretch       stretch the game over the window for this run, whatever the\n"
           "                  corner's screen fit says (not kept)\n"
           "  --events FILE   write the QA event log (one JSON object a line; - for stdout)\n"
           "  --record FILE   write the session's input as a script for orvantide-headless\n"
           "keys: Escape or Backspace = back, F11 = full screen\n";
}

// On false, error holds the reason and out keeps whatever was set before the bad argument. A
// repeated option overwrites its earlier value, and --help does not end the walk, so a later
// unknown option still fails.
bool DesktopOptions::parse(int argc, char** argv, DesktopOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // Advancing the loop's own index keeps the value from being read again as an option.
            // Any non-empty text is accepted, which lets "--events -" through.
            into = argv[++i];
            // An empty value would quietly mean "not given": the default would run in its place.
            if (into.empty()) {
                error = arg + " needs a value, not an empty one";
                return false;
            }
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--assets") {
            if (!value(out.assetsDir)) return false;
        } else if (arg == "--store") {
            if (!value(out.storeFile)) return false;
        } else if (arg == "--start") {
            if (!value(out.startScene)) return false;
        } else if (arg == "--mute") {
            out.mute = true;
        } else if (arg == "--stretch") {
            out.stretch = true;
        } else if (arg == "--events") {
            if (!value(out.eventsTarget)) return false;
        } else if (arg == "--record") {
            if (!value(out.recordFile)) return false;
        } else if (arg == "--script") {
            if (!value(out.scriptFile)) return false;
        } else if (arg == "--report-fps") {
            out.reportFps = true;
        } else if (arg == "--screenshot-after") {
            std::string seconds;
            // Takes two arguments in order: "--screenshot-after 2.5 a.png" puts 2.5 in seconds and
            // a.png in screenshotFile, and launch() turns 2.5 s into frame 150. The message
            // replaces the one from value(), which would not say that two are needed.
            if (!value(seconds) || !value(out.screenshotFile)) {
                error = "--screenshot-after needs SECONDS and FILE";
                return false;
            }
            if (!rt::qa::parseSeconds(seconds, out.screenshotAfter)) {
                error = "--screenshot-after wants a number of seconds, got '" + seconds + "'";
                return false;
            }
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

std::string DesktopOptions::defaultStorePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules say a relative value is to be ignored.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/orvantide/store.json";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/orvantide/store.json";
    // Empty means no usable home; launch() then warns and runs without a store file.
    return {};
}

std::string DesktopOptions::defaultAssetsDir(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    // A successful call clears ec, so the check below covers both attempts; with a null argv0 the
    // first error stands.
    if (ec && argv0 != nullptr) exe = fs::canonical(fs::path(argv0), ec);
    if (!ec) {
        // Two levels up from the binary: /opt/game/bin/orvantide gives /opt/game/assets.
        const fs::path beside = exe.parent_path().parent_path() / "assets";
        if (fs::is_directory(beside, ec)) return beside.string();
    }
    return ORVANTIDE_SOURCE_ASSETS;
}

}  // namespace desktop
