/*
 * Plays soldiers, cars, turrets and damage scripts against a plain player object in the gameplay
 * scene and checks how they change state, shoot, die and pay score. A test calls Level() first,
 * which starts the level and sets the player and health that the other helpers and checks use. It
 * then places the player by distance, or calls a hit or trigger method directly, and lets time
 * pass with Run. Delays are pinned from both sides, by one check just before the moment and one
 * just after. Several results live in static or singleton state, which the tests set and put back
 * themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/packages/animal_ai.h"
#include "engine/packages/car_controller.h"
#include "engine/packages/spline.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/rect_transform.h"
#include "engine/render/renderer.h"
#include "engine/ui/selectable.h"
#include "game/enemies/health.h"
#include "game/enemies/patrol.h"
#include "game/enemies/traffic_turrets.h"
#include "game/frontend/bus_selection.h"
#include "game/level/level_fixture.h"
#include "game/session/game_manager.h"
#include "game/weapons/hit_resolution.h"

namespace ironshift::testing {
namespace {

// The gameplay scene of the level flow with a stand-in player form at the
// origin that the soldiers, cars and turrets aim at.
class EnemiesTest : public LevelTest {
 protected:
  // Play() comes first because it brings up the scene that the new player belongs to. PlayerMain
  // is then pointed at that player, so whatever asks the level for the form in play gets the one
  // whose health the tests read.
  LevelManager& Level() {
    LevelManager& lm = Play();
    player = GameObject::Create("Target");
    player->SetTag("Player");
    health = player->AddComponent<PlayerHealth>();
    lm.PlayerMain = player;
    return lm;
  }
  // Needs Level() to have run, since player is null until then. Soldiers stand at x = 100, so the
  // distance to one is 100 - x: PlayerAt(60) is 40 away.
  void PlayerAt(float x) { player->transform()->SetPosition({x, 0, 0}); }

  // Builds a root, a body and a model, because a kill hides the model and removes the root. Patrol
  // is added after the agent, animator and collider, so they are already there when it arrives.
  // The animator declares the parameters that the tests read back through Param. bulletsTemplate
  // works as a switch: above 0 the soldier gets a gun, whatever the number.
  Patrol& Soldier(Patrol::EnemyType type, int bulletsTemplate = 0) {
    GameObject* root = GameObject::Create("SoldierRoot");
    GameObject* body = GameObject::Create("Soldier", root->transform());
    body->SetTag("PatrolAi");
    body->transform()->SetPosition({100, 0, 0});
    GameObject::Create("Model", body->transform());
    body->AddComponent<NavMeshAgent>();
    auto controller = AnimatorController::Create("Soldier");
    controller->AddBool("Walk").AddBool("Run").AddBool("Shoot").AddBool("Idle").AddTrigger("OnHit");
    controller->AddLayer("Base Layer").stateMachine().AddState("Idle", nullptr);
    body->AddComponent<Animator>()->SetRuntimeAnimatorController(controller);
    body->AddComponent<BoxCollider>();
    Patrol* p = body->AddComponent<Patrol>();
    p->enemytype = type;
    if (bulletsTemplate > 0) {
      GameObject* bullet = GameObject::CreateTemplate("Bullet");
      bullet->SetTag("Bullet");
      GunScript* gun = body->AddComponent<GunScript>();
      gun->BulletParticlesystem = bullet;
      gun->spawnPosition = body->transform();
    }
    return *p;
  }
  // Counts bullets now in the scene, not shots ever fired, so callers compare two counts taken
  // close together. The template carries the same tag but is not part of the count.
  static int Bullets() { return static_cast<int>(GameObject::FindGameObjectsWithTag("Bullet").size()); }
  static bool Param(Patrol& p, const char* name) { return p.animator()->GetBool(name); }

  GameObject* player = nullptr;
  PlayerHealth* health = nullptr;
};

TEST_F(EnemiesTest, ASoldierWithoutWaypointsWaitsChasesAttacksAndGivesUp) {
  Level();
  Patrol& s = Soldier(Patrol::EnemyType::Melee);
  // The three distances are set here so that the player positions below fall clearly on one side
  // or the other: 40 away is outside 25, 20 is inside it, 11 is inside the attack range of 12, and
  // 100 is beyond 45.
  s.StartChaseDistance = 25;
  s.LoseDistance = 45;
  s.AttackRange = 12;
  PlayerAt(60);
  // At 40 the player is nearer than LoseDistance, yet no chase starts: that distance only ends a
  // chase, and StartChaseDistance begins one.
  Run(0.1f);
  EXPECT_EQ(s.AIState, Patrol::State::Run);
  const Vector3 waited = s.navAgent()->destination();
  PlayerAt(80);
  Run(0.1f);
  EXPECT_EQ(s.AIState, Patrol::State::Chase);
  // The agent stops inside the range, so the soldier really comes within it.
  EXPECT_EQ(s.navAgent()->stoppingDistance, 12.0f * Patrol::kStopInsideRange);
  EXPECT_EQ(s.navAgent()->speed, 5.0f);
  EXPECT_EQ(s.navAgent()->destination(), Vector3(80, 0, 0));
  PlayerAt(89);
  Run(0.1f);
  EXPECT_EQ(s.AIState, Patrol::State::Attack);
  EXPECT_TRUE(Param(s, "Shoot"));
  // Exactly AttackRange + 1 away: still attacking, and a melee soldier does no harm.
  PlayerAt(87);
  Run(1.0f);
  EXPECT_EQ(s.AIState, Patrol::State::Attack);
  EXPECT_EQ(health->currentHealth, 100.0f);
  // 13.5 away is past the extra unit of tolerance, so the attack breaks off. Attacking starts
  // within 12 but ends only beyond 13, which keeps a soldier from flickering between the two
  // states at the edge.
  PlayerAt(86.5f);
  Run(0.05f);
  EXPECT_EQ(s.AIState, Patrol::State::Chase);
  EXPECT_FALSE(Param(s, "Shoot"));
  // Taken before the player jumps away. Giving up must leave the agent on this last target and not
  // send it after the new position at x = 0.
  const Vector3 lastGiven = s.navAgent()->destination();
  PlayerAt(0);
  Run(0.1f);
  EXPECT_EQ(s.AIState, Patrol::State::Run);
  EXPECT_EQ(s.navAgent()->stoppingDistance, 0.0f);
  EXPECT_EQ(s.navAgent()->destination(), lastGiven);
  (void)waited;
}

TEST_F(EnemiesTest, TheEnemyGunKeepsItsRateAndFallsSilentWhenTheLevelEnds) {
  Level();
  Patrol& s = Soldier(Patrol::EnemyType::Range, 1);
  s.AttackRange = 12;
  // Only 5 away, well inside the range, so the soldier is attacking before the counting starts.
  PlayerAt(95);
  Run(0.2f);
  ASSERT_EQ(s.AIState, Patrol::State::Attack);
  // Shots fired while the soldier was closing in or settling are subtracted. The second that
  // follows should bring about 15 more, with one either way for where the frames fall.
  const int before = Bullets();
  Run(1.0f);
  const int fired = Bullets() - before;
  EXPECT_GE(fired, 14);
  EXPECT_LE(fired, 16);
  // The gun aims two units above the player's origin, not at its feet.
  EXPECT_EQ(s.GetComponent<GunScript>()->aimPoint(), Vector3(95, 2, 0));
  LevelManager::isCompleteGame = true;
  // Counted in the same frame as the flag is set, so not even one late bullet is allowed.
  const int atEnd = Bullets();
  Run(0.5f);
  EXPECT_EQ(Bullets(), atEnd);
  // The flag is static and would keep the guns of later tests silent.
  LevelManager::isCompleteGame = false;
}

TEST_F(EnemiesTest, OnceThePlayerIsDeadEverySoldierIdlesAndHoldsFire) {
  Level();
  // One soldier of each type: the ranged one gives the bullet count something to stop, and the
  // melee one shows that idling does not depend on having a gun.
  Patrol& a = Soldier(Patrol::EnemyType::Range, 1);
  Patrol& b = Soldier(Patrol::EnemyType::Melee);
  PlayerAt(95);
  Run(0.2f);
  health->DamagePlayer(1000);
  // A few frames for both soldiers to notice the death; bullets from before that are not held
  // against them.
  Run(0.05f);
  const int shots = Bullets();
  Run(1.0f);
  EXPECT_EQ(Bullets(), shots);
  for (Patrol* s : {&a, &b}) {
    EXPECT_EQ(s->AIState, Patrol::State::Idle);
    EXPECT_TRUE(Param(*s, "Idle"));
    EXPECT_FALSE(Param(*s, "Shoot"));
  }
}

TEST_F(EnemiesTest, AKilledHelicopterLeavesItsWreckForSevenSecondsAndPays300) {
  LevelManager& lm = Level();
  // 600 units away, so the soldier neither chases nor attacks while its death is tested.
  PlayerAt(-500);
  Patrol& s = Soldier(Patrol::EnemyType::Melee);
  s.isHelicopter = true;
  GameObject* wreckTemplate = GameObject::CreateTemplate("Wreck");
  wreckTemplate->SetTag("Wreck");
  s.DestroyedHeli = wreckTemplate;
  GameObject* effect = GameObject::Create("Blast");
  effect->SetActive(false);
  s.DieParticleEfect = effect;
  // A Ref turns false once its object is destroyed, so it can still be asked after the kill. A raw
  // pointer would dangle.
  Ref<GameObject> root = s.transform()->parent()->gameObject();
  Ref<GameObject> model = s.transform()->GetChild(0)->gameObject();
  Run(0.1f);
  // Projectiles lower health to 0 first; the hit entry then kills.
  s.health = 0;
  const int score = lm.Score;
  // The kill happens inside this call: the flag, the hidden model, the blast and the wreck are all
  // checked before another frame runs. The root's removal and the score may take up to 1.5 s.
  s.OnHit();
  EXPECT_TRUE(s.isDead);
  EXPECT_FALSE(model->activeSelf());
  EXPECT_TRUE(effect->activeSelf());
  ASSERT_EQ(GameObject::FindGameObjectsWithTag("Wreck").size(), 1u);
  Run(1.5f);
  EXPECT_FALSE(root);
  EXPECT_EQ(lm.Score, score + 300);
  // 1.5 + 5.3 = 6.8 s after the kill the wreck still lies there; 0.4 s later, at 7.2 s, it must be
  // gone.
  Run(5.3f);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Wreck").size(), 1u);
  Run(0.4f);
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Wreck").empty());
}

TEST_F(EnemiesTest, AMeleeHitboxTakesOnePointUnlessItBelongsToAnEnemy) {
  Level();
  PlayerAt(-500);
  Patrol& s = Soldier(Patrol::EnemyType::Melee);
  // Both hitboxes carry the same tag. What tells them apart is the parent, the player for the fist
  // and an object tagged Enemy for the claw, so the owner has to be looked up through the
  // hierarchy.
  GameObject* fist = GameObject::Create("Fist", player->transform());
  fist->SetTag("Hitbox");
  Collider* hitbox = fist->AddComponent<SphereCollider>();
  GameObject* enemy = GameObject::Create("Beast");
  enemy->SetTag("Enemy");
  GameObject* claw = GameObject::Create("Claw", enemy->transform());
  claw->SetTag("Hitbox");
  Collider* enemyHitbox = claw->AddComponent<SphereCollider>();
  Run(0.1f);
  s.OnTriggerEnter(hitbox);
  s.OnTriggerEnter(enemyHitbox);
  // From 100, the fist takes one point and the claw none.
  EXPECT_EQ(s.health, 99);
  // Below zero a melee touch changes nothing: it takes no further point and does not set off the
  // death.
  s.health = -1;
  s.OnTriggerEnter(hitbox);
  EXPECT_EQ(s.health, -1);
  EXPECT_FALSE(s.isDead);
}

TEST_F(EnemiesTest, TheChosenRobotSetsTheFormsStartingHealth) {
  struct Case {
    int robot;
    float health;
    float sliderMax;
  } cases[] = {{1, 400, 100}, {2, 500, 500}, {3, 600, 600}, {4, 400, 100}};
  Level();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.robot);
    // Chosen before the Health component exists, because the component takes its starting value
    // from this static number by the end of its first frame.
    BusSelection::vehcileNumber = c.robot;
    GameObject* bar = GameObject::CreateWith<RectTransform>("Bar");
    Slider* slider = bar->AddComponent<Slider>();
    slider->SetMaxValue(100);
    GameObject* form = GameObject::Create("Deer");
    Health* h = form->AddComponent<Health>();
    h->health_slider = slider;
    engine.Frame();
    EXPECT_EQ(h->CurrentHealth(), c.health);
    EXPECT_EQ(h->StartingHealth(), c.health);
    EXPECT_EQ(slider->maxValue(), c.sliderMax);
    // Damage equal to the whole health already kills. The 50 after it must leave 0 and not -50.
    h->TakeDamage(c.health);
    EXPECT_TRUE(h->isDead);
    h->TakeDamage(50);
    EXPECT_EQ(h->CurrentHealth(), 0.0f);
  }
  // Puts the static choice back to 1 for the tests that follow.
  BusSelection::vehcileNumber = 1;
}

TEST_F(EnemiesTest, ATrafficCarDiesOnItsTenthPointAndComesBackWholeWhenEnabled) {
  LevelManager& lm = Level();
  PlayerAt(-500);
  GameObject* car = GameObject::Create("Car");
  car->SetTag("Traffic");
  car->transform()->SetPosition({10, 0, 0});
  EnemyCarHealth* c = car->AddComponent<EnemyCarHealth>();
  c->simpleTrafficCar = true;
  GameObject* wreck = GameObject::CreateTemplate("CarWreck");
  wreck->SetTag("Wreck");
  wreck->AddComponent<Rigidbody>();
  c->DestroyedCar = wreck;
  Run(0.1f);
  ASSERT_EQ(c->health, 10);
  // Four hits of 2 leave 2 of the 10 points, so the car lives; the fifth brings it to exactly 0,
  // which is enough to kill it.
  for (int i = 0; i < 4; ++i) c->OnHit(2);
  EXPECT_FALSE(c->isDead);
  const int score = lm.Score;
  c->OnHit(2);
  EXPECT_TRUE(c->isDead);
  // The car is switched off, not destroyed, so both pointers stay valid and the same car can come
  // back.
  EXPECT_FALSE(car->activeSelf());
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Wreck").size(), 1u);
  Run(1.2f);
  EXPECT_EQ(lm.Score, score + 150);
  Run(2.0f);
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Wreck").empty());
  car->SetActive(true);
  EXPECT_FALSE(c->isDead);
  EXPECT_EQ(c->health, 10);
  // One full hit kills again, which would not happen if the revived car still counted itself dead.
  c->OnHit(10);
  EXPECT_TRUE(c->isDead);
}

TEST_F(EnemiesTest, CarsSmokeAtTheirShareAndAreWreckedOnlyBelowZero) {
  Level();
  // Health starts at 100. An enemy car smokes once 50 or less is left, the player's once 40 or
  // less is left, so 49 and 59 sit one point short. Damage of 100 leaves exactly 0 and the car
  // stays whole; 101 leaves -1 and wrecks it.
  struct Case {
    const char* tag;
    float damage;
    bool smoke;
    bool wrecked;
  } cases[] = {{"Enemy", 50, true, false},  {"Enemy", 49, false, false}, {"Player", 59, false, false},
               {"Player", 60, true, false}, {"Enemy", 100, true, false}, {"Enemy", 101, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.damage));
    GameObject* car = GameObject::Create("Car");
    car->SetTag(c.tag);
    HealthScript* h = car->AddComponent<HealthScript>();
    auto part = [car](const char* name, bool on) {
      GameObject* o = GameObject::Create(name, car->transform());
      o->SetActive(on);
      return o;
    };
    // Each part starts in the state of an undamaged car, so a change seen later comes from the
    // damage.
    h->SmokeParticle = part("Smoke", false);
    h->HealthBar = part("Bar", true);
    h->Wheel = part("Wheel", true);
    h->NotDestroyedObjects = part("Whole", true);
    h->destroyedObjects = part("Wreck", false);
    h->Damage(c.damage);
    EXPECT_EQ(h->SmokeParticle->activeSelf(), c.smoke);
    // Only an enemy car's script is expected to switch itself off when wrecked; the player's is
    // not checked here.
    if (std::string(c.tag) == "Enemy") {
      EXPECT_EQ(h->enabled(), !c.wrecked);
    }
    // Swapping the whole car for its wreck may take a moment, unlike the smoke, which is checked
    // before time passes.
    Run(0.35f);
    EXPECT_EQ(h->destroyedObjects->activeSelf(), c.wrecked);
    EXPECT_EQ(h->NotDestroyedObjects->activeSelf(), !c.wrecked);
    if (c.wrecked) {
      // The debt of -1 has been cleared to 0 by now.
      EXPECT_EQ(h->currentHealth, 0.0f);
    }
    if (c.damage == 100) {
      h->UpdateHealth();
      EXPECT_EQ(h->currentHealth, 0.0f);
    }
  }
}

// The player's wreck is not driven until it is put back on its wheels.
TEST_F(EnemiesTest, ThePlayersWreckedCarIsNotDrivenUntilPutBack) {
  Level();
  GameObject* car = GameObject::Create("PlayerCar");
  car->SetTag("Player");
  CarController* driver = car->AddComponent<CarController>();
  HealthScript* h = car->AddComponent<HealthScript>();
  h->Damage(99);
  EXPECT_TRUE(driver->drivable);
  // 99 left one point, so 2 more take the car to -1, below zero and therefore wrecked.
  h->Damage(2);
  EXPECT_TRUE(h->wrecked());
  EXPECT_FALSE(driver->drivable);
  h->reSpawnPlayerCar();
  EXPECT_TRUE(driver->drivable);
}

TEST_F(EnemiesTest, TheRearCarDrivesOnHalfASecondAfterTheFrontCarLeaves) {
  Level();
  GameObject* path = GameObject::Create("Loop");
  SplinePath* spline = path->AddComponent<SplinePath>();
  spline->points = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}};
  spline->closed = true;
  GameObject* rear = GameObject::Create("Rear");
  SplineFollower* follower = rear->AddComponent<SplineFollower>();
  follower->path = spline;
  TrafficAI* ai = rear->AddComponent<TrafficAI>();
  for (int i = 0; i < 4; ++i) ai->wheels.emplace_back(GameObject::Create("Wheel", rear->transform()));
  GameObject* front = GameObject::Create("Front");
  front->SetTag("Traffic");
  Collider* frontBox = front->AddComponent<BoxCollider>();
  Collider* playerBox = player->AddComponent<BoxCollider>();
  Run(0.1f);
  // The triggers are called by hand, so no car has to drive up. The player's box enters as well
  // and never leaves, yet the car moves off later: only the front car holds it back.
  ai->OnTriggerEnter(frontBox);
  ai->OnTriggerEnter(playerBox);
  EXPECT_TRUE(follower->paused());
  const Vector3 wheel = ai->wheels[0]->transform()->localEulerAngles();
  Run(1.0f);
  // Compared for equality after a full second: a waiting car must not turn its wheels at all.
  EXPECT_EQ(ai->wheels[0]->transform()->localEulerAngles(), wheel);
  ai->OnTriggerExit(frontBox);
  // 0.45 s after the front car leaves it still waits, and at 0.55 s it drives. The pause keeps it
  // from starting the moment the gap opens.
  Run(0.45f);
  EXPECT_TRUE(follower->paused());
  Run(0.1f);
  EXPECT_FALSE(follower->paused());
  EXPECT_NE(ai->wheels[0]->transform()->localEulerAngles(), wheel);
}

class TurretTest : public EnemiesTest {
 protected:
  // The controller is added last. Tests use its _Shooting and _Health straight after this returns,
  // before a frame has run, so the parts it refers to must be on the object already.
  TurretController& Turret() {
    GameObject* t = GameObject::Create("Turret");
    t->AddComponent<AudioSource>();
    t->AddComponent<AudioHandler>();
    t->AddComponent<ShootingSystem>();
    t->AddComponent<TurretHealth>();
    t->AddComponent<RaycastHandler>();
    t->AddComponent<TurretRotation>();
    return *t->AddComponent<TurretController>();
  }
};

TEST_F(TurretTest, TenRoundsAndFiveInReserveFireTenReloadForTwoSecondsAndLeaveFive) {
  Level();
  TurretController& t = Turret();
  ShootingSystem& s = *t._Shooting;
  s.ammo = 10;
  s.totalAmmo = 5;
  Run(0.2f);
  int frames = 0;
  // Asks for a shot every frame and leaves the rate to the turret. The limit of 600 frames ends
  // the loop if the reload never begins.
  while (!s.isReloading() && frames++ < 600) {
    s.Fire(player->transform()->position(), player);
    engine.Frame();
  }
  // One hit every 0.1 s at most: ten rounds need more than 0.9 s.
  EXPECT_GT(frames, 54);
  EXPECT_EQ(health->currentHealth, 90.0f);
  EXPECT_EQ(s.ammo, 0);
  // A request during the reload spends nothing: the magazine still ends with 5 and the reserve
  // with 0. The reserve holds less than ten rounds, so all of it goes in.
  s.Fire(player->transform()->position(), player);
  Run(1.9f);
  EXPECT_TRUE(s.isReloading());
  Run(0.15f);
  EXPECT_FALSE(s.isReloading());
  EXPECT_EQ(s.ammo, 5);
  EXPECT_EQ(s.totalAmmo, 0);
}

TEST_F(TurretTest, DestructionClosesOneObjectiveOnceAndTheTurretFallsApart) {
  struct Case {
    float damage;
    bool destroyed;
    float left;
  } cases[] = {{100, true, 0}, {99.5f, false, 0.5f}};
  LevelManager& lm = Level();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    TurretController& t = Turret();
    // The turret removes itself later, so this Ref is tested before t is touched again and once
    // more at the end.
    Ref<GameObject> turret = t.gameObject();
    GameObject* part = GameObject::Create("Part", t.transform());
    Rigidbody* body = part->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    t._Rigidbodies = {body};
    Run(0.1f);
    const int objectives = lm.Objectives;
    t._Health->ApplyDamage(c.damage);
    EXPECT_EQ(t._Health->isDestroyed, c.destroyed);
    EXPECT_EQ(t._Health->health, c.left);
    EXPECT_EQ(body->isKinematic(), !c.destroyed);
    Run(2.5f);
    // In the first case this strikes a turret already destroyed, if it is still there, and must
    // not close a second objective. In the second case it is the blow that closes the first.
    if (turret) t._Health->ApplyDamage(100);
    EXPECT_EQ(lm.Objectives, objectives - 1);
    Run(3.1f);
    EXPECT_FALSE(turret);
  }
}


// Ten hits a second from a turret whose laser rests on the player, whatever
// the frame rate: a clock set back to 0 at each shot fired every seventh
// frame at 60 frames a second.
TEST_F(TurretTest, FiresEveryTenthOfASecondAtThirtySixtyAndAHundredFortyFourFrames) {
  Level();
  // Clear of the level's own stand-in form at the start point.
  PlayerAt(30);
  // The box reaches from y = 0 to 2 at the player's feet. The laser starts 10 units away at height
  // 1 and so meets it at mid-height.
  BoxCollider* body = player->AddComponent<BoxCollider>();
  body->SetCenter({0, 1, 0});
  body->SetSize({1, 2, 1});
  for (float fps : {30.0f, 60.0f, 144.0f}) {
    SCOPED_TRACE(fps);
    health->currentHealth = 100.0f;
    TurretController& t = Turret();
    t.transform()->SetPosition({30, 0, -10});
    GameObject* start = GameObject::Create("LaserStart", t.transform());
    start->transform()->SetLocalPosition({0, 1, 0});
    start->AddComponent<LineRenderer>();
    t._Raycast->startPoint = start->transform();
    // At most about 30 rounds go in three seconds, so no reload cuts into the count.
    t._Shooting->ammo = 50;
    const float seconds = 3.0f;
    for (int frame = 0; frame < static_cast<int>(seconds * fps); ++frame) engine.Frame(1.0f / fps);
    // The first shot waits one delay: 29 in three seconds, give or take a frame.
    EXPECT_NEAR(100.0f - health->currentHealth, seconds * 10.0f - 1.0f, 1.0f);
    // The frame after Destroy lets the turret go before the next one is built. Two turrets on the
    // same player would double the loss.
    Destroy(t.gameObject());
    engine.Frame();
  }
}

// A form that dies at exactly 0 (the enemy bullet's rule loses only below 0)
// loses the level a second later, once; a bullet that leaves a debt loses it
// at once, and the death watch adds nothing.
TEST_F(EnemiesTest, APlayerFormThatDiesLosesTheLevelOnce) {
  struct Case {
    const char* name;
    float bullet;
    bool lostAtOnce;
  } cases[] = {{"dead at exactly 0", 100.0f, false}, {"left in debt", 100.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Status, flag and recorded lines outlast a pass of the loop. Without clearing them, the
    // second case would start with the level already lost and count the first case's failure too.
    GameManager::Instance().GameStatus.clear();
    LevelManager::isCompleteGame = false;
    Analytics::ClearRecorded();
    LevelManager& lm = Level();
    GameObject::Create("Watch")->AddComponent<PlayerDeathWatch>()->level = &lm;
    // The bullet is handed a collider below, and the plain player object has none of its own.
    player->AddComponent<SphereCollider>();
    Run(0.1f);
    GameObject* bullet = GameObject::Create("Bullet");
    BulletScript* script = bullet->AddComponent<BulletScript>();
    script->Damage = c.bullet;
    script->OnTriggerEnter(player->GetComponent<Collider>());
    EXPECT_TRUE(health->isDead);
    // Both cases kill at once, but 100 leaves 0 and the status waits, while 100.5 leaves -0.5 and
    // loses immediately.
    EXPECT_EQ(GameManager::Instance().GameStatus == "Loose", c.lostAtOnce);
    Run(0.9f);
    EXPECT_EQ(GameManager::Instance().GameStatus == "Loose", c.lostAtOnce);
    // 1.1 s after the hit both cases have lost, the first through the watch alone.
    Run(0.2f);
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    EXPECT_TRUE(LevelManager::isCompleteGame);
    Run(3.2f);
    EXPECT_TRUE(lm.Game_Elements.LevelFailed->activeSelf());
    int failed = 0;
    for (const std::string& line : Analytics::RecordedLines()) failed += line.find("LevelFailed") != std::string::npos;
    // Waiting past the failure screen gives a second loss time to show up; there must be one line,
    // not two.
    EXPECT_EQ(failed, 1);
  }
}
}  // namespace
}  // namespace ironshift::testing
