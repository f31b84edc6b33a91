#pragma once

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

// Parses a whole script. On failure returns false, leaves `out` empty and sets `error` to one
// message naming the first bad line, e.g. "script line 7: unknown command 'tapp'".
bool parseScript(const std::string& text, std::vector<Command>& out, std::string& error);

}  // namespace rt::qa
