/*
 * Checks the in-level guidance: tutorial messages that wait for a button, a timed hint, a one-way
 * scenery swap and the minimap with its markers. The tests run the engine for set spans of time
 * and read which objects are active. Volumes sit at the origin and players start outside them, so
 * a test makes an entry by moving a player there. The level number and time scale are global, so
 * the fixture sets them before each test.
 */
#include <gtest/gtest.h>

#include "engine/packages/minimap.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/level/game_tutorial.h"
#include "game/level/hint_triggers.h"
#include "game/level/level_fixture.h"

namespace ironshift::testing {
namespace {

class HintsTest : public ::testing::Test {
 protected:
  HintsTest() {
    GameManager::Instance().CurrentLevel = 1;
    Time::timeScale = 1.0f;
    Input::Install(engine);
  }
  // The level number outlives the test, and one test here sets it to 2.
  ~HintsTest() override {
    Input::Script().Clear();
    GameManager::Instance().CurrentLevel = 1;
  }
  GameObject* Hidden(const char* name) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    return go;
  }
  GameTutorial* Tutorial() {
    // The guard lives until the return, by which time the panel and messages are assigned, so the
    // tutorial doesn't start with empty fields.
    DeferActivation defer;
    panel = Hidden("Panel");
    first = Hidden("First");
    second = Hidden("Second");
    GameTutorial* t = GameObject::Create("Tutorial")->AddComponent<GameTutorial>();
    t->MsgPanel = panel;
    t->Instruction = {first, second};
    return t;
  }
  // The extra frame after the release lets the engine run once with the button up before the
  // caller checks anything.
  void Hold(const char* button, float seconds) {
    Input::Script().Press(button);
    engine.RunSeconds(seconds);
    Input::Script().Release(button);
    engine.Frame();
  }
  // A kinematic player body that can be moved into trigger volumes.
  GameObject* Player(const char* tag = "Player") {
    GameObject* p = GameObject::Create("Player");
    p->SetTag(tag);
    // Well outside a volume, which reaches only 2 units from the origin.
    p->transform()->SetPosition({50, 0, 0});
    p->AddComponent<SphereCollider>();
    Rigidbody* rb = p->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetIsKinematic(true);
    return p;
  }
  GameObject* Volume() {
    GameObject* v = GameObject::Create("Volume");
    BoxCollider* box = v->AddComponent<BoxCollider>();
    box->SetSize({4, 4, 4});
    box->SetIsTrigger(true);
    return v;
  }

  Engine engine{EngineConfig{}};
  GameObject* panel = nullptr;
  GameObject* first = nullptr;
  GameObject* second = nullptr;
};

TEST_F(HintsTest, LevelOneTutorialAdvancesOnTheActionEachMessageAsksFor) {
  Tutorial();
  engine.Frame();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(first->activeSelf());
  // The first message waits for "Fire", so the other button leaves it open.
  Hold("Melee Attack", 0.2f);
  EXPECT_TRUE(first->activeSelf());
  // Slowed on purpose, to show that closing the message sets time back to full speed.
  Time::timeScale = 0.5f;
  Hold("Fire", 0.1f);
  EXPECT_EQ(Time::timeScale, 1.0f);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(first->activeSelf());
  // With the 0.1 s hold this makes about 2.9 s since the message closed, and the next run about
  // 3.1 s: the second message comes after 3 s.
  engine.RunSeconds(2.8f);
  EXPECT_FALSE(second->activeSelf());
  engine.RunSeconds(0.2f);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(second->activeSelf());
  // The roles are now swapped: "Fire" does nothing and the melee button closes the message.
  Hold("Fire", 0.2f);
  EXPECT_TRUE(second->activeSelf());
  Hold("Melee Attack", 0.1f);
  EXPECT_FALSE(second->activeSelf());
  // Longer than the 3 s pause between messages, so a further one would have shown by now.
  engine.RunSeconds(5.0f);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(first->activeSelf());
  EXPECT_FALSE(second->activeSelf());
}

TEST_F(HintsTest, InLevelTwoInputNeverAdvancesTheTutorial) {
  GameManager::Instance().CurrentLevel = 2;
  GameTutorial* t = Tutorial();
  engine.Frame();
  Hold("Fire", 0.2f);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_EQ(t->shownMessage(), 1);
  t->ShowInstruction(1);  // a button on the message still closes it
  EXPECT_FALSE(first->activeSelf());
}

TEST_F(HintsTest, AHintShowsForThreeSecondsFromEachEntry) {
  GameObject* text = GameObject::Create("Hint");
  text->SetActive(false);
  GameObject* volume = Volume();
  volume->AddComponent<SlowDownTriger>()->slowdownText = text;
  GameObject* player = Player();
  // This body sits in the volume from the start without the player's tag, and the hint stays
  // hidden.
  GameObject* stranger = Player("Untagged");
  stranger->transform()->SetPosition({0, 0, 0});
  engine.RunSeconds(0.1f);
  EXPECT_FALSE(text->activeSelf());
  player->transform()->SetPosition({0, 0, 0});
  engine.RunSeconds(0.1f);
  EXPECT_TRUE(text->activeSelf());
  player->transform()->SetPosition({50, 0, 0});
  // Counting from the first entry, the player leaves at 0.1 s and enters again at 1.0 s. The
  // checks below fall at 2.95 s and 3.1 s, either side of the first display's end.
  engine.RunSeconds(0.9f);
  player->transform()->SetPosition({0, 0, 0});
  engine.RunSeconds(1.95f);
  EXPECT_TRUE(text->activeSelf());
  engine.RunSeconds(0.15f);
  // The first display's end hides the hint, though the second entry's is running.
  EXPECT_FALSE(text->activeSelf());
  // Shown again by hand at 3.1 s. The second entry's display ends at about 4.0 s and hides it
  // before the check at 4.1 s.
  text->SetActive(true);
  engine.RunSeconds(1.0f);
  EXPECT_FALSE(text->activeSelf());
}

TEST_F(HintsTest, TheEnvironmentSwitchSwapsTheCityForTheAirportForGood) {
  GameObject* city = GameObject::Create("City");
  GameObject* airport = Hidden("Airport");
  EnvironmentSwitch* swap = Volume()->AddComponent<EnvironmentSwitch>();
  swap->city = city;
  swap->Airport = airport;
  GameObject* player = Player();
  engine.Frame();
  player->transform()->SetPosition({0, 0, 0});
  engine.RunSeconds(0.1f);
  EXPECT_FALSE(city->activeSelf());
  EXPECT_TRUE(airport->activeSelf());
  // Leaving the volume must not bring the city back.
  player->transform()->SetPosition({50, 0, 0});
  engine.RunSeconds(0.1f);
  EXPECT_FALSE(city->activeSelf());
}

TEST_F(HintsTest, TheMinimapLooksDownOnItsTargetAndItemsGoWhenRemoved) {
  GameObject* player = GameObject::Create("Player");
  player->transform()->SetPosition({10, 0, 20});
  Minimap* map = GameObject::Create("Minimap")->AddComponent<Minimap>();
  map->SetTarget(player);
  GameObject* fire = GameObject::Create("Fire");
  MinimapItem* item = fire->AddComponent<MinimapItem>();
  engine.Frame();
  ASSERT_NE(map->viewCamera(), nullptr);
  EXPECT_EQ(map->viewCamera()->targetTexture, map->view());
  EXPECT_TRUE(map->viewCamera()->orthographic);
  player->transform()->SetPosition({-5, 0, 7});
  engine.Frame();
  // The camera takes x and z from the target and y from the map's own height.
  EXPECT_EQ(map->viewCamera()->transform()->position(), Vector3(-5, map->height, 7));
  EXPECT_NEAR(Vector3::Dot(map->viewCamera()->transform()->forward(), Vector3::down()), 1.0f, 1e-4f);
  ASSERT_EQ(Minimap::Items().size(), 1u);
  // Held as a Ref, not a plain pointer, so it can be tested after the marker is destroyed; it then
  // reads as false.
  Ref<GameObject> marker = item->marker();
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->layer, Minimap::kLayer);
  item->Remove();
  // The removal is checked after a frame has run. Marker and component are gone by then, while the
  // object that carried them remains.
  engine.Frame();
  EXPECT_TRUE(Minimap::Items().empty());
  EXPECT_FALSE(marker);
  EXPECT_EQ(fire->GetComponent<MinimapItem>(), nullptr);
}

}  // namespace
}  // namespace ironshift::testing
