/*
 * Hands the screen to a free camera and gives it back. SetFlying does the switching both ways: it
 * saves the camera's depth and enabled flag and the cursor state, and restores them on the way
 * out. Update polls the toggle key, then turns mouse and keys into yaw, pitch and position while
 * flying. OnDisable takes the same exit, so a component switched off in flight still gives the
 * cursor back.
 */
#include "content/city/debug_camera.h"

#include <algorithm>

#include "content/city/city.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace ironshift {

void DebugFlyCamera::SetFlying(bool on) {
  // A repeated switch-on must stop here, or it would save the locked cursor as the state to
  // restore.
  if (on == flying_) return;
  Camera* view = GetComponent<Camera>();
  if (on && !view) return;
  flying_ = on;
  if (on) {
    // Start from the view on screen: the top camera drawing to the screen.
    const Camera* shown = nullptr;
    // The last match wins, so the pick rests on the order of this list.
    for (const Camera* c : Camera::allCameras())
      if (c != view && !c->targetTexture) shown = c;
    viewWasEnabled_ = view->enabled();
    viewDepth_ = view->depth;
    if (shown) {
      transform()->SetPositionAndRotation(shown->transform()->position(), shown->transform()->rotation());
      view->depth = shown->depth + 1.0f;
    }
    view->SetEnabled(true);
    const Vector3 e = transform()->eulerAngles();
    yaw_ = e.y;
    // Brings the angle into -180 to 180: a pitch read as 350 becomes -10, where the clamp in
    // Update would otherwise make it 89.
    pitch_ = Mathf::DeltaAngle(0.0f, e.x);
    savedLock_ = Cursor::lockState;
    savedVisible_ = Cursor::visible;
    Cursor::lockState = CursorLockMode::Locked;
    Cursor::visible = false;
  } else {
    Cursor::lockState = savedLock_;
    Cursor::visible = savedVisible_;
    if (view) {
      view->depth = viewDepth_;
      view->SetEnabled(viewWasEnabled_);
    }
  }
}

void DebugFlyCamera::Update() {
  if (Input::GetKeyDown(toggleKey)) SetFlying(!flying_);
  if (!flying_) return;
  // Its camera switched off by something else ends the flight.
  if (const Camera* view = GetComponent<Camera>(); !view || !view->enabled()) {
    SetFlying(false);
    return;
  }
  const Vector2 look = Input::System().mouseDelta();
  yaw_ += look.x * lookSensitivity;
  pitch_ = Mathf::Clamp(pitch_ - look.y * lookSensitivity, -89.0f, 89.0f);
  transform()->SetRotation(Quaternion::Euler(pitch_, yaw_, 0.0f));
  Vector3 move;
  if (Input::GetKey(KeyCode::W) || Input::GetKey(KeyCode::UpArrow)) move = move + transform()->forward();
  if (Input::GetKey(KeyCode::S) || Input::GetKey(KeyCode::DownArrow)) move = move - transform()->forward();
  if (Input::GetKey(KeyCode::D) || Input::GetKey(KeyCode::RightArrow)) move = move + transform()->right();
  if (Input::GetKey(KeyCode::A) || Input::GetKey(KeyCode::LeftArrow)) move = move - transform()->right();
  if (Input::GetKey(KeyCode::E)) move = move + Vector3::up();
  if (Input::GetKey(KeyCode::Q)) move = move - Vector3::up();
  const bool fast = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  const float step = speed * (fast ? fastMultiplier : 1.0f) * Time::unscaledDeltaTime;
  // Opposite keys cancel to zero and leave the camera still; normalizing keeps a diagonal such as
  // W and D from being faster than one key.
  if (move.sqrMagnitude() > 0) {
    Vector3 to = transform()->position() + move.normalized() * step;
    to.y = std::max(to.y, CityPlan::kKillHeight);
    transform()->SetPosition(to);
  }
}

void DebugFlyCamera::OnDisable() { SetFlying(false); }

void DebugFlyCamera::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("speed", speed);
  d.Field("fastMultiplier", fastMultiplier);
  d.Field("lookSensitivity", lookSensitivity);
  d.Property("flying", &DebugFlyCamera::flying, &DebugFlyCamera::SetFlying);
}

}  // namespace ironshift
