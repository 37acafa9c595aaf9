#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/selectable.h"

namespace ironshift {

// The device back key (Escape, a controller's Back), when let go, presses the
// first of its buttons that a finger could press at that moment: the close
// control of what is open comes before the screen's own back or pause button,
// and a button that is hidden or covered is passed over. Nothing to press,
// nothing done.
class BackKey : public Behaviour {
 public:
  std::vector<Ref<Button>> buttons;

  void Update() override;
  void Describe(Describer& d) override;
};

}  // namespace ironshift
