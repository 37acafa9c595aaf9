/*
 * Runs the level selection from the first frame to the robot selection. Awake decides whether to
 * open straight on a track's grid, Start builds the buttons, and SelectMode writes the mode into
 * GameManager, from which LevelStatus works out the locks. A click on a level goes from LevelNo to
 * LevelSelect, which records the choice in the session and starts two coroutines in turn: a short
 * wait, then the load itself. The load operation is shared through async, which Update polls to
 * move the bar.
 */
#include "game/frontend/level_selection/level_select.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/packages/application.h"
#include "game/frontend/scene_loading.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {

void LockBadge::LateUpdate() {
  // The lock is derived from the button each frame, so LevelStatus only has to set interactable.
  // Running in LateUpdate picks up changes made during the same frame's Update.
  const bool closed = !button->interactable;
  if (lockIcon->activeSelf() != closed) lockIcon->SetActive(closed);
}

void LockBadge::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("button", button);
  d.Field("lockIcon", lockIcon);
}

void LevelNo::SetLevelNo(int32_t no) {
  levelNo = no;
  LevelText->text = "Level " + std::to_string(no);
}

void LevelNo::PlayLevel() {
  // The grid's buttons are copies of a template, so the LevelSelect is looked up at the click;
  // without one in the scene the click does nothing.
  if (LevelSelect* select = FindObjectOfType<LevelSelect>()) select->PlayLevel(this);
}

void LevelNo::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("levelNo", levelNo);
  d.Field("LevelText", LevelText);
  d.Operation("SetLevelNo", &LevelNo::SetLevelNo);
  d.Operation("PlayLevel", &LevelNo::PlayLevel);
}

void LevelSelect::Awake() {
  // A time scale left at zero by a level would stall the timed wait in PreLoadWait.
  Time::timeScale = 1.0f;
  // Back from the robot selection the grid of the track is there from the
  // first frame; its locks follow with the grid.
  reopenTrack_ = backFromRobots && (GameManager::Instance().mode == 1 || GameManager::Instance().mode == 3);
  // The flag is static and outlives the scene, so it is cleared once read; otherwise a later visit
  // would skip the mode panel too. reopenTrack_ keeps the answer for Start.
  backFromRobots = false;
  if (reopenTrack_) ShowTrack(GameManager::Instance().mode);
}

void LevelSelect::Start() {
  Cursor::lockState = CursorLockMode::None;
  Cursor::visible = true;
  // The grid has to exist before SelectMode runs below, because LevelStatus sets the locks by
  // walking LevelButtons.
  BuildGrid();
  FillBar->SetValue(0.0f);
  ShowCoins();
  if (reopenTrack_) SelectMode(GameManager::Instance().mode);
}

void LevelSelect::ShowTrack(int32_t mode) {
  // Both panels are needed to switch between them, so if either is missing nothing changes; the
  // titles are optional.
  if (!modePanel || !levelPanel) return;
  modePanel->SetActive(false);
  levelPanel->SetActive(true);
  if (levelTrackTitle) levelTrackTitle->SetActive(mode == 1);
  if (mechTrackTitle) mechTrackTitle->SetActive(mode == 3);
}

void LevelSelect::BuildGrid() {
  if (levelSprite.empty()) Log::Error("LevelSelect: no level button faces; the buttons keep the template's own");
  for (int32_t n = 1; n <= maxLevels; ++n) {
    GameObject* copy = Instantiate(levelButton.get(), levelsParant.get());
    // Faces repeat when there are more levels than sprites: with 4 faces, level 5 takes index (5 -
    // 1) % 4 = 0, the first one again.
    Image* face = copy->GetComponent<Image>();
    if (face && !levelSprite.empty())
      face->sprite = levelSprite[static_cast<std::size_t>(n - 1) % levelSprite.size()];
    copy->GetComponent<LevelNo>()->SetLevelNo(n);
    // Sizing comes after the sprite is set, so that the button takes the size of its new face.
    if (face) face->SetNativeSize();
    // Buttons are appended in level order, so index k holds level k + 1; LevelStatus relies on
    // this.
    LevelButtons.emplace_back(copy->GetComponent<Button>());
  }
}

void LevelSelect::Update() {
  // The device back key; Escape and a controller's Back read as it too.
  if (Input::GetKey(KeyCode::Escape)) SceneManager::LoadScene(kMainMenuScene);
  // async stays empty until LevelStart runs, so the bar rests at zero during the wait before the
  // load.
  if (async) FillBar->SetValue(LoadingBarValue(async->progress()));
}

void LevelSelect::SelectMode(int32_t mode) {
  GameManager& session = GameManager::Instance();
  if (mode == 3) {
    session.mode = 3;
  } else if (mode == 2) {
    session.mode = 2;
    // The free world has no level to choose: straight on to the robots.
    Load_Screen->SetActive(true);
    StartCoroutine(PreLoadWait());
  } else if (mode == 1) {
    session.mode = 1;
  }
  // A mode other than 1, 2 or 3 leaves the session's mode as it was, but the locks are still
  // worked out again.
  LevelStatus();
}

void LevelSelect::LevelStatus() {
  const int32_t mode = GameManager::Instance().mode;
  const Preferences& progress = Preferences::Instance();
  // The two tracks keep separate progress, and another mode opens the first level only.
  const int32_t open = mode == 1 ? progress.Level() : mode == 3 ? progress.Level2() : 1;
  // With open at 3, indices 0 to 2 (levels 1 to 3) can be pressed and index 3 (level 4) is closed.
  // Locked set to false opens them all.
  for (std::size_t k = 0; k < LevelButtons.size(); ++k)
    if (Button* b = LevelButtons[k].get()) b->interactable = !(static_cast<int64_t>(k) >= open && Locked);
}

void LevelSelect::PlayLevel(LevelNo* level) {
  number = level->levelNo;
  GameManager& session = GameManager::Instance();
  // The session carries the choice over the scene change, so it is filled in before the load
  // begins.
  session.CurrentLevel = number;
  session.SessionStatus = 1;
  Load_Screen->SetActive(true);
  StartCoroutine(PreLoadWait());
}

Coroutine LevelSelect::PreLoadWait() {
  // The loading screen is already up during this half second; the load starts only after it.
  co_await WaitForSeconds{kPreLoadWait};
  StartCoroutine(LevelStart());
}

Coroutine LevelSelect::LevelStart() {
  async = SceneManager::LoadSceneAsync(kRobotSelectionScene);
  // Without an operation there is no progress to follow, so the coroutine ends here.
  if (!async) co_return;
  while (!async->isDone()) co_await NextFrame{};
}

void LevelSelect::ShowCoins() { coins->text = std::to_string(Preferences::Instance().Coins()); }

// Goes to the scene just before this one in build order. MainMenu loads this scene as index 2,
// which makes it index 1, the main menu.
void LevelSelect::BackBtn() { SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex() - 1); }

void LevelSelect::GameQuit() { Application::Quit(); }

void LevelSelect::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("levelSprite", levelSprite);
  d.Field("levelButton", levelButton);
  d.Field("levelsParant", levelsParant);
  d.Field("maxLevels", maxLevels);
  d.Field("Load_Screen", Load_Screen);
  d.Field("Locked", Locked);
  d.Field("coins", coins);
  d.Field("LevelButtons", LevelButtons);
  d.Field("FillBar", FillBar);
  d.Field("number", number);
  d.Field("modePanel", modePanel);
  d.Field("levelPanel", levelPanel);
  d.Field("levelTrackTitle", levelTrackTitle);
  d.Field("mechTrackTitle", mechTrackTitle);
  d.Operation("SelectMode", &LevelSelect::SelectMode);
  d.Operation("LevelStatus", &LevelSelect::LevelStatus);
  d.Operation("PlayLevel", &LevelSelect::PlayLevel);
  d.Operation("ShowCoins", &LevelSelect::ShowCoins);
  d.Operation("BackBtn", &LevelSelect::BackBtn);
  d.Operation("GameQuit", &LevelSelect::GameQuit);
}

}  // namespace ironshift
