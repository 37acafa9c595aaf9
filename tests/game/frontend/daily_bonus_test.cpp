/*
 * Plays the daily bonus through several runs of the game: claim an entry, come back some hours
 * later by a clock moved by hand, and see what is offered. Each launch replaces the engine and the
 * scene, while the settings store and the clock carry over and so hold the memory between runs.
 * Claims go through the buttons, whose persistent call passes the entry's index to the bonus
 * component. The menu has to run for over a second before an offer can be expected.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/local_clock.h"
#include "engine/core/scene.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/frontend/daily_bonus/constants.h"
#include "game/frontend/daily_bonus/daily_bonus.h"
#include "game/frontend/daily_bonus/stored_time.h"
#include "game/frontend/daily_bonus/time_management.h"
#include "game/session/preferences.h"

namespace ironshift {
namespace {

using namespace std::chrono;

// Each Launch is a new run of the game at the clock's time: a fresh engine,
// the menu with its TimeManagement and a row of coins 100, 200 and robot 4.
class DailyBonusTest : public ::testing::Test {
 protected:
  DailyBonusTest() {
    SettingsStore::DeleteAll();
    Preferences::ForgetForTests();
    LocalClock::Set(sys_days(year(2026) / 3 / 2) + hours(9), minutes(60));
  }
  ~DailyBonusTest() override {
    // The engine and the TimeManagement go first, so that no live object sees the clock and the
    // store cleared beneath it.
    engine.reset();
    TimeManagement::instance.Reset();
    LocalClock::Clear();
    Preferences::ForgetForTests();
    SettingsStore::DeleteAll();
  }

  // The instance is static and so is not tied to the engine's life, which is why it is reset by
  // hand. The settings are left alone; that makes this a return and not a first run. bonus points
  // into the new scene afterwards, and pointers taken from an earlier launch must not be used.
  void Launch() {
    engine.reset();
    TimeManagement::instance.Reset();
    engine = std::make_unique<Engine>(EngineConfig{});
    SceneManager::ClearBuildList();
    SceneManager::Register(1, "MainMenu", [this](Scene&) {
      GameObject::Create("TimeManagement")->AddComponent<TimeManagement>();
      GameObject* panel = GameObject::Create("DailyBonusPanel");
      panel->SetActive(false);
      bonus = GameObject::Create("Menu")->AddComponent<DailyBonus>();
      bonus->dailyBonusUIObject = panel;
      const DailyBonus::Bonus row[] = {{BonusType::Coins, 100, {}}, {BonusType::Coins, 200, {}}, {BonusType::Robot, 4, {}}};
      int index = 0;
      for (const auto& entry : row) {
        GameObject* go = GameObject::Create("Entry", panel->transform());
        go->AddComponent<Image>();
        DailyBonus::Bonus b = entry;
        b.bonusButton = go->AddComponent<Button>();
        PersistentCall claim;
        claim.target = bonus;
        claim.operation = "GiveBonus";
        claim.argument = Value(index++);
        b.bonusButton->onClick.AddPersistentCall(claim);
        bonus->dailyBonuses.push_back(b);
      }
    });
    SceneManager::LoadScene(1);
    engine->Frame();
  }
  // Seconds of the menu since it opened.
  void Run(float seconds) { engine->RunSeconds(seconds); }
  void Later(int hoursLater) { LocalClock::Advance(hours(hoursLater)); }
  bool Offered() const { return bonus->dailyBonusUIObject->activeSelf(); }
  // Finds the entry whose button can be pressed, the last one if there were several, or -1 if
  // there is none. It does not look at the panel, so callers check Offered as well.
  int32_t Current() const {
    int32_t current = -1;
    for (std::size_t i = 0; i < bonus->dailyBonuses.size(); ++i)
      if (bonus->dailyBonuses[i].bonusButton->interactable) current = static_cast<int32_t>(i);
    return current;
  }
  // A failed ASSERT leaves this helper but not the test that called it, so later checks in that
  // test still run.
  void LaunchAndClaim(int32_t entry) {
    Launch();
    Run(1.2f);
    ASSERT_TRUE(Offered());
    ASSERT_EQ(Current(), entry);
    bonus->dailyBonuses[static_cast<std::size_t>(entry)].bonusButton->Press();
  }

  std::unique_ptr<Engine> engine;
  DailyBonus* bonus = nullptr;
};

TEST_F(DailyBonusTest, FirstRunOffersTheFirstEntryAfterOneSecond) {
  Launch();
  Run(0.9f);
  EXPECT_FALSE(Offered());
  Run(0.2f);
  ASSERT_TRUE(Offered());
  EXPECT_EQ(Current(), 0);
  const Color dim = bonus->dailyBonuses[1].bonusButton->GetComponent<Image>()->color;
  // An entry that is not on offer is dimmed to this alpha, while the current one stays opaque.
  EXPECT_FLOAT_EQ(dim.a, 0.67f);
  EXPECT_FLOAT_EQ(bonus->dailyBonuses[0].bonusButton->GetComponent<Image>()->color.a, 1.0f);

  bonus->dailyBonuses[0].bonusButton->Press();
  EXPECT_FALSE(Offered());
  EXPECT_EQ(Preferences::Instance().Coins(), 100);
  EXPECT_EQ(Constants::GetDailyBonusDontShowAgain(), 0);
  EXPECT_EQ(Constants::GetDailyBonusNumber(), 1);
  // An exact match works because the test clock does not move between the press and this read.
  EXPECT_EQ(StoredTime::Read(Constants::GetDailyBonusLastTime()), StoredTime::LocalNowTicks());
}

// The table of returns after a claim of the first entry.
TEST_F(DailyBonusTest, ComingBackLaterOffersTheNextEntryNothingOrTheRowAgain) {
  struct Case {
    int hoursLater;
    float seconds;  // after the menu opens
    int32_t offered;  // -1: nothing
  } cases[] = {
      {30, 1.2f, 1},   // one whole day: the next entry
      {20, 3.0f, -1},  // not a whole day yet
      {50, 1.2f, -1},  // two days: the row restarts, entry 0 one second later
      {50, 2.2f, 0},
      {-30, 3.0f, -1},  // the clock set back a day before the claim
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hoursLater);
    // The claim and the moved clock of one case would shift the next, so each starts from an empty
    // store and the same hour.
    SettingsStore::DeleteAll();
    LocalClock::Set(sys_days(year(2026) / 3 / 2) + hours(9), minutes(60));
    LaunchAndClaim(0);
    Later(c.hoursLater);
    Launch();
    Run(c.seconds);
    // A hidden panel counts as -1 even if one of its buttons could still be pressed.
    EXPECT_EQ(Offered() ? Current() : -1, c.offered);
  }
}

TEST_F(DailyBonusTest, TheRobotOnTheLastDayIsOwnedAndEndsTheRow) {
  LaunchAndClaim(0);
  Later(25);
  LaunchAndClaim(1);
  Later(25);
  LaunchAndClaim(2);
  EXPECT_EQ(SettingsStore::GetInt("Vehicle4"), 1);
  // 100 + 200 from the two coin entries; the robot adds no coins.
  EXPECT_EQ(Preferences::Instance().Coins(), 300);
  EXPECT_FALSE(SettingsStore::HasKey(Constants::DAILY_BONUS_LAST_TIME));
  // The steps add up, so the launches come 25 and then 75 hours after the last claim.
  for (int day : {25, 50}) {
    Later(day);
    Launch();
    Run(3.0f);
    EXPECT_FALSE(Offered());
  }
}

TEST_F(DailyBonusTest, AnUnreadableClaimTimeStartsTheRowAgainAndAFutureOneOffersNothing) {
  // The first is not a number, the second is too large for 64 bits, and the third fits in 64 bits
  // but has to be refused all the same.
  for (const char* bad : {"yesterday", "99999999999999999999", "3155378976000000000"}) {
    SCOPED_TRACE(bad);
    SettingsStore::DeleteAll();
    Constants::SetDailyBonusDontShowAgain(0);
    // The stored number points at the third entry, so an offer of entry 0 shows that the row
    // restarted and did not go on from it.
    Constants::SetDailyBonusNumber(2);
    Constants::SetDailyBonusLastTime(bad);
    Launch();
    Run(1.2f);
    ASSERT_TRUE(Offered());
    EXPECT_EQ(Current(), 0);
    // The row goes on from the next good claim.
    bonus->dailyBonuses[0].bonusButton->Press();
    Later(26);
    Launch();
    Run(1.2f);
    EXPECT_EQ(Offered() ? Current() : -1, 1);
  }
  SettingsStore::DeleteAll();
  Constants::SetDailyBonusDontShowAgain(1);
  Constants::SetDailyBonusLastTime(StoredTime::Write(StoredTime::Ticks(LocalClock::UtcNow() + hours(24 * 400))));
  Launch();
  Run(3.0f);
  EXPECT_FALSE(Offered());
}

TEST_F(DailyBonusTest, CoinsNearTheTopSaturate) {
  // Fifty below the top, so the first entry's 100 coins would overflow a plain 32-bit addition.
  Preferences::Instance().SetCoins(std::numeric_limits<int32_t>::max() - 50);
  LaunchAndClaim(0);
  EXPECT_EQ(Preferences::Instance().Coins(), std::numeric_limits<int32_t>::max());
}

TEST_F(DailyBonusTest, OneTimeManagementLivesAcrossLoadsAndCopiesGo) {
  Launch();
  TimeManagement* first = TimeManagement::instance.get();
  ASSERT_NE(first, nullptr);
  // The scene builder creates a second TimeManagement here. The frames after it give that copy
  // time to be removed.
  SceneManager::LoadScene(1);
  engine->RunFrames(2);
  EXPECT_EQ(TimeManagement::instance.get(), first);
  EXPECT_EQ(FindObjectsOfType<TimeManagement>(true).size(), 1u);
}

}  // namespace
}  // namespace ironshift
