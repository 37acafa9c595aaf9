#pragma once

#include "engine/core/game_object.h"

namespace ironshift {

// The start-up question: may the game keep a record of anonymous play events
// (the design events in analytics.jsonl in the data directory)? Nothing leaves
// the machine either way. Only a yes is stored, so a player who said no is
// asked again at the next launch. The scene binds each answer's button to
// this panel and then to the loading screen's StartDisclaimer.
class ConsentPanel : public Behaviour {
 public:
  static constexpr const char* kConsentKey = "ConsentAccepted";

  // The question's own panel, shown until it is answered.
  Ref<GameObject> panel;

  void Start() override;
  void Accept();
  void Decline();
  void Describe(Describer& d) override;

  // Whether the stored answer is yes.
  static bool Given();
  // Play events are recorded from the start of a run only after a yes.
  static void ApplyStoredAnswer();
};

}  // namespace ironshift
