/*
 * Checks the soldier, turret, helicopter and car models, both how they move and how they look. The
 * soldier tests load a test level and drive animator parameters, then compare bone rotations and
 * count sounds. The machine test runs a bare engine and moves a car by hand to see lights and
 * engine sound follow. The picture tests draw models offscreen and count the pixels that differ
 * from a frame without them, and they are skipped where no OpenGL context can be made. Time passes
 * only when a test runs the engine, so each check depends on the frames run before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "content/enemies/enemies.h"
#include "content/models/machines.h"
#include "content/models/model_kit.h"
#include "content/models/soldier.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/platform/gl_backend.h"
#include "engine/platform/window.h"
#include "engine/render/light.h"
#include "engine/render/render.h"
#include "game/enemies/enemy_spawn_manager.h"
#include "game/enemies/patrol.h"
#include "game/level/level_fixture.h"

namespace ironshift::testing {
namespace {

// ---- a soldier's states play clips that move its bones -------------------------

class SoldierAnimationTest : public LevelTest {
 protected:
  SoldierAnimationTest() {
    // Registered in the constructor, so the scene is known before a test body calls Play().
    SceneManager::Register(4, "GamePlay", [](Scene& scene) {
      BuildTestLevel(scene);
      BuildEnemies(scene);
    });
  }

  // The soldier templates' own animator controller, as the enemies build it.
  std::shared_ptr<AnimatorController> SoldierControllerOf(const char* templateName) {
    // Reads the controller from the spawn manager's template, so the tests use what the enemies
    // really get. The manager must already exist, hence Play() comes first. The result is null
    // when no template has the name or it has no animator.
    for (const Ref<GameObject>& t : EnemySpawnManager::instance->enemies)
      if (t && t->name == templateName)
        if (auto* a = t->GetComponentInChildren<Animator>(true)) return a->runtimeAnimatorController();
    return nullptr;
  }

  // Local rotations keyed by bone name: a bone counts as moved only if it turned against its
  // parent, not because the whole soldier moved.
  static std::map<std::string, Quaternion> Pose(const SoldierModel& m) {
    std::map<std::string, Quaternion> out;
    for (Transform* t : {m.bones.hips, m.bones.spine, m.bones.chest, m.bones.head, m.bones.upperArm[0],
                         m.bones.upperArm[1], m.bones.lowerArm[1], m.bones.upperLeg[0], m.bones.upperLeg[1],
                         m.bones.lowerLeg[0]})
      out[t->gameObject()->name] = t->localRotation();
    return out;
  }
  // The most any of those bones turned between two poses, in degrees.
  static float Moved(const std::map<std::string, Quaternion>& a, const std::map<std::string, Quaternion>& b) {
    float most = 0.0f;
    // Both poses must hold the same bone names, since at() throws on a missing one.
    for (const auto& [bone, q] : a) most = std::max(most, Quaternion::Angle(q, b.at(bone)));
    return most;
  }
  static int VoicesPlaying(const std::string& prefix) {
    int n = 0;
    // rfind with position 0 can match only at the start, so this adds 1 for each clip name that
    // begins with the prefix.
    for (const VoiceInfo& v : AudioSystem::Get().mixer().Voices()) n += v.clipName.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(SoldierAnimationTest, EachStateOfTheSoldiersControllerPlaysAClipThatMovesItsBonesWithItsEvents) {
  Play();
  auto controller = SoldierControllerOf("RangedSoldier");
  ASSERT_NE(controller, nullptr);
  // Every state of the enemies' controller comes with its clip; the shooting
  // loop lasts the gun's interval, so each shot the gun fires is heard.
  for (const char* state : {"Idle", "Walk", "Run", "Shoot", "Hit", "Die"})
    EXPECT_NE(controller->layer(0).stateMachine().FindState(state)->motion().clip, nullptr) << state;
  const GunScript* gun = nullptr;
  for (const Ref<GameObject>& t : EnemySpawnManager::instance->enemies)
    if (t && t->name == "RangedSoldier") gun = t->GetComponentInChildren<GunScript>(true);
  ASSERT_NE(gun, nullptr);
  const auto shoot = controller->layer(0).stateMachine().FindState("Shoot")->motion().clip;
  // The loop length is tied to the gun: at 2 shots a second the clip must last 0.5 seconds.
  EXPECT_NEAR(shoot->length(), 1.0f / gun->FireRate, 1e-3f);
  ASSERT_FALSE(shoot->events().empty());
  EXPECT_EQ(shoot->events().front().functionName, "Shot");

  GameObject* soldier = GameObject::Create("Soldier");
  // Inactive while it is put together, so that nothing runs on it before the model and its
  // controller are in place.
  soldier->SetActive(false);
  soldier->transform()->SetPosition({5, 0, 5});
  const SoldierModel model = BuildSoldierModel(soldier);
  auto* animator = soldier->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(controller);
  soldier->SetActive(true);
  Run(0.5f);
  // Taken after half a second with no parameter set, as the reference for how far the aiming pose
  // differs.
  const auto bind = Pose(model);

  // Idle breathes; the patrol walks, steps sound; the chase runs; in range it
  // aims and fires; a hit jolts it.
  // The parameters as the patrol writes them: patrolling, chasing, attacking.
  struct Step {
    const char* on;
    const char* off;
    const char* state;
    float minTurn;  // degrees, from the pose before
  };
  // Each step sets one flag and clears the one before, so only one is on at a time: Walk, then
  // Run, then Shoot. The soldier's pose is compared with the previous step's, not with the start.
  const Step steps[] = {{"Walk", "Run", "Walk", 15.0f}, {"Run", "Walk", "Run", 10.0f}, {"Shoot", "Run", "Shoot", 15.0f}};
  auto before = Pose(model);
  for (const Step& s : steps) {
    animator->SetBool(s.on, true);
    animator->SetBool(s.off, false);
    Run(0.6f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).IsName(s.state), true) << s.state;
    const auto now = Pose(model);
    EXPECT_GT(Moved(before, now), s.minTurn) << s.state;
    before = now;
  }
  // Aimed, each shot of the loop is heard and kicks the body back.
  EXPECT_GT(Moved(bind, Pose(model)), 20.0f);
  EXPECT_GE(model.sounds->shots(), 1) << "the clip's shot event was not heard";
  // The count is taken 0.6 seconds into shooting, so the next check looks for exactly one more
  // shot.
  const int shots = model.sounds->shots();
  const float loop = shoot->length();
  // Ends 0.04 seconds past one full loop, counting the 0.6 already run. For a loop of 1 second
  // this runs 0.44, enough for the next shot but not for a second one.
  Run(loop - 0.6f + 0.04f);
  EXPECT_EQ(model.sounds->shots(), shots + 1) << "one shot a loop";
  EXPECT_GE(VoicesPlaying("shot_enemy"), 1);
  // The pose just after the shot; 0.2 seconds later the body must have turned by more than a
  // degree.
  const auto kicked = Pose(model);
  Run(0.2f);
  EXPECT_GT(Moved(kicked, Pose(model)), 1.0f) << "the shot does not kick";
  animator->SetTrigger("OnHit");
  Run(0.1f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Hit"));

  // Walking sets its feet down with a footstep each.
  GameObject* walker = GameObject::Create("Walker");
  // A second soldier is used, because the first has just been sent into its hit state.
  walker->SetActive(false);
  const SoldierModel w = BuildSoldierModel(walker);
  walker->AddComponent<Animator>()->SetRuntimeAnimatorController(controller);
  walker->SetActive(true);
  walker->GetComponent<Animator>()->SetBool("Walk", true);
  Run(1.0f);
  EXPECT_GE(VoicesPlaying("footstep_"), 1);
  (void)w;
}

TEST_F(SoldierAnimationTest, AMeleeSoldierSwingsItsBatonWhereARangedOneShoots) {
  Play();
  auto controller = SoldierControllerOf("MeleeSoldier");
  ASSERT_NE(controller, nullptr);
  // Compares pointers: the melee controller must use the shared melee clip itself, not one that
  // merely looks like it.
  EXPECT_EQ(controller->layer(0).stateMachine().FindState("Shoot")->motion().clip, GetSoldierClips().melee);
  GameObject* soldier = GameObject::Create("Brawler");
  soldier->SetActive(false);
  const SoldierModel model = BuildSoldierModel(soldier, {Color(0.9f, 0.5f, 0.1f, 1), true});
  // A melee look builds no muzzle flash, so users of the model must expect null here.
  EXPECT_EQ(model.muzzleFlash, nullptr);
  auto* animator = soldier->AddComponent<Animator>();
  animator->SetRuntimeAnimatorController(controller);
  soldier->SetActive(true);
  animator->SetBool("Run", true);
  Run(0.3f);
  // In reach, as the patrol has it: shooting, no longer running.
  animator->SetBool("Shoot", true);
  animator->SetBool("Run", false);
  // The baton goes up and comes down: the hand travels far within a swing.
  float lowest = 10.0f, highest = -10.0f;
  // Sampled each sixtieth of a second for one second, as the top and bottom of the swing would be
  // missed by checking only at the end.
  for (int i = 0; i < 60; ++i) {
    Run(1.0f / 60.0f);
    const float y = model.muzzle->position().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  EXPECT_GT(highest - lowest, 0.6f);
  EXPECT_GT(highest, 1.9f) << "the baton is never raised";
}

// ---- machines move their parts ------------------------------------------------

TEST(MachineParts, RotorsTurnAndBrakeLightsFollowTheCarsSpeed) {
  Engine engine{EngineConfig{}};
  GameObject* heli = GameObject::Create("Helicopter");
  const HelicopterModel h = BuildHelicopterModel(heli->transform(), Color::red());
  const Quaternion start = h.mainRotor->localRotation();
  engine.RunSeconds(3.0f);
  // Spun up, the main rotor turns about three times a second, the tail rotor faster.
  EXPECT_NEAR(h.mainRotor->GetComponent<PropSpin>()->currentSpeed(), 1100.0f, 1.0f);
  const Quaternion a = h.mainRotor->localRotation(), t = h.tailRotor->localRotation();
  // Measured over one frame, because the angle between two rotations never exceeds 180 degrees and
  // a longer stretch would wrap round. At 1100 degrees a second one frame turns about 18.3.
  engine.RunFrames(1);
  EXPECT_NEAR(Quaternion::Angle(a, h.mainRotor->localRotation()), 1100.0f / 60.0f, 0.5f);
  EXPECT_GT(Quaternion::Angle(t, h.tailRotor->localRotation()), 20.0f);
  EXPECT_GT(Quaternion::Angle(start, a), 0.0f);
  GameObject* wreck = GameObject::Create("Wreck");
  // The last argument asks for a wreck, which has no tail rotor; code using the model has to allow
  // for null.
  EXPECT_EQ(BuildHelicopterModel(wreck->transform(), Color::red(), true).tailRotor, nullptr);

  GameObject* car = GameObject::Create("Car");
  const CarModel c = BuildCarModel(car, TrafficCarStyle(3, false));
  ASSERT_EQ(c.wheels.size(), 4u);
  EXPECT_EQ(c.gun, nullptr);
  // Reads the material afresh at each call. The checks compare it by identity with the lit and
  // unlit materials.
  auto lamp = [&] { return c.lights->brakeLights[0]->sharedMaterials[0]; };
  engine.RunFrames(2);
  EXPECT_TRUE(c.lights->braking()) << "standing";
  EXPECT_EQ(lamp(), c.lights->lit);
  for (int i = 0; i < 60; ++i) {
    // No speed is handed to the car, only a new position each frame: 8 / 60 units a frame makes 8
    // units a second.
    car->transform()->SetPosition(car->transform()->position() + Vector3(0, 0, 8.0f / 60.0f));
    engine.RunFrames(1);
  }
  EXPECT_FALSE(c.lights->braking()) << "driving at 8 units a second";
  EXPECT_EQ(lamp(), c.lights->unlit);
  engine.RunSeconds(0.5f);
  EXPECT_TRUE(c.lights->braking()) << "stopped again";
  // Its engine revs with its speed: idle standing, higher driving.
  ASSERT_NE(c.engine, nullptr);
  AudioSource* engineSource = c.engine->source.get();
  EXPECT_TRUE(engineSource->isPlaying());
  EXPECT_EQ(engineSource->clip()->name(), "engine_loop");
  EXPECT_NEAR(engineSource->pitch(), c.engine->idlePitch, 0.05f);
  // Two seconds at 15 units a second, long enough for the measured speed and the pitch to settle
  // near their targets.
  for (int i = 0; i < 120; ++i) {
    car->transform()->SetPosition(car->transform()->position() + Vector3(0, 0, 15.0f / 60.0f));
    engine.RunFrames(1);
  }
  EXPECT_NEAR(c.engine->speed(), 15.0f, 0.5f);
  // The pitch rises in proportion to speed and would reach the top at 25. At 15 it is 60 percent
  // of the way: with an idle of 0.8 and a top of 1.8 that would be 1.4.
  EXPECT_NEAR(engineSource->pitch(), c.engine->idlePitch + (c.engine->topPitch - c.engine->idlePitch) * 15.0f / 25.0f, 0.05f);
  GameObject* armed = GameObject::Create("ArmedCar");
  const CarModel gunned = BuildCarModel(armed, TrafficCarStyle(0, true));
  ASSERT_NE(gunned.muzzle, nullptr);
  // The car is not turned, so its front is +z; the muzzle must lie more than half a unit ahead of
  // the gun's own origin.
  EXPECT_GT(Vector3::Dot(gunned.muzzle->position() - gunned.gun->position(), Vector3::forward()), 0.5f);
}

// ---- how the models look: offscreen pictures at 10 and 50 units ----------------

// The models stood on a plain ground under the game's sun and sky, drawn
// offscreen. Pictures go to $IRONSHIFT_MODEL_SHOTS when set.
class ModelPictures : public ::testing::Test {
 protected:
  static constexpr int kWidth = 960, kHeight = 540;

  // Opens the window, then the engine, then the backend, which needs the window's context. A skip
  // here ends the setup and the test body does not run, so tests may use gl and camera without
  // checking them.
  void SetUp() override {
    std::string error;
    window = std::make_unique<Window>();
    if (!window->OpenOffscreen(kWidth, kHeight, error)) GTEST_SKIP() << "no offscreen OpenGL context: " << error;
    engine = std::make_unique<Engine>(EngineConfig{});
    UiSystem::Install(*engine);
    Screen::SetResolution(kWidth, kHeight, false);
    auto backend = GlRenderBackend::Create(error);
    if (!backend) GTEST_SKIP() << "no OpenGL 3.3: " << error;
    gl = backend.get();
    engine->GetSystem<RenderSystem>()->SetBackend(std::move(backend));
    // Render settings are shared by the whole process, so they are reset here and again in
    // TearDown to keep other tests out of these pictures.
    RenderSettings::Reset();
    GameObject* sun = GameObject::Create("Sun");
    // From in front and to one side, as a player facing the models would have it.
    sun->transform()->SetRotation(Quaternion::Euler(50, 150, 0));
    sun->AddComponent<Light>();
    GameObject* ground = GameObject::Create("Ground");
    ground->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePlane(400, 400, 1);
    auto asphalt = Material::Create("Asphalt");
    asphalt->color = Color(0.36f, 0.37f, 0.38f, 1);
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(asphalt);
    GameObject* cam = GameObject::Create("Camera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 70.0f;
    camera->farClipPlane = 600.0f;
  }
  void TearDown() override {
    // The engine is destroyed while the window still exists, because the backend it owns belongs
    // to that context.
    engine.reset();
    window.reset();
    RenderSettings::Reset();
  }

  // The camera where the player's would be: a little above, looking at `at`
  // from `distance` in front of it (the models face +z).
  void LookFrom(Vector3 at, float distance, float height = 2.6f) {
    // With the default height, a distance of 10 from the origin puts the eye at (0, 2.6, 10),
    // looking slightly down at a point 0.9 above the ground.
    const Vector3 eye = at + Vector3(0, height, distance);
    camera->transform()->SetPosition(eye);
    camera->transform()->LookAt(at + Vector3(0, 0.9f, 0));
  }

  void Picture(const std::string& name) {
    // Draws a frame first, so a camera or model moved just before is in the picture, and a call to
    // Pixels() afterwards reads this same frame.
    engine->Frame();
    std::string error;
    const char* dir = std::getenv("IRONSHIFT_MODEL_SHOTS");
    const std::string path = (dir ? std::string(dir) + "/" : ::testing::TempDir()) + name + ".png";
    ASSERT_TRUE(gl->Screenshot(path, error)) << error;
  }

  // A part of the last frame blown up pixel for pixel, to judge what a few
  // dozen pixels show: a PNG of stored (uncompressed) blocks.
  void Zoom(const std::string& name, int x0, int y0, int w, int h, int scale) {
    // Works on the frame already drawn and does not draw a new one, so call it right after
    // Picture().
    const auto px = Pixels();
    const int W = w * scale, H = h * scale;
    std::vector<uint8_t> raw;
    // PNG stores the top row first while the pixels start at the bottom, so the rows are walked
    // downwards from H - 1.
    for (int y = H - 1; y >= 0; --y) {
      // Each PNG row starts with a filter byte; 0 means the row is stored unchanged.
      raw.push_back(0);
      for (int x = 0; x < W; ++x) {
        // Whole-number division repeats each source pixel: at scale 8, x from 0 to 7 all read
        // column x0. The clamp repeats the edge pixels where the box leaves the frame.
        const int sx = std::clamp(x0 + x / scale, 0, kWidth - 1), sy = std::clamp(y0 + y / scale, 0, kHeight - 1);
        const std::size_t i = (static_cast<std::size_t>(sy) * kWidth + static_cast<std::size_t>(sx)) * 4;
        // The source has four bytes a pixel; alpha is dropped to match the colour type declared in
        // the header.
        raw.insert(raw.end(), {px[i], px[i + 1], px[i + 2]});
      }
    }
    // The CRC-32 that PNG requires, worked out bit by bit. Negating the low bit gives a mask of
    // all ones or all zeros, so the polynomial is applied only when that bit is set.
    auto crc = [](const std::vector<uint8_t>& d, std::size_t from) {
      uint32_t c = 0xffffffffu;
      for (std::size_t i = from; i < d.size(); ++i) {
        c ^= d[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
      }
      return c ^ 0xffffffffu;
    };
    // PNG writes its numbers with the highest byte first, whatever the machine's own order.
    auto be32 = [](std::vector<uint8_t>& d, uint32_t v) {
      for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<uint8_t>(v >> s));
    };
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
      // The length counts the data alone, while the checksum covers the type and the data. For the
      // header that means a length of 13 and a checksum over 17 bytes.
      be32(png, static_cast<uint32_t>(data.size()));
      std::vector<uint8_t> body(type, type + 4);
      body.insert(body.end(), data.begin(), data.end());
      png.insert(png.end(), body.begin(), body.end());
      be32(png, crc(body, 0));
    };
    std::vector<uint8_t> ihdr;
    be32(ihdr, static_cast<uint32_t>(W));
    be32(ihdr, static_cast<uint32_t>(H));
    // Eight bits a channel, colour type 2 for plain RGB, then the standard compression and filter
    // methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    // The two bytes that open a zlib stream; the blocks and a closing checksum follow.
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    // Adler-32 over the uncompressed bytes: a is 1 plus their sum and b the sum of the values a
    // takes, both modulo 65521. For bytes 0 and 10, a goes 1, 11 and b goes 1, 12.
    for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
    // A stored block keeps its length in 16 bits, so the data is cut into pieces of at most 65535
    // bytes. A 960 by 320 zoom has 320 * 2881 = 921920 bytes and needs 15 blocks.
    for (std::size_t i = 0; i < raw.size(); i += 65535) {
      const std::size_t n = std::min<std::size_t>(65535, raw.size() - i);
      // Only the last block carries the final flag, which tells a reader where the stream ends.
      z.push_back(i + n == raw.size() ? 1 : 0);
      // The length goes low byte first, followed by its complement, which decoders compare with
      // it; this order is the reverse of the chunk fields.
      z.insert(z.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                         static_cast<uint8_t>(~n >> 8)});
      z.insert(z.end(), raw.begin() + static_cast<long>(i), raw.begin() + static_cast<long>(i + n));
    }
    // The zlib checksum is again written highest byte first, with b in the upper half.
    be32(z, (b << 16) | a);
    chunk("IDAT", z);
    chunk("IEND", {});
    const char* dir = std::getenv("IRONSHIFT_MODEL_SHOTS");
    std::ofstream out((dir ? std::string(dir) + "/" : ::testing::TempDir()) + name + ".png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  std::vector<uint8_t> Pixels() {
    int w = 0, h = 0;
    // The size reported back is dropped: the callers index with kWidth and kHeight, which the
    // window and the screen were both set to.
    return gl->ReadPixels(w, h);
  }

  // Pixels that differ between two frames, and how many of those are mostly `hue`.
  struct Coverage {
    // Rows count up from the bottom, so top starts below the frame and bottom above it, and the
    // first changed pixel sets both. If nothing changed, top - bottom is negative and a height
    // check fails.
    int changed = 0, tinted = 0, top = -1, bottom = kHeight;
  };
  static Coverage Compare(const std::vector<uint8_t>& without, const std::vector<uint8_t>& with,
                          const std::function<bool(int, int, int)>& hue) {
    Coverage c;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        const int d = std::abs(without[i] - with[i]) + std::abs(without[i + 1] - with[i + 1]) +
                      std::abs(without[i + 2] - with[i + 2]);
        // The differences of the three channels are added up, so a change of 10 in each just
        // counts and 10, 10 and 9 does not. This drops faint differences in shading.
        if (d < 30) continue;
        ++c.changed;
        if (hue(with[i], with[i + 1], with[i + 2])) ++c.tinted;
        c.top = std::max(c.top, y);
        c.bottom = std::min(c.bottom, y);
      }
    return c;
  }

  GameObject* Soldier(const char* name, Vector3 at, const SoldierLook& look, const char* state, float time = 0.3f) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    go->transform()->SetPosition(at);
    BuildSoldierModel(go, look);
    auto controller = AnimatorController::Create(std::string("Pose") + name);
    // The controller has a single state, so no transition can lead the soldier out of the pose
    // being pictured.
    controller->AddLayer("Base Layer").stateMachine().AddState(state, SoldierClipFor(state, look.melee));
    auto* animator = go->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(controller);
    go->SetActive(true);
    // Played only after activation, with the start time choosing the moment of the clip to show.
    animator->Play(state, 0, time);
    return go;
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Engine> engine;
  GlRenderBackend* gl = nullptr;
  Camera* camera = nullptr;
};

// The team's red, even greyed by distance and haze.
bool Reddish(int r, int g, int b) { return r > 60 && r > g + 28 && r > b + 22; }

TEST_F(ModelPictures, SoldiersReadAtTenAndFiftyUnits) {
  const SoldierLook ranged{};
  const SoldierLook melee{Color(0.9f, 0.45f, 0.08f, 1), true};
  LookFrom({0, 0, 0}, 10);
  engine->Frame();
  // The reference without soldiers. It must be taken from the very viewpoint of the later
  // comparison, or the shifted ground would count as change too.
  const auto empty10 = Pixels();
  GameObject* idle = Soldier("Idle", {-2.4f, 0, 0}, ranged, "Idle");
  GameObject* others[] = {Soldier("Walk", {-0.8f, 0, 0}, ranged, "Walk", 0.2f),
                          Soldier("Aim", {0.8f, 0, 0}, ranged, "Shoot", 0.1f),
                          Soldier("Melee", {2.4f, 0, 0}, melee, "Melee", 0.15f),
                          Soldier("Dead", {0.8f, 0, 2.5f}, ranged, "Die", 1.35f)};
  others[3]->transform()->SetRotation(Quaternion::Euler(0, 200, 0));
  LookFrom({0, 0, 0}, 4, 1.6f);
  Picture("soldiers_4");
  // Back to the viewpoint of the reference after the closer picture, since the comparison below
  // needs both frames to match.
  LookFrom({0, 0, 0}, 10);
  Picture("soldiers_10");
  const Coverage near = Compare(empty10, Pixels(), Reddish);
  LookFrom({0, 0, 0}, 50);
  // All soldiers are hidden for a new reference at 50 units, and then only the idle one returns,
  // so the far figures measure a single soldier.
  for (GameObject* o : others) o->SetActive(false);
  idle->SetActive(false);
  engine->Frame();
  const auto alone = Pixels();
  idle->SetActive(true);
  // The pose is chosen again after switching the object off and on, as it is for the others below.
  idle->GetComponent<Animator>()->Play("Idle", 0, 0.3f);
  Picture("soldier_50_alone");
  const Coverage far = Compare(alone, Pixels(), Reddish);
  for (GameObject* o : others) o->SetActive(true);
  others[0]->GetComponent<Animator>()->Play("Walk", 0, 0.2f);
  others[1]->GetComponent<Animator>()->Play("Shoot", 0, 0.1f);
  others[2]->GetComponent<Animator>()->Play("Melee", 0, 0.15f);
  others[3]->GetComponent<Animator>()->Play("Die", 0, 1.35f);
  Picture("soldiers_50");
  // Cuts out columns 420 to 539 and rows 246 to 285, around the middle of the frame, and enlarges
  // them to 960 by 320.
  Zoom("soldiers_50_zoom", kWidth / 2 - 60, kHeight / 2 - 24, 120, 40, 8);
  // Near, they fill a good part of the picture in their team colour; at 50
  // units one soldier still stands a finger's width tall, his colour showing.
  EXPECT_GT(near.changed, 5000);
  EXPECT_GT(near.tinted, 1200);
  // The changed rows must span at least 12 pixels, which checks the height of the figure apart
  // from the number of pixels it fills.
  EXPECT_GE(far.top - far.bottom, 12);
  EXPECT_GT(far.changed, 35);
  EXPECT_GT(far.tinted, 5);
}

TEST_F(ModelPictures, TurretsHelicoptersAndCarsReadAtTenAndFiftyUnits) {
  // Everything faces the camera, which stands on +z looking back.
  GameObject* turret = GameObject::Create("Turret");
  turret->transform()->SetPosition({0, 0, 2});
  TurretModel t = BuildTurretModel(turret->transform());
  t.head->SetLocalRotation(Quaternion::Euler(-6, 25, 0));
  GameObject* heli = GameObject::Create("Helicopter");
  heli->transform()->SetPositionAndRotation({-6, 5.5f, -16}, Quaternion::Euler(0, 35, -6));
  BuildHelicopterModel(heli->transform(), Color(0.78f, 0.14f, 0.1f, 1));
  GameObject* wreck = GameObject::Create("Wreck");
  wreck->transform()->SetPositionAndRotation({9, 0, -16}, Quaternion::Euler(0, -40, 8));
  BuildHelicopterModel(wreck->transform(), Color(0.78f, 0.14f, 0.1f, 1), true);
  const CarStyle styles[] = {TrafficCarStyle(0, false), TrafficCarStyle(1, false), TrafficCarStyle(2, false),
                             TrafficCarStyle(4, false), TrafficCarStyle(5, false), TrafficCarStyle(0, true),
                             TrafficCarStyle(1, true)};
  // Seven cars 4.5 apart run from -13.5 to 13.5, so the row is centred on the camera's axis; a
  // change in their number calls for a new start.
  float x = -13.5f;
  for (const CarStyle& s : styles) {
    GameObject* car = GameObject::Create(s.armed ? "ArmedCar" : "Car");
    car->transform()->SetPositionAndRotation({x, 0, -6}, Quaternion::Euler(0, -25, 0));
    BuildCarModel(car, s);
    x += 4.5f;
  }
  // Run before the pictures, so that moving parts such as the rotors are shown after a second of
  // motion.
  engine->RunSeconds(1.0f);
  LookFrom({0, 0, -6}, 14, 4.0f);
  Picture("machines_10");
  LookFrom({0, 0, 2}, 7, 2.5f);
  Picture("turret_7");
  LookFrom({0, 0, -6}, 50, 4.0f);
  Picture("machines_50");
  Zoom("machines_50_zoom", kWidth / 2 - 100, kHeight / 2 - 30, 200, 60, 5);

  // The barrels kick back in turn and run out again.
  const float rest = t.recoil->barrels[0]->localPosition().z;
  t.recoil->Fire();
  // No frame has run since the shot, so the barrel must sit back by the full kick.
  EXPECT_NEAR(t.recoil->barrels[0]->localPosition().z, rest - t.recoil->kick, 1e-4f);
  t.recoil->Fire();
  // The second shot has to move the other barrel. The looser bound asks only for a clear kick.
  EXPECT_LT(t.recoil->barrels[1]->localPosition().z, rest - 0.2f);
  // Within 0.3 seconds both barrels must be back at the resting position noted before the first
  // shot.
  engine->RunSeconds(0.3f);
  EXPECT_NEAR(t.recoil->barrels[0]->localPosition().z, rest, 1e-3f);
  EXPECT_NEAR(t.recoil->barrels[1]->localPosition().z, rest, 1e-3f);
  // Its parts come loose as bodies with colliders.
  EXPECT_EQ(t.parts.size(), t.partColliders.size());
  // A minimum rather than an exact count, so parts can be added to the turret without touching
  // this test.
  EXPECT_GE(t.parts.size(), 5u);
}

}  // namespace
}  // namespace ironshift::testing
