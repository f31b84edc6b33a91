#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/services/Audio.h"
#include "runtime/services/Log.h"

namespace rt::qa {

// The QA event stream: one JSON object a line, each starting with "t" (game seconds, three
// decimals) and "frame", then "event" and its fields in a fixed order. Every line is flushed at
// once, so a run that dies still leaves every event it produced.
class EventLog {
public:
    // Game time in seconds and the frame number, asked for at each event.
    using Clock = std::function<std::pair<double, long>()>;

    explicit EventLog(std::FILE* out = nullptr, Clock clock = {});
    ~EventLog();

    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // "-" is standard output; anything else is a file created (or truncated) for writing.
    // False with a message when the file cannot be opened; the log then writes nowhere.
    bool open(const std::string& target, std::string& error);
    // Writes to a stream the caller keeps open (nullptr: write nowhere).
    void setOutput(std::FILE* out);
    // The first write that failed (a full disk, a closed pipe), with its reason; empty while every
    // line has gone out. The log writes nothing more after one fails: a log with a hole in it
    // would tell a reader that events never happened.
    const std::string& writeError() const { return m_writeError; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Also keep every line (without its newline) in memory, for tests.
    void keepLines(bool keep) { m_keepLines = keep; }
    const std::vector<std::string>& lines() const { return m_lines; }
    // Also hand every line (without its newline) to `handler`: a browser page collects them.
    void setLineHandler(std::function<void(const std::string&)> handler) {
        m_lineHandler = std::move(handler);
    }

    void scene(const std::string& name);
    // action: play (file, loop, handle), stop (handle), stop_all, pause_all, resume_all.
    void effect(const std::string& action, const std::string& file, bool loop,
                rt::EffectHandle handle);
    // action: play (file, loop), pause, resume.
    void music(const std::string& action, const std::string& file, bool loop);
    void host(const std::string& classPath, const std::string& method, const std::string& signature,
              const std::string& arg);
    void storeSet(const std::string& key, bool value);
    void storeSet(const std::string& key, int value);
    void storeErase(const std::string& key);
    void storeFlush();
    void missingAsset(const std::string& file);
    void log(rt::LogLevel level, const std::string& text);
    void log(const std::string& level, const std::string& text);
    void end();

    // JSON string literal for text, quotes included. Invalid UTF-8 bytes become U+FFFD so the
    // line always stays valid JSON.
    static std::string quote(const std::string& text);

private:
    class Line;
    void emit(const std::string& line);
    void closeOwned();

    std::FILE* m_out = nullptr;
    bool m_ownsOut = false;
    std::string m_target;  // what the messages call the output
    std::string m_writeError;
    Clock m_clock;
    bool m_keepLines = false;
    std::function<void(const std::string&)> m_lineHandler;
    std::vector<std::string> m_lines;
};

}  // namespace rt::qa
