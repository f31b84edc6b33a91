/*
 * Builds one popup with a visible retry button and a hidden map button, then follows it through
 * growing, popping and shrinking. Button positions are stored in the card's space while touches
 * arrive in screen space, so the tests convert between the two and check that hits follow the
 * card's current scale.
 */
#include "KitProbe.h"
#include "game/kit/Popup.h"

namespace {

using kittest::KitTest;

class PopupTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Creating the popup fills retry and map through their addresses. Their order in the list
        // is the index that buttonAt returns: 0 for retry, 1 for map, and -1 for a miss.
        popup.create(
            probe,
            {.image = "gunshootingminigame/failed.png",
             .buttons = {
                 {.member = &retry, .image = "ambulanceminigame/splash/2.png", .at = {230, 96}},
                 {.member = &map,
                  .image = "ambulanceminigame/splash/3.png",
                  .at = {88, 96},
                  .visible = false}}});
    }
    // Depends on the card's scale at the moment of the call, so a point kept from earlier goes
    // stale once the card is resized.
    rt::Vec2 onScreen(const rt::Sprite* b) const {
        return popup.card()->convertToWorldSpace(b->position());
    }

    orv::Popup popup;
    rt::Sprite* retry = nullptr;
    rt::Sprite* map = nullptr;
};

TEST_F(PopupTest, StartsHiddenAndAnswersNothingUntilItGrows) {
    ASSERT_TRUE(retry && map);
    EXPECT_EQ(popup.card()->position(), (rt::Vec2{344, 538}));
    EXPECT_EQ(popup.card()->localZOrder(), 13);
    EXPECT_EQ(popup.card()->scale(), 0);
    EXPECT_FALSE(popup.isShown());
    // Where the retry button will be once the card is up: nothing answers there yet.
    const rt::Size card = popup.card()->contentSize();
    // Worked out by hand because the card is at scale 0, where a conversion would put every point
    // of it in one spot. Half the card's size is taken from its centre to reach its lower left
    // corner, the origin of button positions.
    const rt::Vec2 retryWhenShown =
        rt::Vec2{344 - card.width / 2, 538 - card.height / 2} + retry->position();
    EXPECT_EQ(popup.buttonAt(retryWhenShown), -1);

    int grown = 0;
    // The two times add up to 1.5 s, which is when the callback and the full scale are checked.
    popup.growIn(1.0f, 0.5f, [&grown] { ++grown; });
    advance(0.5);
    EXPECT_EQ(popup.card()->scale(), 0) << "it waits before it grows";
    advance(1.0);
    EXPECT_EQ(grown, 1);
    EXPECT_NEAR(popup.card()->scale(), 1.0f, 1e-4f);
    EXPECT_EQ(popup.buttonAt(onScreen(retry)), 0);
    EXPECT_TRUE(popup.hits(0, retryWhenShown));
}

TEST_F(PopupTest, ButtonsAreHitInTheCardsOwnSpaceAndHiddenOnesNever) {
    popup.popIn();
    advance(0.3);
    EXPECT_EQ(popup.buttonAt(onScreen(retry)), 0);
    // The hidden level-map button keeps its box but does not answer until it is shown.
    EXPECT_EQ(popup.buttonAt(onScreen(map)), -1);
    map->setVisible(true);
    EXPECT_EQ(popup.buttonAt(onScreen(map)), 1);
    // A card drawn at half size moves its buttons with it: the old spot misses.
    const rt::Vec2 fullSize = onScreen(retry);
    popup.card()->setScale(0.5f);
    EXPECT_EQ(popup.buttonAt(onScreen(retry)), 0);
    EXPECT_EQ(popup.buttonAt(fullSize), -1);
}

TEST_F(PopupTest, ShrinkingAwayTurnsTheButtonsOff) {
    popup.popIn();
    advance(0.3);
    // Taken while the card is still full size; after the shrink the conversion would collapse to
    // the card's centre.
    const rt::Vec2 at = onScreen(retry);
    popup.shrink();
    advance(0.2);
    EXPECT_EQ(popup.card()->scale(), 0);
    EXPECT_EQ(popup.buttonAt(at), -1);
}

}  // namespace
