/*
 * Drives the gameplay and platform packages through a real engine, stepping frames and then
 * reading back positions, health, log lines and files. Components are attached to fresh objects,
 * given their settings, and run for a set time whose outcome can be worked out from speed,
 * interval or duration. Analytics, the URL launcher, the quit request and the time scale are
 * static state outside the engine, so the fixture puts them back after each test. Tests that write
 * files make their own temporary directory and remove it at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/packages/analytics.h"
#include "engine/packages/animal_ai.h"
#include "engine/packages/application.h"
#include "engine/packages/camera_effects.h"
#include "engine/packages/spline.h"

namespace ironshift {
namespace {

namespace fs = std::filesystem;

// The engine member is built before the constructor body and destroyed after the destructor body,
// so both bodies touch the static state while an engine exists. A test that changes further static
// settings needs them restored in the destructor, or they leak into the next test.
class PackagesTest : public ::testing::Test {
 protected:
  PackagesTest() {
    Time::timeScale = 1.0f;
    Log::ClearRecent();
  }
  ~PackagesTest() override {
    Time::timeScale = 1.0f;
    Application::SetLauncher({});
    Application::ClearQuitRequest();
    Analytics::SetDirectory("");
    Analytics::ClearRecorded();
    Analytics::SetEnabled(true);
  }
  // Turns seconds into whole frames at 60 a second, rounding to the nearest: 2.05 s is 123 frames,
  // and 0.0625 s is 3.75, so 4 frames.
  void Run(float seconds) { engine.RunFrames(static_cast<int>(std::lround(seconds * 60.0f))); }

  Engine engine{EngineConfig{}};
};

// Returns the first field with that name, or nullptr if there is none. The value has to be a
// record, as AsRecord is dereferenced unchecked, and the pointer is good only while that record
// lives. Passing a temporary therefore works within a single expression.
const Value* FieldOf(const Value& record, const char* name) {
  for (const auto& [key, value] : *record.AsRecord())
    if (key == name) return &value;
  return nullptr;
}

TEST_F(PackagesTest, DesignEventsAreJsonLinesInTheDataDirectory) {
  std::string dir = (fs::temp_directory_path() / "analytics-XXXXXX").string();
  // mkdtemp replaces the X's in place, so dir holds the real path from here on.
  ASSERT_TRUE(mkdtemp(dir.data()));
  Analytics::SetDirectory(dir);
  Analytics::DesignEvent("MainMenu_Screen");
  Analytics::DesignEvent("User_Selected_Robot 3", 3.0f);
  // The quotes and newline have to be escaped in the output: a raw newline would make getline see
  // more than three lines.
  Analytics::DesignEvent("odd \"name\"\n", NAN);

  std::ifstream in(dir + "/analytics.jsonl");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines, Analytics::RecordedLines());
  const char* names[] = {"MainMenu_Screen", "User_Selected_Robot 3", "odd \"name\"\n"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string error;
    auto parsed = Value::ParseJson(lines[i], &error);
    ASSERT_TRUE(parsed && parsed->AsRecord()) << lines[i] << ": " << error;
    EXPECT_EQ(*FieldOf(*parsed, "type"), Value("design"));
    EXPECT_EQ(*FieldOf(*parsed, "event"), Value(names[i]));
    EXPECT_NE(FieldOf(*parsed, "time"), nullptr);
  }
  EXPECT_EQ(FieldOf(*Value::ParseJson(lines[0]), "value"), nullptr);
  EXPECT_EQ(*FieldOf(*Value::ParseJson(lines[1]), "value"), Value(3));
  EXPECT_EQ(FieldOf(*Value::ParseJson(lines[2]), "value"), nullptr);  // NaN has no JSON form
  fs::remove_all(dir);

  // Without a directory the events are kept in memory only.
  Analytics::SetDirectory("");
  // Drops the three events recorded above, which would otherwise count towards the size checked
  // below.
  Analytics::ClearRecorded();
  Analytics::DesignEvent("Mode_1_LevelStart_4");
  ASSERT_EQ(Analytics::RecordedLines().size(), 1u);
}

TEST_F(PackagesTest, SwitchedOffAnalyticsWritesAndKeepsNothing) {
  std::string dir = (fs::temp_directory_path() / "analytics-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(dir.data()));
  Analytics::SetDirectory(dir);
  Analytics::SetEnabled(false);
  Analytics::DesignEvent("MainMenu_Screen");
  EXPECT_FALSE(fs::exists(dir + "/analytics.jsonl"));
  EXPECT_TRUE(Analytics::RecordedLines().empty());
  Analytics::SetEnabled(true);
  Analytics::DesignEvent("MainMenu_Screen");
  EXPECT_TRUE(fs::exists(dir + "/analytics.jsonl"));
  EXPECT_EQ(Analytics::RecordedLines().size(), 1u);
  fs::remove_all(dir);
}

TEST_F(PackagesTest, OnlyWebAddressesReachTheOpenerAsOneArgument) {
  std::vector<std::vector<std::string>> launched;
  // Records the arguments instead of starting a program. The lambda refers to a local vector, so
  // it must not be called once the test body has ended; the fixture then replaces it.
  Application::SetLauncher([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  // Covers other schemes, web addresses without a host, an option-like string, embedded whitespace
  // and the empty string.
  const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.example.com/a",
                           "http://", "https:///path", "--help", "https://example.com/a b",
                           "https://example.com/\nrm -rf ~", "mailto:someone@example.com", ""};
  for (const char* url : refused) {
    Log::ClearRecent();
    EXPECT_FALSE(Application::OpenURL(url)) << url;
    EXPECT_TRUE(Log::RecentContains("refused to open")) << url;
  }
  EXPECT_TRUE(launched.empty());
  // The address cannot forge a second log line.
  for (const std::string& line : Log::Recent()) EXPECT_EQ(line.find('\n'), std::string::npos);

  // The scheme matches in any letter case, and the shell characters arrive unchanged as part of
  // one argument.
  const std::string url = "HTTPS://example.com/games?id=1&x=$(reboot);";
  EXPECT_TRUE(Application::OpenURL(url));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));
  EXPECT_TRUE(Application::OpenURL("http://example.com"));

  EXPECT_FALSE(Application::quitRequested());
  Application::Quit();
  EXPECT_TRUE(Application::quitRequested());
}

TEST_F(PackagesTest, DamagePlayerAnswersTheNamedMessage) {
  GameObject* robot = GameObject::Create("Robot");
  // Kept inactive while the component is added and configured, so startingHealth is already set
  // when activation brings the component to life.
  robot->SetActive(false);
  auto* health = robot->AddComponent<PlayerHealth>();
  health->startingHealth = 100.0f;
  robot->SetActive(true);
  EXPECT_EQ(PlayerHealth::instance.get(), health);
  EXPECT_EQ(health->currentHealth, 100.0f);

  robot->SendMessage("DamagePlayer", Value(30.0f));
  EXPECT_FLOAT_EQ(health->currentHealth, 70.0f);
  EXPECT_FALSE(health->isDead);
  robot->SendMessage("DamagePlayer", Value(70.0f));
  EXPECT_TRUE(health->isDead);  // dead at exactly 0
  robot->SendMessage("DamagePlayer", Value(5.0f));
  EXPECT_FLOAT_EQ(health->currentHealth, 0.0f);  // the dead take no more

  // An object without the component ignores the message.
  GameObject::Create("Wall")->SendMessage("DamagePlayer", Value(5.0f));
  Destroy(robot);
  engine.Frame();
  EXPECT_FALSE(PlayerHealth::instance);
}

TEST_F(PackagesTest, CreaturesHuntBiteAndDie) {
  GameObject* robot = GameObject::Create("Robot");
  auto* health = robot->AddComponent<PlayerHealth>();
  GameObject* wolf = GameObject::Create("Wolf");
  wolf->SetTag("Enemy");
  wolf->transform()->SetPosition({10, 0, 0});
  auto* ai = wolf->AddComponent<AnimalAI>();
  ai->runSpeed = 10.0f;
  ai->attackDamage = 10.0f;
  ai->attackInterval = 1.0f;
  engine.Frame();
  EXPECT_EQ(ai->state(), CreatureState::Chase);
  Run(1.0f);
  EXPECT_EQ(ai->state(), CreatureState::Attack);
  EXPECT_LE(Vector3::Distance(wolf->transform()->position(), {}), ai->attackRange + 0.2f);
  // The wolf covers its 10 units at speed 10 within the first second and bites on an interval of 1
  // s. By now, about 3 s in, three bites of 10 have landed: 100 - 30 = 70.
  Run(2.05f);
  EXPECT_FLOAT_EQ(health->currentHealth, 70.0f);  // one bite a second

  ai->TakeDamage(40.0f);
  EXPECT_FLOAT_EQ(ai->currentHealth(), 60.0f);
  EXPECT_FALSE(ai->isDead());
  ai->SetCurrentHealth(0.0f);
  EXPECT_TRUE(ai->isDead());
  ai->SetCurrentHealth(50.0f);  // the dead stay dead
  EXPECT_TRUE(ai->isDead());
  // Two seconds would be time for about two more bites from a living wolf, so unchanged health
  // shows that death ends the attacks.
  const float before = health->currentHealth;
  Run(2.0f);
  EXPECT_EQ(health->currentHealth, before);
}

TEST_F(PackagesTest, SplineFollowerPausesAndResumes) {
  GameObject* road = GameObject::Create("Road");
  auto* path = road->AddComponent<SplinePath>();
  path->points = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}};
  GameObject* car = GameObject::Create("Car");
  auto* follower = car->AddComponent<SplineFollower>();
  follower->path = path;
  follower->speed = 5.0f;
  follower->endMode = SplineEnd::Stop;
  EXPECT_NEAR(path->length(), 30.0f, 0.01f);

  Run(1.0f);
  EXPECT_NEAR(car->transform()->position().z, 5.0f, 0.1f);
  EXPECT_NEAR(Vector3::Angle(car->transform()->forward(), Vector3::forward()), 0.0f, 0.5f);
  follower->Pause();
  Run(2.0f);
  EXPECT_TRUE(follower->paused());
  EXPECT_NEAR(car->transform()->position().z, 5.0f, 0.1f);
  follower->Resume();
  Run(1.0f);
  EXPECT_NEAR(car->transform()->position().z, 10.0f, 0.1f);
  // The timed pause takes up half of the next second, leaving 0.5 s of travel at speed 5: 10 + 2.5
  // = 12.5.
  follower->PauseFor(0.5f);
  Run(1.0f);
  EXPECT_FALSE(follower->paused());
  EXPECT_NEAR(car->transform()->position().z, 12.5f, 0.2f);
  EXPECT_NEAR(follower->progress(), 12.5f / 30.0f, 0.01f);
  // The 17.5 units left take 3.5 s, so the extra time shows that the follower stops at the end.
  Run(5.0f);
  EXPECT_TRUE(follower->reachedEnd());
  EXPECT_NEAR(car->transform()->position().z, 30.0f, 0.01f);
}

TEST_F(PackagesTest, ClosedSplineGoesRoundThroughItsPoints) {
  GameObject* loop = GameObject::Create("Loop");
  loop->transform()->SetPosition({100, 0, 0});
  auto* path = loop->AddComponent<SplinePath>();
  path->points = {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 0, -10}};
  path->closed = true;
  for (int i = 0; i < 4; ++i) {
    // Closing the path adds a segment from the last point to the first, making four, so each
    // quarter of the range lands on a point. Points are local to the object, hence the added (100,
    // 0, 0).
    const Vector3 p = path->Evaluate(static_cast<float>(i) / 4.0f);
    EXPECT_NEAR(Vector3::Distance(p, path->points[i] + Vector3(100, 0, 0)), 0.0f, 1e-3f);
  }
  const float length = path->length();
  // The square's sides are 10 * sqrt(2), about 14.14, so its outline is about 56.6. A circle
  // through the points would be about 62.8.
  EXPECT_GT(length, 56.0f);  // at least the inscribed square
  EXPECT_LT(length, 70.0f);
  // On a closed path distance wraps, so one unit past the full length is the same place as one
  // unit from the start.
  EXPECT_NEAR(Vector3::Distance(path->PointAtDistance(length + 1.0f), path->PointAtDistance(1.0f)), 0.0f, 1e-3f);

  // A distance that is not a number (a car driven by an infinite time scale)
  // once became segment INT_MIN; any input gives a point on the path.
  for (float d : {std::nanf(""), INFINITY, -INFINITY, 3e38f, -3e38f}) {
    const Vector3 p = path->PointAtDistance(d);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << d;
    EXPECT_TRUE(std::isfinite(path->Evaluate(d).x)) << d;
  }
}

TEST_F(PackagesTest, OrbitCameraKeepsWithinItsVerticalLimits) {
  GameObject* hero = GameObject::Create("Hero");
  hero->transform()->SetPosition({0, 0, 0});
  GameObject* cam = GameObject::Create("Camera");
  auto* orbit = cam->AddComponent<OrbitCamera>();
  orbit->target = hero->transform();
  orbit->distance = 4.0f;
  orbit->verticalOffset = 2.0f;
  orbit->maxVerticalAngle = 60.0f;
  engine.Frame();
  EXPECT_NEAR(Vector3::Distance(cam->transform()->position(), {0, 2, -4}), 0.0f, 1e-3f);
  // The look input is far beyond the limit, so the angle must be clamped to 60. The camera then
  // sits 4 * sin(60), about 3.46, above the pivot at height 2.
  orbit->lookY = 100.0f;
  engine.Frame();
  EXPECT_FLOAT_EQ(orbit->angleV, 60.0f);
  // From 60 degrees above, looking down at the pivot.
  const Vector3 toPivot = (Vector3(0, 2, 0) - cam->transform()->position()).normalized();
  EXPECT_NEAR(Vector3::Angle(cam->transform()->forward(), toPivot), 0.0f, 0.1f);
  EXPECT_NEAR(cam->transform()->position().y, 2.0f + 4.0f * std::sin(60.0f * Mathf::Deg2Rad), 1e-3f);
  EXPECT_FLOAT_EQ(orbit->lookY, 0.0f);  // used up
}

TEST_F(PackagesTest, StarBurstReplaysOnResetEvenWhilePaused) {
  GameObject* fx = GameObject::Create("Stars");
  for (int i = 0; i < 3; ++i) GameObject::Create("Star", fx->transform());
  fx->SetActive(false);
  auto* burst = fx->AddComponent<StarBurstEffect>();
  burst->starCount = 3;
  burst->duration = 1.0f;
  burst->radius = 100.0f;
  fx->SetActive(true);
  EXPECT_EQ(StarBurstEffect::instance.get(), burst);
  // With game time stopped, the burst can advance only on unscaled time.
  Time::timeScale = 0.0f;
  Run(0.5f);
  EXPECT_TRUE(burst->isPlaying());
  ASSERT_EQ(burst->stars.size(), 3u);
  // Halfway through, the stars are at three quarters of the radius, not half: they start fast and
  // slow down, as 1 - (1 - 0.5)^2 = 0.75 does.
  EXPECT_NEAR(burst->stars[0].offset.magnitude(), 75.0f, 2.0f);
  EXPECT_NEAR(fx->transform()->GetChild(0)->localPosition().magnitude(), 75.0f, 2.0f);
  Run(0.6f);
  EXPECT_FALSE(burst->isPlaying());
  EXPECT_EQ(burst->stars[0].alpha, 0.0f);
  StarBurstEffect::instance->Reset();
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_EQ(burst->elapsed(), 0.0f);
  EXPECT_NEAR(burst->stars[1].offset.magnitude(), 0.0f, 1e-3f);
}

TEST_F(PackagesTest, FogAndLeftHandSwitch) {
  GameObject* cam = GameObject::Create("Camera");
  auto* fog = cam->AddComponent<CameraFog>();
  fog->mode = FogMode::Linear;
  fog->startDistance = 10.0f;
  fog->endDistance = 30.0f;
  EXPECT_FLOAT_EQ(fog->Amount(5.0f), 0.0f);
  // Linear fog is the share of the range covered: (20 - 10) / (30 - 10) = 0.5, held to 0 before
  // the start and 1 past the end.
  EXPECT_FLOAT_EQ(fog->Amount(20.0f), 0.5f);
  EXPECT_FLOAT_EQ(fog->Amount(40.0f), 1.0f);
  fog->mode = FogMode::Exponential;
  // The expected exponent of -1 at distance 50 implies a default density of 0.02, so changing that
  // default breaks this check.
  EXPECT_NEAR(fog->Amount(50.0f), 1.0f - std::exp(-1.0f), 1e-5f);
  EXPECT_EQ(CameraFog::On(cam->transform()), fog);
  fog->SetEnabled(false);
  EXPECT_EQ(CameraFog::On(cam->transform()), nullptr);

  auto* shooter = GameObject::Create("Robot")->AddComponent<Shooter>();
  engine.Frame();
  EXPECT_EQ(shooter->leftHandWeight(), 1.0f);
  shooter->SetLeftHandIK(false);
  // Four frames in, the weight must still be above zero; twelve more, about 0.27 s in all, must
  // bring it to exactly zero.
  Run(0.0625f);
  EXPECT_GT(shooter->leftHandWeight(), 0.0f);  // eases out, no snap
  Run(0.2f);
  EXPECT_EQ(shooter->leftHandWeight(), 0.0f);
}

}  // namespace
}  // namespace ironshift
