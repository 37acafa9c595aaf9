/*
 * Draws and holsters the hero's weapon, runs the combat step and sets the animator's bools for
 * jumps, attacks and wall runs. StartDraw and HolsterSequence look up the weapon's kit and pass it
 * to DrawSequence, which swaps the hand and holster models after a delay. pendingDraw_ records
 * what that sequence still has to do, so FinishCutDraw can complete it at once on disable.
 * canDrawHolster is false meanwhile, which keeps CombatStep from starting a second sequence.
 */
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {

namespace {

struct WeaponKit {
  const char* boolName;
  float drawTime;
  float putAwayTime;
  Ref<GameObject> hand;
  Ref<GameObject> holster;
};

// Returns false for None and leaves out untouched, so callers must test the result before using
// the kit.
bool KitOf(WeaponState state, const Weapons& w, WeaponKit& out) {
  switch (state) {
    case WeaponState::Sword: out = {"Sword", 0.3f, 0.3f, w.sword_Hand, w.sword_Holster}; return true;
    case WeaponState::Bow: out = {"Bow", 0.3f, 0.6f, w.bow_Hand, w.bow_Holster}; return true;
    case WeaponState::Rifle: out = {"Rifle", 0.3f, 0.9f, w.rifle_Hand, w.rifle_Holster}; return true;
    case WeaponState::Pistol: out = {"Pistol", 0.2f, 0.6f, w.pistol_Hand, w.pistol_Holster}; return true;
    case WeaponState::None: break;
  }
  return false;
}

// A model may be built of several parts; all of them show or hide together.
void ShowModel(const Ref<GameObject>& model, bool show) {
  for (Renderer* r : Require(model.get(), "weapon model not assigned")->GetComponentsInChildren<Renderer>(true))
    r->enabled = show;
}

}  // namespace

bool HeroCtrl::StartDraw(bool putAway) {
  WeaponKit kit;
  if (!KitOf(weaponState, weapons, kit)) return false;
  if (putAway) {
    // The first model passed is the one to show: the holster's when putting away, the hand's when
    // drawing.
    StartCoroutine(DrawSequence(kit.putAwayTime, kit.holster, kit.hand));
    a->SetBool(kit.boolName, false);
    baseState = BaseState::Base;
  } else {
    StartCoroutine(DrawSequence(kit.drawTime, kit.hand, kit.holster));
    a->SetBool(kit.boolName, true);
    baseState = BaseState::Combat;
  }
  return true;
}

// Blocks the combat button for the delay plus two seconds: 0.9 + 2.0 = 2.9 s when the rifle is put
// away. Given a holsterBool, it ends with pendingDraw_ still running, because the caller has yet
// to clear that bool.
Coroutine HeroCtrl::DrawSequence(float s, Ref<GameObject> on, Ref<GameObject> off, const char* holsterBool) {
  canDrawHolster = false;
  pendingDraw_ = {true, on, off, holsterBool};
  co_await WaitForSeconds{s};
  ShowModel(on, true);
  ShowModel(off, false);
  // The swap is done, so a cut from here on must not repeat it; only the bool and canDrawHolster
  // remain to be settled.
  pendingDraw_.on = pendingDraw_.off = Ref<GameObject>();
  co_await WaitForSeconds{2.0f};
  canDrawHolster = true;
  if (!pendingDraw_.clearBool) pendingDraw_ = {};
}

Coroutine HeroCtrl::HolsterSequence() {
  WeaponKit kit;
  if (!KitOf(weaponState, weapons, kit)) co_return;
  // The bool stays set until the whole sequence is over, 2.3 s for the sword, whereas StartDraw
  // clears it at once.
  co_await DrawSequence(kit.putAwayTime, kit.holster, kit.hand, kit.boolName);
  if (a) a->SetBool(kit.boolName, false);
  pendingDraw_ = {};
}

void HeroCtrl::OnDisable() { FinishCutDraw(); }

// The models end as the sequence would have left them, the weapon's bool is
// cleared if a holster was under way, and the combat button answers again.
void HeroCtrl::FinishCutDraw() {
  if (!pendingDraw_.running) return;
  if (pendingDraw_.on) ShowModel(pendingDraw_.on, true);
  if (pendingDraw_.off) ShowModel(pendingDraw_.off, false);
  if (pendingDraw_.clearBool && a) a->SetBool(pendingDraw_.clearBool, false);
  canDrawHolster = true;
  pendingDraw_ = {};
}

void HeroCtrl::CombatStep() {
  if (doCombat && canDrawHolster) {
    if (weaponState == WeaponState::None) return;
    StartDraw(true);
  }
  st = a->GetCurrentAnimatorStateInfo(0);
  if (grounded) {
    if (doJumpDown && !st.IsTag("Jump") && !st.IsTag("Land")) {
      a->SetBool("Jump", true);
      rb->SetVelocity(hero->up() * jumpHeight);
    }
    // Drops sideways speed but keeps the vertical part, so a jump started just above survives.
    if (!rb->isKinematic()) rb->SetVelocity(Vector3(0.0f, rb->velocity().y, 0.0f));
    if (canRotate && !doLShift) Turn();
    PressAttacks(st.IsTag("Attack1"), st.IsTag("Attack2"));
    ToggleWalkAndSprint(st.IsTag("WalkTree"), st.IsTag("SprintTree"));
    WallGroundCheck();
    LandingTimer();
  } else {
    AirTimer();
    if (canRotate) Turn();
    WallRunCheck();
  }

  // During a blend no bool is cleared; that waits for a later step that finds layer 0 settled.
  if (a->IsInTransition(0)) return;
  if (st.IsTag("Jump") || st.IsTag("LedgeJump")) a->SetBool("Jump", false);
  if (st.IsTag("Shoot") && !doAtk1) a->SetBool("Attack1", false);
  // Slashes 1 and 2 drop the attack bool only past 40% of the clip and with doAtk1 false: at 0.5
  // with doAtk1 still true it stays set and the combo can go on. Slash 2.5 drops it regardless.
  if (((st.IsName("SwordCombo_L.slash1") || st.IsName("SwordCombo_L.slash2")) && st.normalizedTime > 0.4f &&
       !doAtk1) ||
      st.IsName("SwordCombo_L.slash2.5"))
    a->SetBool("Attack1", false);
  if (((st.IsName("SwordCombo_R.slash3") || st.IsName("SwordCombo_R.slash4")) && st.normalizedTime > 0.4f &&
       !doAtk2) ||
      st.IsName("SwordCombo_R.slash5"))
    a->SetBool("Attack2", false);
  if (st.IsTag("WallRun") && grounded) {
    a->SetBool("WallRunL", false);
    a->SetBool("WallRunR", false);
    a->SetBool("WallRunUp", false);
  }
}

// With None, KitOf finds no kit, so StartDraw and HolsterSequence do nothing; models and animator
// bools stay as they are.
void HeroCtrl::PunchChange() { weaponState = WeaponState::None; }

// Switches whole objects, where ShowModel switches only their renderers, and leaves weaponState
// alone.
void HeroCtrl::GetRifle() {
  if (a) a->SetBool("Rifle", true);
  Require(weapons.rifle_Hand.get(), "rifle_Hand not assigned")->SetActive(true);
  Require(weapons.rifle_Holster.get(), "rifle_Holster not assigned")->SetActive(false);
}

void HeroCtrl::BackRifle() {
  if (a) a->SetBool("Rifle", false);
  StartCoroutine(BackRifleLater());
}

Coroutine HeroCtrl::BackRifleLater() {
  co_await WaitForSeconds{0.7f};
  Require(weapons.rifle_Hand.get(), "rifle_Hand not assigned")->SetActive(false);
  Require(weapons.rifle_Holster.get(), "rifle_Holster not assigned")->SetActive(true);
}

void HeroCtrl::DogAttack1() {
  if (a) a->SetTrigger("DogAttack1");
}
void HeroCtrl::DogAttack2() {
  if (a) a->SetTrigger("DogAttack2");
}
void HeroCtrl::Creep() {
  if (a) a->SetTrigger("Creep");
}

}  // namespace ironshift
