#pragma once

#include "HeadlessHost.h"
#include "runtime/base/Geometry.h"

// How scene tests play: each touch or back key is followed by the frame that handles it, so a
// test reads as what a child does, one step at a time. Posting events without their frame (two
// fingers in one frame) stays possible through host().
class SceneDriver {
public:
    explicit SceneDriver(headless::HeadlessHost& host) : m_driven(host) {}

    void frame(long n = 1) { m_driven.stepFrames(n); }
    void advance(double seconds) { m_driven.advance(seconds); }
    // Down in one frame, up in the next.
    void tap(rt::Vec2 p) { m_driven.tap(p.x, p.y); }
    void tap(float x, float y) { m_driven.tap(x, y); }
    void down(rt::Vec2 p, int id = 0) { down(p.x, p.y, id); }
    void down(float x, float y, int id = 0) {
        m_driven.down(x, y, id);
        frame();
    }
    void move(rt::Vec2 p, int id = 0) { move(p.x, p.y, id); }
    void move(float x, float y, int id = 0) {
        m_driven.move(x, y, id);
        frame();
    }
    void up(rt::Vec2 p, int id = 0) { up(p.x, p.y, id); }
    void up(float x, float y, int id = 0) {
        m_driven.up(x, y, id);
        frame();
    }
    // The back key is read at the start of the next frame.
    void back() {
        m_driven.back();
        frame();
    }
    // n small moves that jiggle around `centre`, one a frame: rubbing with a tool.
    void rub(rt::Vec2 centre, int n) {
        for (int i = 0; i < n; ++i) move(centre + (i % 2 ? rt::Vec2{4, 2} : rt::Vec2{-4, -2}));
    }

private:
    headless::HeadlessHost& m_driven;
};
