#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace rt::qa {

// One line of a QA script. Coordinates are design units, origin bottom-left.
struct Command {
    enum class Kind {
        Wait,  // seconds
        Tap,   // x, y
        Down,  // x, y, id
        Move,  // x, y, id
        Up,    // x, y, id
        Drag,  // x, y -> x2, y2 over seconds
        Back,
        Background,
        Foreground,
        Shot,         // name: a file name inside the shots folder, without ".png"
        ExpectScene,  // name: the layer class expected to be running
        Quit
    };
    Kind kind = Kind::Wait;
    double seconds = 0.0;
    float x = 0.0f;
    float y = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    int id = 0;
    std::string name;
    int line = 0;  // 1-based line of the script it came from
};

// The longest time a script or a host's command line may ask for, in seconds: about 32 years of
// game time, far past any run, while its count of frames stays exact.
constexpr double kMaxSeconds = 1e9;
// The farthest a touch may lie from the origin on either axis, in design units: well off the
// screen, yet a drag between two such points stays finite at every step.
constexpr double kMaxCoordinate = 1e6;

// Strict readers of one word, shared by the script and the hosts' option values: the whole word,
// plain decimal ("12", "-3.5", "1e2"; no spaces, hex, "inf" or "nan"), finite and in range. On
// failure `value` is left as it was.
bool parseNumber(const std::string& word, double& value);
// A time in seconds, from 0 to kMaxSeconds.
bool parseSeconds(const std::string& word, double& value);
// A whole number from lo to hi: digits with an optional leading '-', nothing else.
bool parseWholeNumber(const std::string& word, long long lo, long long hi, long long& value);

// At most the first 60 bytes of a script's word, for a message: a runaway line is not echoed
// whole.
std::string excerpt(const std::string& word);

// Parses a whole script. On failure returns false, leaves `out` empty and sets `error` to one
// message naming the first bad line, e.g. "script line 7: unknown command 'tapp'".
bool parseScript(const std::string& text, std::vector<Command>& out, std::string& error);

// One line of a script, numbered `number`: false for a blank or comment line; otherwise true,
// with `out` set, or `error` set when the line is bad.
bool parseLine(const std::string& line, int number, Command& out, std::string& error);

// Reads a script one command at a time from a stream the caller keeps, so a host holds one line
// of a script at a time, never the whole of it.
class ScriptReader {
public:
    explicit ScriptReader(std::istream& in);
    // The next command; false at the end of the script or at a bad line (error() then names it).
    bool next(Command& out);
    const std::string& error() const { return m_error; }

private:
    std::istream& m_in;
    int m_line = 0;
    std::string m_error;
};

// Reads a whole script without keeping it: false with the first bad line's message.
bool checkScript(std::istream& in, std::string& error);

// Reads a script's text from `path` ("-" is standard input). Refuses anything but a regular file
// (a directory would read as an empty script, a FIFO with no writer would never end) and anything
// over kMaxScriptBytes (some other file given by mistake); `error` then names the file and the
// reason.
constexpr long long kMaxScriptBytes = 64LL << 20;
bool readScriptFile(const std::string& path, std::string& text, std::string& error);

// Opens a script to be read as it plays, with the same refusals: a regular file is read from the
// disk, standard input is read into memory first (it cannot be read twice). The stream is at the
// script's start.
bool openScriptFile(const std::string& path, std::unique_ptr<std::istream>& out,
                    std::string& error);

}  // namespace rt::qa
