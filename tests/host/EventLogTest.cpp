/*
 * Pins the exact JSON text that the event log writes, one object per line, since a changed field
 * order or number format would break whoever reads those lines. Most tests use a fixture whose
 * hand-set clock makes times predictable and whose log keeps its lines in memory for comparison.
 * The file tests cover flushing, targets that cannot be opened and writes that fail. The last test
 * puts the logging wrappers around recording services and checks both sides: the call reaches the
 * service, and the matching line reaches the log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/qa/EventLog.h"
#include "runtime/qa/EventServices.h"
#include "runtime/services/MemoryStore.h"
#include "runtime/services/RecordingAudio.h"
#include "runtime/services/RecordingHostMethods.h"
#include "runtime/services/RecordingLog.h"

namespace {

// A virtual clock that the test steps by hand, in whole frames at 60 per second.
struct FrameClock {
    // Tests assign this directly; nothing advances it, so events logged between two assignments
    // share one time stamp.
    long frame = 0;
    // The returned function captures this object by address, so the clock must stay in place and
    // outlive the log that uses it. Seconds are derived from the frame: 61 / 60 is 1.01667,
    // printed as 1.017.
    rt::qa::EventLog::Clock clock() {
        return [this] { return std::make_pair(static_cast<double>(frame) / 60.0, frame); };
    }
};

class EventLogTest : public ::testing::Test {
protected:
    // Lines are kept only on request, and the comparisons need them.
    EventLogTest() : m_events(nullptr, m_clock.clock()) { m_events.keepLines(true); }

    // Needs at least one logged event, since back() on an empty vector is undefined.
    const std::string& last() const { return m_events.lines().back(); }

    // Must be declared before the log: members are built in declaration order and destroyed in
    // reverse, so the clock exists for as long as the log can call it.
    FrameClock m_clock;
    rt::qa::EventLog m_events;
};

TEST_F(EventLogTest, EachEventKindHasItsExactLine) {
    m_events.scene("AlarmScene");
    m_clock.frame = 61;
    m_events.effect("play", "sounds/bell.wav", true, 3);
    // The file and loop arguments are passed on purpose to show that a stop line leaves them out
    // and keeps the handle. The stop_all call below drops its handle, 9, as well.
    m_events.effect("stop", "ignored.wav", true, 3);
    m_events.effect("stop_all", "ignored.wav", true, 9);
    m_events.effect("pause_all", "", false, 0);
    m_events.effect("resume_all", "", false, 0);
    m_clock.frame = 125;
    m_events.music("play", "music/theme.mp3", false);
    // Only a play line names its file and loop flag; for a pause both are dropped even when given.
    m_events.music("pause", "music/theme.mp3", true);
    m_events.music("resume", "", false);
    m_events.host("org/orvantide/game/AppActivity", "showAd", "(Ljava/lang/String;)V", "menu");
    // The value keeps its type in the line: a bool is written as true and an int as 3, neither in
    // quotes.
    m_events.storeSet("UserConsent", true);
    m_events.storeSet("level", 3);
    m_events.storeSet("level", -1);
    m_events.storeFlush();
    m_events.missingAsset("images/nope.png");
    m_events.log(rt::LogLevel::Warning, "careful");
    m_events.log("error", "bad");
    // Ten minutes at 60 frames a second, which prints as 600.000 with three decimals even for a
    // whole number.
    m_clock.frame = 36000;
    m_events.end();

    const std::vector<std::string> expected = {
        R"({"t":0.000,"frame":0,"event":"scene","name":"AlarmScene"})",
        R"({"t":1.017,"frame":61,"event":"effect","action":"play","file":"sounds/bell.wav","loop":true,"handle":3})",
        R"({"t":1.017,"frame":61,"event":"effect","action":"stop","handle":3})",
        R"({"t":1.017,"frame":61,"event":"effect","action":"stop_all"})",
        R"({"t":1.017,"frame":61,"event":"effect","action":"pause_all"})",
        R"({"t":1.017,"frame":61,"event":"effect","action":"resume_all"})",
        R"({"t":2.083,"frame":125,"event":"music","action":"play","file":"music/theme.mp3","loop":false})",
        R"({"t":2.083,"frame":125,"event":"music","action":"pause"})",
        R"({"t":2.083,"frame":125,"event":"music","action":"resume"})",
        R"({"t":2.083,"frame":125,"event":"host","class":"org/orvantide/game/AppActivity","method":"showAd","signature":"(Ljava/lang/String;)V","arg":"menu"})",
        R"({"t":2.083,"frame":125,"event":"store","action":"set","key":"UserConsent","value":true})",
        R"({"t":2.083,"frame":125,"event":"store","action":"set","key":"level","value":3})",
        R"({"t":2.083,"frame":125,"event":"store","action":"set","key":"level","value":-1})",
        R"({"t":2.083,"frame":125,"event":"store","action":"flush"})",
        R"({"t":2.083,"frame":125,"event":"missing_asset","file":"images/nope.png"})",
        R"({"t":2.083,"frame":125,"event":"log","level":"warning","text":"careful"})",
        R"({"t":2.083,"frame":125,"event":"log","level":"error","text":"bad"})",
        R"({"t":600.000,"frame":36000,"event":"end"})",
    };
    // Fatal, because the loop below indexes both vectors by the expected count. Comparing line by
    // line makes a failure show just the line that differs.
    ASSERT_EQ(m_events.lines().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m_events.lines()[i], expected[i]);
}

TEST(EventLogQuoteTest, EscapesWhatJsonNeedsAndPassesUtf8Through) {
    struct Case {
        // A std::string rather than a char pointer, so that a row can hold a NUL byte. That row
        // passes its length, 5, since construction from the bare literal would stop after "nul".
        std::string text;
        std::string json;
    };
    // The expected text includes the surrounding quotes. DEL (0x7f) is escaped although JSON does
    // not demand it, while a slash is left alone. In the 0xff row the literal is split because a
    // hex escape takes every hex digit that follows and would swallow the "b". A sequence cut
    // short yields one replacement per byte present, so the two bytes of the unfinished euro sign
    // give two.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir", R"("C:\\dir")"},
        {"a\nb\r\tc\b\f", R"("a\nb\r\tc\b\f")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
        {"/ stays", "\"/ stays\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x93",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x93\""},
        // Broken UTF-8 must not break the line: each bad byte becomes U+FFFD.
        {"a\xff"
         "b",
         R"("a\ufffdb")"},
        {"cut \xe2\x82", R"("cut \ufffd\ufffd")"},
        {"overlong \xc0\xaf", R"("overlong \ufffd\ufffd")"},
        {"surrogate \xed\xa0\x80", R"("surrogate \ufffd\ufffd\ufffd")"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::qa::EventLog::quote(c.text), c.json) << c.json;
}

TEST_F(EventLogTest, EscapesInsideEvents) {
    // The message holds a quote, a backslash and a real line break. The break must come out as the
    // two characters \n, or one event would span two lines of the file.
    m_events.log(rt::LogLevel::Error, "file \"a\\b.png\"\nnot found");
    EXPECT_EQ(
        last(),
        R"({"t":0.000,"frame":0,"event":"log","level":"error","text":"file \"a\\b.png\"\nnot found"})");
}

TEST(EventLogFileTest, WritesFlushedLinesToAFileAndReportsBadTargets) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("orvantide-events-" + std::to_string(::getpid()) + ".jsonl");
    {
        // Built without a clock, so every event is stamped with time 0.000 and frame 0. The
        // enclosing block destroys the log before the file is read again as a whole.
        rt::qa::EventLog events;
        std::string error;
        ASSERT_TRUE(events.open(path.string(), error)) << error;
        events.scene("MainMenuScene");
        // Flushed at once: readable while the log is still open.
        std::ifstream in(path);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, R"({"t":0.000,"frame":0,"event":"scene","name":"MainMenuScene"})");
        events.end();
        EXPECT_EQ(events.writeError(), "");
    }
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    // Compares the complete content, which also proves that each event, the last included, ends in
    // exactly one newline.
    EXPECT_EQ(all.str(),
              "{\"t\":0.000,\"frame\":0,\"event\":\"scene\",\"name\":\"MainMenuScene\"}\n"
              "{\"t\":0.000,\"frame\":0,\"event\":\"end\"}\n");
    std::filesystem::remove(path);

    rt::qa::EventLog events;
    std::string error;
    EXPECT_FALSE(events.open("/nonexistent-folder/x/events.jsonl", error));
    // The message has to name the path, so that a user can tell which target was refused.
    EXPECT_NE(error.find("/nonexistent-folder/x/events.jsonl"), std::string::npos) << error;
    events.end();  // writes nowhere, does not crash
}

// A log that cannot take its lines must say so: a run whose events were lost is no evidence.
TEST(EventLogFileTest, AWriteThatFailsIsReportedAndEndsTheOutput) {
    rt::qa::EventLog events;
    events.keepLines(true);
    std::string error;
    // On Linux this device opens normally but refuses every write for lack of space. Opening
    // therefore succeeds, and the failure appears with the first event, because each line is
    // flushed at once.
    ASSERT_TRUE(events.open("/dev/full", error)) << error;
    events.scene("MainMenuScene");
    EXPECT_NE(events.writeError().find("cannot write events to /dev/full"), std::string::npos)
        << events.writeError();
    // A copy, so the comparison after the next event still holds the earlier text even if the log
    // replaces its own.
    const std::string first = events.writeError();
    events.end();
    EXPECT_EQ(events.writeError(), first) << "the first failure is the one reported";
    EXPECT_EQ(events.lines().size(), 2u) << "lines kept in memory do not depend on the file";
    // A fresh target starts with a clean record.
    ASSERT_TRUE(events.open("/dev/null", error)) << error;
    events.end();
    EXPECT_EQ(events.writeError(), "");
}

TEST_F(EventLogTest, ServicesForwardAndReport) {
    rt::RecordingAudio audio;
    rt::MemoryStore store;
    rt::RecordingHostMethods host;
    rt::RecordingLog log;
    // Each wrapper is given the real service and the shared log, so one call can be checked in
    // both places and all the lines land in a single sequence.
    rt::qa::EventAudio eventAudio(audio, m_events);
    rt::qa::EventStore eventStore(store, m_events);
    rt::qa::EventHostMethods eventHost(host, m_events);
    rt::qa::EventLogSink eventLog(&log, m_events);

    // The wrapper returns the handle that the inner audio issued; if it made up its own, the
    // isPlaying check on the inner object below would ask about the wrong effect.
    const rt::EffectHandle h = eventAudio.playEffect("siren.wav", true);
    eventAudio.stopEffect(h);
    eventAudio.playMusic("theme.mp3", true);
    eventAudio.pauseMusic();
    EXPECT_EQ(audio.calls().size(), 4u);
    EXPECT_FALSE(audio.isPlaying(h));
    EXPECT_TRUE(audio.musicPaused());

    eventStore.setInt("level", 2);
    eventStore.setBool("UserConsent", true);
    // Reading through the wrapper returns the inner value and logs nothing: the expected list has
    // lines for the two sets and the flush only.
    EXPECT_EQ(eventStore.getInt("level"), 2);
    EXPECT_TRUE(store.getBool("UserConsent"));
    eventStore.flush();

    // Removed from the inner recorder, so the wrapper learns of the missing method only from the
    // failed call.
    host.removeMethod("org/x/Host", "showBanner");
    EXPECT_TRUE(eventHost.callStaticVoid("org/x/Host", "showAd", "(Ljava/lang/String;)V", "a"));
    // A refused call returns false and is logged as a warning naming class and method, in place of
    // a host line. The recorder does not count it either, hence the single call below.
    EXPECT_FALSE(
        eventHost.callStaticVoid("org/x/Host", "showBanner", "(Ljava/lang/String;)V", "b"));
    EXPECT_EQ(host.calls().size(), 1u);

    eventLog.info("hello");
    EXPECT_TRUE(log.contains("[info] hello"));
    // The sink takes a pointer because the inner log is optional; with null the message goes to
    // the event log alone.
    rt::qa::EventLogSink bare(nullptr, m_events);
    bare.debug("alone");

    const std::vector<std::string> expected = {
        R"({"t":0.000,"frame":0,"event":"effect","action":"play","file":"siren.wav","loop":true,"handle":1})",
        R"({"t":0.000,"frame":0,"event":"effect","action":"stop","handle":1})",
        R"({"t":0.000,"frame":0,"event":"music","action":"play","file":"theme.mp3","loop":true})",
        R"({"t":0.000,"frame":0,"event":"music","action":"pause"})",
        R"({"t":0.000,"frame":0,"event":"store","action":"set","key":"level","value":2})",
        R"({"t":0.000,"frame":0,"event":"store","action":"set","key":"UserConsent","value":true})",
        R"({"t":0.000,"frame":0,"event":"store","action":"flush"})",
        R"({"t":0.000,"frame":0,"event":"host","class":"org/x/Host","method":"showAd","signature":"(Ljava/lang/String;)V","arg":"a"})",
        R"({"t":0.000,"frame":0,"event":"log","level":"warning","text":"host method not found: org/x/Host.showBanner"})",
        R"({"t":0.000,"frame":0,"event":"log","level":"info","text":"hello"})",
        R"({"t":0.000,"frame":0,"event":"log","level":"debug","text":"alone"})",
    };
    // Whole vectors are compared, so an additional or repeated line fails the test just as a
    // missing one does.
    EXPECT_EQ(m_events.lines(), expected);
}

}  // namespace
