/*
 * Turns a finished city site and HUD into a playable level by creating the level's objects and
 * tying them together. Much of the work is handing out references: the level manager is made
 * first, because the buttons, health bar, radar, objective arrow and end view all point at it, and
 * its own references are filled in last, once the objects they name exist. The session's mode and
 * level number choose the clock, the enemy count and the tutorial. Buttons reach the manager
 * through calls that name their operation as text.
 */
#include "content/level/level_flow.h"

#include <algorithm>

#include "content/assets/asset_library.h"
#include "content/city/city.h"
#include "content/frontend/front_settings.h"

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
#include "content/hud/hud_behaviours.h"
#include "engine/packages/minimap.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/audio/sound_manager.h"
#include "game/effects/effect_events.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/frontend/back_key/back_key.h"
#include "game/level/game_tutorial.h"
#include "game/level/hint_triggers.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"

namespace ironshift {

namespace {

// The time for a numbered level, three minutes; the free world is given -1 instead.
constexpr float kLevelSeconds = 180.0f;
// The ceiling on the spawner's count: numbered levels climb to it by level 5, and the free world
// has it from the start.
constexpr int32_t kMaxEnemies = 5;


// Binds an operation by its name, so a misspelt or renamed one still compiles here; the text must
// match a name the target answers to. The argument stays unset unless the caller fills it in
// afterwards, as the two HUD calls below do.
PersistentCall Call(Component* target, std::string operation) {
  PersistentCall call;
  call.target = target;
  call.operation = std::move(operation);
  return call;
}

// Aims at the object itself instead of a component, with the wanted state fixed when the button is
// wired. It sets that state and does not toggle, so a repeated click changes nothing.
PersistentCall Show(GameObject* go, bool on) {
  PersistentCall call;
  call.targetObject = go;
  call.operation = "SetActive";
  call.argument = Value(on);
  return call;
}

// A null clip gives a source with nothing to play yet, as for the level's effects source and the
// sound manager's channels. The returned source lets a caller adjust it further, as the hit sound
// does.
AudioSource* AddSource(GameObject* go, AudioClipPtr clip, bool loop, bool playOnAwake, float volume = 1.0f) {
  AudioSource* source = go->AddComponent<AudioSource>();
  source->SetClip(std::move(clip));
  source->SetLoop(loop);
  source->playOnAwake = playOnAwake;
  source->SetVolume(volume);
  return source;
}

// A trigger on the street that shows one of the HUD's hint lines.
GameObject* MakeHint(GameObject* level, const char* name, Vector3 at, GameObject* text, bool tilt) {
  // The box is 12 wide, 6 high and 4 deep around the spot, so it reaches 6 to either side and 2
  // before and behind. Being a trigger, it notices what passes through without blocking the
  // street.
  GameObject* volume = GameObject::Create(name, level->transform());
  volume->transform()->SetPosition(at);
  BoxCollider* box = volume->AddComponent<BoxCollider>();
  box->SetSize({12, 6, 4});
  box->SetIsTrigger(true);
  // The two kinds of hint differ only in the component that answers the trigger; either one holds
  // the text object it is to show.
  if (tilt)
    volume->AddComponent<TiltHelp>()->tiltHelp = text;
  else
    volume->AddComponent<SlowDownTriger>()->slowdownText = text;
  return volume;
}

// A quick burst of sparks where a hit lands.
GameObject* SparksTemplate() {
  GameObject* sparks = GameObject::CreateTemplate("HitSparks");
  ParticleSystem* ps = sparks->AddComponent<ParticleSystem>();
  ps->main.looping = false;
  ps->main.duration = 0.3f;
  ps->main.startLifetime = 0.35f;
  ps->main.startSpeed = 9.0f;
  ps->main.startSize = 0.18f;
  ps->main.startColor = Color(1.0f, 0.85f, 0.35f, 1);
  ps->main.gravityModifier = 1.0f;
  ps->main.playOnAwake = true;
  // No steady stream: all 24 sparks leave in one burst at time zero. A spark lives 0.35 seconds,
  // so the burst is over well before the object's one second is up; a spark life beyond that
  // second would be cut short by TimedDestroy.
  ps->emission.rateOverTime = 0.0f;
  ps->emission.bursts.push_back({0.0f, 24});
  ps->shape.shapeType = ParticleSystemShapeType::Sphere;
  ps->shape.radius = 0.2f;
  sparks->AddComponent<TimedDestroy>()->lifetime = 1.0f;
  return sparks;
}

void MakeSoundManager() {
  // Created without a parent, so it stands at the root of the scene and not under the level like
  // the other sound objects.
  GameObject* go = GameObject::Create("SoundManager");
  SoundManager_Script* sounds = go->AddComponent<SoundManager_Script>();
  // A channel is a child's place in this list, since kMusicChannel is used below as a child index.
  // Removing or reordering a name, even "Unused", would move the children after it to other
  // channels.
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

LevelManager* BuildLevelFlow(Scene& scene, const Hud& hud, const GamePlaySite& site) {
  (void)scene;
  GameObject* level = site.level;
  GameManager& session = GameManager::Instance();
  // Modes 1 and 3 play numbered levels against the clock; any other mode is treated as the free
  // world.
  const bool numbered = session.mode == 1 || session.mode == 3;
  // The stored level counts only while SessionStatus is 1; otherwise the level is built as level
  // 1.
  const int32_t levelNumber = session.SessionStatus == 1 ? session.CurrentLevel : 1;
  // Level 1 asks for 500 points and level 4 for 1100. The figure goes only into the instruction
  // text below and is not passed to the level manager, so changing it here changes what the player
  // is told and nothing else. The cast comes before the product, which is therefore worked out in
  // 64 bits.
  const int64_t target = static_cast<int64_t>(levelNumber) * 200 + 300;

  GameObject* levelObject = GameObject::Create("LevelManager", level->transform());
  LevelManager* lm = levelObject->AddComponent<LevelManager>();
  lm->lastLevel = FrontEndSettings::kLevelsPerTrack;

  // The dialogs' buttons.
  // (The dialogs' buttons click by themselves; the pause button is the HUD's.)
  auto wire = [](Button* button, std::initializer_list<PersistentCall> calls) {
    // Calls are added in the order they are listed, so the lists below read as sequences: for the
    // pause button, pause, put the HUD aside, then show the menu.
    for (const PersistentCall& call : calls) button->onClick.AddPersistentCall(call);
  };
  GameObject* pauseMenu = hud.pauseMenu.object;
  // The HUD steps aside for the pause menu, as for every panel.
  PersistentCall hideHud = Call(lm, "CanvasChang");
  hideHud.argument = Value(true);
  PersistentCall showHud = Call(lm, "CanvasChang");
  showHud.argument = Value(false);
  Button* pause = hud.pause.object->GetComponent<Button>();
  wire(pause, {Call(lm, "PauseGame"), hideHud, Show(pauseMenu, true)});
  // The sound manager is looked up at each click and not captured, because it is only created
  // further down in this build. With no manager present the click is simply silent.
  pause->onClick.AddListener([] {
    if (SoundManager_Script* sounds = SoundManager_Script::_instance.get()) sounds->buttonClickSound();
  });
  wire(hud.pauseMenu.buttons[0], {Call(lm, "ResumeGame"), showHud, Show(pauseMenu, false)});
  // Leaving from the pause menu lifts the pause first, so the retry or the main menu does not
  // start with the game still held. The end dialogs' buttons need no such step and call the
  // manager directly.
  wire(hud.pauseMenu.buttons[1], {Call(lm, "ResumeGame"), Call(lm, "RetryLevel")});
  wire(hud.pauseMenu.buttons[2], {Call(lm, "ResumeGame"), Call(lm, "MainMenu")});
  // The back key (Escape) resumes from the pause menu, else pauses the level.
  levelObject->AddComponent<BackKey>()->buttons = {Ref<Button>(hud.pauseMenu.buttons[0]), Ref<Button>(pause)};
  hud.instruction.title->text = numbered ? "Level " + std::to_string(levelNumber) : "Free world";
  hud.instruction.body->text = "Earn " + std::to_string(target) + " points before the clock runs out.\n"
                               "Stop the soldiers and put out the fires.";
  wire(hud.instruction.buttons[0], {Call(lm, "HideInstruction")});
  wire(hud.levelComplete.buttons[0], {Call(lm, "NextLevel")});
  wire(hud.levelComplete.buttons[1], {Call(lm, "RetryLevel")});
  wire(hud.levelComplete.buttons[2], {Call(lm, "MainMenu")});
  wire(hud.finalComplete.buttons[0], {Call(lm, "MainMenu")});
  wire(hud.levelFailed.buttons[0], {Call(lm, "RetryLevel")});
  wire(hud.levelFailed.buttons[1], {Call(lm, "MainMenu")});

  // Missile and laser go through the level manager, to the form in play.
  hud.missile.object->GetComponent<Button>()->onClick.AddPersistentCall(Call(lm, "MissileFire"));
  PersistentCall laser = Call(lm, "LaserFire");
  // LaserFire receives the value that the hold event carries, in place of a fixed argument;
  // MissileFire answers a plain click and is given none.
  laser.passEventValue = true;
  hud.laser.object->GetComponent<HoldButton>()->onHold.AddPersistentCall(laser);

  // The win effect stands where the player is when the level is won, in the
  // world under the dialog that follows.
  GameObject* win = GameObject::Create("WinEffect", level->transform());
  {
    GameObject* banner = GameObject::Create("Banner", win->transform());
    banner->transform()->SetLocalPosition({0, 6, 0});
    TextMesh* words = banner->AddComponent<TextMesh>();
    words->text = "WELL DONE!";
    words->anchor = TextAnchor::MiddleCenter;
    words->color = Color(1.0f, 0.85f, 0.1f, 1.0f);
    banner->AddComponent<MovingScore>();
  }
  // Built complete but switched off; the manager gets it as WinObject and can bring it out when
  // the level is won.
  win->SetActive(false);

  // Sounds.
  AudioClipPtr music = AssetLibrary::FindSound("music_gameplay");
  GameObject* background = GameObject::Create("BackgroundMusic", level->transform());
  AddSource(background, music, true, true, 0.5f);
  GameObject* fx = GameObject::Create("LevelSFX", level->transform());
  AudioSource* fxSource = AddSource(fx, nullptr, false, false);
  GameObject* countDown = GameObject::Create("CountDown", level->transform());
  // Looping and set to play on awake, but on an object that is switched off straight after. The
  // level manager is handed the object and not the source, so switching the object on and off is
  // what starts and stops the sound.
  AddSource(countDown, AssetLibrary::FindSound("countdown"), true, true);
  countDown->SetActive(false);
  AudioClipPtr completeJingle = AssetLibrary::FindSound("level_complete");
  AudioClipPtr failedJingle = AssetLibrary::FindSound("level_failed");

  // The minimap looks down on the player; the HUD shows it in the radar's
  // ring. It need not be live: every sixth frame, without shadows.
  GameObject* minimapObject = GameObject::Create("Minimap", level->transform());
  Minimap* minimap = minimapObject->AddComponent<Minimap>();
  minimap->viewSize = 70.0f;
  minimap->renderInterval = 6;
  minimap->renderShadows = false;

  // The spawner sits on the spawn points so it finds them below itself.
  GameObject* spawnPoints = site.spawnPoints;
  EnemySpawnManager* spawner = spawnPoints->AddComponent<EnemySpawnManager>();
  // A new player meets one spawned soldier at a time on the first level,
  // one more on each level after, up to the full count.
  spawner->maxEnemies = numbered ? std::clamp(levelNumber, 1, kMaxEnemies) : kMaxEnemies;
  // Each direct child of the spawn point object becomes a spawner, so anything else parented there
  // would become one too.
  for (Transform* point : spawnPoints->transform()->children()) point->gameObject()->AddComponent<NPCSpawner>();
  GameObject* label = GameObject::CreateTemplate("ScoreLabel");
  label->AddComponent<MovingScore>();
  label->AddComponent<ScreenLabel>();
  GameObject* labelText = GameObject::Create("Text", label->transform());
  TextMesh* labelMesh = labelText->AddComponent<TextMesh>();
  labelMesh->anchor = TextAnchor::MiddleCenter;
  labelMesh->alignment = TextAlignment::Center;
  labelMesh->characterSize = 0.6f;
  labelMesh->color = Color(1.0f, 0.85f, 0.1f, 1.0f);
  spawner->MovingScore = label;

  Transform* starts = site.playerSpawnPoints->transform();
  // The level's check points are the places a run can start from.
  site.playerSpawnPoints->AddComponent<TotalCheckPoints>();
  // The city plan puts the hint volumes across streets, where a player runs through them.
  MakeHint(level, "SlowDownHint", CityPlan::SlowDownHintSpot(), hud.slowDownHint, false);
  MakeHint(level, "TiltHint", CityPlan::TiltHintSpot(), hud.tiltHint, true);

  // Only mode 1 teaches: the first level of mode 3 is numbered as well but gets no tutorial. Since
  // the level number falls back to 1, a mode 1 run with no stored level shows it too.
  if (levelNumber == 1 && session.mode == 1) {
    GameTutorial* tutorial = GameObject::Create("Tutorial", level->transform())->AddComponent<GameTutorial>();
    tutorial->MsgPanel = hud.tutorialPanel;
    for (GameObject* message : hud.tutorialMessages) {
      tutorial->Instruction.emplace_back(message);
      // A message with no child called "Pointer" still joins the tutorial; it just has no bobbing
      // hand.
      if (Transform* hand = message->transform()->Find("Pointer")) hand->gameObject()->AddComponent<Bob>();
    }
  }

  MakeSoundManager();

  // What the HUD shows of the level as it goes.
  auto* health = hud.health->AddComponent<FormHealthBar>();
  health->level = lm;
  health->fill = hud.healthFill;
  health->formIcon = hud.healthIcon;
  health->hurtFlash = hud.hurtFlash;
  health->hurtFrom = hud.hurtFrom;
  health->hurtSound = AddSource(hud.health, AssetLibrary::FindSound("player_hurt"), false, false);
  auto* hits = GameObject::Create("HitFeedback", level->transform())->AddComponent<HitFeedback>();
  hits->sparks = SparksTemplate();
  // Unlit, so the flash shows its own near-white colour whatever the light in the street.
  auto flash = Material::Create("HitFlash", "Unlit");
  flash->color = Color(1.0f, 0.95f, 0.85f, 1);
  hits->flashMaterial = flash;
  AudioSource* hitSound = AddSource(hits->gameObject(), AssetLibrary::FindSound("hit_confirm"), false, false);
  // A blend of 0.7 lets the place of the hit be heard while part of the sound stays flat, so a
  // distant hit is not lost altogether.
  hitSound->spatialBlend = 0.7f;
  hitSound->minDistance = 8.0f;
  hits->hitSound = hitSound;

  auto* radar = hud.radar->AddComponent<RadarFrame>();
  radar->level = lm;
  radar->radar = hud.radarView;
  radar->minimap = minimap;
  radar->map = hud.radarMap;
  radar->hud = hud.hudGroup;
  // The radar frame is told of every dialog the HUD lists, so a new dialog has to be in
  // hud.dialogs() to be known here.
  for (GameObject* dialog : hud.dialogs()) radar->dialogs.emplace_back(dialog);
  auto* arrow = hud.objectiveArrow->AddComponent<ObjectiveArrow>();
  arrow->level = lm;
  arrow->arrow = hud.objectiveArrow->GetComponent<Image>();
  arrow->distance = hud.objectiveDistance;
  // The ObjectiveArrow component sits on the arrow's own object, which must be active for the
  // component to run.
  hud.objectiveArrow->SetActive(true);
  auto* gate = hud.hud->AddComponent<ControlsNeedAForm>();
  gate->level = lm;
  // These four panels must exist, while the marks in the next loop may be null and are then
  // skipped. The gate gets a CanvasGroup for each panel, so it can act on a whole panel without
  // touching the object's active state; the level manager is given some of the same objects.
  for (GameObject* controls : {hud.robotControls, hud.carControls, hud.carShooting, hud.switches})
    gate->groups.emplace_back(controls->AddComponent<CanvasGroup>());
  // The street hints go with them: no "Slow down!" under the end's banner.
  for (GameObject* mark : {hud.crossHair, hud.aimMarker, hud.objectiveArrow, hud.slowDownHint, hud.tiltHint})
    if (mark) gate->goneAtEnd.emplace_back(mark->AddComponent<CanvasGroup>());

  // The end as the player meets it: the banner at once, a camera going round
  // the player, the dialogs with the score, the time and the coins.
  GameObject* endCamera = GameObject::Create("EndCamera", level->transform());
  Camera* orbit = endCamera->AddComponent<Camera>();
  orbit->fieldOfView = 55.0f;
  orbit->farClipPlane = 700.0f;
  orbit->depth = 50.0f;
  // Clears just the minimap's bit from the mask, so things drawn for the map alone stay out of the
  // closing shot while other layers are kept.
  orbit->cullingMask &= ~(1 << Minimap::kLayer);
  endCamera->SetActive(false);
  // The view goes on the banner's parent, so that hiding the banner does not also stop the
  // component that has to show it. The banner must therefore have a parent.
  auto* end = hud.endBanner->transform()->parent()->gameObject()->AddComponent<EndOfLevelView>();
  end->level = lm;
  end->banner = hud.endBanner;
  end->bannerText = hud.endBannerText;
  end->orbitCamera = orbit;
  // The two lists are filled in step: an entry in dialogTexts belongs to the dialog at the same
  // index in dialogs. Adding to one list alone would put scores on the wrong dialog.
  for (const HudDialog* d : {&hud.levelComplete, &hud.finalComplete, &hud.levelFailed}) {
    end->dialogTexts.emplace_back(d->body);
    end->dialogs.emplace_back(d->object);
  }

  lm->itsSpawner = spawnPoints;
  lm->canvases = {hud.hudGroup};
  lm->WinObject = win;
  lm->Game_Elements.LevelComplete = hud.levelComplete.object;
  lm->Game_Elements.FinalComplete = hud.finalComplete.object;
  lm->Game_Elements.LevelFailed = hud.levelFailed.object;
  lm->Game_Elements.Instruction_Panel = hud.instruction.object;
  lm->Game_Elements.LoadingScreen = hud.loading.object;
  // The clock is given twice, as an object that can be shown or hidden and as the text to write
  // into.
  lm->Game_Elements.Timer = hud.clock->gameObject();
  lm->Game_Elements.Timer_txt = hud.clock;
  lm->Game_Elements.InstructionText = hud.instruction.body;
  lm->SFX_Elements.Background_SFX = background;
  lm->SFX_Elements.FXAudioSource = fxSource;
  lm->SFX_Elements.LevelCompleteSFX = completeJingle;
  lm->SFX_Elements.LevelFailedSFX = failedJingle;
  lm->SFX_Elements.CoundDownSFX = countDown;
  lm->playerSpawnPoints = starts;
  lm->MiniMap = minimap;
  lm->TotalMoney = hud.coins;
  lm->openWorldObjective = "Roam the city freely: find the 12 energy cores,\nstop the soldiers and put out the fires.";
  lm->RobotControls = hud.robotControls;
  lm->RobotFireButton = hud.robotButtons;
  lm->DragonFireButton = hud.dragonButtons;
  lm->powerButtons = hud.powerButtons;
  lm->robotCarControls = hud.carControls;
  lm->carShooting = hud.carShooting;
  lm->torobotBtn = hud.toDragon.object;
  lm->tocarBtn = hud.toCar.object;
  lm->gunIcon = hud.gunIcon;
  lm->CrossHire = hud.crossHair;
  lm->StartLevel = 1;
  lm->scoreText = hud.score;
  if (numbered) {
    lm->LevelTime = kLevelSeconds;
    // Written here as well so that the bar shows the full time before the first count; FormatClock
    // gets whole seconds, 180.
    hud.clock->text = FormatClock(static_cast<int32_t>(kLevelSeconds));
  } else {
    // The free world has no clock: a time below nothing never counts down
    // (so the roam is never lost by time), and the top bar shows none.
    lm->LevelTime = -1.0f;
    hud.clock->text.clear();
    hud.clock->gameObject()->SetActive(false);
  }
  return lm;
}

}  // namespace ironshift
