#include "content/forms/player_forms.h"

#include "content/assets/scene_kit.h"

#include <functional>
#include <string>
#include <string_view>

#include "content/car/car.h"
#include "content/dragon/dragon.h"
#include "content/forms/hold_button.h"
#include "content/forms/transform_effects.h"
#include "content/robot/robot.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/packages/car_controller.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/touch_controls.h"
#include "game/creatures/deer_controllers.h"
#include "game/hero/hero_ctrl.h"
#include "game/level/level_manager.h"

namespace ironshift {

namespace {

const Color kSwitchColor{0.2f, 0.75f, 1.0f, 0.85f};
const Color kDragonColor{0.85f, 0.3f, 0.25f, 0.75f};
const Color kCarColor{1.0f, 0.75f, 0.2f, 0.75f};

GameObject* FindRoot(Scene& scene, std::string_view name) {
  for (GameObject* go : scene.rootGameObjects())
    if (go->name == name) return go;
  return nullptr;
}

GameObject* Ensure(GameObject* parent, const std::string& name, const std::function<GameObject*()>& make) {
  if (GameObject* found = FindChild(parent, name)) return found;
  return make();
}

GameObject* Panel(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
  return UiObject(name, parent, anchor, pos, size);
}

GameObject* Round(const std::string& name, GameObject* parent, Vector2 pos, Color color, float size = 110) {
  GameObject* go = UiObject(name, parent, {0.5f, 0.5f}, pos, {size, size});
  go->AddComponent<Image>()->color = color;
  Caption(go, name);
  return go;
}

PersistentCall Call(Component* target, std::string operation, Value argument = {}) {
  PersistentCall call;
  call.target = target;
  call.operation = std::move(operation);
  call.argument = std::move(argument);
  return call;
}

PersistentCall Hold(Component* target, std::string operation) {
  PersistentCall call = Call(target, std::move(operation));
  call.passEventValue = true;
  return call;
}

Button* ClickButton(const std::string& name, GameObject* parent, Vector2 pos, Color color, PersistentCall call) {
  GameObject* go = Round(name, parent, pos, color);
  auto* button = go->AddComponent<Button>();
  button->targetGraphic = go->GetComponent<Image>();
  button->onClick.AddPersistentCall(std::move(call));
  return button;
}

void HoldingButton(const std::string& name, GameObject* parent, Vector2 pos, Color color, PersistentCall call) {
  GameObject* go = Round(name, parent, pos, color);
  auto* button = go->AddComponent<HoldButton>();
  button->targetGraphic = go->GetComponent<Image>();
  button->onHold.AddPersistentCall(std::move(call));
}

void InputButton(const std::string& name, GameObject* parent, Vector2 pos, Color color, const char* input) {
  Round(name, parent, pos, color)->AddComponent<TouchButton>()->buttonName = input;
}

struct Hud {
  GameObject* hud;
  GameObject* buttons;
};

// The HUD pieces the forms rely on, made where a scene has none.
Hud EnsureHud(Scene& scene) {
  GameObject* canvas = FindRoot(scene, "Canvas");
  if (!canvas) {
    canvas = GameObject::CreateWith<RectTransform>("Canvas");
    canvas->AddComponent<Canvas>();
  }
  GameObject* hud = Ensure(canvas, "HUD", [&] {
    GameObject* go = UiObject("HUD", canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
    static_cast<RectTransform*>(go->transform())->SetAnchors({0, 0}, {1, 1});
    return go;
  });
  GameObject* top = Ensure(hud, "TopBar", [&] { return UiObject("TopBar", hud, {0.5f, 1}, {0, -40}, {1280, 80}); });
  for (const char* name : {"ClockText", "ScoreText", "CoinsText"})
    Ensure(top, name, [&] {
      GameObject* go = UiObject(name, top, {0.5f, 0.5f}, {0, 0}, {260, 60});
      go->AddComponent<Text>()->raycastTarget = false;
      return go;
    });
  Ensure(hud, "Joystick", [&] {
    GameObject* stick = UiObject("Joystick", hud, {0, 0}, {170, 170}, {240, 240});
    stick->AddComponent<Image>()->color = Color(1, 1, 1, 0.25f);
    GameObject* knob = UiObject("Knob", stick, {0.5f, 0.5f}, {0, 0}, {100, 100});
    knob->AddComponent<Image>()->color = Color(1, 1, 1, 0.6f);
    stick->AddComponent<TouchJoystick>()->knob = static_cast<RectTransform*>(knob->transform());
    return stick;
  });
  Ensure(hud, "LookPad", [&] {
    GameObject* pad = UiObject("LookPad", hud, {0.75f, 0.5f}, {0, -80}, {640, 560});
    pad->AddComponent<Image>()->color = Color(1, 1, 1, 0);
    pad->AddComponent<TouchPad>();
    return pad;
  });
  GameObject* buttons =
      Ensure(hud, "Buttons", [&] { return UiObject("Buttons", hud, {1, 0}, {-200, 200}, {360, 360}); });
  const Color robot{1, 0.4f, 0.2f, 0.7f};
  struct Input {
    const char* name;
    const char* input;
    Vector2 at;
  };
  for (const Input& b : {Input{"Fire", "Fire", {70, -40}}, Input{"Melee", "Melee Attack", {-80, -90}},
                         Input{"Jump", "Jump", {60, 110}}, Input{"Fire1", "Fire1", {-90, 40}},
                         Input{"Run", "Run", {-190, -140}}, Input{"Walk", "Walk", {-190, -20}},
                         Input{"Crouch", "c", {-60, 170}}})
    Ensure(buttons, b.name, [&] {
      InputButton(b.name, buttons, b.at, robot, b.input);
      return FindChild(buttons, b.name);
    });
  return {hud, buttons};
}

void ListenOnCamera(GameObject* camera) {
  if (camera && !camera->GetComponent<AudioListener>()) camera->AddComponent<AudioListener>();
}

}  // namespace

void BuildPlayerForms(Scene& scene) {
  LevelManager* lm = FindInScene<LevelManager>(scene);
  if (!lm) {
    Log::Error("BuildPlayerForms: no LevelManager in the scene; build the level flow first");
    return;
  }
  const Hud hud = EnsureHud(scene);

  Vector3 start;
  Quaternion facing = Quaternion::identity();
  if (Transform* points = lm->playerSpawnPoints.get(); points && points->childCount() > 0) {
    start = points->GetChild(0)->position();
    facing = points->GetChild(0)->rotation();
  }

  // The robot: the scene's own when it has one, else a new one in place of
  // the level flow's stand-in.
  GameObject* previous = lm->PlayerMain.get();
  GameObject* robot = previous && previous->GetComponent<HeroCtrl>() ? previous : nullptr;
  GameObject* allPlayers = nullptr;
  if (previous && previous->transform()->parent()) allPlayers = previous->transform()->parent()->gameObject();
  if (!allPlayers) allPlayers = GameObject::Create("AllPlayers");
  if (!robot) {
    if (previous) {
      previous->SetTag("Untagged");
      previous->SetActive(false);
      Destroy(previous);
    }
    robot = BuildRobot(scene, start);
    robot->transform()->SetRotation(facing);
  }
  robot->transform()->SetParent(allPlayers->transform());
  GameObject* robotCamera = Require(robot->transform()->Find("RobotCamera"), "the robot has no camera")->gameObject();
  ListenOnCamera(robotCamera);

  GameObject* cameras = GameObject::Create("PlayerCameras");
  GameObject* dragon = BuildDragon(scene, start);
  dragon->transform()->SetParent(allPlayers->transform());
  auto* deer = dragon->GetComponent<DeerControllers>();
  GameObject* dragonCamera = deer->camHolder->gameObject();
  dragonCamera->transform()->SetParent(cameras->transform());
  if (Camera* c = dragonCamera->GetComponentInChildren<Camera>(true)) ListenOnCamera(c->gameObject());
  dragon->SetActive(false);
  dragonCamera->SetActive(false);

  GameObject* car = BuildPlayerCar(scene, start);
  car->transform()->SetParent(allPlayers->transform());
  car->SetActive(false);
  GameObject* carCamera = BuildCarCamera(scene, car);
  carCamera->transform()->SetParent(cameras->transform());
  ListenOnCamera(carCamera);
  carCamera->SetActive(false);

  // The camera the level flow or the city put up gives way to the forms' own.
  for (GameObject* old : {lm->RobotCamera.get(), lm->robotCarCamera.get()}) {
    if (!old || old == robotCamera) continue;
    if (auto* c = old->GetComponent<Camera>()) c->SetEnabled(false);
    if (auto* l = old->GetComponent<AudioListener>()) l->SetEnabled(false);
    if (old->CompareTag("MainCamera")) old->SetTag("Untagged");
  }
  if (lm->robotCarCamera && lm->robotCarCamera.get() != carCamera) Destroy(lm->robotCarCamera.get());

  GameObject* level = lm->transform()->parent() ? lm->transform()->parent()->gameObject() : nullptr;
  const TransformEffect toDragon = BuildDragonTransformer();
  const TransformEffect toCar = BuildCarTransformer();
  if (level) {
    toDragon.object->transform()->SetParent(level->transform());
    toCar.object->transform()->SetParent(level->transform());
  }

  // Robot and dragon share the Buttons panel; each shows its own fire group.
  GameObject* robotFire = FindChild(hud.buttons, "Fire");
  GameObject* dragonButtons = Panel("DragonButtons", hud.buttons, {0.5f, 0.5f}, {-330, 0}, {300, 360});
  HoldingButton("Breath", dragonButtons, {80, -60}, kDragonColor, Hold(deer, "Shoot"));
  ClickButton("Fly", dragonButtons, {80, 80}, kDragonColor, Call(deer, "FlyBtnPress"));
  HoldingButton("Sprint", dragonButtons, {-60, -130}, kDragonColor, Hold(deer, "RunBtn"));
  ClickButton("Bite", dragonButtons, {-60, 0}, kDragonColor, Call(deer, "Attack1"));
  ClickButton("Claw", dragonButtons, {-60, 130}, kDragonColor, Call(deer, "Attack2"));
  deer->lionsButton = {FindChild(dragonButtons, "Bite"), FindChild(dragonButtons, "Claw")};
  FindChild(dragonButtons, "Breath")->GetComponent<HoldButton>()->inputButton = "Fire";
  dragonButtons->SetActive(false);

  // The robot's weapon buttons share one layer over the whole HUD (it has no
  // graphic, so touches pass through it), so the form switch hides them
  // together; the weapons add their power moves to it. Missile and laser sit
  // in a row under the top bar's middle, clear of the switches, the pause
  // button and the action cluster on the right.
  GameObject* power = Panel("PowerButtons", hud.hud, {0.5f, 0.5f}, {0, 0}, {0, 0});
  static_cast<RectTransform*>(power->transform())->SetAnchors({0, 0}, {1, 1});
  GameObject* weaponRow = Panel("WeaponRow", power, {0.5f, 1}, {0, -135}, {260, 110});
  ClickButton("Missile", weaponRow, {-65, 0}, kSwitchColor, Call(lm, "MissileFire"));
  HoldingButton("Laser", weaponRow, {65, 0}, kSwitchColor, Hold(lm, "LaserFire"));

  GameObject* carControls = lm->robotCarControls.get();
  if (!carControls) {
    carControls = Panel("CarControls", hud.hud, {0.5f, 0.5f}, {0, 0}, {0, 0});
    carControls->SetActive(false);
  }
  auto* carPanel = Panel("CarPedals", carControls, {1, 0}, {-200, 200}, {360, 360});
  HoldingButton("Brake", carPanel, {-90, -60}, kCarColor, Hold(car->GetComponent<CarController>(), "Brake"));
  GameObject* carShooting = Panel("CarShooting", hud.hud, {1, 0}, {-130, 330}, {140, 140});
  InputButton("CarFire", carShooting, {0, 0}, kCarColor, "Fire");
  carShooting->SetActive(false);

  GameObject* crossHair = lm->CrossHire.get();
  if (!crossHair) {
    crossHair = UiObject("CrossHair", hud.hud, {0.5f, 0.5f}, {0, 0}, {24, 24});
    crossHair->AddComponent<Image>()->color = Color(1, 1, 1, 0.7f);
  }
  crossHair->GetComponent<Image>()->raycastTarget = false;

  // A row under the top bar, left of the pause button and clear of the action cluster.
  GameObject* switches = Panel("SwitchButtons", hud.hud, {1, 1}, {-270, -135}, {260, 110});
  Button* toDragonButton = ClickButton("ToDragon", switches, {-65, 0}, kSwitchColor, Call(lm, "Transform"));
  toDragonButton->onClick.persistentCalls[0].argument = Value::ObjectRef(toDragonButton);
  Button* toCarButton = ClickButton("ToCar", switches, {65, 0}, kSwitchColor, Call(lm, "TransformToCar"));
  toCarButton->onClick.persistentCalls[0].argument = Value::ObjectRef(toCarButton);

  lm->AllPlayers = allPlayers;
  lm->AllCameras = cameras;
  lm->Players = {dragon, robot};
  lm->PlayerMain = robot;
  lm->playerCar = car;
  lm->Transformed = true;
  lm->TransformedCar = false;
  lm->transformer = toDragon.object;
  lm->transform_anim = toDragon.animator;
  lm->transAnim1 = toDragon.back;
  lm->transAnim2 = toDragon.forward;
  lm->transformerCar = toCar.object;
  lm->transform_anim2 = toCar.animator;
  lm->transAnim3 = toCar.forward;
  lm->transAnim4 = toCar.back;
  lm->RobotCamera = robotCamera;
  lm->DragonCamera = dragonCamera;
  lm->robotCarCamera = carCamera;
  lm->cam = robotCamera->transform();
  lm->RobotControls = hud.buttons;
  lm->robotCarControls = carControls;
  lm->carShooting = carShooting;
  lm->powerButtons = power;
  lm->DragonFireButton = dragonButtons;
  lm->RobotFireButton = robotFire;
  lm->CrossHire = crossHair;
  lm->torobotBtn = toDragonButton->gameObject();
  lm->tocarBtn = toCarButton->gameObject();
  if (lm->MiniMap) lm->MiniMap->SetTarget(robot);
}

}  // namespace ironshift
