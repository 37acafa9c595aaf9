/*
 * Resets the global state on entry, then shows either the welcome panel or the menu, depending on
 * a stored flag. Claiming the bonus runs as a coroutine that waits, pays the coins, sets the flag
 * and swaps the two panels. The remaining handlers each do one thing: load a scene, open a panel
 * or a page, or quit. The coin label is not live, so ShowCoins has to follow each change to the
 * balance made here.
 */
#include "game/frontend/main_menu/main_menu.h"

#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/packages/analytics.h"
#include "engine/packages/application.h"
#include "engine/packages/camera_effects.h"
#include "engine/storage/settings_store.h"
#include "game/audio/sound_manager.h"
#include "game/session/preferences.h"

namespace ironshift {

void MainMenu::Awake() { mainMenu = this; }

void MainMenu::OnDestroy() {
  // Clears the shared reference only if it still points here, so a menu that registered itself in
  // the meantime is not wiped out.
  if (mainMenu.get() == this) mainMenu = Ref<MainMenu>();
}

void MainMenu::Start() {
  Cursor::lockState = CursorLockMode::None;
  Cursor::visible = true;
  Analytics::DesignEvent("MainMenu_Screen");
  Time::timeScale = 1.0f;
  AudioListener::SetPause(false);
  ShowCoins();
  // A new player is greeted with the welcome bonus; everyone else sees the menu.
  const bool claimed = SettingsStore::GetInt(kWelcomeClaimedKey, 0) == 1;
  // The flag drives both panels in opposite directions, so one shows while the other is hidden; a
  // panel that is not set is skipped.
  if (GameObject* welcome = welcomeBonus.get()) welcome->SetActive(!claimed);
  if (GameObject* menu = menuScreen.get()) menu->SetActive(claimed);
}

void MainMenu::PlayBtn() { SceneManager::LoadScene(kLevelSelectionScene); }

void MainMenu::Exit() { ExitDialog->SetActive(true); }

void MainMenu::YesExit() { Application::Quit(); }

void MainMenu::WelcomeBonusOff() { StartCoroutine(ClaimWelcomeBonus()); }

Coroutine MainMenu::ClaimWelcomeBonus() {
  // The star burst is optional decoration; the bonus is paid without it as well.
  if (StarBurstEffect* stars = StarBurstEffect::instance.get()) stars->Reset();
  // This wait runs on real time, so the time scale cannot stretch it.
  co_await WaitForSecondsRealtime{3.0f};
  Preferences& progress = Preferences::Instance();
  // The sum stops at the number's upper limit, so a very large balance cannot wrap round to a
  // negative one.
  progress.SetCoins(Mathf::SaturatingAdd(progress.Coins(), kWelcomeCoins));
  // Written after the payment: leaving the menu during the wait neither pays the bonus nor uses it
  // up.
  SettingsStore::SetInt(kWelcomeClaimedKey, 1);
  welcomeBonus->SetActive(false);
  menuScreen->SetActive(true);
  ShowCoins();
  // The coins are heard arriving.
  if (SoundManager_Script* sounds = SoundManager_Script::_instance.get()) sounds->dingSoundEffect();
}

void MainMenu::ShowCoins() { coins->text = std::to_string(Preferences::Instance().Coins()); }

void MainMenu::RateUsLink() { Application::OpenURL(storePage); }

void MainMenu::MoreFunBtn() { Application::OpenURL(developerPage); }

void MainMenu::PrivacyPolicy() { privacyPanel->SetActive(true); }

void MainMenu::OpenStaticCP(std::string link) { Application::OpenURL(link); }

void MainMenu::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("ExitDialog", ExitDialog);
  d.Field("coins", coins);
  d.Field("welcomeBonus", welcomeBonus);
  d.Field("menuScreen", menuScreen);
  d.Field("privacyPanel", privacyPanel);
  d.Field("storePage", storePage);
  d.Field("developerPage", developerPage);
  d.Operation("PlayBtn", &MainMenu::PlayBtn);
  d.Operation("Exit", &MainMenu::Exit);
  d.Operation("YesExit", &MainMenu::YesExit);
  d.Operation("WelcomeBonusOff", &MainMenu::WelcomeBonusOff);
  d.Operation("ShowCoins", &MainMenu::ShowCoins);
  d.Operation("RateUsLink", &MainMenu::RateUsLink);
  d.Operation("MoreFunBtn", &MainMenu::MoreFunBtn);
  d.Operation("PrivacyPolicy", &MainMenu::PrivacyPolicy);
  d.Operation("OpenStaticCP", &MainMenu::OpenStaticCP);
}

}  // namespace ironshift
