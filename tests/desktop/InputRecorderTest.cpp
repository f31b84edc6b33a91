/*
 * Checks that a recorded desktop session can be played back exactly, and that the desktop
 * program's options and default save path come out right. The recorder tests run a round trip:
 * inputs stamped with frame numbers are written as script text, parsed back into commands and laid
 * out on a timeline, where each must land on its old frame. The option tests call the parser with
 * argument lists built in memory, and change the process environment to steer the default store
 * path.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DesktopOptions.h"
#include "InputRecorder.h"
#include "runtime/qa/Script.h"
#include "runtime/qa/ScriptTimeline.h"

namespace {

namespace fs = std::filesystem;
using rt::qa::Command;

// Every input of a short script, in the order a host stepping frame by frame receives them.
std::vector<rt::qa::TimedInput> playOut(std::vector<Command> script) {
    rt::qa::ScriptTimeline input(std::move(script));
    std::vector<rt::qa::TimedInput> out;
    rt::qa::TimedInput in;
    // The cap ends the loop even if the timeline never reports that it is finished. The inner loop
    // empties a frame before moving on, since several inputs can fall due together.
    for (std::int64_t frame = 0; !input.finished(frame) && frame < 100000; ++frame)
        while (input.next(frame, in)) out.push_back(in);
    return out;
}

TEST(InputRecorderTest, WaitLinesGiveTheirFramesBack) {
    // At 60 frames a second these lie on both sides of one second, then run from a frame short of
    // a minute to an hour (216000) and a whole day (5184000).
    for (long frames : {1L, 2L, 7L, 59L, 60L, 61L, 3599L, 216000L, 5184000L}) {
        std::vector<Command> script;
        std::string error;
        ASSERT_TRUE(
            rt::qa::parseScript(desktop::InputRecorder::waitLine(frames) + "\n", script, error))
            << error;
        ASSERT_EQ(script.size(), 1u);
        // Most frame counts have no exact decimal in seconds: 7 frames are 0.11666... s. Rounding
        // accepts a written value less than half a frame off.
        EXPECT_EQ(std::lround(script[0].seconds * 60.0), frames)
            << desktop::InputRecorder::waitLine(frames);
    }
}

TEST(InputRecorderTest, ASessionBecomesAScriptThatPlaysOnTheSameFrames) {
    const fs::path path =
        fs::temp_directory_path() / ("orvantide-rec-" + std::to_string(::getpid()) + ".txt");
    {
        desktop::InputRecorder rec;
        std::string error;
        ASSERT_TRUE(rec.open(path.string(), {"header line"}, error)) << error;
        // The first argument is the session's absolute frame, not the gap since the previous call.
        rec.down(30, {320.5f, 300.25f}, 0);
        rec.move(31, {321, 301}, 0);
        rec.down(31, {100, 100}, 1);  // a second finger in the same frame: no wait between
        rec.up(33, {321, 301}, 0);
        rec.up(33, {100, 100}, 1);
        rec.background(40);
        rec.foreground(100);
        rec.back(100);
        // The finish comes back as a Quit command at frame 130, so eight inputs give nine expected
        // entries and the idle frames after the last one are kept.
        rec.finish(130);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Removed before the first check on the text, so a failed assertion leaves no file behind.
    fs::remove(path);

    std::vector<Command> script;
    std::string error;
    ASSERT_TRUE(rt::qa::parseScript(text.str(), script, error)) << error << "\n" << text.str();
    // Laid out on the frame clock, each input lands on the frame it was recorded at.
    const std::vector<rt::qa::TimedInput> timed = playOut(script);
    using K = Command::Kind;
    const std::vector<std::pair<K, long>> expected = {
        {K::Down, 30},       {K::Move, 31},        {K::Down, 31},  {K::Up, 33},   {K::Up, 33},
        {K::Background, 40}, {K::Foreground, 100}, {K::Back, 100}, {K::Quit, 130}};
    // Must stop here on a mismatch, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(timed.size(), expected.size()) << text.str();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(timed[i].command.kind, expected[i].first) << i;
        EXPECT_EQ(timed[i].frame, expected[i].second) << i;
    }
    EXPECT_FLOAT_EQ(timed[0].command.x, 320.5f);
    EXPECT_FLOAT_EQ(timed[0].command.y, 300.25f);
    EXPECT_EQ(timed[2].command.id, 1);
}

TEST(DesktopOptionsTest, StoreGoesToTheUsersDataFolder) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned; afterwards the
    // pointers only tell whether a variable was set.
    const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/data/me", 1);
    ::setenv("HOME", "/home/me", 1);
    EXPECT_EQ(desktop::DesktopOptions::defaultStorePath(), "/data/me/orvantide/store.json");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(desktop::DesktopOptions::defaultStorePath(),
              "/home/me/.local/share/orvantide/store.json");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(desktop::DesktopOptions::defaultStorePath(),
              "/home/me/.local/share/orvantide/store.json");
    ::unsetenv("HOME");
    EXPECT_EQ(desktop::DesktopOptions::defaultStorePath(), "");

    // Both variables are unset by now, so one that was missing at the start needs no restoring.
    if (savedXdg) ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

TEST(DesktopOptionsTest, ParsesEveryOptionAndRejectsBadOnes) {
    auto parse = [](std::vector<std::string> args, desktop::DesktopOptions& o, std::string& error) {
        std::vector<char*> argv = {const_cast<char*>("orvantide")};
        for (auto& a : args) argv.push_back(a.data());
        return desktop::DesktopOptions::parse(static_cast<int>(argv.size()), argv.data(), o, error);
    };
    desktop::DesktopOptions o;
    std::string error;
    ASSERT_TRUE(parse(
        {"--assets", "A", "--store", "S", "--start", "AlarmScene", "--mute", "--events", "-",
         "--record", "R", "--script", "P", "--screenshot-after", "1.5", "shot.png", "--report-fps"},
        o, error))
        << error;
    EXPECT_EQ(o.assetsDir, "A");
    EXPECT_EQ(o.storeFile, "S");
    EXPECT_EQ(o.startScene, "AlarmScene");
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.eventsTarget, "-");
    EXPECT_EQ(o.recordFile, "R");
    EXPECT_EQ(o.scriptFile, "P");
    EXPECT_DOUBLE_EQ(o.screenshotAfter, 1.5);
    EXPECT_EQ(o.screenshotFile, "shot.png");
    EXPECT_TRUE(o.reportFps);

    // The number parser must be stricter than strtod, which accepts both "inf" and "0x10".
    for (std::vector<std::string> bad : {std::vector<std::string>{"--store"},
                                         {"--bogus"},
                                         {"--screenshot-after", "soon", "x.png"},
                                         {"--screenshot-after", "inf", "x.png"},
                                         {"--screenshot-after", "0x10", "x.png"},
                                         {"--screenshot-after", "-1", "x.png"},
                                         {"--screenshot-after", "1"}}) {
        desktop::DesktopOptions b;
        // Cleared for each case, so an earlier message cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(parse(bad, b, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
    // An empty value would quietly mean "not given": the user's own save, the built-in assets,
    // the consent screen.
    for (const char* option :
         {"--assets", "--store", "--start", "--events", "--record", "--script"}) {
        desktop::DesktopOptions b;
        error.clear();
        EXPECT_FALSE(parse({option, ""}, b, error)) << option;
        EXPECT_EQ(error, std::string(option) + " needs a value, not an empty one");
    }
    desktop::DesktopOptions b;
    // The time is valid here, so the refusal has to come from the empty file name.
    EXPECT_FALSE(parse({"--screenshot-after", "1", ""}, b, error));
}

}  // namespace
