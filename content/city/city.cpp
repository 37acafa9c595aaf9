/*
 * Lays out a square city and turns it into scene objects. CityPlan holds the grid arithmetic, and
 * CityMaker walks that grid, adding drawn shapes to a CityGeometry and creating box colliders
 * straight away as scene objects. Its helpers write to whichever CityPart was last selected with
 * Use, which keeps the airport and the block it replaces apart from the rest. BuildCity must
 * create the parts' roots first, run the maker next and emit the merged meshes last, because a
 * mesh can only be made once its builder has received all its shapes. KillPlane works at run time
 * and uses the same plan to return fallen players to a street.
 */
#include "content/city/city.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "content/assets/asset_library.h"
#include "content/assets/mesh_builder.h"
#include "content/assets/noise.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"

namespace ironshift {

// The grid is centred on the origin: with a pitch of 48 and six blocks, o is -144 + 24 = -120, so
// centres run -120, -72, -24, 24, 72, 120 on both axes. Indexes are not range checked.
Vector3 CityPlan::BlockCenter(int i, int j) {
  const float o = -kPitch * kBlocks / 2.0f + kPitch / 2.0f;
  return {o + kPitch * static_cast<float>(i), 0.0f, o + kPitch * static_cast<float>(j)};
}

float CityPlan::StreetLine(int k) { return -kPitch * kBlocks / 2.0f + kPitch * static_cast<float>(k); }

namespace {

constexpr float kDistrict = CityPlan::kPitch * 2.0f;  // meshes are merged per square of 2 × 2 blocks

// Static geometry sorted by material and district, then made into one mesh
// each, so the city draws in a few dozen calls and still culls by district.
class CityGeometry {
 public:
  // Picks the builder for a material and the district containing where, creating it on first use.
  // Only where decides the district; the shape added afterwards may reach past its edge. uvScale
  // is overwritten on each call, so a caller that needs something other than 4 must pass it each
  // time, even for a builder already in use.
  MeshBuilder& At(const std::string& material, Vector3 where, float uvScale = 4.0f) {
    // Floor rather than a plain cast keeps points just outside the city apart from district 0: the
    // canal's end wall at x = -150.5 gives -1, where a cast would give 0. Inside, x runs from 0 to
    // 3.
    const int dx = static_cast<int>(std::floor((where.x + CityPlan::kHalf) / kDistrict));
    const int dz = static_cast<int>(std::floor((where.z + CityPlan::kHalf) / kDistrict));
    // Packs both indexes into one number, for example dx 1 and dz 2 give 102. The pairs stay
    // distinct because dz keeps within a few units of zero, far less than the factor of 100.
    MeshBuilder& b = builders_[{material, dx * 100 + dz}];
    b.uvScale = uvScale;
    return b;
  }

  // Makes one object per filled builder, named after its key, such as Asphalt_102. Call it once,
  // after all shapes are in: a second call would create the objects again.
  void Emit(Transform* parent) {
    for (auto& [key, builder] : builders_) {
      if (builder.empty()) continue;
      const std::string name = key.first + "_" + std::to_string(key.second);
      GameObject* go = GameObject::Create(name, parent);
      go->AddComponent<MeshFilter>()->sharedMesh = builder.Build(name);
      auto* r = go->AddComponent<MeshRenderer>();
      r->SetSharedMaterial(AssetLibrary::FindMaterial(key.first));
      // Water and markings are flat sheets lying on or near other surfaces, so their shadows would
      // add nothing but drawing work.
      if (key.first == "Water" || key.first == "Marking") r->castShadows = false;
    }
  }

 private:
  std::map<std::pair<std::string, int>, MeshBuilder> builders_;
};

// Where one part of the city goes: its merged meshes and its colliders.
struct CityPart {
  CityGeometry geometry;
  Transform* meshes = nullptr;
  Transform* colliders = nullptr;
};

// Generates the city from a seed. It keeps references to the three parts, so they must outlive it,
// and their collider roots must be set before construction because Use copies that pointer.
class CityMaker {
 public:
  CityMaker(uint64_t seed, CityPart& main, CityPart& oldTown, CityPart& airport)
      : seed_(seed), main_(main), oldTown_(oldTown), airport_(airport) {
    Use(main_);
  }

  // Creates an invisible box collider under the current part; whatever is drawn there is added
  // separately through geo_. The centre is a world position, and size is the full extent rather
  // than half of it.
  void Solid(const std::string& name, Vector3 center, Vector3 size, int layer = 0,
             Quaternion rotation = Quaternion::identity()) {
    GameObject* go = GameObject::Create(name, colliders_);
    go->layer = layer;
    go->transform()->SetPositionAndRotation(center, rotation);
    go->AddComponent<BoxCollider>()->SetSize(size);
  }

  // Visits the grid block by block. The order of blocks does not affect the random choices, since
  // each is hashed from a key and the seed rather than drawn from a running sequence.
  void Build() {
    Ground();
    Canal();
    for (int i = 0; i < CityPlan::kBlocks; ++i)
      for (int j = 0; j < CityPlan::kBlocks; ++j) {
        if (i == CityPlan::kParkI && j == CityPlan::kParkJ) {
          Park(CityPlan::BlockCenter(i, j));
        } else if (i == CityPlan::kPlazaI && j == CityPlan::kPlazaJ) {
          Plaza(CityPlan::BlockCenter(i, j));
        } else if (i == CityPlan::kAirportI && j == CityPlan::kAirportJ) {
          // The block the airport replaces stands apart, so it can be switched off.
          Use(oldTown_);
          Block(i, j);
          Use(airport_);
          Airfield(CityPlan::BlockCenter(i, j));
          // Back to the main part, or the remaining blocks, the street markings and the outer
          // walls would land under the airport root and be hidden with it.
          Use(main_);
        } else {
          Block(i, j);
        }
      }
    Streets();
    OuterWalls();
  }

 private:
  // Redirects both drawing and colliders together, so a shape and its collider stay under the same
  // root. The choice holds until the next call.
  void Use(CityPart& part) {
    geo_ = &part.geometry;
    colliders_ = part.colliders;
  }
  // Gives the same value for the same key and seed, with no state between calls. Changing a key
  // formula anywhere below therefore reshapes only what is derived from that key.
  float Rand(uint64_t key) { return Hash01(key, seed_); }

  // Covers the city in tiles 48 wide, starting at -150; the last one, from 138 to 150, is cut to
  // 12. The loop bound stops 0.1 short so float rounding cannot start an extra sliver of a tile.
  void Ground() {
    const float h = CityPlan::kHalf;
    const float canal = CityPlan::kStreet / 2.0f;
    // The road surface on both sides of the canal, as big tiles so districts cull.
    for (float x = -h; x < h - 0.1f; x += kDistrict / 2)
      for (float z = -h; z < h - 0.1f; z += kDistrict / 2) {
        const float z0 = z, z1 = std::min(z + kDistrict / 2, h);
        const float x1 = std::min(x + kDistrict / 2, h);
        // Adds the part of a tile between a and b on z, and nothing when that range is empty. The
        // tile from -6 to 42 has no southern part, because -6 to -6 is empty, and gives 6 to 42 on
        // the north.
        auto strip = [&](float a, float b) {
          if (b <= a) return;
          geo_->At("Asphalt", {(x + x1) / 2, 0, (a + b) / 2}, 8.0f)
              .AddGround({(x + x1) / 2, 0, (a + b) / 2}, {x1 - x, b - a});
        };
        strip(z0, std::min(z1, -canal));
        strip(std::max(z0, canal), z1);
      }
    // Each ground box spans 144 on z, from the canal's bank at 6 to the city's edge at 150, with
    // its top face at y = 0.
    Solid("GroundSouth", {0, -0.5f, (-h - canal) / 2}, {2 * h, 1.0f, h - canal});
    Solid("GroundNorth", {0, -0.5f, (h + canal) / 2}, {2 * h, 1.0f, h - canal});
  }

  void Canal() {
    const float h = CityPlan::kHalf, half = CityPlan::kStreet / 2.0f;
    const float depth = -CityPlan::kCanalBed;
    for (float x = -h; x < h - 0.1f; x += kDistrict / 2) {
      const float x1 = std::min(x + kDistrict / 2, h), cx = (x + x1) / 2;
      geo_->At("Concrete", {cx, 0, 0}).AddGround({cx, CityPlan::kCanalBed, 0}, {x1 - x, 2 * half});
      geo_->At("Concrete", {cx, 0, 0}).AddBox({cx, -depth / 2, -half + 0.01f}, {x1 - x, depth, 0.02f});
      geo_->At("Concrete", {cx, 0, 0}).AddBox({cx, -depth / 2, half - 0.01f}, {x1 - x, depth, 0.02f});
      geo_->At("Water", {cx, 0, 0}, 6.0f).AddGround({cx, CityPlan::kWaterLevel, 0}, {x1 - x, 2 * half});
    }
    Solid("CanalBed", {0, CityPlan::kCanalBed - 0.5f, 0}, {2 * h, 1.0f, 2 * half});
    // The walls below the banks and at both ends, so a swimmer stays in the canal.
    for (float side : {-1.0f, 1.0f}) {
      // The ground boxes reach only 1 below the road while the bed lies at -3.5, so these walls
      // close the gap beneath them. Their inner faces stand exactly at the banks, z = -6 and 6.
      Solid("CanalWall", {0, -depth / 2, side * (half + 0.5f)}, {2 * h, depth, 1.0f});
      const Vector3 end(side * (h + 0.5f), -depth / 2, 0);
      geo_->At("Concrete", end).AddBox(end, {1.0f, depth, 2 * half});
      Solid("CanalEnd", end, {1.0f, depth, 2 * half});
    }
    // Steps up out of the water at every block on both banks, the two banks'
    // flights apart so they never face each other.
    for (int i = 0; i < CityPlan::kBlocks; ++i) {
      const float x = CityPlan::BlockCenter(i, 0).x;
      ClimbOut(x - 8.0f, -1.0f);
      ClimbOut(x + 8.0f, 1.0f);
    }
    GameObject* water = GameObject::Create("WaterTrigger", colliders_);
    water->layer = LayerMask::NameToLayer("Water");
    const float top = CityPlan::kWaterLevel, bottom = CityPlan::kCanalBed;
    // The trigger fills the water from the bed at -3.5 to the surface at -1.2, which makes it 2.3
    // high and centred at y = -2.35.
    water->transform()->SetPosition({0, (top + bottom) / 2, 0});
    auto* trigger = water->AddComponent<BoxCollider>();
    trigger->SetSize({2 * h, top - bottom, 2 * half});
    trigger->SetIsTrigger(true);
    // Bridges where the north-south streets cross, with parapets as low walls.
    for (int k = 0; k <= CityPlan::kBlocks; ++k) {
      const float x = CityPlan::StreetLine(k);
      const float w = CityPlan::kStreet + 2.0f;
      // The deck's top is level with the road at y = 0 and its underside, at -0.8, stays 0.4 above
      // the water. The extra 0.4 of length lets it overlap each bank by 0.2, leaving no seam.
      geo_->At("Concrete", {x, 0, 0}).AddBox({x, -0.4f, 0}, {w, 0.8f, 2 * half + 0.4f});
      // Raised by 0.01 so the asphalt does not flicker against the deck's top face in the same
      // plane.
      geo_->At("Asphalt", {x, 0, 0}, 8.0f).AddGround({x, 0.01f, 0}, {w - 1.0f, 2 * half});
      Solid("Bridge", {x, -0.4f, 0}, {w, 0.8f, 2 * half + 0.4f});
      for (float side : {-1.0f, 1.0f}) {
        const Vector3 c(x + side * (w / 2 - 0.25f), 0.45f, 0);
        geo_->At("Concrete", c).AddBox(c, {0.5f, 0.9f, 2 * half + 0.4f});
        Solid("BridgeWall", c, {0.5f, 0.9f, 2 * half + 0.4f});
      }
    }
  }

  // A flight of steps from the bank top (a block's pavement) down under the
  // water, on a smooth slope a swimmer rides up and a walker climbs.
  void ClimbOut(float x, float bank) {
    constexpr float kRun = 5.5f, kWidth = 3.0f, kThick = 0.6f, kToe = CityPlan::kCanalBed;
    constexpr int kSteps = 11;
    // The slope falls 3.7, from the kerb top at 0.2 to the bed, over a run of 5.5, which is about
    // 34 degrees. It stops 0.5 short of the canal's middle.
    const float half = CityPlan::kStreet / 2.0f, top = CityPlan::kKerb, rise = top - kToe;
    const Vector3 upper(x, top, bank * half), lower(x, kToe, bank * (half - kRun));
    const Vector3 down = (lower - upper).normalized();
    // Square to the slope, pointing out of it (up and toward the water).
    const Vector3 up = Vector3(0, std::fabs(down.z), -down.y * (down.z < 0 ? -1.0f : 1.0f)).normalized();
    // The box is shifted by half its thickness against up, so that its top face, not its middle,
    // runs through upper and lower.
    Solid("ClimbOut", (upper + lower) * 0.5f - up * (kThick / 2), {kWidth, kThick, (lower - upper).magnitude()}, 0,
          Quaternion::LookRotation(down, up));
    for (int k = 0; k < kSteps; ++k) {
      const float t0 = static_cast<float>(k) / kSteps, t1 = static_cast<float>(k + 1) / kSteps;
      // Each drawn step is level with the slope at the middle of its tread. Steps drop about 0.34
      // each, so feet on the smooth collider are at most about 0.17 off the visible step.
      const float y = top - rise * (t0 + t1) * 0.5f;
      const float z0 = bank * (half - kRun * t0), z1 = bank * (half - kRun * t1);
      const Vector3 c(x, (y + CityPlan::kCanalBed) / 2, (z0 + z1) / 2);
      geo_->At("Concrete", c).AddBox(c, {kWidth, y - CityPlan::kCanalBed, std::fabs(z1 - z0)},
                                     Color(0.80f, 0.78f, 0.74f, 1));
    }
  }

  // Pavement around a block: a slab a kerb high, paved.
  void Slab(Vector3 c, const std::string& top) {
    const float s = CityPlan::kBlock, k = CityPlan::kKerb;
    geo_->At("Pavement", c, 3.0f).AddBox({c.x, k / 2, c.z}, {s, k, s}, Color::white(), 0, 3);
    geo_->At(top, c, top == "Pavement" ? 3.0f : 4.0f).AddGround({c.x, k, c.z}, {s, s});
    Solid("Slab", {c.x, k / 2, c.z}, {s, k, s});
  }

  // Base is the middle of the building's bottom face. The key alone settles facade, tint and roof
  // clutter, while the caller decides the size.
  void Building(Vector3 base, Vector3 size, uint64_t key) {
    const float r = Rand(key * 13 + 1);
    // The value is compared with 0.4 and then 0.72, so 0.5 gives brick and 0.8 gives concrete.
    const std::string facade = r < 0.4f ? "FacadeOffice" : (r < 0.72f ? "FacadeBrick" : "FacadeConcrete");
    const Vector2 tile = facade == "FacadeOffice" ? Vector2(3.0f, 3.4f) : Vector2(3.6f, 3.2f);
    const Vector3 c(base.x, base.y + size.y / 2, base.z);
    const float tint = 0.86f + 0.14f * Rand(key * 13 + 2);
    geo_->At(facade, c).AddFacadeBox(c, size, tile, Color(tint, tint, tint * 0.98f, 1));
    const float top = base.y + size.y;
    geo_->At("Roof", c, 3.0f).AddGround({c.x, top, c.z}, {size.x, size.z});
    Solid("Building", c, size);
    // A parapet rim a player lands inside of, and a few roof boxes to hide behind.
    const float p = 0.35f, ph = 0.8f;
    // The rims lie within the footprint, flush with the facade. The two along z are shortened by
    // both thicknesses so the four meet at the corners without overlapping.
    const Vector3 rims[4][2] = {{{c.x, top + ph / 2, c.z - size.z / 2 + p / 2}, {size.x, ph, p}},
                                {{c.x, top + ph / 2, c.z + size.z / 2 - p / 2}, {size.x, ph, p}},
                                {{c.x - size.x / 2 + p / 2, top + ph / 2, c.z}, {p, ph, size.z - 2 * p}},
                                {{c.x + size.x / 2 - p / 2, top + ph / 2, c.z}, {p, ph, size.z - 2 * p}}};
    for (const auto& rim : rims) {
      geo_->At("Concrete", c).AddBox(rim[0], rim[1]);
      Solid("Parapet", rim[0], rim[1]);
    }
    const int boxes = 1 + static_cast<int>(Rand(key * 13 + 3) * 3);
    for (int b = 0; b < boxes; ++b) {
      const Vector3 bs(2.0f + 2.0f * Rand(key * 31 + static_cast<uint64_t>(b)), 1.2f + Rand(key * 37 + static_cast<uint64_t>(b)),
                       2.0f + 2.0f * Rand(key * 41 + static_cast<uint64_t>(b)));
      // The spread leaves out the box's own size plus 2, so a roof box stays at least 1 from the
      // building's edge and clear of the 0.35 thick parapet. This needs a footprint wider than the
      // box plus 2; the smallest one Block passes is about 11 by 12.5.
      const Vector3 bc(c.x + (Rand(key * 43 + static_cast<uint64_t>(b)) - 0.5f) * (size.x - bs.x - 2),
                       top + bs.y / 2,
                       c.z + (Rand(key * 47 + static_cast<uint64_t>(b)) - 0.5f) * (size.z - bs.z - 2));
      geo_->At("Painted", c).AddBox(bc, bs, Color(0.62f, 0.64f, 0.66f, 1));
      Solid("RoofBox", bc, bs);
    }
    if (Rand(key * 13 + 4) > 0.6f) {
      const Vector3 tank(c.x + size.x * 0.25f, top, c.z - size.z * 0.25f);
      geo_->At("Painted", c).AddCylinder(tank, 1.4f, 2.6f, 10, Color(0.55f, 0.42f, 0.32f, 1));
      Solid("Tank", tank + Vector3(0, 1.3f, 0), {2.6f, 2.6f, 2.6f});
    }
  }

  // Fills a block with either one building of side 30 or four lots of side 14 with a gap of 2
  // between them, all set back 3 from the kerb.
  void Block(int i, int j) {
    const Vector3 c = CityPlan::BlockCenter(i, j);
    Slab(c, "Pavement");
    const uint64_t key = static_cast<uint64_t>(i * 17 + j * 131 + 7);
    // Downtown (near the middle) builds higher.
    const float centre = 1.0f - std::min(1.0f, std::hypot(c.x, c.z - 30.0f) / 170.0f);
    const float inset = 3.0f, gap = 2.0f;
    const float lot = (CityPlan::kBlock - 2 * inset - gap) / 2;
    const bool whole = Rand(key) > 0.72f;
    auto floors = [&](uint64_t k) {
      const float r = Rand(k);
      return std::max(2.0f, std::round(2.0f + r * 5.0f + centre * centre * 10.0f * Rand(k + 99)));
    };
    if (whole) {
      const float s = CityPlan::kBlock - 2 * inset;
      Building({c.x, CityPlan::kKerb, c.z}, {s, floors(key + 5) * 3.2f, s}, key);
    } else {
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          const uint64_t k = key * 4 + static_cast<uint64_t>(a * 2 + b);
          if (Rand(k + 200) < 0.12f) {
            LowCourt({c.x + (static_cast<float>(a) - 0.5f) * (lot + gap), CityPlan::kKerb,
                      c.z + (static_cast<float>(b) - 0.5f) * (lot + gap)},
                     lot, k);
            continue;
          }
          // Narrows x by up to 3 and z by half as much, so neighbouring buildings do not line up
          // exactly.
          const float shrink = Rand(k + 300) * 3.0f;
          Building({c.x + (static_cast<float>(a) - 0.5f) * (lot + gap), CityPlan::kKerb,
                    c.z + (static_cast<float>(b) - 0.5f) * (lot + gap)},
                   {lot - shrink, floors(k + 7) * 3.2f, lot - shrink * 0.5f}, k);
        }
    }
    // A tall wall along one side of some blocks, for running along.
    if (Rand(key + 500) > 0.6f) {
      // The wall stands between the kerb and the buildings' setback line, leaving 1.5 to run
      // between it and a facade. It ends 4 short of each side of the block, clear of the corner
      // lamps.
      const Vector3 wc(c.x, CityPlan::kKerb + 4.0f, c.z - CityPlan::kBlock / 2 + 1.2f);
      geo_->At("Concrete", wc).AddBox(wc, {CityPlan::kBlock - 8.0f, 8.0f, 0.6f}, Color(0.85f, 0.83f, 0.80f, 1));
      Solid("TallWall", wc, {CityPlan::kBlock - 8.0f, 8.0f, 0.6f});
    }
    Lamps(c);
  }

  // An empty lot with low walls and a couple of steps up to a raised yard.
  void LowCourt(Vector3 base, float size, uint64_t key) {
    const float stepH = 0.3f;
    for (int s = 0; s < 3; ++s) {
      const float w = size - static_cast<float>(s) * 2.0f;
      const Vector3 sc(base.x, base.y + stepH * (static_cast<float>(s) + 0.5f), base.z);
      geo_->At("Concrete", sc).AddBox(sc, {w, stepH, w}, Color(0.92f, 0.90f, 0.86f, 1));
      Solid("Step", sc, {w, stepH, w});
    }
    const float top = base.y + 3 * stepH;
    for (int w = 0; w < 2; ++w) {
      const Vector3 wc(base.x + (w ? 1.0f : -1.0f) * (size / 2 - 3.5f), top + 0.4f, base.z);
      geo_->At("Painted", wc).AddBox(wc, {0.5f, 0.8f, size - 8.0f}, Color(0.70f, 0.62f, 0.52f, 1));
      Solid("LowWall", wc, {0.5f, 0.8f, size - 8.0f});
    }
    Tree({base.x, top, base.z}, key);
  }

  // A trunk under a round canopy. The canopy's sphere keeps cameras and the
  // flying robot out of the leaves; it starts above a walker's head, so only
  // the trunk stands in a walker's way. The trunk's box reaches up into the
  // canopy: there is no ledge inside the leaves to stand on.
  void Tree(Vector3 p, uint64_t key) {
    constexpr float kUnderCanopy = 2.4f;
    const float r = 1.8f + Rand(key * 5 + 2) * 1.0f;
    // The second argument is a floor that keeps the lowest leaves 2.4 above the base. With every
    // random value at 0.5, r is 2.3 and the first sum is 4.56, so the floor of 4.7 wins.
    const float centre = std::max(2.2f + Rand(key * 5 + 1) * 1.5f + r * 0.7f, kUnderCanopy + r);
    // The canopy's underside is at centre - r, so the trunk ends 0.3 r inside it.
    const float h = centre - r * 0.7f;
    geo_->At("Painted", p).AddCylinder(p, 0.22f, h, 6, Color(0.40f, 0.28f, 0.18f, 1));
    const float g = Rand(key * 5 + 3);
    geo_->At("Painted", p).AddBall(p + Vector3(0, centre, 0), r, Color(0.22f + 0.1f * g, 0.46f + 0.12f * g, 0.20f, 1));
    Solid("Tree", p + Vector3(0, h / 2, 0), {0.5f, h, 0.5f});
    GameObject* canopy = GameObject::Create("TreeCanopy", colliders_);
    canopy->transform()->SetPosition(p + Vector3(0, centre, 0));
    canopy->AddComponent<SphereCollider>()->SetRadius(r);
  }

  // Puts a lamp near each corner of the block. They are drawn only and have no collider.
  void Lamps(Vector3 c) {
    const float e = CityPlan::kBlock / 2 - 0.8f;
    for (int k = 0; k < 4; ++k) {
      const float sx = (k & 1) ? 1.0f : -1.0f, sz = (k & 2) ? 1.0f : -1.0f;
      const Vector3 p(c.x + sx * e, CityPlan::kKerb, c.z + sz * e);
      geo_->At("Painted", p).AddCylinder(p, 0.09f, 5.0f, 6, Color(0.22f, 0.24f, 0.26f, 1));
      geo_->At("Painted", p).AddBox(p + Vector3(0, 5.05f, 0), {0.5f, 0.18f, 0.5f}, Color(0.98f, 0.92f, 0.70f, 1));
    }
  }

  void Park(Vector3 c) {
    Slab(c, "Grass");
    const float s = CityPlan::kBlock, k = CityPlan::kKerb;
    // Paths across, hedges as low walls, trees and a small pond-like sunken lawn.
    geo_->At("Pavement", c, 3.0f).AddGround({c.x, k + 0.02f, c.z}, {3.0f, s});
    geo_->At("Pavement", c, 3.0f).AddGround({c.x, k + 0.02f, c.z}, {s, 3.0f});
    for (int q = 0; q < 4; ++q) {
      const float sx = (q & 1) ? 1.0f : -1.0f, sz = (q & 2) ? 1.0f : -1.0f;
      const Vector3 qc(c.x + sx * s / 4, k, c.z + sz * s / 4);
      for (int t = 0; t < 3; ++t) {
        const uint64_t key = static_cast<uint64_t>(q * 10 + t + 1000);
        Vector3 at(qc.x + (Rand(key) - 0.5f) * 10, k, qc.z + (Rand(key + 1) - 0.5f) * 10);
        // A tree in the lane behind the start (the start faces north) steps
        // aside, so the first view of the robot is not through its leaves.
        const float startX = c.x + CityPlan::kParkStartX, startZ = c.z + CityPlan::kParkStartZ;
        constexpr float kLaneHalfWidth = 4.5f, kLaneLength = 14.0f;
        // Trees inside the lane move to its nearer edge, 4.5 from the start's x. The largest
        // canopy has a radius of 2.8, so at least 1.7 stays clear on that side of the middle line.
        if (std::fabs(at.x - startX) < kLaneHalfWidth && at.z > startZ - kLaneLength && at.z < startZ + 1.0f)
          at.x = startX + (at.x < startX ? -kLaneHalfWidth : kLaneHalfWidth);
        Tree(at, key);
      }
      // Each hedge is 14 long and begins 2 from the park's middle, which leaves an opening of 4
      // for the cross path, itself 3 wide.
      const Vector3 hedge(c.x + sx * (s / 2 - 1.5f), k + 0.5f, qc.z);
      geo_->At("Painted", hedge).AddBox(hedge, {1.0f, 1.0f, s / 2 - 4.0f}, Color(0.18f, 0.38f, 0.16f, 1));
      Solid("Hedge", hedge, {1.0f, 1.0f, s / 2 - 4.0f});
    }
    for (int b = 0; b < 4; ++b) {
      const Vector3 bc(c.x + (b < 2 ? -3.0f : 3.0f), k + 0.25f, c.z + (b % 2 ? 6.0f : -6.0f));
      geo_->At("Painted", bc).AddBox(bc, {0.6f, 0.5f, 2.0f}, Color(0.55f, 0.38f, 0.22f, 1));
      Solid("Bench", bc, {0.6f, 0.5f, 2.0f});
    }
  }

  void Plaza(Vector3 c) {
    Slab(c, "Concrete");
    const float k = CityPlan::kKerb;
    // A stepped podium with a fountain and a plinth, low walls around planters.
    for (int s = 0; s < 3; ++s) {
      const float w = 16.0f - static_cast<float>(s) * 3.0f;
      const Vector3 sc(c.x, k + 0.3f * (static_cast<float>(s) + 0.5f), c.z);
      geo_->At("Pavement", sc, 3.0f).AddBox(sc, {w, 0.3f, w});
      Solid("Step", sc, {w, 0.3f, w});
    }
    // The podium's three steps of 0.3 end here; the fountain's parts are all placed from this
    // height.
    const float top = k + 0.9f;
    geo_->At("Concrete", c).AddCylinder({c.x, top, c.z}, 3.2f, 0.7f, 16, Color(0.9f, 0.88f, 0.84f, 1));
    geo_->At("Water", c, 3.0f).AddGround({c.x, top + 0.6f, c.z}, {5.0f, 5.0f});
    geo_->At("Painted", c).AddBox({c.x, top + 1.8f, c.z}, {1.0f, 2.4f, 1.0f}, Color(0.72f, 0.66f, 0.48f, 1));
    Solid("Fountain", {c.x, top + 0.35f, c.z}, {6.4f, 0.7f, 6.4f});
    for (int p = 0; p < 4; ++p) {
      const float sx = (p & 1) ? 1.0f : -1.0f, sz = (p & 2) ? 1.0f : -1.0f;
      const Vector3 pc(c.x + sx * 12.0f, k + 0.4f, c.z + sz * 12.0f);
      geo_->At("Painted", pc).AddBox(pc, {5.0f, 0.8f, 5.0f}, Color(0.74f, 0.70f, 0.64f, 1));
      Solid("LowWall", pc, {5.0f, 0.8f, 5.0f});
      Tree({pc.x, k + 0.8f, pc.z}, static_cast<uint64_t>(2000 + p));
    }
  }

  void Streets() {
    // Dashed centre lines and zebra crossings, painted just above the road.
    const float h = CityPlan::kHalf;
    for (int k = 0; k <= CityPlan::kBlocks; ++k) {
      const float line = CityPlan::StreetLine(k);
      for (float t = -h + 4; t < h - 4; t += 6.0f) {
        // The remainder is the signed distance to the nearest street line, so dashes closer than 8
        // to a crossing are left out: the road's half width of 6 plus a margin of 2. Dashes come
        // every 6 and blocks every 48, so the pattern repeats in each block.
        const bool atCrossing = std::fabs(std::remainder(t - CityPlan::StreetLine(0), CityPlan::kPitch)) < 8.0f;
        if (atCrossing) continue;
        if (!CityPlan::IsCanalLine(k))
          geo_->At("Marking", {t, 0, line}).AddGround({t, 0.02f, line}, {3.0f, 0.2f});
        if (std::fabs(t) > CityPlan::kStreet / 2 + 1)
          geo_->At("Marking", {line, 0, t}).AddGround({line, 0.02f, t}, {0.2f, 3.0f});
      }
    }
  }

  void OuterWalls() {
    const float h = CityPlan::kHalf, height = 14.0f, t = 1.0f;
    // The walls stand just outside the city with their inner faces at 150. The pair along x is
    // longer by one thickness at each end, which closes the corners.
    const Vector3 walls[4][2] = {{{0, height / 2, -h - t / 2}, {2 * h + 2 * t, height, t}},
                                 {{0, height / 2, h + t / 2}, {2 * h + 2 * t, height, t}},
                                 {{-h - t / 2, height / 2, 0}, {t, height, 2 * h}},
                                 {{h + t / 2, height / 2, 0}, {t, height, 2 * h}}};
    for (const auto& w : walls) {
      geo_->At("Concrete", w[0]).AddBox(w[0], w[1], Color(0.78f, 0.76f, 0.72f, 1));
      Solid("OuterWall", w[0], w[1]);
    }
  }

  // The airport district: an apron over the whole block, a runway strip along
  // it with its markings, a control tower and a hangar. The plane, its gear
  // doors and the runway lights are put on it by the vehicles' builder.
  void Airfield(Vector3 c) {
    Slab(c, "Concrete");
    const float k = CityPlan::kKerb;
    // Surfaces are layered from the slab up, asphalt 0.01 above it and markings 0.02, so they do
    // not flicker. The runway covers x from 0 to 12 off the block's middle, 4 clear of the hangar.
    geo_->At("Asphalt", c, 8.0f).AddGround({c.x + 6.0f, k + 0.01f, c.z}, {12.0f, CityPlan::kBlock - 2.0f});
    for (float z = -15.0f; z < 15.0f; z += 5.0f)
      geo_->At("Marking", c).AddGround({c.x + 6.0f, k + 0.02f, c.z + z}, {0.4f, 2.5f});
    for (float side : {-1.0f, 1.0f})
      geo_->At("Marking", c).AddGround({c.x + 6.0f + side * 5.5f, k + 0.02f, c.z}, {0.25f, CityPlan::kBlock - 3.0f});
    const Vector3 tower(c.x - 12.0f, k + 7.0f, c.z + 12.0f);
    geo_->At("FacadeConcrete", tower).AddFacadeBox(tower, {4.0f, 14.0f, 4.0f}, {3.6f, 3.2f});
    geo_->At("Painted", tower).AddBox(tower + Vector3(0, 8.0f, 0), {5.5f, 2.0f, 5.5f}, Color(0.25f, 0.55f, 0.65f, 1));
    Solid("Tower", tower, {4.0f, 14.0f, 4.0f});
    // The tower's middle is 7 below its top and the cab is 2 high, so an offset of 8 sets the cab
    // exactly on the roof.
    Solid("TowerCab", tower + Vector3(0, 8.0f, 0), {5.5f, 2.0f, 5.5f});
    const Vector3 hangar(c.x - 10.0f, k + 4.0f, c.z - 8.0f);
    geo_->At("Painted", hangar).AddBox(hangar, {12.0f, 8.0f, 14.0f}, Color(0.58f, 0.62f, 0.60f, 1));
    Solid("Hangar", hangar, {12.0f, 8.0f, 14.0f});
  }

  uint64_t seed_;
  CityPart& main_;
  CityPart& oldTown_;
  CityPart& airport_;
  // Geometry and collider root of the part being built; both change only in Use.
  CityGeometry* geo_ = nullptr;
  Transform* colliders_ = nullptr;
};

}  // namespace

// Compares the nearest point on a north-south centre line with that on an east-west one and
// returns the closer, at y = 0 whatever the height of p. From (10, 0, 5) the bridge line gives (0,
// 0, 5) at distance 10, while the nearest east-west street is 43 away, so the bridge wins. A tie
// goes to the north-south street.
Vector3 CityPlan::NearestStreetPoint(Vector3 p) {
  // Limits the result to 144, the outermost street line, which keeps it 6 away from the outer
  // walls.
  const float inside = kHalf - kStreet / 2.0f;
  auto nearestLine = [](float v, bool skipCanal) {
    int best = 0;
    for (int k = 1; k <= kBlocks; ++k) {
      if (skipCanal && IsCanalLine(k)) continue;
      if (skipCanal && IsCanalLine(best)) best = k;
      if (std::fabs(StreetLine(k) - v) < std::fabs(StreetLine(best) - v)) best = k;
    }
    return StreetLine(best);
  };
  // Along a north-south street (over its bridge where it crosses the canal),
  // or along an east-west one; the canal's line is water, not street.
  const Vector3 northSouth(nearestLine(p.x, false), 0.0f, std::clamp(p.z, -inside, inside));
  const Vector3 eastWest(std::clamp(p.x, -inside, inside), 0.0f, nearestLine(p.z, true));
  const Vector3 flat(p.x, 0.0f, p.z);
  return (northSouth - flat).sqrMagnitude() <= (eastWest - flat).sqrMagnitude() ? northSouth : eastWest;
}

Vector3 CityPlan::SlowDownHintSpot() { return {StreetLine(3), 1.0f, StreetLine(4) + kPitch / 2.0f}; }
Vector3 CityPlan::TiltHintSpot() { return {StreetLine(3), 1.0f, StreetLine(5) + 4.0f}; }
// Comes to (0, 2, 120): on the street line just east of the airport block, level with that block's
// middle. With a height of 4, the volume starts at the road surface and spans the full roadway.
Vector3 CityPlan::AirportGateCenter() {
  return {StreetLine(kAirportI + 1), 2.0f, BlockCenter(kAirportI, kAirportJ).z};
}
Vector3 CityPlan::AirportGateSize() { return {kStreet, 4.0f, 10.0f}; }

// Checks each object tagged Player on every update. One exactly at killHeight is left alone.
void KillPlane::Update() {
  for (GameObject* player : GameObject::FindGameObjectsWithTag("Player")) {
    Transform* t = player->transform();
    if (t->position().y >= killHeight) continue;
    // The extra 0.5 sets the player down slightly above the road instead of in its surface.
    const Vector3 street = CityPlan::NearestStreetPoint(t->position()) + Vector3(0, 0.5f, 0);
    Log::InfoF("KillPlane: ", player->name, " fell out of the world at ", t->position(), "; back on the street at ",
               street);
    t->SetPosition(street);
    // Every body of the form at rest: its own and a ragdoll's limbs.
    for (Rigidbody* body : player->GetComponentsInChildren<Rigidbody>()) {
      // Kinematic bodies are not driven by velocity, so there is no fall speed to clear.
      if (body->isKinematic()) continue;
      body->SetVelocity(Vector3::zero());
      body->SetAngularVelocity(Vector3::zero());
    }
  }
}

void KillPlane::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("killHeight", killHeight);
}

Transform* BuildCity(Scene&, uint64_t seed) {
  // Comes before Emit, which looks materials up by name.
  AssetLibrary::Build();
  GameObject* city = GameObject::Create("City");
  // Makes a part with its own root, holding one child for meshes and one for colliders, so a
  // single SetActive on that root switches the whole district.
  auto part = [&](const char* name, Transform* parent) {
    CityPart p;
    GameObject* root = parent ? GameObject::Create(name, parent) : city;
    p.meshes = GameObject::Create(std::string(name) + "Meshes", root->transform())->transform();
    p.colliders = GameObject::Create(std::string(name) + "Colliders", root->transform())->transform();
    return p;
  };
  CityPart main;
  main.meshes = GameObject::Create("CityMeshes", city->transform())->transform();
  main.colliders = GameObject::Create("CityColliders", city->transform())->transform();
  CityPart oldTown = part("OldTown", city->transform());
  CityPart airport = part("Airport", city->transform());
  CityMaker maker(seed, main, oldTown, airport);
  maker.Build();
  // Has to follow maker.Build, since shapes added to a builder after this would never reach a
  // mesh.
  for (CityPart* p : {&main, &oldTown, &airport}) p->geometry.Emit(p->meshes);
  // The parent of the meshes is the Airport root, so this hides the ground and disables its
  // colliders together. The old block remains active in the same place.
  airport.meshes->parent()->gameObject()->SetActive(false);

  // Parented to the city rather than to Airport, so the volume stays active while the airport is
  // switched off.
  GameObject* gate = GameObject::Create("AirportGate", city->transform());
  gate->transform()->SetPosition(CityPlan::AirportGateCenter());
  auto* volume = gate->AddComponent<BoxCollider>();
  volume->SetSize(CityPlan::AirportGateSize());
  volume->SetIsTrigger(true);

  GameObject::Create("KillPlane", city->transform())->AddComponent<KillPlane>();
  return city->transform();
}

}  // namespace ironshift
