#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/scene/Label.h"
#include "runtime/scene/Layer.h"
#include "runtime/scene/Menu.h"
#include "runtime/scene/NodeRef.h"
#include "runtime/scene/Sprite.h"

namespace orv {

// The question only a reader who can multiply answers, drawn by the game on every host: in front
// of the grown-ups' corner and of every link out of the game.
//
// It asks two multiplications in a row, each of two numbers from 3 to 9 written in words ("seven
// times eight?"), answered on a number pad (up to two digits, a key that takes the last one back,
// OK). A wrong answer closes it, as do the close key and the back key. Its questions come from a
// generator of its own, seeded by the frame it first opens in, so a script replays the same
// questions and the game's own random draws are left alone. A child tapping the pad at random
// gets through about once in 13,800 tries, and never more often than once in 7,200.
//
// While it is open it takes every touch it is handed. The corner hands it touches itself; a gate
// in front of a link hangs on the running scene (guardLink) and takes every touch and the back key
// there, the screen under it getting none.
class GrownUpGate : public rt::Layer {
public:
    static constexpr const char* kCardPicture = "common/grownups-card.png";
    static constexpr const char* kKeyPicture = "common/grownups-key.png";
    static constexpr const char* kPillPicture = "common/grownups-pill.png";
    // Plain letters, tinted in the card's ink; the outlined ones for the white title.
    static constexpr const char* kFont = "gate/text.fnt";
    static constexpr const char* kTitleFont = "gate/label.fnt";
    static constexpr rt::Vec2 kCardAt{320, 480};

    static constexpr int kQuestions = 2;
    static constexpr int kMaxDigits = 2;
    static constexpr int kLowestFactor = 3, kHighestFactor = 9;
    // The pad's keys: the ten digits by value, then these.
    static constexpr int kEraseKey = 10;
    static constexpr int kOkKey = 11;
    static constexpr int kKeys = 12;

    // Above the screen's layer and the hint hand.
    static constexpr int kOverScreenZ = 1000;

    // Told once per opening: true when both answers were right.
    using Answered = std::function<void(bool passed)>;

    bool init();
    void setAnswered(Answered answered) { m_answered = std::move(answered); }

    // Shows the first of the questions.
    void open();
    bool isOpen() const { return m_open; }
    // True when the gate took the touch (every touch, while it is open).
    bool touch(rt::Vec2 world);
    // True when the gate was open and has closed.
    bool back();

    // Hangs a gate on the running scene in front of a link out of the game; `passed` runs only
    // once both answers were right. While one is open a second is refused. Null when none opened.
    static GrownUpGate* guardLink(const std::string& what, std::function<void()> passed);
    // The link gate open on `scene`, if any.
    static GrownUpGate* openOn(const rt::Node& scene);

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    const rt::Sprite* key(int k) const { return m_keys[static_cast<std::size_t>(k)]; }
    const rt::Sprite* closeKey() const { return m_close; }
    const rt::Sprite* card() const { return m_card; }
    int question() const { return m_question; }
    int questionA() const { return m_a; }
    int questionB() const { return m_b; }
    std::string questionText() const;
    const std::string& typed() const { return m_typed; }

    static const char* numberWord(int n);

private:
    struct Quietened {
        rt::NodeRef<rt::Layer> layer;
        rt::NodeRef<rt::Menu> menu;
        bool touch = false, keypad = false, enabled = false;
    };

    int drawFactor();
    void newQuestion();
    void pressKey(int k);
    void shut(bool passed);
    void refresh();
    void quieten(rt::Node& node);
    void wakeScreen();
    void ask(const std::string& line) const;

    rt::Sprite* m_shade = nullptr;
    rt::Sprite* m_card = nullptr;
    rt::Label* m_progress = nullptr;
    rt::Label* m_questionLabel = nullptr;
    rt::Label* m_answer = nullptr;
    rt::Sprite* m_close = nullptr;
    std::vector<rt::Sprite*> m_keys;
    Answered m_answered;
    // A link's gate: what it opens, and the screen's receivers it keeps quiet while open.
    std::string m_link;
    std::vector<Quietened> m_quietened;
    std::uint32_t m_seed = 1;
    bool m_seeded = false;
    bool m_open = false;
    int m_question = 0;
    int m_a = 0, m_b = 0;
    std::string m_typed;
};

}  // namespace orv
