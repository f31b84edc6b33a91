#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestHost.h"
#include "game/kit/GameLayer.h"

namespace kittest {

// A bare screen for trying kit pieces on: it opens the kit's protected helpers and hands its
// touches to the test.
class ProbeLayer : public orv::GameLayer {
public:
    static constexpr const char* kClassName = "ProbeLayer";
    bool init() {
        if (!initLayer()) return false;
        enableTouchAndBack();
        return true;
    }

    using GameLayer::addNode;
    using GameLayer::addNodes;
    using GameLayer::addSprite;
    using GameLayer::buildNode;
    using GameLayer::leave;
    using GameLayer::playEffect;
    using GameLayer::playLoop;
    using GameLayer::stopLoop;

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override {
        ++began;
        if (down) down(touchPoint(touches));
    }
    void onTouchesMoved(const std::vector<rt::Touch*>&) override { ++moved; }
    void onTouchesEnded(const std::vector<rt::Touch*>&) override { ++ended; }
    std::function<void(rt::Vec2)> down;
    int began = 0;
    int moved = 0;
    int ended = 0;
};

// The game on the headless host with the probe as the running screen.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.launched()) << t.error();
        t.host().director().replaceScene(orv::createScene<ProbeLayer>());
        t.host().stepFrames(1);
        probe = t.layer<ProbeLayer>();
        ASSERT_NE(probe, nullptr);
    }

    void advance(double seconds) { t.host().advance(seconds); }
    std::size_t count(std::initializer_list<std::string> fragments) const {
        return t.eventsWith(fragments).size();
    }

    GameTestHost t{{{"UserConsent", "true"}}};
    ProbeLayer* probe = nullptr;
};

}  // namespace kittest
