// orvantide-headless: runs the game on a virtual clock for tests and QA (see README.md here).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "HeadlessHost.h"

namespace {

const char* kUsage =
    "usage: orvantide-headless [--assets DIR] [--store FILE] [--preset KEY=VALUE]... [--start "
    "SCENE]\n"
    "                          [--script FILE|-] [--events FILE|-] [--shots DIR] [--max-seconds "
    "S]\n"
    "                          [--keep-decoded MB]\n";

std::string defaultAssets(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::canonical(fs::path(argv0), ec);
    if (!ec) {
        fs::path beside = exe.parent_path().parent_path() / "assets";
        if (fs::is_directory(beside)) return beside.string();
    }
    return "build/assets";
}

bool readAll(const std::string& path, std::string& out) {
    if (path == "-") {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        out = ss.str();
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    headless::HostOptions options;
    std::string scriptPath;
    bool assetsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvantide-headless: %s needs a value\n%s", arg.c_str(),
                             kUsage);
                std::exit(2);
            }
            out = argv[++i];
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--assets") {
            value(options.assetsDir);
            assetsGiven = true;
        } else if (arg == "--store") {
            value(options.storeFile);
        } else if (arg == "--preset") {
            value(v);
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "orvantide-headless: --preset wants KEY=VALUE, got '%s'\n",
                             v.c_str());
                return 2;
            }
            options.presets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (arg == "--start") {
            value(options.startScene);
        } else if (arg == "--script") {
            value(scriptPath);
        } else if (arg == "--events") {
            value(options.eventsTarget);
        } else if (arg == "--shots") {
            value(options.shotsDir);
        } else if (arg == "--keep-decoded") {
            value(v);
            char* end = nullptr;
            const long mb = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || mb < 0 || mb > 65536) {
                std::fprintf(stderr,
                             "orvantide-headless: --keep-decoded wants megabytes, got '%s'\n",
                             v.c_str());
                return 2;
            }
            options.keepDecodedBytes = static_cast<std::size_t>(mb) << 20;
        } else if (arg == "--max-seconds") {
            value(v);
            char* end = nullptr;
            options.maxSeconds = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(options.maxSeconds >= 0)) {
                std::fprintf(stderr, "orvantide-headless: --max-seconds wants a number, got '%s'\n",
                             v.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "orvantide-headless: unknown option '%s'\n%s", arg.c_str(),
                         kUsage);
            return 2;
        }
    }
    if (!assetsGiven) options.assetsDir = defaultAssets(argv[0]);
    if (!std::filesystem::is_directory(options.assetsDir)) {
        std::fprintf(stderr,
                     "orvantide-headless: no assets at '%s' (build them, or pass --assets DIR)\n",
                     options.assetsDir.c_str());
        return 1;
    }

    std::vector<rt::qa::Command> script;
    if (!scriptPath.empty()) {
        std::string text, error;
        if (!readAll(scriptPath, text)) {
            std::fprintf(stderr, "orvantide-headless: cannot read script '%s'\n",
                         scriptPath.c_str());
            return 2;
        }
        if (!rt::qa::parseScript(text, script, error)) {
            std::fprintf(stderr, "orvantide-headless: %s\n", error.c_str());
            return 2;
        }
    } else if (options.maxSeconds <= 0) {
        // With nothing to do, show the first ten seconds.
        options.maxSeconds = 10;
        rt::qa::Command wait;
        wait.kind = rt::qa::Command::Kind::Wait;
        wait.seconds = 10.0;
        script.push_back(wait);
    }

    headless::HeadlessHost host(options);
    std::string error;
    if (!host.launch(error)) {
        std::fprintf(stderr, "orvantide-headless: %s\n", error.c_str());
        return 1;
    }
    int status = host.run(script, error);
    if (status != 0) std::fprintf(stderr, "orvantide-headless: %s\n", error.c_str());
    return status;
}
