/*
 * Reads QA scripts, one command a line, and turns them into Command values. Text is cut at '#',
 * split into words and given to a LineParser, which checks the verb, the argument count and then
 * each value, and words its errors with the line number. parseScript handles a whole text at once,
 * while ScriptReader pulls commands from a stream one by one; both rest on parseLine and stop at
 * the first bad line. The file functions at the end vet a path before opening it and treat "-" as
 * standard input.
 */
#include "runtime/qa/Script.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>

namespace rt::qa {

namespace {

// Newline is absent because callers pass single lines. Counting '\r' as space lets scripts with
// Windows line ends parse the same. Unlike std::isspace, the answer does not depend on the locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Runs of spaces give no empty words, so a nonempty result has the verb at index 0: "  tap 10
// 20" becomes "tap", "10", "20".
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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Keeps a long word from swamping an error message: 60 bytes pass whole, 61 become the first 60
// plus "...".
std::string excerpt(const std::string& word) {
    constexpr std::size_t kMax = 60;
    return word.size() <= kMax ? word : word.substr(0, kMax) + "...";
}

// Checks the spelling by hand before the stream reads it, because a stream would take the 5 of
// "5abc" and leave the rest. "5.", ".5" and "-1e3" pass; ".", "1e", "nan" and "0x10" do not. value
// is untouched on failure.
bool parseNumber(const std::string& word, double& value) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < word.size() && isDigit(word[i])) ++i, ++digits;
    if (i < word.size() && word[i] == '.') {
        ++i;
        while (i < word.size() && isDigit(word[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < word.size() && isDigit(word[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != word.size()) return false;
    std::istringstream in(word);
    // Makes '.' the decimal point whatever global locale the program has set.
    in.imbue(std::locale::classic());
    double read = 0.0;
    in >> read;
    // Out-of-range values fail the stream; either way only finite numbers get through.
    if (in.fail() || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// Both bounds are allowed. Unlike readSeconds below, it does not tell a misspelt number from one
// out of range.
bool parseSeconds(const std::string& word, double& value) {
    double read = 0.0;
    if (!parseNumber(word, read) || !(read >= 0.0 && read <= kMaxSeconds)) return false;
    value = read;
    return true;
}

bool parseWholeNumber(const std::string& word, long long lo, long long hi, long long& value) {
    // Only a minus is skipped, so "+5" fails at its first character. An empty word and a lone "-"
    // both leave no digits and fail on the next line.
    std::size_t i = word.empty() || word[0] != '-' ? 0 : 1;
    if (i == word.size()) return false;
    // Digits past what any range needs only add zeros or overflow, so the count stops there.
    constexpr unsigned long long kCap = 1000000000000000000ULL;
    // Testing against the cap after the multiplication is early enough: the value before a step is
    // at most 10^18, so the step yields at most 10^19 + 9, which still fits in 64 unsigned bits.
    // What passes the cap also fits in a signed long long, either sign.
    unsigned long long magnitude = 0;
    for (; i < word.size(); ++i) {
        if (!isDigit(word[i])) return false;
        magnitude = magnitude * 10 + static_cast<unsigned long long>(word[i] - '0');
        if (magnitude > kCap) return false;
    }
    const long long read =
        word[0] == '-' ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (read < lo || read > hi) return false;
    value = read;
    return true;
}

namespace {

// Keeps a misspelt number apart from one beyond its limit, since LineParser answers the two with
// different messages.
enum class Word { Ok, NotANumber, OutOfRange };

Word readCoordinate(const std::string& word, float& value) {
    double d = 0.0;
    // A number too large for a double, such as "1e999", fails in parseNumber and so counts as
    // NotANumber, not OutOfRange.
    if (!parseNumber(word, d)) return Word::NotANumber;
    // The limit is tested on the double, before narrowing to float could round the value.
    if (std::fabs(d) > kMaxCoordinate) return Word::OutOfRange;
    value = static_cast<float>(d);
    return Word::Ok;
}

Word readSeconds(const std::string& word, double& value) {
    double d = 0.0;
    if (!parseNumber(word, d)) return Word::NotANumber;
    if (!(d >= 0.0 && d <= kMaxSeconds)) return Word::OutOfRange;
    value = d;
    return Word::Ok;
}

bool parseTouchId(const std::string& word, int& id) {
    long long value = 0;
    // Bounding by int's maximum is what makes the cast below lossless.
    if (!parseWholeNumber(word, 0, std::numeric_limits<int>::max(), value)) return false;
    id = static_cast<int>(value);
    return true;
}

// A shot name becomes NAME.png inside the shots folder and must not lead anywhere else.
bool isSafeShotName(const std::string& name) {
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        // Without the cast, bytes of 0x80 and up would be negative where char is signed, and names
        // in UTF-8 would be refused as control characters.
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

// Parses one line's words into a Command. There must be at least one word, as parse reads words[0]
// unasked.
struct LineParser {
    int line;
    std::vector<std::string> words;
    std::string error;

    // Always returns false, so a caller can record the message and give up in one expression.
    bool fail(const std::string& why) {
        error = "script line " + std::to_string(line) + ": " + why;
        return false;
    }

    // Words that are no number get the command's usage; numbers out of range say what the range
    // is, so a typo in a long script is found at once.
    bool coordinate(std::size_t at, float& value, const std::string& usage) {
        switch (readCoordinate(words[at], value)) {
            case Word::Ok:
                return true;
            case Word::NotANumber:
                return fail(usage);
            case Word::OutOfRange:
                break;
        }
        return fail("'" + words[0] + "' coordinates must lie within " +
                    std::to_string(static_cast<long long>(kMaxCoordinate)) +
                    " of the origin, not '" + excerpt(words[at]) + "'");
    }

    bool seconds(std::size_t at, double& value, const std::string& usage) {
        switch (readSeconds(words[at], value)) {
            case Word::Ok:
                return true;
            case Word::NotANumber:
                return fail(usage);
            case Word::OutOfRange:
                break;
        }
        return fail("'" + words[0] + "' needs a time from 0 to " +
                    std::to_string(static_cast<long long>(kMaxSeconds)) + " seconds, not '" +
                    excerpt(words[at]) + "'");
    }

    // Fills the command as it goes, so after a failure it may be half set and must not be used.
    bool parse(Command& command) {
        const std::string& verb = words[0];
        const std::size_t args = words.size() - 1;
        command.line = line;
        if (verb == "wait") {
            command.kind = Command::Kind::Wait;
            const std::string usage = "'wait' needs one number";
            // With a wrong count, fail records the usage and returns false, and && then stops
            // before words[1] is read. A bare "wait" would otherwise index past the end. The other
            // verbs guard their arguments the same way.
            return (args == 1 || fail(usage)) && seconds(1, command.seconds, usage);
        }
        if (verb == "tap") {
            command.kind = Command::Kind::Tap;
            const std::string usage = "'tap' needs two numbers";
            return (args == 2 || fail(usage)) && coordinate(1, command.x, usage) &&
                   coordinate(2, command.y, usage);
        }
        if (verb == "down" || verb == "move" || verb == "up") {
            command.kind = verb == "down"   ? Command::Kind::Down
                           : verb == "move" ? Command::Kind::Move
                                            : Command::Kind::Up;
            const std::string usage = "'" + verb + "' needs two numbers and an optional touch id";
            if (!(args == 2 || args == 3 || fail(usage)) || !coordinate(1, command.x, usage) ||
                !coordinate(2, command.y, usage)) {
                return false;
            }
            // Without a third argument the id keeps the default that Command gives it.
            if (args == 3 && !parseTouchId(words[3], command.id)) {
                return fail("'" + verb + "' touch id must be a whole number 0 or more, not '" +
                            excerpt(words[3]) + "'");
            }
            return true;
        }
        if (verb == "drag") {
            command.kind = Command::Kind::Drag;
            const std::string usage = "'drag' needs five numbers: X1 Y1 X2 Y2 SECONDS";
            // The first pair is stored in x and y, the second in x2 and y2, and the fifth number
            // in seconds.
            return (args == 5 || fail(usage)) && coordinate(1, command.x, usage) &&
                   coordinate(2, command.y, usage) && coordinate(3, command.x2, usage) &&
                   coordinate(4, command.y2, usage) && seconds(5, command.seconds, usage);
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
                return fail("shot name '" + excerpt(words[1]) +
                            "' must be a plain file name in the shots folder");
            }
            command.name = words[1];
            return true;
        }
        if (verb == "expect") {
            command.kind = Command::Kind::ExpectScene;
            // The count is tested first, so a bare "expect" never reaches words[1]. A scene name
            // is a single word; one with a space makes three arguments and is refused.
            if (args != 2 || words[1] != "scene") return fail("'expect' needs 'scene NAME'");
            command.name = words[2];
            return true;
        }
        return fail("unknown command '" + excerpt(verb) + "'");
    }
};

}  // namespace

// True means the line held a command, good or bad; false means it was blank or only a comment. A
// bad one shows only in error, which is not cleared here, so the caller must pass it in empty.
bool parseLine(const std::string& text, int number, Command& out, std::string& error) {
    std::string line = text;
    // The cut falls even inside a word: "shot a#b" asks for a shot named "a".
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    LineParser parser{number, splitWords(line), {}};
    if (parser.words.empty()) return false;
    // Callers may reuse one Command for many lines; without the reset a touch id from an earlier
    // line would carry over to a "down" that gives none.
    out = Command{};
    if (!parser.parse(out)) error = parser.error;
    return true;
}

bool parseScript(const std::string& text, std::vector<Command>& out, std::string& error) {
    out.clear();
    // Collected apart from out, so a script that fails halfway leaves out empty rather than
    // holding its first commands.
    std::vector<Command> commands;
    std::size_t start = 0;
    int lineNumber = 0;
    // With <=, a text that ends in a newline gets one more pass over an empty line, which
    // parseLine skips: "back\n" takes two passes and yields one command.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Blank and comment lines count too, so the numbers in messages match the file.
        ++lineNumber;
        Command command;
        std::string why;
        if (parseLine(text.substr(start, end - start), lineNumber, command, why)) {
            if (!why.empty()) {
                error = why;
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

ScriptReader::ScriptReader(std::istream& in) : m_in(in) {}

// False means either the end or an error, and only an empty error tells them apart. After a bad
// line each further call fails at once, so the rest is never run. out may have been changed by the
// bad line.
bool ScriptReader::next(Command& out) {
    if (!m_error.empty()) return false;
    std::string line;
    while (std::getline(m_in, line)) {
        ++m_line;
        std::string why;
        if (!parseLine(line, m_line, out, why)) continue;
        if (!why.empty()) {
            m_error = why;
            return false;
        }
        return true;
    }
    // Reaching the end also sets the stream's fail bit; only bad() marks a real read error.
    if (m_in.bad()) m_error = "cannot read the script";
    return false;
}

// Uses up the stream as far as its end or its first error, so running the script afterwards needs
// a rewound or newly opened one.
bool checkScript(std::istream& in, std::string& error) {
    ScriptReader reader(in);
    Command command;
    while (reader.next(command)) {
    }
    error = reader.error();
    return error.empty();
}

namespace {

bool readStream(std::istream& in, const std::string& name, std::string& out, std::string& error) {
    out.clear();
    char buffer[65536];
    // The last read normally comes up short and sets the fail bit, but gcount still tells how many
    // bytes arrived; they are appended before the loop ends.
    while (in) {
        in.read(buffer, sizeof buffer);
        out.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an endless input is given up at most one 64 KB buffer past
        // the limit. The text read so far stays in out.
        if (static_cast<long long>(out.size()) > kMaxScriptBytes) {
            error = "script " + name + " is larger than 64 MB";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read script " + name;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Before the file is opened: opening a FIFO waits for a writer that may never come.
bool refuseOddFile(const std::string& path, std::string& error) {
    std::error_code ec;
    // Follows symbolic links, so a link to a regular file is accepted. The error code form reports
    // trouble through ec instead of throwing.
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot read script '" + path + "'";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        error = "script '" + path + "' is a directory";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "script '" + path + "' is not a regular file";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // A size that cannot be read is no ground for refusal. readScriptFile counts the bytes again
    // as it reads; openScriptFile does not, so for a file this is its only size check.
    if (!ec && size > static_cast<std::uintmax_t>(kMaxScriptBytes)) {
        error = "script '" + path + "' is larger than 64 MB";
        return false;
    }
    return true;
}

}  // namespace

bool readScriptFile(const std::string& path, std::string& text, std::string& error) {
    if (path == "-") return readStream(std::cin, "from standard input", text, error);
    if (!refuseOddFile(path, error)) return false;
    // Binary mode leaves line ends as they are; splitWords later drops any '\r'.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read script '" + path + "'";
        return false;
    }
    return readStream(in, "'" + path + "'", text, error);
}

bool openScriptFile(const std::string& path, std::unique_ptr<std::istream>& out,
                    std::string& error) {
    // Standard input is read to its end before anything is handed back, so commands cannot be
    // typed in while the script runs. A file is instead read as the caller goes along. out is set
    // only on success.
    if (path == "-") {
        std::string text;
        if (!readStream(std::cin, "from standard input", text, error)) return false;
        out = std::make_unique<std::istringstream>(std::move(text));
        return true;
    }
    if (!refuseOddFile(path, error)) return false;
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) {
        error = "cannot read script '" + path + "'";
        return false;
    }
    out = std::move(in);
    return true;
}

}  // namespace rt::qa
