#pragma once

#include <string>

namespace desktop {

// The command line of the desktop program. Hidden options (--script, --screenshot-after) exist
// for automated checks and are listed in the README, not in --help.
struct DesktopOptions {
    std::string assetsDir;  // empty: look beside the program, then in the source tree's build
    std::string storeFile;  // empty: the user's data folder
    std::string startScene;
    // Music and sounds turned off in the game's own settings, so they stay off in later runs.
    bool mute = false;
    // The design area stretched over the window instead of kept 2:3 with bands beside it, for
    // this run only: the game's saved screen fit is left as it is.
    bool stretch = false;
    std::string eventsTarget;  // "-" for stdout, a file, or empty for none
    std::string recordFile;
    std::string scriptFile;
    double screenshotAfter = -1;  // seconds of game time; negative: never
    std::string screenshotFile;
    bool reportFps = false;  // print the frames drawn each second to standard error
    bool help = false;

    static const char* usage();

    // False with a message on an unknown option or a missing or bad value.
    static bool parse(int argc, char** argv, DesktopOptions& out, std::string& error);

    // $XDG_DATA_HOME/orvantide/store.json, else $HOME/.local/share/orvantide/store.json; empty
    // when neither variable is usable (the host then keeps progress in memory only).
    static std::string defaultStorePath();

    // <folder of the program>/../assets when it exists, else the source tree's build/assets.
    static std::string defaultAssetsDir(const char* argv0);
};

}  // namespace desktop
