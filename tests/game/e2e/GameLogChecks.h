#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/ShellTestSupport.h"

namespace e2e {

// The quoted string after "key": in an event line ("" when absent).
inline std::string text(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":\"";
    const std::size_t at = line.find(tag);
    if (at == std::string::npos) return {};
    const std::size_t from = at + tag.size();
    return line.substr(from, line.find('"', from) - from);
}

// Every looping effect that is still playing when the scene that started it has been replaced,
// as "file (started in Scene)". A loop started in the frame a new scene enters, after the old
// one has gone, belongs to the new one.
inline std::vector<std::string> loopsOutlivingTheirScene(const std::vector<std::string>& lines) {
    struct Loop {
        std::string file, scene;
        bool open = true;
    };
    std::map<long, Loop> loops;  // by handle
    std::vector<std::string> found;
    std::string scene;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find("\"event\":\"scene\"") != std::string::npos) {
            for (auto& [handle, loop] : loops)
                if (loop.open && loop.scene == scene)
                    found.push_back(loop.file + " (started in " + scene + ")");
            for (auto& entry : loops)
                entry.second.open = entry.second.open && entry.second.scene != scene;
            scene = text(line, "name");
        } else if (line.find("\"action\":\"play\"") != std::string::npos &&
                   line.find("\"loop\":true") != std::string::npos &&
                   line.find("\"event\":\"effect\"") != std::string::npos) {
            // A scene built in this frame is logged after the sounds its creation started.
            std::string owner = scene;
            for (std::size_t j = i + 1;
                 j < lines.size() && shelltest::frameOf(lines[j]) == shelltest::frameOf(line); ++j)
                if (lines[j].find("\"event\":\"scene\"") != std::string::npos) {
                    owner = text(lines[j], "name");
                    break;
                }
            loops[shelltest::field(line, "handle")] = {text(line, "file"), owner, true};
        } else if (line.find("\"action\":\"stop_all\"") != std::string::npos) {
            for (auto& entry : loops) entry.second.open = false;
        } else if (line.find("\"action\":\"stop\"") != std::string::npos) {
            auto it = loops.find(shelltest::field(line, "handle"));
            if (it != loops.end()) it->second.open = false;
        }
    }
    return found;
}

// Each host request with the scene that was running when it was made, as "Scene method arg".
inline std::vector<std::string> hostRequests(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string scene;
    for (const std::string& line : lines) {
        if (line.find("\"event\":\"scene\"") != std::string::npos) scene = text(line, "name");
        if (line.find("\"event\":\"host\"") != std::string::npos)
            out.push_back(scene + " " + text(line, "method") + " " + text(line, "arg"));
    }
    return out;
}

inline std::vector<std::string> scenesShown(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.find("\"event\":\"scene\"") != std::string::npos)
            out.push_back(text(line, "name"));
    return out;
}

}  // namespace e2e
