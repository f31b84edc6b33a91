#pragma once

#include "runtime/scene/Node.h"

namespace orv {

// What the hint hand shows next: a tap on `node`, or, with a `target`, picking `node` up and
// moving it onto the target. A hint without a node shows nothing (between steps, while racing).
// A tool that works with one end (a nozzle, a blade) is carried to the target's middle moved by
// `offset`, so the working end lands on the target.
struct Hint {
    const rt::Node* node = nullptr;
    const rt::Node* target = nullptr;
    rt::Vec2 offset{};

    static Hint tap(const rt::Node* node) { return {node, nullptr, {}}; }
    static Hint drag(const rt::Node* node, const rt::Node* target, rt::Vec2 offset = {}) {
        return {node, target, offset};
    }
    static Hint none() { return {}; }

    bool shows() const { return node != nullptr; }
    bool operator==(const Hint&) const = default;
};

}  // namespace orv
