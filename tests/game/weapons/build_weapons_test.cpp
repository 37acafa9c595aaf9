/*
 * Runs the weapon content builder on a test level and checks that the parts it adds are connected:
 * guns on the forms, pick-ups, fires, aiming and power moves. The fixture registers its own
 * builder for the gameplay scene, so Play produces a level with these weapons in place. The tests
 * then act through the level manager or the robot's own components, as the game's controls would,
 * and compare the state before and after.
 */
#include <gtest/gtest.h>

#include "content/forms/player_forms.h"
#include "content/level/level_flow.h"
#include "content/weapons/weapons.h"
#include "engine/packages/minimap.h"
#include "engine/particles/particle_system.h"
#include "game/weapons/auto_aim.h"
#include "game/weapons/hit_resolution.h"
#include "game/weapons/power_ups.h"
#include "game/weapons/weapon_script.h"
#include "weapons_fixture.h"

namespace ironshift::testing {
namespace {

class BuildWeaponsTest : public WeaponsTest {
 protected:
  BuildWeaponsTest() {
    SceneManager::Register(4, "GamePlay", [](Scene& scene) {
      // The level has to be built first, because the weapons are attached using the HUD it
      // returns.
      BuildWeapons(scene, BuildTestLevel(scene, true).hud);
    });
  }
};

TEST_F(BuildWeaponsTest, EveryFormIsArmedAndTheLevelHasPickUpsFiresAndAiming) {
  LevelManager& lm = Play();
  WeaponScript* gun = lm.PlayerMain->GetComponentInChildren<WeaponScript>();
  ASSERT_NE(gun, nullptr);
  EXPECT_FALSE(gun->isDragon);
  bool dragonSprays = false;
  // A slot in Players may be empty and a form may have no weapon script, so both are checked; a
  // single dragon weapon among them is enough.
  for (const Ref<GameObject>& form : lm.Players)
    if (WeaponScript* w = form ? form->GetComponentInChildren<WeaponScript>(true) : nullptr) dragonSprays |= w->isDragon;
  EXPECT_TRUE(dragonSprays);
  WeaponScript* carGun = lm.playerCar->GetComponentInChildren<WeaponScript>(true);
  ASSERT_NE(carGun, nullptr);
  EXPECT_TRUE(carGun->IsCar);
  EXPECT_NE(AutoAim::instance.get(), nullptr);
  EXPECT_GE(FindObjectsOfType<PowerUps>().size(), 2u);
  const auto fires = GameObject::FindGameObjectsWithTag("Fire");
  EXPECT_GE(fires.size(), 3u);
  for (GameObject* fire : fires) {
    EXPECT_NE(fire->GetComponent<ParticleSystem>(), nullptr);
    // The minimap marker belongs on the fire's parent, not on the burning object itself.
    EXPECT_NE(fire->transform()->parent()->gameObject()->GetComponent<MinimapItem>(), nullptr);
  }
  ASSERT_NE(lm.MissileImpact.get(), nullptr);

  // The missile button fires a salvo from the robot's muzzles.
  auto missiles = [] {
    int n = 0;
    // Adding the flag as 0 or 1 counts only missiles and leaves other projectiles out.
    for (OnParticleBulletCollision* p : FindObjectsOfType<OnParticleBulletCollision>()) n += p->ismissileimpact;
    return n;
  };
  const int before = missiles();
  lm.MissileFire();
  // Comparing with the count before the shot leaves one new missile for each of the gun's spawn
  // points.
  EXPECT_EQ(missiles() - before, static_cast<int>(gun->Spawns.size()));
  lm.LaserFire(true);
  EXPECT_TRUE(gun->Laser->isPlaying());
  lm.LaserFire(false);
}

// Disabled: on the robot's base controller the added attack state is not yet reached (under investigation).
TEST_F(BuildWeaponsTest, PowerMoveClipEndsTheMoveAndBringsTheSwitchButtonsBack) {
  LevelManager& lm = Play();
  HandlePowerEffects* moves = lm.PlayerMain->GetComponentInChildren<HandlePowerEffects>();
  ASSERT_NE(moves, nullptr);
  ASSERT_TRUE(moves->ToRobotBtn);
  // The car button may not be set, in which case the robot button stands in for it.
  GameObject* toCar = moves->ToCarBtn ? moves->ToCarBtn.get() : moves->ToRobotBtn.get();
  const bool shown = toCar->activeSelf();
  moves->Power1();
  EXPECT_FALSE(toCar->activeSelf());
  Run(3.0f);
  EXPECT_EQ(toCar->activeSelf(), shown);
  EXPECT_FALSE(moves->JumpEffect->activeSelf());
}

}  // namespace
}  // namespace ironshift::testing
