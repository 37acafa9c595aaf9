/*
 * Builds the robot, dragon and car, gathers their cameras on one shared rig and connects the HUD
 * and the level manager to them. The order matters: the rig exists before the robot, which is
 * handed it; the cameras are on the rig before the minimap layer is masked; and the forms and
 * effects exist before buttons and level manager fields point at them. Buttons work through
 * persistent calls that name an operation as text: taps carry a fixed argument, held buttons pass
 * on their pressed state.
 */
#include "content/forms/player_forms.h"

#include <string>

#include "content/car/car.h"
#include "content/dragon/dragon.h"
#include "content/forms/form_camera.h"
#include "content/forms/hold_button.h"
#include "content/forms/transform_effects.h"
#include "content/hud/hud_behaviours.h"
#include "content/robot/robot.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/packages/car_controller.h"
#include "engine/packages/minimap.h"
#include "engine/render/camera.h"
#include "engine/ui/selectable.h"
#include "game/camera/camera_manager_anim.h"
#include "game/creatures/deer_controllers.h"
#include "game/hero/hero_camera.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {

namespace {

// The operation is plain text, so a misspelt name still compiles; it must match the target's own
// spelling, as with the lower-case flyend.
PersistentCall Call(Component* target, std::string operation, Value argument = {}) {
  PersistentCall call;
  call.target = target;
  call.operation = std::move(operation);
  call.argument = std::move(argument);
  return call;
}

// With passEventValue the target gets the event's own bool, true on press and false on release or
// hiding, in place of the fixed argument.
PersistentCall Hold(Component* target, std::string operation) {
  PersistentCall call = Call(target, std::move(operation));
  call.passEventValue = true;
  return call;
}

// The wiring below uses the results of these two without a null check, so the HUD must have put a
// Button or a HoldButton on each object asked for.
Button* ButtonOf(const HudButton& b) { return b.object->GetComponent<Button>(); }
HoldButton* HoldOf(const HudButton& b) { return b.object->GetComponent<HoldButton>(); }

void ListenOnCamera(GameObject* camera) {
  if (camera && !camera->GetComponent<AudioListener>()) camera->AddComponent<AudioListener>();
}

// Gameplay cameras leave the minimap's marks to the minimap.
void WithoutMinimapMarks(GameObject* root) {
  // Passing true includes inactive cameras, which matters because the dragon's and the car's are
  // already hidden when this runs.
  for (Camera* c : root->GetComponentsInChildren<Camera>(true)) c->cullingMask &= ~(1 << Minimap::kLayer);
}

void WireRobot(const Hud& hud, GameObject* robot) {
  auto* hero = robot->GetComponent<HeroCtrl>();
  ButtonOf(hud.fly)->onClick.AddPersistentCall(Call(hero, "FlyStart"));
  ButtonOf(hud.land)->onClick.AddPersistentCall(Call(hero, "flyend"));
  auto* mode = hud.robotButtons->AddComponent<RobotModeControls>();
  mode->hero = hero;
  mode->onFoot = hud.robotOnFoot;
  mode->inFlight = hud.robotInFlight;
  mode->jumpLabel = hud.jump.label;
  mode->jumpIcon = hud.jump.icon;
  auto* pace = hud.runWalk.object->AddComponent<RunWalkToggle>();
  pace->hero = hero;
  pace->label = hud.runWalk.label;
  pace->icon = hud.runWalk.icon;
  ButtonOf(hud.runWalk)->onClick.AddPersistentCall(Call(pace, "Tap"));
  auto* weapon = hud.draw.object->AddComponent<WeaponIcon>();
  weapon->hero = hero;
  weapon->icon = hud.draw.icon;
  weapon->label = hud.draw.label;
  robot->AddComponent<FlightClimb>()->hero = hero;
  // The camera looks past the robot's right shoulder: the cross-hair in the
  // middle of the screen falls on what the robot faces, not on its back.
  if (auto* view = robot->GetComponent<HeroCamera>()) view->shoulderOffset = 1.0f;
  auto* opening = hud.robotButtons->AddComponent<OpeningFlightHint>();
  opening->hero = hero;
  opening->hint = hud.flightHint;
  for (CanvasGroup* fade : hud.tutorialFades) opening->heldBack.emplace_back(fade);
  if (Transform* hand = hud.flightHint->transform()->Find("Pointer")) hand->gameObject()->AddComponent<Bob>();
}

void WireDragon(const Hud& hud, DeerControllers* deer) {
  ButtonOf(hud.dragonFly)->onClick.AddPersistentCall(Call(deer, "FlyBtnPress"));
  HoldButton* water = HoldOf(hud.water);
  water->onHold.AddPersistentCall(Hold(deer, "Shoot"));
  // HoldButton sets this virtual button before it runs onHold, so Fire is already down when Shoot
  // gets its true.
  water->inputButton = "Fire";
  ButtonOf(hud.bite)->onClick.AddPersistentCall(Call(deer, "Attack1"));
  ButtonOf(hud.claw)->onClick.AddPersistentCall(Call(deer, "Attack2"));
  auto* controls = hud.dragonButtons->AddComponent<DragonControls>();
  controls->dragon = deer;
  controls->flyLabel = hud.dragonFly.label;
  controls->flyIcon = hud.dragonFly.icon;
  controls->runLabel = hud.dragonRun.label;
  controls->runIcon = hud.dragonRun.icon;
  ButtonOf(hud.dragonRun)->onClick.AddPersistentCall(Call(controls, "ToggleRun"));
  deer->lionsButton = {hud.bite.object, hud.claw.object};
}

// HoldButton sends false when it is hidden too, so a pedal that disappears under a finger still
// tells the driver to let go.
void WireCar(const Hud& hud, GameObject* car) {
  auto* driver = car->GetComponent<CarController>();
  HoldOf(hud.steerLeft)->onHold.AddPersistentCall(Hold(driver, "SteerLeft"));
  HoldOf(hud.steerRight)->onHold.AddPersistentCall(Hold(driver, "SteerRight"));
  HoldOf(hud.gas)->onHold.AddPersistentCall(Hold(driver, "Accelerate"));
  // Slows the car down, then backs it up: one pedal for both, as in a phone racer.
  HoldOf(hud.brake)->onHold.AddPersistentCall(Hold(driver, "Reverse"));
}

}  // namespace

PlayerForms BuildPlayerForms(Scene& scene, const Hud& hud, LevelManager& lm, const GamePlaySite& site) {
  PlayerForms forms;
  Transform* starts = site.playerSpawnPoints->transform();
  Vector3 start;
  Quaternion facing = Quaternion::identity();
  // Without a spawn point the forms are built at the default position and the robot keeps the
  // identity rotation.
  if (starts->childCount() > 0) {
    start = starts->GetChild(0)->position();
    facing = starts->GetChild(0)->rotation();
  }

  GameObject* allPlayers = GameObject::Create("AllPlayers", site.level->transform());
  // Every form's camera hangs here, never under its form, so a switch can
  // move and show one while its form is away; the level manager turns the rig
  // to the start point.
  forms.cameraRig = GameObject::Create("CameraRig");
  forms.cameraRig->transform()->SetPosition(start);

  forms.robot = BuildRobot(scene, start, WeaponState::Sword, forms.cameraRig->transform());
  forms.robot->transform()->SetParent(allPlayers->transform());
  forms.robot->transform()->SetRotation(facing);
  GameObject* robotCamera = forms.robot->GetComponent<HeroCamera>()->cam->gameObject();
  ListenOnCamera(robotCamera);
  // The camera is not a child of the robot, so hiding the robot alone would leave it on; this link
  // switches it off and on.
  forms.robot->AddComponent<FormCamera>()->view = robotCamera;

  forms.dragon = BuildDragon(scene, start);
  forms.dragon->transform()->SetParent(allPlayers->transform());
  auto* deer = forms.dragon->GetComponent<DeerControllers>();
  GameObject* dragonCamera = deer->camHolder->gameObject();
  dragonCamera->transform()->SetParent(forms.cameraRig->transform());
  if (Camera* c = dragonCamera->GetComponentInChildren<Camera>(true)) ListenOnCamera(c->gameObject());
  forms.dragon->SetActive(false);
  // Hiding the dragon no longer reaches its camera, which now hangs on the rig, so it is switched
  // off by itself.
  dragonCamera->SetActive(false);

  forms.car = BuildPlayerCar(scene, start);
  forms.car->transform()->SetParent(allPlayers->transform());
  forms.car->SetActive(false);
  GameObject* carCamera = BuildCarCamera(scene, forms.car);
  carCamera->transform()->SetParent(forms.cameraRig->transform());
  ListenOnCamera(carCamera);
  carCamera->SetActive(false);
  // Runs once the three forms' cameras hang on the rig; one attached later would keep showing the
  // minimap's marks.
  WithoutMinimapMarks(forms.cameraRig);

  // The city's overview camera gives way to the forms' own.
  if (GameObject* overview = site.overviewCamera) {
    if (auto* c = overview->GetComponent<Camera>()) {
      // The components are switched off rather than the object, which is left as it is; changing
      // the tag keeps a search for the old one from finding it.
      c->SetEnabled(false);
      c->cullingMask &= ~(1 << Minimap::kLayer);
    }
    if (auto* l = overview->GetComponent<AudioListener>()) l->SetEnabled(false);
    overview->SetTag("Untagged");
  }

  const TransformEffect toDragon = BuildDragonTransformer();
  const TransformEffect toCar = BuildCarTransformer();
  toDragon.object->transform()->SetParent(site.level->transform());
  toCar.object->transform()->SetParent(site.level->transform());

  WireRobot(hud, forms.robot);
  WireDragon(hud, deer);
  WireCar(hud, forms.car);
  Button* toDragonButton = ButtonOf(hud.toDragon);
  toDragonButton->onClick.AddPersistentCall(Call(&lm, "Transform", Value::ObjectRef(toDragonButton)));
  Button* toCarButton = ButtonOf(hud.toCar);
  toCarButton->onClick.AddPersistentCall(Call(&lm, "TransformToCar", Value::ObjectRef(toCarButton)));
  auto* labels = hud.switches->AddComponent<SwitchLabels>();
  labels->level = &lm;
  labels->dragonLabel = hud.toDragon.label;
  labels->dragonIcon = hud.toDragon.icon;
  labels->carLabel = hud.toCar.label;
  labels->carIcon = hud.toCar.icon;

  lm.AllPlayers = allPlayers;
  lm.AllCameras = forms.cameraRig;
  // The dragon is index 0 and the robot index 1; the car is kept apart in playerCar.
  lm.Players = {forms.dragon, forms.robot};
  lm.PlayerMain = forms.robot;
  lm.playerCar = forms.car;
  // These are the values for a start with the robot in play: Transformed is true although no
  // switch has happened yet.
  lm.Transformed = true;
  lm.TransformedCar = false;
  lm.transformer = toDragon.object;
  lm.transform_anim = toDragon.animator;
  // The two pairs run in opposite order: for the dragon the way back to the robot comes first, for
  // the car the way out does.
  lm.transAnim1 = toDragon.back;
  lm.transAnim2 = toDragon.forward;
  lm.transformerCar = toCar.object;
  lm.transform_anim2 = toCar.animator;
  lm.transAnim3 = toCar.forward;
  lm.transAnim4 = toCar.back;
  lm.RobotCamera = robotCamera;
  lm.DragonCamera = dragonCamera;
  lm.robotCarCamera = carCamera;
  lm.cam = forms.cameraRig->transform();
  if (lm.MiniMap) lm.MiniMap->SetTarget(forms.robot);
  return forms;
}

}  // namespace ironshift
