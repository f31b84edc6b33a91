#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "game/kit/Countdown.h"
#include "game/kit/GameLayer.h"
#include "game/kit/WellDonePopup.h"

namespace orv {

// What the three home exercises share: the countdown before the controls appear, the counter at
// the top left, the blinking eyes, the breathing from the sixth repetition, the well-done popup
// with its replay and next buttons, and the back key that silences every effect before leaving.
// A concrete exercise builds its poses and controls, decides what counts as a repetition and
// names the scenes it leads to.
class ExerciseScene : public GameLayer {
public:
    // The countdown's steps; the last one hands over to gameStart 3.2 s after the first.
    void one() { m_countdown.one(); }
    void two() { m_countdown.two(); }
    void three() { m_countdown.three(); }
    void go() { m_countdown.go(); }
    // Brings in the controls and the counter; input starts when their pop ends.
    virtual void gameStart() = 0;
    // Replaces the number in the counter frame with the picture of `n`.
    void showscore(int n);
    // The popup has finished popping up: its buttons work from now on.
    void wellFun() { popupReady = true; }

    void onBackPressed() override;
    // The popup's next button once it works, else the exercise's own control.
    Hint nextHint() const override;

    // Where the two-button exercises put their left and right controls.
    static constexpr rt::Vec2 kLeftControlAt{137, 70};
    static constexpr rt::Vec2 kRightControlAt{464, 70};

    rt::Sprite* countdownImages[4] = {nullptr, nullptr, nullptr, nullptr};
    rt::Sprite* counterFrame = nullptr;
    rt::Sprite* counterDigit = nullptr;
    rt::Sprite* wellDonePopup = nullptr;
    rt::Sprite* replayButton = nullptr;
    rt::Sprite* nextButton = nullptr;
    bool popupReady = false;

protected:
    // The closed-eye patch and the front hair of one pose. The hair is drawn over the lid so a
    // blink never covers it.
    struct FaceRow {
        rt::Sprite* pose;
        const char* lidImage;
        rt::Vec2 lidAt;
        bool lidFlipped;
        const char* hairImage;
        rt::Vec2 hairAt;
        bool hairFlipped;
    };
    // Every lid first (each blinking, resting `openPause` seconds after it opens), then every
    // hair piece, all at z on their poses.
    void addFaceDetails(std::initializer_list<FaceRow> rows, int z, float openPause);

    // The left and right controls, at scale 0 until they pop in when the countdown ends.
    void addControlPair(rt::Sprite** left, const char* leftImage, rt::Sprite** right,
                        const char* rightImage);

    // The countdown pictures and the countdown itself (it starts when the scene is shown), the
    // counter at `counterAt` showing 0, hidden at scale 0, and the hidden popup.
    void addCountdownCounterAndPopup(rt::Vec2 counterAt);

    // Scale to 1.1, 0.9, 1.0 on the counter frame.
    void popCounter();

    // One more repetition: the count sound, the new count in the counter.
    void countRepetition(int& count);
    // The heavy breathing that accompanies the second half of the exercise; it has no handle
    // and ends when every effect stops.
    void startBreathing();
    // Silences everything (the breathing too), plays the fanfare and pops up the popup.
    void completeExercise();

    // The popup's buttons, when they are ready; true when the touch started a scene change.
    bool touchPopup(rt::Vec2 point);

    // The screens this exercise leads to, by their registered names, as every screen names
    // them: its own for the replay, the next one, and where the back key goes. Each is built
    // fresh at the moment it is left for.
    virtual const char* screenName() const = 0;
    virtual const char* nextName() const = 0;
    virtual Transition nextTransition() const { return Transition::Direct; }
    virtual bool nextClicks() const { return true; }
    virtual const char* backName() const { return "SelectionScene"; }
    // The control the child presses next, while the exercise runs.
    virtual Hint controlHint() const { return Hint::none(); }

private:
    Countdown m_countdown;
    WellDonePopup m_popup;
};

}  // namespace orv
