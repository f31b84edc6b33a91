// Runs the desktop program itself under a private Xvfb display: the window opens, the game draws
// what the headless host draws, scripted input reaches it, and a recorded session replays in the
// headless host to the same event log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Overlay.h"
#include "runtime/render/Image.h"
#include "runtime/resources/PngCodec.h"
#include "runtime/services/RecordingLog.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status; -1 when it had to be killed
    std::string out, err;
};

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts `args` with the environment changed by `env` (an empty value removes the variable) and
// waits up to `seconds` for it.
Outcome runProcess(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, double seconds,
                   const fs::path& dir) {
    const fs::path outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [k, v] : env) {
            if (v.empty())
                ::unsetenv(k.c_str());
            else
                ::setenv(k.c_str(), v.c_str(), 1);
        }
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int wstatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) {
            run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

std::string childAsanOptions() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
}

bool loadPng(const fs::path& p, rt::Image& image) {
    const std::string bytes = readText(p);
    std::string error;
    return !bytes.empty() && rt::decodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size(), image, error);
}

// Starts a private Xvfb with one screen of `screen` (WxHxD); its display name, or empty when it
// cannot start. `pid` is set to the server's process, which the caller stops.
std::string startXvfb(const char* screen, pid_t& pid) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the number of the display it chose once it is ready for clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

class DesktopRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_display = startXvfb("1280x1024x24", s_xvfb); }

    static void TearDownTestSuite() {
        if (s_xvfb > 0) {
            ::kill(s_xvfb, SIGTERM);
            ::waitpid(s_xvfb, nullptr, 0);
        }
        s_xvfb = -1;
    }

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("orvantide-desktop-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    void requireDisplay() {
        if (s_display.empty())
            GTEST_SKIP() << "Xvfb could not be started (install the xvfb package)";
    }

    std::map<std::string, std::string> displayEnv() const {
        // In the sanitizer build, libdbus and the Mesa driver SDL loads keep a few allocations to
        // the end of the process; leak checks of our own code run in this test process instead.
        return {{"DISPLAY", s_display},
                {"SDL_AUDIODRIVER", "dummy"},
                {"SDL_VIDEODRIVER", "x11"},
                {"XDG_DATA_HOME", (dir / "data").string()},
                {"ASAN_OPTIONS", childAsanOptions()}};
    }

    Outcome desktop(std::vector<std::string> args, double seconds = 30) {
        args.insert(args.begin(), FIXTURE_DESKTOP);
        return runProcess(args, displayEnv(), seconds, dir);
    }

    void writeScript(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

    static inline pid_t s_xvfb = -1;
    static inline std::string s_display;
    fs::path dir;
};

TEST_F(DesktopRunTest, WindowShowsWhatTheHeadlessHostDraws) {
    requireDisplay();
    const Outcome shot = desktop(
        {"--assets", FIXTURE_ASSETS, "--screenshot-after", "1", (dir / "desktop.png").string()});
    ASSERT_EQ(shot.status, 0) << shot.err;
    writeScript(dir / "shot.txt", "wait 1\nshot headless\n");
    const Outcome headless = runProcess({FIXTURE_HEADLESS, "--assets", FIXTURE_ASSETS, "--script",
                                         (dir / "shot.txt").string(), "--shots", dir.string()},
                                        {}, 30, dir);
    ASSERT_EQ(headless.status, 0) << headless.err;

    rt::Image window, reference;
    ASSERT_TRUE(loadPng(dir / "desktop.png", window));
    ASSERT_TRUE(loadPng(dir / "headless.png", reference));
    // The window holds the design area in its 2:3 shape with the banner's 320 x 50 strip below
    // it, and fits 90 % of a 1024-pixel-high screen.
    EXPECT_EQ(window.width, 556);
    EXPECT_EQ(window.height, 834 + 86);
    const int gameHeight = window.width * 3 / 2;

    // Sample both pictures on the same grid of design points: the same frame, drawn two ways.
    std::set<std::uint32_t> colours;
    double difference = 0;
    int samples = 0;
    for (int gy = 0; gy < 96; ++gy) {
        for (int gx = 0; gx < 64; ++gx) {
            const double u = (gx + 0.5) / 64, v = (gy + 0.5) / 96;
            const std::uint8_t* a =
                window.pixel(static_cast<int>(u * window.width), static_cast<int>(v * gameHeight));
            const std::uint8_t* b = reference.pixel(static_cast<int>(u * reference.width),
                                                    static_cast<int>(v * reference.height));
            for (int c = 0; c < 3; ++c) difference += std::abs(a[c] - b[c]);
            colours.insert(static_cast<std::uint32_t>(a[0] << 16 | a[1] << 8 | a[2]));
            ++samples;
        }
    }
    EXPECT_GE(colours.size(), 5u) << "the window looks blank";
    EXPECT_LT(difference / (samples * 3), 6.0) << "the window differs from the headless frame";
}

TEST_F(DesktopRunTest, ScriptedClickAndEscapeReachTheGame) {
    requireDisplay();
    // Play opens the play screen; back returns to the menu; back on the menu ends the app (the
    // script itself never quits).
    writeScript(dir / "input.txt",
                "wait 0.3\ntap 320 300\nwait 0.3\nexpect scene FixturePlay\nback\nwait 0.2\n"
                "expect scene FixtureMenu\nback\nwait 0.2\n");
    const Outcome run = desktop(
        {"--assets", FIXTURE_ASSETS, "--script", (dir / "input.txt").string(), "--events", "-"},
        20);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"event\":\"scene\",\"name\":\"FixturePlay\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"event\":\"end\""), std::string::npos) << run.out;
}

TEST_F(DesktopRunTest, PressesOnTheBannerStripNeverReachTheGame) {
    requireDisplay();
    // A script's input goes to the game as on the headless host, so the strip is tried with the
    // pointer itself: X's test extension, driven by xdotool.
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    const fs::path record = dir / "session.txt";
    const pid_t game = ::fork();
    if (game == 0) {
        for (const auto& [k, v] : displayEnv()) ::setenv(k.c_str(), v.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(FIXTURE_DESKTOP, FIXTURE_DESKTOP, "--assets", FIXTURE_ASSETS, "--record",
                record.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The 556 x 920 window has the game's 556 x 834 above the strip. A click on the strip, then
    // a press on the game dragged down onto the strip: only the second is the game's, to its end.
    writeScript(dir / "clicks.sh",
                "export DISPLAY=" + s_display +
                    "\n"
                    "W=$(xdotool search --sync --onlyvisible --name Orvantide | head -1)\n"
                    "xdotool mousemove --window $W 278 880 click 1\n"
                    "xdotool mousemove --window $W 278 800 mousedown 1\n"
                    "xdotool mousemove --window $W 278 900 mouseup 1\n");
    const int clicked =
        std::system(("timeout 20 sh -e '" + (dir / "clicks.sh").string() + "'").c_str());
    // Time for the host to take the last events off its queue, then an ordinary close.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(game, SIGTERM);
    int status = 0;
    ::waitpid(game, &status, 0);
    ASSERT_EQ(clicked, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string recorded = readText(record);
    const std::size_t down = recorded.find("\ndown ");
    ASSERT_NE(down, std::string::npos) << recorded;
    EXPECT_EQ(recorded.compare(down, 13, "\ndown 320.000"), 0) << recorded;
    EXPECT_EQ(recorded.find("\ndown ", down + 1), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\nup 320.000 -"), std::string::npos) << recorded;
}

TEST_F(DesktopRunTest, RecordedSessionReplaysHeadlessToTheSameEvents) {
    requireDisplay();
    writeScript(dir / "input.txt",
                "wait 0.4\ntap 320 300\nwait 0.2\ndrag 200 400 330 500 0.2\ntap 320 480\n"
                "down 300 470 1\nmove 310 480 1\nmove 310 480 1\nup 310 480 1\n"
                "background\nwait 0.25\nforeground\nwait 0.1\nback\nwait 0.3\nback\nwait 0.3\n");
    const fs::path events = dir / "desktop.jsonl", replayEvents = dir / "headless.jsonl",
                   record = dir / "session.txt";
    const Outcome run =
        desktop({"--assets", FIXTURE_ASSETS, "--script", (dir / "input.txt").string(), "--events",
                 events.string(), "--record", record.string()},
                20);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string recorded = readText(record);
    // The script's every input reaches the game as on the headless host, a move that goes
    // nowhere too.
    EXPECT_NE(recorded.find("move 310.000 480.000 1\nmove 310.000 480.000 1"), std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find("background"), std::string::npos);

    const Outcome replay = runProcess({FIXTURE_HEADLESS, "--assets", FIXTURE_ASSETS, "--script",
                                       record.string(), "--events", replayEvents.string()},
                                      {}, 30, dir);
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::string a = readText(events), b = readText(replayEvents);
    EXPECT_NE(a.find("\"action\":\"pause_all\""), std::string::npos) << a;
    EXPECT_NE(a.find("\"event\":\"end\""), std::string::npos) << a;
    EXPECT_EQ(a, b) << "recorded session:\n" << recorded;
}

TEST_F(DesktopRunTest, AnEventLogThatCannotBeWrittenEndsTheRunNamingIt) {
    requireDisplay();
    writeScript(dir / "input.txt", "wait 0.5\n");
    const Outcome run = desktop({"--assets", FIXTURE_ASSETS, "--script",
                                 (dir / "input.txt").string(), "--events", "/dev/full"},
                                20);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write events to /dev/full"), std::string::npos) << run.err;
}

TEST_F(DesktopRunTest, NoDisplayMeansStatusThree) {
    const Outcome run = runProcess({FIXTURE_DESKTOP, "--assets", FIXTURE_ASSETS},
                                   {{"DISPLAY", ""},
                                    {"WAYLAND_DISPLAY", ""},
                                    {"SDL_VIDEODRIVER", ""},
                                    {"ASAN_OPTIONS", childAsanOptions()}},
                                   20, dir);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("orvantide: no display available"), std::string::npos) << run.err;
}

TEST_F(DesktopRunTest, MissingAssetsOrBadOptionsStopBeforeAnyWindow) {
    const Outcome missing = runProcess({FIXTURE_DESKTOP, "--assets", (dir / "nowhere").string()},
                                       {{"DISPLAY", ""}}, 20, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no assets at"), std::string::npos) << missing.err;
    const Outcome bad = runProcess({FIXTURE_DESKTOP, "--frobnicate"}, {{"DISPLAY", ""}}, 20, dir);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown option"), std::string::npos) << bad.err;
    // A folder named as the script would read as an empty one and play nothing.
    const Outcome folder =
        runProcess({FIXTURE_DESKTOP, "--assets", FIXTURE_ASSETS, "--script", dir.string()},
                   {{"DISPLAY", ""}}, 20, dir);
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("is a directory"), std::string::npos) << folder.err;
}

#ifdef GAME_DESKTOP
TEST_F(DesktopRunTest, TheGameOpensAndDraws) {
    requireDisplay();
    const Outcome run = runProcess(
        {GAME_DESKTOP, "--assets", ORVANTIDE_ASSETS_DIR, "--store", (dir / "store.json").string(),
         "--screenshot-after", "2", (dir / "game.png").string()},
        displayEnv(), 60, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    rt::Image image;
    ASSERT_TRUE(loadPng(dir / "game.png", image));
    std::set<std::uint32_t> colours;
    for (int y = 0; y < image.height; y += 8)
        for (int x = 0; x < image.width; x += 8) {
            const std::uint8_t* p = image.pixel(x, y);
            colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        }
    EXPECT_GE(colours.size(), 8u) << "the game's window looks blank";
}

TEST_F(DesktopRunTest, MoreGamesOnTheMenuAsksTheGamesOwnGateAndOpensNothingYet) {
    requireDisplay();
    std::ofstream(dir / "store.json") << "{\"UserConsent\": true}\n";
    // The menu's buttons are in place some nine seconds after it opens.
    writeScript(dir / "input.txt", "wait 10\ntap 54 67\nwait 1\n");
    const Outcome run =
        runProcess({GAME_DESKTOP, "--assets", ORVANTIDE_ASSETS_DIR, "--store",
                    (dir / "store.json").string(), "--script", (dir / "input.txt").string(),
                    "--screenshot-after", "10.5", (dir / "gate.png").string()},
                   displayEnv(), 60, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("grown-ups' gate asks Question 1 of 2: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("opening https"), std::string::npos) << run.err;
    rt::Image image;
    ASSERT_TRUE(loadPng(dir / "gate.png", image));
    // The game's white card stands down the window's middle, round the pad's middle keys.
    int white = 0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* p = image.pixel(image.width / 2, y);
        white += p[0] > 240 && p[1] > 240 && p[2] > 240 ? 1 : 0;
    }
    EXPECT_GT(white, image.height / 6);
}

TEST_F(DesktopRunTest, MuteTurnsMusicAndSoundsOffInTheSaveAndALaterRunKeepsThemOff) {
    requireDisplay();
    const fs::path store = dir / "store.json";
    std::ofstream(store) << "{\"UserConsent\": true}\n";
    const auto play = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {
            GAME_DESKTOP, "--assets", ORVANTIDE_ASSETS_DIR, "--store", store.string(),
            "--events",   "-",        "--screenshot-after", "0.5",     (dir / "shot.png").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return runProcess(args, displayEnv(), 60, dir);
    };
    const auto soundOff = [](const std::string& log) {
        return log.find("\"event\":\"music\",\"action\":\"off\"") != std::string::npos &&
               log.find("\"event\":\"effect\",\"action\":\"off\"") != std::string::npos;
    };
    const Outcome muted = play({"--mute"});
    ASSERT_EQ(muted.status, 0) << muted.err;
    EXPECT_TRUE(soundOff(muted.out)) << muted.out;
    const std::string saved = readText(store);
    EXPECT_NE(saved.find("\"settings.music\": false"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"settings.sounds\": false"), std::string::npos) << saved;

    const Outcome later = play({});
    ASSERT_EQ(later.status, 0) << later.err;
    EXPECT_TRUE(soundOff(later.out)) << later.out;
    EXPECT_EQ(readText(store), saved);
}

// A screen lower than the game's smallest window, so the window (160 x 240) is not the design
// area's shape with its strip, and keeping the shape leaves bands beside the game.
class LowScreenRunTest : public DesktopRunTest {
protected:
    static void SetUpTestSuite() { s_display = startXvfb("480x200x24", s_xvfb); }
};

TEST_F(LowScreenRunTest, TheSavedFitShowsAndStretchOverridesItForOneRunOnly) {
    requireDisplay();
    const fs::path store = dir / "store.json";
    const auto stretched = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {
            GAME_DESKTOP,         "--assets", ORVANTIDE_ASSETS_DIR,      "--store", store.string(),
            "--screenshot-after", "1",        (dir / "fit.png").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome run = runProcess(args, displayEnv(), 60, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        rt::Image image;
        if (!loadPng(dir / "fit.png", image)) {
            ADD_FAILURE() << "no screenshot";
            return false;
        }
        EXPECT_EQ(image.width, 160);
        // The left band, the uniform blue of the bands, down the whole height of the game.
        for (int y = 0; y < image.height * 3 / 4; ++y) {
            const std::uint8_t* p = image.pixel(2, y);
            if (p[0] != 38 || p[1] != 74 || p[2] != 140) return true;
        }
        return false;
    };
    std::ofstream(store) << "{\"UserConsent\": true}\n";
    EXPECT_FALSE(stretched({})) << "the shape is kept by default";
    EXPECT_TRUE(stretched({"--stretch"}));
    EXPECT_FALSE(stretched({})) << "--stretch is not kept";
    EXPECT_EQ(readText(store).find("settings.fit"), std::string::npos) << readText(store);
    std::ofstream(store) << "{\"UserConsent\": true, \"settings.fit\": 1}\n";
    EXPECT_TRUE(stretched({})) << "the grown-ups' choice";
}

// A smaller screen than the one above, so the window is of another size and the whole day's
// drawing costs less.
class SmallScreenRunTest : public DesktopRunTest {
protected:
    static void SetUpTestSuite() { s_display = startXvfb("480x640x24", s_xvfb); }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

#ifdef GAME_HEADLESS
TEST_F(SmallScreenRunTest, TheWholeGameScriptGivesTheHeadlessHostsEventLog) {
    requireDisplay();
    const std::string script =
        std::string(ORVANTIDE_SOURCE_DIR) + "/tests/e2e/scripts/whole_game.txt";
    const fs::path headlessLog = dir / "headless.jsonl", desktopLog = dir / "desktop.jsonl";
    const Outcome headless = runProcess({GAME_HEADLESS, "--assets", ORVANTIDE_ASSETS_DIR,
                                         "--script", script, "--events", headlessLog.string()},
                                        {{"ASAN_OPTIONS", childAsanOptions()}}, 300, dir);
    ASSERT_EQ(headless.status, 0) << headless.err;
    const Outcome run = runProcess(
        {GAME_DESKTOP, "--assets", ORVANTIDE_ASSETS_DIR, "--store", (dir / "store.json").string(),
         "--script", script, "--events", desktopLog.string()},
        displayEnv(), 1500, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> want = lines(readText(headlessLog)),
                                   got = lines(readText(desktopLog));
    ASSERT_GT(want.size(), 100u);
    for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1 << " of the event log";
    EXPECT_EQ(got.size(), want.size());
    // The day ends on the level map with every level open, saved.
    EXPECT_NE(readText(dir / "store.json").find("\"level\": 5"), std::string::npos)
        << readText(dir / "store.json");
}
#endif
#endif

}  // namespace
