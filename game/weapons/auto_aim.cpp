/*
 * Chooses one enemy to aim at and shows the choice on screen. Each SetAutoAim checks its distance
 * and screen position every frame and joins or leaves AutoAim's list; such a change runs
 * Checkmindistance, which sets ObjectEnemy and isAimset. AutoAim::Update then moves the marker and
 * tints the centre cross-hair, while SetCrossHair tints it from its own ray and restores the plain
 * colour only while isAimset is false.
 */
#include "game/weapons/auto_aim.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/weapons/weapon_util.h"

namespace ironshift {

void SetAutoAim::Start() {
  if (LevelManager* lm = SceneLevelManager(); lm && lm->PlayerMain) target = lm->PlayerMain->transform();
  autoAim = AutoAim::instance;
}

void SetAutoAim::Update() {
  // Start() finds nothing if no AutoAim has woken yet, so the lookup repeats until one exists.
  if (!autoAim) autoAim = AutoAim::instance;
  if (!autoAim) return;
  // An enemy made before any player form existed takes the first one there is.
  if (!target)
    if (LevelManager* lm = SceneLevelManager(); lm && lm->PlayerMain) target = lm->PlayerMain->transform();
  if (!target) return;
  Distance = Vector3::Distance(target->position(), transform()->position());
  Camera* cam = Camera::main();
  if (!cam) return;
  const Vector3 v = cam->WorldToViewportPoint(transform()->position());
  // Viewport coordinates run from 0 to 1 across the screen. An enemy at x 0.03 is visible but
  // falls in the side margin and does not qualify; z above 0 rules out points behind the camera. A
  // distance of exactly minDis still counts.
  const bool qualifies = v.y > 0.0f && v.y < 1.0f && v.x > 0.05f && v.x < 0.95f && v.z > 0.0f && Distance <= minDis;
  auto& list = autoAim->EnemiesList;
  // isadd mirrors membership of the list: acting only when it changes keeps one entry per enemy.
  // Distance is already fresh when the choice runs.
  if (qualifies && !isadd) {
    isadd = true;
    list.push_back(this);
    autoAim->Checkmindistance();
  } else if (!qualifies && isadd) {
    isadd = false;
    std::erase(list, Ref<SetAutoAim>(this));
    autoAim->Checkmindistance();
  }
}

// A disabled enemy gets no more updates, so it must leave the list here; clearing isadd lets it
// join again later.
void SetAutoAim::OnDisable() {
  if (!isadd) return;
  isadd = false;
  if (AutoAim* aim = autoAim.get()) {
    std::erase(aim->EnemiesList, Ref<SetAutoAim>(this));
    aim->Checkmindistance();
  }
}

void SetAutoAim::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("Distance", Distance);
  d.Field("minDis", minDis);
  d.Field("target", target);
  d.Field("isadd", isadd);
  d.Field("autoAim", autoAim);
}

void AutoAim::Awake() { instance = this; }

void AutoAim::Start() { Checkmindistance(); }

void AutoAim::OnDestroy() {
  // If another AutoAim has woken since, the statics belong to that one and must stay.
  if (instance == this) {
    instance = nullptr;
    isAimset = false;
  }
}

void AutoAim::Checkmindistance() {
  // Entries whose enemy is gone leave without a say in the choice.
  std::erase_if(EnemiesList, [](const Ref<SetAutoAim>& e) { return !e; });
  if (EnemiesList.empty()) {
    isAimset = false;
    ObjectEnemy = nullptr;
    return;
  }
  SetAutoAim* best = EnemiesList.front().get();
  // Compares the distances stored by each enemy's last Update(). On a tie the earlier entry wins:
  // 12, 8, 8 picks the second.
  for (const Ref<SetAutoAim>& e : EnemiesList)
    if (e->Distance < best->Distance) best = e.get();
  ObjectEnemy = best->gameObject();
  isAimset = true;
}

void AutoAim::Update() {
  Image* marker = crossHair ? crossHair->GetComponent<Image>() : nullptr;
  if (!ObjectEnemy) {
    if (marker) marker->SetEnabled(false);
    return;
  }
  if (marker) marker->SetEnabled(true);
  if (sch && sch->Crosshair) sch->Crosshair->color = sch->onEnemycolor;
  Camera* cam = Camera::main();
  if (!crossHair || !cam) return;
  const Vector3 screen = cam->WorldToScreenPoint(ObjectEnemy->transform()->position() + Vector3::up() * 2.0f);
  if (auto* rt = ComponentCast<RectTransform>(crossHair->transform())) rt->PlaceAtScreenPoint({screen.x, screen.y});
}

void AutoAim::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("EnemiesList", EnemiesList);
  d.Field("ObjectEnemy", ObjectEnemy);
  d.Field("sch", sch);
  d.Field("crossHair", crossHair);
  d.Operation("Checkmindistance", &AutoAim::Checkmindistance);
}

void SetCrossHair::Update() {
  if (!Crosshair) return;
  const bool onSoldier = Physics::Raycast(transform()->position(), transform()->forward(), Hit, kRayLength, rayLayers) &&
                         Hit.collider && Hit.collider->CompareTag("PatrolAi");
  // With no soldier under the ray but a target set, the colour is left to AutoAim::Update.
  if (onSoldier)
    Crosshair->color = onEnemycolor;
  else if (!AutoAim::isAimset)
    Crosshair->color = simplecolor;
}

void SetCrossHair::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("Crosshair", Crosshair);
  d.Field("simplecolor", simplecolor);
  d.Field("onEnemycolor", onEnemycolor);
  d.Field("rayLayers", rayLayers);
}

}  // namespace ironshift
