#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/level/level_manager.h"

namespace ironshift {

namespace {

// The switch blocks the next one a little longer than its effect plays, so
// the new form is always in place before another press counts.
constexpr float kSwitchBlockSeconds = 3.0f;
constexpr float kEffectSeconds = 2.5f;
constexpr float kLandingProbe = 1000.0f;

void EnableButton(const Ref<Button>& button, bool on) {
  if (button) button->SetEnabled(on);
}

void PlaceAtRest(GameObject* form, const Vector3& position, const Quaternion& rotation) {
  form->transform()->SetPositionAndRotation(position, rotation);
  // A form left while moving must not come back with its old speed.
  if (Rigidbody* body = form->GetComponent<Rigidbody>(); body && !body->isKinematic()) {
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
  }
}

}  // namespace

void LevelManager::Transform(Button* TransformButton) {
  if (!istransformAvailable) return;
  // Read first: with no form to leave, nothing is blocked or disabled.
  ironshift::Transform* from = PlayerMain->transform();
  const Vector3 location = from->position();
  const Quaternion rotation = from->rotation();
  StartCoroutine(AvailableTransform(kSwitchBlockSeconds));
  if (TransformButton) TransformButton->SetEnabled(false);
  CrossHire->SetActive(false);
  StartCoroutine(SpawnHero(location, rotation, Ref<Button>(TransformButton)));
}

void LevelManager::TransformToCar(Button* TransformButton) {
  if (!istransformAvailable) return;
  ironshift::Transform* from = PlayerMain->transform();
  const Vector3 location = from->position();
  const Quaternion rotation = from->rotation();
  StartCoroutine(AvailableTransform(kSwitchBlockSeconds));
  if (TransformButton) TransformButton->SetEnabled(false);
  StartCoroutine(SpawnCar(location, rotation, Ref<Button>(TransformButton)));
}

Coroutine LevelManager::AvailableTransform(float time) {
  istransformAvailable = false;
  co_await WaitForSeconds{time};
  istransformAvailable = true;
}

Coroutine LevelManager::SpawnHero(Vector3 Location, Quaternion Rotation, Ref<Button> TransformButton) {
  if (Transformed) formBeforeDragon = PlayerMain;
  transformer->SetActive(true);
  PlayerMain->SetActive(false);
  if (!Transformed) {
    transform_anim->SetRuntimeAnimatorController(transAnim1);
    transformer->transform()->SetPositionAndRotation(Location, Rotation);
    DragonCamera->SetActive(false);
  } else {
    tocarBtn->SetActive(false);
    transform_anim->SetRuntimeAnimatorController(transAnim2);
    transformer->transform()->SetPositionAndRotation(Location, Rotation);
  }
  co_await WaitForSeconds{kEffectSeconds};

  if (Transformed) {
    transformer->SetActive(false);
    PlayerMain = Players[0];
    RobotCamera->SetActive(false);
    PlayerMain->SetActive(true);
    DragonFireButton->SetActive(true);
    RobotFireButton->SetActive(false);
    DragonCamera->transform()->SetPosition(RobotCamera->transform()->position());
    DragonCamera->SetActive(true);
    MiniMap->SetTarget(DragonCamera.get());
    RobotControls->SetActive(true);
    powerButtons->SetActive(false);
    Transformed = false;
    // The dragon starts on the street, whatever the robot stood on.
    PlaceAtRest(PlayerMain.get(), Vector3(Location.x, 0.0f, Location.z), Rotation);
  } else if (GameObject* other = formBeforeDragon.get(); other && other != Players[1].get()) {
    // Back to a form other than the robot (the mech): it brings its own
    // camera and buttons; the robot's stay away, and so does the car switch.
    transformer->SetActive(false);
    PlayerMain = other;
    PlaceAtRest(other, Vector3(Location.x, 0.0f, Location.z), Rotation);
    CrossHire->SetActive(true);
    DragonFireButton->SetActive(false);
    other->SetActive(true);
    MiniMap->SetTarget(other);
    Transformed = true;
  } else {
    transformer->SetActive(false);
    tocarBtn->SetActive(true);
    PlayerMain = Players[1];
    // The robot lands on whatever is under the dragon: ground, roof or object.
    // A trigger volume (a hint, the water) is none of these.
    RaycastHit hit;
    if (Physics::Raycast(Location, Vector3::down(), hit, kLandingProbe, Physics::DefaultRaycastLayers,
                         QueryTriggerInteraction::Ignore))
      Location = hit.point;
    PlaceAtRest(PlayerMain.get(), Location, Rotation);
    CrossHire->SetActive(true);
    PlayerMain->SetActive(true);
    RobotCamera->transform()->SetPosition(DragonCamera->transform()->position());
    powerButtons->SetActive(true);
    DragonFireButton->SetActive(false);
    RobotFireButton->SetActive(true);
    MiniMap->SetTarget(PlayerMain.get());
    Transformed = true;
    RobotCamera->SetActive(true);
  }
  EnableButton(TransformButton, true);
}

Coroutine LevelManager::SpawnCar(Vector3 Location, Quaternion Rotation, Ref<Button> TransformButton) {
  transformerCar->SetActive(true);
  PlayerMain->SetActive(false);
  if (!TransformedCar) {
    torobotBtn->SetActive(false);
    transform_anim2->SetRuntimeAnimatorController(transAnim3);
    transformerCar->transform()->SetPositionAndRotation(Location, Rotation);
  } else {
    transform_anim2->SetRuntimeAnimatorController(transAnim4);
    transformerCar->transform()->SetPositionAndRotation(Location, Rotation);
    robotCarCamera->SetActive(false);
    robotCarControls->SetActive(false);
  }
  co_await WaitForSeconds{kEffectSeconds};

  if (!TransformedCar) {
    transformerCar->SetActive(false);
    PlayerMain = playerCar;
    PlaceAtRest(PlayerMain.get(), Location, Rotation);
    PlayerMain->SetActive(true);
    DragonCamera->SetActive(false);
    robotCarCamera->transform()->SetPosition(RobotCamera->transform()->position());
    RobotCamera->SetActive(false);
    robotCarControls->SetActive(true);
    carShooting->SetActive(true);
    RobotControls->SetActive(false);
    MiniMap->SetTarget(PlayerMain.get());
    TransformedCar = true;
    robotCarCamera->SetActive(true);
  } else {
    transformerCar->SetActive(false);
    PlayerMain = Players[1];
    PlayerMain->SetActive(true);
    torobotBtn->SetActive(true);
    RobotCamera->transform()->SetPosition(DragonCamera->transform()->position());
    RobotCamera->SetActive(true);
    carShooting->SetActive(false);
    TransformedCar = false;
    RobotControls->SetActive(true);
    powerButtons->SetActive(true);
    MiniMap->SetTarget(RobotCamera.get());
    // Where the car stopped, facing the way the robot faced before it drove.
    PlayerMain->transform()->SetPosition(Location);
  }
  EnableButton(TransformButton, true);
}

}  // namespace ironshift
