#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "OverlayStyle.h"
#include "runtime/base/Color.h"
#include "runtime/resources/AssetSource.h"
#include "runtime/services/Log.h"

namespace hosts {

// A rectangle in window pixels (origin top-left, y down): a hit area, or a flat box.
struct OverlayRect {
    int x = 0, y = 0, w = 0, h = 0;
    rt::Color4B color;

    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// What a host draws over the game: stand-ins for advertisements and the parental gate that must
// be passed before a web page opens. It knows nothing of the host's window or renderer: it lays
// itself out in window pixels and hands back quads.
//
// The advertisement stand-ins are only pictures: they never take input, never pause the game.
// The gate takes all input while it is open. It asks two multiplications in a row, each of two
// numbers from 3 to 9 written in words ("seven times eight"), whose answer is typed on a number
// pad (up to two digits, a key that takes the last digit back, OK). A wrong answer closes it
// without opening anything, as do Cancel and the back key. A child tapping the pad at random gets
// through about once in 13,800 tries, and never more often than once in 7,200 (the overlay's
// tests work the figures out).
class Overlay {
public:
    using UrlOpener = std::function<bool(const std::string& url)>;

    static constexpr double kInterstitialSeconds = 2.0;
    static constexpr double kNoticeSeconds = 2.5;
    static constexpr double kPushedSeconds = 0.15;
    static constexpr int kQuestions = 2;
    static constexpr int kMaxDigits = 2;
    static constexpr int kLowestFactor = 3, kHighestFactor = 9;

    // The pad's keys, in gateLayout().keys: the ten digits by value, then these.
    static constexpr int kEraseKey = 10;
    static constexpr int kOkKey = 11;
    static constexpr int kKeys = 12;

    Overlay(rt::Log& log, UrlOpener opener, unsigned seed);

    // Takes the gate's fonts from the asset tree; without them it is drawn plainly.
    void loadStyle(const rt::AssetSource& assets) { m_style.load(assets, m_log); }
    const OverlayStyle& style() const { return m_style; }

    void setViewSize(int width, int height);

    // The window's strip under the game, where the banner goes; 0 draws it over the bottom edge.
    void setBannerStrip(int height) { m_bannerStrip = height; }
    void setBanner(bool visible) { m_banner = visible; }
    bool bannerVisible() const { return m_banner; }
    void showInterstitial(const std::string& placement);
    bool interstitialVisible() const { return m_interstitialLeft > 0; }

    // Opens the gate for `url`, which the caller has already checked. A request while the gate
    // is open is refused (logged), so the page the grown-up is being asked about stays the same.
    void askToOpen(const std::string& url);
    bool gateOpen() const { return m_gate.open; }
    void cancelGate();

    // The pad's keys from a keyboard, for grown-ups at a computer. Each is ignored while the
    // gate is closed.
    void typeDigit(int digit);
    void eraseDigit();
    void confirm();

    // A press in window pixels. True when the overlay took it: then the game must not see it,
    // nor the rest of that touch.
    bool press(int x, int y);

    // Real seconds, for the interstitial's and the notice's timers.
    void update(double seconds);

    // Appends the overlay's quads, back to front.
    void draw(std::vector<OverlayQuad>& out) const;

    // ---- the gate's layout and state, for drawing and for tests
    struct GateLayout {
        float scale = 1;  // window pixels per unit of the card's 560-unit-wide design
        OverlayRect card;
        OverlayRect answer;
        OverlayRect keys[kKeys];
        OverlayRect cancel;
    };
    GateLayout gateLayout() const;
    int question() const { return m_gate.question; }  // 0-based
    int questionA() const { return m_gate.a; }
    int questionB() const { return m_gate.b; }
    // "seven times eight?"
    std::string questionText() const;
    const std::string& typed() const { return m_gate.typed; }
    const std::string& pendingUrl() const { return m_gate.url; }
    // The short card after a wrong answer, so the grown-up sees why nothing opened.
    bool noticeVisible() const { return m_noticeLeft > 0; }
    // The pad key shown pushed in, for a moment after each press; -1 for none.
    int pushedKey() const { return m_pushedLeft > 0 ? m_pushedKey : -1; }

    static const char* numberWord(int n);

private:
    struct Gate {
        bool open = false;
        std::string url;
        int question = 0;
        int a = 0, b = 0;
        std::string typed;
    };

    void newQuestion();
    void drawGate(std::vector<OverlayQuad>& out) const;
    void drawAdvertisements(std::vector<OverlayQuad>& out) const;
    void button(std::vector<OverlayQuad>& out, const OverlayRect& r, float scale, rt::Color4B fill,
                bool pushed = false) const;
    void push(int key);

    rt::Log& m_log;
    UrlOpener m_opener;
    std::mt19937 m_rng;
    OverlayStyle m_style;
    int m_width = 640, m_height = 960;
    bool m_banner = false;
    int m_bannerStrip = 0;
    double m_interstitialLeft = 0;
    double m_noticeLeft = 0;
    int m_pushedKey = -1;
    double m_pushedLeft = 0;
    std::string m_placement;
    Gate m_gate;
};

}  // namespace hosts
