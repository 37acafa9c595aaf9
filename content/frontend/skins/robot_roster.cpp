/*
 * Paints the skin textures in code from one table of colour schemes and hands out the materials
 * that wear them. A texel function for each form turns a point of the face (u and v in 0..1) into
 * a colour, and Paint runs it over a square of pixels. SkinTexture keeps the results, so a pair of
 * form and robot is painted once, on first request. ShopMaterials joins each form's body material
 * to its full list of textures, and the last three functions build one material per robot for
 * smaller parts.
 */
#include "content/frontend/skins/robot_roster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "content/assets/noise.h"
#include "content/frontend/props.h"
#include "engine/core/game_object.h"
#include "engine/math/mathf.h"
#include "engine/render/renderer.h"

namespace ironshift {

namespace {

constexpr int kSize = 128;
// Camo and Digital use the seed as it is; the texel functions add 1 to 4, so the grain of each
// form is drawn from its own seed.
constexpr uint64_t kSeed = 0x5E1Cu;

// Floor rather than truncation keeps negative input in range too: -0.25 gives 0.75.
float Frac(float x) { return x - std::floor(x); }

// How much of the darker colour the pattern lays on a point of the face, 0..1.
float PatternWeight(SkinPattern pattern, float u, float v) {
  switch (pattern) {
    case SkinPattern::Panels:
      return 0.0f;
    case SkinPattern::Stripes:
      // u + v is constant along a diagonal, so this gives slanted bands, 32% of each repeat dark.
      // At (0.10, 0.25) the sum times 3 is 1.05, leaving 0.05: dark. At (0.30, 0.25) it is 1.65,
      // leaving 0.65: plain.
      return Frac((u + v) * 3.0f) < 0.32f ? 1.0f : 0.0f;
    case SkinPattern::Hex: {
      // Distance to the nearest cell centre of a hexagonal grid, against the edge.
      const float r = 0.11f, w = std::sqrt(3.0f) * r, h = 1.5f * r;
      float best = 1e9f, second = 1e9f;
      // Centres sit half a cell in from the row and column lines, so the point's own row and
      // column plus one neighbour on either side are searched.
      const int row = static_cast<int>(std::floor(v / h));
      for (int j = row - 1; j <= row + 1; ++j) {
        // Odd rows shift by half a cell, which makes the grid hexagonal. The bit test holds for
        // row -1 as well, which is searched when v is near 0.
        const float off = (j & 1) ? w * 0.5f : 0.0f;
        const int col = static_cast<int>(std::floor((u - off) / w));
        for (int i = col - 1; i <= col + 1; ++i) {
          const float d = std::hypot(u - (off + (static_cast<float>(i) + 0.5f) * w), v - (static_cast<float>(j) + 0.5f) * h);
          if (d < best) {
            second = best;
            best = d;
          } else if (d < second) {
            second = d;
          }
        }
      }
      // On the border of two cells both centres are equally far away, so a small gap between the
      // two distances marks the outline. Stepping off the border by x changes the gap by about 2x,
      // so 0.012 draws a line about 0.012 wide.
      return second - best < 0.012f ? 1.0f : 0.0f;
    }
    case SkinPattern::Camo: {
      const float n = Fbm(u * 5.0f, v * 5.0f, kSeed, 3);
      return n > 0.56f ? 1.0f : (n > 0.47f ? 0.45f : 0.0f);
    }
    case SkinPattern::Chevrons:
      // The absolute value folds the face about its middle, bending level bands into V shapes. At
      // v = 0.25 the centre gives Frac(1.0) = 0, dark, while u = 0.25 gives Frac(1.5) = 0.5,
      // plain.
      return Frac(v * 4.0f + std::abs(u - 0.5f) * 2.0f) < 0.28f ? 1.0f : 0.0f;
    case SkinPattern::Digital: {
      // A whole cell of the 12 by 12 grid shares one hash, so it takes one tone. Multiplying by
      // 131, more than the 12 rows, gives each cell its own key: (0.5, 0.25) is cell 6, 3 and key
      // 789.
      const int cx = static_cast<int>(u * 12.0f), cy = static_cast<int>(v * 12.0f);
      const float h = Hash01(static_cast<uint64_t>(cx * 131 + cy), kSeed);
      return h > 0.72f ? 1.0f : (h > 0.55f ? 0.5f : 0.0f);
    }
  }
  return 0.0f;
}

// A groove darkening the seams of a plate grid of n plates a side, and a pale
// edge along each plate's upper side.
float Groove(float u, float v, float n) {
  const float fu = Frac(u * n), fv = Frac(v * n);
  // Dividing by n turns the distance back into face units, so a groove is equally wide for 2
  // plates or 4: 0.012 on either side of a seam, about 1.5 pixels of 128.
  const float edge = std::min(std::min(fu, 1.0f - fu), std::min(fv, 1.0f - fv)) / n;
  return edge < 0.012f ? 1.0f : 0.0f;
}

float Highlight(float v, float n) { return Frac(v * n) > 0.955f ? 1.0f : 0.0f; }

// Alpha is forced to 1 whatever the input colour had, and k may exceed 1 because nothing is
// clamped here.
Color Shade(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, 1.0f); }

Color RobotTexel(const RobotSkin& s, float u, float v) {
  Color c = Color::Lerp(s.armour, s.armourDark, PatternWeight(s.pattern, u, v) * 0.8f);
  c = Shade(c, 0.94f + 0.10f * Fbm(u * 9.0f, v * 9.0f, kSeed + 1, 2));
  if (Highlight(v, 2.0f) > 0.0f) c = Color::Lerp(c, Color::white(), 0.25f);
  // Done last so that seams win. With two plates the highlight covers v from 0.4775 to 0.5, and
  // the groove takes back the part above 0.488.
  if (Groove(u, v, 2.0f) > 0.0f) c = Shade(s.armourDark, 0.55f);
  return c;
}

Color DragonTexel(const RobotSkin& s, float u, float v) {
  // Rows of overlapping scales, each lit at its crown and dark at its rim.
  const float n = 8.0f;
  const float row = std::floor(v * n);
  // Odd rows shift by half a scale, so the scales interlock like roof tiles.
  const float off = std::fmod(row, 2.0f) * 0.5f;
  const float fu = Frac(u * n + off) - 0.5f, fv = Frac(v * n);
  // Measured from the middle of the cell's top edge: 0 there, and 1 at 0.75 of a cell away.
  // Squaring keeps the crown bright for longer, and the clamp holds the far corners, where d
  // reaches about 1.49, at the dark colour.
  const float d = std::hypot(fu, fv - 1.0f) / 0.75f;
  Color c = Color::Lerp(s.dragon, s.dragonDark, Mathf::Clamp01(d * d));
  c = Color::Lerp(c, s.dragonDark, PatternWeight(s.pattern, u, v) * 0.55f);
  return Shade(c, 0.92f + 0.12f * Fbm(u * 11.0f, v * 11.0f, kSeed + 2, 2));
}

Color CarTexel(const RobotSkin& s, float u, float v) {
  Color c = Color::Lerp(s.car, Shade(s.car, 0.72f), PatternWeight(s.pattern, u, v) * 0.35f);
  // Distance from the centre line, so one test paints a pair of stripes: u from 0.35 to 0.44 and
  // from 0.56 to 0.65.
  const float stripe = std::abs(u - 0.5f);
  if (stripe > 0.06f && stripe < 0.15f) c = s.carStripe;
  // Darker borders, 0.02 wide, which meet the stripe on both sides: 0.04 to 0.06 and 0.15 to 0.17
  // from the centre.
  if (std::abs(stripe - 0.05f) < 0.01f || std::abs(stripe - 0.16f) < 0.01f) c = Shade(s.carStripe, 0.7f);
  return Shade(c, 0.96f + 0.06f * Fbm(u * 7.0f, v * 7.0f, kSeed + 3, 2));
}

Color MechTexel(const RobotSkin& s, float u, float v) {
  Color c = Color::Lerp(s.armour, s.armourDark, PatternWeight(s.pattern, u, v) * 0.6f);
  // Hazard bands along the top and bottom of every face.
  if (v < 0.08f || v > 0.92f) c = Frac((u + v) * 6.0f) < 0.5f ? s.accent : Shade(s.armourDark, 0.5f);
  const float fu = Frac(u * 4.0f), fv = Frac(v * 4.0f);
  // Two pale dots in each of the 4 by 4 plates, near the left and right sides at mid height. The
  // radius is 0.05 of a plate, or 0.0125 of the face.
  if (std::hypot(fu - 0.12f, fv - 0.5f) < 0.05f || std::hypot(fu - 0.88f, fv - 0.5f) < 0.05f)
    c = Color::Lerp(c, Color::white(), 0.35f);
  if (Groove(u, v, 4.0f) > 0.0f) c = Shade(s.armourDark, 0.5f);
  return Shade(c, 0.93f + 0.10f * Fbm(u * 8.0f, v * 8.0f, kSeed + 4, 2));
}

std::shared_ptr<Texture2D> Paint(const std::string& name, const RobotSkin& skin,
                                 Color (*texel)(const RobotSkin&, float, float)) {
  auto tex = Texture2D::Create(name, kSize, kSize);
  std::vector<Color32> pixels(static_cast<std::size_t>(kSize) * kSize);
  // Samples are taken at pixel centres, so u and v run from 0.5/128 to 127.5/128 and never reach 0
  // or 1; Digital's cell numbers therefore stay within 0..11.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      pixels[static_cast<std::size_t>(y * kSize + x)] =
          Color32(texel(skin, (static_cast<float>(x) + 0.5f) / kSize, (static_cast<float>(y) + 0.5f) / kSize));
  tex->SetPixels32(pixels);
  tex->filterMode = FilterMode::Bilinear;
  tex->wrapMode = TextureWrapMode::Repeat;
  tex->Apply();
  return tex;
}

// These also name the body materials, and RenderersWearing matches on a material's name, so a
// renamed form must be renamed wherever it is searched for.
const char* SetName(SkinSet set) {
  switch (set) {
    case SkinSet::Robot: return "RobotSkin";
    case SkinSet::Dragon: return "DragonSkin";
    case SkinSet::FireFighter: return "FireFighterSkin";
    case SkinSet::MechRobot: return "MechRobotSkin";
  }
  return "Skin";
}

}  // namespace

// A robot's number is its place here plus one. Texture names, ShopMaterials' lists and the
// per-robot materials follow that order, so inserting or moving an entry renumbers those after it.
const std::vector<RobotSkin>& RobotRoster() {
  static const std::vector<RobotSkin> roster = {
      {"Titan", 0, {0.80f, 0.82f, 0.86f, 1}, {0.45f, 0.48f, 0.54f, 1}, {0.95f, 0.45f, 0.08f, 1},
       {0.20f, 0.48f, 0.28f, 1}, {0.09f, 0.26f, 0.14f, 1}, {0.55f, 0.16f, 0.12f, 1},
       {0.78f, 0.12f, 0.10f, 1}, {0.95f, 0.93f, 0.88f, 1}, SkinPattern::Panels},
      {"Ember", 500, {0.74f, 0.15f, 0.12f, 1}, {0.34f, 0.06f, 0.06f, 1}, {1.0f, 0.78f, 0.20f, 1},
       {0.66f, 0.14f, 0.08f, 1}, {0.28f, 0.05f, 0.04f, 1}, {0.98f, 0.58f, 0.12f, 1},
       {0.72f, 0.11f, 0.08f, 1}, {1.0f, 0.78f, 0.20f, 1}, SkinPattern::Stripes},
      {"Frost", 800, {0.74f, 0.88f, 0.98f, 1}, {0.22f, 0.42f, 0.68f, 1}, {0.25f, 0.95f, 1.0f, 1},
       {0.56f, 0.78f, 0.95f, 1}, {0.18f, 0.36f, 0.62f, 1}, {0.86f, 0.96f, 1.0f, 1},
       {0.92f, 0.95f, 0.98f, 1}, {0.20f, 0.52f, 0.95f, 1}, SkinPattern::Hex},
      {"Viper", 1000, {0.48f, 0.78f, 0.18f, 1}, {0.10f, 0.15f, 0.08f, 1}, {0.98f, 0.90f, 0.15f, 1},
       {0.32f, 0.62f, 0.12f, 1}, {0.08f, 0.16f, 0.06f, 1}, {0.95f, 0.86f, 0.15f, 1},
       {0.38f, 0.66f, 0.12f, 1}, {0.10f, 0.12f, 0.08f, 1}, SkinPattern::Camo},
      {"Nova", 1500, {0.48f, 0.24f, 0.76f, 1}, {0.16f, 0.07f, 0.30f, 1}, {0.25f, 0.95f, 0.95f, 1},
       {0.44f, 0.20f, 0.72f, 1}, {0.14f, 0.05f, 0.28f, 1}, {0.28f, 0.92f, 0.95f, 1},
       {0.42f, 0.20f, 0.70f, 1}, {0.30f, 0.95f, 0.95f, 1}, SkinPattern::Chevrons},
      {"Shadow", 2500, {0.20f, 0.21f, 0.24f, 1}, {0.05f, 0.05f, 0.06f, 1}, {0.95f, 0.12f, 0.15f, 1},
       {0.16f, 0.16f, 0.19f, 1}, {0.04f, 0.04f, 0.05f, 1}, {0.82f, 0.08f, 0.10f, 1},
       {0.14f, 0.14f, 0.17f, 1}, {0.92f, 0.12f, 0.15f, 1}, SkinPattern::Digital},
  };
  return roster;
}

std::shared_ptr<Texture2D> SkinTexture(SkinSet set, int32_t robot) {
  static std::map<std::pair<int, int32_t>, std::shared_ptr<Texture2D>> made;
  const auto& roster = RobotRoster();
  // Checked before the map is touched, so a bad number adds no empty entry. With six robots, 0 and
  // 7 both give null.
  if (robot < 1 || robot > static_cast<int32_t>(roster.size())) return nullptr;
  // Indexing creates an empty pointer for a new pair; the reference then lets the switch below
  // fill that entry in place.
  auto& slot = made[{static_cast<int>(set), robot}];
  if (slot) return slot;
  const RobotSkin& skin = roster[static_cast<std::size_t>(robot - 1)];
  const std::string name = std::string(SetName(set)) + std::to_string(robot);
  switch (set) {
    case SkinSet::Robot: slot = Paint(name, skin, RobotTexel); break;
    case SkinSet::Dragon: slot = Paint(name, skin, DragonTexel); break;
    case SkinSet::FireFighter: slot = Paint(name, skin, CarTexel); break;
    case SkinSet::MechRobot: slot = Paint(name, skin, MechTexel); break;
  }
  return slot;
}

const std::shared_ptr<Material>& SkinMaterial(SkinSet set) {
  // Sized for the four values of SkinSet, which index it directly; a fifth form needs a fifth
  // slot.
  static std::array<std::shared_ptr<Material>, 4> made;
  auto& slot = made[static_cast<std::size_t>(set)];
  if (!slot) {
    slot = Material::Create(SetName(set));
    slot->color = Color::white();
    slot->mainTexture = SkinTexture(set, 1);
  }
  return slot;
}

// A null root gives an empty list, and renderers without a material are passed over.
std::vector<Renderer*> RenderersWearing(GameObject* root, std::string_view materialName) {
  std::vector<Renderer*> out;
  if (!root) return out;
  for (Renderer* r : root->GetComponentsInChildren<Renderer>(true))
    if (const auto m = r->sharedMaterial(); m && m->name == materialName) out.push_back(r);
  return out;
}

playerMaterials ShopMaterials() {
  playerMaterials m;
  const int32_t robots = static_cast<int32_t>(RobotRoster().size());
  auto fill = [robots](MaterialData& data, SkinSet set) {
    data.material = SkinMaterial(set);
    // Robot n's texture lands at index n - 1. The first call paints whatever is not cached yet, up
    // to 24 textures for four forms and six robots.
    for (int32_t n = 1; n <= robots; ++n) data.textures.push_back(SkinTexture(set, n));
  };
  fill(m.DragonMaterial, SkinSet::Dragon);
  fill(m.RobotMaterial, SkinSet::Robot);
  fill(m.FireFighterMaterial, SkinSet::FireFighter);
  fill(m.MechRobotMaterial, SkinSet::MechRobot);
  return m;
}

namespace {

// One material per robot, in the roster's order.
std::vector<std::shared_ptr<Material>> PerRobot(
    const std::function<std::shared_ptr<Material>(int32_t robot, const RobotSkin& skin)>& make) {
  std::vector<std::shared_ptr<Material>> made;
  int32_t n = 0;
  // The count is raised before the call, so the first skin is robot 1, as SkinTexture expects.
  for (const RobotSkin& skin : RobotRoster()) made.push_back(make(++n, skin));
  return made;
}

}  // namespace

std::vector<std::shared_ptr<Material>> TrimMaterials() {
  // Built on the first call. Later calls copy the list but not the materials, so callers share the
  // same ones.
  static const auto made =
      PerRobot([](int32_t, const RobotSkin& s) { return PlainMaterial(std::string("RobotTrim") + s.name, s.accent); });
  return made;
}

std::vector<std::shared_ptr<Material>> WingMaterials() {
  static const auto made =
      PerRobot([](int32_t, const RobotSkin& s) { return PlainMaterial(std::string("DragonWing") + s.name, s.wing); });
  return made;
}

std::vector<std::shared_ptr<Material>> PlateMaterials() {
  static const auto made = PerRobot([](int32_t n, const RobotSkin&) {
    auto m = Material::Create("TransformPlate" + std::to_string(n));
    // The texture the robot's body wears, taken from the same cache, so plates and body match
    // without a second painting.
    m->mainTexture = SkinTexture(SkinSet::Robot, n);
    return m;
  });
  return made;
}

}  // namespace ironshift
