/*
 * Checks what water, bolts, missiles and enemy bullets do to what they strike: damage, score,
 * objectives, impact effects and the projectile's own removal. Some tests call a collision handler
 * directly to examine one rule, while others give a projectile a velocity and let physics find the
 * hit. The struck object's tag and the projectile's ignored tag decide what a hit does. Kills and
 * extinguished fires pay after about a second, so the score is read after a wait. The last test
 * covers where shots are aimed rather than what they hit.
 */
#include <gtest/gtest.h>

#include "engine/nav/nav_mesh.h"
#include "engine/packages/animal_ai.h"
#include "engine/packages/minimap.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "game/enemies/patrol.h"
#include "game/weapons/aim_point.h"
#include "game/weapons/hit_resolution.h"
#include "weapons_fixture.h"

namespace ironshift::testing {
namespace {

class HitResolutionTest : public WeaponsTest {
 protected:
  // Builds a fire as the child of an area that carries the minimap marker, so putting out the
  // child can be seen to clear its parent's marker.
  GameObject* Fire(int32_t maxParticles) {
    GameObject* area = At("FireArea", {20, 0, 20});
    GameObject* fire = GameObject::Create("Fire", area->transform());
    fire->SetTag("Fire");
    fire->AddComponent<ParticleSystem>()->main.maxParticles = maxParticles;
    fire->AddComponent<BoxCollider>();
    area->AddComponent<MinimapItem>();
    return fire;
  }

  Patrol* Soldier(int32_t health, Vector3 position = {5, 0, 5}) {
    GameObject* go = At("Soldier", position, "PatrolAi");
    go->AddComponent<NavMeshAgent>();
    Patrol* patrol = go->AddComponent<Patrol>();
    patrol->health = health;
    return patrol;
  }
};

TEST_F(HitResolutionTest, WaterPutsOutAFireOnTheHitThatLeavesNineOrLessAndPaysAtTheJet) {
  LevelManager& lm = Play();
  WaterCollision* water = At("Jet", {3, 2, 1})->AddComponent<WaterCollision>();
  struct Case {
    int32_t particles;
    int hitsToPutOut;
  };
  // Each hit takes away ten particles. 19 drops to 9 and goes out at once, 20 drops to 10 and
  // needs a second hit, and 100 is still at 10 after nine hits.
  for (const Case& c : {Case{19, 1}, Case{20, 2}, Case{100, 10}}) {
    GameObject* fire = Fire(c.particles);
    for (int i = 1; i < c.hitsToPutOut; ++i) water->OnParticleCollision(fire);
    EXPECT_TRUE(fire->activeSelf()) << c.particles;
    water->OnParticleCollision(fire);
    EXPECT_FALSE(fire->activeSelf()) << c.particles;
    EXPECT_FALSE(fire->GetComponent<BoxCollider>()->enabled());
  }
  EXPECT_TRUE(Minimap::Items().empty());
  // The points for the three fires are still on their way here, so this is the score before any of
  // them is paid.
  const int32_t before = lm.Score;
  Run(1.2f);
  EXPECT_EQ(lm.Score, before + 3 * WaterCollision::kFireScore);
  TextMesh* label = FindObjectOfType<TextMesh>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "+150");
  // The label stands at the jet's position, not at the fire, which was at (20, 0, 20).
  EXPECT_TRUE(Vector3::Distance(label->transform()->root()->position(), {3, 2, 1}) < 1e-4f);
}

TEST_F(HitResolutionTest, SoldiersTakeDamageOnlyWhileAlive) {
  LevelManager& lm = Play();
  WaterCollision* water = At("Jet", {})->AddComponent<WaterCollision>();
  OnParticleBulletCollision* bolt = At("Bolt", {})->AddComponent<OnParticleBulletCollision>();
  bolt->damage = 5;
  Patrol* weak = Soldier(1);
  // These two start with no health left but were never killed by a hit, so isDead is false.
  // Further hits must neither lower their health nor count as kills, and only the weak soldier
  // pays.
  Patrol* fallen = Soldier(0);
  Patrol* below = Soldier(-1);
  engine.Frame();
  water->OnParticleCollision(weak->gameObject());
  EXPECT_TRUE(weak->isDead);
  for (Patrol* p : {fallen, below}) {
    const int32_t health = p->health;
    water->OnParticleCollision(p->gameObject());
    bolt->OnParticleCollision(p->gameObject());
    EXPECT_EQ(p->health, health);
    EXPECT_FALSE(p->isDead);
  }
  Run(1.2f);
  EXPECT_EQ(lm.Score, Patrol::kKillScore);
}

TEST_F(HitResolutionTest, ProjectileHitsFollowTheTagAndIgnoreTheirOwnSide) {
  LevelManager& lm = Play();
  OnParticleBulletCollision* bolt = At("Bolt", {})->AddComponent<OnParticleBulletCollision>();
  bolt->damage = 30;
  bolt->ignoreTag = "Player";
  GameObject* player = lm.PlayerMain.get();
  PlayerHealth* health = player->GetComponent<PlayerHealth>();
  const float full = health->currentHealth;
  bolt->OnParticleCollision(player);
  EXPECT_EQ(health->currentHealth, full);
  bolt->ignoreTag = "PatrolAi";
  // Ten hits of 30 take 300 health, enough to push the player below zero; the value is not held at
  // zero.
  for (int i = 0; i < 10; ++i) bolt->OnParticleCollision(player);
  EXPECT_LT(health->currentHealth, 0.0f);
  // Particle hits hurt but never end the level by themselves.
  Run(0.2f);
  EXPECT_FALSE(LevelManager::isCompleteGame);

  GameObject* creature = At("Wolf", {40, 0, 40}, "Enemy");
  AnimalAI* ai = creature->AddComponent<AnimalAI>();
  // A hit of 30 leaves 20 of the 50 health, so the creature survives the first hit and dies on the
  // second, which closes exactly one objective.
  ai->startingHealth = 50.0f;
  ai->SetCurrentHealth(50.0f);
  const int32_t objectives = lm.Objectives;
  bolt->OnParticleCollision(creature);
  EXPECT_EQ(lm.Objectives, objectives);
  bolt->OnParticleCollision(creature);
  EXPECT_TRUE(ai->isDead());
  EXPECT_EQ(lm.Objectives, objectives - 1);
  // A corpse hit again closes nothing more.
  bolt->OnParticleCollision(creature);
  EXPECT_EQ(lm.Objectives, objectives - 1);
}

TEST_F(HitResolutionTest, MissileHittingAWallLeavesItsImpactTurnedToTheWallAndDisappears) {
  LevelManager& lm = Play();
  GameObject* impact = GameObject::CreateTemplate("Impact");
  // The tag lets the test find the effect left in the scene after the missile itself is gone.
  impact->SetTag("Impact");
  lm.MissileImpact = impact;
  GameObject* wall = At("Wall", {0, 5, 10});
  wall->AddComponent<BoxCollider>()->SetSize({20, 10, 1});
  GameObject* missile = At("Missile", {0, 5, 5});
  Rigidbody* body = missile->AddComponent<Rigidbody>();
  body->useGravity = false;
  missile->AddComponent<SphereCollider>()->SetRadius(0.2f);
  OnParticleBulletCollision* hit = missile->AddComponent<OnParticleBulletCollision>();
  hit->ismissileimpact = true;
  hit->damage = 50;
  body->SetVelocity({0, 0, 20});
  Ref<GameObject> flying = missile;
  Run(1.0f);
  EXPECT_FALSE(flying);
  GameObject* left = GameObject::FindWithTag("Impact");
  ASSERT_NE(left, nullptr);
  // The wall is one unit thick and centred at z = 10, so its near face is at 9.5. The effect's up
  // axis must point back along the wall's normal, towards the missile's side.
  EXPECT_NEAR(left->transform()->position().z, 9.5f, 0.3f);
  EXPECT_GT(Vector3::Dot(left->transform()->up(), {0, 0, -1}), 0.99f);
}

TEST_F(HitResolutionTest, EnemyBulletLosesTheLevelOnlyBelowZeroHealth) {
  struct Case {
    float damage;
    bool lost;
  };
  // From 100 health, 100 damage leaves exactly zero and the level goes on, while 100.5 leaves -0.5
  // and loses it.
  for (const Case& c : {Case{100.0f, false}, Case{100.5f, true}}) {
    LevelManager& lm = Play();
    PlayerHealth* health = lm.PlayerMain->GetComponent<PlayerHealth>();
    health->currentHealth = 100.0f;
    GameObject* bullet = At("Bullet", {0, 1, 5});
    BulletScript* script = bullet->AddComponent<BulletScript>();
    script->Damage = c.damage;
    GameObject* boom = GameObject::CreateTemplate("Boom");
    boom->SetTag("Boom");
    script->Explosive = boom;
    Ref<GameObject> alive = bullet;
    script->OnTriggerEnter(lm.PlayerMain->GetComponent<Collider>());
    engine.Frame();
    EXPECT_FALSE(alive);
    EXPECT_NE(GameObject::FindWithTag("Boom"), nullptr);
    EXPECT_EQ(GameManager::Instance().GameStatus == "Loose", c.lost) << c.damage;
    EXPECT_EQ(LevelManager::isCompleteGame, c.lost) << c.damage;
    // The explosion has to remove itself within this wait.
    Run(2.5f);
    EXPECT_EQ(GameObject::FindWithTag("Boom"), nullptr);
    // Both values outlive the scene, so a loss recorded by one case would spoil the next if it
    // were not cleared.
    GameManager::Instance().GameStatus.clear();
    LevelManager::isCompleteGame = false;
  }
}

TEST_F(HitResolutionTest, EnemyBulletIgnoresOtherCollidersAndFliesAtThePlayer) {
  LevelManager& lm = Play();
  lm.PlayerMain->transform()->SetPosition({0, 0, 0});
  GameObject* bullet = At("Bullet", {10, 0, 0});
  bullet->AddComponent<Rigidbody>()->useGravity = false;
  BulletScript* script = bullet->AddComponent<BulletScript>();
  GameObject* crate = At("Crate", {0, 0, 30});
  // The crate is not the player, so the bullet must still exist after the frame in which a
  // destruction would take effect.
  script->OnTriggerEnter(crate->AddComponent<BoxCollider>());
  engine.Frame();
  ASSERT_TRUE(Ref<GameObject>(bullet));
  script->EnemyTransform = {-2, 0, 0};
  Ref<GameObject> alive = bullet;
  script->Fire();
  // The bullet starts at x = 10 and the player stands at the origin, so firing has to turn it
  // towards -x.
  EXPECT_GT(Vector3::Dot(bullet->transform()->forward(), {-1, 0, 0}), 0.99f);
  engine.Frame();
  EXPECT_NEAR(bullet->GetComponent<Rigidbody>()->velocity().x, -10.0f, 1e-3f);
  // This bullet has no collider, so its disappearance must come from its limited lifetime and not
  // from a hit.
  Run(2.1f);
  EXPECT_FALSE(alive);
}


// A bolt at 1,600 units a second goes 32 units in a physics step: it still
// strikes a thin wall or a soldier's thin hit volume it crosses within one
// step, once, and flies on through what it ignores.
TEST_F(HitResolutionTest, AFastBoltStrikesWhatItCrossesWithinOneStep) {
  struct Case {
    const char* name;
    bool soldier;
    bool ignoredInFront;
  } cases[] = {{"thin wall", false, false}, {"soldier", true, false}, {"the player in front", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelManager& lm = Play();
    GameObject* impact = GameObject::CreateTemplate("Impact");
    impact->SetTag("Impact");
    lm.MissileImpact = impact;
    Patrol* soldier = nullptr;
    if (c.soldier) {
      soldier = Soldier(100, {0, 0, 20});
      // The tag and the collider sit on a child while Patrol is on its parent, so a hit on the
      // volume must find its way up to the soldier.
      GameObject* volume = GameObject::Create("HitVolume", soldier->transform());
      volume->SetTag("PatrolAi");
      BoxCollider* box = volume->AddComponent<BoxCollider>();
      box->SetSize({0.8f, 2.0f, 0.3f});
      box->SetCenter({0, 1, 0});
    } else {
      At("Wall", {0, 1, 20})->AddComponent<BoxCollider>()->SetSize({10, 10, 0.1f});
    }
    // This box lies on the bolt's path at z = 8 and carries the ignored tag, so the only impact
    // must be on the wall behind it.
    if (c.ignoredInFront) At("Ally", {0, 1, 8}, "Player")->AddComponent<BoxCollider>()->SetSize({4, 4, 0.1f});
    GameObject* bolt = At("Bolt", {0, 1, 1});
    Rigidbody* body = bolt->AddComponent<Rigidbody>();
    body->useGravity = false;
    bolt->AddComponent<SphereCollider>()->SetRadius(0.15f);
    OnParticleBulletCollision* hit = bolt->AddComponent<OnParticleBulletCollision>();
    hit->damage = 10;
    hit->ignoreTag = "Player";
    hit->ismissileimpact = true;
    body->SetVelocity({0, 0, 1600});
    Ref<GameObject> flying = bolt;
    Run(0.1f);
    EXPECT_FALSE(flying);
    const auto impacts = GameObject::FindGameObjectsWithTag("Impact");
    // Exactly one impact means the bolt neither skipped the target nor struck it twice.
    ASSERT_EQ(impacts.size(), 1u);
    // The expected depth is the near face: 20 minus half of 0.3 gives 19.85 for the soldier, and
    // 20 minus half of 0.1 gives 19.95 for the wall.
    EXPECT_NEAR(impacts[0]->transform()->position().z, c.soldier ? 19.85f : 19.95f, 0.06f);
    if (soldier) {
      EXPECT_EQ(soldier->health, 90);
    }
    // The effect is removed, and a frame run to complete that, so the next case counts only its
    // own impact.
    Destroy(impacts[0]);
    engine.Frame();
  }
}

// The aiming rules raise the aim point by a height meant for forms about four
// units tall; on a shorter target it stays inside the target's hit volume.
TEST_F(HitResolutionTest, AimPointsLandInsideTheTargetsHitVolume) {
  struct Case {
    const char* name;
    float centre;
    float height;  // 0: no collider
    // With a requested height of 2, the robot's volume ends at 1.9 and the car spans 0.3 to 1.1,
    // so both points are lowered to below the top. The tall form reaches 4.5 and keeps the full 2,
    // as does a target without a volume.
    float expected;
  } cases[] = {{"robot", 0.95f, 1.9f, 1.65f}, {"car", 0.7f, 0.8f, 0.9f}, {"tall form", 2.25f, 4.5f, 2.0f},
               {"no volume", 0, 0, 2.0f}};
  Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* target = At(c.name, {3, 0, 4});
    if (c.height > 0) {
      BoxCollider* box = target->AddComponent<BoxCollider>();
      box->SetCenter({0, c.centre, 0});
      box->SetSize({1, c.height, 1});
    }
    // The trigger must not count as a hit volume; if it did, the target with no other collider
    // would not keep its height of 2.
    GameObject* trigger = GameObject::Create("Trigger", target->transform());
    trigger->AddComponent<SphereCollider>()->SetIsTrigger(true);
    const Vector3 aim = AimPointOn(target, 2.0f);
    EXPECT_NEAR(aim.x, 3.0f, 1e-5f);
    EXPECT_NEAR(aim.y, c.expected, 1e-5f);
    EXPECT_NEAR(aim.z, 4.0f, 1e-5f);
  }
}
}  // namespace
}  // namespace ironshift::testing
