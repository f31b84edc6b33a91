// orvantide: plays the game in a window (see README.md here).
#include <cstdio>
#include <filesystem>

#include "DesktopHost.h"
#include "DesktopOptions.h"

// Settles bad options, help and the assets folder in that order before the host is built, so help
// works without assets. The result is the process exit code.
int main(int argc, char** argv) {
    desktop::DesktopOptions options;
    std::string error;
    if (!desktop::DesktopOptions::parse(argc, argv, options, error)) {
        std::fprintf(stderr, "orvantide: %s\n%s", error.c_str(), desktop::DesktopOptions::usage());
        return desktop::DesktopHost::kBadInput;
    }
    if (options.help) {
        std::fputs(desktop::DesktopOptions::usage(), stdout);
        return 0;
    }
    if (options.assetsDir.empty())
        options.assetsDir = desktop::DesktopOptions::defaultAssetsDir(argv[0]);
    // With an error code passed in, a path that cannot be examined counts as no directory instead
    // of throwing, so it ends in the message below.
    std::error_code ec;
    if (!std::filesystem::is_directory(options.assetsDir, ec)) {
        std::fprintf(stderr,
                     "orvantide: no assets at '%s' (build them with cmake --build build, or pass "
                     "--assets DIR)\n",
                     options.assetsDir.c_str());
        return desktop::DesktopHost::kLaunchFailed;
    }
    desktop::DesktopHost host(options);
    return host.run();
}
