/*
 * Combines actions in a row, side by side or in rounds by passing start() and advance() down to
 * the children. Time a child leaves over goes on to the next step or round, and a finished
 * composite returns its own remainder in the same way. After each child's step the shared root is
 * checked, since the child may have stopped the whole action.
 */
#include "runtime/action/CompositeActions.h"

#include <algorithm>

namespace rt {

namespace {
std::vector<std::unique_ptr<Action>> cloneAll(const std::vector<std::unique_ptr<Action>>& v) {
    std::vector<std::unique_ptr<Action>> out;
    out.reserve(v.size());
    for (const auto& a : v) out.push_back(a->clone());
    return out;
}
}  // namespace

void Sequence::start(Node* target) {
    Action::start(target);
    m_index = 0;
    // Set before a step starts, because Action::start() makes an action without a root its own,
    // and it would then miss a cancel of the outermost one.
    for (auto& s : m_steps) s->setRoot(m_root);
    if (!m_steps.empty()) m_steps[0]->start(target);
}

double Sequence::advance(double dt) {
    if (m_done) return dt;
    while (m_index < m_steps.size()) {
        double left = m_steps[m_index]->advance(dt);
        if (isCancelled()) return 0;
        if (!m_steps[m_index]->isDone()) return 0;
        ++m_index;
        // With two 0.01 s steps and a frame of 1/60 s, the first leaves about 0.0067 s, which the
        // second gets at once.
        dt = left;
        if (m_index < m_steps.size()) m_steps[m_index]->start(m_target);
    }
    m_done = true;
    return dt;
}

std::unique_ptr<Action> Sequence::clone() const {
    return std::make_unique<Sequence>(cloneAll(m_steps));
}

double Sequence::duration() const {
    double total = 0;
    for (const auto& s : m_steps) {
        if (s->duration() < 0) return -1;
        total += s->duration();
    }
    return total;
}

void Spawn::start(Node* target) {
    Action::start(target);
    for (auto& p : m_parts) {
        p->setRoot(m_root);
        p->start(target);
    }
}

double Spawn::advance(double dt) {
    if (m_done) return dt;
    bool allDone = true;
    // The part that ends last leaves the least time: leftovers of 0.01 and 0.004 in the final
    // frame pass on 0.004.
    double minLeft = dt;
    for (auto& p : m_parts) {
        if (p->isDone()) continue;
        double left = p->advance(dt);
        if (isCancelled()) return 0;
        if (p->isDone())
            minLeft = std::min(minLeft, left);
        else
            allDone = false;
    }
    if (!allDone) return 0;
    m_done = true;
    return minLeft;
}

std::unique_ptr<Action> Spawn::clone() const {
    return std::make_unique<Spawn>(cloneAll(m_parts));
}

double Spawn::duration() const {
    double longest = 0;
    for (const auto& p : m_parts) {
        if (p->duration() < 0) return -1;
        longest = std::max(longest, p->duration());
    }
    return longest;
}

void Repeat::start(Node* target) {
    Action::start(target);
    m_round = 0;
    m_inner->setRoot(m_root);
    m_inner->start(target);
}

double Repeat::advance(double dt) {
    if (m_done) return dt;
    for (;;) {
        double left = m_inner->advance(dt);
        if (isCancelled()) return 0;
        if (!m_inner->isDone()) return 0;
        ++m_round;
        // With m_times at 0 or below this never holds, and duration() reports -1 to match.
        if (m_times > 0 && m_round >= m_times) {
            m_done = true;
            return left;
        }
        m_inner->start(m_target);
        // A round that takes no time runs once a frame rather than spinning within one.
        if (left <= 0 || m_inner->duration() <= 0) return 0;
        dt = left;
    }
}

std::unique_ptr<Action> Repeat::clone() const {
    return std::make_unique<Repeat>(m_inner->clone(), m_times);
}

double Repeat::duration() const {
    if (m_times <= 0) return -1;
    return m_inner->duration() * m_times;
}

}  // namespace rt
