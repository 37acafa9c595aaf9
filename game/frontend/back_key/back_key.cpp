#include "game/frontend/back_key/back_key.h"

#include "engine/core/describe.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace ironshift {

void BackKey::Update() {
  // On the key's release, as a phone's back works: a key still held when the
  // next screen opens does not reach it too (the level selection goes back
  // to the menu while the key is held).
  if (!Input::GetKeyUp(KeyCode::Escape)) return;
  for (const Ref<Button>& ref : buttons)
    if (Button* button = ref.get(); button && UiEvents::CanClick(button)) {
      UiEvents::Click(button);
      return;
    }
}

void BackKey::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("buttons", buttons);
}

}  // namespace ironshift
