#pragma once

#include <gtest/gtest.h>

#include <string>

#include "GameTestHost.h"
#include "game/kit/GrownUpGate.h"
#include "runtime/app/Director.h"
#include "runtime/scene/NodeRef.h"

// Answering the grown-ups' gate as a grown-up would: by reading its question and tapping the
// pad, one tap (and its frames) a key.
namespace gatetest {

inline rt::Vec2 worldMiddle(const rt::Node* node) {
    const rt::Rect box = node->boundingBox();
    return node->parent()->convertToWorldSpace({box.midX(), box.midY()});
}

// The gate open in front of a link on the running screen (null when there is none).
inline orv::GrownUpGate* linkGate(GameTestHost& t) {
    const rt::Scene* scene = t.host().director().runningScene();
    return scene != nullptr ? orv::GrownUpGate::openOn(*scene) : nullptr;
}

// Types `number` and presses OK. The gate may be gone after the OK.
inline void answer(GameTestHost& t, orv::GrownUpGate& gate, int number) {
    const rt::NodeRef<orv::GrownUpGate> ref(&gate);
    for (char digit : std::to_string(number)) t.tap(worldMiddle(ref->key(digit - '0')));
    t.tap(worldMiddle(ref->key(orv::GrownUpGate::kOkKey)));
}

inline int product(const orv::GrownUpGate& gate) {
    return gate.questionA() * gate.questionB();
}

// Both questions answered right.
inline void pass(GameTestHost& t, orv::GrownUpGate& gate) {
    const rt::NodeRef<orv::GrownUpGate> ref(&gate);
    answer(t, *ref.get(), product(*ref.get()));
    ASSERT_TRUE(ref && ref->isOpen()) << "the first right answer closed the gate";
    answer(t, *ref.get(), product(*ref.get()));
}

}  // namespace gatetest
