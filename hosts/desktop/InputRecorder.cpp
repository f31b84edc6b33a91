/*
 * Turns session events into script lines, remembering the frame already reached so that each wait
 * covers only the frames since then. Calls must come in frame order after open; before open and
 * after finish, events are ignored.
 */
#include "InputRecorder.h"

#include <cerrno>
#include <cstring>

namespace desktop {

// Without finish the file closes with no quit line.
InputRecorder::~InputRecorder() {
    if (m_out != nullptr) std::fclose(m_out);
}

bool InputRecorder::open(const std::string& path, const std::vector<std::string>& header,
                         std::string& error) {
    m_out = std::fopen(path.c_str(), "w");
    if (m_out == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    for (const std::string& h : header) line("# " + h);
    return true;
}

std::string InputRecorder::waitLine(long frames) {
    // Six decimals: frames / 60 comes back exactly under lround(seconds * 60) for any session
    // shorter than a few years.
    char text[64];
    // 90 frames give "wait 1.500000"; one frame gives 0.016667, and 0.016667 * 60 = 1.00002 rounds
    // back to 1.
    std::snprintf(text, sizeof text, "wait %.6f", static_cast<double>(frames) / 60.0);
    return text;
}

void InputRecorder::catchUp(long frame) {
    // Events in the same frame get no wait between them, and m_frame never moves back.
    if (frame > m_frame) line(waitLine(frame - m_frame));
    if (frame > m_frame) m_frame = frame;
}

void InputRecorder::touch(long frame, const char* what, rt::Vec2 at, int id) {
    if (m_out == nullptr) return;
    catchUp(frame);
    char text[96];
    std::snprintf(text, sizeof text, "%s %.3f %.3f %d", what, static_cast<double>(at.x),
                  static_cast<double>(at.y), id);
    line(text);
}

void InputRecorder::plain(long frame, const char* what) {
    if (m_out == nullptr) return;
    catchUp(frame);
    line(what);
}

void InputRecorder::finish(long frame) {
    if (m_out == nullptr) return;
    catchUp(frame);
    line("quit");
    std::fclose(m_out);
    // Makes later events no-ops and keeps the destructor from closing the file twice.
    m_out = nullptr;
}

void InputRecorder::line(const std::string& text) {
    std::fputs(text.c_str(), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

}  // namespace desktop
