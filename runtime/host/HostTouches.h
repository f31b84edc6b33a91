#pragma once

#include <array>
#include <functional>
#include <map>

#include "runtime/base/Geometry.h"
#include "runtime/input/Touch.h"

namespace rt {

class Director;

// The touches a windowed host follows for the game: which platform finger is which of the game's
// touch ids, where each was last seen, and which ones the host keeps for itself (a press on its
// overlay or banner strip), so that the game hears nothing of the rest of those. Id 0 is the
// mouse; fingers get 1 and up. Points are view pixels, as Director::postTouch takes them.
class HostTouches {
public:
    static constexpr int kCount = 16;
    // Told of every phase the game was given, e.g. to record the session.
    using Observer = std::function<void(TouchPhase phase, int id, Vec2 view)>;

    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // The id of a platform finger; a new finger gets the lowest free one. -1 for a finger never
    // seen going down, or when more fingers are down than the game can follow.
    int idFor(long long finger, bool isNew);
    // The finger has lifted: its id may be given to the next one.
    void forget(long long finger);

    // A press that lands while the id is still down ends the old touch first, as a lost "up"
    // would have. `taken`: the host keeps this touch.
    void down(Director& director, int id, Vec2 view, bool taken);
    // A move to where the touch already is goes nowhere unless `evenIfStill`.
    void move(Director& director, int id, Vec2 view, bool evenIfStill = false);
    void up(Director& director, int id, Vec2 view);
    // The game's touches end where they are and the rest of each goes nowhere: the host is
    // leaving the foreground, or its overlay has taken over the screen.
    void endAll(Director& director);

    bool active(int id) const { return valid(id) && m_touches[static_cast<unsigned>(id)].active; }

private:
    struct State {
        bool active = false;
        bool taken = false;
        Vec2 last;
    };
    static bool valid(int id) { return id >= 0 && id < kCount; }
    void tell(TouchPhase phase, int id, Vec2 view) const;

    std::array<State, kCount> m_touches{};
    std::map<long long, int> m_fingers;
    Observer m_observer;
};

}  // namespace rt
