#include "Overlay.h"

#include <algorithm>
#include <cmath>

#include "PixelFont.h"

namespace hosts {

namespace {
// The advertisement stand-ins: deliberately plain, so nobody takes them for the game.
constexpr rt::Color4B kInk{255, 255, 255, 255};
constexpr rt::Color4B kAdBack{60, 60, 70, 220};
constexpr rt::Color4B kAdEdge{250, 200, 40, 255};

// The game's own colours: its cards, outlines and buttons.
constexpr rt::Color4B kShade{16, 12, 32, 165};
constexpr rt::Color4B kBrown{59, 42, 32, 255};
constexpr rt::Color4B kShadow{59, 42, 32, 64};
constexpr rt::Color4B kWhite{255, 255, 255, 255};
constexpr rt::Color4B kHighlight{255, 255, 255, 120};
constexpr rt::Color4B kBlue{46, 111, 216, 255};
constexpr rt::Color4B kNavy{31, 58, 104, 255};
constexpr rt::Color4B kSoftNavy{107, 127, 163, 255};
constexpr rt::Color4B kAnswerFill{238, 244, 255, 255};
constexpr rt::Color4B kPlaceholder{185, 196, 220, 255};
constexpr rt::Color4B kGreen{124, 198, 107, 255};
constexpr rt::Color4B kRed{232, 72, 63, 255};
constexpr rt::Color4B kYellow{255, 211, 78, 255};

// The gate's card is designed 560 x 830 units and scaled to fit the window.
constexpr float kCardW = 560, kCardH = 830;
constexpr float kHeaderH = 100;
constexpr float kKeyW = 140, kKeyH = 78, kKeyGapX = 16, kKeyGapY = 14, kKeysTop = 366;

void pixelText(std::vector<OverlayQuad>& out, const std::string& s, int centerX, int y, int scale,
               rt::Color4B color) {
    const int x = centerX - PixelFont::textWidth(s, scale) / 2;
    PixelFont::layout(s, x, y, scale, [&](int px, int py, int size) {
        out.push_back(OverlayQuad::solid(static_cast<float>(px), static_cast<float>(py),
                                         static_cast<float>(size), static_cast<float>(size),
                                         color));
    });
}

void flat(std::vector<OverlayQuad>& out, int x, int y, int w, int h, rt::Color4B color) {
    out.push_back(OverlayQuad::solid(static_cast<float>(x), static_cast<float>(y),
                                     static_cast<float>(w), static_cast<float>(h), color));
}

void frame(std::vector<OverlayQuad>& out, int x, int y, int w, int h, int thickness,
           rt::Color4B color) {
    flat(out, x, y, w, thickness, color);
    flat(out, x, y + h - thickness, w, thickness, color);
    flat(out, x, y, thickness, h, color);
    flat(out, x + w - thickness, y, thickness, h, color);
}

// The keys' order on the pad, row by row, as on a phone: 1 2 3 / 4 5 6 / 7 8 9 / erase 0 OK.
constexpr int kPadOrder[Overlay::kKeys] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, Overlay::kEraseKey, 0, Overlay::kOkKey};
}  // namespace

Overlay::Overlay(rt::Log& log, UrlOpener opener, unsigned seed)
    : m_log(log), m_opener(std::move(opener)), m_rng(seed) {}

const char* Overlay::numberWord(int n) {
    static const char* const kWords[] = {"zero", "one", "two",   "three", "four",
                                         "five", "six", "seven", "eight", "nine"};
    return n >= 0 && n <= 9 ? kWords[n] : "";
}

void Overlay::setViewSize(int width, int height) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

void Overlay::showInterstitial(const std::string& placement) {
    m_placement = placement;
    m_interstitialLeft = kInterstitialSeconds;
}

void Overlay::askToOpen(const std::string& url) {
    if (m_gate.open) {
        m_log.info("parental gate already open; not opening " + url);
        return;
    }
    m_gate = Gate{};
    m_gate.open = true;
    m_gate.url = url;
    m_noticeLeft = 0;
    newQuestion();
}

void Overlay::cancelGate() {
    if (!m_gate.open) return;
    m_log.info("parental gate cancelled; not opening " + m_gate.url);
    m_gate = Gate{};
}

void Overlay::newQuestion() {
    // Times tables beyond the ones young children learn first, and a new product each time, so
    // that knowing one fact does not carry a child through the next question.
    const int previous = m_gate.a * m_gate.b;
    std::uniform_int_distribution<int> factor(kLowestFactor, kHighestFactor);
    do {
        m_gate.a = factor(m_rng);
        m_gate.b = factor(m_rng);
    } while (m_gate.a * m_gate.b == previous);
    m_gate.typed.clear();
}

std::string Overlay::questionText() const {
    return std::string(numberWord(m_gate.a)) + " times " + numberWord(m_gate.b) + "?";
}

// A key that moves when it is pressed, on the pad or on the keyboard, tells the grown-up the
// press was taken even when it changes nothing (a third digit, OK with nothing typed).
void Overlay::push(int key) {
    m_pushedKey = key;
    m_pushedLeft = kPushedSeconds;
}

void Overlay::typeDigit(int digit) {
    if (!m_gate.open || digit < 0 || digit > 9) return;
    push(digit);
    if (static_cast<int>(m_gate.typed.size()) >= kMaxDigits) return;
    m_gate.typed.push_back(static_cast<char>('0' + digit));
}

void Overlay::eraseDigit() {
    if (!m_gate.open) return;
    push(kEraseKey);
    if (!m_gate.typed.empty()) m_gate.typed.pop_back();
}

void Overlay::confirm() {
    if (!m_gate.open) return;
    push(kOkKey);
    // OK with nothing typed is a slip, not an answer.
    if (m_gate.typed.empty()) return;
    // Compared as written, so "09" is not nine: a leading zero would be one more way in.
    if (m_gate.typed != std::to_string(m_gate.a * m_gate.b)) {
        m_log.info("parental gate: wrong answer; not opening " + m_gate.url);
        m_gate = Gate{};
        m_noticeLeft = kNoticeSeconds;
        return;
    }
    if (++m_gate.question < kQuestions) {
        newQuestion();
        return;
    }
    const std::string url = m_gate.url;
    m_gate = Gate{};
    m_log.info("parental gate passed; opening " + url);
    if (!m_opener(url)) m_log.warning("could not open " + url);
}

bool Overlay::press(int x, int y) {
    if (!m_gate.open) return false;
    const GateLayout layout = gateLayout();
    if (layout.cancel.contains(x, y)) {
        cancelGate();
        return true;
    }
    for (int key = 0; key < kKeys; ++key) {
        if (!layout.keys[key].contains(x, y)) continue;
        if (key == kEraseKey)
            eraseDigit();
        else if (key == kOkKey)
            confirm();
        else
            typeDigit(key);
        return true;
    }
    // Everywhere else on the screen belongs to the gate too while it is open.
    return true;
}

void Overlay::update(double seconds) {
    if (m_interstitialLeft > 0) m_interstitialLeft = std::max(0.0, m_interstitialLeft - seconds);
    if (m_noticeLeft > 0) m_noticeLeft = std::max(0.0, m_noticeLeft - seconds);
    if (m_pushedLeft > 0) m_pushedLeft = std::max(0.0, m_pushedLeft - seconds);
}

Overlay::GateLayout Overlay::gateLayout() const {
    GateLayout l;
    // As large as fits with a margin, in a small window and a tall one alike.
    const float s = std::min(static_cast<float>(m_width) * 0.94f / kCardW,
                             static_cast<float>(m_height) * 0.96f / kCardH);
    l.scale = s;
    const int cardW = static_cast<int>(std::lround(kCardW * s));
    const int cardH = static_cast<int>(std::lround(kCardH * s));
    l.card = {(m_width - cardW) / 2, (m_height - cardH) / 2, cardW, cardH, kWhite};
    const auto place = [&](float x, float y, float w, float h) {
        const int left = l.card.x + static_cast<int>(std::lround(x * s));
        const int top = l.card.y + static_cast<int>(std::lround(y * s));
        OverlayRect r;
        r.x = left;
        r.y = top;
        r.w = l.card.x + static_cast<int>(std::lround((x + w) * s)) - left;
        r.h = l.card.y + static_cast<int>(std::lround((y + h) * s)) - top;
        return r;
    };
    l.answer = place((kCardW - 220) / 2, 262, 220, 84);
    const float padLeft = (kCardW - 3 * kKeyW - 2 * kKeyGapX) / 2;
    for (int i = 0; i < kKeys; ++i) {
        const int col = i % 3, row = i / 3;
        l.keys[kPadOrder[i]] =
            place(padLeft + static_cast<float>(col) * (kKeyW + kKeyGapX),
                  kKeysTop + static_cast<float>(row) * (kKeyH + kKeyGapY), kKeyW, kKeyH);
    }
    l.cancel = place((kCardW - 260) / 2, 740, 260, 66);
    return l;
}

void Overlay::button(std::vector<OverlayQuad>& out, const OverlayRect& r, float s, rt::Color4B fill,
                     bool pushed) const {
    // Pushed in, a button sits down on its shadow.
    const float drop = pushed ? 5 * s : 0;
    const float x = static_cast<float>(r.x), y = static_cast<float>(r.y) + drop;
    const float w = static_cast<float>(r.w), h = static_cast<float>(r.h);
    const float radius = std::min(h / 2, 24 * s);
    const float edge = std::max(1.0f, 4 * s);
    if (!pushed) m_style.box(out, x, y + 5 * s, w, h, radius, kShadow);
    m_style.box(out, x, y, w, h, radius, kBrown);
    m_style.box(out, x + edge, y + edge, w - 2 * edge, h - 2 * edge, radius - edge, fill);
    if (m_style.gameLook())
        m_style.box(out, x + w * 0.14f, y + edge + 4 * s, w * 0.3f, 6 * s, 3 * s, kHighlight);
}

void Overlay::draw(std::vector<OverlayQuad>& out) const {
    drawAdvertisements(out);
    if (m_gate.open) drawGate(out);
    if (noticeVisible() && !m_gate.open) {
        using F = OverlayStyle::Font;
        const float s = gateLayout().scale;
        const float w = 500 * s, h = 150 * s;
        const float x = (static_cast<float>(m_width) - w) / 2;
        const float y = (static_cast<float>(m_height) - h) / 2;
        m_style.box(out, x, y + 8 * s, w, h, 32 * s, kShadow);
        m_style.box(out, x, y, w, h, 32 * s, kBrown);
        m_style.box(out, x + 5 * s, y + 5 * s, w - 10 * s, h - 10 * s, 27 * s, kWhite);
        const float cx = static_cast<float>(m_width) / 2;
        m_style.text(out, F::Text, "That was not the answer,", cx, y + 55 * s, 28 * s, kNavy);
        m_style.text(out, F::Text, "so the page stays closed.", cx, y + 97 * s, 28 * s, kNavy);
    }
}

void Overlay::drawAdvertisements(std::vector<OverlayQuad>& out) const {
    const int scale = std::max(1, std::min(m_width / 160, m_height / 240));
    const int lineH = PixelFont::textHeight(scale);
    const int small = std::max(1, scale * 2 / 3);
    if (m_banner) {
        const int h = m_bannerStrip > 0 ? m_bannerStrip : lineH * 3;
        const int y = m_height - h;
        flat(out, 0, y, m_width, h, kAdBack);
        frame(out, 0, y, m_width, h, std::max(1, scale / 2), kAdEdge);
        // The longest label that fits the strip: a narrow window would run the full one off
        // both edges.
        const int room = m_width - 2 * std::max(2, scale);
        std::string label;
        for (const char* text : {"ADVERTISEMENT PLACEHOLDER (BANNER)", "AD PLACEHOLDER", "AD"}) {
            if (PixelFont::textWidth(text, small) <= room) {
                label = text;
                break;
            }
        }
        if (!label.empty())
            pixelText(out, label, m_width / 2, y + (h - PixelFont::textHeight(small)) / 2, small,
                      kInk);
    }
    if (interstitialVisible()) {
        const int w = m_width * 2 / 3, h = lineH * 7;
        const int x = (m_width - w) / 2, y = m_height / 5;
        flat(out, x, y, w, h, kAdBack);
        frame(out, x, y, w, h, std::max(2, scale), kAdEdge);
        pixelText(out, "ADVERTISEMENT", m_width / 2, y + lineH, small, kInk);
        pixelText(out, "PLACEHOLDER", m_width / 2, y + lineH * 3, small, kInk);
        pixelText(out, "(" + m_placement + ")", m_width / 2, y + lineH * 5, small, kAdEdge);
    }
}

void Overlay::drawGate(std::vector<OverlayQuad>& out) const {
    using F = OverlayStyle::Font;
    flat(out, 0, 0, m_width, m_height, kShade);
    const GateLayout l = gateLayout();
    const float s = l.scale;
    const float x = static_cast<float>(l.card.x), y = static_cast<float>(l.card.y);
    const float w = static_cast<float>(l.card.w), h = static_cast<float>(l.card.h);
    const float edge = std::max(1.0f, 5 * s);
    const float cx = x + w / 2;

    // The card as the game's own pop-ups are: a soft shadow, a brown outline, a blue title band.
    m_style.box(out, x, y + 8 * s, w, h, 40 * s, kShadow);
    m_style.box(out, x, y, w, h, 40 * s, kBrown);
    m_style.box(out, x + edge, y + edge, w - 2 * edge, h - 2 * edge, 40 * s - edge, kWhite);
    m_style.box(out, x + edge, y + edge, w - 2 * edge, kHeaderH * s - edge, 40 * s - edge, kBlue);
    out.push_back(
        OverlayQuad::solid(x + edge, y + 60 * s, w - 2 * edge, (kHeaderH - 60) * s, kBlue));
    out.push_back(OverlayQuad::solid(x + edge, y + kHeaderH * s, w - 2 * edge, edge, kBrown));
    m_style.text(out, F::Label, "Ask a grown-up", cx, y + 54 * s, 42 * s, kWhite);

    m_style.text(out, F::Text, "To open the page, what is", cx, y + 140 * s,
                 m_style.fitSize(F::Text, "To open the page, what is", 28 * s, 500 * s), kNavy);
    const std::string question = questionText();
    m_style.text(out, F::Text, question, cx, y + 190 * s,
                 m_style.fitSize(F::Text, question, 40 * s, 500 * s), kNavy);
    m_style.text(
        out, F::Text,
        "Question " + std::to_string(m_gate.question + 1) + " of " + std::to_string(kQuestions), cx,
        y + 236 * s, 22 * s, kSoftNavy);

    // What has been typed, in a box like a text field.
    const OverlayRect& a = l.answer;
    const float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
    const float aw = static_cast<float>(a.w), ah = static_cast<float>(a.h);
    const float aEdge = std::max(1.0f, 4 * s);
    m_style.box(out, ax, ay, aw, ah, 18 * s, kBrown);
    m_style.box(out, ax + aEdge, ay + aEdge, aw - 2 * aEdge, ah - 2 * aEdge, 18 * s - aEdge,
                kAnswerFill);
    if (m_gate.typed.empty())
        m_style.text(out, F::Text, "?", ax + aw / 2, ay + ah / 2, 50 * s, kPlaceholder);
    else
        // The label font's outline keeps white digits readable on the pale box; the pixel
        // font has none.
        m_style.text(out, F::Label, m_gate.typed, ax + aw / 2, ay + ah / 2, 54 * s,
                     m_style.gameLook() ? kWhite : kNavy);

    for (int key = 0; key < kKeys; ++key) {
        const OverlayRect& r = l.keys[key];
        const bool pushed = key == pushedKey();
        const float kx = static_cast<float>(r.x) + static_cast<float>(r.w) / 2;
        const float ky =
            static_cast<float>(r.y) + static_cast<float>(r.h) / 2 + (pushed ? 5 * s : 0);
        if (key == kEraseKey) {
            button(out, r, s, kYellow, pushed);
            // The pixel font has no arrow; its "<" reads the same.
            m_style.text(out, F::Label, m_style.gameLook() ? "\xE2\x86\x90" : "<", kx, ky, 48 * s,
                         kWhite);
        } else if (key == kOkKey) {
            button(out, r, s, kGreen, pushed);
            m_style.text(out, F::Label, "OK", kx, ky, 40 * s, kWhite);
        } else {
            button(out, r, s, kBlue, pushed);
            m_style.text(out, F::Label, std::to_string(key), kx, ky, 44 * s, kWhite);
        }
    }
    button(out, l.cancel, s, kRed);
    m_style.text(out, F::Label, "Cancel", cx,
                 static_cast<float>(l.cancel.y) + static_cast<float>(l.cancel.h) / 2, 34 * s,
                 kWhite);
}

}  // namespace hosts
