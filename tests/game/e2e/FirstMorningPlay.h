/*
 * Plays a new player's first session through touch input and writes the same inputs and waits into
 * the recorder's script. Each scene name is checked as the play reaches it, and a mismatch returns
 * at once with a message, so later steps can rely on the scene they need. Layer pointers are
 * fetched only after that check and used until the tap that leaves the scene. An empty result
 * means the level map was reached.
 */
#pragma once

#include <string>

#include "ScriptRecorder.h"
#include "game/kit/ExerciseScene.h"
#include "game/level1/AlarmScene.h"
#include "game/level1/CleaningScene.h"

namespace e2e {

// A first launch on a fresh store: consent, the main menu's play button, and the whole morning
// (alarm, bathroom, the three exercises) to the level map. Returns "" or the step that failed.
inline std::string playConsentAndLevel1(GameTestHost& t, ScriptRecorder& rec) {
    constexpr rt::Vec2 kAgree{432, 270};
    constexpr rt::Vec2 kPlay{99, 197};
    // The head, the face foam, where holding the brush puts it on the teeth, and the parked
    // shower's handle.
    constexpr rt::Vec2 kHead{405, 737};
    constexpr rt::Vec2 kFace{393, 741};
    constexpr rt::Vec2 kTeethGrip{500, 500};
    constexpr rt::Vec2 kShowerGrip{560, 450};
    constexpr rt::Vec2 kBottomLeft{137, 70};
    constexpr rt::Vec2 kBottomRight{464, 70};
    constexpr rt::Vec2 kPressButton{320, 61};

    // Small moves round a point, one a frame: a child scrubbing.
    auto rub = [&](rt::Vec2 centre, int n) {
        // Offsets alternate between (-4, -2) and (4, 2), so after the first move each one travels
        // (8, 4) and the finger never rests. At 60 frames a second, 125 moves last about 2.1
        // seconds.
        for (int i = 0; i < n; ++i) rec.move(centre + (i % 2 ? rt::Vec2{4, 2} : rt::Vec2{-4, -2}));
    };
    auto next = [&](orv::ExerciseScene* s) {
        rec.wait(0.35);
        // The button's position is relative to the popup, so it is converted before the tap.
        rec.tap(s->wellDonePopup->convertToWorldSpace(s->nextButton->position()));
    };

    rec.comment("first launch: consent, then play on the main menu");
    if (!rec.expectScene("GDPRScene")) return "no consent screen on a fresh store";
    rec.wait(0.8);
    rec.tap(kAgree);
    if (!rec.expectScene("MainScene")) return "agreeing did not open the main menu";
    rec.wait(10.0);
    rec.tap(kPlay);
    if (!rec.expectScene("AlarmScene")) return "play did not open the alarm";

    rec.comment("level 1: the alarm, the bathroom and the three exercises");
    rec.wait(1.0);
    auto* alarm = t.layer<orv::AlarmScene>();
    rec.tap(alarm->phoneSprite->convertToWorldSpace(alarm->stopButton->position()));
    if (!rec.expectScene("CleaningScene")) return "the alarm did not lead to the bathroom";
    auto* bath = t.layer<orv::CleaningScene>();
    rec.wait(2.05);
    rec.tap(bath->soapStand->position());
    // The tool's position is read after the tap on its stand, so the drag starts where the tool is
    // now.
    rec.down(bath->soapTool->position());
    rub(kHead, 125);
    rec.up(kHead);
    rec.wait(1.0);
    rec.down(kShowerGrip);
    rec.move(kHead);
    // The shower is held still over the head for 90 frames, where the other tools are rubbed.
    rec.wait(1.5);
    rec.move(kHead);
    rec.up(kHead);
    rec.tap(bath->combStand->position());
    rec.down(bath->combTool->position());
    rub(kHead, 125);
    rec.up(kHead);
    rec.tap(bath->brushStand->position());
    rec.wait(1.0);
    rec.down(bath->zoomBrush->position());
    rub(kTeethGrip, 200);
    rec.up(kTeethGrip);
    rec.wait(2.0);
    rec.tap(bath->towelStand->position());
    rec.down(bath->towelTool->position());
    rub(kFace, 125);
    rec.up(kFace);
    // The tasks above return no result of their own, so one that was missed shows up here.
    if (!bath->nextButton->isVisible()) return "the bathroom tasks did not finish";
    rec.tap(bath->nextButton->position());

    if (!rec.expectScene("PushingScene")) return "the bathroom did not lead to the press machine";
    auto* press = t.layer<orv::ExerciseScene>();
    rec.wait(3.6);
    for (int i = 0; i < 10; ++i) {
        rec.tap(kPressButton);
        rec.wait(0.25);
    }
    next(press);
    if (!rec.expectScene("CyclingScene")) return "the press machine did not lead to the bike";
    auto* bike = t.layer<orv::ExerciseScene>();
    rec.wait(3.6);
    // Left and right alternate with no wait between them, 20 taps in all.
    for (int i = 0; i < 10; ++i) {
        rec.tap(kBottomLeft);
        rec.tap(kBottomRight);
    }
    next(bike);
    if (!rec.expectScene("SideBend")) return "the bike did not lead to the side bends";
    auto* bends = t.layer<orv::ExerciseScene>();
    rec.wait(3.9);
    for (int i = 0; i < 20; ++i) {
        // Even turns tap left and odd ones right, starting on the left.
        rec.tap(i % 2 ? kBottomRight : kBottomLeft);
        rec.wait(0.15);
    }
    next(bends);
    if (!rec.expectScene("SelectionScene")) return "the side bends did not lead to the level map";
    return {};
}

}  // namespace e2e
