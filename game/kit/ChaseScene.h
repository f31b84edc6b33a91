#pragma once

#include <array>

#include "game/kit/MiniGameFrame.h"

namespace orv {

// The top-down chase on a three-lane road, written once for both chases: the road and the
// obstacles scroll down 15 units a frame, the thief swerves round what its sensor sees, the
// player changes lanes with two buttons, three crashes end the chase, and 30 s of running time
// end in the capture. A concrete chase is a small description: its pictures and scales
// (`ChaseLook`), its retry rules, and what game over, skip, the capture and the back key do.
class ChaseScene : public MiniGameFrame {
public:
    // What one chase draws differently from the other.
    struct ChaseLook {
        const char* thiefImage;
        float thiefLaneY;  // the thief's lane points share this y
        rt::Vec2 thiefScale;
        const char* policeImage;
        float policeScale;
        rt::Vec2 lightAt;      // in the police vehicle's space
        float lightDarkPause;  // how long the light stays dark between its flashes
        const char* lifeImage;
        const char* startSplashImage;
    };

    static constexpr int kObstacles = 5;
    static constexpr int kLives = 3;
    static constexpr float kChaseSeconds = 30;
    static constexpr float kSpawnInterval = 2;
    static constexpr float kThiefCooldown = 0.3f;
    // Units a frame; gentle play two thirds of it.
    static constexpr int kScrollStep = 15;
    static constexpr int kGentleScrollStep = 10;

    void update(float dt) override;
    void onTouchesBegan(const std::vector<rt::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<rt::Touch*>& touches) override;
    void onBackPressed() override;

    void StartGameScene();
    void SpawnObstacle();
    void PaueGame();
    void SpawnAmbulanceAgain();
    void ResumeGame();
    void setSpeed() { thiefMayTurn = true; }
    void GameOver();
    void MiniGameCompleted();
    void playBrakeSound();
    void changescene();

    // True when the obstacle, taken into the thief's space, lies inside the sensor box.
    bool inSensor(const rt::Node* obstacle) const;
    bool onRoad(int i) const { return obstacles[static_cast<std::size_t>(i)]->isVisible(); }

    int lives = 0;
    int scrollStep = 0;
    float roadWrapY = 0;
    rt::EffectHandle sirenEffect = 0;
    bool running = false;
    int policeLane = 0;
    int thiefLane = 0;
    bool thiefMayTurn = false;
    std::array<rt::Vec2, 3> policeLanePoints{};
    std::array<rt::Vec2, 3> thiefLanePoints{};

    std::array<rt::Sprite*, 2> roadTiles{};
    rt::Sprite* thiefCar = nullptr;
    rt::Sprite* thiefSensor = nullptr;
    rt::Sprite* policeCar = nullptr;
    rt::Sprite* policeLight = nullptr;
    rt::Sprite* rightButton = nullptr;
    rt::Sprite* leftButton = nullptr;
    rt::ProgressTimer* chaseTimer = nullptr;
    std::array<rt::Sprite*, kLives> lifeIcons{};
    rt::Sprite* dimOverlay = nullptr;
    std::array<rt::Sprite*, kObstacles> obstacles{};
    rt::Sprite* crashSprite = nullptr;

protected:
    explicit ChaseScene(const ChaseLook& look) : m_look(look) {}

    // The creation steps; a concrete chase's init() is this call.
    bool initChase();

    // The class's own retry counter, what a retried chase unlocks, and where skip leads.
    virtual RetryRules retryRules() = 0;
    // Whether the siren ends with the game-over card or plays on until the player chooses.
    virtual bool gameOverSilencesSiren() const = 0;
    // Before the layer stops, and after the capture has been set going.
    virtual void captureBegins() {}
    virtual void captureStarted() {}
    virtual const char* brakeSound() const = 0;
    // The registered class name of the screen the capture leads to.
    virtual const char* afterCapture() const = 0;
    virtual Transition backTransition() const = 0;

private:
    void startPressed() override { StartGameScene(); }
    // The siren is stopped by name even when game over has already silenced it.
    void beforeLeaving() override { stopLoop(sirenEffect); }
    void buildNodes();
    void swerveThief(int direction);
    void moveRoad();
    void lookAtObstacles();
    void changePoliceLane(int direction);

    ChaseLook m_look;
};

}  // namespace orv
