/*
 * Small scene behaviours that switch objects on and off on a cue: being enabled, a time running
 * out, a tagged collider crossing a trigger, or a panel closing. The timed ones start a coroutine
 * from OnEnable or Start and switch things between its waits; the others act directly in their
 * callbacks. cutscene_handler and the show list of ShowWhenClosed skip empty references, while the
 * other references are expected to be set.
 */
#include "game/frontend/cutscenes/scene_events.h"

namespace ironshift {

void cutscene_handler::OnEnable() { StartCoroutine(Play()); }

Coroutine cutscene_handler::Play() {
  // One switch for the controls and the listed groups, so that they leave and return together.
  auto show = [this](bool on) {
    if (controls) controls->SetActive(on);
    for (const Ref<GameObject>& group : alsoHidden)
      if (group) group->SetActive(on);
  };
  show(false);
  // With delay2 1, delay 2 and hold 3, object_off shows at 1 s, object_on at 3 s, and the controls
  // return at 6 s.
  co_await WaitForSeconds{delay2};
  if (object_off) object_off->SetActive(true);
  co_await WaitForSeconds{delay};
  if (object_off) object_off->SetActive(false);
  if (object_on) object_on->SetActive(true);
  // A hold of zero or less adds no wait, so the controls return in the same step that shows
  // object_on.
  if (hold > 0.0f) co_await WaitForSeconds{hold};
  show(true);
}

void cutscene_handler::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("object_off", object_off);
  d.Field("object_on", object_on);
  d.Field("controls", controls);
  d.Field("alsoHidden", alsoHidden);
  d.Field("delay", delay);
  d.Field("delay2", delay2);
  d.Field("hold", hold);
}

void cutScene_handler::OnEnable() { StartCoroutine(Play()); }

Coroutine cutScene_handler::Play() {
  co_await WaitForSeconds{timeWait};
  trans->SetActive(true);
}

void cutScene_handler::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("trans", trans);
  d.Field("timeWait", timeWait);
}

void AfterAnimation::Start() { StartCoroutine(BringIn()); }

Coroutine AfterAnimation::BringIn() {
  co_await WaitForSeconds{kDelay};
  Transform* heli = EnemyHeli->transform();
  // Done before the helicopter is shown, so that it does not appear at its old place first. Only
  // the child is moved; EnemyHeli keeps its own transform.
  if (heli->childCount() > 0) heli->GetChild(0)->SetPositionAndRotation(transform()->position(), transform()->rotation());
  EnemyHeli->SetActive(true);
  TransformToCarButton->SetActive(false);
  TransformToHeliButton->SetActive(true);
  // Comes last because this object is the one running the coroutine.
  gameObject()->SetActive(false);
}

void AfterAnimation::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("TransformToHeliButton", TransformToHeliButton);
  d.Field("TransformToCarButton", TransformToCarButton);
  d.Field("EnemyHeli", EnemyHeli);
}

void detector::OnTriggerEnter(Collider* other) {
  if (other->gameObject()->CompareTag("Player")) transform_button->SetActive(false);
}

void detector::OnTriggerExit(Collider* other) {
  if (other->gameObject()->CompareTag("Player")) transform_button->SetActive(true);
}

void detector::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("transform_button", transform_button);
}

void control_enabler::OnEnable() { cat_Attack->SetActive(true); }

void control_enabler::OnDisable() { cat_Attack->SetActive(false); }

void control_enabler::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("cat_Attack", cat_Attack);
}

void ShowWhenClosed::Update() {
  if (panel->activeInHierarchy()) return;
  for (const Ref<GameObject>& go : show)
    if (go) go->SetActive(true);
  // Stops further updates, so objects that are hidden again later are not forced back on.
  SetEnabled(false);
}

void ShowWhenClosed::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("panel", panel);
  d.Field("show", show);
}

}  // namespace ironshift
