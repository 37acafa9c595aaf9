#pragma once

#include <string>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace ironshift {

// The main menu: puts right what a level may have left behind (stopped time,
// paused sound, a locked cursor), shows the coins, pays the welcome bonus and
// leads on to the level selection.
class MainMenu : public Behaviour {
 public:
  static inline Ref<MainMenu> mainMenu;

  static constexpr int kLevelSelectionScene = 2;
  static constexpr int32_t kWelcomeCoins = 1000;
  // Ours: 1 once a welcome bonus has been paid, so the panel greets only a new player.
  static constexpr const char* kWelcomeClaimedKey = "WelcomeBonusClaimed";

  Ref<GameObject> ExitDialog;
  Ref<Text> coins;
  Ref<GameObject> welcomeBonus;
  Ref<GameObject> menuScreen;
  // The game's own privacy page, shown inside the game.
  Ref<GameObject> privacyPanel;
  std::string storePage;
  std::string developerPage;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void PlayBtn();
  void Exit();
  void YesExit();
  void WelcomeBonusOff();
  void ShowCoins();
  void RateUsLink();
  void MoreFunBtn();
  void PrivacyPolicy();
  void OpenStaticCP(std::string link);

  void Describe(Describer& d) override;

 private:
  Coroutine ClaimWelcomeBonus();
};

}  // namespace ironshift
