/*
 * Checks the QA script language, from good text to commands and from bad text to the exact error
 * message. Scripts go through rt::qa::parseScript, which takes the whole text at once; the last
 * test sends the same texts through ScriptReader and checkScript, which read from a stream, and
 * demands that they agree. The number readers parseWholeNumber and parseSeconds are also tried
 * directly. Two rules run through the tests: line numbers start at 1 and count blank and comment
 * lines too, and a failed parseScript leaves the caller no commands.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/qa/Script.h"

namespace {

using rt::qa::Command;
using Kind = Command::Kind;

// Failures here are EXPECTs, so a script that does not parse still returns whatever commands there
// are. Callers that index the result therefore assert its size first.
std::vector<Command> parseOk(const std::string& text) {
    std::vector<Command> commands;
    std::string error;
    EXPECT_TRUE(rt::qa::parseScript(text, commands, error)) << error;
    EXPECT_TRUE(error.empty());
    return commands;
}

TEST(ScriptTest, EveryCommandParses) {
    const auto c = parseOk(
        "# QA walk through the alarm scene\n"
        "wait 1.5\n"
        "tap 320 480\n"
        "down 10 20\n"
        "move 11.5 -20 2\n"
        "up 12 22 2\n"
        "drag 100 200 300 400 0.5\n"
        "back\n"
        "background\n"
        "foreground\n"
        "shot alarm_01\n"
        "expect scene AlarmScene\n"
        "quit\n");
    ASSERT_EQ(c.size(), 12u);
    const Kind kinds[] = {Kind::Wait,       Kind::Tap,  Kind::Down,        Kind::Move,
                          Kind::Up,         Kind::Drag, Kind::Back,        Kind::Background,
                          Kind::Foreground, Kind::Shot, Kind::ExpectScene, Kind::Quit};
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].kind, kinds[i]) << "command " << i;
        EXPECT_EQ(c[i].line, static_cast<int>(i) + 2);
    }
    EXPECT_DOUBLE_EQ(c[0].seconds, 1.5);
    EXPECT_FLOAT_EQ(c[1].x, 320);
    EXPECT_FLOAT_EQ(c[1].y, 480);
    // The script gives this touch no id, and it falls back to 0; the move and up below name touch
    // 2.
    EXPECT_EQ(c[2].id, 0);
    EXPECT_FLOAT_EQ(c[3].x, 11.5f);
    // Coordinates may be negative: a touch can lie outside the screen, as long as it keeps within
    // the limit on distance from the origin.
    EXPECT_FLOAT_EQ(c[3].y, -20);
    EXPECT_EQ(c[3].id, 2);
    EXPECT_EQ(c[4].id, 2);
    EXPECT_FLOAT_EQ(c[5].x, 100);
    EXPECT_FLOAT_EQ(c[5].y, 200);
    EXPECT_FLOAT_EQ(c[5].x2, 300);
    EXPECT_FLOAT_EQ(c[5].y2, 400);
    EXPECT_DOUBLE_EQ(c[5].seconds, 0.5);
    EXPECT_EQ(c[9].name, "alarm_01");
    EXPECT_EQ(c[10].name, "AlarmScene");
}

TEST(ScriptTest, LayoutIsForgiving) {
    const auto c = parseOk(
        "\r\n"
        "   \t  \n"
        "  wait\t 0   # half a second would be 0.5\r\n"
        "tap 1e2 +2.50#no space before the comment\r\n"
        "#only a comment\n"
        "wait .25");  // no final newline
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_DOUBLE_EQ(c[0].seconds, 0.0);
    EXPECT_EQ(c[1].line, 4);
    EXPECT_FLOAT_EQ(c[1].x, 100);
    EXPECT_FLOAT_EQ(c[1].y, 2.5f);
    EXPECT_EQ(c[2].line, 6);
    EXPECT_DOUBLE_EQ(c[2].seconds, 0.25);
    // A script with nothing to do is valid: it parses without an error and gives no commands.
    EXPECT_TRUE(parseOk("").empty());
    EXPECT_TRUE(parseOk("# nothing\n\n").empty());
}

TEST(ScriptTest, MalformedLinesNameTheirLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The message depends on which check fails first. A word that is no finite decimal number,
    // such as nan, 0x10 or 1e999, gets the message on the command's arguments; a finite one
    // outside the limits, such as 2e17, gets the range message that quotes it. Thus 1e39, too
    // large for a float, is still reported as a coordinate out of range and not as an unreadable
    // number.
    const Case cases[] = {
        {"tapp 1 2", "unknown command 'tapp'"},
        {"Wait 1", "unknown command 'Wait'"},
        {"wait", "'wait' needs one number"},
        {"wait 1 2", "'wait' needs one number"},
        {"wait soon", "'wait' needs one number"},
        {"wait -1", "'wait' needs a time from 0 to 1000000000 seconds, not '-1'"},
        // Past this the count of frames overflowed and the wait silently did nothing.
        {"wait 2e17", "'wait' needs a time from 0 to 1000000000 seconds, not '2e17'"},
        {"wait 1000000000.5",
         "'wait' needs a time from 0 to 1000000000 seconds, not '1000000000.5'"},
        {"wait 1.5s", "'wait' needs one number"},
        {"wait 1e", "'wait' needs one number"},
        {"wait -nan", "'wait' needs one number"},
        {"wait nan", "'wait' needs one number"},
        {"wait inf", "'wait' needs one number"},
        {"wait 1e999", "'wait' needs one number"},
        {"wait 0x10", "'wait' needs one number"},
        {"wait 1,5", "'wait' needs one number"},
        {"tap 1", "'tap' needs two numbers"},
        {"tap 1 2 3", "'tap' needs two numbers"},
        {"tap 1 y", "'tap' needs two numbers"},
        {"tap 2x 0", "'tap' needs two numbers"},
        {"tap 1e39 0", "'tap' coordinates must lie within 1000000 of the origin, not '1e39'"},
        {"tap 0 -1000001",
         "'tap' coordinates must lie within 1000000 of the origin, not '-1000001'"},
        {"down 1e7 0", "'down' coordinates must lie within 1000000 of the origin, not '1e7'"},
        {"down 1", "'down' needs two numbers and an optional touch id"},
        {"move 1 2 3 4", "'move' needs two numbers and an optional touch id"},
        {"up 1 2 -1", "'up' touch id must be a whole number 0 or more, not '-1'"},
        {"up 1 2 1.5", "'up' touch id must be a whole number 0 or more, not '1.5'"},
        {"up 1 2 +1", "'up' touch id must be a whole number 0 or more, not '+1'"},
        {"down 1 2 2147483648",
         "'down' touch id must be a whole number 0 or more, not '2147483648'"},
        {"move 1 2 99999999999999999999999",
         "'move' touch id must be a whole number 0 or more, not '99999999999999999999999'"},
        {"drag 1 2 3 4", "'drag' needs five numbers: X1 Y1 X2 Y2 SECONDS"},
        {"drag 1 2 3 4 5 6", "'drag' needs five numbers: X1 Y1 X2 Y2 SECONDS"},
        {"drag 1 2 3 4 -0.5", "'drag' needs a time from 0 to 1000000000 seconds, not '-0.5'"},
        {"drag 1 2 3 4 2e17", "'drag' needs a time from 0 to 1000000000 seconds, not '2e17'"},
        {"drag 1 2 3 4 nan", "'drag' needs five numbers: X1 Y1 X2 Y2 SECONDS"},
        // Between two such points a drag's steps would run off to infinity.
        {"drag -3e38 0 3e38 0 1",
         "'drag' coordinates must lie within 1000000 of the origin, not '-3e38'"},
        {"back now", "'back' takes no arguments"},
        {"background 1", "'background' takes no arguments"},
        {"foreground x", "'foreground' takes no arguments"},
        {"quit 0", "'quit' takes no arguments"},
        {"shot", "'shot' needs one name"},
        {"shot a b", "'shot' needs one name"},
        {"shot ../escape", "shot name '../escape' must be a plain file name in the shots folder"},
        {"shot a/b", "shot name 'a/b' must be a plain file name in the shots folder"},
        {"shot /etc/x", "shot name '/etc/x' must be a plain file name in the shots folder"},
        {"shot ..", "shot name '..' must be a plain file name in the shots folder"},
        {"shot a\\b", "shot name 'a\\b' must be a plain file name in the shots folder"},
        {"expect", "'expect' needs 'scene NAME'"},
        {"expect scene", "'expect' needs 'scene NAME'"},
        {"expect level 3", "'expect' needs 'scene NAME'"},
        {"expect scene A B", "'expect' needs 'scene NAME'"},
    };
    for (const Case& c : cases) {
        // The bad line comes third, after a comment and a good line, to prove the count.
        const std::string script = "# setup\nwait 1\n" + std::string(c.line) + "\nquit\n";
        std::vector<Command> commands;
        std::string error;
        EXPECT_FALSE(rt::qa::parseScript(script, commands, error)) << c.line;
        // The whole message is compared, so a change of wording in the parser must be made in the
        // table too.
        EXPECT_EQ(error, std::string("script line 3: ") + c.message) << c.line;
        EXPECT_TRUE(commands.empty()) << c.line;
    }
}

TEST(ScriptTest, TheLimitsThemselvesAreAccepted) {
    const auto c = parseOk(
        "wait 1e9\n"
        "drag -1e6 1e6 1000000 -1000000 1000000000\n"
        "up 0 0 2147483647\n"
        "wait -0\n");
    // Both ends of each range belong to it: 1e9 seconds, 1000000 either way from the origin, and
    // the largest touch id a 32-bit int holds.
    ASSERT_EQ(c.size(), 4u);
    EXPECT_DOUBLE_EQ(c[0].seconds, 1e9);
    EXPECT_FLOAT_EQ(c[1].x, -1e6f);
    EXPECT_FLOAT_EQ(c[1].y2, -1e6f);
    EXPECT_DOUBLE_EQ(c[1].seconds, 1e9);
    EXPECT_EQ(c[2].id, 2147483647);
    // Minus zero is not below zero, so it passes the range check. The comparison takes -0.0 and
    // 0.0 as equal, so either sign will do here.
    EXPECT_DOUBLE_EQ(c[3].seconds, 0.0);
}

// The same readers check the hosts' option values (a preset's integer, --max-seconds), where a
// lenient reader turned " 3" into 3 and 99999999999 into a wrapped int.
TEST(ScriptTest, WholeNumbersAndSecondsAreReadWholeAndInRange) {
    struct Whole {
        const char* word;
        bool ok;
        long long value;
    };
    // Leading zeros are read as decimal, so 007 is 7, while a plus sign, a space, a fraction or an
    // exponent refuses the word. The value column counts only in rows marked true.
    const Whole wholes[] = {
        {"0", true, 0},
        {"007", true, 7},
        {"-2147483648", true, -2147483648LL},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"99999999999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+3", false, 0},
        {" 3", false, 0},
        {"3 ", false, 0},
        {"3x", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"inf", false, 0},
        {"1.0", false, 0},
    };
    for (const Whole& w : wholes) {
        // No accepted row holds 42, so finding it afterwards shows that a refused word left the
        // output alone. The bounds are the caller's and inclusive: -2147483648 passes, 2147483648
        // does not, though a long long could hold it.
        long long value = 42;
        EXPECT_EQ(rt::qa::parseWholeNumber(w.word, -2147483648LL, 2147483647, value), w.ok)
            << "'" << w.word << "'";
        EXPECT_EQ(value, w.ok ? w.value : 42) << "'" << w.word << "'";
    }

    struct Seconds {
        const char* word;
        bool ok;
        double value;
    };
    // Unlike whole numbers, seconds may have a fraction or an exponent, so 1e9 is read here while
    // 1e3 is refused above. Spaces around the number are refused by both.
    const Seconds seconds[] = {
        {"0", true, 0.0},           {"2", true, 2.0},     {".5", true, 0.5}, {"1e9", true, 1e9},
        {"1000000000.5", false, 0}, {"-0.001", false, 0}, {"inf", false, 0}, {"nan", false, 0},
        {"1e400", false, 0},        {"0x10", false, 0},   {" 2", false, 0},  {"2 ", false, 0},
        {"2,5", false, 0},          {"", false, 0},
    };
    for (const Seconds& c : seconds) {
        double value = 42.0;
        EXPECT_EQ(rt::qa::parseSeconds(c.word, value), c.ok) << "'" << c.word << "'";
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 42.0) << "'" << c.word << "'";
    }
}

TEST(ScriptTest, ReportsTheFirstBadLineAndCountsCrlfLines) {
    // Starting with a command already in the list shows that a failed parse clears what the caller
    // had, not just what it added itself.
    std::vector<Command> commands = parseOk("wait 1\n");
    std::string error;
    EXPECT_FALSE(
        rt::qa::parseScript("wait 1\r\n\r\ntap 1 2\r\nbogus\r\nalso bad\r\n", commands, error));
    EXPECT_EQ(error, "script line 4: unknown command 'bogus'");
    EXPECT_TRUE(commands.empty());
}

}  // namespace

// Read a line at a time, a script gives what it gives parsed whole, and stops at the same line
// with the same message; words quoted in a message are cut.
TEST(ScriptTest, AScriptReadAsItPlaysGivesWhatItGivesParsedWhole) {
    const std::string longWord(100000, 'q');
    const std::vector<std::string> scripts = {
        "wait 1\ntap 1 2\n# note\n\ndrag 1 2 3 4 0.5\r\nexpect scene X\nquit",
        "down 1 2 3\nmove 4 5 3\nup 4 5 3\nshot a\nback\nbackground\nforeground\n",
        "wait 1\ntapp 1 2\nwait 2\n",
        "wait 1\n" + longWord + "\n",
        "expect scene A\nshot " + longWord + "/x\n",
    };
    for (const std::string& text : scripts) {
        SCOPED_TRACE(text.substr(0, 80));
        std::vector<rt::qa::Command> whole;
        std::string wholeError;
        const bool ok = rt::qa::parseScript(text, whole, wholeError);

        std::istringstream in(text);
        rt::qa::ScriptReader reader(in);
        std::vector<rt::qa::Command> streamed;
        // next gives false both at the end of the script and at a bad line; only error() tells
        // them apart, being empty after a good script.
        for (rt::qa::Command c; reader.next(c);) streamed.push_back(c);
        EXPECT_EQ(reader.error(), wholeError);
        // Holds for good scripts too, whose error is empty; for the long words it proves that the
        // quote is cut.
        EXPECT_LT(reader.error().size(), 200u);
        // Commands are compared only for good scripts. On a bad one the reader may already have
        // handed out the lines before the error, while parseScript returns none.
        if (ok) {
            ASSERT_EQ(streamed.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(streamed[i].kind, whole[i].kind) << i;
                EXPECT_EQ(streamed[i].line, whole[i].line) << i;
                EXPECT_EQ(streamed[i].name, whole[i].name) << i;
                EXPECT_FLOAT_EQ(streamed[i].x2, whole[i].x2) << i;
                EXPECT_DOUBLE_EQ(streamed[i].seconds, whole[i].seconds) << i;
            }
        }
        // The reader has used up the first stream, so checkScript needs a fresh one over the same
        // text.
        std::istringstream again(text);
        std::string checked;
        EXPECT_EQ(rt::qa::checkScript(again, checked), ok);
        EXPECT_EQ(checked, wholeError);
    }
}
