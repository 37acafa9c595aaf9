#include "game/frontend/back_key/back_key.h"

#include "engine/core/describe.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace ironshift {

void BackKey::Update() {
  if (!Input::GetKeyDown(KeyCode::Escape)) return;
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
