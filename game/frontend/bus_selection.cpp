/*
 * Runs the robot selection screen: browsing, buying and starting play, with the turntable and
 * figure trim that go with it. The static vehcileNumber is the shared state: the browse buttons
 * set it, SetLock and SetSpecsAndGUn redraw from it, and StageTrim polls it each frame. Ownership
 * and the last choice live in the settings store, while coins come from Preferences. Playing saves
 * the choice, waits, then loads the gameplay scene while Update moves the bar.
 */
#include "game/frontend/bus_selection.h"

#include <string>

#include "engine/core/describe.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/packages/analytics.h"
#include "engine/storage/settings_store.h"
#include "game/frontend/level_selection/level_select.h"
#include "game/frontend/scene_loading.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {

void MaterialData::Describe(Describer& d) {
  d.Field("material", material);
  d.Field("textures", textures);
}

void playerMaterials::Describe(Describer& d) {
  d.Field("DragonMaterial", DragonMaterial);
  d.Field("RobotMaterial", RobotMaterial);
  d.Field("FireFighterMaterial", FireFighterMaterial);
  d.Field("MechRobotMaterial", MechRobotMaterial);
}

std::string BusSelection::KeyOf(int32_t robot) { return "Vehicle" + std::to_string(robot); }

// The default of 1 means a first run passes quietly. With five robots, a stored 7 is logged and
// becomes 1, but the store itself is not changed.
int32_t BusSelection::StoredChoice(int32_t robotCount) {
  const int32_t stored = SettingsStore::GetInt(kSelectedKey, 1);
  if (stored >= 1 && stored <= robotCount) return stored;
  Log::ErrorF("the stored robot ", stored, " is not one of the ", robotCount, " robots; robot 1 is used");
  return 1;
}

int32_t BusSelection::RobotCount() const {
  const auto count = static_cast<int32_t>(playerMaterials.RobotMaterial.textures.size());
  // Never below 1, so the range 1..RobotCount always contains robot 1, the fallback used
  // throughout.
  return count > 0 ? count : 1;
}

// Callers subtract 1 from the result to index the arrays, so a number of 0 or less must not get
// through.
int32_t BusSelection::Shown() {
  if (vehcileNumber < 1 || vehcileNumber > RobotCount()) {
    Log::ErrorF("BusSelection: there is no robot ", vehcileNumber, "; robot 1 is shown");
    vehcileNumber = 1;
  }
  return vehcileNumber;
}

void BusSelection::OnEnable() {
  // Written before any ownership is read, because robot 1 is the fallback and has to count as
  // owned even with an empty store.
  SettingsStore::SetInt(KeyOf(1), 1);
  // The stage opens on the robot last chosen for play while it is owned, so
  // a player who bought one plays it again without looking for it.
  const int32_t chosen = StoredChoice(RobotCount());
  vehcileNumber = SettingsStore::GetInt(KeyOf(chosen), 0) == 1 ? chosen : 1;
  // Two counters describe one robot: activeObjectIdx counts from 0, vehcileNumber from 1. They
  // must move together, as LeftFun and RightFun go on from the index.
  activeObjectIdx = vehcileNumber - 1;
  SetLock();
}

void BusSelection::Start() {
  // The time scale outlives a scene change; if it were still 0 from a pause, the turntable would
  // stand still.
  Time::timeScale = 1.0f;
  FillBar->SetValue(0.0f);
  // The designer's arrays must cover every robot; what is short is said once
  // and the screen shows what it has.
  const int32_t robots = static_cast<int32_t>(playerMaterials.RobotMaterial.textures.size());
  std::string shortOnes;
  // Collects the names of short arrays into one message: with five robots, four prices and three
  // dragon textures it reads "prices, DragonMaterial.textures".
  auto check = [&](const char* name, std::size_t size) {
    if (static_cast<int32_t>(size) < robots) shortOnes += std::string(shortOnes.empty() ? "" : ", ") + name;
  };
  check("prices", prices.size());
  check("DragonMaterial.textures", playerMaterials.DragonMaterial.textures.size());
  check("FireFighterMaterial.textures", playerMaterials.FireFighterMaterial.textures.size());
  check("MechRobotMaterial.textures", playerMaterials.MechRobotMaterial.textures.size());
  if (robots == 0)
    Log::Error("BusSelection: no robot textures; robot 1 alone is offered");
  else if (!shortOnes.empty())
    Log::ErrorF("BusSelection: fewer entries than the ", robots, " robots in ", shortOnes);
  SetSpecsAndGUn();
  const int32_t mode = GameManager::Instance().mode;
  // Modes 1 and 2 show the robot and mode 3 the mech; for other values both objects stay as the
  // scene has them.
  if (mode == 1 || mode == 2) {
    Robot->SetActive(true);
    Mechobot->SetActive(false);
  } else if (mode == 3) {
    Mechobot->SetActive(true);
    Robot->SetActive(false);
  }
}

void BusSelection::Update() {
  // async is empty until LevelStart sets it, so the bar stays at the 0 given in Start during the
  // wait before loading.
  if (async) FillBar->SetValue(LoadingBarValue(async->progress()));
}

void BusSelection::ShowCoins() { totalEarning->text = std::to_string(Preferences::Instance().Coins()); }

void BusSelection::SetLock() {
  const int32_t n = Shown();
  // Robot numbers start at 1 and the arrays at 0, so robot 3 uses entry 2.
  const auto at = static_cast<std::size_t>(n - 1);
  const int32_t owned = SettingsStore::GetInt(KeyOf(n), 0);
  if (owned == 1) {
    buyButton->SetActive(false);
    playButton->SetActive(true);
    price->text = "";
    vehiclePrice->SetActive(false);
  } else if (owned == 0) {
    vehiclePrice->SetActive(true);
    // A robot without a price cannot be bought.
    const bool priced = at < prices.size();
    price->text = priced ? std::to_string(prices[at]) : "";
    playButton->SetActive(false);
    buyButton->SetActive(priced);
  }
  ShowCoins();
  // A missing name falls back to the number, such as "Robot 3"; the line below then reads "3 / 5"
  // with five robots.
  if (Text* label = robotName.get()) label->text = at < robotNames.size() ? robotNames[at] : "Robot " + std::to_string(n);
  if (Text* label = robotIndex.get()) label->text = std::to_string(n) + " / " + std::to_string(RobotCount());
}

void BusSelection::SetSpecsAndGUn() {
  const auto at = static_cast<std::size_t>(Shown() - 1);
  // The texture is swapped inside the shared material, so everything that uses it changes
  // together. A set without a material, or without a texture for this robot, keeps its current
  // look.
  for (MaterialData* set : {&playerMaterials.RobotMaterial, &playerMaterials.DragonMaterial,
                            &playerMaterials.FireFighterMaterial, &playerMaterials.MechRobotMaterial})
    if (set->material && at < set->textures.size() && set->textures[at]) set->material->mainTexture = set->textures[at];
}

void BusSelection::LeftFun() {
  const int32_t robots = RobotCount();
  // Stepping left from the first robot wraps to the last: with five robots, index 0 becomes 4 and
  // robot 5 is shown.
  activeObjectIdx = activeObjectIdx <= 0 || activeObjectIdx > robots ? robots - 1 : activeObjectIdx - 1;
  vehcileNumber = activeObjectIdx + 1;
  SetLock();
  SetSpecsAndGUn();
}

void BusSelection::RightFun() {
  activeObjectIdx += 1;
  // Index 4 of five robots steps to 5, which is past the end and wraps to 0, robot 1.
  if (activeObjectIdx >= RobotCount() || activeObjectIdx < 0) activeObjectIdx = 0;
  vehcileNumber = activeObjectIdx + 1;
  SetLock();
  SetSpecsAndGUn();
}

void BusSelection::BuyButton() {
  const int32_t n = Shown();
  const auto at = static_cast<std::size_t>(n - 1);
  Preferences& progress = Preferences::Instance();
  if (at >= prices.size()) {
    Log::ErrorF("BusSelection: robot ", n, " has no price and cannot be bought");
  } else if (progress.Coins() < prices[at]) {
    notEnoughCoins->SetActive(true);
  } else if (SettingsStore::GetInt(KeyOf(n), 0) != 0) {
    notEnoughCoins->SetActive(true);
  } else {
    buyButton->SetActive(false);
    // The key is written first and the coins' save commits it with them: the
    // purchase reaches the store file as one transaction, never half of it.
    SettingsStore::SetInt(KeyOf(n), 1);
    progress.SetCoins(progress.Coins() - prices[at]);
    // Reads the key just written, so the play button replaces the buy button without leaving the
    // screen.
    SetLock();
  }
  ShowCoins();
}

void BusSelection::SelectVehicle() {
  const int32_t n = Shown();
  Load_Screen->SetActive(true);
  if (SettingsStore::GetInt(KeyOf(n), 0) == 1) {
    SettingsStore::SetInt(kSelectedKey, n);
    // Saved before the scene change, so OnEnable finds this robot on the next visit.
    SettingsStore::Save();
    StartCoroutine(PreLoadWait());
  }
  Analytics::DesignEvent("User_Selected_Robot " + std::to_string(n));
}

Coroutine BusSelection::PreLoadWait() {
  co_await WaitForSeconds{kPreLoadWait};
  StartCoroutine(LevelStart());
}

Coroutine BusSelection::LevelStart() {
  // Kept in a member rather than a local because Update reads its progress for the bar.
  async = SceneManager::LoadSceneAsync(kGamePlayScene);
  if (!async) co_return;
  while (!async->isDone()) co_await NextFrame{};
}

void BusSelection::BackButton() {
  // Set before the load and static, so it is still there for the level selection once this
  // screen's objects are gone.
  LevelSelect::backFromRobots = true;
  // Goes back by build order, so the scene to return to must stand directly before this one in the
  // build list.
  SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex() - 1);
}

void BusSelection::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("playerMaterials", playerMaterials);
  d.Field("prices", prices);
  d.Field("buyButton", buyButton);
  d.Field("playButton", playButton);
  d.Field("totalEarning", totalEarning);
  d.Field("price", price);
  d.Field("vehcileNumber", vehcileNumber);
  d.Field("activeObjectIdx", activeObjectIdx);
  d.Field("vehiclePrice", vehiclePrice);
  d.Field("Load_Screen", Load_Screen);
  d.Field("FillBar", FillBar);
  d.Field("notEnoughCoins", notEnoughCoins);
  d.Field("Mechobot", Mechobot);
  d.Field("Robot", Robot);
  d.Field("robotNames", robotNames);
  d.Field("robotName", robotName);
  d.Field("robotIndex", robotIndex);
  // Computed at each read, so it follows the texture array and has no stored copy to keep in step.
  d.Property<int32_t>("robotCount", [this] { return RobotCount(); });
  d.Operation("LeftFun", &BusSelection::LeftFun);
  d.Operation("RightFun", &BusSelection::RightFun);
  d.Operation("BuyButton", &BusSelection::BuyButton);
  d.Operation("SelectVehicle", &BusSelection::SelectVehicle);
  d.Operation("BackButton", &BusSelection::BackButton);
}

// Scaling by the frame time makes the speed independent of the frame rate; at 14 degrees per
// second a full turn takes about 26 seconds.
void Turntable::Update() { transform()->Rotate(Vector3(0, degreesPerSecond * Time::deltaTime, 0)); }

void Turntable::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("degreesPerSecond", degreesPerSecond);
}

void StageTrim::LateUpdate() {
  const int32_t shown = BusSelection::vehcileNumber;
  // worn starts at 0, which no robot has, so the first valid number always dresses the figure.
  // After that the renderers are touched only on a change, and a robot without a material leaves
  // the previous trim on.
  if (shown == worn || shown < 1 || shown > static_cast<int32_t>(materials.size())) return;
  worn = shown;
  for (const Ref<Renderer>& part : parts)
    if (Renderer* r = part.get()) r->SetSharedMaterial(materials[static_cast<std::size_t>(shown - 1)]);
}

void StageTrim::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("materials", materials);
  d.Field("parts", parts);
  d.Field("worn", worn);
}

void RegisterBusSelectionGlobals() {
  // The field is static, so it can be described without a BusSelection object being alive.
  RegisterGlobal("BusSelection", [](Describer& d) { d.Field("vehcileNumber", BusSelection::vehcileNumber); });
}

}  // namespace ironshift
