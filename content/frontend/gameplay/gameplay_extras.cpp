#include "content/frontend/gameplay/gameplay_extras.h"

#include "content/assets/scene_kit.h"
#include "content/frontend/front_style.h"
#include "engine/core/log.h"
#include "game/frontend/cutscenes/scene_events.h"
#include "engine/ui/canvas.h"
#include "game/level/level_manager.h"

namespace ironshift {

GameObject* HudLayer(LevelManager& level, const std::string& name) {
  GameObject* hud = level.canvases.empty() || !level.canvases[0] ? nullptr : level.canvases[0]->gameObject();
  if (!hud) {
    // No HUD to join: a canvas of our own, hidden with the HUD groups.
    Log::ErrorF("HudLayer: no HUD group for ", name, "; it gets a canvas of its own");
    hud = front::MakeCanvas(name + "Canvas", 5);
    level.canvases.emplace_back(hud->AddComponent<CanvasGroup>());
  }
  return front::Fill(name, hud);
}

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
