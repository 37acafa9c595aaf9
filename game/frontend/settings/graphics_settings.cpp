/*
 * Keeps the picture settings in the store and applies them to the engine's global state. The
 * setters write the store first; quality is then read back from it, so the stored value drives
 * both the rendering and the button colours. Full screen can also change from outside, so Update
 * copies the window's real state to the toggle. The window size and the once-a-run flag are
 * static, shared by the panels of all scenes.
 */
#include "game/frontend/settings/graphics_settings.h"

#include "engine/render/light.h"
#include "engine/render/screen.h"
#include "engine/storage/settings_store.h"

namespace ironshift {

// A stored value other than 0 reads as high, and so does a missing one.
int32_t GraphicsSettings::StoredQuality() { return SettingsStore::GetInt(kQualityKey, 1) == 0 ? 0 : 1; }

void GraphicsSettings::ApplyStoredQuality() {
  const bool highQuality = StoredQuality() == 1;
  QualitySettings::shadows = highQuality;
  QualitySettings::fog = highQuality;
}

void GraphicsSettings::ApplyStoredFullScreen() {
  if (fullScreenApplied_) return;
  // Set before the store is read, so the one attempt is used up even when the stored choice is a
  // window.
  fullScreenApplied_ = true;
  // A screen that is already full is left alone; recording its size below would lose the way back
  // to a window.
  if (SettingsStore::GetInt(kFullScreenKey, 0) != 1 || Screen::fullScreen) return;
  windowedWidth_ = Screen::width;
  windowedHeight_ = Screen::height;
  Screen::SetResolution(Screen::width, Screen::height, true);
}

void GraphicsSettings::Start() {
  ApplyStoredFullScreen();
  ApplyStoredQuality();
  ShowQuality();
  // Set without notifying, so showing the current state does not count as the player switching it.
  if (Toggle* toggle = fullScreen.get()) toggle->SetIsOnWithoutNotify(Screen::fullScreen);
}

void GraphicsSettings::Update() {
  // F11 switches too; the toggle follows the window.
  if (Toggle* toggle = fullScreen.get(); toggle && toggle->isOn() != Screen::fullScreen)
    toggle->SetIsOnWithoutNotify(Screen::fullScreen);
}

void GraphicsSettings::SetFullScreen(bool on) {
  // Stored even when the screen is already in the wanted state, for example after F11, so that the
  // choice still holds in the next run.
  SettingsStore::SetInt(kFullScreenKey, on ? 1 : 0);
  SettingsStore::Save();
  if (on == Screen::fullScreen) return;
  if (on) {
    windowedWidth_ = Screen::width;
    windowedHeight_ = Screen::height;
    Screen::SetResolution(Screen::width, Screen::height, true);
  } else {
    // Back to the window's size from before, when this panel made it full.
    Screen::SetResolution(windowedWidth_ > 0 ? windowedWidth_ : Screen::width,
                          windowedHeight_ > 0 ? windowedHeight_ : Screen::height, false);
  }
}

void GraphicsSettings::SetQuality(int32_t level) {
  // Levels are reduced to the two known values: 2 is stored as 1.
  SettingsStore::SetInt(kQualityKey, level == 0 ? 0 : 1);
  SettingsStore::Save();
  ApplyStoredQuality();
  ShowQuality();
}

void GraphicsSettings::ShowQuality() {
  const bool highQuality = StoredQuality() == 1;
  // Controls that are not set are skipped, so an instance without a panel can run this too.
  if (Button* b = low.get())
    if (Graphic* g = b->targetGraphic.get()) g->color = highQuality ? normalColor : selectedColor;
  if (Button* b = high.get())
    if (Graphic* g = b->targetGraphic.get()) g->color = highQuality ? selectedColor : normalColor;
}

void GraphicsSettings::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("fullScreen", fullScreen);
  d.Field("low", low);
  d.Field("high", high);
  d.Field("selectedColor", selectedColor);
  d.Field("normalColor", normalColor);
  d.Operation("SetFullScreen", &GraphicsSettings::SetFullScreen);
  d.Operation("SetQuality", &GraphicsSettings::SetQuality);
  d.Property<int32_t>("quality", [] { return StoredQuality(); });
  d.Property<bool>("shadows", [] { return QualitySettings::shadows; });
  d.Property<bool>("fog", [] { return QualitySettings::fog; });
  d.Property<bool>("storedFullScreen", [] { return SettingsStore::GetInt(kFullScreenKey, 0) == 1; });
}

}  // namespace ironshift
