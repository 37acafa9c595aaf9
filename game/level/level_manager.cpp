/*
 * Runs one level from loading to its end dialog. Awake works out the level number and target
 * score, Start places the player and opens the instruction panel, and HideInstruction starts the
 * enemies and the one-second clock. A win through ShowCompleteEffect and a loss in GameTimer both
 * lead to OnLevelCheck, which plays the end sound and starts OnLevelStatus for the dialog and the
 * saved progress. Objectives and the session's GameStatus hold the outcome, so they must be set
 * before OnLevelCheck is called. The session also carries the level number from one scene load to
 * the next.
 */
#include "game/level/level_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/packages/analytics.h"
#include "engine/storage/settings_store.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {

namespace {

// Scene numbers as LoadScene takes them; they must follow the order of scenes in the build.
constexpr int kMainMenuScene = 1;
constexpr int kGamePlayScene = 4;
// GameStatus holds this text after a loss; OnLevelStatus takes anything else as a win.
constexpr const char* kLoose = "Loose";
// Not 0, so that what runs on scaled time is held nearly still, not stopped.
constexpr float kPausedTimeScale = 0.00001f;

// These modes have a target score and a saved level each; mode 2 shows openWorldObjective instead.
bool IsNumberedTrack(int32_t mode) { return mode == 1 || mode == 3; }

// Gives at least two digits: 7 becomes "07", 123 stays "123" and -5 becomes "-05". Widening to 64
// bits first lets even the lowest int32_t have a magnitude.
std::string ZeroPadded(int32_t v) {
  // Negative numbers keep their sign in front of the padded digits.
  int64_t magnitude = std::llabs(static_cast<int64_t>(v));
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

}  // namespace

// The plain structs have no base class to describe first, unlike the behaviours below.
void Game_Dialogues::Describe(Describer& d) {
  d.Field("LevelComplete", LevelComplete);
  d.Field("FinalComplete", FinalComplete);
  d.Field("LevelFailed", LevelFailed);
  d.Field("GameExit", GameExit);
  d.Field("Instruction_Panel", Instruction_Panel);
  d.Field("ScoreUploadDilod", ScoreUploadDilod);
  d.Field("LoadingScreen", LoadingScreen);
  d.Field("Timer", Timer);
  d.Field("Timer_txt", Timer_txt);
  d.Field("InstructionText", InstructionText);
}

void SFX_Objects::Describe(Describer& d) {
  d.Field("Background_SFX", Background_SFX);
  d.Field("FXAudioSource", FXAudioSource);
  d.Field("LevelCompleteSFX", LevelCompleteSFX);
  d.Field("LevelFailedSFX", LevelFailedSFX);
  d.Field("CoundDownSFX", CoundDownSFX);
}

void LevelCompleteOffElements::Describe(Describer& d) {
  d.Field("element1", element1);
  d.Field("element2", element2);
  d.Field("element3", element3);
  d.Field("element4", element4);
}

// Counts direct children only, and only once: check points added later are not in the total.
void TotalCheckPoints::Awake() {
  TCP = this;
  totalchecks = transform()->childCount();
}

void TotalCheckPoints::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("totalchecks", totalchecks);
}

// Minutes do not roll over into hours: 125 gives "02:05" and 3725 gives "62:05".
std::string FormatClock(int32_t wholeSeconds) {
  return ZeroPadded(wholeSeconds / 60) + ":" + ZeroPadded(wholeSeconds % 60);
}

void LevelManager::Awake() {
  Objectives = 5;
  // A static outlives the scene, so without this a replayed level would begin as already finished.
  isCompleteGame = false;
  TotalMoney->text = std::to_string(Preferences::Instance().Coins());
  GameManager& session = GameManager::Instance();
  if (IsNumberedTrack(session.mode)) {
    // NextLevel sets SessionStatus to 1 so that the level it chose is kept here; otherwise play
    // begins at StartLevel.
    if (session.SessionStatus != 1) session.CurrentLevel = StartLevel;
    Current = session.CurrentLevel;
    // Level 3 needs 3 * 200 + 300 = 900. The sum is made in 64 bits and clamped, because a huge
    // level number would overflow int32_t.
    const int64_t target = static_cast<int64_t>(Current) * 200 + 300;
    ScoreToWin = static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
  }
}

void LevelManager::Start() {
  showCurrentScore();
  SpawnPlayer();
  // A loss left from the previous try would let OnLevelCheck end this level with objectives still
  // open.
  GameManager::Instance().GameStatus.clear();
  // A new version tells the backend the old contents are gone.
  if (rt) rt->Resize(rt->width(), rt->height());
  // Blocks form switching for the first 2 seconds of the level.
  StartCoroutine(AvailableTransform(2.0f));
  ShowInstruction();
  const int32_t mode = GameManager::Instance().mode;
  Analytics::DesignEvent((mode == 1 ? "Mode_1_LevelStart_" : "FreeMod_LevelStart_") + std::to_string(Current));
  SettingsStore::SetInt("LevelStart", 1);
}

// Starts the player at a random child of playerSpawnPoints. Player and camera are turned into
// place before they are switched on, so whatever runs on activation finds the start pose.
void LevelManager::SpawnPlayer() {
  RobotControls->SetActive(true);
  ironshift::Transform* points = playerSpawnPoints.operator->();
  ironshift::Transform* point = Require(points->GetChild(Random::Range(0, points->childCount())),
                                        "playerSpawnPoints has no start point");
  PlayerMain->transform()->SetPositionAndRotation(point->position(), point->rotation());
  cam->SetRotation(point->rotation());
  cam->gameObject()->SetActive(true);
  PlayerMain->SetActive(true);
}

// Leaves the time scale alone; the level clock stands still only because HideInstruction has not
// started it yet.
void LevelManager::ShowInstruction() {
  CanvasChang(true);
  AudioListener::SetPause(true);
  if (GameManager::Instance().mode == 2) Game_Elements.InstructionText->text = openWorldObjective;
  Game_Elements.Instruction_Panel->SetActive(true);
}

void LevelManager::HideInstruction() {
  // Asked for first, so a scene without a spawner fails while the panel is still open and the
  // clock not yet started.
  Require(EnemySpawnManager::instance.get(), "no enemy spawner in the scene")->StartEnemySpawn();
  itsSpawner->SetActive(true);
  CanvasChang(false);
  AudioListener::SetPause(false);
  Time::timeScale = 1.0f;
  Game_Elements.Instruction_Panel->SetActive(false);
  MiniMap->SetTarget(PlayerMain.get());
  // A second close must not run a second clock.
  CancelInvoke("GameTimer");
  InvokeRepeating("GameTimer", 1.0f, 1.0f);
}

// Hides the canvases but leaves their objects active. Alpha alone would leave unseen buttons that
// still take clicks, hence the other two settings.
void LevelManager::CanvasChang(bool isOff) {
  for (const Ref<CanvasGroup>& group : canvases) {
    group->alpha = isOff ? 0.0f : 1.0f;
    group->interactable = !isOff;
    group->blocksRaycasts = !isOff;
  }
}

// Going from 1 to 0 loses the level on that same tick. A level that starts at 0 drops to -1 on its
// first tick and stays there, so it shows 00:00 and has no time limit.
void LevelManager::GameTimer() {
  GameManager& session = GameManager::Instance();
  const bool playing = session.GameStatus != kLoose && Objectives > 0;
  if (LevelTime >= 0.0f && playing) LevelTime -= 1.0f;
  // The clock shows no time below nothing, whatever the field holds.
  const int32_t whole = std::max(0, Mathf::TruncToInt(LevelTime));
  Text& clock = *Game_Elements.Timer_txt;
  clock.text = FormatClock(whole);
  if (LevelTime > 0.0f && LevelTime <= 15.0f) {
    clock.color = Color::red();
    SFX_Elements.CoundDownSFX->SetActive(true);
  } else if (LevelTime == 0.0f && session.GameStatus != kLoose && Objectives > 0) {
    // Must come before OnLevelCheck, which returns at once while objectives are open and no loss
    // is recorded.
    session.GameStatus = kLoose;
    SFX_Elements.CoundDownSFX->SetActive(false);
    OnLevelCheck();
  }
}

void LevelManager::showCurrentScore() {
  if (IsNumberedTrack(GameManager::Instance().mode))
    scoreText->text = std::to_string(Score) + " / " + std::to_string(ScoreToWin);
  else
    scoreText->text = std::to_string(Score);
}

void LevelManager::ShowCompleteEffect() {
  WinObject->SetActive(true);
  AllPlayers->SetActive(false);
  AllCameras->SetActive(false);
  // Zero objectives is what OnLevelCheck takes as a win, and it also stops GameTimer from counting
  // down.
  Objectives = 0;
  OnLevelCheck();
  CanvasChang(true);
}

void LevelManager::OnLevelCheck() {
  if (Objectives > 0 && GameManager::Instance().GameStatus != kLoose) return;
  SFX_Elements.Background_SFX->SetActive(false);
  // Has to come before the end sound, which would otherwise be silenced with the rest.
  StopAllSounds();
  SFX_Elements.FXAudioSource->PlayOneShot(Objectives <= 0 ? SFX_Elements.LevelCompleteSFX
                                                          : SFX_Elements.LevelFailedSFX);
  StartCoroutine(OnLevelStatus());
}

void LevelManager::StopAllSounds() {
  // The sources of this scene only: the sound manager kept across loads must
  // still play in the next scene.
  allAudioSource.clear();
  Scene* scene = &SceneManager::GetActiveScene();
  for (AudioSource* source : FindObjectsOfType<AudioSource>())
    if (source->gameObject()->scene() == scene) allAudioSource.emplace_back(source);
  for (const Ref<AudioSource>& source : allAudioSource) source->SetEnabled(false);
  // The loop has switched this source off too if it belongs to the scene, and a disabled source
  // plays nothing.
  SFX_Elements.FXAudioSource->SetEnabled(true);
}

Coroutine LevelManager::OnLevelStatus() {
  // Set before the wait, so code that reads it knows the level is over while the end sound still
  // plays.
  isCompleteGame = true;
  co_await WaitForSeconds{3.0f};
  gunIcon->alpha = 0.0f;
  RobotControls->SetActive(false);
  AllPlayers->SetActive(false);
  robotCarCamera->SetActive(false);
  // With no name given, this stops all the repeating calls of this object. It comes before the
  // count-down is switched off, because one more GameTimer tick in the last 15 seconds would
  // switch it on again.
  CancelInvoke();
  SFX_Elements.CoundDownSFX->SetActive(false);
  robotCarControls->SetActive(false);
  const int32_t mode = GameManager::Instance().mode;
  if (GameManager::Instance().GameStatus == kLoose) {
    Game_Elements.LevelFailed->SetActive(true);
    Analytics::DesignEvent((mode == 1 ? "Mode_1_LevelFailed_" : "FreeMod_LevelFailed_") + std::to_string(Current));
  } else {
    UpdateLevel();
    robotCarControls->SetActive(false);
    (Current >= lastLevel ? Game_Elements.FinalComplete : Game_Elements.LevelComplete)->SetActive(true);
    Analytics::DesignEvent("Mode_1_LevelCompleted_" + std::to_string(Current));
  }
}

// Opens the next level only when the newest open one was won: with level 5 open, winning 5 opens
// 6, while replaying 3 changes nothing. Modes without saved progress write nothing.
void LevelManager::UpdateLevel() {
  Preferences& progress = Preferences::Instance();
  const int32_t mode = GameManager::Instance().mode;
  const int32_t unlocked = mode == 1 ? progress.Level() : mode == 3 ? progress.Level2() : 1;
  if (unlocked != Current || Current >= lastLevel) return;
  if (mode == 1) progress.SetLevel(unlocked + 1);
  if (mode == 3) progress.SetLevel2(unlocked + 1);
}

void LevelManager::NextLevel() {
  if (Current >= lastLevel) return;
  GameManager& session = GameManager::Instance();
  session.CurrentLevel = Mathf::SaturatingAdd(session.CurrentLevel, 1);
  // Tells the next scene's Awake to keep the raised level number instead of going back to
  // StartLevel.
  session.SessionStatus = 1;
  Game_Elements.LoadingScreen->SetActive(true);
  // Tests the new number: going from 2 to 3 passes through the main menu, going from 3 to 4 loads
  // the gameplay scene directly.
  SceneManager::LoadScene(session.CurrentLevel % 3 == 0 ? kMainMenuScene : kGamePlayScene);
}

// Leaves SessionStatus as it is, so Awake decides again between the session's level and
// StartLevel.
void LevelManager::RetryLevel() {
  Game_Elements.LoadingScreen->SetActive(true);
  SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex());
}

void LevelManager::MainMenu() {
  Game_Elements.LoadingScreen->SetActive(true);
  SceneManager::LoadScene(kMainMenuScene);
}

// At this scale a 3-second wait would take 300,000 real seconds, so coroutines and the level clock
// in effect stand still.
void LevelManager::PauseGame() {
  Time::timeScale = kPausedTimeScale;
  AudioListener::SetPause(true);
}

void LevelManager::ResumeGame() {
  Time::timeScale = 1.0f;
  AudioListener::SetPause(false);
}

// Calls a weapon operation through the names the weapon gives in its own Describe. A missing
// weapon or operation is an error for the caller, while a call that fails is only logged.
void LevelManager::CallWeapon(const char* operation, const Value& arg) {
  // Found by class name, so the level flow needs no build-time tie to the weapons.
  Component* weapon = nullptr;
  // Searches depth first and keeps the first match. An inactive object is skipped with everything
  // below it, so weapons of a form that is switched off are not found.
  std::function<void(GameObject*)> find = [&](GameObject* go) {
    if (weapon || !go->activeInHierarchy()) return;
    weapon = go->GetComponentByTypeName("WeaponScript");
    for (ironshift::Transform* child : go->transform()->children()) find(child->gameObject());
  };
  find(PlayerMain.operator->());
  Require(weapon, "no WeaponScript under PlayerMain");
  MemberFinder finder(operation);
  // Visiting runs the weapon's Describe, and the finder picks out the operation with the wanted
  // name.
  finder.Visit(*weapon);
  const OperationRef* op = finder.operation();
  if (!op) throw MissingReferenceError(std::string("WeaponScript has no ") + operation);
  std::string error;
  if (!op->invoke(arg, error)) Log::ErrorF("LevelManager.", operation, ": ", error);
}

void LevelManager::MissileFire() { CallWeapon("MissileFire", Value()); }

void LevelManager::LaserFire(bool isplay) { CallWeapon("LaserFire", Value(isplay)); }

// The strings are the names that look-ups use, so changing one breaks whatever refers to it, even
// if the member itself stays.
void LevelManager::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("itsSpawner", itsSpawner);
  d.Field("canvases", canvases);
  d.Field("WinObject", WinObject);
  d.Field("AllPlayers", AllPlayers);
  d.Field("AllCameras", AllCameras);
  d.Field("DragonFireButton", DragonFireButton);
  d.Field("RobotFireButton", RobotFireButton);
  d.Field("PlayerMain", PlayerMain);
  d.Field("rt", rt);
  d.Field("Game_Elements", Game_Elements);
  d.Field("SFX_Elements", SFX_Elements);
  d.Field("Current", Current);
  d.Field("lastLevel", lastLevel);
  d.Field("Transformed", Transformed);
  d.Field("TransformedCar", TransformedCar);
  d.Field("Players", Players);
  d.Field("formBeforeDragon", formBeforeDragon);
  d.Field("playerSpawnPoints", playerSpawnPoints);
  d.Field("playerCar", playerCar);
  d.Field("MiniMap", MiniMap);
  d.Field("transformer", transformer);
  d.Field("transformerCar", transformerCar);
  d.Field("DragonCamera", DragonCamera);
  d.Field("RobotControls", RobotControls);
  d.Field("RobotCamera", RobotCamera);
  d.Field("totalCoins", totalCoins);
  d.Field("TotalMoney", TotalMoney);
  d.Field("openWorldObjective", openWorldObjective);
  d.Field("powerButtons", powerButtons);
  d.Field("robotCarCamera", robotCarCamera);
  d.Field("robotCarControls", robotCarControls);
  d.Field("torobotBtn", torobotBtn);
  d.Field("tocarBtn", tocarBtn);
  d.Field("gunIcon", gunIcon);
  d.Field("CrossHire", CrossHire);
  d.Field("StartLevel", StartLevel);
  d.Field("LevelTime", LevelTime);
  d.Field("Objectives", Objectives);
  d.Field("carShooting", carShooting);
  d.Field("MaxEnemyinfreemod", MaxEnemyinfreemod);
  d.Field("scoreText", scoreText);
  d.Field("Score", Score);
  d.Field("ScoreToWin", ScoreToWin);
  d.Field("MissileImpact", MissileImpact);
  d.Field("transform_anim", transform_anim);
  d.Field("transAnim1", transAnim1);
  d.Field("transAnim2", transAnim2);
  d.Field("istransformAvailable", istransformAvailable);
  d.Field("transform_anim2", transform_anim2);
  d.Field("transAnim3", transAnim3);
  d.Field("transAnim4", transAnim4);
  d.Field("cam", cam);
  d.Field("allAudioSource", allAudioSource);
  // A static, so every instance shows the same value.
  d.Field("isCompleteGame", isCompleteGame);
  // These take calls by name, such as those from buttons.
  d.Operation("HideInstruction", &LevelManager::HideInstruction);
  d.Operation("ShowInstruction", &LevelManager::ShowInstruction);
  d.Operation("CanvasChang", &LevelManager::CanvasChang);
  d.Operation("showCurrentScore", &LevelManager::showCurrentScore);
  d.Operation("ShowCompleteEffect", &LevelManager::ShowCompleteEffect);
  d.Operation("OnLevelCheck", &LevelManager::OnLevelCheck);
  d.Operation("PauseGame", &LevelManager::PauseGame);
  d.Operation("ResumeGame", &LevelManager::ResumeGame);
  d.Operation("RetryLevel", &LevelManager::RetryLevel);
  d.Operation("NextLevel", &LevelManager::NextLevel);
  d.Operation("MainMenu", &LevelManager::MainMenu);
  d.Operation("MissileFire", &LevelManager::MissileFire);
  d.Operation("LaserFire", &LevelManager::LaserFire);
  d.Operation("Transform", &LevelManager::Transform);
  d.Operation("TransformToCar", &LevelManager::TransformToCar);
  // Private, but driven by name by the repeating call.
  d.Operation("GameTimer", &LevelManager::GameTimer);
}

}  // namespace ironshift
