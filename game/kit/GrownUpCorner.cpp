/*
 * Runs the grown-ups' corner as a machine of four states, with m_state deciding what a touch or
 * the back key does. init builds the whole tree once, and later calls only show, hide, recolour or
 * relabel it, so init must succeed before anything else is called. Touching the button opens the
 * gate, whose call-back leads to the card or back to Closed. Setting values live in
 * GrownUpSettings and are read afresh for each use; m_shown only remembers what the card last
 * displayed.
 */
#include "game/kit/GrownUpCorner.h"

#include "game/app/HostBridge.h"
#include "game/app/Settings.h"
#include "game/kit/GameLayer.h"
#include "game/kit/Progress.h"
#include "runtime/app/Director.h"
#include "runtime/services/Audio.h"

namespace orv {

namespace {

constexpr rt::Vec2 kCardAt{320, 480};
constexpr rt::Color3B kInk{0x1F, 0x3A, 0x68};
constexpr rt::Color3B kWhite{0xFF, 0xFF, 0xFF};
constexpr rt::Color3B kKeyFill{0xDD, 0xEB, 0xFF};
constexpr rt::Color3B kOnFill{0x7C, 0xC6, 0x6B};
constexpr rt::Color3B kOffFill{0xC8, 0xC8, 0xC8};
constexpr rt::Color3B kLinkFill{0xFF, 0xD8, 0x4D};
constexpr rt::Color3B kEraseFill{0xF0, 0x8A, 0x7E};
constexpr std::uint8_t kShadeOpacity = 150;

// In the order of Row, so a new setting needs its name at the same index. The last three are empty
// because those buttons carry their caption on the pill and init adds no name beside them.
constexpr const char* kRowNames[GrownUpCorner::kRows] = {"Music",  "Sounds", "Hints", "Gentle play",
                                                         "Screen", "",       "",      ""};

void click() {
    rt::director().audio().playEffect("sounds/click.mp3");
}

}  // namespace

bool GrownUpCorner::init() {
    m_button = addButton(*this, kButtonPicture, kButtonAt);
    // Without this, update would not run and the open card would miss settings changed elsewhere.
    scheduleUpdate();

    const rt::Size window = rt::director().winSize();
    auto shade = rt::Sprite::createUntextured({0, 0, window.width, window.height});
    shade->setAnchorPoint({0, 0});
    shade->setColor({0, 0, 0});
    shade->setOpacity(kShadeOpacity);
    shade->setVisible(false);
    // The button and the shade share z 1, and the shade is added later, so it draws over the
    // button. The card at 2 and the gate at 3 lie above both.
    m_shade = addChild(std::move(shade), 1);

    auto card = rt::Sprite::create(kCardPicture);
    card->setPosition(kCardAt);
    card->setVisible(false);
    m_card = addChild(std::move(card), 2);
    m_title = addText(*m_card, "", {270, 792}, 0.5f, kWhite, GrownUpCorner::kTitleFont);
    m_close = addButton(*m_card, kKeyPicture, {548, 792}, 0.6f);
    m_close->setColor(kKeyFill);
    addText(*m_close, "\xC3\x97", {60, 45}, 0.9f, kInk);  // the times sign, as a close cross

    // The settings and the erase question are two plain nodes on the same card, so a single
    // setVisible on each swaps whole pages. The title and close key belong to the card and stay
    // for both.
    auto settings = std::make_unique<rt::Node>();
    m_settings = m_card->addChild(std::move(settings), 1);
    for (int r = 0; r < kRows; ++r) {
        const Row row = static_cast<Row>(r);
        // The five setting rows step down by 92: Music at 680, Sounds at 588, and so on to Fit at
        // 312. The last three buttons get fixed places below them.
        rt::Vec2 at{430, 680.0f - 92.0f * static_cast<float>(r)};
        if (row == Row::StartOver) at = {300, 225};
        if (row == Row::Privacy) at = {160, 135};
        if (row == Row::Done) at = {440, 135};
        if (r < static_cast<int>(Row::StartOver)) {
            rt::Label* name = addText(*m_settings, kRowNames[r], {40, at.y}, 0.5f, kInk);
            // Anchored at the left edge, so names of different lengths begin on one line.
            name->setAnchorPoint({0, 0.5f});
        }
        rt::Sprite* pill = addButton(*m_settings, kPillPicture, at);
        // Left empty until refreshCard fills it. Labels and pills are pushed in the same pass, so
        // one Row index fits both vectors.
        m_rowLabels.push_back(addText(*pill, "", {120, 40}, 0.42f, kInk));
        m_rows.push_back(pill);
    }
    m_version = addText(*m_settings, std::string("Version ") + settings::kGameVersion, {300, 55},
                        0.4f, kInk);

    auto confirm = std::make_unique<rt::Node>();
    m_confirm = m_card->addChild(std::move(confirm), 1);
    const char* const lines[] = {"Start over from level 1?", "The progress on the map",
                                 "is erased for good.", "Consent and settings stay."};
    for (int i = 0; i < 4; ++i)
        addText(*m_confirm, lines[i], {300, 660.0f - 60.0f * static_cast<float>(i)},
                i == 0 ? 0.6f : 0.45f, kInk);
    m_erase = addButton(*m_confirm, kPillPicture, {300, 340});
    m_erase->setColor(kEraseFill);
    addText(*m_erase, "YES, ERASE", {120, 40}, 0.45f, kInk);
    m_keep = addButton(*m_confirm, kPillPicture, {300, 230});
    m_keep->setColor(kOnFill);
    addText(*m_keep, "NO, KEEP IT", {120, 40}, 0.45f, kInk);

    auto gate = std::make_unique<GrownUpGate>();
    if (!gate->init()) return false;
    m_gate = addChild(std::move(gate), 3);
    // The gate state ends only through this call-back, whether the gate was passed, failed or
    // closed.
    m_gate->setAnswered([this](bool passed) {
        if (passed)
            openCard();
        else
            close();
    });
    return true;
}

// The parent takes ownership; the returned pointer is a plain view, good only while the node stays
// in the tree.
rt::Sprite* GrownUpCorner::addButton(rt::Node& parent, const char* picture, rt::Vec2 at,
                                     float scale) {
    auto sprite = rt::Sprite::create(picture);
    sprite->setPosition(at);
    sprite->setScale(scale);
    return parent.addChild(std::move(sprite), 1);
}

rt::Label* GrownUpCorner::addText(rt::Node& parent, const std::string& text, rt::Vec2 at,
                                  float scale, rt::Color3B colour, const char* font) {
    auto label = rt::Label::createWithBMFont(font, text);
    label->setPosition(at);
    label->setScale(scale);
    label->setColor(colour);
    return parent.addChild(std::move(label), 2);
}

bool GrownUpCorner::touch(rt::Vec2 world) {
    // hitTest ignores visibility, so this switch is what keeps the buttons of a hidden page from
    // answering.
    switch (m_state) {
        case State::Closed:
            if (!GameLayer::hitTest(m_button, world)) return false;
            click();
            openGate();
            return true;
        case State::Gate:
            m_gate->touch(world);
            return true;
        case State::Card:
            if (GameLayer::hitTest(m_close, world)) {
                click();
                close();
                return true;
            }
            for (int r = 0; r < kRows; ++r)
                if (GameLayer::hitTest(m_rows[static_cast<std::size_t>(r)], world)) {
                    click();
                    pressRow(static_cast<Row>(r));
                    return true;
                }
            // A touch that hits no button is still taken, so it cannot reach the menu behind the
            // card.
            return true;
        // The close key counts as a no here: it goes back to the card with the progress kept. A
        // touch elsewhere leaves the question standing.
        case State::Confirm:
            if (GameLayer::hitTest(m_erase, world)) {
                click();
                Progress::startOver();
                openCard();
            } else if (GameLayer::hitTest(m_keep, world) || GameLayer::hitTest(m_close, world)) {
                click();
                openCard();
            }
            return true;
    }
    return false;
}

// Also true when it only steps back from the question to the card, so the corner may still be open
// afterwards.
bool GrownUpCorner::back() {
    if (!open()) return false;
    // Back from the question keeps the progress and returns to the card.
    if (m_state == State::Gate)
        m_gate->back();
    else if (m_state == State::Confirm)
        openCard();
    else
        close();
    return true;
}

// The corner's own shade and card stay hidden meanwhile, since the gate brings its own.
void GrownUpCorner::openGate() {
    m_state = State::Gate;
    m_gate->open();
}

// Reached from the gate and from either answer to the erase question, so it sets both pages
// explicitly instead of assuming which one was showing.
void GrownUpCorner::openCard() {
    m_state = State::Card;
    m_title->setString("FOR GROWN-UPS");
    m_shade->setVisible(true);
    m_card->setVisible(true);
    m_settings->setVisible(true);
    m_confirm->setVisible(false);
    refreshCard();
}

void GrownUpCorner::close() {
    m_state = State::Closed;
    m_shade->setVisible(false);
    m_card->setVisible(false);
}

std::string GrownUpCorner::rowValue(Row r) const {
    const GrownUpSettings s = GrownUpSettings::current();
    const auto onOff = [](bool on) { return std::string(on ? "ON" : "OFF"); };
    switch (r) {
        case Row::Music:
            return onOff(s.music);
        case Row::Sounds:
            return onOff(s.sounds);
        case Row::Hints:
            return onOff(s.hints);
        case Row::Gentle:
            return onOff(s.gentle);
        case Row::Fit:
            return s.fit == ScreenFit::Stretch ? "STRETCH" : "KEEP SHAPE";
        case Row::StartOver:
            return "START OVER";
        case Row::Privacy:
            return "PRIVACY";
        case Row::Done:
            return "DONE";
    }
    return {};
}

void GrownUpCorner::update(float /*dt*/) {
    // Checked only on the card: a change made during the question is picked up when openCard
    // refreshes on the way back.
    if (m_state == State::Card && GrownUpSettings::current() != m_shown) refreshCard();
}

void GrownUpCorner::refreshCard() {
    const GrownUpSettings s = GrownUpSettings::current();
    m_shown = s;
    // Holds the first four rows in Row order, which is why the loop reads it only for r below 4.
    // Fit is a choice between two modes, not a switch, so it keeps the neutral fill.
    const bool on[] = {s.music, s.sounds, s.hints, s.gentle};
    for (int r = 0; r < kRows; ++r) {
        const Row row = static_cast<Row>(r);
        m_rowLabels[static_cast<std::size_t>(r)]->setString(rowValue(row));
        rt::Color3B fill = kKeyFill;
        if (r < 4) fill = on[r] ? kOnFill : kOffFill;
        if (row == Row::StartOver) fill = kEraseFill;
        if (row == Row::Privacy) fill = kLinkFill;
        if (row == Row::Done) fill = kOnFill;
        m_rows[static_cast<std::size_t>(r)]->setColor(fill);
    }
}

const std::string& GrownUpCorner::versionText() const {
    return m_version->string();
}

void GrownUpCorner::pressRow(Row r) {
    // Toggles start from the settings in force, not from m_shown, so a press flips the real value
    // even if it changed since the last refresh.
    const GrownUpSettings s = GrownUpSettings::current();
    switch (r) {
        case Row::Music:
            GrownUpSettings::setMusic(!s.music);
            break;
        case Row::Sounds:
            GrownUpSettings::setSounds(!s.sounds);
            break;
        case Row::Hints:
            GrownUpSettings::setHints(!s.hints);
            break;
        case Row::Gentle:
            GrownUpSettings::setGentle(!s.gentle);
            break;
        case Row::Fit:
            GrownUpSettings::setFit(s.fit == ScreenFit::Stretch ? ScreenFit::KeepProportions
                                                                : ScreenFit::Stretch);
            break;
        case Row::StartOver:
            // Nothing is erased yet; that takes a touch on the erase button in the Confirm state.
            // Like Done, this row returns early, because the settings page is no longer showing
            // and needs no refresh.
            m_state = State::Confirm;
            m_settings->setVisible(false);
            m_confirm->setVisible(true);
            return;
        case Row::Privacy:
            host::openPrivacyPage(1);
            break;
        case Row::Done:
            close();
            return;
    }
    refreshCard();
}

}  // namespace orv
