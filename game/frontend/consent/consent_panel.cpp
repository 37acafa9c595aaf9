/*
 * Turns the recording of play events on or off from the stored answer, and shows the question at
 * Start unless that answer is yes.
 */
#include "game/frontend/consent/consent_panel.h"

#include "engine/packages/analytics.h"
#include "engine/storage/settings_store.h"

namespace ironshift {

// An absent key reads as 0, so a player who has not answered counts as not having agreed.
bool ConsentPanel::Given() { return SettingsStore::GetInt(kConsentKey, 0) == 1; }

void ConsentPanel::ApplyStoredAnswer() { Analytics::SetEnabled(Given()); }

void ConsentPanel::Start() {
  ApplyStoredAnswer();
  panel->SetActive(!Given());
}

void ConsentPanel::Accept() {
  SettingsStore::SetInt(kConsentKey, 1);
  SettingsStore::Save();
  Analytics::SetEnabled(true);
  panel->SetActive(false);
}

void ConsentPanel::Decline() {
  Analytics::SetEnabled(false);
  panel->SetActive(false);
}

void ConsentPanel::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("panel", panel);
  d.Operation("Accept", &ConsentPanel::Accept);
  d.Operation("Decline", &ConsentPanel::Decline);
}

}  // namespace ironshift
