#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "FixtureApp.h"
#include "HeadlessHost.h"
#include "runtime/qa/Script.h"
#include "runtime/render/PngWriter.h"
#include "runtime/resources/PngCodec.h"
#include "runtime/scene/Scene.h"
#include "runtime/scene/Sprite.h"

std::unique_ptr<rt::Application> rt::createApplication() {
    return std::make_unique<fixture::FixtureApp>();
}

namespace {

namespace fs = std::filesystem;

fs::path tempDir(const std::string& name) {
    // The process id keeps runs of the suite from other checkouts on this machine apart.
    fs::path dir = fs::temp_directory_path() /
                   ("orvantide-host-test-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ScriptRun {
    int status = -1;
    std::string error;
    std::vector<std::string> events;
};

// Launches the fixture application and runs `script` on it.
ScriptRun runScript(const std::string& script, headless::HostOptions options = {}) {
    if (options.assetsDir.empty()) options.assetsDir = FIXTURE_ASSETS;
    ScriptRun r;
    headless::HeadlessHost host(options);
    host.events().keepLines(true);
    if (!host.launch(r.error)) return r;
    std::vector<rt::qa::Command> commands;
    if (!rt::qa::parseScript(script, commands, r.error)) return r;
    r.status = host.run(commands, r.error);
    r.events = host.events().lines();
    return r;
}

// Runs the fixture's headless program with `args` ("@dir" stands for `dir`), its script (when
// given) written to dir/script.txt, and its events written to dir/events.jsonl.
struct ProgramRun {
    int status = -1;
    std::string error;
    std::vector<std::string> events;
};

ProgramRun runProgram(const fs::path& dir, std::vector<std::string> args,
                      const char* script = nullptr) {
    const auto quote = [](const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    std::string command = quote(FIXTURE_HEADLESS) + " --assets " + quote(FIXTURE_ASSETS);
    bool events = false;
    for (const std::string& a : args) events = events || a == "--events";
    if (!events) command += " --events " + quote((dir / "events.jsonl").string());
    if (script != nullptr) {
        std::ofstream(dir / "script.txt") << script;
        command += " --script " + quote((dir / "script.txt").string());
    }
    // Last, so an option missing its value is missing it.
    for (std::string& a : args) {
        const auto at = a.find("@dir");
        if (at != std::string::npos) a.replace(at, 4, dir.string());
        command += " " + quote(a);
    }
    // The guard only turns a hang, the fault some of these runs look for, into a failure.
    command =
        "timeout -k 5 120 " + command + " > /dev/null 2> " + quote((dir / "err.txt").string());
    fs::remove(dir / "events.jsonl");
    const int raw = std::system(command.c_str());
    ProgramRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::vector<std::uint8_t> err = readFile(dir / "err.txt");
    r.error.assign(err.begin(), err.end());
    std::ifstream in(dir / "events.jsonl");
    for (std::string line; std::getline(in, line);) r.events.push_back(line);
    return r;
}

const char* kWalk =
    "wait 0.5\n"
    "tap 320 300\n"
    "expect scene FixturePlay\n"
    "tap 320 480\n"
    "wait 0.1\n"
    "shot play\n"
    "back\n"
    "wait 0.1\n"
    "expect scene FixtureMenu\n";

}  // namespace

// The host plays no sound itself, yet a sound that is absent or is not one must show in the log
// just like a missing picture: once, however often the game plays it.
TEST(HeadlessHost, AbsentAndDamagedSoundsAreMissingAssets) {
    const fs::path assets = tempDir("sounds");
    fs::copy(FIXTURE_ASSETS, assets, fs::copy_options::recursive);
    fs::remove(assets / "sounds" / "hum.wav");
    std::ofstream(assets / "sounds" / "click.mp3", std::ios::binary) << "half a sound";
    headless::HostOptions options;
    options.assetsDir = assets.string();
    const ScriptRun r =
        runScript("wait 0.5\ntap 320 300\nback\nwait 0.1\ntap 320 300\nwait 0.1\n", options);
    ASSERT_EQ(r.status, 0) << r.error;
    std::vector<std::string> missing;
    for (const std::string& line : r.events)
        if (line.find("\"missing_asset\"") != std::string::npos)
            missing.push_back(line.substr(line.find("\"file\"")));
    EXPECT_EQ(missing, (std::vector<std::string>{"\"file\":\"sounds/click.mp3\"}",
                                                 "\"file\":\"sounds/hum.wav\"}"}));
    fs::remove_all(assets);
}

// Sounds that only start like one (a bare RIFF WAVE header, a header with no samples, an ID3
// tag and nothing after it) are missing assets too, at their first play; and a picture past the
// loading profile's decoded budget is one, shown as the placeholder, the game going on.
TEST(HeadlessHost, UnplayableSoundsAndPicturesPastTheBudgetAreMissingAssets) {
    const fs::path assets = tempDir("unplayable");
    fs::copy(FIXTURE_ASSETS, assets, fs::copy_options::recursive);
    std::ofstream(assets / "sounds" / "hum.wav", std::ios::binary)
        << std::string("RIFF\x04\0\0\0WAVE", 12);
    std::ofstream(assets / "sounds" / "click.mp3", std::ios::binary)
        << std::string("ID3\x04\0\0\0\0\0\x10", 10) << std::string(16, 'T');
    rt::Image big;
    big.width = big.height = 2048;
    big.rgba.assign(std::size_t{2048} * 2048 * 4, 90);
    ASSERT_TRUE(rt::writePngFile(big, (assets / "fixture" / "bg.png").string()));
    headless::HostOptions options;
    options.assetsDir = assets.string();
    options.loading.decodedBudgetBytes = std::size_t{16} << 20;  // 12 MB for the cache's share
    const ScriptRun r = runScript("wait 0.5\ntap 320 300\nwait 0.1\n", options);
    ASSERT_EQ(r.status, 0) << r.error;
    std::vector<std::string> missing;
    for (const std::string& line : r.events)
        if (line.find("\"missing_asset\"") != std::string::npos)
            missing.push_back(line.substr(line.find("\"file\"")));
    EXPECT_EQ(missing, (std::vector<std::string>{"\"file\":\"fixture/bg.png\"}",
                                                 "\"file\":\"sounds/click.mp3\"}",
                                                 "\"file\":\"sounds/hum.wav\"}"}));
    fs::remove_all(assets);
}

TEST(HeadlessHost, AScriptRunWritesTheExpectedEventsOnWholeFrames) {
    const ScriptRun r = runScript(kWalk);
    ASSERT_EQ(r.status, 0) << r.error;
    const std::vector<std::string> expected{
        R"({"t":0.000,"frame":0,"event":"scene","name":"FixtureMenu"})",
        // The tap is down on frame 31 and up on frame 32, where the button's handler runs.
        R"({"t":0.533,"frame":32,"event":"effect","action":"play","file":"sounds/click.mp3","loop":false,"handle":1})",
        R"({"t":0.533,"frame":32,"event":"effect","action":"play","file":"sounds/hum.wav","loop":true,"handle":2})",
        R"({"t":0.533,"frame":32,"event":"scene","name":"FixturePlay"})",
        R"({"t":0.683,"frame":41,"event":"effect","action":"stop","handle":2})",
        R"({"t":0.683,"frame":41,"event":"scene","name":"FixtureMenu"})",
    };
    EXPECT_EQ(r.events, expected);
}

TEST(HeadlessHost, AShotIsAFullSizePictureOfTheCurrentFrame) {
    const fs::path dir = tempDir("shot");
    headless::HostOptions options;
    options.shotsDir = dir.string();
    const ScriptRun r = runScript(
        "wait 0.2\nshot menu\ntap 320 300\nshot red\ntap 320 480\nwait 0.1\nshot blue\n", options);
    ASSERT_EQ(r.status, 0) << r.error;
    struct Expect {
        const char* shot;
        std::uint8_t r, g, b;
    };
    // The play screen's square sits in the middle and turns from red to blue on a tap.
    for (const Expect& e : {Expect{"red", 232, 72, 63}, Expect{"blue", 46, 111, 216}}) {
        SCOPED_TRACE(e.shot);
        const std::vector<std::uint8_t> bytes = readFile(dir / (std::string(e.shot) + ".png"));
        rt::Image image;
        std::string error;
        ASSERT_TRUE(rt::decodePng(bytes.data(), bytes.size(), image, error)) << error;
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 960);
        // Rows run from the top: design y 480 is row 480, and (320, 400) is inside the square too.
        for (const auto& [x, y] : {std::pair{320, 480}, std::pair{320, 560}, std::pair{240, 400}}) {
            const std::uint8_t* p = image.pixel(x, y);
            EXPECT_NEAR(p[0], e.r, 2) << x << "," << y;
            EXPECT_NEAR(p[1], e.g, 2) << x << "," << y;
            EXPECT_NEAR(p[2], e.b, 2) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
    }
    EXPECT_TRUE(fs::exists(dir / "menu.png"));
}

TEST(HeadlessHost, AFailedExpectationStopsWithStatusTwoNamingTheLine) {
    const ScriptRun r =
        runScript("wait 0.1\n# still on the menu\nexpect scene FixturePlay\nwait 1\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.error.find("script line 3"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("FixtureMenu"), std::string::npos) << r.error;
}

TEST(HeadlessHost, MaxSecondsStopsTheRun) {
    headless::HostOptions options;
    options.assetsDir = FIXTURE_ASSETS;
    options.maxSeconds = 1.5;
    headless::HeadlessHost host(options);
    std::string error;
    ASSERT_TRUE(host.launch(error)) << error;
    std::vector<rt::qa::Command> commands;
    ASSERT_TRUE(rt::qa::parseScript("wait 10\nback\n", commands, error));
    EXPECT_EQ(host.run(commands, error), 0);
    EXPECT_EQ(host.frame(), 90);
    EXPECT_FALSE(host.ended()) << "the back key after the limit never arrived";
}

TEST(HeadlessHost, BackgroundFreezesTheGameAndPausesEffects) {
    headless::HostOptions options;
    options.assetsDir = FIXTURE_ASSETS;
    headless::HeadlessHost host(options);
    host.events().keepLines(true);
    std::string error;
    ASSERT_TRUE(host.launch(error)) << error;
    host.advance(0.25);
    auto* menu =
        dynamic_cast<fixture::FixtureMenu*>(host.director().runningScene()->children()[0].get());
    ASSERT_NE(menu, nullptr);
    const rt::Vec2 ball = menu->ball->position();
    const float arrow = menu->arrow->rotation();
    host.background();
    host.advance(1.0);
    EXPECT_EQ(menu->ball->position(), ball);
    EXPECT_EQ(menu->arrow->rotation(), arrow);
    EXPECT_TRUE(host.audio().effectsPaused());
    host.foreground();
    host.advance(0.1);
    EXPECT_NE(menu->arrow->rotation(), arrow);
    EXPECT_FALSE(host.audio().effectsPaused());
    // Back on the menu ends the application, and the log says so.
    host.back();
    host.advance(0.1);
    EXPECT_TRUE(host.ended());
    ASSERT_FALSE(host.events().lines().empty());
    EXPECT_NE(host.events().lines().back().find(R"("event":"end")"), std::string::npos);
}

// Drawing on several threads included: it must not change a byte of a shot.
TEST(HeadlessHost, TheSameScriptGivesTheSameEventsAndTheSameBytes) {
    std::vector<std::string> events[2];
    std::vector<std::uint8_t> png[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path dir = tempDir("same" + std::to_string(i));
        headless::HostOptions options;
        options.shotsDir = dir.string();
        options.rasterThreads = i == 0 ? 0 : 4;
        const ScriptRun r = runScript(std::string("wait 0.37\nshot menu\n") + kWalk, options);
        ASSERT_EQ(r.status, 0) << r.error;
        events[i] = r.events;
        png[i] = readFile(dir / "menu.png");
    }
    EXPECT_EQ(events[0], events[1]);
    ASSERT_FALSE(png[0].empty());
    EXPECT_TRUE(png[0] == png[1]) << "screenshots differ between identical runs";
}

TEST(HeadlessHost, TheProgramRejectsAMalformedScriptNamingTheLine) {
    const fs::path dir = tempDir("program");
    std::ofstream(dir / "bad.txt") << "wait 0.1\ntap 320\n";
    const std::string command = std::string("\"") + FIXTURE_HEADLESS + "\" --assets \"" +
                                FIXTURE_ASSETS + "\" --script \"" + (dir / "bad.txt").string() +
                                "\" 2> \"" + (dir / "err.txt").string() + "\"";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    const std::vector<std::uint8_t> err = readFile(dir / "err.txt");
    const std::string message(err.begin(), err.end());
    EXPECT_NE(message.find("line 2"), std::string::npos) << message;
}

// The play screen does not show the menu's ball, arrow and button: their pixels go when it
// enters, and come back, the same, when the menu is shown again.
TEST(HeadlessHost, PicturesOfALeftSceneAreReleasedAndTheSceneLooksTheSameOnReturn) {
    const fs::path dir = tempDir("release");
    headless::HostOptions options;
    options.assetsDir = FIXTURE_ASSETS;
    options.shotsDir = dir.string();
    headless::HeadlessHost host(options);
    std::string error;
    ASSERT_TRUE(host.launch(error)) << error;
    rt::ResourceCache& cache = host.core().resources();
    // Asking the cache would count as a use, so the pictures are taken from the menu itself.
    const fixture::FixtureMenu* menu = nullptr;
    for (const auto& child : host.director().runningScene()->children())
        if (const auto* m = dynamic_cast<const fixture::FixtureMenu*>(child.get())) menu = m;
    ASSERT_NE(menu, nullptr);
    const rt::Texture* ball = menu->ball->texture();
    const rt::Texture* bg = dynamic_cast<const rt::Sprite&>(*menu->children().front()).texture();
    ASSERT_EQ(bg->path, "fixture/bg.png");
    // Both shots are taken two seconds after the menu entered, where its motions are in step.
    host.advance(2.0);
    ASSERT_TRUE(host.shot("before", error)) << error;
    const std::size_t menuBytes = cache.decodedBytes();

    host.tap(320, 300);
    ASSERT_EQ(host.runningSceneName(), "FixturePlay");
    EXPECT_TRUE(ball->image.rgba.empty());
    EXPECT_FALSE(bg->image.rgba.empty()) << "the play screen shows the same background";
    EXPECT_LT(cache.decodedBytes(), menuBytes);

    host.back();
    host.stepFrames(1);
    ASSERT_EQ(host.runningSceneName(), "FixtureMenu");
    host.stepFrames(120);
    ASSERT_TRUE(host.shot("after", error)) << error;
    EXPECT_EQ(cache.decodedBytes(), menuBytes);
    EXPECT_EQ(cache.peakDecodedBytes(), menuBytes);
    EXPECT_EQ(readFile(dir / "before.png"), readFile(dir / "after.png"));
}

// Every bad value on the command line exits 1, every bad script 2, with a message that names the
// option or the line.
TEST(HeadlessProgram, BadCommandLinesAndScriptsExitWithTheirStatusAndSayWhy) {
    const fs::path dir = tempDir("bad-input");
    struct Case {
        std::vector<std::string> args;
        const char* script;
        int status;
        std::string message;
    };
    const std::string preset =
        "--preset level: the value must be true, false or a whole number from -2147483648 to "
        "2147483647, not ";
    const std::string maxSeconds = "--max-seconds wants seconds from 0 to 1000000000, got ";
    const Case cases[] = {
        {{"--max-seconds", "abc"}, nullptr, 1, maxSeconds + "'abc'"},
        {{"--max-seconds", "inf"}, nullptr, 1, maxSeconds + "'inf'"},
        {{"--max-seconds", "-1"}, nullptr, 1, maxSeconds + "'-1'"},
        {{"--max-seconds", "1e10"}, nullptr, 1, maxSeconds + "'1e10'"},
        {{"--max-seconds", "2s"}, nullptr, 1, maxSeconds + "'2s'"},
        {{"--preset", "level=99999999999"}, nullptr, 1, preset + "'99999999999'"},
        {{"--preset", "level= 3"}, nullptr, 1, preset + "' 3'"},
        {{"--preset", "level=inf"}, nullptr, 1, preset + "'inf'"},
        {{"--preset", "level=1e400"}, nullptr, 1, preset + "'1e400'"},
        {{"--preset", "level=0x10"}, nullptr, 1, preset + "'0x10'"},
        {{"--preset", "=3"}, nullptr, 1, "--preset wants KEY=VALUE, got '=3'"},
        {{"--keep-decoded", "5MB"},
         nullptr,
         1,
         "--keep-decoded wants whole megabytes from 0 to 65536, got '5MB'"},
        {{"--raster-threads", "-1"},
         nullptr,
         1,
         "--raster-threads wants a whole number of threads from 0 to 64, got '-1'"},
        {{"--raster-threads", "4x"},
         nullptr,
         1,
         "--raster-threads wants a whole number of threads from 0 to 64, got '4x'"},
        {{"--start", "Nowhere"}, nullptr, 1, "--start Nowhere: no such scene"},
        {{"--bogus"}, nullptr, 1, "unknown option '--bogus'"},
        {{"--script"}, nullptr, 1, "--script needs a value"},
        {{"--script", ""}, nullptr, 1, "--script needs a value, not an empty one"},
        // Without a limit: the run must stop at the first lost line, not play on unheard.
        {{"--events", "/dev/full"}, "wait 1e9\n", 1, "cannot write events to /dev/full: "},
        {{"--shots", "@dir/script.txt/sub"},
         "wait 0.1\nshot x\n",
         1,
         "script line 2: cannot make the shots folder "},
        {{"--script", "@dir"}, nullptr, 2, "' is a directory"},
        {{"--script", "@dir/none.txt"}, nullptr, 2, "cannot read script '"},
        {{},
         "wait 1\nwait 2e17\n",
         2,
         "script line 2: 'wait' needs a time from 0 to 1000000000 seconds, not '2e17'"},
        {{},
         "drag 1 2 3 4 1e18\n",
         2,
         "script line 1: 'drag' needs a time from 0 to 1000000000 seconds, not '1e18'"},
        {{}, "tap 320 300 x\n", 2, "script line 1: 'tap' needs two numbers"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += "[" + a + "] ";
        SCOPED_TRACE(label + (c.script ? c.script : ""));
        const ProgramRun r = runProgram(dir, c.args, c.script);
        EXPECT_EQ(r.status, c.status) << r.error;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
}

// Whatever a script asks for, the run ends at the time limit or when the application ends, and
// without a script the limit is how long the run lasts.
TEST(HeadlessProgram, EveryRunEndsAtTheLimitOrAtTheApplicationsEnd) {
    const fs::path dir = tempDir("ends");
    const std::string limit =
        R"({"t":2.000,"frame":120,"event":"log","level":"info","text":"the time limit of 2 s is reached"})";
    // The fixture's menu ends the application on the back key, handled in the first frame.
    const std::string end = R"({"t":0.017,"frame":1,"event":"end"})";
    struct Case {
        std::vector<std::string> args;
        const char* script;
        const std::string& last;
    };
    const Case cases[] = {
        {{"--max-seconds", "2"}, "drag 1 1 2 2 1e9\n", limit},
        {{"--max-seconds", "2"}, "wait 1.99\ntap 320 300\ntap 320 300\nwait 1\n", limit},
        {{"--max-seconds", "2"}, "wait 1e9\nshot never\n", limit},
        {{"--max-seconds", "2"}, nullptr, limit},
        {{}, "back\ndrag 1 1 2 2 1e9\n", end},
        {{}, "back\ntap 1 1\nwait 1e9\n", end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "no script");
        const ProgramRun r = runProgram(dir, c.args, c.script);
        EXPECT_EQ(r.status, 0) << r.error;
        ASSERT_FALSE(r.events.empty());
        EXPECT_EQ(r.events.back(), c.last);
    }
}

// The host's own driving calls obey the same stops as the script, whatever they are handed.
TEST(HeadlessHost, SteppingCallsStopAtTheLimitAndAfterTheEnd) {
    using Step = std::function<void(headless::HeadlessHost&)>;
    const std::pair<const char*, Step> steps[] = {
        {"advance", [](headless::HeadlessHost& h) { h.advance(1e9); }},
        {"advance past any count", [](headless::HeadlessHost& h) { h.advance(1e300); }},
        {"stepFrames", [](headless::HeadlessHost& h) { h.stepFrames(LONG_MAX); }},
        {"tap", [](headless::HeadlessHost& h) { h.tap(320, 300); }},
        {"drag", [](headless::HeadlessHost& h) { h.drag(0, 0, 640, 960, 1e9); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        headless::HostOptions options;
        options.assetsDir = FIXTURE_ASSETS;
        options.maxSeconds = 2;
        headless::HeadlessHost host(options);
        std::string error;
        ASSERT_TRUE(host.launch(error)) << error;
        host.stepFrames(119);
        step(host);
        EXPECT_EQ(host.frame(), 120);
        EXPECT_TRUE(host.overTime());
        step(host);
        EXPECT_EQ(host.frame(), 120);

        options.maxSeconds = std::numeric_limits<double>::infinity();
        headless::HeadlessHost ending(options);
        ASSERT_TRUE(ending.launch(error)) << error;
        ending.back();
        ending.stepFrames(1);
        ASSERT_TRUE(ending.ended());
        step(ending);
        EXPECT_EQ(ending.frame(), 1);
    }
    // Nonsense times from a direct caller step nothing rather than overflow.
    headless::HostOptions options;
    options.assetsDir = FIXTURE_ASSETS;
    headless::HeadlessHost host(options);
    std::string error;
    ASSERT_TRUE(host.launch(error)) << error;
    host.advance(std::nan(""));
    host.advance(-5);
    EXPECT_EQ(host.frame(), 0);
}

// The QA program never hangs, dies of a signal or grows with its input: each of these runs ends
// on its own with a status and a message.
TEST(HeadlessProgram, OddInputEndsTheRunWithAMessage) {
    const fs::path dir = tempDir("odd-input");
    const auto run = [&dir](const std::string& shell) {
        const std::string command =
            "timeout -k 5 120 sh -c '" + shell + "' 2> '" + (dir / "err.txt").string() + "'";
        const int raw = std::system(command.c_str());
        const std::vector<std::uint8_t> err = readFile(dir / "err.txt");
        return std::pair<int, std::string>{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                                           std::string(err.begin(), err.end())};
    };
    const std::string program = std::string(FIXTURE_HEADLESS) + " --assets " + FIXTURE_ASSETS + " ";

    // A FIFO nobody writes to would block the open for ever.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    auto [status, err] = run(program + "--script " + (dir / "fifo").string());
    EXPECT_EQ(status, 2) << err;
    EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;

    // A reader of the events that has gone away: a write error, not SIGPIPE.
    std::ofstream(dir / "long.txt") << "wait 100\n";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        const int errFile = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errFile, 2);
        ::execl(FIXTURE_HEADLESS, FIXTURE_HEADLESS, "--assets", FIXTURE_ASSETS, "--script",
                (dir / "long.txt").c_str(), "--events", "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    const std::vector<std::uint8_t> pipeErr = readFile(dir / "err.txt");
    err.assign(pipeErr.begin(), pipeErr.end());
    EXPECT_TRUE(WIFEXITED(raw)) << "killed by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 1) << err;
    EXPECT_NE(err.find("cannot write events to standard output"), std::string::npos) << err;

    // A scene name of a megabyte is named, not echoed whole.
    std::ofstream(dir / "name.txt") << "expect scene " << std::string(1 << 20, 'N') << "\n";
    std::tie(status, err) = run(program + "--script " + (dir / "name.txt").string());
    EXPECT_EQ(status, 2) << err.size();
    EXPECT_NE(err.find("expected scene NNNN"), std::string::npos) << err.substr(0, 200);
    EXPECT_LT(err.size(), 400u);

    // A shot that cannot be written leaves no part of a picture behind.
    std::ofstream(dir / "shot.txt") << "wait 0.1\nshot cut\n";
    std::tie(status, err) = run("trap \"\" XFSZ; ulimit -f 1; exec " + program + "--script " +
                                (dir / "shot.txt").string() + " --events /dev/null --shots " +
                                (dir / "shots").string());
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("script line 2: cannot write"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "shots" / "cut.png"));
    fs::remove_all(dir);
}

// A script is read as it plays: four million lines run in the memory of a few.
#if !defined(__SANITIZE_ADDRESS__)
TEST(HeadlessProgram, MemoryDoesNotGrowWithTheScript) {
    const fs::path dir = tempDir("long-script");
    {
        std::ofstream out(dir / "waits.txt");
        for (int i = 0; i < 4000000; ++i) out << "wait 0\n";
        out << "back\nwait 1\n";
    }
    const std::string command =
        "timeout -k 5 120 sh -c 'ulimit -v 262144; exec " + std::string(FIXTURE_HEADLESS) +
        " --assets " + FIXTURE_ASSETS + " --script " + (dir / "waits.txt").string() + " --events " +
        (dir / "events.jsonl").string() + "' 2> " + (dir / "err.txt").string();
    const int raw = std::system(command.c_str());
    const std::vector<std::uint8_t> err = readFile(dir / "err.txt");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << std::string(err.begin(), err.end());
    // The back at the end was reached: the fixture's menu ends the application on it.
    std::ifstream in(dir / "events.jsonl");
    std::string last;
    for (std::string line; std::getline(in, line);) last = line;
    EXPECT_NE(last.find("\"event\":\"end\""), std::string::npos) << last;
    fs::remove_all(dir);
}
#endif
