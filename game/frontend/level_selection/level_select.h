#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace ironshift {

class LevelSelect;

// On a level button: shows the lock while the button is closed.
class LockBadge : public Behaviour {
 public:
  Ref<Button> button;
  Ref<GameObject> lockIcon;

  void LateUpdate() override;
  void Describe(Describer& d) override;
};

// One button of the level grid: its level number and caption.
class LevelNo : public Behaviour {
 public:
  int32_t levelNo = 0;
  Ref<Text> LevelText;

  void SetLevelNo(int32_t no);
  // Bound to the button's click: plays this level through the scene's LevelSelect.
  void PlayLevel();
  void Describe(Describer& d) override;
};

// The level selection: the player picks a play mode and then, on the two
// numbered tracks, a level from a grid built at the first frame; levels past
// the saved progress of the track are closed. A chosen level, or the free
// world, goes on to the robot selection behind a loading bar. The back key
// (Escape, a controller's Back) returns to the main menu at any time.
class LevelSelect : public Behaviour {
 public:
  static constexpr int kMainMenuScene = 1;
  static constexpr const char* kRobotSelectionScene = "BusSelection";
  static constexpr float kPreLoadWait = 0.5f;

  // Button faces, used in turn.
  std::vector<std::shared_ptr<Sprite>> levelSprite;
  // The level-button template: an image, a button and a LevelNo.
  Ref<GameObject> levelButton;
  Ref<Transform> levelsParant;
  int32_t maxLevels = 30;
  Ref<GameObject> Load_Screen;
  // When false, no level is ever closed.
  bool Locked = true;
  Ref<Text> coins;
  std::vector<Ref<Button>> LevelButtons;
  Ref<Slider> FillBar;
  // Ours: the panel of the three modes, the grid's panel and the grid's
  // titles of the level track and the mech track. Back from the robot
  // selection, the screen opens on the grid of the track the player was in.
  Ref<GameObject> modePanel;
  Ref<GameObject> levelPanel;
  Ref<GameObject> levelTrackTitle;
  Ref<GameObject> mechTrackTitle;
  static inline bool backFromRobots = false;

  void Awake() override;
  void Start() override;
  void Update() override;

  void SelectMode(int32_t mode);
  void LevelStatus();
  void PlayLevel(LevelNo* level);
  void ShowCoins();
  void BackBtn();
  void GameQuit();
  void Describe(Describer& d) override;

 private:
  void BuildGrid();
  void ShowTrack(int32_t mode);
  Coroutine PreLoadWait();
  Coroutine LevelStart();

  std::shared_ptr<AsyncOperation> async;
  int32_t number = 1;
  bool reopenTrack_ = false;
};

}  // namespace ironshift
