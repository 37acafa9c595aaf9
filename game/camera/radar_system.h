#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/render/texture.h"

namespace ironshift {

IRONSHIFT_ENUM(AlignmentOfRadar, None, LeftTop, RightTop, LeftBot, RightBot, MiddleTop, MiddleBot);

// The square radar overlay: markers of tagged objects around the player, a
// compass at the centre and a turning sweep, drawn in the GUI pass.
class RadarSystem : public Behaviour {
 public:
  Vector2 inposition;
  float Size = 400.0f;
  float Distance = 100.0f;
  std::vector<std::shared_ptr<Texture2D>> Navtexture;
  std::shared_ptr<Texture2D> Friend;
  std::vector<std::string> EnemyTag;
  std::shared_ptr<Texture2D> NavCompass;
  std::shared_ptr<Texture2D> radarRotate;
  std::shared_ptr<Texture2D> NavBG;
  Vector2 PositionOffset;
  AlignmentOfRadar PositionAlignment = AlignmentOfRadar::None;
  float Scale = 1.0f;
  float ScaleIndicator = 1.0f;
  bool MapRotation = false;
  Ref<GameObject> Player;
  bool Show = true;
  Color ColorMult = Color::white();

  static inline int32_t rotationAngle = 0;

  static constexpr float kReferenceWidth = 960.0f;
  static constexpr float kReferenceHeight = 640.0f;
  static constexpr float kOffsetY = 163.52f;

  void Start() override;
  void Update() override;
  void OnGUI() override;

  // World position to radar pixels, the player at the centre, north up.
  Vector2 ConvertToNavPosition(Vector3 pos) const;
  void DrawNav(const std::vector<GameObject*>& enemylists, const Texture2D* navtexture) const;

  void Describe(Describer& d) override;
};

// A 3D arrow that points the player at the current objective spot.
class Pointer : public Behaviour {
 public:
  Ref<Transform> ToLookAt;

  void Update() override;
  void OnTriggerEnter(Collider* other) override;

  void Describe(Describer& d) override;
};

}  // namespace ironshift
