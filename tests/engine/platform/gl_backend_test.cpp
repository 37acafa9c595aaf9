/*
 * Most of these tests build a scene, run engine frames against an offscreen 320 by 180 OpenGL
 * context, and judge the result by reading pixels back or by the backend's counters. The fixture
 * opens the window, then the engine, then the backend, and skips the test where the machine offers
 * no suitable context. Expected pixel positions follow from anchor fractions of the frame or from
 * the camera's own projection. The event test uses the same window to carry SDL input into a
 * frame, and the last two tests need no drawing at all.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/particles/particle_system.h"
#include "engine/platform/font.h"
#include "engine/platform/gl_backend.h"
#include "engine/platform/sdl_audio.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace ironshift {
namespace {

// A headless engine drawing with OpenGL on an offscreen context.
class GlFixture : public ::testing::Test {
 protected:
  // The order matters: the backend needs the context that the window opens, and the render system
  // must exist in the engine before it can take the backend over. A skip here keeps the test body
  // from running, but TearDown still runs, possibly with no engine made.
  void SetUp() override {
    std::string error;
    window = std::make_unique<Window>();
    if (!window->OpenOffscreen(320, 180, error)) GTEST_SKIP() << "no offscreen OpenGL context: " << error;
    engine = std::make_unique<Engine>(EngineConfig{});
    UiSystem::Install(*engine);
    // The engine's screen size matches the offscreen surface, so screen coordinates and pixels
    // read back agree one to one.
    Screen::SetResolution(320, 180, false);
    auto backend = GlRenderBackend::Create(error);
    if (!backend) GTEST_SKIP() << "no OpenGL 3.3: " << error;
    // The plain pointer is taken before ownership moves to the render system, because the
    // unique_ptr is empty afterwards.
    gl = backend.get();
    engine->GetSystem<RenderSystem>()->SetBackend(std::move(backend));
  }
  void TearDown() override {
    // The engine goes first because it owns the backend, whose OpenGL objects have to be released
    // while the window's context still exists.
    engine.reset();
    window.reset();
  }

  // The pixel at x, y (from the bottom-left) of the last frame.
  Color32 Pixel(int x, int y) {
    int w = 0, h = 0;
    auto px = gl->ReadPixels(w, h);
    // Pixels are stored row by row with four bytes each. In a frame 320 wide, (40, 90) starts at
    // (90 * 320 + 40) * 4 = 115360. Both coordinates must lie inside the frame.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
    return Color32(px[i], px[i + 1], px[i + 2], px[i + 3]);
  }
  // How many pixels in the box differ from the colour by more than a little.
  int Differing(int x0, int y0, int x1, int y1, Color32 c) {
    // The box is half open: x1 and y1 are not included, so neighbouring boxes can share an edge
    // value without counting a pixel twice.
    int w = 0, h = 0, n = 0;
    auto px = gl->ReadPixels(w, h);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        // The three colour differences are added and alpha is ignored. Against black, (10, 10, 10)
        // adds up to 30 and is not counted, while (14, 14, 14) adds up to 42 and is.
        if (std::abs(px[i] - c.r) + std::abs(px[i + 1] - c.g) + std::abs(px[i + 2] - c.b) > 40) ++n;
      }
    return n;
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Engine> engine;
  // Not owned: it points into the backend held by the engine's render system and is valid only
  // until the engine is reset.
  GlRenderBackend* gl = nullptr;
};

RectTransform* UiRect(const char* name, Transform* parent, Vector2 min, Vector2 max) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetAnchors(min, max);
  // With no extra size, the rectangle is exactly its anchor fractions of the parent. Anchors from
  // (0, 0) to (0.25, 0.5) on the full canvas give 80 by 90 pixels.
  rt->SetSizeDelta({0, 0});
  return rt;
}

Canvas* PixelCanvas() {
  GameObject* go = GameObject::CreateWith<RectTransform>("Canvas");
  auto* canvas = go->AddComponent<Canvas>();
  canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  return canvas;
}

TEST_F(GlFixture, UiTextDrawsGlyphPixelsInsideItsRectangleOnly) {
  Canvas* canvas = PixelCanvas();
  RectTransform* left = UiRect("Label", canvas->transform(), {0, 0}, {0.5f, 1});
  auto* text = left->gameObject()->AddComponent<Text>();
  text->text = "HELLO";
  text->fontSize = 40;
  text->alignment = TextAnchor::MiddleCenter;
  text->color = Color::white();
  engine->Frame();
  // Black clear behind; white glyph strokes in the left half, nothing in the right.
  EXPECT_GT(Differing(0, 0, 160, 180, Color32(0, 0, 0, 255)), 150);
  // The label's rectangle ends at half the width, x = 160, so any pixel counted from there on
  // would be text that left its rectangle.
  EXPECT_EQ(Differing(160, 0, 320, 180, Color32(0, 0, 0, 255)), 0);
  // Centred: nothing in the top and bottom bands.
  EXPECT_EQ(Differing(0, 0, 160, 50, Color32(0, 0, 0, 255)), 0);
  EXPECT_EQ(Differing(0, 130, 160, 180, Color32(0, 0, 0, 255)), 0);

  text->text = "";
  engine->Frame();
  EXPECT_EQ(Differing(0, 0, 320, 180, Color32(0, 0, 0, 255)), 0);
}

TEST_F(GlFixture, FilledImageCoversOnlyItsFilledPart) {
  Canvas* canvas = PixelCanvas();
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    // A pixel inside the fill and one outside it.
    int inX, inY, outX, outY;
  };
  // Half of the width fills up to x = 160, so 40 is inside and 280 outside. A quarter of the
  // height fills up to y = 45, so 20 is inside and 160 outside.
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.5f, 40, 90, 280, 90},
      {FillMethod::Vertical, 0, 0.25f, 160, 20, 160, 160},
      {FillMethod::Radial360, 2, 0.25f, 200, 150, 100, 30},  // from the top, clockwise: the top-right quarter
  };
  RectTransform* rt = UiRect("Bar", canvas->transform(), {0, 0}, {1, 1});
  auto* image = rt->gameObject()->AddComponent<Image>();
  image->color = Color::red();
  image->type = ImageType::Filled;
  // One image is changed from case to case, so each frame must also pick up the new fill method,
  // origin and amount.
  for (const Case& c : cases) {
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->SetFillAmount(c.amount);
    engine->Frame();
    EXPECT_EQ(Pixel(c.inX, c.inY), Color32(255, 0, 0, 255)) << static_cast<int>(c.method);
    EXPECT_EQ(Pixel(c.outX, c.outY), Color32(0, 0, 0, 255)) << static_cast<int>(c.method);
  }
}

// Overlay parts of one texture share a draw unless something drawn between
// them overlaps the later one, which must then still blend over it.
TEST_F(GlFixture, OverlayPartsOfOneTextureShareADrawWithoutChangingWhatIsOnTop) {
  Canvas* canvas = PixelCanvas();
  auto green = Texture2D::Create("Green", 1, 1);
  green->SetPixel(0, 0, Color32(0, 255, 0, 255));
  green->Apply();
  auto image = [&](const char* name, Vector2 min, Vector2 max, Color c) {
    UiRect(name, canvas->transform(), min, max)->gameObject()->AddComponent<Image>()->color = c;
  };
  auto raw = [&](const char* name, Vector2 min, Vector2 max) {
    UiRect(name, canvas->transform(), min, max)->gameObject()->AddComponent<RawImage>()->texture = green;
  };
  image("Red", {0, 0}, {0.25f, 0.5f}, Color::red());
  raw("Green", {0.2f, 0}, {0.6f, 0.5f});                   // over the red
  image("Yellow", {0, 0.6f}, {0.3f, 1}, Color::yellow());  // clear of the green: with the red
  raw("Green2", {0.7f, 0.6f}, {1, 1});                     // clear of the yellow: with the green
  image("Blue", {0.5f, 0}, {1, 0.5f}, Color::blue());      // over the green: after it
  engine->Frame();
  // The three draws are red with yellow, both greens, and blue. Blue has no texture either, but
  // joining the first draw would put it under the green, which it overlaps from x = 160 to 192.
  EXPECT_EQ(gl->drawCallsLastFrame(), 3);
  EXPECT_EQ(Pixel(40, 45), Color32(255, 0, 0, 255));
  // Red ends at x = 80 and green starts at 64, so 70 is in the overlap and must show the later
  // green. Likewise 176 lies where blue covers green.
  EXPECT_EQ(Pixel(70, 45), Color32(0, 255, 0, 255));
  EXPECT_EQ(Pixel(176, 45), Color32(0, 0, 255, 255));
  EXPECT_EQ(Pixel(40, 150), Color32(255, 235, 4, 255));
  EXPECT_EQ(Pixel(270, 150), Color32(0, 255, 0, 255));
}

// Particles of two systems on one spot: the one met later in the scene's
// hierarchy blends last, whichever was enabled first.
TEST_F(GlFixture, OverlappingParticleSystemsBlendInHierarchyOrder) {
  GameObject* camera = GameObject::Create("Camera");
  auto* cam = camera->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  auto system = [](const char* name, Color c) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition({0, 0, 5});
    auto* ps = go->AddComponent<ParticleSystem>();
    // With playing, emission and the shape switched off, the single Emit below is the only source.
    // Zero speed keeps that particle at the object's position, in the middle of the view.
    ps->main.playOnAwake = false;
    ps->main.startSpeed = 0;
    ps->main.startSize = 2;
    ps->main.startColor = c;
    ps->shape.enabled = false;
    ps->emission.enabled = false;
    ps->Emit(1);
    return go;
  };
  system("Red", Color::red());
  GameObject* green = system("Green", Color::green());
  // Nearly opaque where they cover the middle: the one drawn last shows.
  engine->Frame();
  Color32 middle = Pixel(160, 90);
  EXPECT_TRUE(middle.g > 240 && middle.r < 15) << static_cast<int>(middle.r) << " " << static_cast<int>(middle.g);
  // Only the sibling order changes. Both systems keep the order in which they were created and
  // enabled, so a sort by that order would leave green on top.
  green->transform()->SetAsFirstSibling();
  engine->Frame();
  middle = Pixel(160, 90);
  EXPECT_TRUE(middle.r > 240 && middle.g < 15) << static_cast<int>(middle.r) << " " << static_cast<int>(middle.g);
}

// Still meshes in a row with one material and one model matrix (a city's
// blocks) are drawn in one call; a mesh that changes is drawn on its own
// with its new vertices.
TEST_F(GlFixture, StillMeshesOfOneMaterialAreOneDrawAndAChangedOneShowsItsNewShape) {
  GameObject* camera = GameObject::Create("Camera");
  camera->transform()->SetPosition({0, 0, -10});
  auto* cam = camera->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  RenderSettings::fog = false;
  auto white = Material::Create("White");
  white->shader = "Unlit/Color";
  std::vector<std::shared_ptr<Mesh>> meshes;
  for (float x : {-3.0f, 0.0f, 3.0f}) {
    auto mesh = Mesh::CreateCube({1, 1, 1});
    // The offset goes into the vertices and not into the transform, so all three blocks keep the
    // same model matrix and can share a draw.
    for (Vector3& v : mesh->vertices) v.x += x;
    // The vertices were edited directly, so the bounds are set by hand to match, and MarkModified
    // then tells the renderer that the mesh has changed.
    mesh->bounds = Bounds({x, 0, 0}, {1, 1, 1});
    mesh->MarkModified();
    GameObject* block = GameObject::Create("Block");
    block->AddComponent<MeshFilter>()->sharedMesh = mesh;
    block->AddComponent<MeshRenderer>()->SetSharedMaterial(white);
    meshes.push_back(mesh);
  }
  // The sample point lies on the cubes' front face at z = -0.5, the side turned to the camera at z
  // = -10. Projecting it through the camera avoids fixed pixel numbers.
  auto lit = [&](float x, float y) {
    const Vector3 p = cam->WorldToScreenPoint({x, y, -0.5f});
    return Pixel(static_cast<int>(p.x), static_cast<int>(p.y)) == Color32(255, 255, 255, 255);
  };
  engine->Frame();
  EXPECT_EQ(gl->drawCallsLastFrame(), 1);
  for (float x : {-3.0f, 0.0f, 3.0f}) EXPECT_TRUE(lit(x, 0)) << x;
  EXPECT_FALSE(lit(0, 1.5f));

  for (Vector3& v : meshes[1]->vertices) v.y += 1.5f;
  meshes[1]->bounds = Bounds({0, 1.5f, 0}, {1, 1, 1});
  meshes[1]->MarkModified();
  engine->Frame();
  // The changed mesh stands between the other two, which splits their run: left, changed, right
  // makes three draws.
  EXPECT_EQ(gl->drawCallsLastFrame(), 3);
  EXPECT_TRUE(lit(-3, 0));
  EXPECT_TRUE(lit(3, 0));
  // The cube now spans y from 1 to 2, so its old place must be black. A stale copy of the vertices
  // would still light it.
  EXPECT_FALSE(lit(0, 0));
  EXPECT_TRUE(lit(0, 1.5f));
  // These settings are static and would carry the switched-off fog into later tests.
  RenderSettings::Reset();
}

TEST_F(GlFixture, LitCubeUnderTheSunIsBrighterOnItsSunnySideAndScreenshotIsAPng) {
  GameObject* sun = GameObject::Create("Sun");
  // Pitched by 50 degrees, the sun's forward is about (0, -0.77, 0.64). The top face meets it with
  // a cosine of 0.77 and the front face with 0.64, so both are lit and the top is brighter.
  sun->transform()->SetRotation(Quaternion::Euler(50, 0, 0));
  sun->AddComponent<Light>();
  GameObject* camera = GameObject::Create("Camera");
  camera->transform()->SetPositionAndRotation({0, 4, -7}, Quaternion::Euler(28, 0, 0));
  auto* cam = camera->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  GameObject* cube = GameObject::Create("Cube");
  cube->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreateCube({2, 2, 2});
  auto grey = Material::Create("Grey");
  grey->color = Color(0.5f, 0.5f, 0.5f, 1);
  cube->AddComponent<MeshRenderer>()->SetSharedMaterial(grey);
  RenderSettings::fog = false;
  engine->Frame();
  RenderSettings::Reset();
  // The top (facing the sun) and the front (facing away from its direction of travel's side).
  std::string error;
  // Both points lie on the cube's surface, the top at y = 1 and the front at z = -1, away from the
  // edges so that rounding to a pixel cannot land on the wrong face.
  const Vector3 t = cam->WorldToScreenPoint({0, 1, 0.3f}), f = cam->WorldToScreenPoint({0, -0.3f, -1});
  const Color32 top = Pixel(static_cast<int>(t.x), static_cast<int>(t.y));
  const Color32 front = Pixel(static_cast<int>(f.x), static_cast<int>(f.y));
  const Color32 sky = Pixel(5, 175);
  EXPECT_EQ(sky, Color32(0, 0, 0, 255));
  EXPECT_GT(top.r, 100);
  EXPECT_LT(top.r, 250);
  EXPECT_GT(front.r, 40);
  EXPECT_GT(top.r, front.r + 10);

  const std::string path = ::testing::TempDir() + "gl_cube.png";
  // An optional second copy for looking at by hand. Its result does not affect the test.
  if (const char* keep = std::getenv("IRONSHIFT_KEEP_SCREENSHOT")) gl->Screenshot(keep, error);
  ASSERT_TRUE(gl->Screenshot(path, error)) << error;
  std::ifstream png(path, std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison begins
  // at the second byte.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::remove(path.c_str());
  // A path that cannot be written must return false and name that path in the error.
  EXPECT_FALSE(gl->Screenshot("/nonexistent-dir/x.png", error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

// A headless run draws only for screenshots: the copies of each unloaded
// scene once stayed until every 60th drawn frame.
TEST_F(GlFixture, ASceneLoadReleasesTheCopiesOfTheSceneBefore) {
  SceneManager::ClearBuildList();
  SceneManager::Register(0, "Cubes", [](Scene&) {
    GameObject* camera = GameObject::Create("Camera");
    camera->transform()->SetPosition({0, 0, -8});
    camera->AddComponent<Camera>();
    for (int i = 0; i < 5; ++i) {
      GameObject* cube = GameObject::Create("Cube");
      cube->transform()->SetPosition({static_cast<float>(i) - 2.0f, 0, 0});
      // Every cube gets a mesh and a material of its own, so one scene needs at least five cached
      // copies and nothing is shared between loads.
      cube->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreateCube({0.5f, 0.5f, 0.5f});
      cube->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Create("Grey"));
    }
  });
  ASSERT_TRUE(SceneManager::LoadScene(0));
  engine->Frame();
  engine->Frame();
  // The count after one load is the measure for the rest. Each later load runs the same two frames
  // before comparing, and copies kept from the scene before would raise the number.
  const std::size_t oneScene = gl->cachedCopies();
  EXPECT_GE(oneScene, 5u);
  for (int load = 0; load < 6; ++load) {
    ASSERT_TRUE(SceneManager::LoadScene(0));
    engine->Frame();
    engine->Frame();
    EXPECT_EQ(gl->cachedCopies(), oneScene) << "after load " << load;
  }
  // The build list is static, so the scene registered here is removed again before other tests
  // run.
  SceneManager::ClearBuildList();
}

TEST_F(GlFixture, SdlEventsReachTheInputSystem) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_W;
  SDL_PushEvent(&key);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 77;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.25f;  // from the top
  SDL_PushEvent(&finger);
  // Events wait in SDL's queue until PumpEvents passes them on, and the Frame that follows makes
  // them readable through Input.
  ASSERT_TRUE(window->PumpEvents());
  engine->Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::W));
  ASSERT_EQ(Input::touchCount(), 1);
  // SDL's finger number 77 becomes touch 0. The position is scaled to pixels and flipped: 0.25 *
  // 320 = 80 across, and (1 - 0.25) * 180 = 135 up.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_NEAR(Input::GetTouch(0).position.x, 80.0f, 1.0f);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 135.0f, 1.0f);  // y up

  // The event structures are reused with only the type changed, so the release names the same key
  // and the same finger as the press.
  key.type = SDL_KEYUP;
  SDL_PushEvent(&key);
  finger.type = SDL_FINGERUP;
  SDL_PushEvent(&finger);
  window->PumpEvents();
  engine->Frame();
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
}

TEST(SdlAudio, MissingOutputKeepsTheNullDeviceAndTheGameRuns) {
  // The variable has to be set before the audio is installed, since SDL consults it when it opens
  // a driver. It is unset at the end so that later tests choose their driver normally.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Engine engine;
  AudioSystem& audio = AudioSystem::Get();
  EXPECT_FALSE(InstallSdlAudio(audio));
  EXPECT_STREQ(audio.device().name(), "null");
  engine.RunFrames(3);
  unsetenv("SDL_AUDIODRIVER");
}

TEST(FontLayout, WrapsAtWordsAndAnchorsTheBlock) {
  auto font = Font::Default();
  if (!font) GTEST_SKIP() << "no DejaVu Sans installed";
  const float size = 20.0f;
  // The width is that of "three four" plus one unit, so the second line just fits. "one two three"
  // is wider than that, which forces the break after "two".
  const auto lines = font->Lines("one two three four", size, font->Measure("three four", size) + 1.0f, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "one two");
  EXPECT_EQ(lines[1], "three four");
  // A newline breaks the line even though the width of 1000 leaves plenty of room.
  EXPECT_EQ(font->Lines("a\nb", size, 1000, true).size(), 2u);
  const Rect box(0, 0, 200, 100);
  const auto top = font->Layout("x", size, box, TextAnchor::UpperRight);
  const auto bottom = font->Layout("x", size, box, TextAnchor::LowerLeft);
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(bottom.size(), 1u);
  // With y pointing up in a 200 by 100 box, the upper right glyph must start near x = 200 and y =
  // 100, and the lower left one must end near zero.
  EXPECT_GT(top[0].x0, 180.0f);
  EXPECT_GT(top[0].y0, 70.0f);
  EXPECT_LT(bottom[0].x1, 20.0f);
  EXPECT_LT(bottom[0].y1, 30.0f);
  // Bad UTF-8 does not read past the end.
  std::size_t i = 0;
  // The first byte announces a three-byte sequence, but the string ends after two. The decoder
  // returns a question mark and moves the index to the end, so a loop over the text still
  // finishes.
  const std::string broken("\xE2\x82", 2);
  EXPECT_EQ(NextCodepoint(broken, i), static_cast<uint32_t>('?'));
  EXPECT_EQ(i, broken.size());
}

}  // namespace
}  // namespace ironshift
