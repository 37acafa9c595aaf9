#include <string>

#include "content/city/city.h"
#include "content/enemies/enemies.h"
#include "content/frontend/front_style.h"
#include "content/frontend/gameplay/gameplay_extras.h"
#include "content/hud/hud_behaviours.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "game/camera/simple_cameras.h"
#include "game/creatures/vehicles.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/enemies/patrol.h"
#include "game/frontend/cutscenes/scene_events.h"
#include "game/frontend/tweening/tween_manager.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {

namespace {

using namespace front;

constexpr int kIgnoreRaycastLayer = 2;
// How long the opening camera looks the mech over, the controls away.
constexpr float kMechIntroSeconds = 2.5f;

template <class T>
std::vector<T*> AllInScene(Scene& scene) {
  std::vector<T*> out;
  for (GameObject* root : scene.rootGameObjects())
    for (T* t : root->GetComponentsInChildren<T>(true)) out.push_back(t);
  return out;
}

GameObject* Zone(const std::string& name, Transform* parent, Vector3 center, Vector3 size) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = kIgnoreRaycastLayer;
  go->transform()->SetPosition(center);
  auto* box = go->AddComponent<BoxCollider>();
  box->SetSize(size);
  box->SetIsTrigger(true);
  return go;
}

// The group holding the form switches (the dragon's and the car's).
GameObject* SwitchButtons(LevelManager& level) {
  Transform* parent = level.torobotBtn ? level.torobotBtn->transform()->parent() : nullptr;
  return parent ? parent->gameObject() : nullptr;
}

// The mech track opens on the mech: the controls and the form switches go
// away, a camera in front of it looks it over for two and a half seconds, then
// "Mech online" shows as the controls and the switches come back together
// (the enemy helicopter and the switch to the dragon come later, at five).
void MechIntro(Scene& scene, LevelManager& level, GameObject* events, GameObject* banner) {
  MechMode* mode = nullptr;
  for (MechMode* m : AllInScene<MechMode>(scene)) mode = m;
  GameObject* mech = mode ? mode->MechRobot.get() : nullptr;
  if (!mech) {
    Log::Error("BuildScriptedEvents: no mech to open the mech track with");
    return;
  }
  GameObject* look = GameObject::Create("MechIntroCamera", mech->transform());
  look->transform()->SetLocalPosition({2.5f, 3.6f, 9.0f});
  look->transform()->LookAt(mech->transform()->TransformPoint({0, 2.2f, 0}));
  auto* camera = look->AddComponent<Camera>();
  camera->fieldOfView = 50.0f;
  camera->farClipPlane = 600.0f;
  camera->depth = 10.0f;
  look->SetActive(false);

  GameObject* intro = GameObject::Create("MechIntro", events->transform());
  auto* handler = intro->AddComponent<cutscene_handler>();
  handler->controls = level.RobotControls;
  if (GameObject* switches = SwitchButtons(level)) handler->alsoHidden.emplace_back(switches);
  handler->object_off = look;
  handler->object_on = banner;
  handler->delay2 = 0.0f;
  handler->delay = kMechIntroSeconds;
  handler->hold = 0.0f;
}

// Five seconds into the mech track an enemy helicopter comes in ahead of the
// player, and the way into the flying form opens in place of the car's.
void HelicopterEntry(Scene& scene, LevelManager& level, GameObject* events) {
  EnemySpawnManager* spawner = nullptr;
  for (EnemySpawnManager* s : AllInScene<EnemySpawnManager>(scene)) spawner = s;
  GameObject* heliTemplate = nullptr;
  if (spawner)
    for (const Ref<GameObject>& t : spawner->enemies)
      if (Patrol* p = t ? t->GetComponentInChildren<Patrol>(true) : nullptr; p && p->isHelicopter) heliTemplate = t.get();
  if (!heliTemplate) {
    Log::Error("BuildScriptedEvents: no helicopter among the enemies");
    return;
  }
  GameObject* heli = Instantiate(heliTemplate, events->transform());
  heli->name = "EnemyHeli";
  heli->SetActive(false);

  // Rides along with the player form; the helicopter appears above and ahead.
  GameObject* follower = GameObject::Create("HeliEntryFollower", events->transform());
  follower->AddComponent<FollowPlayerForm>()->level = &level;
  GameObject* entry = GameObject::Create("HeliEntry", follower->transform());
  entry->transform()->SetLocalPosition({0, 14.0f, 30.0f});
  entry->transform()->SetLocalRotation(Quaternion::Euler(0, 180, 0));
  auto* after = entry->AddComponent<AfterAnimation>();
  after->EnemyHeli = heli;
  after->TransformToCarButton = level.tocarBtn;
  after->TransformToHeliButton = level.torobotBtn;
}

// No switching on the canal's middle bridge or in a tunnel.
void SwitchFreeZones(Scene& scene, LevelManager& level, GameObject* events) {
  GameObject* switches = SwitchButtons(level);
  if (!switches) {
    Log::Error("BuildScriptedEvents: no form switch to take away");
    return;
  }
  const float x = CityPlan::StreetLine(CityPlan::kBlocks / 2);
  GameObject* bridge = Zone("CanalBridgeZone", events->transform(), {x, 2.0f, 0},
                            {CityPlan::kStreet + 2.0f, 4.0f, CityPlan::kStreet + 0.4f});
  bridge->AddComponent<detector>()->transform_button = switches;
  for (CarCamTriger* tunnel : AllInScene<CarCamTriger>(scene))
    tunnel->gameObject()->AddComponent<detector>()->transform_button = switches;
}

}  // namespace

void BuildScriptedEvents(Scene& scene, LevelManager& level, GameObject* onPlay) {
  GameObject* events = GameObject::Create("ScriptedEvents");
  SwitchFreeZones(scene, level, events);
  if (GameManager::Instance().mode != 3) return;

  GameObject* layer = HudLayer(level, "MechTrackEvents");
  // Its banner goes with the controls when the level ends, wherever its fade is.
  if (auto* end = FindInScene<ControlsNeedAForm>(scene)) end->goneAtEnd.emplace_back(layer->AddComponent<CanvasGroup>());
  GameObject* banner = At("MechOnline", layer, {0.5f, 0.5f}, {0, 120}, {700, 90});
  AddText(banner, "MECH ONLINE", 64, TextAnchor::MiddleCenter, kAccent);
  FadeOutAfter(banner, 1.5f, 1.2f);
  banner->SetActive(false);
  MechIntro(scene, level, onPlay, banner);
  HelicopterEntry(scene, level, onPlay);
}

}  // namespace ironshift
