/*
 * Keeps the state of a banner, a timed interstitial and a gate of sums, and turns it into a flat
 * list of coloured rectangles, text included. Requests and presses change the state, update() runs
 * the interstitial down, and draw() only reads it. A URL waits in the gate state until press() has
 * counted enough right answers, and only then reaches the opener. Drawing and hit testing both
 * take their rectangles from gateLayout(), so the view size must be current before either runs.
 */
#include "Overlay.h"

#include <algorithm>

#include "PixelFont.h"

namespace desktop {

namespace {
constexpr rt::Color4B kInk{255, 255, 255, 255};
constexpr rt::Color4B kDarkInk{30, 30, 40, 255};
constexpr rt::Color4B kAdBack{60, 60, 70, 220};
constexpr rt::Color4B kAdEdge{250, 200, 40, 255};
constexpr rt::Color4B kShade{0, 0, 0, 170};
constexpr rt::Color4B kCard{245, 245, 240, 255};
constexpr rt::Color4B kButton{70, 120, 200, 255};
constexpr rt::Color4B kCancel{190, 70, 60, 255};

// The edges lie inside `r` and overlap at the corners, so a translucent colour would be laid down
// twice there.
void frame(std::vector<OverlayRect>& out, const OverlayRect& r, int thickness, rt::Color4B color) {
    out.push_back({r.x, r.y, r.w, thickness, color});
    out.push_back({r.x, r.y + r.h - thickness, r.w, thickness, color});
    out.push_back({r.x, r.y, thickness, r.h, color});
    out.push_back({r.x + r.w - thickness, r.y, thickness, r.h, color});
}
}  // namespace

// The seed fixes the sequence of sums and button orders, so a run can be repeated with the same
// standard library.
Overlay::Overlay(rt::Log& log, UrlOpener opener, unsigned seed)
    : m_log(log), m_opener(std::move(opener)), m_rng(seed) {}

// At least one pixel each way, so a window reported as empty still gives a usable layout.
void Overlay::setViewSize(int width, int height) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

// A second call while one is showing replaces its label and starts the full time again.
void Overlay::showInterstitial(const std::string& placement) {
    m_placement = placement;
    m_interstitialLeft = kInterstitialSeconds;
}

void Overlay::askToOpen(const std::string& url) {
    if (m_gate.open) {
        m_log.info("parental gate already open; not opening " + url);
        return;
    }
    // A fresh Gate puts the question count back to 0, so no progress carries over from an earlier
    // URL.
    m_gate = Gate{};
    m_gate.open = true;
    m_gate.url = url;
    newQuestion();
}

void Overlay::cancelGate() {
    if (!m_gate.open) return;
    // Logged before the reset, which clears the URL.
    m_log.info("parental gate cancelled; not opening " + m_gate.url);
    m_gate = Gate{};
}

void Overlay::newQuestion() {
    // A two-digit number plus a single digit: easy for a grown-up, beyond a small child.
    m_gate.a = std::uniform_int_distribution<int>(11, 29)(m_rng);
    // Sums run from 14 to 38. One wrong value is 1 to 4 above and the other 1 to 4 below, so the
    // three answers always differ and none falls under 10. For 14 + 5 = 19 they could be 19, 22
    // and 17.
    m_gate.b = std::uniform_int_distribution<int>(3, 9)(m_rng);
    const int sum = m_gate.a + m_gate.b;
    int wrong1 = sum + std::uniform_int_distribution<int>(1, 4)(m_rng);
    int wrong2 = sum - std::uniform_int_distribution<int>(1, 4)(m_rng);
    int values[3] = {sum, wrong1, wrong2};
    std::shuffle(values, values + 3, m_rng);
    std::copy(values, values + 3, m_gate.answers);
}

bool Overlay::press(int x, int y) {
    if (!m_gate.open) return false;
    const GateLayout layout = gateLayout();
    if (layout.cancel.contains(x, y)) {
        cancelGate();
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (!layout.answers[i].contains(x, y)) continue;
        if (m_gate.answers[i] != m_gate.a + m_gate.b) {
            m_log.info("parental gate: wrong answer; not opening " + m_gate.url);
            m_gate = Gate{};
            return true;
        }
        // The count goes 0, 1, 2 and reaches 3 on the third right answer, which fails this test
        // and falls through to the opening. newQuestion() leaves the count and the URL alone.
        if (++m_gate.question < kQuestions) {
            newQuestion();
            return true;
        }
        // Copied out because the reset clears it. The gate is already closed when the opener runs,
        // whether or not that succeeds.
        const std::string url = m_gate.url;
        m_gate = Gate{};
        m_log.info("parental gate passed; opening " + url);
        if (!m_opener(url)) m_log.warning("could not open " + url);
        return true;
    }
    // Everywhere else on the screen belongs to the gate too while it is open.
    return true;
}

void Overlay::update(double seconds) {
    // Stops at exactly 0, which interstitialVisible() reads as hidden.
    if (m_interstitialLeft > 0) m_interstitialLeft = std::max(0.0, m_interstitialLeft - seconds);
}

int Overlay::textScale() const {
    // Whole font pixels only, limited by the tighter side: 640 by 960 gives min(4, 4) = 4, while
    // 640 by 480 gives 2.
    return std::max(1, std::min(m_width / 160, m_height / 240));
}

void Overlay::text(std::vector<OverlayRect>& out, const std::string& s, int centerX, int y,
                   int scale, rt::Color4B color) const {
    const int x = centerX - PixelFont::textWidth(s, scale) / 2;
    PixelFont::layout(s, x, y, scale, [&](int px, int py, int size) {
        out.push_back({px, py, size, size, color});
    });
}

Overlay::GateLayout Overlay::gateLayout() const {
    GateLayout l;
    const int cardW = m_width * 9 / 10, cardH = m_height / 2;
    l.card = {(m_width - cardW) / 2, (m_height - cardH) / 2, cardW, cardH, kCard};
    const int gap = cardW / 16;
    // Four gaps and three buttons fill the card's width. At 640 by 960 the card is 576 wide from x
    // = 32, the gap is 36 and each button is 144, so they start at 68, 248 and 428.
    const int buttonW = (cardW - 4 * gap) / 3, buttonH = cardH / 5;
    const int buttonY = l.card.y + cardH * 9 / 20;
    for (int i = 0; i < 3; ++i)
        l.answers[i] = {l.card.x + gap + i * (buttonW + gap), buttonY, buttonW, buttonH, kButton};
    const int cancelW = cardW / 2, cancelH = cardH / 7;
    l.cancel = {l.card.x + (cardW - cancelW) / 2, l.card.y + cardH - cancelH - cardH / 14, cancelW,
                cancelH, kCancel};
    return l;
}

void Overlay::draw(std::vector<OverlayRect>& out) const {
    const int scale = textScale();
    const int lineH = PixelFont::textHeight(scale);
    if (m_banner) {
        const int h = m_bannerStrip > 0 ? m_bannerStrip : lineH * 3;
        const OverlayRect strip{0, m_height - h, m_width, h, kAdBack};
        out.push_back(strip);
        frame(out, strip, std::max(1, scale / 2), kAdEdge);
        const int small = std::max(1, scale * 2 / 3);
        text(out, "ADVERTISEMENT PLACEHOLDER (BANNER)", m_width / 2,
             strip.y + (h - PixelFont::textHeight(small)) / 2, small, kInk);
    }
    if (interstitialVisible()) {
        const int w = m_width * 2 / 3, h = lineH * 7;
        const OverlayRect card{(m_width - w) / 2, m_height / 5, w, h, kAdBack};
        out.push_back(card);
        frame(out, card, std::max(2, scale), kAdEdge);
        const int small = std::max(1, scale * 2 / 3);
        text(out, "ADVERTISEMENT", m_width / 2, card.y + lineH, small, kInk);
        text(out, "PLACEHOLDER", m_width / 2, card.y + lineH * 3, small, kInk);
        text(out, "(" + m_placement + ")", m_width / 2, card.y + lineH * 5, small, kAdEdge);
    }
    if (m_gate.open) {
        // Pushed after the advertisements so that it dims them too; it spans the whole view, just
        // as press() takes presses everywhere.
        out.push_back({0, 0, m_width, m_height, kShade});
        const GateLayout l = gateLayout();
        out.push_back(l.card);
        text(out, "ASK A GROWN-UP", m_width / 2, l.card.y + lineH, scale, kDarkInk);
        text(out, "TO OPEN A WEB PAGE", m_width / 2, l.card.y + lineH * 5 / 2,
             std::max(1, scale * 2 / 3), kDarkInk);
        text(out, std::to_string(m_gate.a) + " + " + std::to_string(m_gate.b) + " = ?", m_width / 2,
             l.card.y + lineH * 4, scale, kDarkInk);
        text(
            out,
            "QUESTION " + std::to_string(m_gate.question + 1) + " OF " + std::to_string(kQuestions),
            m_width / 2, l.card.y + lineH * 11 / 2, std::max(1, scale / 2), kDarkInk);
        for (int i = 0; i < 3; ++i) {
            const OverlayRect& b = l.answers[i];
            out.push_back(b);
            text(out, std::to_string(m_gate.answers[i]), b.x + b.w / 2, b.y + (b.h - lineH) / 2,
                 scale, kInk);
        }
        out.push_back(l.cancel);
        text(out, "CANCEL", l.cancel.x + l.cancel.w / 2, l.cancel.y + (l.cancel.h - lineH) / 2,
             scale, kInk);
    }
}

}  // namespace desktop
