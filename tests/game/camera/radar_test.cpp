/*
 * Checks the radar by reading the rectangles it records in the GUI pass instead of looking at
 * pixels. Frame clears the old commands and runs the engine, Drawn picks out the commands of one
 * texture, and Centre turns a rectangle into a point to compare. Screen resolution is global state
 * that sizes the radar, so the fixture sets it before each test and sets another value afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/gui.h"
#include "game/camera/radar_system.h"

namespace ironshift {
namespace {

class RadarTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetResolution(1920, 1080, false); }
  void TearDown() override { Screen::SetResolution(1280, 720, false); }

  RadarSystem& Radar() {
    GameObject* o = GameObject::Create("Radar");
    return *o->AddComponent<RadarSystem>();
  }
  static GameObject* Soldier(Vector3 at) {
    GameObject* o = GameObject::Create("Soldier");
    o->SetTag("PatrolAi");
    o->transform()->SetPosition(at);
    return o;
  }
  // The rectangles drawn with one texture in the last GUI pass.
  static std::vector<GuiCommand> Drawn(const std::shared_ptr<Texture2D>& t) {
    std::vector<GuiCommand> out;
    // Textures are matched by identity, so a test needs a separate texture for each thing it wants
    // to count. Draw order is kept.
    for (const GuiCommand& c : GUI::commands())
      if (c.texture.get() == t.get()) out.push_back(c);
    return out;
  }
  // Corners 0 and 2 are opposite, so their midpoint is the centre even when the rectangle is
  // rotated.
  static Vector2 Centre(const GuiCommand& c) {
    return {(c.corners[0].x + c.corners[2].x) * 0.5f, (c.corners[0].y + c.corners[2].y) * 0.5f};
  }

  // Without a render stage nothing clears the recorded commands.
  void Frame() {
    GUI::BeginFrame();
    engine.Frame();
  }

  Engine engine{EngineConfig{}};
};

TEST_F(RadarTest, AdaptsToTheScreenAndPlacesTheCorner) {
  RadarSystem& r = Radar();
  Frame();
  EXPECT_FLOAT_EQ(r.Size, 800.0f);
  EXPECT_FLOAT_EQ(r.Scale, 0.5f);
  EXPECT_NEAR(r.PositionOffset.y, 275.94f, 1e-3f);
  EXPECT_NEAR(r.inposition.x, 0.0f, 1e-4f);
  EXPECT_NEAR(r.inposition.y, 275.94f, 1e-3f);

  Screen::SetResolution(960, 640, false);
  RadarSystem& m = Radar();
  m.PositionAlignment = AlignmentOfRadar::MiddleTop;
  Frame();
  // Centred placement: 280 pixels on either side of a 960 screen leave a radar 400 wide, half of
  // the 800 it has at a width of 1920.
  EXPECT_NEAR(m.inposition.x, 280.0f, 1e-3f);
  EXPECT_NEAR(m.inposition.y, 563.52f, 1e-3f);
}

TEST_F(RadarTest, MarkersFollowTheCompassTheDistanceFilterAndTheCircle) {
  RadarSystem& r = Radar();
  auto marker = Texture2D::Create("Soldier", 64, 64);
  r.EnemyTag = {"PatrolAi"};
  r.Navtexture = {marker};
  Soldier({0, 0, 40});
  Soldier({30, 0, 0});
  // 51 units away, this one falls to the default distance filter, which the soldier at 40 passes.
  Soldier({0, 0, -51});
  Frame();
  const Vector2 centre = r.inposition + Vector2{r.Size * 0.5f, r.Size * 0.5f};
  std::vector<GuiCommand> drawn = Drawn(marker);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NEAR(Centre(drawn[0]).x, centre.x, 1e-3f);
  // At 0.5 units a pixel, 40 units north are 80 pixels. Screen y grows downwards, so north is a
  // subtraction; 30 units east become +60 in x.
  EXPECT_NEAR(Centre(drawn[0]).y, centre.y - 80.0f, 1e-3f);
  EXPECT_NEAR(Centre(drawn[1]).x, centre.x + 60.0f, 1e-3f);
  EXPECT_NEAR(Centre(drawn[1]).y, centre.y, 1e-3f);
  // Scale below 1 draws the texture at its own size.
  EXPECT_NEAR(drawn[0].corners[2].x - drawn[0].corners[0].x, 64.0f, 1e-3f);

  // A 64-pixel marker shows only while its centre is more than 32 pixels
  // inside the circle's edge (radius 400 pixels, 0.5 world units each).
  r.Distance = 1000;
  // 183.9 units are 367.8 pixels, just inside the limit of 400 - 32 = 368. At 184.1 units the
  // marker is at 368.2 and vanishes. The raised Distance keeps the other filter out of the way.
  GameObject* edge = Soldier({0, 0, 183.9f});
  GameObject::Find("Soldier")->SetActive(false);
  Frame();
  // Four soldiers less the one switched off leave three.
  EXPECT_EQ(Drawn(marker).size(), 3u);
  edge->transform()->SetPosition({0, 0, 184.1f});
  Frame();
  EXPECT_EQ(Drawn(marker).size(), 2u);
}

TEST_F(RadarTest, MapRotationTurnsTheMapAndKeepsTheCompassUpright) {
  // With the object facing 90 degrees, either the background turns by -90 and the compass stays
  // level, or the background stays and the compass turns by +90.
  struct Case {
    bool mapRotation;
    float bg;
    float compass;
  } cases[] = {{true, -90.0f, 0.0f}, {false, 0.0f, 90.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapRotation);
    RadarSystem& r = Radar();
    r.NavBG = Texture2D::Create("Bg", 16, 16);
    r.NavCompass = Texture2D::Create("Compass", 16, 16);
    r.MapRotation = c.mapRotation;
    r.transform()->SetEulerAngles({0, 90, 0});
    Frame();
    // Measures the direction of the top edge in degrees. Because screen y points down, a positive
    // angle is a clockwise turn.
    auto angle = [](const GuiCommand& g) {
      const Vector2 top = g.corners[1] - g.corners[0];
      return std::atan2(top.y, top.x) * 57.29578f;
    };
    ASSERT_EQ(Drawn(r.NavBG).size(), 1u);
    ASSERT_EQ(Drawn(r.NavCompass).size(), 1u);
    EXPECT_NEAR(angle(Drawn(r.NavBG)[0]), c.bg, 1e-2f);
    EXPECT_NEAR(angle(Drawn(r.NavCompass)[0]), c.compass, 1e-2f);
    // Both cases share one engine, so this radar is switched off before the next one is made.
    r.gameObject()->SetActive(false);
  }
}

}  // namespace
}  // namespace ironshift
