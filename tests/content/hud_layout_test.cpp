/*
 * Plays the real gameplay scene through its buttons and checks that the controls are usable in
 * each form and on several screen sizes. The suite loads the scene once and presses play; the
 * layout test then clicks its way from form to form, resizes the screen and compares boxes in
 * screen pixels. Controls and the hero are both reduced to such boxes, so one overlap test serves
 * for all. The engine, the level and the form in play are shared state that carries over between
 * steps and tests. A second test checks camera culling masks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/build_list.h"
#include "content/hud/hud_behaviours.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/packages/minimap.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_system.h"
#include "game/hero/hero_ctrl.h"
#include "game/level/level_manager.h"
#include "game/session/game_manager.h"
#include "game/session/preferences.h"

namespace ironshift {
namespace {

// The real gameplay scene with its real HUD, played through its buttons.
class HudInPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Saved settings are deleted and the preferences held in memory forgotten before the engine
    // starts, so values left by an earlier run cannot change what the HUD shows.
    SettingsStore::DeleteAll();
    Preferences::ForgetForTests();
    GameManager& s = GameManager::Instance();
    // The session is filled in before the scene loads, so that anything reading it during loading
    // finds these values.
    s.mode = 1;
    s.CurrentLevel = 1;
    s.SessionStatus = 0;
    s.GameStatus.clear();
    engine = new Engine(EngineConfig{});
    UiSystem::Install(*engine);
    Screen::SetResolution(1280, 720, false);
    SceneManager::ClearBuildList();
    RegisterBuildList();
    SceneManager::LoadScene(4);
    // The scene gets two frames before its objects are looked up and its play button is pressed.
    engine->RunFrames(2);
    level = FindObjectOfType<LevelManager>(true);
    Click("Canvas/InstructionPanel/PlayButton");
  }
  static void TearDownTestSuite() {
    delete engine;
    engine = nullptr;
    // The build list and the settings are not owned by the engine, so they are cleared separately
    // to leave nothing for later suites.
    SceneManager::ClearBuildList();
    Preferences::ForgetForTests();
    SettingsStore::DeleteAll();
  }

  static void Click(const std::string& path) {
    std::string why;
    GameObject* go = GameObject::Find(path);
    // A failed ASSERT leaves only this function; the caller carries on, and its later checks fail
    // as well.
    ASSERT_NE(go, nullptr) << path;
    ASSERT_TRUE(UiEvents::Click(go, &why)) << path << ": " << why;
  }

  static inline Engine* engine = nullptr;
  static inline LevelManager* level = nullptr;
};

struct Box {
  std::string name;
  float x0, y0, x1, y1;
  // The comparisons are strict, so boxes that only share an edge do not overlap: 0..10 and 10..20
  // fail on 10 < 10.
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Every control a finger can press, in screen pixels; the look pad is the
// ground under them, not a control.
std::vector<Box> Controls() {
  std::vector<Box> out;
  for (PointerTarget* p : FindObjectsOfType<PointerTarget>()) {
    auto* rt = ComponentCast<RectTransform>(p->transform());
    // Left out are targets without a rectangle, disabled ones, the look pad, and those in a group
    // faded to zero, which a player cannot see.
    if (!rt || !p->enabled() || ComponentCast<TouchPad>(p) || GroupStateOf(p).alpha <= 0.0f) continue;
    Vector2 c[4];
    rt->GetCanvasCorners(c);
    // Corners come in canvas units. The scale factor turns them into pixels, the unit of the
    // hero's box: at a factor of 1.5, a corner at 100 lands on pixel 150.
    const float k = rt->rootCanvas()->scaleFactor();
    out.push_back({ObjectPath(p->gameObject()), c[0].x * k, c[0].y * k, c[2].x * k, c[2].y * k});
  }
  return out;
}

// Where the form in play is on the screen.
Box HeroOnScreen(GameObject* form) {
  Camera* camera = ViewCamera();
  // Starts inside out, so the first projected corner sets all four sides. If no corner counts it
  // stays that way, which the caller detects by x0 not being below x1.
  Box b{"the form in play", 1e9f, 1e9f, -1e9f, -1e9f};
  for (Renderer* r : form->GetComponentsInChildren<Renderer>()) {
    if (!r->enabled || r->kind() == RendererKind::Text) continue;
    const Bounds bounds = r->bounds();
    // The three bits of i choose the maximum or minimum on each axis, giving the eight corners; i
    // = 5 takes maximum x, minimum y and maximum z.
    for (int i = 0; i < 8; ++i) {
      const Vector3 corner((i & 1) ? bounds.max().x : bounds.min().x, (i & 2) ? bounds.max().y : bounds.min().y,
                           (i & 4) ? bounds.max().z : bounds.min().z);
      const Vector3 p = camera->WorldToScreenPoint(corner);
      // A corner behind the camera has no meaningful place on the screen and would stretch the
      // box.
      if (p.z <= 0) continue;
      b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
    }
  }
  return b;
}

TEST_F(HudInPlay, EveryFormsControlsFitEveryScreenApartClearOfTheMiddleAndOfTheForm) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1280, 720}, {1920, 1080}, {2400, 1080}, {1024, 768}};
  struct Form {
    const char* name;
    std::vector<std::string> clicks;
    float wait;
    std::vector<std::string> shown;
  };
  const std::string hud = "Canvas/HUD/";
  const std::string robot = hud + "RobotControls/RobotButtons/";
  // The order matters: each entry starts from the form the one before left in play. The car's
  // entry clicks ToDragon while the dragon is still active, waits, and then clicks ToCar.
  const Form forms[] = {
      {"robot in flight", {}, 0.5f, {robot + "Fire", robot + "Jump", robot + "InFlight/Land"}},
      {"robot on foot", {robot + "InFlight/Land"}, 2.5f,
       {robot + "Fire", robot + "OnFoot/Strike", robot + "OnFoot/Draw", robot + "OnFoot/Fly", robot + "OnFoot/RunWalk",
        hud + "RobotControls/PowerButtons/Missile", hud + "RobotControls/PowerButtons/PowerMoveButtons/Power1"}},
      {"dragon", {hud + "SwitchButtons/ToDragon"}, 2.6f,
       {hud + "RobotControls/DragonButtons/FlyLand", hud + "RobotControls/DragonButtons/Water"}},
      {"car", {hud + "SwitchButtons/ToDragon", "wait", hud + "SwitchButtons/ToCar"}, 2.6f,
       {hud + "CarControls/Gas", hud + "CarControls/SteerLeft", hud + "CarShooting/CarFire"}},
  };
  for (const Form& form : forms) {
    for (const std::string& c : form.clicks) {
      // A marker in the list of clicks, not an object's path.
      if (c == "wait") {
        engine->RunSeconds(3.1f);
        continue;
      }
      engine->RunSeconds(0.6f);
      Click(c);
    }
    engine->RunSeconds(form.wait);
    // The radar is the HUD's, there whatever the form.
    EXPECT_TRUE(FindObjectOfType<RadarSystem>()->Show) << form.name;
    for (const std::string& path : form.shown) {
      GameObject* go = GameObject::Find(path);
      ASSERT_NE(go, nullptr) << form.name << ": " << path;
      EXPECT_TRUE(go->activeInHierarchy()) << form.name << ": " << path;
    }
    for (const Size& size : sizes) {
      SCOPED_TRACE(std::string(form.name) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
      Screen::SetResolution(size.w, size.h, false);
      // A frame has to pass after the resize before the layout is measured.
      engine->Frame();
      const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
      const std::vector<Box> controls = Controls();
      EXPECT_GE(controls.size(), 6u);
      // Full height, so the band is kept free from top to bottom: at 1280 wide it runs from about
      // 427 to 853.
      const Box middle{"the middle third", w / 3, 0, w * 2 / 3, h};
      const Box hero = HeroOnScreen(level->PlayerMain.get());
      ASSERT_LT(hero.x0, hero.x1) << "the form is not on screen";
      for (std::size_t i = 0; i < controls.size(); ++i) {
        const Box& a = controls[i];
        EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= w && a.y1 <= h) << a.name << " leaves the screen";
        EXPECT_FALSE(a.Overlaps(middle)) << a.name << " covers the middle third";
        EXPECT_FALSE(a.Overlaps(hero)) << a.name << " covers the form in play";
        for (std::size_t j = i + 1; j < controls.size(); ++j)
          EXPECT_FALSE(a.Overlaps(controls[j])) << a.name << " overlaps " << controls[j].name;
      }
    }
    // Back to the size the suite started with, as the next form's clicks and the other test use
    // the same engine.
    Screen::SetResolution(1280, 720, false);
  }
}

// The minimap's marks float over what they mark; only the minimap's camera
// may see them.
TEST_F(HudInPlay, OnlyTheMinimapsCameraDrawsTheMinimapsMarks) {
  Camera* minimap = FindObjectOfType<Minimap>(true)->viewCamera();
  ASSERT_NE(minimap, nullptr);
  EXPECT_NE(minimap->cullingMask & (1 << Minimap::kLayer), 0);
  int cameras = 0;
  for (Camera* c : FindObjectsOfType<Camera>(true)) {
    if (c == minimap) continue;
    // Counted so that the check below fails if the search finds few cameras and the loop proves
    // little.
    ++cameras;
    EXPECT_EQ(c->cullingMask & (1 << Minimap::kLayer), 0) << ObjectPath(c->gameObject());
  }
  // The robot's, the dragon's, the car's, both effects', the end's and the city's overview.
  EXPECT_GE(cameras, 7);
}

}  // namespace
}  // namespace ironshift
