/*
 * Shows attack effects when animation events call for them, opens a short damage window, and
 * hides, removes or spins effect objects. ActivateEffect enables a sphere collider and starts a
 * coroutine that disables it again. WindowDamage is not called by it: it watches the enabled state
 * of the collider on its own object and keeps a list of what it has struck during the current
 * opening. The small timed classes let effects end by themselves, either hidden for reuse or
 * destroyed.
 */
#include "game/effects/effect_events.h"

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/layers.h"
#include "game/weapons/hit_resolution.h"

namespace ironshift {

// Starts from a clean state, so an effect still showing when this object was switched off does not
// reappear with it.
void Vexa_EffectEvent::OnEnable() {
  if (AdditionalEffect) AdditionalEffect->SetActive(false);
  if (CharacterEffect) CharacterEffect->SetActive(false);
  if (CharacterEffect2) CharacterEffect2->SetActive(false);
}

void Vexa_EffectEvent::ActivateEffect() {
  Log::Error("Activate Effect");
  // Without an Effect the damage window stays shut too, since it is opened further down. With one,
  // AttachPoint must be set.
  if (!Effect) return;
  GameObject* clone = Instantiate(Effect.get());
  clone->transform()->SetPosition(AttachPoint->position());
  // Switched on only after it has been moved, so an inactive template's clone starts up at the
  // attach point.
  clone->SetActive(true);
  if (SphereCollider* window = Window()) window->SetEnabled(true);
  StartCoroutine(CloseDamageWindow());
}

SphereCollider* Vexa_EffectEvent::Window() const {
  if (SphereCollider* named = damageWindow.get()) return named;
  return GetComponent<SphereCollider>();
}

Coroutine Vexa_EffectEvent::CloseDamageWindow() {
  co_await WaitForSecondsRealtime{kDamageWindowSeconds};
  // The collider is looked up again after the wait, because it may have gone in the meantime.
  if (SphereCollider* window = Window()) window->SetEnabled(false);
}

void Vexa_EffectEvent::ActivateFlyingEffect() {
  if (!FlyingEffectTemplate) return;
  GameObject* clone = Instantiate(FlyingEffectTemplate.get());
  clone->transform()->SetPosition(AttachPoint->position() + Vector3::up() * kFlyingEffectRise);
  clone->SetActive(true);
}

void Vexa_EffectEvent::ActivateAdditionalEffect() {
  // Shows the object itself, not a clone, so a call while it is already on does not restart it. It
  // has to be hidden first, for example by a TimedHide on it.
  if (AdditionalEffect) AdditionalEffect->SetActive(true);
}

void Vexa_EffectEvent::ActivateCharacterEffect() {
  Log::Error("Activate character Effect");
  if (CharacterEffect) CharacterEffect->SetActive(true);
}

void Vexa_EffectEvent::ActivateCharacterEffect2() {
  if (CharacterEffect2) CharacterEffect2->SetActive(true);
}

void Vexa_EffectEvent::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("CharacterEffect", CharacterEffect);
  d.Field("CharacterAttachPoint", CharacterAttachPoint);
  d.Field("CharacterEffect2", CharacterEffect2);
  d.Field("CharacterAttachPoint2", CharacterAttachPoint2);
  d.Field("Effect", Effect);
  d.Field("AttachPoint", AttachPoint);
  d.Field("AdditionalEffect", AdditionalEffect);
  d.Field("AdditionalEffectAttachPoint", AdditionalEffectAttachPoint);
  d.Field("FlyingEffectTemplate", FlyingEffectTemplate);
  d.Field("Sprint", Sprint);
  d.Field("damageWindow", damageWindow);
  d.Operation("ActivateEffect", &Vexa_EffectEvent::ActivateEffect);
  d.Operation("ActivateFlyingEffect", &Vexa_EffectEvent::ActivateFlyingEffect);
  d.Operation("ActivateAdditionalEffect", &Vexa_EffectEvent::ActivateAdditionalEffect);
  d.Operation("ActivateCharacterEffect", &Vexa_EffectEvent::ActivateCharacterEffect);
  d.Operation("ActivateCharacterEffect2", &Vexa_EffectEvent::ActivateCharacterEffect2);
}

void WindowDamage::Awake() {
  if (gameObject()->layer == GameLayers::kPowerMove) GameLayers::PowerMoveMeetsOnlyHitVolumes();
}

void WindowDamage::FixedUpdate() {
  const Collider* window = GetComponent<Collider>();
  const bool open = window && window->enabled();
  // Only the change from closed to open empties the list. Clearing it on every step while open
  // would let a volume that leaves and comes back be hurt again.
  if (open && !wasOpen_) struck_.clear();
  wasOpen_ = open;
}

void WindowDamage::OnTriggerEnter(Collider* other) {
  if (!other || other->gameObject()->layer != GameLayers::kEnemyHitVolume) return;
  // Hits are remembered by collider. With damage 40, a volume that enters twice in one opening
  // loses 40, and another 40 only in a later opening.
  for (const Ref<Collider>& c : struck_)
    if (c.get() == other) return;
  struck_.emplace_back(other);
  DamageByTag(other->gameObject(), damage);
}

void WindowDamage::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("damage", damage);
  d.Property<int>("struck", [this] { return static_cast<int>(struck_.size()); });
}

void Rotator::Update() { transform()->Rotate(kDegreesPerSecond * Time::deltaTime, Space::Self); }

void ChangeBoolASB::OnStateExit(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {
  (void)stateInfo, (void)layerIndex;
  animator.SetBool(parameter, state);
}

void ChangeBoolASB::Describe(Describer& d) {
  d.Field("parameter", parameter);
  d.Field("state", state);
}

// Started from OnEnable, not Start, so that each new showing gets its own countdown.
void TimedHide::OnEnable() { StartCoroutine(HideLater()); }

Coroutine TimedHide::HideLater() {
  // Counts game time, unlike the damage window's real-time wait, so a pause prolongs the showing.
  co_await WaitForSeconds{lifetime};
  gameObject()->SetActive(false);
}

void TimedHide::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("lifetime", lifetime);
}

void TimedDestroy::Start() { Destroy(gameObject(), lifetime); }

void TimedDestroy::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("lifetime", lifetime);
}

void DestroyBelow::Update() {
  // Compares world height, and strictly: at exactly the limit the object stays.
  if (transform()->position().y < height) Destroy(gameObject());
}

void DestroyBelow::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("height", height);
}

}  // namespace ironshift
