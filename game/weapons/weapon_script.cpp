/*
 * Turns trigger, button and key input into projectiles, a water jet, a laser and muzzle effects.
 * Each frame WeaponScript settles whether the trigger is held, then runs either the water jet or
 * the rate-limited gun. Gun shots and missile salvos share one launch path, which turns each
 * projectile towards a common aim point. WeaponKeys polls the keyboard and passes missile and
 * laser requests to the level manager, not to a weapon directly. GunFire runs apart from these,
 * between its start and end calls.
 */
#include "game/weapons/weapon_script.h"

#include "engine/animation/animator.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "game/weapons/aim_point.h"
#include "game/weapons/auto_aim.h"

namespace ironshift {

void WeaponScript::Start() {
  GunPlay = GetComponent<AudioSource>();
  // Any GunPlay reference set earlier has just been replaced by the source on this object, which
  // may be null.
  if (GunPlay) GunPlay->SetClip(FireSound);
}

void WeaponScript::Update() {
  Cursor::lockState = CursorLockMode::None;
  Cursor::visible = true;
  // A car's trigger changes only through StartShooting. For other forms this poll overwrites that
  // value every frame, and it comes before the shot so that a press counts in the same frame.
  if (!IsCar) BulletFire = Input::GetButton("Fire");
  if (isDragon)
    ThrowWater();
  else
    Shoot();
}

void WeaponScript::StartShooting(bool shootCondition) { BulletFire = shootCondition; }

Vector3 WeaponScript::AimPoint() const {
  if (AutoAim* aim = AutoAim::instance.get(); aim && aim->ObjectEnemy) {
    GameObject* target = aim->ObjectEnemy.get();
    const float height = target->CompareTag("TrafficCar") ? kTrafficCarAimHeight : kTargetAimHeight;
    return AimPointOn(target, height);
  }
  // Measured from this object, not from a muzzle, so projectiles from several muzzles converge on
  // one point.
  return transform()->position() + transform()->forward() * kAimAheadDistance;
}

void WeaponScript::Launch(GameObject* original, Transform* muzzle) {
  GameObject* projectile = Instantiate(original, muzzle->position(), muzzle->rotation());
  // Turn before pushing: the force follows the projectile's own forward axis, which still has the
  // muzzle's direction until this call.
  projectile->transform()->LookAt(AimPoint());
  if (Rigidbody* body = projectile->GetComponent<Rigidbody>())
    body->AddForce(projectile->transform()->forward() * bulletspeed);
}

void WeaponScript::Shoot() {
  if (!BulletFire || Time::time < NextTimeToFire) return;
  // The next shot is due one interval after this one was, not after this frame:
  // otherwise every shot waits for the rest of its frame and the rate falls
  // with the frame rate. A trigger held again after a pause starts afresh.
  const float interval = 1.0f / FireRate;
  // At FireRate 15 the interval is about 0.067 s. A shot due at 1.000 but fired at 1.010 sets the
  // next to 1.067, not 1.077; one fired at 3.000 after a pause sets 3.067.
  NextTimeToFire = Time::time - NextTimeToFire < interval ? NextTimeToFire + interval : Time::time + interval;
  // Every entry leaves every muzzle: two originals and three spawns make six projectiles a shot.
  for (const Ref<GameObject>& original : NewParticles)
    for (const Ref<Transform>& muzzle : Spawns) Launch(original.operator->(), muzzle.operator->());
}

// Has no cooldown and ignores the trigger, so each call launches one missile per muzzle.
void WeaponScript::MissileFire() {
  for (const Ref<Transform>& muzzle : Spawns) Launch(Missile.operator->(), muzzle.operator->());
}

void WeaponScript::LaserFire(bool IsPlay) {
  AudioSource* sound = Laser->GetComponent<AudioSource>();
  if (IsPlay) {
    Laser->Play();
    if (sound) sound->Play();
  } else {
    Laser->Stop();
    if (sound) sound->Stop();
  }
}

void WeaponScript::ThrowWater() {
  Animator* animator = GetComponentInParent<Animator>();
  if (!animator) animator = GetComponentInChildren<Animator>();
  // Set before the early return below, so that the animator also sees the trigger released.
  if (animator) animator->SetBool("Fire", BulletFire);
  AudioSource* jetSound = Water ? Water->GetComponent<AudioSource>() : nullptr;
  if (!BulletFire) {
    // Rearms the sound for the next hold; without this GunPlay would start only once.
    ontimeDragonSoundplay = false;
    if (GunPlay) GunPlay->Stop();
    if (Water) Water->Stop();
    if (jetSound) jetSound->Stop();
    return;
  }
  if (!ontimeDragonSoundplay) {
    ontimeDragonSoundplay = true;
    if (GunPlay) GunPlay->Play();
  }
  Water->Play();
  // Started again every frame, as the jet is; a source already playing goes on.
  if (jetSound && !jetSound->isPlaying()) jetSound->Play();
}

void WeaponScript::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("Damage", Damage);
  d.Field("Range", Range);
  d.Field("RayCastEmmitPoint", RayCastEmmitPoint);
  d.Field("FireSound", FireSound);
  d.Field("FireRate", FireRate);
  d.Field("NextTimeToFire", NextTimeToFire);
  d.Field("GunPlay", GunPlay);
  d.Field("bulletspeed", bulletspeed);
  d.Field("NewParticles", NewParticles);
  d.Field("Spawns", Spawns);
  d.Field("Water", Water);
  d.Field("MyCamera", MyCamera);
  d.Field("Enemy", Enemy);
  d.Field("CrossHair", CrossHair);
  d.Field("CrossHairPosition", CrossHairPosition);
  d.Field("BulletFire", BulletFire);
  d.Field("isDragon", isDragon);
  d.Field("LookAt", LookAt);
  d.Field("Hit", Hit);
  d.Field("Missile", Missile);
  d.Field("Laser", Laser);
  d.Field("IsCar", IsCar);
  d.Field("ontimeDragonSoundplay", ontimeDragonSoundplay);
  d.Operation("StartShooting", &WeaponScript::StartShooting);
  d.Operation("Shoot", &WeaponScript::Shoot);
  d.Operation("ThrowWater", &WeaponScript::ThrowWater);
  d.Operation("MissileFire", &WeaponScript::MissileFire);
  d.Operation("LaserFire", &WeaponScript::LaserFire);
}

void WeaponKeys::Update() {
  LevelManager* lm = level.get();
  if (!lm) return;
  const bool formInPlay = lm->PlayerMain && lm->PlayerMain->activeInHierarchy();
  const bool available = formInPlay && lm->powerButtons && lm->powerButtons->activeInHierarchy() &&
                         !LevelManager::isCompleteGame && Time::timeScale > kPausedTimeScale;
  // Checked before the early return, so a laser left on goes out when the buttons vanish or the
  // game pauses, even with the key still held.
  if (laserOn && (!available || !Input::GetKey(laserKey))) {
    laserOn = false;
    // A form that has left play took its laser with it.
    if (formInPlay) lm->LaserFire(false);
  }
  if (!available) return;
  if (Input::GetKeyDown(missileKey)) lm->MissileFire();
  // Tests the held key, not the press, so a key still down when the weapons become available again
  // relights the laser. The flag limits this to one start call.
  if (!laserOn && Input::GetKey(laserKey)) {
    laserOn = true;
    lm->LaserFire(true);
  }
}

void WeaponKeys::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("missileKey", missileKey);
  d.Field("laserKey", laserKey);
  d.Field("laserOn", laserOn);
}

void GunFire::FireStart() {
  // Starts the timer full, so the first Update casts at once instead of waiting out a cooldown.
  timer = coolDownTime;
  if (fire) fire->Play();
  if (firePartical1) firePartical1->SetActive(true);
  if (firePartical2) firePartical2->SetActive(true);
  isFireStart = true;
}

void GunFire::FireEnd() {
  if (fire) fire->Stop();
  timer = 0.0f;
  isFireStart = false;
  if (firePartical1) firePartical1->SetActive(false);
  if (firePartical2) firePartical2->SetActive(false);
}

void GunFire::Update() {
  if (!isFireStart) return;
  timer += Time::deltaTime;
  if (timer < coolDownTime) return;
  // Time beyond the cooldown is dropped: with 0.2 s and frames of 0.15 s, casts come every second
  // frame, 0.3 s apart.
  timer = 0.0f;
  // The hit is looked at by nothing yet; the cast keeps its cadence for effects that will.
  if (EndPoint) Physics::Linecast(transform()->position(), EndPoint->position(), hit);
}

void GunFire::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("firePartical1", firePartical1);
  d.Field("firePartical2", firePartical2);
  d.Field("isFireStart", isFireStart);
  d.Field("EndPoint", EndPoint);
  d.Field("coolDownTime", coolDownTime);
  d.Field("fire", fire);
  d.Operation("FireStart", &GunFire::FireStart);
  d.Operation("FireEnd", &GunFire::FireEnd);
}

}  // namespace ironshift
