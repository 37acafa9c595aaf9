#include "content/level/level_flow.h"

#include "content/assets/asset_library.h"
#include "content/assets/scene_kit.h"
#include "content/city/city.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/packages/animal_ai.h"
#include "engine/packages/minimap.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/touch_controls.h"
#include "game/audio/sound_manager.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/level/game_tutorial.h"
#include "game/level/hint_triggers.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {

namespace {

constexpr float kLevelSeconds = 180.0f;
constexpr int32_t kMaxEnemies = 5;
constexpr float kPi = 3.14159265f;

const Color kPanelColor{0.05f, 0.07f, 0.12f, 0.92f};
const Color kButtonColor{0.95f, 0.62f, 0.12f, 1.0f};

GameObject* FindRoot(Scene& scene, std::string_view name) {
  for (GameObject* go : scene.rootGameObjects())
    if (go->name == name) return go;
  return nullptr;
}

GameObject* FindTagged(Transform* t, std::string_view tag) {
  if (t->gameObject()->CompareTag(tag)) return t->gameObject();
  for (Transform* child : t->children())
    if (GameObject* found = FindTagged(child, tag)) return found;
  return nullptr;
}

GameObject* FindTagged(Scene& scene, std::string_view tag) {
  for (Transform* root : scene.roots())
    if (GameObject* found = FindTagged(root, tag)) return found;
  return nullptr;
}

RectTransform* RectOf(GameObject* go) { return static_cast<RectTransform*>(go->transform()); }

// A UI rectangle anchored in its parent; pos is from the anchors' reference point.
GameObject* UiRect(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                     Vector2 size) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent ? parent->transform() : nullptr);
  RectTransform* rt = RectOf(go);
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot({(anchorMin.x + anchorMax.x) * 0.5f, (anchorMin.y + anchorMax.y) * 0.5f});
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return go;
}

GameObject* Stretched(const std::string& name, GameObject* parent) {
  return UiRect(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0});
}

Text* AddText(GameObject* go, const std::string& text, int fontSize, TextAnchor alignment = TextAnchor::MiddleCenter) {
  Text* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = alignment;
  t->raycastTarget = false;
  return t;
}

Text* Label(GameObject* parent, const std::string& name, const std::string& text, int fontSize, Vector2 pos,
            Vector2 size) {
  return AddText(UiRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size), text, fontSize);
}

// A button whose clicks run operations of the level manager, by name.
Button* AddButton(GameObject* parent, const std::string& name, const std::string& caption, Vector2 pos,
                  const std::vector<PersistentCall>& calls) {
  GameObject* go = UiRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, {220, 64});
  Image* background = go->AddComponent<Image>();
  background->color = kButtonColor;
  Button* button = go->AddComponent<Button>();
  button->targetGraphic = background;
  for (const PersistentCall& call : calls) button->onClick.AddPersistentCall(call);
  button->onClick.AddListener([] {
    if (SoundManager_Script* sounds = SoundManager_Script::_instance.get()) sounds->buttonClickSound();
  });
  AddText(Stretched("Text", go), caption, 26);
  return button;
}

PersistentCall Call(Component* target, std::string operation) {
  PersistentCall call;
  call.target = target;
  call.operation = std::move(operation);
  return call;
}

PersistentCall Show(GameObject* go, bool on) {
  PersistentCall call;
  call.targetObject = go;
  call.operation = "SetActive";
  call.argument = Value(on);
  return call;
}

// A full-screen dialog with a title, hidden until the level manager shows it.
GameObject* Dialog(GameObject* canvas, const std::string& name, const std::string& title) {
  GameObject* go = Stretched(name, canvas);
  go->AddComponent<Image>()->color = kPanelColor;
  Label(go, "Title", title, 48, {0, 180}, {900, 80});
  go->SetActive(false);
  return go;
}

AudioSource* AddSource(GameObject* go, AudioClipPtr clip, bool loop, bool playOnAwake, float volume = 1.0f) {
  AudioSource* source = go->AddComponent<AudioSource>();
  source->SetClip(std::move(clip));
  source->SetLoop(loop);
  source->playOnAwake = playOnAwake;
  source->SetVolume(volume);
  return source;
}

GameObject* Ensure(GameObject* parent, const std::string& name, const std::function<GameObject*()>& make) {
  if (GameObject* found = FindChild(parent, name)) return found;
  return make();
}

struct Hud {
  GameObject* canvas;
  GameObject* hud;
  Text* clock;
  Text* score;
  Text* coins;
  GameObject* buttons;
};

Hud FindOrMakeHud(Scene& scene) {
  Hud h{};
  h.canvas = FindRoot(scene, "Canvas");
  if (!h.canvas) {
    h.canvas = GameObject::CreateWith<RectTransform>("Canvas");
    h.canvas->AddComponent<Canvas>();
  }
  h.hud = Ensure(h.canvas, "HUD", [&] { return Stretched("HUD", h.canvas); });
  GameObject* top = Ensure(h.hud, "TopBar", [&] { return UiRect("TopBar", h.hud, {0, 1}, {1, 1}, {0, -40}, {0, 80}); });
  auto text = [&](const char* name, Vector2 anchor, const char* initial) {
    GameObject* go = Ensure(top, name, [&] {
      GameObject* made = UiRect(name, top, anchor, anchor, {0, 0}, {260, 60});
      AddText(made, initial, 30);
      return made;
    });
    return Require(go->GetComponent<Text>(), "the top bar's text has no Text");
  };
  h.clock = text("ClockText", {0.5f, 0.5f}, "00:00");
  h.score = text("ScoreText", {0.15f, 0.5f}, "0");
  h.coins = text("CoinsText", {0.85f, 0.5f}, "0");
  Ensure(h.hud, "Joystick", [&] {
    GameObject* stick = UiRect("Joystick", h.hud, {0, 0}, {0, 0}, {170, 170}, {240, 240});
    stick->AddComponent<Image>()->color = Color(1, 1, 1, 0.25f);
    GameObject* knob = UiRect("Knob", stick, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    knob->AddComponent<Image>()->color = Color(1, 1, 1, 0.6f);
    stick->AddComponent<TouchJoystick>()->knob = RectOf(knob);
    return stick;
  });
  Ensure(h.hud, "LookPad", [&] {
    GameObject* pad = UiRect("LookPad", h.hud, {0.5f, 0}, {1, 1}, {0, 0}, {0, -160});
    pad->AddComponent<Image>()->color = Color(1, 1, 1, 0.0f);
    pad->AddComponent<TouchPad>();
    return pad;
  });
  h.buttons = Ensure(h.hud, "Buttons", [&] {
    GameObject* buttons = UiRect("Buttons", h.hud, {1, 0}, {1, 0}, {-200, 200}, {360, 360});
    auto touch = [&](const char* name, const char* input, Vector2 pos) {
      GameObject* b = UiRect(name, buttons, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, {120, 120});
      b->AddComponent<Image>()->color = Color(1, 0.4f, 0.2f, 0.7f);
      b->AddComponent<TouchButton>()->buttonName = input;
      AddText(Stretched("Text", b), name, 20);
    };
    touch("Fire", "Fire", {70, -40});
    touch("Melee", "Melee Attack", {-80, -90});
    touch("Jump", "Jump", {60, 110});
    return buttons;
  });
  return h;
}

GameObject* FindOrMakeRoot(Scene& scene, const char* name) {
  if (GameObject* found = FindRoot(scene, name)) return found;
  return GameObject::Create(name);
}

GameObject* MakeStandInPlayer(GameObject* parent) {
  GameObject* player = GameObject::Create("Player", parent->transform());
  player->SetTag("Player");
  player->AddComponent<PlayerHealth>();
  CapsuleCollider* body = player->AddComponent<CapsuleCollider>();
  body->SetCenter({0, 1, 0});
  Rigidbody* rb = player->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetIsKinematic(true);
  GameObject* model = GameObject::Create("Model", player->transform());
  model->transform()->SetLocalPosition({0, 1, 0});
  static const std::shared_ptr<Mesh> capsule = Mesh::CreatePrimitive(PrimitiveType::Capsule);
  model->AddComponent<MeshFilter>()->sharedMesh = capsule;
  auto material = Material::Create("StandInPlayer");
  material->color = Color(0.25f, 0.45f, 0.9f, 1.0f);
  model->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  return player;
}

GameObject* MakeHint(GameObject* level, GameObject* hud, const char* name, Vector3 at, const char* message,
                     bool tilt) {
  GameObject* text = UiRect(std::string(name) + "Text", hud, {0.5f, 0.7f}, {0.5f, 0.7f}, {0, 0}, {700, 70});
  AddText(text, message, 36)->color = Color(1.0f, 0.9f, 0.2f, 1.0f);
  text->SetActive(false);
  GameObject* volume = GameObject::Create(name, level->transform());
  volume->transform()->SetPosition(at);
  BoxCollider* box = volume->AddComponent<BoxCollider>();
  box->SetSize({12, 6, 4});
  box->SetIsTrigger(true);
  if (tilt)
    volume->AddComponent<TiltHelp>()->tiltHelp = text;
  else
    volume->AddComponent<SlowDownTriger>()->slowdownText = text;
  return volume;
}

void MakeSoundManager() {
  GameObject* go = GameObject::Create("SoundManager");
  SoundManager_Script* sounds = go->AddComponent<SoundManager_Script>();
  for (const char* name : {"Music", "Unused", "Effects", "Result"})
    AddSource(GameObject::Create(name, go->transform()), nullptr, false, false);
  go->transform()->GetChild(SoundManager_Script::kMusicChannel)->gameObject()->GetComponent<AudioSource>()->SetLoop(true);
  sounds->gpSound = AssetLibrary::FindSound("music_gameplay");
  sounds->buttonClick = AssetLibrary::FindSound("click");
  sounds->dingSound = AssetLibrary::FindSound("ding");
  sounds->blastsound = AssetLibrary::FindSound("blast");
  sounds->engineSound = AssetLibrary::FindSound("engine_loop");
  sounds->doorSound = AssetLibrary::FindSound("door");
  sounds->boxDrop = AssetLibrary::FindSound("box_drop");
  sounds->countdown = AssetLibrary::FindSound("countdown");
  sounds->deathsound = AssetLibrary::FindSound("soldier_down");
  sounds->levelComplete = AssetLibrary::FindSound("level_complete");
  sounds->levelFail = AssetLibrary::FindSound("level_failed");
}

}  // namespace

void BuildLevelFlow(Scene& scene) {
  Hud hud = FindOrMakeHud(scene);
  GameObject* level = FindOrMakeRoot(scene, "Level");

  GameObject* spawnPoints = FindRoot(scene, "SpawnPoints");
  if (!spawnPoints) {
    spawnPoints = GameObject::Create("SpawnPoints");
    const Vector3 spots[] = {{70, 0, 0}, {0, 0, 90}, {-110, 0, 20}, {40, 0, -130}, {150, 0, 60}};
    int i = 0;
    for (const Vector3& p : spots)
      GameObject::Create("SpawnPoint" + std::to_string(++i), spawnPoints->transform())->transform()->SetPosition(p);
  }
  GameObject* playerSpawns = FindRoot(scene, "PlayerSpawnPoints");
  if (!playerSpawns) {
    playerSpawns = GameObject::Create("PlayerSpawnPoints");
    GameObject::Create("Start", playerSpawns->transform());
  }
  // The level's check points are the places a run can start from.
  playerSpawns->AddComponent<TotalCheckPoints>();

  GameObject* player = FindTagged(scene, "Player");
  if (!player) player = MakeStandInPlayer(GameObject::Create("AllPlayers", level->transform()));
  GameObject* allPlayers = player->transform()->parent() ? player->transform()->parent()->gameObject() : player;

  GameObject* mainCamera = FindTagged(scene, "MainCamera");
  if (!mainCamera) {
    // A rig on the start point, turned with it by the level manager; the
    // camera looks on from behind and above.
    GameObject* rig = GameObject::Create("CameraRig");
    if (playerSpawns->transform()->childCount() > 0)
      rig->transform()->SetPosition(playerSpawns->transform()->GetChild(0)->position());
    mainCamera = GameObject::Create("Main Camera", rig->transform());
    mainCamera->SetTag("MainCamera");
    mainCamera->AddComponent<Camera>();
    mainCamera->AddComponent<AudioListener>();
    mainCamera->transform()->SetLocalPosition({0, 6, -12});
    mainCamera->transform()->SetLocalEulerAngles({20, 0, 0});
  }
  if (Camera* c = mainCamera->GetComponent<Camera>()) c->cullingMask &= ~(1 << Minimap::kLayer);
  // The rig is the camera's parent when it has one (turned at level start).
  GameObject* cameraRig =
      mainCamera->transform()->parent() ? mainCamera->transform()->parent()->gameObject() : mainCamera;

  GameManager& session = GameManager::Instance();
  const bool numbered = session.mode == 1 || session.mode == 3;
  const int32_t levelNumber = session.SessionStatus == 1 ? session.CurrentLevel : 1;
  const int64_t target = static_cast<int64_t>(levelNumber) * 200 + 300;

  // Objects the level manager shows, hides and plays.
  GameObject* levelObject = GameObject::Create("LevelManager", level->transform());
  LevelManager* lm = levelObject->AddComponent<LevelManager>();

  GameObject* gunIcon = UiRect("GunIcon", hud.hud, {0, 1}, {0, 1}, {90, -130}, {90, 90});
  gunIcon->AddComponent<Image>()->color = Color(0.9f, 0.9f, 0.9f, 0.8f);
  GameObject* crossHair = UiRect("CrossHair", hud.hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {24, 24});
  crossHair->AddComponent<Image>()->color = Color(1, 1, 1, 0.7f);
  GameObject* carControls = Stretched("CarControls", hud.hud);
  carControls->SetActive(false);
  GameObject* carCamera = GameObject::Create("CarCamera", level->transform());
  carCamera->AddComponent<Camera>();
  carCamera->SetActive(false);

  GameObject* pauseMenu = nullptr;
  {
    GameObject* pause = UiRect("PauseButton", hud.hud, {1, 1}, {1, 1}, {-70, -130}, {90, 70});
    pause->AddComponent<Image>()->color = kButtonColor;
    Button* button = pause->AddComponent<Button>();
    AddText(Stretched("Text", pause), "II", 30);
    pauseMenu = Dialog(hud.canvas, "PauseMenu", "Paused");
    button->onClick.AddPersistentCall(Call(lm, "PauseGame"));
    button->onClick.AddPersistentCall(Show(pauseMenu, true));
    AddButton(pauseMenu, "ResumeButton", "Resume", {0, 40}, {Call(lm, "ResumeGame"), Show(pauseMenu, false)});
    AddButton(pauseMenu, "RetryButton", "Retry", {0, -40}, {Call(lm, "ResumeGame"), Call(lm, "RetryLevel")});
    AddButton(pauseMenu, "MainMenuButton", "Main Menu", {0, -120}, {Call(lm, "ResumeGame"), Call(lm, "MainMenu")});
  }

  GameObject* instruction = Dialog(hud.canvas, "InstructionPanel", numbered ? "Level " + std::to_string(levelNumber) : "Free Roam");
  Text* instructionText = Label(instruction, "InstructionText",
                                "Earn " + std::to_string(target) + " points before the clock runs out.\n"
                                "Stop the soldiers and put out the fires.", 30, {0, 40}, {900, 160});
  AddButton(instruction, "PlayButton", "Play", {0, -140}, {Call(lm, "HideInstruction")});

  GameObject* complete = Dialog(hud.canvas, "LevelComplete", "Level Complete");
  AddButton(complete, "NextButton", "Next Level", {0, 40}, {Call(lm, "NextLevel")});
  AddButton(complete, "RetryButton", "Retry", {0, -40}, {Call(lm, "RetryLevel")});
  AddButton(complete, "MainMenuButton", "Main Menu", {0, -120}, {Call(lm, "MainMenu")});
  GameObject* finalComplete = Dialog(hud.canvas, "FinalComplete", "Every Level Complete!");
  AddButton(finalComplete, "MainMenuButton", "Main Menu", {0, -40}, {Call(lm, "MainMenu")});
  GameObject* failed = Dialog(hud.canvas, "LevelFailed", "Level Failed");
  AddButton(failed, "RetryButton", "Retry", {0, 0}, {Call(lm, "RetryLevel")});
  AddButton(failed, "MainMenuButton", "Main Menu", {0, -80}, {Call(lm, "MainMenu")});
  GameObject* loading = Dialog(hud.canvas, "LoadingScreen", "Loading...");
  loading->GetComponent<Image>()->color = Color(0, 0, 0, 1);

  GameObject* win = GameObject::Create("WinEffect", level->transform());
  {
    GameObject* winCamera = GameObject::Create("WinCamera", win->transform());
    winCamera->SetTag("MainCamera");
    winCamera->AddComponent<Camera>();
    winCamera->transform()->SetPosition(player->transform()->position() + Vector3(0, 25, -25));
    winCamera->transform()->LookAt(player->transform()->position());
    GameObject* banner = GameObject::Create("Banner", win->transform());
    banner->transform()->SetPosition(player->transform()->position() + Vector3(0, 6, 0));
    TextMesh* words = banner->AddComponent<TextMesh>();
    words->text = "WELL DONE!";
    words->anchor = TextAnchor::MiddleCenter;
    words->color = Color(1.0f, 0.85f, 0.1f, 1.0f);
    banner->AddComponent<MovingScore>();
  }
  win->SetActive(false);

  // Sounds.
  AudioClipPtr music = AssetLibrary::FindSound("music_gameplay");
  GameObject* background = GameObject::Create("BackgroundMusic", level->transform());
  AddSource(background, music, true, true, 0.5f);
  GameObject* fx = GameObject::Create("LevelSFX", level->transform());
  AudioSource* fxSource = AddSource(fx, nullptr, false, false);
  GameObject* countDown = GameObject::Create("CountDown", level->transform());
  AddSource(countDown, AssetLibrary::FindSound("countdown"), true, true);
  countDown->SetActive(false);
  AudioClipPtr completeJingle = AssetLibrary::FindSound("level_complete");
  AudioClipPtr failedJingle = AssetLibrary::FindSound("level_failed");

  // The minimap follows the player once play begins.
  GameObject* minimapObject = GameObject::Create("Minimap", level->transform());
  Minimap* minimap = minimapObject->AddComponent<Minimap>();
  minimap->target = player->transform();

  // The spawner sits on the spawn points so it finds them below itself.
  EnemySpawnManager* spawner = spawnPoints->AddComponent<EnemySpawnManager>();
  spawner->maxEnemies = kMaxEnemies;
  for (Transform* point : spawnPoints->transform()->children())
    if (!point->gameObject()->GetComponent<NPCSpawner>()) point->gameObject()->AddComponent<NPCSpawner>();
  GameObject* label = GameObject::CreateTemplate("ScoreLabel");
  label->AddComponent<MovingScore>();
  GameObject* labelText = GameObject::Create("Text", label->transform());
  TextMesh* labelMesh = labelText->AddComponent<TextMesh>();
  labelMesh->anchor = TextAnchor::MiddleCenter;
  labelMesh->alignment = TextAlignment::Center;
  labelMesh->characterSize = 0.6f;
  labelMesh->color = Color(1.0f, 0.85f, 0.1f, 1.0f);
  spawner->MovingScore = label;

  // The city plan puts the hint volumes across streets, where a player runs through them.
  MakeHint(level, hud.hud, "SlowDownHint", CityPlan::SlowDownHintSpot(), "Slow down!", false);
  MakeHint(level, hud.hud, "TiltHint", CityPlan::TiltHintSpot(), "Tilt to steer", true);

  if (levelNumber == 1 && session.mode == 1) {
    // Above the row of power moves along the bottom, and under the HUD so the
    // hint hides with it while a dialog is up.
    GameObject* panel = UiRect("TutorialPanel", hud.hud, {0.5f, 0}, {0.5f, 0}, {0, 230}, {760, 110});
    Image* backdrop = panel->AddComponent<Image>();
    backdrop->color = kPanelColor;
    // A hint over the play area: touches go through it to the controls and dialogs.
    backdrop->raycastTarget = false;
    panel->SetActive(false);
    GameTutorial* tutorial = GameObject::Create("Tutorial", level->transform())->AddComponent<GameTutorial>();
    tutorial->MsgPanel = panel;
    for (const char* message : {"Hold Fire to shoot", "Press Melee Attack to strike"}) {
      Text* t = Label(hud.hud, std::string("TutorialMessage") + std::to_string(tutorial->Instruction.size() + 1),
                      message, 30, {0, 0}, {720, 90});
      RectTransform* rt = RectOf(t->gameObject());
      // Pivoted at the bottom like its backdrop and centred in it, not on its lower edge.
      rt->SetAnchors({0.5f, 0}, {0.5f, 0});
      rt->SetPivot({0.5f, 0});
      rt->SetAnchoredPosition({0, 240});
      t->gameObject()->SetActive(false);
      tutorial->Instruction.emplace_back(t->gameObject());
    }
  }

  MakeSoundManager();

  lm->itsSpawner = spawnPoints;
  lm->canvases = {hud.hud->GetComponent<CanvasGroup>() ? hud.hud->GetComponent<CanvasGroup>()
                                                       : hud.hud->AddComponent<CanvasGroup>()};
  lm->WinObject = win;
  lm->AllPlayers = allPlayers;
  lm->AllCameras = cameraRig;
  lm->PlayerMain = player;
  lm->Game_Elements.LevelComplete = complete;
  lm->Game_Elements.FinalComplete = finalComplete;
  lm->Game_Elements.LevelFailed = failed;
  lm->Game_Elements.Instruction_Panel = instruction;
  lm->Game_Elements.LoadingScreen = loading;
  lm->Game_Elements.Timer = hud.clock->gameObject();
  lm->Game_Elements.Timer_txt = hud.clock;
  lm->Game_Elements.InstructionText = instructionText;
  lm->SFX_Elements.Background_SFX = background;
  lm->SFX_Elements.FXAudioSource = fxSource;
  lm->SFX_Elements.LevelCompleteSFX = completeJingle;
  lm->SFX_Elements.LevelFailedSFX = failedJingle;
  lm->SFX_Elements.CoundDownSFX = countDown;
  lm->Players = {Ref<GameObject>(), player};
  lm->playerSpawnPoints = playerSpawns->transform();
  lm->MiniMap = minimap;
  lm->RobotControls = hud.buttons;
  lm->RobotCamera = mainCamera;
  lm->TotalMoney = hud.coins;
  lm->openWorldObjective = "Roam the city freely: stop the soldiers and put out the fires.";
  lm->robotCarCamera = carCamera;
  lm->robotCarControls = carControls;
  lm->gunIcon = gunIcon->AddComponent<CanvasGroup>();
  lm->CrossHire = crossHair;
  lm->StartLevel = 1;
  lm->LevelTime = kLevelSeconds;
  lm->scoreText = hud.score;
  lm->cam = cameraRig->transform();
  hud.clock->text = FormatClock(static_cast<int32_t>(kLevelSeconds));
}

}  // namespace ironshift
