#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/packages/minimap.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/session/singleton_pattern.h"

namespace ironshift {

// The level's dialogs and texts.
struct Game_Dialogues {
  Ref<GameObject> LevelComplete;
  Ref<GameObject> FinalComplete;
  Ref<GameObject> LevelFailed;
  Ref<GameObject> GameExit;
  Ref<GameObject> Instruction_Panel;
  Ref<GameObject> ScoreUploadDilod;
  Ref<GameObject> LoadingScreen;
  Ref<GameObject> Timer;
  Ref<Text> Timer_txt;
  Ref<Text> InstructionText;

  void Describe(Describer& d);
};

// The level's sounds.
struct SFX_Objects {
  Ref<GameObject> Background_SFX;
  Ref<AudioSource> FXAudioSource;
  AudioClipPtr LevelCompleteSFX;
  AudioClipPtr LevelFailedSFX;
  // Activating it plays the count-down.
  Ref<GameObject> CoundDownSFX;

  void Describe(Describer& d);
};

// Counts the check points under its object.
class TotalCheckPoints : public Behaviour {
 public:
  static inline Ref<TotalCheckPoints> TCP;
  int32_t totalchecks = 0;

  void Awake() override;
  void Describe(Describer& d) override;
};

struct LevelCompleteOffElements {
  Ref<GameObject> element1;
  Ref<GameObject> element2;
  Ref<GameObject> element3;
  Ref<GameObject> element4;

  void Describe(Describer& d);
};

// "{0:00}:{1:00}" of whole seconds: minutes and seconds, zero-padded.
std::string FormatClock(int32_t wholeSeconds);

// The gameplay scene's controller: places the player, shows the instruction
// panel, runs the clock and the score against the target, decides the win or
// the loss, shows the end dialog and advances the saved progress.
class LevelManager : public SingletonPattern<LevelManager> {
 public:
  Ref<GameObject> itsSpawner;
  std::vector<Ref<CanvasGroup>> canvases;
  Ref<GameObject> WinObject;
  Ref<GameObject> AllPlayers;
  Ref<GameObject> AllCameras;
  Ref<GameObject> DragonFireButton;
  Ref<GameObject> RobotFireButton;
  Ref<GameObject> PlayerMain;
  std::shared_ptr<RenderTexture> rt;
  Game_Dialogues Game_Elements;
  SFX_Objects SFX_Elements;
  int32_t Current = 0;
  // Ours: the last level of a track, whose win shows FinalComplete and after
  // which there is no next level nor any further level to open.
  int32_t lastLevel = 100;
  bool Transformed = true;
  bool TransformedCar = false;
  std::vector<Ref<GameObject>> Players;
  // The form the dragon was called from, which its way back brings again:
  // the robot (Players[1]), or the mech of the mech track.
  Ref<GameObject> formBeforeDragon;
  // Qualified: the member Transform() hides the type inside the class.
  Ref<ironshift::Transform> playerSpawnPoints;
  Ref<GameObject> playerCar;
  Ref<Minimap> MiniMap;
  Ref<GameObject> transformer;
  Ref<GameObject> transformerCar;
  Ref<GameObject> DragonCamera;
  Ref<GameObject> RobotControls;
  Ref<GameObject> RobotCamera;
  Ref<GameObject> totalCoins;
  Ref<Text> TotalMoney;
  std::string openWorldObjective;
  Ref<GameObject> powerButtons;
  Ref<GameObject> robotCarCamera;
  Ref<GameObject> robotCarControls;
  Ref<GameObject> torobotBtn;
  Ref<GameObject> tocarBtn;
  Ref<CanvasGroup> gunIcon;
  Ref<GameObject> CrossHire;
  int32_t StartLevel = 1;
  float LevelTime = 0.0f;
  int32_t Objectives = 5;
  Ref<GameObject> carShooting;
  int32_t MaxEnemyinfreemod = 0;
  Ref<Text> scoreText;
  int32_t Score = 0;
  int32_t ScoreToWin = 0;
  Ref<GameObject> MissileImpact;
  Ref<Animator> transform_anim;
  std::shared_ptr<AnimatorController> transAnim1;
  std::shared_ptr<AnimatorController> transAnim2;
  bool istransformAvailable = false;
  Ref<Animator> transform_anim2;
  std::shared_ptr<AnimatorController> transAnim3;
  std::shared_ptr<AnimatorController> transAnim4;
  Ref<ironshift::Transform> cam;
  std::vector<Ref<AudioSource>> allAudioSource;

  // True from the moment the end sequence starts.
  static inline bool isCompleteGame = false;

  void Awake() override;
  void Start() override;

  void HideInstruction();
  void ShowInstruction();
  void CanvasChang(bool isOff);
  void showCurrentScore();
  void ShowCompleteEffect();
  // No guard against repeated calls: each call that passes plays the end sound
  // again and starts another end sequence.
  void OnLevelCheck();
  void PauseGame();
  void ResumeGame();
  void RetryLevel();
  void NextLevel();
  void MainMenu();
  void MissileFire();
  void LaserFire(bool isplay);
  // The dragon switch: robot to dragon, or dragon back to robot. Bound to
  // the switch button, which passes itself.
  void Transform(Button* TransformButton);
  // The car switch: robot to car, or car back to robot.
  void TransformToCar(Button* TransformButton);

  void Describe(Describer& d) override;

 private:
  void SpawnPlayer();
  // One tick of the level clock.
  void GameTimer();
  Coroutine OnLevelStatus();
  void UpdateLevel();
  void StopAllSounds();
  // The operation of the weapon script under PlayerMain, by name.
  void CallWeapon(const char* operation, const Value& arg);
  // Blocks form switching for time seconds of scaled time.
  Coroutine AvailableTransform(float time);
  // The staged switches: the effect plays at Location for 2.5 s, then the new
  // form stands there.
  Coroutine SpawnHero(Vector3 Location, Quaternion Rotation, Ref<Button> TransformButton);
  Coroutine SpawnCar(Vector3 Location, Quaternion Rotation, Ref<Button> TransformButton);
};

}  // namespace ironshift
