#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/app/ProcessState.h"
#include "game/kit/GameLayer.h"
#include "game/shell/GDPRScene.h"
#include "game/shell/MainScene.h"
#include "game/shell/SelectionScene.h"
#include "runtime/app/Director.h"

namespace shelltest {

using Presets = std::vector<std::pair<std::string, std::string>>;

// The number after "key": in an event line (-1 when absent).
inline long field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const std::size_t at = line.find(tag);
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + tag.size(), nullptr, 10);
}
inline long frameOf(const std::string& line) {
    return field(line, "frame");
}

// Index of the first line at or after `from` containing every fragment (-1 when none).
inline long indexOf(const std::vector<std::string>& lines,
                    std::initializer_list<std::string> fragments, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const std::string& f : fragments) all = all && lines[i].find(f) != std::string::npos;
        if (all) return static_cast<long>(i);
    }
    return -1;
}

inline std::string sceneEvent(const std::string& name) {
    return "\"event\":\"scene\",\"name\":\"" + name + "\"";
}

inline std::vector<std::string> hostCalls(GameTestHost& t, const std::string& method) {
    return t.eventsWith({"\"event\":\"host\"", "\"method\":\"" + method + "\""});
}

// The level map after the whole day: every level open, none pulsing, the progress stored.
inline void expectMapWithEveryLevelDone(GameTestHost& t) {
    ASSERT_EQ(t.host().runningSceneName(), "SelectionScene");
    orv::SelectionScene* map = t.layer<orv::SelectionScene>();
    ASSERT_EQ(map->locks.size(), 5u);
    for (rt::Sprite* lock : map->locks) EXPECT_FALSE(lock->isVisible());
    for (rt::Sprite* button : map->levelButtons) EXPECT_EQ(button->numberOfRunningActions(), 0u);
    EXPECT_EQ(orv::Progress::CurrentLevel, 5);
    EXPECT_EQ(t.host().rawStore().getInt("level"), 5);
    EXPECT_EQ(t.host().rawStore().getInt("level5"), 1);
}

}  // namespace shelltest
