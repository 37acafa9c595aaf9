#include "content/frontend/gameplay/gameplay_extras.h"

#include "content/assets/scene_kit.h"
#include "engine/core/log.h"
#include "game/frontend/cutscenes/scene_events.h"
#include "game/level/level_manager.h"

namespace ironshift {

void BuildGamePlayExtras(Scene& scene) {
  LevelManager* level = FindInScene<LevelManager>(scene);
  if (!level) {
    Log::Error("BuildGamePlayExtras: no LevelManager in the scene");
    return;
  }
  // What waits for play hangs under this, shown once the instructions close.
  GameObject* onPlay = GameObject::Create("OnPlay");
  onPlay->SetActive(false);
  auto* gate = GameObject::Create("PlayGate")->AddComponent<ShowWhenClosed>();
  gate->panel = level->Game_Elements.Instruction_Panel;
  gate->show = {onPlay};
  DressPlayerForms(*level);
  BuildScriptedEvents(scene, *level, onPlay);
  BuildStreetLife(scene, *level, onPlay);
}

}  // namespace ironshift
