/*
 * Assembles the mech from primitive shapes under a small tree of empty holder objects. The root
 * carries the two legs, the pelvis and the hull holder; the hull holder carries the body parts and
 * the two arms. Leg and Arm each build either side from one set of numbers, mirrored by a side of
 * -1 or 1. Positions are local to the nearest holder, so moving a hip, a cannon mount or the hull
 * moves what hangs on it.
 */
#include "content/frontend/bus_selection/stage_figures.h"

#include <memory>
#include <string>

#include "content/frontend/props.h"
#include "content/frontend/skins/robot_roster.h"
#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace ironshift {

namespace {

// The dark joints, barrels and glass every part of the figure shares.
struct Parts {
  // These materials are made once per figure, as a Parts object is created, and passed by
  // reference to both legs and both arms. The painted plates use the mech skin's material instead.
  std::shared_ptr<Material> joint = PlainMaterial("MechFigureJoint", Color(0.16f, 0.17f, 0.19f, 1));
  std::shared_ptr<Material> barrel = PlainMaterial("MechFigureBarrel", Color(0.26f, 0.27f, 0.30f, 1));
  std::shared_ptr<Material> glass = PlainMaterial("MechFigureGlass", Color(0.30f, 0.85f, 1.0f, 1), "Unlit");
};

// The side both picks the name and mirrors the hip's x; the parts below sit at x 0 and need no
// mirroring. The heights bring the sole to the ground: hip 1.95, foot centre 1.84 lower at 0.11,
// and half the foot's height of 0.22 takes it to 0. Changing one of these means changing the
// others.
void Leg(Transform* root, float side, const Parts& p) {
  const auto& hull = SkinMaterial(SkinSet::MechRobot);
  const auto& joint = p.joint;
  const std::string n = side < 0 ? "Left" : "Right";
  GameObject* hip = GameObject::Create(n + "Leg", root);
  hip->transform()->SetLocalPosition({0.62f * side, 1.95f, 0});
  Transform* h = hip->transform();
  Prop(n + "HipJoint", h, PrimitiveType::Sphere, {0, 0, 0}, {0.42f, 0.42f, 0.42f}, joint);
  // Thigh and shin lean opposite ways, -14 and 10 degrees, to meet at a knee set 0.24 forward,
  // which gives the leg its bend.
  Prop(n + "Thigh", h, PrimitiveType::Cube, {0, -0.42f, 0.12f}, {0.36f, 0.8f, 0.46f}, hull, {-14, 0, 0});
  Prop(n + "Knee", h, PrimitiveType::Sphere, {0, -0.86f, 0.24f}, {0.34f, 0.34f, 0.34f}, joint);
  Prop(n + "Shin", h, PrimitiveType::Cube, {0, -1.28f, 0.12f}, {0.44f, 0.86f, 0.52f}, hull, {10, 0, 0});
  Prop(n + "Piston", h, PrimitiveType::Cylinder, {0, -1.2f, -0.22f}, {0.1f, 0.34f, 0.1f}, joint, {12, 0, 0});
  Prop(n + "Foot", h, PrimitiveType::Cube, {0, -1.84f, 0.16f}, {0.62f, 0.22f, 1.0f}, joint);
  Prop(n + "Toe", h, PrimitiveType::Cube, {0, -1.82f, 0.72f}, {0.56f, 0.16f, 0.22f}, hull, {-20, 0, 0});
}

// The mount sits 1.22 out from the hull's middle. The shoulder's radius of 0.25 reaches in to
// 0.97, just inside the body's side at 1.0, so no gap shows.
void Arm(Transform* hullRoot, float side, const Parts& p) {
  const auto& hull = SkinMaterial(SkinSet::MechRobot);
  const auto& joint = p.joint;
  const auto& barrel = p.barrel;
  const std::string n = side < 0 ? "Left" : "Right";
  GameObject* mount = GameObject::Create(n + "Cannon", hullRoot);
  mount->transform()->SetLocalPosition({1.22f * side, 0.05f, 0.1f});
  Transform* m = mount->transform();
  Prop(n + "Shoulder", m, PrimitiveType::Sphere, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, joint);
  Prop(n + "Housing", m, PrimitiveType::Cube, {0.14f * side, -0.05f, 0.25f}, {0.46f, 0.5f, 0.9f}, hull);
  // Two barrels, 0.1 either side of the housing's centre: at x 0.04 and 0.24 on the right arm,
  // mirrored on the left. A cylinder stands upright by default, so the 90 degree turn lays it
  // along z to point forward.
  for (float dx : {-0.1f, 0.1f})
    Prop(n + "Barrel", m, PrimitiveType::Cylinder, {0.14f * side + dx, -0.05f, 0.95f}, {0.13f, 0.45f, 0.13f}, barrel,
         {90, 0, 0});
  // The missile pod on the shoulder.
  Prop(n + "Pod", m, PrimitiveType::Cube, {0.05f * side, 0.48f, -0.05f}, {0.5f, 0.36f, 0.6f}, hull);
  // The remainder picks the column and the quotient the row: 0 is low left, 1 low right, 2 high
  // left, 3 high right. At z 0.26 the tubes just break the pod's front face, which is at -0.05 +
  // 0.3 = 0.25.
  for (int i = 0; i < 4; ++i)
    Prop(n + "Tube", m, PrimitiveType::Cylinder,
         {0.05f * side + (i % 2 ? 0.11f : -0.11f), 0.48f + (i / 2 ? 0.08f : -0.08f), 0.26f}, {0.1f, 0.03f, 0.1f}, joint,
         {90, 0, 0});
}

}  // namespace

GameObject* BuildMechFigure(Transform* parent) {
  const Parts p;
  const auto& hull = SkinMaterial(SkinSet::MechRobot);
  const auto& joint = p.joint;
  const auto& glass = p.glass;
  GameObject* mech = GameObject::Create("MechFigure", parent);
  Transform* root = mech->transform();
  Leg(root, -1, p);
  Leg(root, 1, p);
  GameObject* body = GameObject::Create("Hull", root);
  body->transform()->SetLocalPosition({0, 2.55f, 0});
  Transform* b = body->transform();
  // The pelvis hangs on the root, not on the hull, so it stays with the legs if the hull is moved
  // or turned.
  Prop("Pelvis", root, PrimitiveType::Cube, {0, 2.0f, 0}, {1.1f, 0.34f, 0.7f}, joint);
  Prop("Body", b, PrimitiveType::Cube, {0, 0, 0}, {2.0f, 0.95f, 1.5f}, hull);
  Prop("Brow", b, PrimitiveType::Cube, {0, 0.42f, 0.62f}, {1.5f, 0.2f, 0.4f}, hull, {14, 0, 0});
  Prop("Cockpit", b, PrimitiveType::Cube, {0, 0.06f, 0.76f}, {1.1f, 0.32f, 0.06f}, glass);
  Prop("Chin", b, PrimitiveType::Cube, {0, -0.36f, 0.66f}, {1.2f, 0.26f, 0.34f}, joint);
  Prop("Back", b, PrimitiveType::Cube, {0, 0.1f, -0.86f}, {1.3f, 0.7f, 0.3f}, joint);
  Prop("Antenna", b, PrimitiveType::Cylinder, {-0.6f, 0.8f, -0.5f}, {0.04f, 0.4f, 0.04f}, joint);
  Prop("Beacon", b, PrimitiveType::Sphere, {-0.6f, 1.22f, -0.5f}, {0.1f, 0.1f, 0.1f}, glass);
  Arm(b, -1, p);
  Arm(b, 1, p);
  return mech;
}

}  // namespace ironshift
