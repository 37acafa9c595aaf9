/*
 * Dresses a robot form according to the stored robot choice. ChosenEntry picks that robot's entry
 * from an array with one entry per robot; two of the behaviours hand it to Wear as a material, the
 * third switches it on as an object.
 */
#include "game/frontend/skins/robot_skins.h"

#include "engine/core/log.h"
#include "game/frontend/bus_selection.h"

namespace ironshift {

namespace {

// The chosen robot's entry of a per-robot array, or none when it is empty.
template <class T>
const T* ChosenEntry(const std::vector<T>& perRobot, const char* who) {
  if (perRobot.empty()) {
    Log::ErrorF(who, ": nothing to dress the form in");
    return nullptr;
  }
  const int32_t robot = BusSelection::StoredChoice(static_cast<int32_t>(perRobot.size()));
  // Choices count from 1, the array from 0: robot 3 takes index 2. The array's order therefore has
  // to match the robots' numbering.
  return &perRobot[static_cast<std::size_t>(robot - 1)];
}

void Wear(const std::vector<Ref<Renderer>>& parts, const std::shared_ptr<Material>* material) {
  // With no entry, or an entry without a material, the parts keep what they wear.
  if (!material || !*material) return;
  for (const Ref<Renderer>& part : parts)
    if (Renderer* r = part.get()) r->SetSharedMaterial(*material);
}

}  // namespace

void RobotSkins::Start() { Wear(Smr, ChosenEntry(SparrowMaterials, "RobotSkins")); }

void RobotSkins::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("SparrowMaterials", SparrowMaterials);
  d.Field("Smr", Smr);
}

void RatTexturesHandler::Start() { Wear(Smr, ChosenEntry(robotMaterials, "RatTexturesHandler")); }

void RatTexturesHandler::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("robotMaterials", robotMaterials);
  d.Field("Smr", Smr);
}

// Runs at each enabling, not just once as Start does. It switches the chosen object on and leaves
// the others as they are.
void TransFormationTextures::OnEnable() {
  if (const Ref<GameObject>* shown = ChosenEntry(explosion, "TransFormationTextures"))
    if (GameObject* go = shown->get()) go->SetActive(true);
}

void TransFormationTextures::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("explosion", explosion);
}

}  // namespace ironshift
