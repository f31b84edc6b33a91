#include <gtest/gtest.h>

#include "runtime/qa/Script.h"

namespace {

using rt::qa::Command;
using Kind = Command::Kind;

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
    EXPECT_EQ(c[2].id, 0);
    EXPECT_FLOAT_EQ(c[3].x, 11.5f);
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
    EXPECT_TRUE(parseOk("").empty());
    EXPECT_TRUE(parseOk("# nothing\n\n").empty());
}

TEST(ScriptTest, MalformedLinesNameTheirLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"tapp 1 2", "unknown command 'tapp'"},
        {"Wait 1", "unknown command 'Wait'"},
        {"wait", "'wait' needs one number"},
        {"wait 1 2", "'wait' needs one number"},
        {"wait soon", "'wait' needs one number"},
        {"wait -1", "'wait' needs a time that is not negative"},
        {"wait nan", "'wait' needs one number"},
        {"wait inf", "'wait' needs one number"},
        {"wait 1e999", "'wait' needs one number"},
        {"wait 0x10", "'wait' needs one number"},
        {"wait 1,5", "'wait' needs one number"},
        {"tap 1", "'tap' needs two numbers"},
        {"tap 1 2 3", "'tap' needs two numbers"},
        {"tap 1 y", "'tap' needs two numbers"},
        {"tap 1e39 0", "'tap' needs two numbers"},
        {"down 1", "'down' needs two numbers and an optional touch id"},
        {"move 1 2 3 4", "'move' needs two numbers and an optional touch id"},
        {"up 1 2 -1", "'up' touch id must be a whole number 0 or more, not '-1'"},
        {"up 1 2 1.5", "'up' touch id must be a whole number 0 or more, not '1.5'"},
        {"drag 1 2 3 4", "'drag' needs five numbers: X1 Y1 X2 Y2 SECONDS"},
        {"drag 1 2 3 4 5 6", "'drag' needs five numbers: X1 Y1 X2 Y2 SECONDS"},
        {"drag 1 2 3 4 -0.5", "'drag' needs a time that is not negative"},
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
        EXPECT_EQ(error, std::string("script line 3: ") + c.message) << c.line;
        EXPECT_TRUE(commands.empty()) << c.line;
    }
}

TEST(ScriptTest, ReportsTheFirstBadLineAndCountsCrlfLines) {
    std::vector<Command> commands = parseOk("wait 1\n");
    std::string error;
    EXPECT_FALSE(
        rt::qa::parseScript("wait 1\r\n\r\ntap 1 2\r\nbogus\r\nalso bad\r\n", commands, error));
    EXPECT_EQ(error, "script line 4: unknown command 'bogus'");
    EXPECT_TRUE(commands.empty());
}

}  // namespace
