/*
 * Turns random numbers into host calls. One generator supplies the choices and coordinates, while
 * m_fingers remembers which ids this child holds down between calls.
 */
#include "RandomChild.h"

#include "HeadlessHost.h"

namespace headless {

void RandomChild::act(HeadlessHost& h) {
    const float x = uniform(-20, 660), y = uniform(-20, 980);
    const int pick = std::uniform_int_distribution<int>(0, 99)(m_rng);
    if (pick < 45) {
        h.tap(x, y);
    } else if (pick < 65) {
        h.drag(x, y, uniform(0, 640), uniform(0, 960), uniform(0.05f, 1.0f));
    } else if (pick < 85) {
        const int id = std::uniform_int_distribution<int>(0, 3)(m_rng);
        // A held finger is lifted; a free one goes down, except for one time in ten, when it gets
        // a stray up.
        if (m_fingers.count(id) != 0 || uniform(0, 1) < 0.1f) {
            h.up(x, y, id);
            m_fingers.erase(id);
        } else {
            h.down(x, y, id);
            m_fingers.insert(id);
        }
        h.stepFrames(1);
        if (uniform(0, 1) < 0.5f) h.move(uniform(0, 640), uniform(0, 960), id);
    } else if (pick < 89) {
        h.back();
    } else if (pick < 91) {
        h.background();
        h.advance(uniform(0, 1));
        h.foreground();
    } else {
        h.advance(uniform(0.1f, 3.0f));
    }
    // Gives input posted last, such as the move or back key above, a frame.
    h.stepFrames(1);
}

}  // namespace headless
