/*
 * Runs the soldiers and the gun they share with armed traffic cars. At each physics step Patrol
 * first changes state by the distance to the player form, then FindState steers the agent for the
 * resulting state. Ranged soldiers fire through GunScript, while melee blows arrive separately
 * through SoldierStrike. Patrol::Start must have found the agent and animator before any of this,
 * and JoinNearestRoute supplies waypoints to soldiers that have none.
 */
#include "game/enemies/patrol.h"

#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/packages/animal_ai.h"
#include "engine/packages/minimap.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/enemies/health.h"
#include "game/level/level_manager.h"
#include "game/weapons/aim_point.h"

namespace ironshift {

namespace {

GameObject* CurrentPlayer() { return LevelManager::Instance()->PlayerMain.get(); }

}  // namespace

void Patrol::Start() {
  if (!ptrl) ptrl = this;
  agent = GetComponent<NavMeshAgent>();
  Anim = GetComponent<Animator>();
  if (!Anim) Anim = GetComponentInChildren<Animator>();
  // Without braking the agent keeps its pace as it nears a waypoint.
  agent->autoBraking = false;
  agent->speed = kPatrolSpeed;
}

// destPoint names the waypoint to go to next, not the current one. With three points and destPoint
// 2, the agent is sent to the last and destPoint wraps to 0. An index outside the list, such as
// -1, restarts at 0; an empty list leaves the agent as it was.
void Patrol::GotoNextPoint() {
  if (points.empty()) return;
  if (destPoint < 0 || static_cast<std::size_t>(destPoint) >= points.size()) destPoint = 0;
  agent->SetDestination(points[static_cast<std::size_t>(destPoint)]->position());
  destPoint = static_cast<int32_t>((static_cast<std::size_t>(destPoint) + 1) % points.size());
}

void Patrol::FixedUpdate() {
  PlayerHealth* playerHealth = PlayerHealth::instance.get();
  if (playerHealth && playerHealth->isDead) {
    // Rewritten at every step while the player is dead; if the player lives again, the Idle case
    // below resumes the patrol.
    AIState = State::Idle;
    if (Anim) {
      Anim->SetBool("Shoot", false);
      Anim->SetBool("Idle", true);
    }
    return;
  }
  GameObject* player = CurrentPlayer();
  if (isDead || !player) return;
  const float d = Vector3::Distance(transform()->position(), player->transform()->position());
  switch (AIState) {
    case State::Chase:
      // Giving up takes more distance than starting: by default a chase begins under 25 and ends
      // beyond 45. At 30 a patrolling soldier walks on, while one already chasing keeps chasing.
      if (d > LoseDistance) {
        // The chase left a stopping distance inside the attack range; kept, it would halt the
        // agent short of its waypoints.
        agent->stoppingDistance = 0.0f;
        GotoNextPoint();
        AIState = State::Run;
      } else if (d < AttackRange) {
        AIState = State::Attack;
        Anim->SetBool("Shoot", true);
        Anim->SetBool("Run", false);
      }
      break;
    case State::Run:
      if (d < StartChaseDistance) {
        AIState = State::Chase;
        // With the default range of 12 the agent stops 9 from the player, well within the attack
        // test.
        agent->stoppingDistance = AttackRange * kStopInsideRange;
        agent->speed = ChaseSpeed;
      }
      break;
    case State::Idle:
      // Idle lasts one step: FindState below already sees Run and can pick the first waypoint.
      AIState = State::Run;
      break;
    case State::Attack:
      if (d < AttackRange) {
        if (enemytype == EnemyType::Range) RangeAttacks();
      } else if (d > AttackRange + 1.0f) {
        AIState = State::Chase;
        Anim->SetBool("Shoot", false);
        Anim->SetBool("Run", true);
        Chase();
      }
      break;
    default:
      break;
  }
  // Called after the switch so that a new state steers the agent in the same step.
  FindState();
}

void Patrol::FindState() {
  switch (AIState) {
    case State::Retrieve:
      GotoNextPoint();
      break;
    case State::Chase:
      // Sent again at every step because the player moves. Attack sets no destination, so the
      // agent then keeps the last one given here.
      if (GameObject* player = CurrentPlayer()) agent->SetDestination(player->transform()->position());
      Chase();
      break;
    case State::Run:
      // An agent with no path yet (a soldier just set up) stands where it was
      // sent, as one that has arrived does: it heads for its next waypoint.
      if (!agent->pathPending() && (!agent->hasPath() || agent->remainingDistance() < 0.5f)) {
        agent->speed = kPatrolSpeed;
        Anim->SetBool("Walk", true);
        Anim->SetBool("Run", false);
        GotoNextPoint();
      }
      break;
    default:
      break;
  }
}

void Patrol::Chase() {
  Anim->SetBool("Walk", false);
  Anim->SetBool("Run", true);
}

void Patrol::Retrieve() { GotoNextPoint(); }

void Patrol::RangeAttacks() {
  GameObject* player = CurrentPlayer();
  if (!player) return;
  // Turned about the vertical only, so the soldier stays upright.
  Vector3 target = player->transform()->position();
  target.y = transform()->position().y;
  // Skipped when the player is straight above or below, where there is no horizontal direction to
  // face.
  if (Vector3::Distance(target, transform()->position()) > 1e-4f) transform()->LookAt(target);
  GunScript* gun = GetComponent<GunScript>();
  if (!gun) gun = GetComponentInChildren<GunScript>();
  Require(gun, "GunScript of a ranged soldier")->Shoot();
}

void Patrol::MeleeAttacks() {}

void Patrol::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("Hitbox")) return;
  Transform* parent = other->transform()->parent();
  // Hitboxes directly under an enemy are ignored, so enemies do not wound soldiers with them.
  if (parent && parent->gameObject()->CompareTag("Enemy")) return;
  if (health >= 0) OnHit();
}

void Patrol::OnHit() {
  if (isDead) return;
  if (Anim) Anim->SetTrigger("OnHit");
  health -= 1;
  if (health > 0) return;
  Die();
}

// Settles the death once: the minimap mark goes, the reward is paid, and the body is cleared away
// after a second.
void Patrol::Die() {
  if (MinimapItem* item = GetComponent<MinimapItem>()) item->Remove();
  isDead = true;
  // The first child is hidden only when no AfterDeath object is there to take the soldier's place.
  if (!AfterDeath && transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(false);
  if (DieParticleEfect) DieParticleEfect->SetActive(true);
  if (BoxCollider* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
  PlayDeathSound();
  const Vector3 position = transform()->position();
  const Quaternion rotation = transform()->rotation();
  // True because a soldier's death frees a slot for the spawner to refill.
  if (EnemySpawnManager* spawner = EnemySpawnManager::instance.get())
    spawner->OnEnemyDeath(true, kKillScore, position);
  if (isHelicopter && DestroyedHeli) {
    GameObject* wreck = Instantiate(DestroyedHeli.get(), position, rotation);
    Destroy(wreck, kWreckSeconds);
  }
  Transform* parent = transform()->parent();
  // The parent goes too when there is one, so no empty holder is left behind.
  Destroy(parent ? parent->gameObject() : gameObject(), 1.0f);
  // Without a delay, unlike the body, so the soldier's logic ends while the death effect still
  // plays.
  Destroy(this);
  if (AfterDeath) {
    AfterDeath->transform()->SetPositionAndRotation(position, rotation);
    AfterDeath->SetActive(true);
  }
}

void Patrol::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("points", points);
  d.Field("destPoint", destPoint);
  d.Field("agent", agent);
  d.Field("StartChaseDistance", StartChaseDistance);
  d.Field("LoseDistance", LoseDistance);
  d.Field("AttackRange", AttackRange);
  d.Field("health", health);
  d.Field("WalkSpeed", WalkSpeed);
  d.Field("ChaseSpeed", ChaseSpeed);
  d.Field("RayColor", RayColor);
  d.Field("Anim", Anim);
  d.Field("isHelicopter", isHelicopter);
  d.Field("DestroyedHeli", DestroyedHeli);
  d.Field("AfterDeath", AfterDeath);
  d.Field("DieParticleEfect", DieParticleEfect);
  d.Field("enemytype", enemytype);
  d.Field("AIState", AIState);
  d.Field("isDead", isDead);
  d.Operation("FindState", &Patrol::FindState);
  d.Operation("Chase", &Patrol::Chase);
  d.Operation("Retrieve", &Patrol::Retrieve);
  d.Operation("RangeAttacks", &Patrol::RangeAttacks);
  d.Operation("MeleeAttacks", &Patrol::MeleeAttacks);
  d.Operation("OnHit", &Patrol::OnHit);
}

void SoldierStrike::Strike() {
  Patrol* patrol = GetComponent<Patrol>();
  // Checked again at impact, because the soldier may have died or left the attack since the clip
  // began.
  if (!patrol || patrol->isDead || patrol->AIState != Patrol::State::Attack) return;
  GameObject* player = CurrentPlayer();
  if (!player || !player->activeInHierarchy()) return;
  Vector3 target = player->transform()->position();
  // Measured before the height is levelled below, so a player far overhead is out of reach.
  if (Vector3::Distance(target, transform()->position()) > reach) return;
  target.y = transform()->position().y;
  if (Vector3::Distance(target, transform()->position()) > 1e-4f) transform()->LookAt(target);
  player->SendMessage("DamagePlayer", Value(damage));
}

void SoldierStrike::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("damage", damage);
  d.Field("reach", reach);
  d.Operation("Strike", &SoldierStrike::Strike);
}

void PatrolRoute::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("points", points);
}

// Distance is taken to the route object itself, not to its waypoints. With routes at 40 and 15 and
// an empty one at 5, the route at 15 wins; on a tie the first found stays. If none qualifies, the
// list stays empty and GotoNextPoint does nothing.
void JoinNearestRoute::Start() {
  Patrol* patrol = GetComponent<Patrol>();
  if (!patrol || !patrol->points.empty()) return;
  const Vector3 here = transform()->position();
  PatrolRoute* best = nullptr;
  float bestDistance = 0.0f;
  for (PatrolRoute* route : FindObjectsOfType<PatrolRoute>()) {
    if (route->points.empty()) continue;
    const float d = Vector3::Distance(route->transform()->position(), here);
    if (!best || d < bestDistance) {
      best = route;
      bestDistance = d;
    }
  }
  if (best) patrol->points = best->points;
}

void GunScript::Shoot() {
  if (LevelManager::isCompleteGame || Time::time < NextTimeToFire) return;
  GameObject* player = LevelManager::Instance()->PlayerMain.get();
  if (!player) return;
  fwd = AimPointOn(player, kAimHeight);
  // The rate is in shots per second: 15 gives a gap of about 0.067 seconds. The time moves only
  // when a shot is fired, so calls that return early cost nothing.
  NextTimeToFire = Time::time + 1.0f / FireRate;
  GameObject* bullet =
      Instantiate(Require(BulletParticlesystem.get(), "GunScript.BulletParticlesystem"),
                  Require(spawnPosition.get(), "GunScript.spawnPosition")->position(), Quaternion::identity());
  // Turned before the push, because the force below follows the bullet's own forward direction.
  bullet->transform()->LookAt(fwd);
  if (Rigidbody* body = bullet->GetComponent<Rigidbody>()) body->AddForce(bullet->transform()->forward() * bulletspeed);
}

void GunScript::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("FireRate", FireRate);
  d.Field("NextTimeToFire", NextTimeToFire);
  d.Field("FireSound", FireSound);
  d.Field("GunPlay", GunPlay);
  d.Field("fwd", fwd);
  d.Field("BulletParticlesystem", BulletParticlesystem);
  d.Field("spawnPosition", spawnPosition);
  d.Field("bulletspeed", bulletspeed);
  d.Operation("Shoot", &GunScript::Shoot);
}

}  // namespace ironshift
