/*
 * Gives the player's forms and the two transformation effects what they need to wear a robot's
 * skin. DressPlayerForms takes the objects from the LevelManager, adds a handler component to
 * each, and fills it with a material list and the renderers to dress. The effects also get one
 * particle burst per roster robot, built inactive by SkinBursts. It should run once per scene,
 * since a second call would add the handlers and bursts again.
 */
#include <string>

#include "content/frontend/gameplay/gameplay_extras.h"
#include "content/frontend/skins/robot_roster.h"
#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "game/frontend/skins/robot_skins.h"
#include "game/level/level_manager.h"

namespace ironshift {

namespace {

// Each robot's own burst inside a transformation effect: shards in its accent
// and armour colours, thrown out when the effect shows it.
std::vector<Ref<GameObject>> SkinBursts(GameObject* effect) {
  // Kept in roster order, so bursts[0] is "Skin1", the first robot's.
  std::vector<Ref<GameObject>> bursts;
  int n = 1;
  for (const RobotSkin& skin : RobotRoster()) {
    GameObject* go = GameObject::Create("Skin" + std::to_string(n++), effect->transform());
    go->transform()->SetLocalPosition({0, 1.3f, 0});
    auto* shards = go->AddComponent<ParticleSystem>();
    shards->main.duration = 2.5f;
    shards->main.looping = false;
    shards->main.startLifetime = 0.9f;
    shards->main.startSpeed = 5.0f;
    shards->main.startSize = 0.22f;
    shards->main.startColor = skin.accent;
    shards->main.gravityModifier = 0.35f;
    shards->main.maxParticles = 200;
    shards->emission.rateOverTime = 0.0f;
    // With the 0.9 s lifetime, the first 50 shards are gone by 0.95 s, before the 70 at 1.25 s,
    // which end by 2.15 s, inside the 2.5 s duration.
    shards->emission.bursts = {{0.05f, 50}, {1.25f, 70}};
    shards->shape.shapeType = ParticleSystemShapeType::Sphere;
    shards->shape.radius = 1.0f;
    shards->colorOverLifetime.enabled = true;
    shards->colorOverLifetime.keys = {{0.0f, skin.accent}, {0.6f, skin.armour},
                                      {1.0f, Color(skin.armour.r, skin.armour.g, skin.armour.b, 0)}};
    go->SetActive(false);
    bursts.emplace_back(go);
  }
  return bursts;
}

std::vector<Ref<Renderer>> Refs(const std::vector<Renderer*>& renderers) {
  return {renderers.begin(), renderers.end()};
}

}  // namespace

void DressPlayerForms(LevelManager& level) {
  // Players[1] is the robot only when the list has at least two entries; otherwise PlayerMain
  // stands in.
  GameObject* robot = level.Players.size() > 1 ? level.Players[1].get() : level.PlayerMain.get();
  GameObject* dragon = level.Players.empty() ? nullptr : level.Players[0].get();
  if (robot) {
    auto* trim = robot->AddComponent<RatTexturesHandler>();
    trim->robotMaterials = TrimMaterials();
    trim->Smr = Refs(RenderersWearing(robot, "RobotAccent"));
    if (trim->Smr.empty()) Log::Error("DressPlayerForms: the robot has no trim to dress");
  }
  if (dragon) {
    auto* wings = dragon->AddComponent<RobotSkins>();
    wings->SparrowMaterials = WingMaterials();
    wings->Smr = Refs(RenderersWearing(dragon, "DragonWing"));
    if (wings->Smr.empty()) Log::Error("DressPlayerForms: the dragon has no wings to dress");
  }
  // Either effect may be null and is then skipped without a log.
  for (GameObject* effect : {level.transformer.get(), level.transformerCar.get()}) {
    if (!effect) continue;
    // The plates that fold into the new form wear the robot's pattern.
    auto* plates = effect->AddComponent<RatTexturesHandler>();
    plates->robotMaterials = PlateMaterials();
    // Plate names count from 1; a missing number or a plate without a renderer is passed over.
    for (int i = 1; i <= 8; ++i)
      if (Transform* plate = effect->transform()->Find("Plate" + std::to_string(i)))
        if (Renderer* r = plate->gameObject()->GetComponent<Renderer>()) plates->Smr.emplace_back(r);
    effect->AddComponent<TransFormationTextures>()->explosion = SkinBursts(effect);
  }
}

}  // namespace ironshift
