/*
 * Tests the shop where the player browses, buys and picks a robot, from the opening state to
 * loading the next scene. The fixture registers a scene whose builder, Build, wires up a shop from
 * the fixture's own fields; Open loads it and points shop at the new instance. A test therefore
 * sets robots, dragonTextures, prices, the stored keys and the mode before Open, then calls the
 * shop's button methods and reads the widgets and the settings store. Robot numbers start at 1,
 * while array positions start at 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/packages/analytics.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/frontend/bus_selection.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {
namespace {

// Names count from 1, so the texture at index 2 of "robot" is "robot3" and a test can tell by name
// which one a material shows. A count of 0 gives an empty list.
std::vector<std::shared_ptr<Texture>> Textures(const std::string& set, int count) {
  std::vector<std::shared_ptr<Texture>> out;
  for (int i = 1; i <= count; ++i) out.push_back(Texture2D::Create(set + std::to_string(i), 2, 2));
  return out;
}

class BusSelectionTest : public ::testing::Test {
 protected:
  BusSelectionTest() {
    SettingsStore::DeleteAll();
    Preferences::ForgetForTests();
    Analytics::ClearRecorded();
    GameManager::Instance().mode = 1;
    // The chosen number is static and outlives the shop, so it is reset before and after each
    // test.
    BusSelection::vehcileNumber = 1;
    SceneManager::ClearBuildList();
    SceneManager::Register(2, "LevelSelection", [](Scene&) {});
    SceneManager::Register(3, "BusSelection", [this](Scene&) { Build(); });
    SceneManager::Register(4, "GamePlay", [](Scene&) {});
  }
  ~BusSelectionTest() override {
    // The builder registered for the shop scene holds a pointer to this fixture, so it must not
    // stay in the list once the fixture is gone.
    SceneManager::ClearBuildList();
    Preferences::ForgetForTests();
    SettingsStore::DeleteAll();
    GameManager::Instance().mode = 1;
    BusSelection::vehcileNumber = 1;
  }

  void Build() {
    GameObject* go = GameObject::Create("BusSelection");
    // The object stays inactive until every field is filled and is activated on the last line, so
    // the shop does not start on half-wired fields.
    go->SetActive(false);
    shop = go->AddComponent<BusSelection>();
    for (MaterialData* set : {&shop->playerMaterials.DragonMaterial, &shop->playerMaterials.RobotMaterial,
                              &shop->playerMaterials.FireFighterMaterial, &shop->playerMaterials.MechRobotMaterial})
      set->material = Material::Create("Skin");
    shop->playerMaterials.RobotMaterial.textures = Textures("robot", robots);
    // The dragon set has its own count so that a test can make it shorter than the line-up; the
    // other three sets follow robots.
    shop->playerMaterials.DragonMaterial.textures = Textures("dragon", dragonTextures);
    shop->playerMaterials.FireFighterMaterial.textures = Textures("car", robots);
    shop->playerMaterials.MechRobotMaterial.textures = Textures("mech", robots);
    shop->prices = prices;
    auto make = [](const char* name) { return GameObject::Create(name); };
    shop->buyButton = make("Buy");
    shop->playButton = make("Play");
    shop->totalEarning = make("Coins")->AddComponent<Text>();
    shop->price = make("Price")->AddComponent<Text>();
    shop->vehiclePrice = make("PriceTag");
    shop->Load_Screen = make("Load_Screen");
    shop->Load_Screen->SetActive(false);
    shop->FillBar = make("FillBar")->AddComponent<Slider>();
    shop->notEnoughCoins = make("NotEnoughCoins");
    shop->notEnoughCoins->SetActive(false);
    shop->Mechobot = make("Mech");
    shop->Robot = make("Robot");
    go->SetActive(true);
  }
  // Can be called again within a test to visit the shop anew. The old shop pointer is replaced,
  // while the store and the static number carry over.
  void Open() {
    SceneManager::LoadScene(3);
    engine.RunFrames(2);
  }
  // Reads the store, not the shop's widgets, so it shows what was really recorded. A missing key
  // counts as not owned.
  bool Owned(int robot) const { return SettingsStore::GetInt(BusSelection::KeyOf(robot), 0) == 1; }
  std::string RobotTexture() const { return shop->playerMaterials.RobotMaterial.material->mainTexture->name; }

  Engine engine{EngineConfig{.waitForLoads = true}};
  BusSelection* shop = nullptr;
  int robots = 4;
  int dragonTextures = 4;
  // Indexed by robot number minus one: robot 1 is free, robot 3 costs 800, robot 4 costs 1000.
  std::vector<int32_t> prices{0, 500, 800, 1000};
};

TEST_F(BusSelectionTest, AFirstVisitShowsRobotOneOwnedWithPlayAndNoPrice) {
  Open();
  EXPECT_EQ(BusSelection::vehcileNumber, 1);
  // The store was empty, so opening the shop itself recorded robot 1 as owned.
  EXPECT_TRUE(Owned(1));
  EXPECT_TRUE(shop->playButton->activeSelf());
  EXPECT_FALSE(shop->buyButton->activeSelf());
  EXPECT_FALSE(shop->vehiclePrice->activeSelf());
  EXPECT_EQ(shop->price->text, "");
  EXPECT_EQ(RobotTexture(), "robot1");
  EXPECT_TRUE(shop->Robot->activeSelf());
  EXPECT_FALSE(shop->Mechobot->activeSelf());
}

TEST_F(BusSelectionTest, TheStageOpensOnTheRobotLastChosenWhileItIsOwned) {
  SettingsStore::SetInt(BusSelection::KeyOf(3), 1);
  SettingsStore::SetInt(BusSelection::kSelectedKey, 3);
  Open();
  EXPECT_EQ(BusSelection::vehcileNumber, 3);
  EXPECT_EQ(shop->activeObjectIdx, 2);
  EXPECT_EQ(RobotTexture(), "robot3");
  EXPECT_TRUE(shop->playButton->activeSelf());
  shop->RightFun();
  EXPECT_EQ(BusSelection::vehcileNumber, 4);
  // A choice that is no longer owned (an edited store) opens on robot 1.
  SettingsStore::SetInt(BusSelection::KeyOf(3), 0);
  // The static number was left at 4 by the browsing above and the stored choice is 3, so getting 1
  // shows that neither is taken over unchecked.
  Open();
  EXPECT_EQ(BusSelection::vehcileNumber, 1);
  EXPECT_EQ(shop->activeObjectIdx, 0);
  EXPECT_EQ(RobotTexture(), "robot1");
}

TEST_F(BusSelectionTest, LeftAndRightWrapRoundAndReTextureAllFourSets) {
  Open();
  // From robot 1 a step left wraps to robot 4, index 3, whose price is 1000. A step right from
  // there wraps back to 1.
  shop->LeftFun();
  EXPECT_EQ(BusSelection::vehcileNumber, 4);
  EXPECT_EQ(shop->activeObjectIdx, 3);
  EXPECT_EQ(RobotTexture(), "robot4");
  EXPECT_EQ(shop->playerMaterials.DragonMaterial.material->mainTexture->name, "dragon4");
  EXPECT_EQ(shop->playerMaterials.FireFighterMaterial.material->mainTexture->name, "car4");
  EXPECT_EQ(shop->playerMaterials.MechRobotMaterial.material->mainTexture->name, "mech4");
  EXPECT_TRUE(shop->buyButton->activeSelf());
  EXPECT_EQ(shop->price->text, "1000");
  shop->RightFun();
  EXPECT_EQ(BusSelection::vehcileNumber, 1);
  EXPECT_EQ(RobotTexture(), "robot1");
  shop->RightFun();
  EXPECT_EQ(BusSelection::vehcileNumber, 2);
}

TEST_F(BusSelectionTest, TheExactPriceBuysAndOneCoinLessDoesNot) {
  Preferences::Instance().SetCoins(799);
  Open();
  shop->RightFun();
  shop->RightFun();  // robot 3, 800 coins
  shop->BuyButton();
  EXPECT_TRUE(shop->notEnoughCoins->activeSelf());
  EXPECT_FALSE(Owned(3));
  EXPECT_EQ(Preferences::Instance().Coins(), 799);
  // Hidden by hand, so that the check after the second attempt sees only what that attempt did.
  shop->notEnoughCoins->SetActive(false);
  Preferences::Instance().SetCoins(800);
  shop->BuyButton();
  EXPECT_FALSE(shop->notEnoughCoins->activeSelf());
  EXPECT_TRUE(Owned(3));
  EXPECT_EQ(Preferences::Instance().Coins(), 0);
  EXPECT_EQ(shop->totalEarning->text, "0");
  EXPECT_TRUE(shop->playButton->activeSelf());
  EXPECT_FALSE(shop->buyButton->activeSelf());
  // Owned already: nothing is bought twice.
  Preferences::Instance().SetCoins(5000);
  shop->BuyButton();
  EXPECT_TRUE(shop->notEnoughCoins->activeSelf());
  EXPECT_EQ(Preferences::Instance().Coins(), 5000);
}

TEST_F(BusSelectionTest, APurchaseReachesTheStoreFileInOneCommit) {
  const std::string dir = ::testing::TempDir() + "bus_selection_purchase";
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(SettingsStore::Open(dir));
  // The coins have to be read from the store just opened, not from values kept from before.
  Preferences::ForgetForTests();
  Preferences::Instance().SetCoins(600);
  Open();
  shop->RightFun();
  // Writes out whatever opening the shop left pending. Otherwise the count taken next could not
  // show that the purchase alone made one commit.
  SettingsStore::Save();
  const uint64_t before = SettingsStore::CommitCount();
  shop->BuyButton();
  EXPECT_FALSE(SettingsStore::HasPendingChanges());
  EXPECT_EQ(SettingsStore::CommitCount(), before + 1);
  // Closing and reopening proves that the values come from disk: robot 2 is owned, and 600 coins
  // less its price of 500 leave 100.
  SettingsStore::Close();
  ASSERT_TRUE(SettingsStore::Open(dir));
  EXPECT_EQ(SettingsStore::GetInt("Vehicle2"), 1);
  EXPECT_EQ(SettingsStore::GetInt("coins"), 100);
  SettingsStore::DeleteAll();
  SettingsStore::Close();
  std::filesystem::remove_all(dir);
}

TEST_F(BusSelectionTest, ARobotFromTheDailyBonusShowsAsOwned) {
  // The key is spelled out here instead of coming from KeyOf, so a change to the stored name would
  // make this test fail.
  SettingsStore::SetInt("Vehicle4", 1);
  Open();
  shop->LeftFun();
  EXPECT_TRUE(shop->playButton->activeSelf());
  EXPECT_FALSE(shop->buyButton->activeSelf());
  EXPECT_EQ(shop->price->text, "");
}

TEST_F(BusSelectionTest, TheMechTrackShowsTheMech) {
  struct Case {
    int mode;
    bool robot, mech;
  };
  for (const Case c : {Case{1, true, false}, Case{2, true, false}, Case{3, false, true}}) {
    // Set before the scene loads, and the scene is loaded again for each mode, so every case
    // starts with a fresh shop.
    GameManager::Instance().mode = c.mode;
    Open();
    EXPECT_EQ(shop->Robot->activeSelf(), c.robot) << c.mode;
    EXPECT_EQ(shop->Mechobot->activeSelf(), c.mech) << c.mode;
  }
}

TEST_F(BusSelectionTest, PlayingAnOwnedRobotStoresItAndLoadsTheLevelAfterTwoAndAHalfSeconds) {
  SettingsStore::SetInt("Vehicle2", 1);
  Open();
  shop->RightFun();
  shop->SelectVehicle();
  EXPECT_TRUE(shop->Load_Screen->activeSelf());
  EXPECT_EQ(SettingsStore::GetInt(BusSelection::kSelectedKey), 2);
  ASSERT_FALSE(Analytics::RecordedLines().empty());
  EXPECT_NE(Analytics::RecordedLines().back().find("\"User_Selected_Robot 2\""), std::string::npos);
  // At 2.4 s the shop is still the active scene; 0.2 s more passes the 2.5 s delay, and the extra
  // frames let the load finish.
  engine.RunSeconds(2.4f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "BusSelection");
  engine.RunSeconds(0.2f);
  engine.RunFrames(3);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "GamePlay");
  EXPECT_EQ(BusSelection::vehcileNumber, 2);
}

TEST_F(BusSelectionTest, PlayingALockedRobotShowsTheOverlayButWritesAndLoadsNothing) {
  Open();
  shop->RightFun();
  shop->SelectVehicle();
  EXPECT_TRUE(shop->Load_Screen->activeSelf());
  // Checks for the key itself, which shows that neither opening the shop nor the refused choice
  // wrote one.
  EXPECT_FALSE(SettingsStore::HasKey(BusSelection::kSelectedKey));
  // Longer than the 2.5 s delay of a real start, so a load that was merely waiting would have
  // happened by now.
  engine.RunSeconds(3.0f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "BusSelection");
  EXPECT_NE(Analytics::RecordedLines().back().find("\"User_Selected_Robot 2\""), std::string::npos);
}

TEST_F(BusSelectionTest, ShortArraysAreSaidOnceAndNothingReadsPastThem) {
  prices = {0, 500};
  dragonTextures = 2;
  // Cleared before Open because the message is logged while the shop opens. One line must name
  // both short arrays, hence the count of exactly one.
  Log::ClearRecent();
  Open();
  int said = 0;
  for (const std::string& line : Log::Recent()) said += line.find("fewer entries") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_TRUE(Log::RecentContains("prices"));
  EXPECT_TRUE(Log::RecentContains("DragonMaterial.textures"));
  Preferences::Instance().SetCoins(5000);
  shop->LeftFun();  // robot 4: no price, no dragon texture
  EXPECT_EQ(RobotTexture(), "robot4");
  // Robot 4 needs index 3, but there are only two dragon textures, so the material keeps the one
  // set on opening.
  EXPECT_EQ(shop->playerMaterials.DragonMaterial.material->mainTexture->name, "dragon1");
  EXPECT_FALSE(shop->buyButton->activeSelf());
  // Called directly although the button is hidden: with no price there is no sale, even with 5000
  // coins at hand.
  shop->BuyButton();
  EXPECT_FALSE(Owned(4));
  EXPECT_EQ(Preferences::Instance().Coins(), 5000);
}

TEST_F(BusSelectionTest, WithNoRobotsAtAllRobotOneIsStillOffered) {
  robots = 0;
  dragonTextures = 0;
  Open();
  EXPECT_EQ(shop->RobotCount(), 1);
  // With a line-up of one, a step either way wraps back to robot 1.
  shop->RightFun();
  shop->LeftFun();
  EXPECT_EQ(BusSelection::vehcileNumber, 1);
  EXPECT_TRUE(shop->playButton->activeSelf());
}

TEST_F(BusSelectionTest, ARobotNumberOutsideTheLineUpFallsBackToRobotOne) {
  Open();
  // With four robots, 5 is the first number past the end. The corrected number is also what gets
  // stored.
  for (int bad : {0, -3, 5, 1000}) {
    BusSelection::vehcileNumber = bad;
    shop->SelectVehicle();
    EXPECT_EQ(BusSelection::vehcileNumber, 1) << bad;
    EXPECT_EQ(SettingsStore::GetInt(BusSelection::kSelectedKey), 1) << bad;
  }
  for (int stored : {0, 7, -1}) {
    SettingsStore::SetInt(BusSelection::kSelectedKey, stored);
    EXPECT_EQ(BusSelection::StoredChoice(4), 1) << stored;
  }
  SettingsStore::SetInt(BusSelection::kSelectedKey, 3);
  // Robot 3 is not owned here and is still returned, so this function checks the range only;
  // ownership is settled when the shop opens.
  EXPECT_EQ(BusSelection::StoredChoice(4), 3);
}

TEST_F(BusSelectionTest, BackLoadsTheLevelSelection) {
  Open();
  shop->BackButton();
  // One frame is enough, since going back has no delay like the one before a level.
  engine.RunFrames(1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "LevelSelection");
}

}  // namespace
}  // namespace ironshift
