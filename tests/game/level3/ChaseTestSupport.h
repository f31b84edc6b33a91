#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameTestHost.h"
#include "game/kit/ChaseScene.h"
#include "game/kit/GameRandom.h"
#include "game/level3/PoliceCarMinigame.h"
#include "shell/ShellTestSupport.h"

namespace chasetest {

// The handles of looping effects the log shows started and not yet stopped.
inline std::vector<long> loopsPlaying(const std::vector<std::string>& events) {
    std::vector<long> playing;
    for (const std::string& line : events) {
        if (line.find("\"event\":\"effect\"") == std::string::npos) continue;
        if (line.find("\"action\":\"stop_all\"") != std::string::npos) {
            playing.clear();
        } else if (line.find("\"action\":\"play\"") != std::string::npos &&
                   line.find("\"loop\":true") != std::string::npos) {
            playing.push_back(shelltest::field(line, "handle"));
        } else if (line.find("\"action\":\"stop\"") != std::string::npos) {
            const long h = shelltest::field(line, "handle");
            playing.erase(std::remove(playing.begin(), playing.end(), h), playing.end());
        }
    }
    return playing;
}

constexpr rt::Vec2 kLeftButton{79, 77};
constexpr rt::Vec2 kRightButton{551, 76};

// Where a button on a splash is on screen (the splash at full size).
inline rt::Vec2 onSplash(const rt::Sprite* splash, rt::Vec2 local) {
    return {splash->position().x - splash->contentSize().width / 2 + local.x,
            splash->position().y - splash->contentSize().height / 2 + local.y};
}

// Taps the start button once the start card has grown in.
inline void start(GameTestHost& t, orv::ChaseScene* chase) {
    t.host().advance(1.1);
    const rt::Vec2 at = onSplash(chase->startCard().card(), chase->startButton->position());
    t.host().tap(at.x, at.y);
}

// An obstacle in the police car's lane, close enough ahead that it is time to get out of the way.
inline bool dangerAhead(const orv::ChaseScene* chase, int lane) {
    const float x = chase->policeLanePoints[static_cast<std::size_t>(lane)].x;
    for (const rt::Sprite* o : chase->obstacles) {
        if (!o->isVisible() || o->position().x != x) continue;
        const float ahead = o->position().y - chase->policeCar->position().y;
        if (ahead > -150 && ahead < 560) return true;
    }
    return false;
}

// A careful driver: steps frame by frame and, when an obstacle comes down its lane, taps the
// button towards a clear lane. Stops after `frames` frames or when the scene is no longer
// `chase`. Returns the frames at which it tapped and the buttons it tapped.
struct Tap {
    long frame;
    rt::Vec2 at;
};
inline std::vector<Tap> driveSafely(GameTestHost& t, orv::ChaseScene* chase, long frames) {
    std::vector<Tap> taps;
    const long end = t.host().frame() + frames;
    while (t.host().frame() < end && t.layer<orv::ChaseScene>() == chase) {
        const int lane = chase->policeLane;
        if (chase->started() && chase->running && chase->rightButton->isVisible() &&
            dangerAhead(chase, lane)) {
            const int to = lane == 2 ? 1 : (lane == 0 ? 1 : (dangerAhead(chase, 2) ? 0 : 2));
            const rt::Vec2 at = to > lane ? kRightButton : kLeftButton;
            taps.push_back({t.host().frame(), at});
            t.host().tap(at.x, at.y);
            t.host().advance(0.2);
            continue;
        }
        t.host().stepFrames(1);
    }
    return taps;
}

}  // namespace chasetest
