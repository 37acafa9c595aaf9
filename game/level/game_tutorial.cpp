/*
 * Walks the player through a list of messages, one action at a time. Start shows the first, Update
 * passes held buttons to ShowInstruction, and that hides the message and starts ShowNext to bring
 * the following one. nextMsg and x tie them together: whether an action is awaited, and for which
 * message.
 */
#include "game/level/game_tutorial.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/session/game_manager.h"

namespace ironshift {

void GameTutorial::Start() {
  MsgPanel->SetActive(true);
  if (!Instruction.empty()) Instruction[0]->SetActive(true);
  nextMsg = true;
  x = 1;
}

void GameTutorial::Update() {
  const int32_t level = GameManager::Instance().CurrentLevel;
  // Only level 1's messages advance on the player's actions.
  if (level != 1) return;
  if (Input::GetButton("Fire")) ShowInstruction(1);
  if (Input::GetButton("Melee Attack")) ShowInstruction(2);
}

void GameTutorial::ShowInstruction(int32_t count) {
  // A button held over many frames counts once, since x has moved on.
  if (!nextMsg || count != x) return;
  if (count < 1 || count > static_cast<int32_t>(Instruction.size())) {
    Log::ErrorF("GameTutorial: there is no message ", count);
    return;
  }
  // Messages count from 1, the vector from 0: count 1 hides Instruction[0], and ShowNext(1) shows
  // Instruction[1].
  x = count + 1;
  Time::timeScale = 1.0f;
  MsgPanel->SetActive(false);
  Instruction[count - 1]->SetActive(false);
  nextMsg = false;
  StartCoroutine(ShowNext(count));
}

Coroutine GameTutorial::ShowNext(int32_t count) {
  co_await WaitForSeconds{3.0f};
  // After the last message nextMsg stays false.
  if (count >= static_cast<int32_t>(Instruction.size())) co_return;
  MsgPanel->SetActive(true);
  Instruction[count]->SetActive(true);
  nextMsg = true;
}

void GameTutorial::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("Instruction", Instruction);
  d.Field("MsgPanel", MsgPanel);
  d.Field("nextMsg", nextMsg);
  d.Field("x", x);
  d.Field("isweaponchangepress", isweaponchangepress);
  d.Operation("ShowInstruction", &GameTutorial::ShowInstruction);
}

}  // namespace ironshift
