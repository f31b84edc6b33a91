#pragma once

#include <string>

#include "ScriptRecorder.h"
#include "game/kit/ChaseScene.h"
#include "level3/ChaseTestSupport.h"

namespace e2e {

// Plays a chase from its start card to its end as a careful child would: taps start, then
// changes lane whenever something comes down the police vehicle's lane, until the chase has
// handed over to the next scene (or `maxSeconds` have passed).
inline void steerChase(GameTestHost& t, ScriptRecorder& rec, double maxSeconds = 50) {
    orv::ChaseScene* chase = t.layer<orv::ChaseScene>();
    if (chase == nullptr) return;
    rec.wait(1.1);
    rec.tap(chasetest::onSplash(chase->startCard().card(), chase->startButton->position()));
    const long end = t.host().frame() + std::lround(maxSeconds * 60);
    long idle = 0;
    while (t.host().frame() < end && t.layer<orv::ChaseScene>() == chase) {
        const int lane = chase->policeLane;
        if (chase->started() && chase->running && chase->rightButton->isVisible() &&
            chasetest::dangerAhead(chase, lane)) {
            rec.framesAlreadyRun(idle);
            idle = 0;
            const int to =
                lane == 2 ? 1 : (lane == 0 ? 1 : (chasetest::dangerAhead(chase, 2) ? 0 : 2));
            rec.tap(to > lane ? chasetest::kRightButton : chasetest::kLeftButton);
            rec.wait(0.2);
            continue;
        }
        // Quiet frames are written as one wait.
        t.host().stepFrames(1);
        ++idle;
        if (t.layer<orv::ChaseScene>() != chase) break;
    }
    rec.framesAlreadyRun(idle);
}

}  // namespace e2e
