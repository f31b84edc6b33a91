/*
 * Plays a timed opening, then runs two drag tasks one after the other and leaves for the next
 * screen. init() builds the nodes from two tables and schedules the opening, whose last step,
 * showButtons(), offers the tools. extinguisherPhase and doorPhase select the task: the touch
 * handlers move the held tool, put nozzleProbe at its working end and compare that box with hidden
 * zones. douse() wears the fires down until firesOut() switches to the second task, which
 * forceDoor() completes. loopEffect is shared by the siren and the spray, so the one must be
 * stopped before the other starts.
 */
#include "game/level3/CarResuceScene.h"

#include "game/kit/Motions.h"
#include "runtime/app/Director.h"
#include "runtime/resources/ResourceCache.h"

namespace orv {

namespace {

constexpr const char* kSwoosh = "sounds/Swoosh.wav";
constexpr const char* kSiren = "sounds/Police.wav";
constexpr const char* kHiss = "sounds/fireextinguisher.mp3";
constexpr const char* kPoliceTyre = "carscene/back car/police-car-tyre.png";

// Where the nozzle and the crowbar's tip are, from the middle of each tool where the finger holds
// it.
constexpr rt::Vec2 kNozzleOffset{70, 130};
// Both offsets are subtracted from the tool's position: a crowbar held at (400, 300) puts the
// probe at (350, 270). nextHint() passes the same values on, so the hint and the overlap test
// agree on where the tool works.
constexpr rt::Vec2 kCrowbarTipOffset{50, 30};

constexpr float kPoliceWheelTurn = 0.7f;
constexpr const char* kFlamePicture = "particles/flame.png";
constexpr const char* kSmokePicture = "particles/smoke.png";

// Runs as the setup of a Particles row, which is what makes the downcast valid. On another kind of
// node it would be undefined behaviour.
void fireSettings(rt::Node& node) {
    rt::ParticleDescription& s = static_cast<rt::ParticleSystem&>(node).settings();
    s.particleLifespan = 0.5f;
    // A duration of -1 is the usual mark for an emitter without a time limit, so the fire burns
    // until douse() stops it.
    s.duration = -1;
    s.gravityX = 0;
    s.gravityY = -200;
    s.startParticleSize = 50;
    s.finishParticleSize = 10;
    // Flame tongues with a rim, drawn like the rest of the game, instead of the preset's soft dot.
    s.texture = rt::director().resources().texture(kFlamePicture);
}

void smokeSettings(rt::Node& node) {
    rt::ParticleDescription& s = static_cast<rt::ParticleSystem&>(node).settings();
    s.particleLifespan = 0.5f;
    s.duration = -1;
    s.startColor = {0, 0, 0, 1};
    // Colour channels run from 0 to 1, so 166 / 255 is about 0.65: the smoke goes from black to
    // grey and keeps full alpha.
    s.finishColor = {166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1};
    s.gravityX = 0;
    s.gravityY = 0;
    s.startParticleSize = 50;
    s.texture = rt::director().resources().texture(kSmokePicture);
}

// Both effects stand on their base, turned a quarter so the presets' sideways plume rises, at a
// node scale that is the fire's strength.
constexpr NodeRow flame(rt::ParticleSystem* CarResuceScene::*member, ParticlePreset preset,
                        Frac at) {
    // The preset also picks the setup function, and whatever is not Fire gets the smoke settings.
    // At 1500 particles a second, each living 0.5 s, no more than about 750 are alive at once.
    return {.member = member,
            .kind = NodeKind::Particles,
            .at = at,
            .scale = CarResuceScene::kFireStrength,
            .anchor = {0.5f, 0},
            .rotation = 90,
            .preset = preset,
            .emissionRate = 1500,
            .setup = preset == ParticlePreset::Fire ? fireSettings : smokeSettings};
}

// The border strips are drawn out from opposite ends when the heroine arrives.
constexpr NodeRow borderStrip(rt::ProgressTimer* CarResuceScene::*member, Frac at,
                              rt::Vec2 midpoint) {
    // A barRate of {1, 0} lets only the width grow. The midpoint is the fixed end: x = 0 draws the
    // strip out from the left, x = 1 from the right.
    return {.member = member,
            .kind = NodeKind::ProgressTimer,
            .image = "carscene/back car/boder.png",
            .at = at,
            .midpoint = midpoint,
            .barRate = {1, 0}};
}

// The cars: the thief's parked, the police car off the right edge.
constexpr NodeRow kCars[] = {
    {.member = &CarResuceScene::backgroundSprite,
     .image = "carscene/carrescue/bg.png",
     .at = frac(0.5f, 0.5f)},
    {.member = &CarResuceScene::thiefCar,
     .image = "carscene/back car/car.png",
     .at = frac(0.678125f, 0.665f)},
    {.member = &CarResuceScene::thiefRearWheel,
     .image = "carscene/back car/tyer.png",
     .parent = &CarResuceScene::thiefCar,
     .at = frac(0.129688f, 0.059792f)},
    {.member = &CarResuceScene::thiefFrontWheel,
     .image = "carscene/back car/tyer.png",
     .parent = &CarResuceScene::thiefCar,
     .at = frac(0.525f, 0.060834f)},
    {.member = &CarResuceScene::policeCar,
     .image = "carscene/back car/police-car.png",
     .at = frac(1.99375f, 0.6275f)},
    {.member = &CarResuceScene::policeWheel,
     .image = kPoliceTyre,
     .parent = &CarResuceScene::policeCar,
     .at = frac(0.129688f, 0.062917f)},
    {.member = &CarResuceScene::policeDoorClosed,
     .image = "carscene/back car/door.png",
     .parent = &CarResuceScene::policeCar,
     .at = frac(0.292188f, 0.146251f)},
    {.member = &CarResuceScene::policeDoorOpen,
     .image = "carscene/back car/open-door.png",
     .parent = &CarResuceScene::policeCar,
     .at = frac(0.26875f, 0.149376f),
     .visible = false},
    {.member = &CarResuceScene::officerSprite,
     .image = "common/girl/girl-1.png",
     .at = frac(0.817187f, 0.612917f),
     .visible = false,
     .scale = 0.3f},
};

// The accident, its fires and the two tools; rows without a picture are hidden boxes whose
// overlaps are all that counts.
constexpr NodeRow kAccident[] = {
    {.member = &CarResuceScene::introCard,
     .image = "carscene/1.png",
     .at = frac(0.5f, 0.5f),
     .z = 10,
     .scale = 0},
    borderStrip(&CarResuceScene::borderStripUpper, frac(0.514063f, 0.590625f), {0, 0}),
    {.member = &CarResuceScene::accidentSprite,
     .image = "carscene/carrescue/accident.png",
     .at = frac(0.5f, 0.5f)},
    {.member = &CarResuceScene::carDoor,
     .image = "carscene/carrescue/d2.png",
     .at = frac(0.38125f, 0.455208f),
     .anchor = {0, 0.5f}},
    {.member = &CarResuceScene::carDoorOpen,
     .image = "carscene/carrescue/d1.png",
     .at = frac(0.523438f, 0.4625f),
     .opacity = 0},
    borderStrip(&CarResuceScene::borderStripLower, frac(0.5f, 0.239583f), {1, 1}),
    flame(&CarResuceScene::leftSmoke, ParticlePreset::Smoke, frac(0.126563f, 0.464582f)),
    flame(&CarResuceScene::leftFire, ParticlePreset::Fire, frac(0.126563f, 0.446874f)),
    flame(&CarResuceScene::rightSmoke, ParticlePreset::Smoke, frac(0.826563f, 0.464582f)),
    flame(&CarResuceScene::rightFire, ParticlePreset::Fire, frac(0.826563f, 0.446874f)),
    {.member = &CarResuceScene::extinguisherButtonBack,
     .image = "carscene/carrescue/button/1.png",
     .at = frac(0.368437f, 0.1125f),
     .visible = false},
    {.member = &CarResuceScene::doorToolButtonBack,
     .image = "carscene/carrescue/button/1.png",
     .at = frac(0.6875f, 0.1125f),
     .visible = false},
    {.member = &CarResuceScene::extinguisherIcon,
     .image = "carscene/carrescue/button/2.png",
     .at = frac(0.368437f, 0.123333f),
     .visible = false,
     .motion = motion::pulse()},
    {.member = &CarResuceScene::doorToolIcon,
     .image = "carscene/carrescue/button/3.png",
     .at = frac(0.6875f, 0.123333f),
     .visible = false},
    {.member = &CarResuceScene::extinguisherTool,
     .image = "carscene/carrescue/big/1.png",
     .at = frac(0.368437f, 0.123333f),
     .visible = false,
     .tag = 0},
    {.member = &CarResuceScene::doorTool,
     .image = "carscene/carrescue/big/2.png",
     .at = frac(0.6875f, 0.123333f),
     .visible = false,
     .tag = 0},
    {.member = &CarResuceScene::nozzleProbe,
     .size = {50, 50},
     .at = frac(0.092709f, 0.027604f),
     .z = 20,
     .visible = false},
    {.member = &CarResuceScene::leftFireZone,
     .size = {80, 250},
     .at = frac(0.141146f, 0.464062f),
     .z = 20,
     .visible = false},
    {.member = &CarResuceScene::rightFireZone,
     .size = {80, 250},
     .at = frac(0.841146f, 0.464062f),
     .z = 20,
     .visible = false},
    {.member = &CarResuceScene::doorLockZone,
     .size = {35, 50},
     .at = frac(0.686459f, 0.461979f),
     .z = 20,
     .visible = false},
    {.member = &CarResuceScene::doorTargetRing,
     .image = "common/circle.png",
     .at = frac(0.686459f, 0.461979f),
     .visible = false,
     .motion = motion::pulse()},
    // The spray comes out of the nozzle only while the extinguisher is held.
    {.member = &CarResuceScene::steamParticle,
     .kind = NodeKind::Particles,
     .image = "particles/steam.plist",
     .parent = &CarResuceScene::extinguisherTool,
     .at = {14, 63},
     .z = 5,
     .stopped = true},
};

}  // namespace

bool CarResuceScene::init() {
    if (!initLayer()) return false;
    // The cars are added before the accident, so at equal z the crashed car, the fires and the
    // tools are drawn over them.
    addNodes(kCars);
    // offScreen lies one full screen width to the right of onScreen (1.95 against 0.95), so the
    // gauge waits out of sight until moveProgressBarIn().
    m_gauge.create(
        this,
        {.offScreen = rel(1.950521f, 0.539063f), .onScreen = rel(0.950521f, 0.539063f), .z = 50});
    gaugeBackground = m_gauge.frame();
    gaugeTimer = m_gauge.timer();
    playEffect("sounds/abc.mp3");
    addNodes(kAccident);
    // The tool sprites exist only once kAccident has been added, so the grips are attached after
    // it.
    m_extinguisher.attach(extinguisherTool);
    m_doorTool.attach(doorTool);
    // The two flags are never on together: firesOut() passes from the first to the second, and
    // forceDoor() clears the second.
    extinguisherPhase = true;
    doorPhase = false;
    gaugeSlideCount = 0;
    // Has a handle of its own because the fire goes on sounding while loopEffect changes from the
    // siren to the spray.
    fireEffect = playLoop("sounds/firesound.wav");

    // The opening: the card bounces in and shrinks away, the thief's car drives off, the police
    // car comes in and stops, the heroine gets out and the tools come (8.2 s in all).
    introCard->runAction(
        rt::seq(rt::easeBounceOut(rt::scaleTo(1, 1)), rt::delay(2), rt::scaleTo(0.2f, 0)));
    // The card takes 1 + 2 + 0.2 = 3.2 s, which is the first delay. The police car then starts at
    // 4.2 s and stops at 5.7 s, the heroine appears at 6.2 s and the tools at 8.2 s. Changing one
    // delay shifts every later step.
    runAction(rt::seq(rt::delay(3.2f), rt::call([this] { moveTheiftCar(); }),  //
                      rt::delay(1), rt::call([this] { movePoliceCar(); }),     //
                      rt::delay(1.5f), rt::call([this] { stopPoliceCar(); }),  //
                      rt::delay(0.5f), rt::call([this] { showGirl(); }),       //
                      rt::delay(2), rt::call([this] { showButtons(); })));

    enableTouchAndBack();
    return true;
}

void CarResuceScene::moveTheiftCar() {
    playEffect(kSwoosh);
    thiefRearWheel->runAction(spin(1));
    thiefFrontWheel->runAction(spin(1));
    // The ease backs the car up a little before it shoots off to the left of the screen. The
    // wheels are its children, so they travel with it and need only their spin.
    thiefCar->runAction(rt::easeBackIn(rt::moveTo(1.5f, rel(-0.678125f, 0.665f))));
}

void CarResuceScene::movePoliceCar() {
    loopEffect = playLoop(kSiren);
    policeWheel->runAction(spin(kPoliceWheelTurn));
    // Brings the car in by one screen width in 1.5 s, the same time init() waits before
    // stopPoliceCar(). Change both together, or the wheel stops while the car still moves.
    policeCar->runAction(rt::easeBackInOut(rt::moveTo(1.5f, rel(0.99375f, 0.6275f))));
}

void CarResuceScene::stopPoliceCar() {
    stopLoop(loopEffect);
    policeWheel->stopAllActions();
    policeDoorOpen->setVisible(true);
    policeDoorClosed->setVisible(false);
}

void CarResuceScene::showGirl() {
    officerSprite->setVisible(true);
    playEffect(kSwoosh);
    // One second of waiting and one of drawing end just as init() calls showButtons(), 2 s after
    // this step.
    for (rt::ProgressTimer* strip : {borderStripUpper, borderStripLower})
        strip->runAction(rt::seq(rt::delay(1), rt::progressTo(1, 100)));
}

// Also every release of a tool: the tools come back and the police car drives on.
void CarResuceScene::showButtons() {
    // After a release this also brings back the icon that pickUp() has hidden.
    for (rt::Sprite* s :
         {extinguisherButtonBack, doorToolButtonBack, extinguisherIcon, doorToolIcon})
        s->setVisible(true);
    officerSprite->setVisible(false);
    policeDoorOpen->setVisible(false);
    // Later calls aim at the same point, so a car that has already left stays where it is.
    policeCar->runAction(rt::easeBackIn(rt::moveTo(1.5f, rel(-0.678125f, 0.6275f))));
    // Every release calls this again; one spin on the wheel is enough.
    policeWheel->stopAllActions();
    policeWheel->runAction(spin(kPoliceWheelTurn));
    // Releases come through here as well, but the gauge may slide in only once.
    if (gaugeSlideCount == 0) {
        moveProgressBarIn();
        gaugeSlideCount = 1;
    }
}

void CarResuceScene::moveProgressBarIn() {
    playEffect(kSwoosh);
    m_gauge.moveProgressBarIn(1, false);
}

void CarResuceScene::moveProgressBarOut() {
    playEffect(kSwoosh);
    m_gauge.moveProgressBarOut(1);
}

void CarResuceScene::setProgressBar() {
    // Two fires of about 150 steps each give some 300 calls, and 300 x 0.37 = 111, so the total
    // passes 100 shortly before the last flame is out.
    m_gauge.step(kGaugeStep);
}

void CarResuceScene::showNext() {
    leave(kNext, Transition::Fade);
}

void CarResuceScene::pickUp(rt::Sprite* icon, rt::Sprite* tool, DraggableTool& grip, rt::Vec2 at) {
    playClick();
    // The pulse may be cut off at any size, so the scale goes back to 1 for the next time the icon
    // is shown.
    icon->stopAllActions();
    icon->setScale(1);
    tool->setVisible(true);
    icon->setVisible(false);
    toolReturnPoint = at;
    // Home becomes the point where the finger took the tool, not the place its row gave it, and a
    // release sends it back there.
    grip.setHome(at);
}

void CarResuceScene::onTouchesBegan(const std::vector<rt::Touch*>& touches) {
    if (isLeaving()) return;
    const rt::Vec2 p = touchPoint(touches);
    // In this order, so that one touch on an icon picks the tool up and starts using it.
    if (extinguisherPhase && extinguisherIcon->isVisible() && hitTest(extinguisherIcon, p))
        pickUp(extinguisherIcon, extinguisherTool, m_extinguisher, p);
    // A second finger on the tool already held would start a second hiss that nothing stops.
    if (extinguisherPhase && !m_extinguisher.isHeld() && m_extinguisher.grab(p)) {
        // The spray is created stopped and every release stops it again, so each new grab has to
        // start it.
        steamParticle->resetSystem();
        loopEffect = playLoop(kHiss);
    }
    if (doorPhase && doorToolIcon->isVisible() && hitTest(doorToolIcon, p))
        pickUp(doorToolIcon, doorTool, m_doorTool, p);
    // The ring marks the target only while the crowbar is in use: a release hides it, and so does
    // forceDoor().
    if (doorPhase && m_doorTool.grab(p)) doorTargetRing->setVisible(true);
}

void CarResuceScene::onTouchesMoved(const std::vector<rt::Touch*>& touches) {
    if (isLeaving()) return;
    const rt::Vec2 p = touchPoint(touches);
    if (extinguisherPhase && extinguisherTool->isVisible() && m_extinguisher.isHeld()) {
        m_extinguisher.dragTo(p);
        // The probe and the zones all hang from the scene, so their boxes share one coordinate
        // space. They stay invisible and only their overlap matters.
        nozzleProbe->setPosition(extinguisherTool->position() - kNozzleOffset);
        douse(leftFireZone, leftFire, leftSmoke);
        douse(rightFireZone, rightFire, rightSmoke);
        // Tested after both douse() calls, since one move may lower both fires. firesOut() clears
        // extinguisherPhase, so it runs once.
        if (leftFire->scale() <= 0 && rightFire->scale() <= 0) firesOut();
        // Keeps the move that puts out the last fire from going on to the door task, which
        // firesOut() has just opened.
        return;
    }
    if (doorPhase && doorTool->isVisible() && m_doorTool.isHeld()) {
        m_doorTool.dragTo(p);
        nozzleProbe->setPosition(doorTool->position() - kCrowbarTipOffset);
        if (nozzleProbe->boundingBox().intersectsRect(doorLockZone->boundingBox())) forceDoor();
    }
}

void CarResuceScene::douse(rt::Sprite* zone, rt::ParticleSystem* fire, rt::ParticleSystem* smoke) {
    // Both tests come before the gauge step, so spraying beside a fire or over a dead one adds
    // nothing. Progress counts moves, not time: a finger held still puts out nothing.
    if (fire->scale() <= 0 || !nozzleProbe->boundingBox().intersectsRect(zone->boundingBox()))
        return;
    // 1.5 / 0.01 makes about 150 steps. Repeated float subtraction need not land exactly on 0,
    // which is why the tests use <= 0.
    fire->setScale(fire->scale() - kFireStep);
    // The smoke starts at the same scale and falls by the same step, so testing the fire is enough
    // for both.
    smoke->setScale(smoke->scale() - kFireStep);
    setProgressBar();
    // Out is out: nothing more rises from it.
    if (fire->scale() <= 0) {
        fire->stopSystem();
        smoke->stopSystem();
    }
}

void CarResuceScene::firesOut() {
    extinguisherPhase = false;
    // The finger is usually still down at this point. With the tool dropped and the phase cleared,
    // the release that follows skips the extinguisher branch of onTouchesEnded(), so the icon, the
    // spray and its sound are dealt with here.
    m_extinguisher.drop();
    extinguisherTool->setVisible(false);
    steamParticle->stopSystem();
    extinguisherIcon->setVisible(true);
    doorToolIcon->runAction(pulse());
    doorPhase = true;
    // The crowbar uses the same probe, cut from 50 x 50 to 10 x 10, so its tip has to come much
    // closer to the 35 x 50 lock zone.
    nozzleProbe->setTextureRect({0, 0, 10, 10});
    moveProgressBarOut();
    stopLoop(fireEffect);
    stopLoop(loopEffect);
}

void CarResuceScene::forceDoor() {
    playEffect("sounds/doorsound.mp3");
    doorTargetRing->setVisible(false);
    // Keeps further moves of the same drag from forcing the door again. With the crowbar dropped
    // as well, the release does not hide it, and its jerk below stays in view.
    doorPhase = false;
    m_doorTool.drop();
    // Both moves are measured from this point: 10 to the left in 0.2 s, then to 10 on the right in
    // another 0.2 s. The door begins to give when they end, at 0.4 s.
    const rt::Vec2 at = doorTool->position();
    doorTool->runAction(
        rt::seq(rt::moveTo(0.2f, at - rt::Vec2{10, 0}), rt::moveTo(0.2f, at + rt::Vec2{10, 0})));
    // The door swings about its hinge, then the open door takes its place.
    carDoor->runAction(rt::seq(rt::delay(0.4f), rt::scaleTo(1, 0.8f, 1.0f)));
    // The swing is over at 0.4 + 1 = 1.4 s. Fades of zero length swap the two door pictures at
    // that moment, with no blend between them.
    carDoor->runAction(rt::seq(rt::delay(1.4f), rt::fadeOut(0)));
    carDoorOpen->runAction(rt::seq(rt::delay(1.4f), rt::fadeIn(0)));
    runAction(rt::seq(rt::delay(1.4f), rt::scaleTo(2, 1.5f)));
    // The zoom runs from 1.4 s to 3.4 s, so the change of screen begins while the view is still
    // moving in.
    runAction(rt::seq(rt::delay(3), rt::call([this] { showNext(); })));
}

void CarResuceScene::onTouchesEnded(const std::vector<rt::Touch*>& /*touches*/) {
    if (isLeaving()) return;
    if (extinguisherPhase && m_extinguisher.isHeld() && extinguisherTool->isVisible()) {
        steamParticle->stopSystem();
        m_extinguisher.slideHome(0.1f);
        extinguisherTool->setVisible(false);
        // The tool disappears at once, and the icons return after 0.1 s, the time its slide home
        // takes.
        runAction(rt::seq(rt::delay(0.1f), rt::call([this] { showButtons(); })));
        stopLoop(loopEffect);
    }
    if (doorPhase && m_doorTool.isHeld() && doorTool->isVisible()) {
        m_doorTool.slideHome(0.1f);
        doorTargetRing->setVisible(false);
        doorTool->setVisible(false);
        runAction(rt::seq(rt::delay(0.1f), rt::call([this] { showButtons(); })));
    }
}

void CarResuceScene::onBackPressed() {
    // The player may go back during the opening or with a tool in hand, so the fire is silenced
    // along with whatever loopEffect holds, siren or spray.
    stopLoop(fireEffect);
    stopLoop(loopEffect);
    leave("SelectionScene", Transition::Direct);
}

// The extinguisher onto the fire still burning, then the crowbar onto the lock; each is taken
// from its button in the same touch. The tools work with their nozzle and tip, so the hand
// carries them to where those reach the target.
Hint CarResuceScene::nextHint() const {
    if (extinguisherPhase) {
        // Once the icon is hidden the tool is already in hand, so the hint starts from the tool
        // instead.
        const rt::Sprite* tool =
            extinguisherIcon->isVisible() ? extinguisherIcon : extinguisherTool;
        // The left fire is named until its scale is used up, then the right one. While this phase
        // lasts at least one still burns, because firesOut() ends the phase with the second.
        const rt::Sprite* fire = leftFire->scale() > 0 ? leftFireZone : rightFireZone;
        return Hint::drag(tool, fire, kNozzleOffset);
    }
    if (doorPhase)
        return Hint::drag(doorToolIcon->isVisible() ? doorToolIcon : doorTool, doorLockZone,
                          kCrowbarTipOffset);
    // Reached once forceDoor() has cleared the second phase, while the door opens and the screen
    // changes.
    return Hint::none();
}

}  // namespace orv
