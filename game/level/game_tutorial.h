#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"

namespace ironshift {

// Tutorial messages shown one at a time; each waits for the action it asks
// for, then the next comes 3 seconds later.
class GameTutorial : public Behaviour {
 public:
  std::vector<Ref<GameObject>> Instruction;
  Ref<GameObject> MsgPanel;

  void Start() override;
  void Update() override;
  // count: the number (from 1) of the message whose action was done.
  void ShowInstruction(int32_t count);

  bool waitingForAction() const { return nextMsg; }
  int32_t shownMessage() const { return x; }

  void Describe(Describer& d) override;

 private:
  Coroutine ShowNext(int32_t count);

  bool nextMsg = false;
  int32_t x = 0;
  bool isweaponchangepress = false;
};

}  // namespace ironshift
