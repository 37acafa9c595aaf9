#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace ironshift {

// One shared material a robot choice re-textures, with a texture for each
// robot: entry k - 1 belongs to robot number k.
struct MaterialData {
  std::shared_ptr<Material> material;
  std::vector<std::shared_ptr<Texture>> textures;

  void Describe(Describer& d);
};

// The four material sets a robot choice re-textures.
struct playerMaterials {
  MaterialData DragonMaterial;
  MaterialData RobotMaterial;
  MaterialData FireFighterMaterial;
  MaterialData MechRobotMaterial;

  void Describe(Describer& d);
};

// The robot selection: one robot at a time on the stage, left and right to
// browse (wrapping round), coins to buy a locked one, and play with an owned
// one, which loads the gameplay scene behind a loading bar. Robots are
// numbered from 1; robot 1 is always owned. Each choice re-textures the shared
// materials of the robot, the dragon, the fire-fighter car and the mech, for
// the rest of the run.
class BusSelection : public Behaviour {
 public:
  static constexpr const char* kGamePlayScene = "GamePlay";
  static constexpr const char* kSelectedKey = "selectedRat";
  static constexpr float kPreLoadWait = 2.5f;

  ironshift::playerMaterials playerMaterials;
  std::vector<int32_t> prices;
  Ref<GameObject> buyButton;
  Ref<GameObject> playButton;
  Ref<Text> totalEarning;
  Ref<Text> price;
  // The robot shown (1-based); read by the level's health after the scene is left.
  static inline int32_t vehcileNumber = 1;
  int32_t activeObjectIdx = 0;
  Ref<GameObject> vehiclePrice;
  Ref<GameObject> Load_Screen;
  Ref<Slider> FillBar;
  Ref<GameObject> notEnoughCoins;
  Ref<GameObject> Mechobot;
  Ref<GameObject> Robot;
  // Ours: the robot's name under the stage, and its place in the line-up.
  std::vector<std::string> robotNames;
  Ref<Text> robotName;
  Ref<Text> robotIndex;

  // Robot N's key in the settings store: "Vehicle" followed by N.
  static std::string KeyOf(int32_t robot);
  // The robot chosen for play as stored, or robot 1 when the stored number is
  // not one of the robotCount robots.
  static int32_t StoredChoice(int32_t robotCount);

  void OnEnable() override;
  void Start() override;
  void Update() override;

  void LeftFun();
  void RightFun();
  void BuyButton();
  void SelectVehicle();
  void BackButton();
  // The number of robots: the length of the robot's texture array (at least 1).
  int32_t RobotCount() const;
  void Describe(Describer& d) override;

 private:
  void SetLock();
  void SetSpecsAndGUn();
  // The robot shown, made good when something set it outside 1..RobotCount.
  int32_t Shown();
  void ShowCoins();
  Coroutine PreLoadWait();
  Coroutine LevelStart();

  std::shared_ptr<AsyncOperation> async;
};

// Turns the stage the robots stand on, slowly, in scaled time.
class Turntable : public Behaviour {
 public:
  float degreesPerSecond = 14.0f;

  void Update() override;
  void Describe(Describer& d) override;
};

// Ours: dresses a figure on the stage in the shown robot's own trim, the
// parts that in play RatTexturesHandler dresses: entry N - 1 of materials for
// the robot N now shown.
class StageTrim : public Behaviour {
 public:
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<Ref<Renderer>> parts;

  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  int32_t worn = 0;
};

// Makes BusSelection.vehcileNumber reachable by name.
void RegisterBusSelectionGlobals();

}  // namespace ironshift
