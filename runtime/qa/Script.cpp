#include "runtime/qa/Script.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace rt::qa {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Plain decimal numbers only ("12", "-3.5", "1e2"): no hex, no "inf", no "nan", no locale.
bool parseNumber(const std::string& word, double& value) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i, ++digits;
    if (i < word.size() && word[i] == '.') {
        ++i;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != word.size()) return false;
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    in >> value;
    // Out-of-range values fail the stream; either way only finite numbers get through.
    return !in.fail() && std::isfinite(value);
}

bool parseFloat(const std::string& word, float& value) {
    double d = 0.0;
    if (!parseNumber(word, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(d);
    return true;
}

bool parseTouchId(const std::string& word, int& id) {
    if (word.empty() || word.size() > 9) return false;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    id = value;
    return true;
}

// A shot name becomes NAME.png inside the shots folder and must not lead anywhere else.
bool isSafeShotName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

struct LineParser {
    int line;
    std::vector<std::string> words;
    std::string error;

    bool fail(const std::string& why) {
        error = "script line " + std::to_string(line) + ": " + why;
        return false;
    }

    bool parse(Command& command) {
        const std::string& verb = words[0];
        const std::size_t args = words.size() - 1;
        command.line = line;
        if (verb == "wait") {
            command.kind = Command::Kind::Wait;
            if (args != 1 || !parseNumber(words[1], command.seconds)) {
                return fail("'wait' needs one number");
            }
            if (command.seconds < 0.0) return fail("'wait' needs a time that is not negative");
            return true;
        }
        if (verb == "tap") {
            command.kind = Command::Kind::Tap;
            if (args != 2 || !parseFloat(words[1], command.x) || !parseFloat(words[2], command.y)) {
                return fail("'tap' needs two numbers");
            }
            return true;
        }
        if (verb == "down" || verb == "move" || verb == "up") {
            command.kind = verb == "down"   ? Command::Kind::Down
                           : verb == "move" ? Command::Kind::Move
                                            : Command::Kind::Up;
            if ((args != 2 && args != 3) || !parseFloat(words[1], command.x) ||
                !parseFloat(words[2], command.y)) {
                return fail("'" + verb + "' needs two numbers and an optional touch id");
            }
            if (args == 3 && !parseTouchId(words[3], command.id)) {
                return fail("'" + verb + "' touch id must be a whole number 0 or more, not '" +
                            words[3] + "'");
            }
            return true;
        }
        if (verb == "drag") {
            command.kind = Command::Kind::Drag;
            if (args != 5 || !parseFloat(words[1], command.x) || !parseFloat(words[2], command.y) ||
                !parseFloat(words[3], command.x2) || !parseFloat(words[4], command.y2) ||
                !parseNumber(words[5], command.seconds)) {
                return fail("'drag' needs five numbers: X1 Y1 X2 Y2 SECONDS");
            }
            if (command.seconds < 0.0) return fail("'drag' needs a time that is not negative");
            return true;
        }
        if (verb == "back" || verb == "background" || verb == "foreground" || verb == "quit") {
            command.kind = verb == "back"         ? Command::Kind::Back
                           : verb == "background" ? Command::Kind::Background
                           : verb == "foreground" ? Command::Kind::Foreground
                                                  : Command::Kind::Quit;
            if (args != 0) return fail("'" + verb + "' takes no arguments");
            return true;
        }
        if (verb == "shot") {
            command.kind = Command::Kind::Shot;
            if (args != 1) return fail("'shot' needs one name");
            if (!isSafeShotName(words[1])) {
                return fail("shot name '" + words[1] +
                            "' must be a plain file name in the shots folder");
            }
            command.name = words[1];
            return true;
        }
        if (verb == "expect") {
            command.kind = Command::Kind::ExpectScene;
            if (args != 2 || words[1] != "scene") return fail("'expect' needs 'scene NAME'");
            command.name = words[2];
            return true;
        }
        return fail("unknown command '" + verb + "'");
    }
};

}  // namespace

bool parseScript(const std::string& text, std::vector<Command>& out, std::string& error) {
    out.clear();
    std::vector<Command> commands;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++lineNumber;
        std::string line = text.substr(start, end - start);
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        LineParser parser{lineNumber, splitWords(line), {}};
        if (!parser.words.empty()) {
            Command command;
            if (!parser.parse(command)) {
                error = parser.error;
                return false;
            }
            commands.push_back(std::move(command));
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    out = std::move(commands);
    error.clear();
    return true;
}

}  // namespace rt::qa
