#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/base/Color.h"
#include "runtime/services/Log.h"

namespace desktop {

// A filled rectangle in window pixels (origin top-left, y down).
struct OverlayRect {
    int x = 0, y = 0, w = 0, h = 0;
    rt::Color4B color;

    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// What the desktop host draws over the game: stand-ins for advertisements and the parental gate
// that must be passed before a web page opens.
//
// The advertisement stand-ins are only pictures: they never take input, never pause the game.
// The gate takes all input while it is open. It asks three sums in a row, each with three answer
// buttons in a shuffled order; one wrong answer closes it without opening anything, so a child
// tapping at random gets through one time in nine at best and has to start again each time.
class Overlay {
public:
    using UrlOpener = std::function<bool(const std::string& url)>;

    static constexpr double kInterstitialSeconds = 2.0;
    static constexpr int kQuestions = 3;

    Overlay(rt::Log& log, UrlOpener opener, unsigned seed);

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

    // A press in window pixels. True when the overlay took it: then the game must not see it,
    // nor the rest of that touch.
    bool press(int x, int y);

    // Real seconds, for the interstitial's timer.
    void update(double seconds);

    // Appends the overlay's rectangles, back to front.
    void draw(std::vector<OverlayRect>& out) const;

    // ---- the gate's layout and state, for drawing and for tests
    struct GateLayout {
        OverlayRect card;
        OverlayRect answers[3];
        OverlayRect cancel;
    };
    GateLayout gateLayout() const;
    int question() const { return m_gate.question; }  // 0-based
    int questionA() const { return m_gate.a; }
    int questionB() const { return m_gate.b; }
    int answerValue(int button) const { return m_gate.answers[button]; }
    const std::string& pendingUrl() const { return m_gate.url; }

private:
    struct Gate {
        bool open = false;
        std::string url;
        int question = 0;
        int a = 0, b = 0;
        int answers[3] = {0, 0, 0};
    };

    void newQuestion();
    int textScale() const;
    void text(std::vector<OverlayRect>& out, const std::string& s, int centerX, int y, int scale,
              rt::Color4B color) const;

    rt::Log& m_log;
    UrlOpener m_opener;
    std::mt19937 m_rng;
    int m_width = 640, m_height = 960;
    bool m_banner = false;
    int m_bannerStrip = 0;
    double m_interstitialLeft = 0;
    std::string m_placement;
    Gate m_gate;
};

}  // namespace desktop
