#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/physics.h"
#include "game/hero/hero_ctrl.h"

namespace ironshift {

// The look input of one frame.
struct CamInput {
  float mX = 0.0f;
  float mY = 0.0f;
  float mSW = 0.0f;
  bool doFPS = false;
  bool do3rdP = false;
  bool doOrbit = false;
  bool doLShift = false;

  void Describe(Describer& d) {
    d.Field("mX", mX);
    d.Field("mY", mY);
    d.Field("mSW", mSW);
    d.Field("doFPS", doFPS);
    d.Field("do3rdP", do3rdP);
    d.Field("doOrbit", doOrbit);
    d.Field("doLShift", doLShift);
  }
};

// The robot's own camera rig: after every frame it places the camera object
// behind the robot (third person), around it (orbit) or at its head (first
// person), pulls in when geometry blocks the view and zooms on the scroll axis.
class HeroCamera : public Behaviour {
 public:
  enum class CameraState : int32_t { FirstPerson = 0, ThirdPerson = 1, Orbit = 2 };

  int32_t collisionLayers = Physics::AllLayers;
  float heroHeight = 2.0f;
  float heroDistance = 5.0f;
  float minDistance = 2.0f;
  float maxDistance = 10.0f;
  int zoomRate = 200;
  float zoomDampening = 5.0f;
  float xSpeed = 200.0f;
  float ySpeed = 200.0f;
  bool invertMouseY = false;
  float rotationDampening = 3.0f;
  float offsetFromWall = 0.1f;
  // How far right of the robot the camera looks past it, so the middle of
  // the screen (the cross-hair) falls beside the robot, on what it faces.
  float shoulderOffset = 0.0f;
  float fpsCamDist = -0.15f;
  bool useIdleOrbit = true;
  CameraState camState = CameraState::ThirdPerson;
  Ref<Transform> cam;
  Ref<Transform> hero;
  Ref<Transform> headBone;
  int minAngleY = -50;
  int maxAngleY = 60;
  float xAngl = 0.0f;
  float yAngl = 0.0f;
  float curDist = 0.0f;
  float desDist = 0.0f;
  float finalDist = 0.0f;
  Ref<HeroCtrl> hCtrl;
  CamInput camInput;

  void Start() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  // How much of the shoulder offset there is room for beside the robot (a
  // wall at its right takes it in), eased back out when the wall is past.
  void ShoulderRoom(const Quaternion& rot);
  float shoulder_ = 0.0f;
  void IdleOrbit();
  void Zoom();
  Vector3 Placement(const Quaternion& rot, float d) const;
  void BlockingTest(const Quaternion& rot, bool thirdPerson);
  void OrbitingView(bool thirdPerson);
  void FirstPersonView();
  void SetFieldOfView(float fov);
};

inline const std::vector<std::string>& EnumNamesOf(HeroCamera::CameraState) {
  static const std::vector<std::string> names{"FirstPerson", "ThirdPerson", "Orbit"};
  return names;
}

}  // namespace ironshift
