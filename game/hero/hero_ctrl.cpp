/*
 * Sets the robot up, runs its physics cycle and holds the on-foot mode. Update only gathers button
 * presses; FixedUpdate takes them, reads the axes, probes the ground, feeds the animator and calls
 * the one step that baseState selects. The on-foot step reads the animator state into st and
 * answers with animator bools and body velocity. The resulting root motion comes back through
 * OnAnimatorMove, which trims it at walls before it moves the body. groundTime is shared by the
 * landing and air timers, so their thresholds belong together.
 */
#include "game/hero/hero_ctrl.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "game/hero/hero_camera.h"

namespace ironshift {

// Damping, turning and both ground timers take their step length from here, so they stay in step
// with each other.
float HeroCtrl::StepTime() const { return Time::deltaTime; }

void HeroCtrl::Awake() {
  a = GetComponent<Animator>();
  col = GetComponent<CapsuleCollider>();
  hero = transform();
  rb = GetComponent<Rigidbody>();
  if (a) a->speed = animSpeed;
  if (!rootBone)
    Log::Info("Root Bone not assigned! -  Please assign your character's root bone to the Root Bone field");
  // Layer index 1 exists only with two or more layers.
  if (a && a->layerCount() > 1) a->SetLayerWeight(1, 1.0f);
  if (rb) {
    // Adds to the constraints already set instead of replacing them. Rotation is frozen so that
    // contacts cannot tip the capsule over; turning is done by code.
    rb->SetMass(3.0f);
    rb->SetConstraints(rb->constraints() | kFreezeRotation);
  }
  // This holds for the two layers as a whole, not just for this robot. Layer 9 is also the one
  // BaseStep treats as ground to balance on.
  Physics::IgnoreLayerCollision(8, 9, true);
  if (auto* heroCamera = GetComponent<HeroCamera>(); heroCamera && heroCamera->cam)
    cam = heroCamera->cam->gameObject();
  bones.clear();
  // Without a capsule another collider on this object is taken as the main one, so the loop below
  // does not turn it into a trigger.
  Collider* ownCollider = col.get();
  if (!ownCollider) ownCollider = GetComponent<Collider>();
  std::vector<Transform*> all = GetComponentsInChildren<Transform>(true);
  for (Transform* t : all) {
    bones.emplace_back(t);
    // Limb bodies follow the animation and limb colliders become triggers, so they do not push
    // against the world or the main capsule. The robot's own body and collider are left out, or it
    // would neither fall nor stand on anything.
    if (auto* body = t->gameObject()->GetComponent<Rigidbody>(); body && body != rb.get()) body->SetIsKinematic(true);
    if (auto* c = t->gameObject()->GetComponent<Collider>(); c && c != ownCollider) c->SetIsTrigger(true);
  }
  liftVector = Vector3(0.0f, 2.0f, 0.0f);
  FlyStart();
}

// A tap on a frame without a physics step still reaches the next step.
void HeroCtrl::Update() { buttons_.Look(); }

// Each attack fills two flags with the same held state. PressAttacks may use up doAtk1Down, while
// doAtk1 still tells the end of BaseStep whether the button is held.
void HeroCtrl::TakeButtons() {
  buttons_.Take();
  doJumpDown = buttons_.Held(kJump);
  doAtk1Down = doAtk1 = buttons_.Held(kFire);
  doAtk2Down = doAtk2 = buttons_.Held(kFire1);
  doCombat = buttons_.Pressed(kCombat);
  doWalk = buttons_.Pressed(kWalk);
  doSprint = buttons_.Pressed(kRun);
}

void HeroCtrl::FixedUpdate() {
  doLShift = Input::GetKey(KeyCode::LeftShift);
  // Left shift stops the robot from turning with the mouse; HeroCamera reads the same key to hold
  // its pitch.
  mX = doLShift ? 0.0f : Input::GetAxis("Mouse X");
  h = Input::GetAxis("Horizontal");
  v = Input::GetAxis("Vertical");
  TakeButtons();
  // The input fields are filled before this return, so HeroCamera can still read h and v on a
  // robot without an animator.
  if (!a) return;

  const float dt = StepTime();
  const float centreY = col ? col->center().y : 0.0f;
  // Triggers (water volumes, the limbs riding the animation) are not ground.
  grounded = Physics::Raycast(hero->position() + hero->up() * centreY, -hero->up(), groundHit, groundedDistance,
                              groundLayers, QueryTriggerInteraction::Ignore);
  // A miss clears the hit, so nobody later reads the ground of an earlier step.
  if (!grounded) groundHit = RaycastHit{};
  a->SetFloat("AxisY", v, setFloatDampTime, dt);
  a->SetFloat("MouseX", mX, 4.0f * setFloatDampTime, dt);
  a->SetFloat("AxisX", h, setFloatDampTime, dt);
  a->SetBool("Grounded", grounded);

  // Tested before the mode step so that death interrupts any mode; a robot already in PhysX is not
  // started again.
  if (dead_ && baseState != BaseState::PhysX) StartRagdollNow();
  switch (baseState) {
    case BaseState::Base: BaseStep(); break;
    case BaseState::Combat: CombatStep(); break;
    case BaseState::Swim: SwimStep(); break;
    case BaseState::Fly: FlyStep(); break;
    case BaseState::PhysX: PhysXStep(); break;
  }
}

void HeroCtrl::OnAnimatorMove() {
  if (baseState != BaseState::Base && baseState != BaseState::Combat) return;
  if (!a || !rb) return;
  // The step is scaled before it is trimmed, so the walls are tested against the real distance:
  // 0.1 of root motion at moveSpeed 1.5 is a step of 0.15.
  rb->SetPosition(rb->position() + KeepOutOfWalls(a->deltaPosition() * moveSpeed));
  // Normalized each time, as rounding errors would otherwise build up over many small turns.
  hero->SetRotation((hero->rotation() * a->deltaRotation()).normalized());
}

// Root motion places the body directly, which would walk the capsule into a
// wall a little every step (the solver only pushes part of it back). Probes at
// the shins, the waist and the chest take away the part of the step that would
// bring the capsule's side closer to a solid than its radius. A vault carries
// the robot over the wall in front on purpose.
Vector3 HeroCtrl::KeepOutOfWalls(Vector3 step) const {
  if (!col || st.IsTag("LedgeJump")) return step;
  Vector3 flat(step.x, 0.0f, step.z);
  const float length = flat.magnitude();
  // Avoids dividing by zero below when the step is purely vertical.
  if (length < 1e-6f) return step;
  constexpr float kSkin = 0.02f;
  const float radius = col->radius();
  const Vector3 along = flat / length;
  for (float height : {radius + 0.1f, col->center().y, col->height() - radius}) {
    const Vector3 origin = hero->position() + hero->up() * height;
    RaycastHit hit;
    // Just long enough to see a wall the capsule's side could reach: radius 0.4, skin 0.02 and a
    // step of 0.1 give 0.52.
    if (!Physics::Raycast(origin, along, hit, radius + kSkin + length, wallRunLayers, QueryTriggerInteraction::Ignore))
      continue;
    Vector3 normal(hit.normal.x, 0.0f, hit.normal.z);
    // A floor or ceiling has no sideways normal and cannot block a flat step.
    if (normal.sqrMagnitude() < 1e-6f) continue;
    normal = normal.normalized();
    // The part of the step that heads into the wall; zero or less means moving along it or away,
    // which stays free.
    const float into = -Vector3::Dot(flat, normal);
    if (into <= 0.0f) continue;
    // Free space between the capsule's side and the wall. With the centre 0.5 from the wall and
    // radius 0.4, room is 0.08; a step of 0.1 straight in loses 0.02. Negative room counts as
    // zero, which stops the approach but does not push the robot out. The next probe sees the
    // shortened step, so one wall is not subtracted twice, and the sideways part survives as a
    // slide.
    const float room = Vector3::Dot(origin - hit.point, normal) - radius - kSkin;
    if (into > room) flat += normal * (into - Mathf::Max(room, 0.0f));
  }
  return {flat.x, step.y, flat.z};
}

void HeroCtrl::Turn() { hero->Rotate(Vector3::up(), mX * rotSpeed * 0.5f * StepTime(), Space::Self); }

// Runs on the ground. While CanLand is true it keeps groundTime at zero, ready for the next time
// in the air; otherwise it sets CanLand once the count reaches 0.4.
void HeroCtrl::LandingTimer() {
  if (a->GetBool("CanLand")) {
    groundTime = 0.0f;
  } else {
    groundTime += StepTime();
    if (groundTime >= 0.4f) a->SetBool("CanLand", true);
  }
}

// Counts on in the same groundTime: CanLand is false for the first 0.2 seconds in the air, then
// true, and the count stops just past 0.3. After a hop of 0.1 seconds LandingTimer therefore needs
// about 0.3 more on the ground.
void HeroCtrl::AirTimer() {
  if (groundTime <= 0.3f) {
    groundTime += StepTime();
    a->SetBool("CanLand", groundTime >= 0.2f);
  }
}

// Attack 1 goes first, but when its state is already playing a press of attack 2 still gets
// through. Either one ends walking and sprinting.
void HeroCtrl::PressAttacks(bool inAttack1, bool inAttack2) {
  Animator* anim = a.get();
  if (doAtk1Down && !inAttack1) {
    doAtk1Down = false;
    anim->SetBool("Attack1", true);
    anim->SetBool("Walking", false);
    anim->SetBool("Sprinting", false);
  } else if (doAtk2Down && !inAttack2) {
    anim->SetBool("Attack2", true);
    anim->SetBool("Walking", false);
    anim->SetBool("Sprinting", false);
  }
}

// Toggles against the state that is playing, not the bool. Switching one on switches the other
// off, and walk wins when both are pressed.
void HeroCtrl::ToggleWalkAndSprint(bool walking, bool sprinting) {
  Animator* anim = a.get();
  if (doWalk) {
    anim->SetBool("Walking", !walking);
    if (!walking) anim->SetBool("Sprinting", false);
  } else if (doSprint) {
    anim->SetBool("Sprinting", !sprinting);
    if (!sprinting) anim->SetBool("Walking", false);
  }
}

void HeroCtrl::BaseStep() {
  if (doCombat && canDrawHolster) {
    // Without a weapon the press ends the whole step, including the refresh of st.
    if (weaponState == WeaponState::None) return;
    StartDraw(false);
  } else if (isflystart) {
    if (!canFly) return;
    // isflying makes the launch happen once while isflystart stays set. The rest of this step
    // still runs on foot; FlyStep takes over at the next one.
    if (!isflying) {
      rb->useGravity = false;
      a->SetBool("Jump", true);
      rb->SetVelocity(Vector3::up() * 10.0f);
      a->SetRuntimeAnimatorController(animCtrl.fly);
      StartCoroutine(HolsterSequence());
      baseState = BaseState::Fly;
      isflying = true;
    }
  }

  // st still holds the state read in the previous step here. With startRagTime 0.4 a fall turns
  // into the ragdoll after 40 percent of its clip, outside a transition.
  if (canRagdoll) {
    if (st.IsTag("Fall") && a->enabled()) {
      if (st.normalizedTime > startRagTime && !a->IsInTransition(0)) StartRagdollNow();
    } else if (startRagdoll) {
      StartRagdollNow();
    }
  }

  st = a->GetCurrentAnimatorStateInfo(0);
  if (grounded) {
    // Jump is a held button, so these state tests keep it from launching again during the jump or
    // the landing.
    if (doJumpDown && canJump && !st.IsTag("Jump") && !st.IsTag("Land")) {
      a->SetBool("Jump", true);
      if (!st.IsTag("LedgeJump")) rb->SetVelocity(hero->up() * jumpHeight);
    }
    // Drops sideways speed, since root motion does the travelling, but keeps y so that the jump
    // set just above and gravity still work.
    if (!rb->isKinematic()) rb->SetVelocity(Vector3(0.0f, rb->velocity().y, 0.0f));
    // HeroCamera clears canRotate while the robot stands idle, so the mouse then moves only the
    // camera.
    if (canRotate && !doLShift) Turn();
    if (weaponState != WeaponState::None) PressAttacks(st.IsName("PunchCombo.Punch1"), st.IsName("KickCombo.Kick1"));
    ToggleWalkAndSprint(st.IsName("WalkTree.TreeW"), st.IsName("SprintTree.TreeS"));
    WallGroundCheck();
    const Collider* ground = groundHit.collider.get();
    a->SetBool("Balancing", ground && ground->gameObject()->layer == 9);
    LandingTimer();
  } else {
    AirTimer();
    if (canRotate) Turn();
    WallRunCheck();
  }

  // The bools below are taken back only in a settled state, not halfway through a blend.
  if (a->IsInTransition(0)) return;
  if (st.IsTag("Jump") || st.IsTag("LedgeJump")) {
    a->SetBool("Jump", false);
  } else if (st.IsTag("StandUp")) {
    a->SetInteger("RandomM", 3);
    a->SetBool("StandUp", false);
  }
  const bool punch1to4 = st.IsName("PunchCombo.Punch1") || st.IsName("PunchCombo.Punch2") ||
                         st.IsName("PunchCombo.Punch3") || st.IsName("PunchCombo.Punch4");
  // Letting go of fire after 70 percent of a punch ends the combo. Punch5 ends it even with fire
  // held: this comes after PressAttacks, so it overrides the bool set there in the same step.
  if ((punch1to4 && st.normalizedTime > 0.7f && !doAtk1) || st.IsName("PunchCombo.Punch5"))
    a->SetBool("Attack1", false);
  if ((st.IsName("KickCombo.Kick1") && st.normalizedTime > 0.7f && !doAtk2) || st.IsName("KickCombo.Kick2"))
    a->SetBool("Attack2", false);
  // Touching the ground ends a wall run in whichever direction it went, so all three bools are
  // cleared.
  if (st.IsTag("WallRun") && grounded) {
    a->SetBool("WallRunL", false);
    a->SetBool("WallRunR", false);
    a->SetBool("WallRunUp", false);
  }
}

// grounded is listed both as a field and through its getter, dead only through its getter.
// buttons_, pendingDraw_ and restTime_ are not listed.
void HeroCtrl::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("groundLayers", groundLayers);
  d.Field("wallRunLayers", wallRunLayers);
  d.Field("canRotate", canRotate);
  d.Field("rotSpeed", rotSpeed);
  d.Field("baseDrag", baseDrag);
  d.Field("animSpeed", animSpeed);
  d.Field("moveSpeed", moveSpeed);
  d.Field("canJump", canJump);
  d.Field("jumpHeight", jumpHeight);
  d.Field("groundedDistance", groundedDistance);
  d.Field("setFloatDampTime", setFloatDampTime);
  d.Field("canWallRun", canWallRun);
  d.Field("baseState", baseState);
  d.Field("weaponState", weaponState);
  d.Field("weapons", weapons);
  d.Field("animCtrl", animCtrl);
  d.Field("canSwim", canSwim);
  d.Field("swimSpeed", swimSpeed);
  d.Field("diveRotSpeed", diveRotSpeed);
  d.Field("waterDrag", waterDrag);
  d.Field("offsetToSurf", offsetToSurf);
  d.Field("liftVector", liftVector);
  d.Field("canFly", canFly);
  d.Field("flySpeed", flySpeed);
  d.Field("flyRotSpeed", flyRotSpeed);
  d.Field("flyDrag", flyDrag);
  d.Field("canRagdoll", canRagdoll);
  d.Field("startRagTime", startRagTime);
  d.Field("endRagForce", endRagForce);
  d.Field("startRagdoll", startRagdoll);
  d.Field("endRagdoll", endRagdoll);
  d.Field("useIdleFeetPlacement", useIdleFeetPlacement);
  d.Field("rootBone", rootBone);
  d.Field("isflystart", isflystart);
  d.Field("isflyend", isflyend);
  d.Field("isflying", isflying);
  d.Field("isflingover", isflingover);
  d.Field("camDog", camDog);
  d.Field("miniMapCam", miniMapCam);
  d.Field("h", h);
  d.Field("v", v);
  d.Field("mX", mX);
  d.Field("grounded", grounded);
  d.Property("Grounded", &HeroCtrl::Grounded);
  d.Field("a", a);
  d.Field("hero", hero);
  d.Field("rb", rb);
  d.Field("col", col);
  d.Field("groundHit", groundHit);
  d.Field("canDrawHolster", canDrawHolster);
  d.Field("doJumpDown", doJumpDown);
  d.Field("doAtk1Down", doAtk1Down);
  d.Field("doAtk1", doAtk1);
  d.Field("doAtk2Down", doAtk2Down);
  d.Field("doAtk2", doAtk2);
  d.Field("doCombat", doCombat);
  d.Field("doWalk", doWalk);
  d.Field("doSprint", doSprint);
  d.Field("doLShift", doLShift);
  d.Field("st", st);
  d.Field("cam", cam);
  d.Field("bones", bones);
  d.Field("groundTime", groundTime);
  d.Field("distY", distY);
  d.Field("curAngle", curAngle);
  d.Field("counter", counter);
  d.Operation("FlyStart", &HeroCtrl::FlyStart);
  d.Operation("flyend", &HeroCtrl::flyend);
  d.Operation("Die", &HeroCtrl::Die);
  d.Property("dead", &HeroCtrl::dead);
  d.Operation("WingsOff", &HeroCtrl::WingsOff);
  d.Operation("PunchChange", &HeroCtrl::PunchChange);
  d.Operation("GetRifle", &HeroCtrl::GetRifle);
  d.Operation("BackRifle", &HeroCtrl::BackRifle);
  d.Operation("DogAttack1", &HeroCtrl::DogAttack1);
  d.Operation("DogAttack2", &HeroCtrl::DogAttack2);
  d.Operation("Creep", &HeroCtrl::Creep);
}

}  // namespace ironshift
