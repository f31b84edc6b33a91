#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/base/Geometry.h"

namespace desktop {

// Writes the input of a session as a headless script that replays it: the frame clock decides
// when each event reaches the game, so `wait` lines count whole frames between events and the
// points are the design units the game received. Lines are flushed as they are written, so a
// session that crashes still leaves its input.
class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // False with a message when the file cannot be created. `header` lines become comments.
    bool open(const std::string& path, const std::vector<std::string>& header, std::string& error);
    bool isOpen() const { return m_out != nullptr; }

    // `frame` is the number of frames the host has stepped when the event is handed to the game.
    void down(long frame, rt::Vec2 at, int id) { touch(frame, "down", at, id); }
    void move(long frame, rt::Vec2 at, int id) { touch(frame, "move", at, id); }
    void up(long frame, rt::Vec2 at, int id) { touch(frame, "up", at, id); }
    void back(long frame) { plain(frame, "back"); }
    void background(long frame) { plain(frame, "background"); }
    void foreground(long frame) { plain(frame, "foreground"); }
    // The last wait, up to the end of the session, then `quit` so a replay stops there too.
    void finish(long frame);

    // "wait S" for a number of frames, written so that the headless host's rounding gives it back.
    static std::string waitLine(long frames);

private:
    void touch(long frame, const char* what, rt::Vec2 at, int id);
    void plain(long frame, const char* what);
    void catchUp(long frame);
    void line(const std::string& text);

    std::FILE* m_out = nullptr;
    long m_frame = 0;
};

}  // namespace desktop
