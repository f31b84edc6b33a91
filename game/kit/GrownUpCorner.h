#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/GrownUpSettings.h"
#include "runtime/scene/Label.h"
#include "runtime/scene/Node.h"
#include "runtime/scene/Sprite.h"

namespace orv {

// The grown-ups' corner of the main menu: a small gear in the top-left corner, away from every
// button a child is drawn to, opens a gate that only a reader who can multiply passes; behind
// it, a card with the grown-ups' settings, a start-over behind a second question, the privacy
// page and the game's version.
//
// The gate asks two multiplications in a row, each of two numbers from 3 to 9 written in words
// ("seven times eight?"), answered on a number pad (up to two digits, a key that takes the last
// one back, OK). A wrong answer closes it, as do the close key and the back key. Its questions
// come from a generator of its own, seeded by the frame the gate first opens in, so a script
// replays the same questions and the game's own random draws are left alone.
//
// The screen hands it every touch first; while anything of the corner shows it takes them all.
class GrownUpCorner : public rt::Node {
public:
    static constexpr const char* kButtonPicture = "common/grownups.png";
    static constexpr const char* kCardPicture = "common/grownups-card.png";
    static constexpr const char* kKeyPicture = "common/grownups-key.png";
    static constexpr const char* kPillPicture = "common/grownups-pill.png";
    // Plain letters, tinted in the card's ink; the outlined ones for the white title.
    static constexpr const char* kFont = "gate/text.fnt";
    static constexpr const char* kTitleFont = "gate/label.fnt";
    static constexpr rt::Vec2 kButtonAt{44, 916};

    static constexpr int kQuestions = 2;
    static constexpr int kMaxDigits = 2;
    static constexpr int kLowestFactor = 3, kHighestFactor = 9;
    // The pad's keys: the ten digits by value, then these.
    static constexpr int kEraseKey = 10;
    static constexpr int kOkKey = 11;
    static constexpr int kKeys = 12;

    // The card's buttons.
    enum class Row { Music, Sounds, Hints, Gentle, Fit, StartOver, Privacy, Done };
    static constexpr int kRows = 8;

    // Confirm: the second, plainly worded question before progress is erased.
    enum class State { Closed, Gate, Card, Confirm };

    bool init();
    // True when the corner took the touch: the screen must not act on it.
    bool touch(rt::Vec2 world);
    // True when the corner was open and has closed.
    bool back();

    State state() const { return m_state; }
    bool open() const { return m_state != State::Closed; }

    const rt::Sprite* button() const { return m_button; }
    const rt::Sprite* key(int k) const { return m_keys[static_cast<std::size_t>(k)]; }
    const rt::Sprite* closeKey() const { return m_close; }
    const rt::Sprite* eraseButton() const { return m_erase; }
    const rt::Sprite* keepButton() const { return m_keep; }
    const rt::Sprite* row(Row r) const { return m_rows[static_cast<std::size_t>(r)]; }
    std::string rowValue(Row r) const;
    int question() const { return m_question; }
    int questionA() const { return m_a; }
    int questionB() const { return m_b; }
    std::string questionText() const;
    const std::string& typed() const { return m_typed; }
    const std::string& versionText() const;

    static const char* numberWord(int n);

private:
    void openGate();
    int drawFactor();
    void newQuestion();
    void pressKey(int k);
    void openCard();
    void close();
    void pressRow(Row r);
    void refreshCard();
    void refreshGate();
    rt::Sprite* addButton(rt::Node& parent, const char* picture, rt::Vec2 at, float scale = 1);
    rt::Label* addText(rt::Node& parent, const std::string& text, rt::Vec2 at, float scale,
                       rt::Color3B colour, const char* font = kFont);

    State m_state = State::Closed;
    rt::Sprite* m_button = nullptr;
    rt::Sprite* m_shade = nullptr;
    rt::Sprite* m_card = nullptr;
    rt::Label* m_title = nullptr;
    rt::Node* m_gate = nullptr;
    rt::Node* m_settings = nullptr;
    rt::Node* m_confirm = nullptr;
    rt::Sprite* m_erase = nullptr;
    rt::Sprite* m_keep = nullptr;
    rt::Label* m_progress = nullptr;
    rt::Label* m_questionLabel = nullptr;
    rt::Label* m_answer = nullptr;
    rt::Sprite* m_close = nullptr;
    std::vector<rt::Sprite*> m_keys;
    std::vector<rt::Sprite*> m_rows;
    std::vector<rt::Label*> m_rowLabels;
    rt::Label* m_version = nullptr;
    std::uint32_t m_seed = 1;
    bool m_seeded = false;
    int m_question = 0;
    int m_a = 0, m_b = 0;
    std::string m_typed;
};

}  // namespace orv
