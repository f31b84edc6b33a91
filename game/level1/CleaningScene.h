#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/kit/DraggableTool.h"
#include "game/kit/GameLayer.h"
#include "game/kit/ProgressGauge.h"
#include "game/kit/StarBurst.h"
#include "runtime/scene/ParticleSystem.h"

namespace orv {

// The bathroom: the heroine slides in and the player takes five tools from the shelf in turn
// (soap, shower, comb, toothbrush, towel). Each task's end arms the next; after the towel a
// next button leads on to the morning exercises.
class CleaningScene : public GameLayer {
public:
    static constexpr const char* kClassName = "CleaningScene";
    // The screen this one leads on to.
    static constexpr const char* kNext = "PushingScene";
    static std::unique_ptr<rt::Scene> createScene() { return orv::createScene<CleaningScene>(); }

    bool init();
    Hint nextHint() const override;

    void SetCharacter();
    void createBrushPopup();
    void showParticle();
    void createProgressBar();
    void setProgressBar();
    void setPercentageZero();
    void moveProgressBarIn();
    void moveProgressBarOut();
    void showsadLips();
    void showsmileLips();
    void SwtichGirlHand();
    void EnablethisTouch();
    void flagTowel();
    void removeShampoo(rt::Node* node);
    void showAd();

    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    // The heroine: every part but the body is a full-frame overlay child of the body.
    rt::Sprite* girlBody = nullptr;
    rt::Sprite* clothSprite = nullptr;
    rt::Sprite* straightHand = nullptr;
    rt::Sprite* actionHand = nullptr;
    rt::Sprite* actionHand2 = nullptr;
    rt::Sprite* eyeBall = nullptr;
    rt::Sprite* eyeLid = nullptr;
    rt::Sprite* hairSprite = nullptr;
    rt::Sprite* roughHair = nullptr;
    rt::Sprite* smileLipsSprite = nullptr;
    rt::Sprite* sadLipsSprite = nullptr;

    rt::Sprite* backgroundSprite = nullptr;
    rt::Sprite* standSprite = nullptr;
    rt::Sprite* soapStand = nullptr;
    rt::Sprite* combStand = nullptr;
    rt::Sprite* brushStand = nullptr;
    rt::Sprite* towelStand = nullptr;
    rt::Sprite* soapTool = nullptr;
    rt::Sprite* combTool = nullptr;
    rt::Sprite* towelTool = nullptr;
    rt::Sprite* showerHead = nullptr;
    rt::Sprite* zoomBrush = nullptr;
    // Hidden areas: pictureless sprites that only give a box to hit or overlap.
    rt::Sprite* brushHeadArea = nullptr;
    rt::Sprite* sprayArea = nullptr;
    rt::Sprite* headArea = nullptr;
    rt::Sprite* teethArea = nullptr;
    rt::Sprite* faceFoam = nullptr;
    rt::Sprite* nextButton = nullptr;
    rt::Sprite* zoomPopup = nullptr;
    std::vector<rt::Sprite*> dirtSprites;
    rt::ParticleSystem* showerParticles = nullptr;
    rt::ParticleSystem* starParticles = nullptr;
    ProgressGauge progressBar;

    std::vector<rt::Sprite*> soapFoamList;
    std::vector<rt::Sprite*> teethFoamList;
    rt::Vec2 returnPoint;
    rt::EffectHandle loopEffect = 0;
    bool soapActive = false;
    bool showerReady = false;
    bool combReady = false;
    bool brushReady = false;
    bool towelReady = false;

private:
    // The shelf's "take me next" pulse.
    static rt::ActionPtr standPulse();

    // Only one tool sound loops at a time: a new one replaces the old, so none is left behind.
    void startLoop(const std::string& file);
    void stopLoop();
    void taskDone();

    void moveSoap(rt::Vec2 at);
    void moveShower(rt::Vec2 at);
    void moveComb(rt::Vec2 at);
    void moveBrush(rt::Vec2 at);
    void moveTowel(rt::Vec2 at);

    bool m_loopPlaying = false;
    StarBurst m_stars;
    // The tools in the player's hand carry tag 1 while held.
    DraggableTool m_soap, m_shower, m_comb, m_brush, m_towel;
};

}  // namespace orv
