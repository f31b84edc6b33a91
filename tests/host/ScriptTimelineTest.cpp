#include "runtime/qa/ScriptTimeline.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using rt::qa::Command;
using rt::qa::ScriptTimeline;
using rt::qa::TimedInput;
using K = Command::Kind;

std::vector<Command> parse(const std::string& text) {
    std::vector<Command> script;
    std::string error;
    EXPECT_TRUE(rt::qa::parseScript(text, script, error)) << error;
    return script;
}

// Every input of a short script, in the order a host stepping frame by frame receives them, and
// the frame the host is at once the timeline says it has finished.
struct PlayedOut {
    std::vector<TimedInput> inputs;
    std::int64_t end = -1;
};

PlayedOut playOut(const std::string& text) {
    ScriptTimeline timeline(parse(text));
    PlayedOut out;
    TimedInput in;
    for (std::int64_t frame = 0; frame < 100000; ++frame) {
        while (timeline.next(frame, in)) out.inputs.push_back(in);
        if (timeline.finished(frame)) {
            out.end = frame;
            break;
        }
    }
    return out;
}

TEST(ScriptTimelineTest, TapsDragsAndWaitsTakeTheirFrames) {
    const PlayedOut p = playOut("wait 0.5\ntap 10 20\ndrag 0 0 30 60 0.05\nback\nwait 1\n");
    // tap: down at 30, up at 31; drag of 3 frames from 32: down, three moves, up; back after it;
    // the last wait still counts: the script ends 60 frames after the back.
    const std::vector<std::pair<K, long>> expected = {{K::Down, 30}, {K::Up, 31},   {K::Down, 32},
                                                      {K::Move, 33}, {K::Move, 34}, {K::Move, 35},
                                                      {K::Up, 36},   {K::Back, 37}};
    ASSERT_EQ(p.inputs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.inputs[i].command.kind, expected[i].first) << i;
        EXPECT_EQ(p.inputs[i].frame, expected[i].second) << i;
    }
    EXPECT_FLOAT_EQ(p.inputs[4].command.x, 20);
    EXPECT_FLOAT_EQ(p.inputs[4].command.y, 40);
    EXPECT_FLOAT_EQ(p.inputs[6].command.x, 30);
    EXPECT_EQ(p.inputs[1].command.line, 2);
    EXPECT_EQ(p.end, 97);
}

TEST(ScriptTimelineTest, EndsWhereTheLastInputOrWaitDoes) {
    const std::vector<std::pair<std::string, long>> cases = {
        {"", 0},       {"wait 0\n", 0},           {"tap 1 1\n", 2},
        {"back\n", 0}, {"wait 2\nwait 3\n", 300}, {"down 1 1\nwait 0.5\nup 1 1\n", 30}};
    for (const auto& [text, end] : cases) EXPECT_EQ(playOut(text).end, end) << text;
}

TEST(ScriptTimelineTest, StartsAtTheFirstFrameItIsAskedAbout) {
    // A script handed to a host that has already run for a while counts from there.
    ScriptTimeline timeline(parse("tap 1 1\nwait 1\n"));
    TimedInput in;
    EXPECT_FALSE(timeline.finished(500));
    ASSERT_TRUE(timeline.next(500, in));
    EXPECT_EQ(in.frame, 500);
    EXPECT_FALSE(timeline.next(500, in));
    ASSERT_TRUE(timeline.next(501, in));
    EXPECT_EQ(in.command.kind, K::Up);
    EXPECT_FALSE(timeline.finished(561));
    EXPECT_TRUE(timeline.finished(562));
}

TEST(ScriptTimelineTest, CommandsAreTakenOnlyWhenTheClockReachesThem) {
    // A back a second, a thousand times over, from a source that counts what it has handed out,
    // as a script read while it plays would: the timeline is never more than one command ahead.
    int taken = 0;
    ScriptTimeline timeline([&taken](Command& out) {
        if (taken == 2000) return false;
        out = Command{};
        out.kind = taken % 2 == 0 ? K::Back : K::Wait;
        out.seconds = 1;
        ++taken;
        return true;
    });
    TimedInput in;
    int backs = 0;
    for (std::int64_t frame = 0; !timeline.finished(frame); ++frame) {
        while (timeline.next(frame, in)) {
            EXPECT_EQ(in.frame, frame);
            ++backs;
        }
        ASSERT_LE(taken, static_cast<int>(frame / 60) * 2 + 3) << frame;
    }
    EXPECT_EQ(backs, 1000);
}

TEST(ScriptTimelineTest, LongDragsAndWaitsAreMadeAsTheyFallDue) {
    ScriptTimeline drag(parse("drag 0 0 600 0 1e9\n"));
    TimedInput in;
    // Years of frames of moves: each comes when its frame does, none is laid out ahead.
    ASSERT_TRUE(drag.next(0, in));
    EXPECT_EQ(in.command.kind, K::Down);
    EXPECT_FALSE(drag.next(0, in));
    for (std::int64_t frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(drag.next(frame, in));
        EXPECT_EQ(in.command.kind, K::Move);
        EXPECT_EQ(in.frame, frame);
        EXPECT_GT(in.command.x, 0.0f);
        EXPECT_LT(in.command.x, 1e-3f);
    }
    EXPECT_FALSE(drag.finished(3));

    // Frames past what a 32-bit count holds, as on the web build.
    ScriptTimeline late(parse("wait 1e9\ntap 1 1\n"));
    const std::int64_t due = 60'000'000'000;
    EXPECT_FALSE(late.finished(0));
    EXPECT_FALSE(late.next(due - 1, in));
    ASSERT_TRUE(late.next(due, in));
    EXPECT_EQ(in.command.kind, K::Down);
    EXPECT_EQ(in.frame, due);
    ASSERT_TRUE(late.next(due + 1, in));
    EXPECT_EQ(in.command.kind, K::Up);
    EXPECT_FALSE(late.finished(due + 1));
    EXPECT_TRUE(late.finished(due + 2));
}

}  // namespace
