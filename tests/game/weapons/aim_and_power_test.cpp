/*
 * Checks how auto-aim lists and picks targets, when the crosshair changes colour, and what
 * pick-ups and power moves do. The aiming tests place enemies around a camera at the origin and
 * run a frame so that the list and the target are brought up to date. The power tests call trigger
 * and animation handlers directly, then run time for the delayed parts such as a pick-up's return
 * or the points for a kill. Objects are built bare at exact positions, so distances fall just
 * inside or outside each limit.
 */
#include <gtest/gtest.h>

#include "engine/nav/nav_mesh.h"
#include "engine/packages/animal_ai.h"
#include "engine/packages/camera_effects.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "game/enemies/patrol.h"
#include "game/weapons/auto_aim.h"
#include "game/weapons/power_ups.h"
#include "weapons_fixture.h"

namespace ironshift::testing {
namespace {

class AimTest : public WeaponsTest {
 protected:
  // The player at the origin and the main camera on it, looking along +z.
  AutoAim& Aim() {
    LevelManager& lm = Play();
    // Player and camera share the origin, so an enemy's coordinates give its distance and
    // direction directly.
    lm.PlayerMain->transform()->SetPosition({0, 0, 0});
    Camera* cam = Camera::main();
    cam->transform()->SetPositionAndRotation({0, 0, 0}, Quaternion::identity());
    return *At("AutoAim", {})->AddComponent<AutoAim>();
  }
  SetAutoAim* Enemy(Vector3 position) { return At("Enemy", position)->AddComponent<SetAutoAim>(); }
  static bool Listed(AutoAim& aim, SetAutoAim* e) {
    for (const Ref<SetAutoAim>& r : aim.EnemiesList)
      if (r == e) return true;
    return false;
  }
};

TEST_F(AimTest, OnlyEnemiesOnScreenInFrontAndWithinThirtyUnitsQualify) {
  AutoAim& aim = Aim();
  Camera* cam = Camera::main();
  // The limit of 30 units is inclusive: exactly 30 qualifies and 30.05 does not. The enemy at z =
  // -5 is close enough but lies behind the camera.
  SetAutoAim* edge = Enemy({0, 0, 30});
  SetAutoAim* far = Enemy({0, 0, 30.05f});
  SetAutoAim* behind = Enemy({0, 0, -5});
  SetAutoAim* left = Enemy({0, 0, 10});
  engine.Frame();
  const Vector3 v = cam->WorldToViewportPoint({0, 0, 10});
  // Confirms that a point straight ahead projects to the middle of the view before the search
  // below relies on that projection.
  ASSERT_NEAR(v.x, 0.5f, 1e-3f);
  // Slide the left one until it sits at x = 0.04 of the view.
  for (float x = 0.0f; x > -20.0f; x -= 0.01f) {
    left->transform()->SetPosition({x, 0, 10});
    if (cam->WorldToViewportPoint(left->transform()->position()).x <= 0.04f) break;
  }
  // The enemy now sits at about 0.04, still inside the view's range of 0 to 1, so its rejection
  // shows that aiming keeps a margin at the left edge.
  engine.Frame();
  EXPECT_TRUE(Listed(aim, edge));
  EXPECT_FALSE(Listed(aim, far));
  EXPECT_FALSE(Listed(aim, behind));
  EXPECT_FALSE(Listed(aim, left));
  EXPECT_EQ(aim.ObjectEnemy.get(), edge->gameObject());
  EXPECT_TRUE(AutoAim::isAimset);
}

TEST_F(AimTest, TiesGoToTheFirstListedAndALeavingTargetHandsOverAtOnce) {
  AutoAim& aim = Aim();
  SetAutoAim* first = Enemy({-2, 0, 10});
  // This frame lists the first enemy before the second exists, which fixes the order that decides
  // the tie. Both stand about 10.2 units away, and the third stands at 20.
  engine.Frame();
  SetAutoAim* second = Enemy({2, 0, 10});
  SetAutoAim* farther = Enemy({0, 0, 20});
  engine.Frame();
  ASSERT_EQ(aim.EnemiesList.size(), 3u);
  EXPECT_EQ(aim.ObjectEnemy.get(), first->gameObject());
  // Off screen, to the right: out of the list, and the equal one takes over.
  first->transform()->SetPosition({200, 0, 10});
  engine.Frame();
  EXPECT_FALSE(Listed(aim, first));
  EXPECT_EQ(aim.ObjectEnemy.get(), second->gameObject());
  // No frame runs after the destruction or the deactivation below: an enemy that goes away must
  // hand over the target immediately, or clear it when the list is empty.
  DestroyImmediate(second->gameObject());
  EXPECT_EQ(aim.ObjectEnemy.get(), farther->gameObject());
  farther->gameObject()->SetActive(false);
  EXPECT_FALSE(aim.ObjectEnemy);
  EXPECT_FALSE(AutoAim::isAimset);
}

TEST_F(AimTest, CrossHairTakesTheEnemyColourOnASoldierOrWithATarget) {
  AutoAim& aim = Aim();
  GameObject* marker = At("Marker", {});
  marker->AddComponent<Image>();
  aim.crossHair = marker;
  Image* centre = At("Centre", {})->AddComponent<Image>();
  SetCrossHair* sch = At("View", {0, 1, 3})->AddComponent<SetCrossHair>();
  sch->Crosshair = centre;
  aim.sch = sch;
  engine.Frame();
  EXPECT_EQ(centre->color, sch->simplecolor);
  EXPECT_FALSE(marker->GetComponent<Image>()->enabled());
  // The soldier has no SetAutoAim and so never becomes a target. It stands straight ahead of the
  // view at the same height, so the colour change can come only from the ray.
  GameObject* soldier = At("Soldier", {0, 1, 15}, "PatrolAi");
  soldier->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
  engine.RunFrames(3);
  EXPECT_EQ(centre->color, sch->onEnemycolor);
  soldier->SetActive(false);
  engine.Frame();
  EXPECT_EQ(centre->color, sch->simplecolor);
  // A target chosen by the auto-aim keeps the colour though the ray hits nothing.
  Enemy({3, 0, 10});
  engine.RunFrames(2);
  // The marker image is enabled only while auto-aim has a target, which tells this case from the
  // soldier under the ray.
  EXPECT_TRUE(marker->GetComponent<Image>()->enabled());
  EXPECT_EQ(centre->color, sch->onEnemycolor);
}

class PowerTest : public WeaponsTest {
 protected:
  PowerUps* PickUp(Collectables kind, Vector3 position) {
    GameObject* go = At("PickUp", position);
    // The model must be the first child, because the tests look up child 0 to see whether the
    // pick-up is hidden. The root stays active, and only its collider is switched off.
    GameObject::Create("Model", go->transform());
    SphereCollider* trigger = go->AddComponent<SphereCollider>();
    trigger->SetIsTrigger(true);
    go->AddComponent<AudioSource>()->playOnAwake = false;
    PowerUps* p = go->AddComponent<PowerUps>();
    p->collectablestype = kind;
    return p;
  }
  Patrol* Soldier(Vector3 position) {
    GameObject* go = At("Soldier", position, "PatrolAi");
    go->AddComponent<NavMeshAgent>();
    // The tiny radius makes the blast's reach depend almost entirely on the soldier's position, so
    // 13.9 and 14.1 fall clearly on either side of 14.
    go->AddComponent<SphereCollider>()->SetRadius(0.01f);
    return go->AddComponent<Patrol>();
  }
};

TEST_F(PowerTest, HealthPickUpHealsAHundredUpToFullAndComesBackAfterFifteenSeconds) {
  LevelManager& lm = Play();
  PlayerHealth* health = lm.PlayerMain->GetComponent<PlayerHealth>();
  health->startingHealth = 400.0f;
  Collider* body = lm.PlayerMain->GetComponent<Collider>();
  // With full health at 400, healing from 350 is cut off at 400, while 250 gets the whole hundred
  // and ends at 350.
  for (auto [from, to] : {std::pair{350.0f, 400.0f}, std::pair{250.0f, 350.0f}}) {
    PowerUps* p = PickUp(Collectables::Health, {50, 0, 50});
    health->currentHealth = from;
    p->OnTriggerEnter(body);
    EXPECT_EQ(health->currentHealth, to);
    EXPECT_FALSE(p->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FALSE(p->GetComponent<Collider>()->enabled());
    // At 14.5 s the pick-up is still gone, and at 15.5 s it is back.
    Run(14.5f);
    EXPECT_FALSE(p->GetComponent<Collider>()->enabled());
    Run(1.0f);
    EXPECT_TRUE(p->GetComponent<Collider>()->enabled());
    EXPECT_TRUE(p->transform()->GetChild(0)->gameObject()->activeSelf());
  }
  // Anything but the player leaves it lying.
  PowerUps* p = PickUp(Collectables::Health, {60, 0, 60});
  GameObject* crate = At("Crate", {60, 0, 60});
  p->OnTriggerEnter(crate->AddComponent<BoxCollider>());
  EXPECT_TRUE(p->GetComponent<Collider>()->enabled());
  EXPECT_TRUE(p->transform()->GetChild(0)->gameObject()->activeSelf());
}

TEST_F(PowerTest, CoinPickUpIsSavedAtOnceShownOnTheHudAndStopsAtTheTop) {
  LevelManager& lm = Play();
  Preferences::Instance().SetCoins(250);
  PickUp(Collectables::Money, {})->OnTriggerEnter(lm.PlayerMain->GetComponent<Collider>());
  EXPECT_EQ(lm.TotalMoney->text, "10250");
  // Dropping the loaded values forces the next read to come from the store, so the total must have
  // been written at the moment of the pick-up.
  Preferences::ForgetForTests();
  EXPECT_EQ(Preferences::Instance().Coins(), 10250);
  // Adding 10000 here would overflow a 32-bit integer; the total has to stop at the maximum
  // instead.
  Preferences::Instance().SetCoins(INT32_MAX - 5);
  PickUp(Collectables::Money, {})->OnTriggerEnter(lm.PlayerMain->GetComponent<Collider>());
  EXPECT_EQ(Preferences::Instance().Coins(), INT32_MAX);
}

TEST_F(PowerTest, BlastKillsSoldiersWithinFourteenUnitsAndEachPays) {
  LevelManager& lm = Play();
  Patrol* inside = Soldier({13.9f, 0, 0});
  Patrol* also = Soldier({0, 0, -10});
  Patrol* outside = Soldier({14.1f, 0, 0});
  GameObject* effect = At("Effect", {});
  // The blast goes off when the effect is activated, so the object is switched off before the
  // component is added. Otherwise it could strike before the soldiers and the starting score are
  // ready.
  effect->SetActive(false);
  effect->AddComponent<PowerupDamage>();
  engine.Frame();
  const int32_t score = lm.Score;
  effect->SetActive(true);
  EXPECT_TRUE(inside->isDead);
  EXPECT_TRUE(also->isDead);
  EXPECT_FALSE(outside->isDead);
  EXPECT_EQ(outside->health, 100);
  Run(1.2f);
  EXPECT_EQ(lm.Score, score + 2 * Patrol::kKillScore);
}

TEST_F(PowerTest, PowerMoveHidesTheFormButtonsUntilItEnds) {
  Play();
  GameObject* robot = At("Robot", {100, 0, 100});
  Animator* animator = robot->AddComponent<Animator>();
  Shooter* shooter = robot->AddComponent<Shooter>();
  HandlePowerEffects* moves = robot->AddComponent<HandlePowerEffects>();
  moves->playerAnimator = animator;
  moves->Joysticcontrol = At("Joystick", {});
  moves->ToRobotBtn = At("ToRobot", {});
  moves->ToCarBtn = At("ToCar", {});
  // Each effect starts inactive and stands at the robot, so a blast is measured from there.
  for (auto* slot : {&moves->JumpEffect, &moves->RotateKickEffect, &moves->StandAttackEffect}) {
    GameObject* effect = At("Effect", {100, 0, 100});
    effect->SetActive(false);
    effect->AddComponent<PowerupDamage>();
    *slot = effect;
  }
  moves->Power2();
  EXPECT_FALSE(shooter->leftHandIK);
  EXPECT_FALSE(moves->ToRobotBtn->activeSelf());
  EXPECT_FALSE(moves->ToCarBtn->activeSelf());
  EXPECT_FALSE(moves->Joysticcontrol->activeSelf());
  // Five units from the effect is well within the blast's reach of 14.
  Patrol* soldier = Soldier({105, 0, 100});
  engine.Frame();
  // The effect and the end of the move are triggered by hand, so both phases can be checked
  // without playing an animation.
  moves->ActiveStandAttackEffect();
  EXPECT_TRUE(moves->StandAttackEffect->activeSelf());
  EXPECT_TRUE(soldier->isDead);
  // Ending the move must undo everything its start changed: left-hand IK, both form buttons and
  // the joystick, as well as hiding the effect.
  moves->EndAnimation();
  EXPECT_TRUE(shooter->leftHandIK);
  EXPECT_TRUE(moves->ToRobotBtn->activeSelf());
  EXPECT_TRUE(moves->ToCarBtn->activeSelf());
  EXPECT_TRUE(moves->Joysticcontrol->activeSelf());
  EXPECT_FALSE(moves->StandAttackEffect->activeSelf());
}

}  // namespace
}  // namespace ironshift::testing
