/*
 * Turns presses, moves and lifts into Began, Moved and Ended for the Director, then repeats each
 * one to the observer. Finger numbers and touch states are kept separately: idFor fills the finger
 * map, while down and up switch the slots, so a number stays reserved until forget is called as
 * well.
 */
#include "runtime/host/HostTouches.h"

#include "runtime/app/Director.h"

namespace rt {

int HostTouches::idFor(long long finger, bool isNew) {
    auto found = m_fingers.find(finger);
    if (found != m_fingers.end()) return found->second;
    if (!isNew) return -1;
    for (int id = 1; id < kCount; ++id) {
        // A number is free when its slot is inactive and no finger maps to it. With fingers on 1
        // and 3 and the other slots idle, a new finger gets 2.
        bool used = m_touches[static_cast<unsigned>(id)].active;
        for (const auto& [other, ours] : m_fingers) used = used || ours == id;
        if (!used) {
            m_fingers[finger] = id;
            return id;
        }
    }
    return -1;  // more fingers than the game can follow: the extra ones are ignored
}

void HostTouches::forget(long long finger) {
    m_fingers.erase(finger);
}

void HostTouches::tell(TouchPhase phase, int id, Vec2 view) const {
    if (m_observer) m_observer(phase, id, view);
}

void HostTouches::down(Director& director, int id, Vec2 view, bool taken) {
    if (!valid(id)) return;
    State& t = m_touches[static_cast<unsigned>(id)];
    if (t.active) up(director, id, t.last);
    t.active = true;
    t.taken = taken;
    t.last = view;
    if (taken) return;
    director.postTouch(TouchPhase::Began, id, view);
    tell(TouchPhase::Began, id, view);
}

void HostTouches::move(Director& director, int id, Vec2 view, bool evenIfStill) {
    if (!valid(id)) return;
    State& t = m_touches[static_cast<unsigned>(id)];
    if (!t.active || t.taken || (view == t.last && !evenIfStill)) return;
    t.last = view;
    director.postTouch(TouchPhase::Moved, id, view);
    tell(TouchPhase::Moved, id, view);
}

void HostTouches::up(Director& director, int id, Vec2 view) {
    if (!valid(id)) return;
    State& t = m_touches[static_cast<unsigned>(id)];
    if (!t.active) return;
    const bool taken = t.taken;
    // Reset before posting, so the slot already reads as inactive during the calls below; taken is
    // copied first because the reset wipes it.
    t = State{};
    if (taken) return;
    director.postTouch(TouchPhase::Ended, id, view);
    tell(TouchPhase::Ended, id, view);
}

void HostTouches::endAll(Director& director) {
    for (int id = 0; id < kCount; ++id) {
        State& t = m_touches[static_cast<unsigned>(id)];
        if (!t.active || t.taken) continue;
        director.postTouch(TouchPhase::Ended, id, t.last);
        tell(TouchPhase::Ended, id, t.last);
        // The slot stays active but taken, so later moves are dropped and the real lift clears it
        // without a second Ended.
        t.taken = true;
    }
}

}  // namespace rt
