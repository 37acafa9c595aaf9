/*
 * Switches the view object on and off with this component, and does nothing when view is empty.
 */
#include "content/forms/form_camera.h"

namespace ironshift {

void FormCamera::OnEnable() {
  if (GameObject* v = view.get()) v->SetActive(true);
}

void FormCamera::OnDisable() {
  if (GameObject* v = view.get()) v->SetActive(false);
}

void FormCamera::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("view", view);
}

}  // namespace ironshift
