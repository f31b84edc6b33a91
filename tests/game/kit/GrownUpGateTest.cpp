#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GateSupport.h"
#include "game/app/HostBridge.h"
#include "game/app/ProcessState.h"
#include "game/app/Settings.h"
#include "game/kit/GrownUpGate.h"
#include "game/kit/HintHand.h"
#include "game/shell/SelectionScene.h"
#include "shell/ShellTestSupport.h"

namespace {

using namespace gatetest;
using orv::GrownUpGate;
using shelltest::hostCalls;
using shelltest::indexOf;

TEST(GrownUpGateTest, RandomTappingOnThePadAlmostNeverGetsThrough) {
    // A child tapping the pad's twelve keys at random, never the close key (taps off the keys
    // change nothing and closing only ends a try early, so this child does best of all). Taken as
    // a chain over what is typed, from nothing typed a question with a two-digit answer is passed
    // with probability exactly 1/120, and 3 x 3 = 9 with 1/60. The first question is then passed
    // with probability 48/49 x 1/120 + 1/49 x 1/60 = 5/588 (1 in 117.6). The second has another
    // product, so at most one of the two is 9: the gate opens at most 1/60 x 1/120 = 1/7200 of
    // the time, and over the questions as they are drawn about 1 in 13,800.
    orv::resetProcessState();
    GameTestHost t({{"UserConsent", "true"}}, "LastScene");
    ASSERT_TRUE(t.launched()) << t.error();
    auto made = std::make_unique<GrownUpGate>();
    ASSERT_TRUE(made->init());
    GrownUpGate* gate = t.host().director().runningScene()->addChild(std::move(made), 5);
    int passed = 0;
    gate->setAnswered([&passed](bool ok) { passed += ok ? 1 : 0; });

    std::uint32_t child = 1234;
    const auto draw = [&child] {
        child =
            static_cast<std::uint32_t>((static_cast<std::uint64_t>(child) * 48271u) % 2147483647u);
        return static_cast<int>(child % GrownUpGate::kKeys);
    };
    rt::Vec2 keys[GrownUpGate::kKeys];
    for (int k = 0; k < GrownUpGate::kKeys; ++k) keys[k] = worldMiddle(gate->key(k));
    const int tries = 200000;
    int pastFirst = 0;
    for (int i = 0; i < tries; ++i) {
        gate->open();
        bool reachedSecond = false;
        while (gate->isOpen()) {
            gate->touch(keys[draw()]);
            reachedSecond = reachedSecond || gate->question() == 1;
        }
        if (reachedSecond) ++pastFirst;
    }
    EXPECT_NEAR(pastFirst, tries * 5.0 / 588, tries * 5.0 / 588 * 0.15);
    EXPECT_LT(passed, tries / 7200);  // some 14 are expected
    EXPECT_GT(passed, 0);
}

// Every link out of the game, where a child meets it.
struct Link {
    const char* name;
    const char* start;  // null: from launch, on a fresh store (the consent screen)
    double settle;      // until its buttons are in place
    rt::Vec2 link;      // the button that asks to open the page
    rt::Vec2 leave;     // a button of the screen that would act if the screen heard it
    const char* url;
};

const Link kLinks[] = {
    {"consent privacy", nullptr, 1.0, {208, 270}, {432, 270}, orv::settings::kPrivacyPages[0]},
    {"menu maker", "MainScene", 10.0, {588.8f, 48}, {99, 197}, orv::settings::kPrivacyPages[0]},
    {"menu more games", "MainScene", 10.0, {54, 67}, {99, 197}, orv::settings::kDeveloperStorePage},
    {"menu rate us", "MainScene", 10.0, {158, 67}, {99, 197}, orv::settings::kStorePage},
    {"finale more games",
     "LastScene",
     1.0,
     {60, 780},
     {580, 780},
     orv::settings::kDeveloperStorePage},
    {"finale rate us", "LastScene", 1.0, {60, 680}, {580, 780}, orv::settings::kStorePage},
};

std::unique_ptr<GameTestHost> hostFor(const Link& link) {
    orv::resetProcessState();
    if (link.start == nullptr) return std::make_unique<GameTestHost>();
    return std::make_unique<GameTestHost>(
        std::vector<std::pair<std::string, std::string>>{{"UserConsent", "true"}}, link.start);
}

TEST(GrownUpGateTest, EveryLinkOutOpensItsPageOnlyOnceTheGateIsPassed) {
    struct Answer {
        const char* how;
        std::function<void(GameTestHost&, GrownUpGate&)> act;
        bool opens;
    };
    const Answer answers[] = {
        {"wrong answer", [](GameTestHost& t, GrownUpGate& g) { answer(t, g, product(g) + 1); },
         false},
        {"second answer wrong",
         [](GameTestHost& t, GrownUpGate& g) {
             answer(t, g, product(g));
             answer(t, g, product(g) - 1);
         },
         false},
        {"close key", [](GameTestHost& t, GrownUpGate& g) { t.tap(worldMiddle(g.closeKey())); },
         false},
        {"back key", [](GameTestHost& t, GrownUpGate&) { t.back(); }, false},
        {"both right", [](GameTestHost& t, GrownUpGate& g) { pass(t, g); }, true},
    };
    for (const Link& link : kLinks) {
        SCOPED_TRACE(link.name);
        std::unique_ptr<GameTestHost> host = hostFor(link);
        GameTestHost& t = *host;
        ASSERT_TRUE(t.launched()) << t.error();
        t.advance(link.settle);
        const std::string screen = t.host().runningSceneName();
        for (const Answer& a : answers) {
            SCOPED_TRACE(a.how);
            const std::size_t before = t.mark();
            t.tap(link.link);
            GrownUpGate* gate = linkGate(t);
            ASSERT_NE(gate, nullptr);
            const long asked = static_cast<long>(t.host().frame());
            // The screen under the gate hears neither this tap nor the back key: the tap may land
            // on a key of the pad, which the erase key takes back.
            t.tap(link.leave);
            t.tap(worldMiddle(gate->key(GrownUpGate::kEraseKey)));
            ASSERT_EQ(gate->typed(), "");
            const std::string question = gate->questionText();
            a.act(t, *gate);
            t.advance(1.0);

            EXPECT_EQ(linkGate(t), nullptr);
            EXPECT_EQ(t.host().runningSceneName(), screen);
            const std::vector<std::string> since = t.eventsSince(before);
            EXPECT_LT(indexOf(since, {"\"scene\""}), 0);
            EXPECT_LT(indexOf(since, {"\"store\"", "UserConsent"}), 0);
            EXPECT_GE(indexOf(since, {"grown-ups' gate asks Question 1 of 2: " + question}), 0);
            const long opened = indexOf(since, {"\"host\""});
            if (!a.opens) {
                EXPECT_LT(opened, 0) << since[static_cast<std::size_t>(opened)];
                EXPECT_GE(indexOf(since, {"grown-ups' gate closed; not opening"}), 0);
                continue;
            }
            // The address as the host has always been asked for it, after the answer.
            ASSERT_GE(opened, 0);
            const std::string& call = since[static_cast<std::size_t>(opened)];
            EXPECT_NE(call.find("\"class\":\"com/quellmoor/runtime/RuntimeActivity\""),
                      std::string::npos);
            EXPECT_NE(call.find("\"method\":\"openURL\""), std::string::npos);
            EXPECT_NE(call.find(std::string("\"arg\":\"") + link.url + "\""), std::string::npos)
                << call;
            EXPECT_GT(shelltest::frameOf(call), asked + 8);
            EXPECT_GT(opened, indexOf(since, {"grown-ups' gate passed; opening"}));
            EXPECT_EQ(hostCalls(t, "openURL").size(), 1u);
        }
        // Answered, the gate has given the screen its input back.
        t.tap(link.leave);
        t.advance(1.0);
        EXPECT_NE(t.host().runningSceneName(), screen);
    }
}

TEST(GrownUpGateTest, OneGateAtATimeAndItsFirstPageStays) {
    orv::resetProcessState();
    GameTestHost t({{"UserConsent", "true"}}, "MainScene");
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(10.0);
    // Two fingers in one frame, on more games and on rate us: the second lands on the gate.
    t.host().down(54, 67, 0);
    t.host().down(158, 67, 1);
    t.frame();
    t.host().up(54, 67, 0);
    t.host().up(158, 67, 1);
    t.frame();
    GrownUpGate* gate = linkGate(t);
    ASSERT_NE(gate, nullptr);
    // A request made while it is open is refused, not queued.
    orv::host::askToOpenURL(orv::settings::kStorePage);
    EXPECT_EQ(linkGate(t), gate);
    EXPECT_EQ(t.eventsWith({"grown-ups' gate already open; not opening"}).size(), 1u);
    pass(t, *gate);
    t.frame();
    const auto calls = hostCalls(t, "openURL");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(orv::settings::kDeveloperStorePage), std::string::npos);
}

TEST(GrownUpGateTest, AFingerAlreadyOnAButtonPressesNothingOnceTheGateIsOpen) {
    orv::resetProcessState();
    GameTestHost t({{"UserConsent", "true"}}, "MainScene");
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(10.0);
    // One finger rests on the maker's button (which answers on lifting) while another taps more
    // games; lifting the first asks for nothing under the gate.
    t.down(588.8f, 48, 1);
    t.tap(54, 67);
    GrownUpGate* gate = linkGate(t);
    ASSERT_NE(gate, nullptr);
    t.up(588.8f, 48, 1);
    EXPECT_TRUE(t.eventsWith({"grown-ups' gate already open"}).empty());
    pass(t, *gate);
    t.advance(0.5);
    const auto calls = hostCalls(t, "openURL");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(orv::settings::kDeveloperStorePage), std::string::npos);
    // The maker's button works again once the gate has answered.
    t.tap(588.8f, 48);
    EXPECT_NE(linkGate(t), nullptr);
}

TEST(GrownUpGateTest, AScreenLeftWhileItsGateIsOpenTakesTheGateWithIt) {
    orv::resetProcessState();
    GameTestHost t({{"UserConsent", "true"}}, "LastScene");
    ASSERT_TRUE(t.launched()) << t.error();
    t.advance(1.0);
    t.tap(60, 780);
    const rt::NodeRef<GrownUpGate> gate(linkGate(t));
    ASSERT_TRUE(gate);
    t.host().director().replaceScene(orv::SelectionScene::createScene());
    t.frame();
    ASSERT_EQ(t.host().runningSceneName(), "SelectionScene");
    EXPECT_FALSE(gate) << "the gate outlived its screen";
    EXPECT_EQ(linkGate(t), nullptr);
    t.advance(2.0);
    EXPECT_TRUE(hostCalls(t, "openURL").empty());
    // The new screen hears its input as ever: back leads to the main menu.
    t.back();
    t.advance(1.0);
    EXPECT_EQ(t.host().runningSceneName(), "MainScene");
}

TEST(GrownUpGateTest, TheHintHandWaitsWhileAGateIsOpen) {
    orv::resetProcessState();
    GameTestHost t({{"UserConsent", "true"}}, "LastScene");
    ASSERT_TRUE(t.launched()) << t.error();
    const auto hand = [&t]() -> const orv::HintHand* {
        for (const auto& child : t.host().director().runningScene()->children())
            if (auto* h = dynamic_cast<const orv::HintHand*>(child.get())) return h;
        return nullptr;
    };
    ASSERT_NE(hand(), nullptr);
    t.advance(1.0);
    t.tap(60, 780);
    ASSERT_NE(linkGate(t), nullptr);
    t.advance(orv::HintHand::kIdleSeconds + 1);
    EXPECT_FALSE(hand()->showing()) << "the hand points under the gate";
    t.back();
    t.advance(orv::HintHand::kIdleSeconds + 1);
    EXPECT_TRUE(hand()->showing());
}

}  // namespace
