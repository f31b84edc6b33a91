#pragma once

#include <string>
#include <vector>

#include "game/kit/GrownUpGate.h"
#include "game/kit/GrownUpSettings.h"
#include "runtime/scene/Label.h"
#include "runtime/scene/Node.h"
#include "runtime/scene/Sprite.h"

namespace orv {

// The grown-ups' corner of the main menu: a small gear in the top-left corner, away from every
// button a child is drawn to, opens the grown-ups' gate; behind it, a card with the grown-ups'
// settings, a start-over behind a second question, the privacy page and the game's version.
// The corner keeps one gate, so its questions follow from the frame it first opened in.
//
// The screen hands it every touch first; while anything of the corner shows it takes them all.
class GrownUpCorner : public rt::Node {
public:
    static constexpr const char* kButtonPicture = "common/grownups.png";
    static constexpr const char* kCardPicture = GrownUpGate::kCardPicture;
    static constexpr const char* kKeyPicture = GrownUpGate::kKeyPicture;
    static constexpr const char* kPillPicture = GrownUpGate::kPillPicture;
    static constexpr const char* kFont = GrownUpGate::kFont;
    static constexpr const char* kTitleFont = GrownUpGate::kTitleFont;
    static constexpr rt::Vec2 kButtonAt{44, 916};

    // The card's buttons.
    enum class Row { Music, Sounds, Hints, Gentle, Fit, StartOver, Privacy, Done };
    static constexpr int kRows = 8;

    // Confirm: the second, plainly worded question before progress is erased.
    enum class State { Closed, Gate, Card, Confirm };

    bool init();
    // While the card shows, it follows changes made elsewhere (a host's mute button).
    void update(float dt) override;
    // True when the corner took the touch: the screen must not act on it.
    bool touch(rt::Vec2 world);
    // True when the corner was open and has closed.
    bool back();

    State state() const { return m_state; }
    bool open() const { return m_state != State::Closed; }

    const rt::Sprite* button() const { return m_button; }
    const GrownUpGate& gate() const { return *m_gate; }
    // The card's close key (the gate has its own, in the same place).
    const rt::Sprite* closeKey() const { return m_close; }
    const rt::Sprite* eraseButton() const { return m_erase; }
    const rt::Sprite* keepButton() const { return m_keep; }
    const rt::Sprite* row(Row r) const { return m_rows[static_cast<std::size_t>(r)]; }
    std::string rowValue(Row r) const;
    const std::string& versionText() const;

private:
    void openGate();
    void openCard();
    void close();
    void pressRow(Row r);
    void refreshCard();
    rt::Sprite* addButton(rt::Node& parent, const char* picture, rt::Vec2 at, float scale = 1);
    rt::Label* addText(rt::Node& parent, const std::string& text, rt::Vec2 at, float scale,
                       rt::Color3B colour, const char* font = kFont);

    State m_state = State::Closed;
    rt::Sprite* m_button = nullptr;
    rt::Sprite* m_shade = nullptr;
    rt::Sprite* m_card = nullptr;
    rt::Label* m_title = nullptr;
    GrownUpGate* m_gate = nullptr;
    rt::Node* m_settings = nullptr;
    rt::Node* m_confirm = nullptr;
    rt::Sprite* m_erase = nullptr;
    rt::Sprite* m_keep = nullptr;
    rt::Sprite* m_close = nullptr;
    std::vector<rt::Sprite*> m_rows;
    std::vector<rt::Label*> m_rowLabels;
    rt::Label* m_version = nullptr;
    GrownUpSettings m_shown;
};

}  // namespace orv
