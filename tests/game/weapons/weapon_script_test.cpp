/*
 * Drives WeaponScript through simulated input and frames, then judges it by what appears in the
 * scene: tagged projectiles, playing particle systems and audio positions. The gun tests build
 * their weapon with a shared helper, while the water cannon is assembled by hand because it needs
 * its own sounds and jet. Projectile templates carry the same tag as the shots made from them, yet
 * the counts cover only spawned shots. Input is scripted before the frame that should react to it,
 * so most checks follow at least one engine frame.
 */
#include <gtest/gtest.h>

#include "engine/particles/particle_system.h"
#include "game/weapons/auto_aim.h"
#include "game/weapons/weapon_script.h"
#include "weapons_fixture.h"

namespace ironshift::testing {
namespace {

class WeaponScriptTest : public WeaponsTest {
 protected:
  // A gun with `templates` projectile templates and `muzzles` muzzle points.
  WeaponScript* Gun(int templates, int muzzles, bool isCar = false) {
    // The gun sits at (0, 1, 0), so muzzle i ends up at (i, 1, 1): one unit ahead of the gun and
    // spread along x.
    GameObject* go = At("Gun", {0, 1, 0});
    go->AddComponent<AudioSource>()->playOnAwake = false;
    WeaponScript* gun = go->AddComponent<WeaponScript>();
    gun->IsCar = isCar;
    gun->bulletspeed = 100.0f;
    for (int i = 0; i < templates; ++i) gun->NewParticles.emplace_back(Projectile("Bolt"));
    for (int i = 0; i < muzzles; ++i) {
      GameObject* muzzle = GameObject::Create("Muzzle", go->transform());
      muzzle->transform()->SetLocalPosition({static_cast<float>(i), 0, 1});
      gun->Spawns.emplace_back(muzzle->transform());
    }
    return gun;
  }
};

TEST_F(WeaponScriptTest, HeldTriggerFiresFifteenShotsASecondAtAnyShortFrame) {
  Play();
  // At 15 shots a second the interval is about 0.067 s, longer than each of these frames. A timer
  // that dropped the leftover time at each shot would fire every second frame at 1/16 s, giving
  // about 16 shots in two seconds instead of 30.
  for (float dt : {1.0f / 60.0f, 1.0f / 20.0f, 1.0f / 16.0f}) {
    WeaponScript* gun = Gun(1, 1);
    engine.Frame(dt);
    Input::Script().Press("Fire");
    const int before = Count("Bolt");
    const int frames = static_cast<int>(2.0f / dt + 0.5f);
    for (int i = 0; i < frames; ++i) engine.Frame(dt);
    Input::Script().Release("Fire");
    EXPECT_NEAR(Count("Bolt") - before, 30, 1) << "frame time " << dt;
    DestroyImmediate(gun->gameObject());
    for (GameObject* bolt : GameObject::FindGameObjectsWithTag("Bolt")) DestroyImmediate(bolt);
    engine.Frame(dt);
  }
}

TEST_F(WeaponScriptTest, CarFiresOnlyThroughStartShootingWithEveryTemplateAtEveryMuzzle) {
  Play();
  WeaponScript* gun = Gun(2, 3, true);
  Input::Script().Press("Fire");
  engine.RunFrames(5);
  EXPECT_EQ(Count("Bolt"), 0);
  Input::Script().Release("Fire");
  gun->StartShooting(true);
  engine.Frame();
  // One volley is 2 templates times 3 muzzles, so a single frame yields 6 projectiles.
  EXPECT_EQ(Count("Bolt"), 6);
  gun->StartShooting(false);
  engine.RunFrames(10);
  EXPECT_EQ(Count("Bolt"), 6);
}

TEST_F(WeaponScriptTest, ProjectilesAndMissilesFlyAtTheAimPoint) {
  Play();
  AutoAim* aim = At("AutoAim", {})->AddComponent<AutoAim>();
  WeaponScript* gun = Gun(1, 1);
  gun->Missile = Projectile("Missile");
  GameObject* car = At("Car", {10, 0, 30}, "TrafficCar");
  GameObject* soldier = At("Soldier", {-10, 0, 30}, "PatrolAi");
  struct Case {
    GameObject* target;
    Vector3 aimPoint;
  };
  // A car is aimed at 1 unit above its position and a soldier 3 units above. With no target the
  // point lies 100 units ahead of the gun.
  for (const Case& c : {Case{car, {10, 1, 30}}, Case{soldier, {-10, 3, 30}}, Case{nullptr, {0, 1, 100}}}) {
    aim->ObjectEnemy = c.target;
    EXPECT_TRUE(Vector3::Distance(gun->AimPoint(), c.aimPoint) < 1e-4f);
    gun->MissileFire();
    GameObject* missile = GameObject::FindWithTag("Missile");
    ASSERT_NE(missile, nullptr);
    // Direction is measured from the muzzle at (0, 1, 1), not the gun's origin, so the car case
    // expects (10, 0, 29) normalized.
    const Vector3 expected = (c.aimPoint - gun->Spawns[0]->position()).normalized();
    EXPECT_GT(Vector3::Dot(missile->transform()->forward(), expected), 0.9999f);
    engine.Frame();
    EXPECT_GT(Vector3::Dot(missile->GetComponent<Rigidbody>()->velocity().normalized(), expected), 0.999f);
    // Removed at once so the next case's tag lookup can only find its own missile.
    DestroyImmediate(missile);
  }
}

TEST_F(WeaponScriptTest, WaterCannonRunsWhileHeldAndStopsAtOnceOnRelease) {
  Play();
  GameObject* go = At("Cannon", {});
  AudioSource* fireSound = go->AddComponent<AudioSource>();
  fireSound->playOnAwake = false;
  WeaponScript* cannon = go->AddComponent<WeaponScript>();
  cannon->isDragon = true;
  cannon->FireSound = Beep("CannonFire", 5.0f);
  GameObject* jet = GameObject::Create("Water", go->transform());
  ParticleSystem* water = jet->AddComponent<ParticleSystem>();
  water->main.playOnAwake = false;
  AudioSource* jetSound = jet->AddComponent<AudioSource>();
  jetSound->playOnAwake = false;
  jetSound->SetClip(Beep("Jet", 5.0f));
  cannon->Water = water;
  engine.Frame();

  Input::Script().Press("Fire");
  engine.RunFrames(30);
  EXPECT_TRUE(water->isPlaying());
  EXPECT_TRUE(fireSound->isPlaying());
  EXPECT_TRUE(jetSound->isPlaying());
  // Started once for the press, not again every frame.
  EXPECT_GT(fireSound->time(), 0.3f);

  Input::Script().Release("Fire");
  engine.Frame();
  EXPECT_FALSE(water->isPlaying());
  EXPECT_FALSE(fireSound->isPlaying());
  EXPECT_FALSE(jetSound->isPlaying());

  Input::Script().Press("Fire");
  engine.RunFrames(2);
  EXPECT_TRUE(fireSound->isPlaying());
  // A low position shows the second press starts the clip over instead of resuming past 0.3 s.
  EXPECT_LT(fireSound->time(), 0.1f);
}

TEST_F(WeaponScriptTest, LaserPlaysAndStopsWithItsSound) {
  Play();
  WeaponScript* gun = Gun(1, 1);
  GameObject* beam = GameObject::Create("Laser", gun->transform());
  ParticleSystem* laser = beam->AddComponent<ParticleSystem>();
  laser->main.playOnAwake = false;
  AudioSource* sound = beam->AddComponent<AudioSource>();
  sound->playOnAwake = false;
  sound->SetClip(Beep("LaserHum"));
  gun->Laser = laser;
  // No frame runs between the call and the checks, so LaserFire must switch both effect and sound
  // itself.
  gun->LaserFire(true);
  EXPECT_TRUE(laser->isPlaying());
  EXPECT_TRUE(sound->isPlaying());
  gun->LaserFire(false);
  EXPECT_FALSE(laser->isPlaying());
  EXPECT_FALSE(sound->isPlaying());
}

}  // namespace
}  // namespace ironshift::testing
