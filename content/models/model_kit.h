#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace ironshift {

// What the low-poly models are made of: flat-shaded shapes gathered into one
// mesh per moving part, in the style of the robot (plain forms, a dark frame,
// a light shell, one strong accent colour).
//
// A part's mesh has two layers: layer 0 carries its paint in vertex colours
// (drawn with ModelPaint), layer 1 is tinted by the material it is drawn with
// (a team colour, a car's paint), its vertex colours shading that tint.
class PartMesh {
 public:
  static constexpr int kFixed = 0;
  static constexpr int kTinted = 1;

  // A box at center, turned by euler degrees about its centre.
  PartMesh& Box(Vector3 center, Vector3 size, Color color, Vector3 euler = {}, int layer = kFixed);
  // A box whose top face is `top` across (x, z) and bottom face `bottom`,
  // optionally slid forward by `lean` at the top: helmets, cabins, windscreens.
  PartMesh& Taper(Vector3 center, Vector2 bottom, Vector2 top, float height, Color color, float lean = 0.0f,
                  Vector3 euler = {}, int layer = kFixed);
  // A cylinder along its own y, turned by euler: barrels, wheels, rotor hubs.
  PartMesh& Cylinder(Vector3 center, float radius, float length, int sides, Color color, Vector3 euler = {},
                     int layer = kFixed);
  // A ball of few faces.
  PartMesh& Ball(Vector3 center, float radius, Color color, int layer = kFixed);

  bool empty() const;
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  // Another part's faces, carried by m into this part's space.
  PartMesh& Append(const PartMesh& other, const Matrix4x4& m);
  // Both layers as submeshes 0 and 1, flat normals, bounds computed.
  std::shared_ptr<Mesh> Build(const std::string& name) const;
  // The corners as a collision hull (for parts that fall apart).
  std::shared_ptr<CollisionMesh> Hull() const;

 private:
  void Face(const Vector3* corners, int count, Color color, int layer);
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Color> colors_;
  std::vector<int32_t> triangles_[2];
};

// Parts hung on the bones of a skeleton, gathered into one skinned mesh: each
// part follows its own bone rigidly, and the whole body is one renderer.
class SkinnedParts {
 public:
  // The part as it sits on the bone now (at a place and turn on it).
  void Add(Transform* bone, const PartMesh& part, Vector3 position = {}, Vector3 euler = {});
  // The renderer on `owner` (drawn in the world from its bones), with the two
  // layers' materials; localBounds lie around rootBone, for culling.
  SkinnedMeshRenderer* Build(GameObject* owner, Transform* rootBone, const std::string& name,
                             const std::shared_ptr<Material>& tint, const Bounds& localBounds);

 private:
  struct Piece {
    Transform* bone;
    PartMesh part;
    Matrix4x4 place;
  };
  std::vector<Piece> pieces_;
};

// White, so a part's vertex colours show as they are.
std::shared_ptr<Material> ModelPaint();
// A tint for layer 1, one shared material per colour.
std::shared_ptr<Material> ModelTint(const std::string& name, Color color);
// Unlit: lamps, lenses and muzzles that read in shade.
std::shared_ptr<Material> ModelGlow(const std::string& name, Color color);

// A child of parent drawing mesh with the two layers' materials.
GameObject* AddPart(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                    const std::shared_ptr<Material>& tint, Vector3 position = {}, Vector3 euler = {});
// The same, with one material for the whole mesh.
GameObject* AddSolid(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                     const std::shared_ptr<Material>& material, Vector3 position = {}, Vector3 euler = {});
// An empty child to hang parts on.
Transform* AddPivot(Transform* parent, const std::string& name, Vector3 position = {}, Vector3 euler = {});

// The player's saved volume for sound effects (0..1), as a Volume reads it:
// for sources whose behaviour sets their loudness itself.
float SavedSoundVolume();

// Colours the models share.
namespace model_colors {
inline const Color kFrame{0.16f, 0.17f, 0.19f, 1.0f};
inline const Color kSteel{0.55f, 0.58f, 0.62f, 1.0f};
inline const Color kDarkSteel{0.32f, 0.34f, 0.37f, 1.0f};
inline const Color kRubber{0.07f, 0.07f, 0.08f, 1.0f};
inline const Color kGlass{0.12f, 0.2f, 0.28f, 1.0f};
inline const Color kSkin{0.78f, 0.58f, 0.45f, 1.0f};
inline const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace model_colors

// Spins its object about a local axis: rotors and props. Speeds up to
// `speed` over `spinUp` seconds from when it is enabled.
class PropSpin final : public Behaviour {
 public:
  Vector3 axis{0.0f, 1.0f, 0.0f};
  // Degrees per second.
  float speed = 1440.0f;
  float spinUp = 0.0f;

  void OnEnable() override;
  void Update() override;
  void Describe(Describer& d) override;

  float currentSpeed() const { return current_; }

 private:
  float current_ = 0.0f;
};

}  // namespace ironshift
