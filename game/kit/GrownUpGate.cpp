#include "game/kit/GrownUpGate.h"

#include "game/kit/GameLayer.h"
#include "runtime/app/Director.h"
#include "runtime/scene/Scene.h"
#include "runtime/services/Audio.h"
#include "runtime/services/Log.h"

namespace orv {

namespace {

constexpr rt::Color3B kInk{0x1F, 0x3A, 0x68};
constexpr rt::Color3B kWhite{0xFF, 0xFF, 0xFF};
constexpr rt::Color3B kKeyFill{0xDD, 0xEB, 0xFF};
constexpr rt::Color3B kOkFill{0x7C, 0xC6, 0x6B};
constexpr std::uint8_t kShadeOpacity = 150;

// The pad in the card's space: three columns, four rows, the erase key left of 0 and OK right.
rt::Vec2 keyAt(int key) {
    int column = 0, line = 0;
    if (key >= 1 && key <= 9) {
        column = (key - 1) % 3;
        line = (key - 1) / 3;
    } else {
        line = 3;
        column = key == GrownUpGate::kEraseKey ? 0 : key == 0 ? 1 : 2;
    }
    return {150.0f + 150.0f * static_cast<float>(column),
            470.0f - 108.0f * static_cast<float>(line)};
}

const char* keyText(int key) {
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (key == GrownUpGate::kEraseKey) return "\xE2\x86\x90";  // the left arrow
    if (key == GrownUpGate::kOkKey) return "OK";
    return kDigits[key];
}

void click() {
    rt::director().audio().playEffect("sounds/click.mp3");
}

rt::Sprite* addButton(rt::Node& parent, const char* picture, rt::Vec2 at, float scale = 1) {
    auto sprite = rt::Sprite::create(picture);
    sprite->setPosition(at);
    sprite->setScale(scale);
    return parent.addChild(std::move(sprite), 1);
}

rt::Label* addText(rt::Node& parent, const std::string& text, rt::Vec2 at, float scale,
                   rt::Color3B colour, const char* font = GrownUpGate::kFont) {
    auto label = rt::Label::createWithBMFont(font, text);
    label->setPosition(at);
    label->setScale(scale);
    label->setColor(colour);
    return parent.addChild(std::move(label), 2);
}

}  // namespace

const char* GrownUpGate::numberWord(int n) {
    static const char* const kWords[] = {"zero", "one", "two",   "three", "four",
                                         "five", "six", "seven", "eight", "nine"};
    return n >= 0 && n <= 9 ? kWords[n] : "";
}

bool GrownUpGate::init() {
    const rt::Size window = rt::director().winSize();
    auto shade = rt::Sprite::createUntextured({0, 0, window.width, window.height});
    shade->setAnchorPoint({0, 0});
    shade->setColor({0, 0, 0});
    shade->setOpacity(kShadeOpacity);
    m_shade = addChild(std::move(shade), 1);

    auto card = rt::Sprite::create(kCardPicture);
    card->setPosition(kCardAt);
    m_card = addChild(std::move(card), 2);
    addText(*m_card, "GROWN-UPS ONLY", {270, 792}, 0.5f, kWhite, kTitleFont);
    m_close = addButton(*m_card, kKeyPicture, {548, 792}, 0.6f);
    m_close->setColor(kKeyFill);
    addText(*m_close, "\xC3\x97", {60, 45}, 0.9f, kInk);  // the times sign, as a close cross

    m_progress = addText(*m_card, "", {300, 710}, 0.45f, kInk);
    m_questionLabel = addText(*m_card, "", {300, 648}, 0.65f, kInk);
    rt::Sprite* answerBox = addButton(*m_card, kPillPicture, {300, 572});
    answerBox->setColor(kKeyFill);
    m_answer = addText(*answerBox, "", {120, 40}, 0.8f, kInk);
    for (int k = 0; k < kKeys; ++k) {
        rt::Sprite* key = addButton(*m_card, kKeyPicture, keyAt(k));
        key->setColor(k == kOkKey ? kOkFill : kKeyFill);
        addText(*key, keyText(k), {60, 45}, 0.75f, kInk);
        m_keys.push_back(key);
    }
    setVisible(false);
    return true;
}

void GrownUpGate::open() {
    // Seeded once, by the frame the gate first opens in: that varies with every person and is
    // the same in every replay. Spread over the generator's whole range, since a seed as small
    // as a frame count would make the first factor a three.
    if (!m_seeded) {
        const std::uint64_t mixed = (rt::director().frameCount() + 1u) * 2654435761u;
        m_seed = static_cast<std::uint32_t>(mixed % 2147483646u) + 1u;
        m_seeded = true;
    }
    m_question = 0;
    newQuestion();
    m_open = true;
    setVisible(true);
    refresh();
}

// The minimal standard generator, written out so every host's library draws the same numbers;
// a factor is taken from the draw's high end, where it is evenly spread.
int GrownUpGate::drawFactor() {
    m_seed =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_seed) * 48271u) % 2147483647u);
    const std::uint64_t span = kHighestFactor - kLowestFactor + 1;
    return kLowestFactor + static_cast<int>(span * (m_seed - 1) / 2147483646u);
}

// The second question never has the first one's product, so the one single-digit answer
// (three times three), the easiest to hit at random, is asked at most once.
void GrownUpGate::newQuestion() {
    const int before = m_question > 0 ? m_a * m_b : 0;
    do {
        m_a = drawFactor();
        m_b = drawFactor();
    } while (m_a * m_b == before);
    m_typed.clear();
}

std::string GrownUpGate::questionText() const {
    return std::string(numberWord(m_a)) + " times " + numberWord(m_b) + "?";
}

bool GrownUpGate::touch(rt::Vec2 world) {
    if (!m_open) return false;
    if (GameLayer::hitTest(m_close, world)) {
        click();
        shut(false);
        return true;
    }
    for (int k = 0; k < kKeys; ++k)
        if (GameLayer::hitTest(m_keys[static_cast<std::size_t>(k)], world)) {
            click();
            pressKey(k);
            return true;
        }
    // Everywhere else belongs to the gate too while it is open.
    return true;
}

bool GrownUpGate::back() {
    if (!m_open) return false;
    shut(false);
    return true;
}

void GrownUpGate::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    touch(GameLayer::touchPoint(touches));
}

void GrownUpGate::onBackPressed() {
    back();
}

void GrownUpGate::pressKey(int k) {
    if (k >= 0 && k <= 9) {
        if (static_cast<int>(m_typed.size()) < kMaxDigits)
            m_typed.push_back(static_cast<char>('0' + k));
    } else if (k == kEraseKey) {
        if (!m_typed.empty()) m_typed.pop_back();
    } else if (k == kOkKey && !m_typed.empty()) {
        // OK with nothing typed is a slip, not an answer. Compared as written, so "09" is not
        // nine: a leading zero would be one more way in.
        if (m_typed != std::to_string(m_a * m_b)) {
            shut(false);
            return;
        }
        if (++m_question == kQuestions) {
            shut(true);
            return;
        }
        newQuestion();
    }
    refresh();
}

void GrownUpGate::refresh() {
    const std::string progress =
        "Question " + std::to_string(m_question + 1) + " of " + std::to_string(kQuestions);
    if (m_progress->string() != progress || m_questionLabel->string() != questionText())
        ask(progress + ": " + questionText());
    m_progress->setString(progress);
    m_questionLabel->setString(questionText());
    m_answer->setString(m_typed);
}

// A link's gate says in the log what it asks, as the screen shows it, so a test that sees only
// the log (a browser's) can answer it as a grown-up would. The corner's gate keeps quiet: its
// screen's log stays as it was.
void GrownUpGate::ask(const std::string& line) const {
    if (!m_link.empty()) rt::director().log().info("grown-ups' gate asks " + line);
}

void GrownUpGate::shut(bool passed) {
    m_open = false;
    m_typed.clear();
    setVisible(false);
    if (!m_link.empty()) {
        rt::director().log().info(passed ? "grown-ups' gate passed; opening " + m_link
                                         : "grown-ups' gate closed; not opening " + m_link);
        wakeScreen();
        // Gone at the end of the frame; the call-back below may still run in it.
        removeFromParent();
    }
    // Taken out first: the call-back may open the gate again.
    const Answered answered = m_answered;
    if (answered) answered(passed);
}

GrownUpGate* GrownUpGate::openOn(const rt::Node& scene) {
    for (const auto& child : scene.children()) {
        auto* gate = dynamic_cast<GrownUpGate*>(child.get());
        if (gate != nullptr && !gate->m_link.empty() && gate->m_open) return gate;
    }
    return nullptr;
}

GrownUpGate* GrownUpGate::guardLink(const std::string& what, std::function<void()> passed) {
    rt::Scene* scene = rt::director().runningScene();
    if (scene == nullptr) {
        rt::director().log().warning("no screen to ask the grown-ups' gate on; not opening " +
                                     what);
        return nullptr;
    }
    if (openOn(*scene) != nullptr) {
        // The page the grown-up is being asked about stays the one asked for first.
        rt::director().log().info("grown-ups' gate already open; not opening " + what);
        return nullptr;
    }
    auto made = std::make_unique<GrownUpGate>();
    if (!made->init()) return nullptr;
    made->m_link = what;
    // The grown-up is told what the answers are for: the corner's gate opens the card it is on.
    addText(*made->m_card, "Two right answers open the page.", {300, 70}, 0.4f, kInk);
    GrownUpGate* gate = scene->addChild(std::move(made), kOverScreenZ);
    // Only the gate hears the screen now; the receivers are turned back on when it answers.
    // Left while it is open, the screen goes with the gate and nothing is turned back on.
    for (const auto& child : scene->children())
        if (child.get() != gate) gate->quieten(*child);
    gate->setTouchEnabled(true);
    gate->setKeypadEnabled(true);
    gate->setAnswered([passed = std::move(passed)](bool ok) {
        if (ok && passed) passed();
    });
    gate->open();
    return gate;
}

void GrownUpGate::quieten(rt::Node& node) {
    if (rt::Layer* layer = node.asLayer()) {
        if (layer->isTouchEnabled() || layer->isKeypadEnabled()) {
            m_quietened.push_back(
                {layer, {}, layer->isTouchEnabled(), layer->isKeypadEnabled(), false});
            layer->setTouchEnabled(false);
            layer->setKeypadEnabled(false);
        }
    } else if (rt::Menu* menu = node.asMenu()) {
        // A finger already on one of its items would otherwise press it under the gate.
        menu->touchCancelled();
        if (menu->isEnabled()) {
            m_quietened.push_back({{}, menu, false, false, true});
            menu->setEnabled(false);
        }
    }
    for (const auto& child : node.children()) quieten(*child);
}

void GrownUpGate::wakeScreen() {
    for (const Quietened& q : m_quietened) {
        if (rt::Layer* layer = q.layer.get()) {
            // A screen that set off while the gate was open keeps its input off.
            auto* screen = dynamic_cast<GameLayer*>(layer);
            if (screen != nullptr && screen->isLeaving()) continue;
            layer->setTouchEnabled(q.touch);
            layer->setKeypadEnabled(q.keypad);
        }
        if (rt::Menu* menu = q.menu.get()) menu->setEnabled(q.enabled);
    }
    m_quietened.clear();
}

}  // namespace orv
