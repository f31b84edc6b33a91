#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "runtime/qa/Script.h"

// Reads and parses a headless script file; an error naming the file, or "".
inline std::string readScriptFile(const std::string& path, std::string& text,
                                  std::vector<rt::qa::Command>& commands) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    std::string error;
    if (!rt::qa::parseScript(text, commands, error)) return path + ": " + error;
    return {};
}

// Runs a script file on the test host as the headless program would; an error, or "".
inline std::string runScriptFile(GameTestHost& t, const std::string& path) {
    std::string text;
    std::vector<rt::qa::Command> commands;
    if (std::string error = readScriptFile(path, text, commands); !error.empty()) return error;
    std::string error;
    if (t.host().run(commands, error) != 0) return path + ": " + error;
    return {};
}

// Drives the game on a test host and writes down every input and wait as a headless script, so a
// playthrough found by code (a chase steered round what comes down the road) can be replayed by
// the headless host alone, frame for frame.
class ScriptRecorder {
public:
    explicit ScriptRecorder(GameTestHost& t) : m_t(t) {}

    void comment(const std::string& text) { m_text << "# " << text << "\n"; }
    void frames(long n) {
        if (n <= 0) return;
        m_t.host().stepFrames(n);
        m_text << "wait " << number(static_cast<double>(n) / 60.0) << "\n";
    }
    void wait(double seconds) { frames(std::lround(seconds * 60.0)); }
    // Frames the caller stepped itself, one at a time while watching the game, written as one
    // wait.
    void framesAlreadyRun(long n) {
        if (n > 0) m_text << "wait " << number(static_cast<double>(n) / 60.0) << "\n";
    }
    void tap(rt::Vec2 p) {
        m_t.host().tap(p.x, p.y);
        m_text << "tap " << number(p.x) << " " << number(p.y) << "\n";
    }
    // One touch event, handled in the frame that follows it.
    void down(rt::Vec2 p) {
        touch("down", p, [&] { m_t.host().down(p.x, p.y); });
    }
    void move(rt::Vec2 p) {
        touch("move", p, [&] { m_t.host().move(p.x, p.y); });
    }
    void up(rt::Vec2 p) {
        touch("up", p, [&] { m_t.host().up(p.x, p.y); });
    }
    void back() {
        m_t.host().back();
        m_text << "back\n";
        frames(1);
    }
    // Written into the script as a check for its replay; true when the scene runs now.
    bool expectScene(const std::string& name) {
        m_text << "expect scene " << name << "\n";
        return m_t.host().runningSceneName() == name;
    }
    // A picture for whoever replays the script with --shots; nothing is drawn here.
    void shot(const std::string& name) { m_text << "shot " << name << "\n"; }

    // Runs a script file's commands as they stand and copies them, up to and including the
    // first `expect scene` of `stopAt` when one is given; returns an error or "".
    std::string play(const std::string& path, const std::string& stopAt = {}) {
        std::string source;
        std::vector<rt::qa::Command> commands;
        if (std::string error = readScriptFile(path, source, commands); !error.empty())
            return error;
        std::string error;
        int lastLine = 1 << 30;
        if (!stopAt.empty()) {
            auto it = commands.begin();
            while (it != commands.end() &&
                   !(it->kind == rt::qa::Command::Kind::ExpectScene && it->name == stopAt))
                ++it;
            if (it == commands.end()) return path + " never expects " + stopAt;
            lastLine = it->line;
            commands.erase(it + 1, commands.end());
        }
        if (m_t.host().run(commands, error) != 0) return path + ": " + error;
        const std::size_t tests = path.rfind("/tests/");
        m_text << "# from " << (tests == std::string::npos ? path : path.substr(tests + 1)) << "\n";
        std::istringstream text(source);
        std::string line;
        for (int n = 1; std::getline(text, line) && n <= lastLine; ++n) m_text << line << "\n";
        // The host's run ends with one frame for input the last command left.
        m_text << "wait " << number(1.0 / 60.0) << "\n";
        return {};
    }

    std::string text() const { return m_text.str(); }
    bool save(const std::string& path) const {
        std::ofstream out(path);
        out << m_text.str();
        return static_cast<bool>(out);
    }

private:
    template <class F>
    void touch(const char* kind, rt::Vec2 p, F post) {
        post();
        m_text << kind << " " << number(p.x) << " " << number(p.y) << "\n";
        frames(1);
    }
    static std::string number(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", v);
        return buf;
    }

    GameTestHost& m_t;
    std::ostringstream m_text;
};
