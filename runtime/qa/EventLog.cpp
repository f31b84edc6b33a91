/*
 * Turns each event into one line of JSON and sends it to up to three places: the output stream, a
 * list in memory and a line handler. The event methods build their text with Line, which stamps
 * the clock's time and frame first, and pass it to emit, where the writing happens. A failed write
 * silences the stream until open or setOutput clears the error, while the list and the handler go
 * on receiving lines.
 */
#include "runtime/qa/EventLog.h"

#include <cerrno>
#include <cstring>

#include "runtime/base/JsonString.h"

namespace rt::qa {

// Builds one event line field by field, in the order the fields are added.
class EventLog::Line {
public:
    // With no clock set both stamps stay 0, so the line starts {"t":0.000,"frame":0,"event":. The
    // brace opened here is closed only by finish.
    Line(const Clock& clock, const char* event) {
        double t = 0.0;
        long frame = 0;
        if (clock) {
            const auto now = clock();
            t = now.first;
            frame = now.second;
        }
        char head[96];
        std::snprintf(head, sizeof head, "{\"t\":%.3f,\"frame\":%ld,\"event\":", t, frame);
        m_text = head;
        m_text += quote(event);
    }

    Line& text(const char* name, const std::string& value) {
        key(name);
        m_text += quote(value);
        return *this;
    }
    // Having its own name, rather than overloading text, keeps a string literal from converting to
    // bool and being logged as true.
    Line& boolean(const char* name, bool value) {
        key(name);
        m_text += value ? "true" : "false";
        return *this;
    }
    Line& number(const char* name, long long value) {
        key(name);
        m_text += std::to_string(value);
        return *this;
    }
    std::string finish() { return m_text + "}"; }

private:
    // The comma needs no first-field test, because the constructor has already written the event
    // name before a field can be added.
    void key(const char* name) {
        m_text += ',';
        m_text += quote(name);
        m_text += ':';
    }

    std::string m_text;
};

EventLog::EventLog(std::FILE* out, Clock clock) : m_out(out), m_clock(std::move(clock)) {}

EventLog::~EventLog() {
    closeOwned();
}

// Closes only a stream that open got from fopen; standard output and a caller's stream are just
// let go. Resetting both members makes a second call harmless, as when the destructor follows an
// open that failed.
void EventLog::closeOwned() {
    if (m_ownsOut && m_out != nullptr) std::fclose(m_out);
    m_out = nullptr;
    m_ownsOut = false;
}

bool EventLog::open(const std::string& target, std::string& error) {
    closeOwned();
    m_writeError.clear();
    if (target == "-") {
        // m_ownsOut stays false from closeOwned, so standard output is never closed by the log.
        m_out = stdout;
        m_target = "standard output";
        return true;
    }
    std::FILE* file = std::fopen(target.c_str(), "w");
    if (file == nullptr) {
        error = "cannot write events to " + target + ": " + std::strerror(errno);
        return false;
    }
    m_out = file;
    m_ownsOut = true;
    m_target = target;
    return true;
}

void EventLog::setOutput(std::FILE* out) {
    closeOwned();
    m_writeError.clear();
    m_out = out;
    m_target = "the event stream";
}

std::string EventLog::quote(const std::string& text) {
    return rt::jsonQuote(text);
}

void EventLog::emit(const std::string& line) {
    if (m_out != nullptr && m_writeError.empty()) {
        // Cleared so that a stale errno from some earlier call is not given as the reason; if the
        // stream fails without setting it, the message says "write failed".
        errno = 0;
        // The chain stops at the first step that fails. Flushing belongs to the test because a
        // buffered write can succeed while the disk is full, and the error would then surface only
        // at a later event.
        if (std::fwrite(line.data(), 1, line.size(), m_out) != line.size() ||
            std::fputc('\n', m_out) == EOF || std::fflush(m_out) != 0) {
            m_writeError = "cannot write events to " + m_target + ": " +
                           (errno != 0 ? std::strerror(errno) : "write failed");
        }
    }
    if (m_keepLines) m_lines.push_back(line);
    if (m_lineHandler) m_lineHandler(line);
}

void EventLog::scene(const std::string& name) {
    emit(Line(m_clock, "scene").text("name", name).finish());
}

// File, loop and handle are written only for the actions that use them, so callers may pass
// fillers for the rest. Stopping handle 7 gives "action":"stop","handle":7 and no file.
void EventLog::effect(const std::string& action, const std::string& file, bool loop,
                      rt::EffectHandle handle) {
    Line line(m_clock, "effect");
    line.text("action", action);
    if (action == "play") {
        line.text("file", file).boolean("loop", loop).number("handle", handle);
    } else if (action == "stop") {
        line.number("handle", handle);
    }
    emit(line.finish());
}

void EventLog::music(const std::string& action, const std::string& file, bool loop) {
    Line line(m_clock, "music");
    line.text("action", action);
    if (action == "play") line.text("file", file).boolean("loop", loop);
    emit(line.finish());
}

void EventLog::host(const std::string& classPath, const std::string& method,
                    const std::string& signature, const std::string& arg) {
    emit(Line(m_clock, "host")
             .text("class", classPath)
             .text("method", method)
             .text("signature", signature)
             .text("arg", arg)
             .finish());
}

void EventLog::storeSet(const std::string& key, bool value) {
    emit(Line(m_clock, "store")
             .text("action", "set")
             .text("key", key)
             .boolean("value", value)
             .finish());
}

void EventLog::storeSet(const std::string& key, int value) {
    emit(Line(m_clock, "store")
             .text("action", "set")
             .text("key", key)
             .number("value", value)
             .finish());
}

void EventLog::storeErase(const std::string& key) {
    emit(Line(m_clock, "store").text("action", "erase").text("key", key).finish());
}

void EventLog::storeFlush() {
    emit(Line(m_clock, "store").text("action", "flush").finish());
}

void EventLog::missingAsset(const std::string& file) {
    emit(Line(m_clock, "missing_asset").text("file", file).finish());
}

// Goes through the string overload, so both kinds of caller produce the same fields.
void EventLog::log(rt::LogLevel level, const std::string& text) {
    log(std::string(rt::logLevelName(level)), text);
}

void EventLog::log(const std::string& level, const std::string& text) {
    emit(Line(m_clock, "log").text("level", level).text("text", text).finish());
}

void EventLog::end() {
    emit(Line(m_clock, "end").finish());
}

}  // namespace rt::qa
