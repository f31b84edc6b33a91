#pragma once

#include <string>

#include "e2e/ChaseDriver.h"
#include "e2e/ScriptRecorder.h"

namespace e2e {

// The last level from the level map (level 5 open) back to the level map after the finale: the
// drive, the river rescue, the bike chase steered to its capture, the finale and its replay
// button. Returns "" or the step that went wrong.
inline std::string playLevel5(GameTestHost& t, ScriptRecorder& rec) {
    rec.comment("level 5: the river, the bike chase and the finale");
    rec.wait(1.0);
    rec.tap({365, 750});  // the level 5 button; the police car drives for 5 s
    rec.wait(5.1);
    if (!rec.expectScene("OldManRescueScene")) return "the river rescue did not open";
    rec.wait(2.0);
    rec.shot("level5-01-waving");
    rec.wait(4.3);  // the tools come at 6.2 s
    rec.down({217, 118});
    rec.move({300, 400});
    rec.move({394, 731});  // onto the man
    rec.up({394, 731});
    rec.wait(0.5);
    rec.shot("level5-02-holding");
    rec.tap({421, 118});  // the reel
    for (int turn = 1; turn <= 7; ++turn) {
        rec.tap({397, 312});
        rec.wait(0.6);
        if (turn == 3) rec.shot("level5-03-reeling");
    }
    rec.wait(0.1);
    rec.shot("level5-04-pulled-in");
    rec.tap({580, 781});  // next
    if (!rec.expectScene("PoliceBikeMinigame"))
        return "the next button did not open the bike chase";
    rec.wait(0.5);
    rec.shot("level5-05-bike-chase");
    steerChase(t, rec);
    if (!rec.expectScene("LastScene")) return "the bike chase did not end in the finale";
    rec.wait(2.5);
    rec.shot("level5-06-finale");
    rec.wait(2.0);
    rec.tap({580, 780});  // replay
    if (!rec.expectScene("SelectionScene")) return "replay did not open the level map";
    rec.wait(1.0);
    rec.shot("level5-07-map");
    return {};
}

}  // namespace e2e
