/*
 * Tests copying of objects, access to members by name, JSON values and scene loading.
 * Linker::Describe lists the component's members once, and the tests reach them through that list
 * by message, property or a chain of steps. The scene tests register builder functions, ask for a
 * load and turn frames until the new scene is live. The build list is static and outlives the
 * fixture's engine, so each of them clears it before and after use.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace ironshift {
namespace {

// The enumerator names also serve as text: the mood member reads as "Calm" and can be set from
// "Angry".
IRONSHIFT_ENUM(Mood, Calm, Angry)

struct Loadout {
  int ammo = 3;
  Ref<GameObject> holster;
  // A plain struct needs only this method to be nested in a component's description. Its members
  // can then be reached by stepping through "loadout", and the holster reference is remapped on
  // copying like a direct field.
  void Describe(Describer& d) {
    d.Field("ammo", ammo);
    d.Field("holster", holster);
  }
};

// Holds references to something inside the copied tree, to something outside it and to itself,
// singly, in a list and in a nested struct, so that one copy tries each case.
class Linker : public Behaviour {
 public:
  Ref<GameObject> inner;
  Ref<GameObject> outer;
  Ref<Linker> self;
  std::vector<Ref<GameObject>> list;
  Loadout loadout;
  Mood mood = Mood::Calm;
  float speed = 1.5f;
  // Stays -1 until Awake runs, which tells "never awoke" from having seen the default ammo of 3 or
  // a copied 7.
  int awakeSawAmmo = -1;
  int damage = 0;
  int health = 10;

  int Health() const { return health; }
  // Negative input is stored as 0. A write of -5 through the Health property therefore leaves 0,
  // which shows that the setter was used and not the field.
  void SetHealth(int h) { health = h < 0 ? 0 : h; }
  // The cast drops the fraction: 4.0 adds 4, and so would 4.9.
  void Hit(float amount) { damage += static_cast<int>(amount); }

  void Awake() override { awakeSawAmmo = loadout.ammo; }
  void Describe(Describer& d) override {
    // Without this call, whatever Behaviour itself describes would be left out.
    Behaviour::Describe(d);
    d.Field("inner", inner);
    d.Field("outer", outer);
    d.Field("self", self);
    d.Field("list", list);
    d.Field("loadout", loadout);
    d.Field("mood", mood);
    d.Field("speed", speed);
    // Bound to the getter and setter, unlike the fields above, which are bound to the variables
    // themselves.
    d.Property("Health", &Linker::Health, &Linker::SetHealth);
    d.Operation("Hit", &Linker::Hit);
  }
};

class ObjectsTest : public ::testing::Test {
 protected:
  Engine engine;
};

TEST_F(ObjectsTest, InstantiateRemapsInnerReferencesAndKeepsOuterOnes) {
  GameObject* world = GameObject::Create("World");
  GameObject* tmpl = GameObject::CreateTemplate("Soldier");
  GameObject* gun = GameObject::Create("Gun", tmpl->transform());
  auto* l = tmpl->AddComponent<Linker>();
  l->inner = gun;
  l->outer = world;
  l->self = l;
  l->list = {gun, world};
  l->loadout.holster = gun;
  // Differs from the default of 3, so awakeSawAmmo being 7 in the copy proves that the fields are
  // filled in before Awake runs.
  l->loadout.ammo = 7;
  EXPECT_FALSE(gun->activeInHierarchy());
  EXPECT_EQ(l->awakeSawAmmo, -1);  // templates never run

  GameObject* copy = Instantiate(tmpl, {1, 2, 3}, Quaternion::identity());
  auto* c = copy->GetComponent<Linker>();
  // Looked up under the copy, so this is the copy's own gun and not the template's.
  GameObject* copiedGun = copy->transform()->Find("Gun")->gameObject();
  EXPECT_EQ(c->inner.get(), copiedGun);
  EXPECT_EQ(c->outer.get(), world);
  EXPECT_EQ(c->self.get(), c);
  EXPECT_EQ(c->list[0].get(), copiedGun);
  EXPECT_EQ(c->list[1].get(), world);
  EXPECT_EQ(c->loadout.holster.get(), copiedGun);
  EXPECT_EQ(c->awakeSawAmmo, 7);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_NEAR(copy->transform()->position().y, 2, 1e-5);
  // Given a component, Instantiate returns the matching component of the new copy.
  EXPECT_EQ(Instantiate(l, Vector3{}, Quaternion::identity())->loadout.ammo, 7);
}

TEST_F(ObjectsTest, DescribeServesMessagesPropertiesAndChains) {
  GameObject* go = GameObject::Create("Target");
  auto* l = go->AddComponent<Linker>();
  go->SendMessage("Hit", 4.0f);
  // A message that no component takes is passed over without an exception, so damage stays at the
  // 4 from Hit.
  go->SendMessage("NobodyHasThis", 1);
  EXPECT_EQ(l->damage, 4);

  MemberFinder health("Health");
  health.Visit(*l);
  std::string error;
  ASSERT_TRUE(health.member());
  EXPECT_TRUE(health.member()->Set(Value(-5), error));
  EXPECT_EQ(l->health, 0);  // through the setter

  MemberRef step;
  // The first step starts from the component and the next one from the member it found. Each
  // returns false on failure, hence the assertions before the result is used.
  ASSERT_TRUE(StepIntoObject(l, "loadout", step, error));
  MemberRef ammo;
  ASSERT_TRUE(step.Step("ammo", ammo, error));
  EXPECT_EQ(ammo.Get(), Value(3));
  MemberRef mood;
  ASSERT_TRUE(StepIntoObject(l, "mood", mood, error));
  // An enum reads as a JSON string, so the quotes are part of the text.
  EXPECT_EQ(mood.Get().ToJson(), "\"Calm\"");
  EXPECT_TRUE(mood.Set(Value("Angry"), error));
  EXPECT_EQ(l->mood, Mood::Angry);
  EXPECT_FALSE(mood.Set(Value("Sleepy"), error));
  EXPECT_NE(error.find("known: Calm, Angry"), std::string::npos);
  MemberRef active;
  // Linker does not list activeSelf itself; writing it through the component switches the whole
  // game object off.
  ASSERT_TRUE(StepIntoObject(l, "activeSelf", active, error));
  EXPECT_TRUE(active.Set(Value(false), error));
  EXPECT_FALSE(go->activeSelf());
}

TEST_F(ObjectsTest, ValuesWriteAndParseAsJson) {
  struct Case {
    const char* text;
    const char* written;
  };
  // Each text is parsed and must be written back in the same form, down to the escaped quotes and
  // the space after a comma or colon.
  for (const Case& c : {Case{"12", "12"}, Case{"0.5", "0.5"}, Case{"\"a \\\"b\\\"\"", "\"a \\\"b\\\"\""},
                        Case{"[1, 2.5, true]", "[1, 2.5, true]"}, Case{"null", "null"},
                        Case{"{\"x\": [1]}", "{\"x\": [1]}"}, Case{"-3", "-3"}}) {
    std::string error;
    auto v = Value::ParseJson(c.text, &error);
    ASSERT_TRUE(v) << c.text << ": " << error;
    EXPECT_EQ(v->ToJson(), c.written);
  }
  // An array left open, a second value after a complete one and a bare word must each give no
  // value.
  EXPECT_FALSE(Value::ParseJson("[1, 2"));
  EXPECT_FALSE(Value::ParseJson("12 13"));
  EXPECT_FALSE(Value::ParseJson("hello"));
  EXPECT_EQ(Value(0.1f).ToJson(), "0.1");  // shortest form of the 32-bit value
  // The comparison goes into arrays: the first elements differ by 0.00001, which is within the
  // tolerance of 0.0001.
  EXPECT_TRUE(Value::ApproximatelyEqual(*Value::ParseJson("[1, 2]"), *Value::ParseJson("[1.00001, 2]"), 1e-4));
}

TEST_F(ObjectsTest, DontDestroyOnLoadSurvivesLoads) {
  SceneManager::ClearBuildList();
  SceneManager::Register(0, "Start", [](Scene&) { GameObject::Create("StartThing"); });
  SceneManager::Register(1, "Menu", [](Scene&) { GameObject::Create("MenuThing"); });
  SceneManager::LoadScene(0);
  engine.Frame();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Start");
  GameObject* keeper = GameObject::Create("Keeper");
  Ref<GameObject> kept(keeper);
  DontDestroyOnLoad(keeper);
  Ref<GameObject> startThing(GameObject::Find("StartThing"));
  // The object must be alive here, or the empty handle after the next load would prove nothing.
  ASSERT_TRUE(startThing);
  SceneManager::LoadScene("Menu");
  engine.Frame();
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(startThing);
  EXPECT_NE(GameObject::Find("MenuThing"), nullptr);
  EXPECT_NE(GameObject::Find("Keeper"), nullptr);
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  SceneManager::ClearBuildList();
}

TEST_F(ObjectsTest, AsyncLoadReportsProgressAndActivatesOnTheMainThread) {
  SceneManager::ClearBuildList();
  // Both flags are shared between the test and the load jobs, which run on a worker thread, so
  // they have to be atomic.
  std::atomic<bool> release{false};
  std::atomic<int> baked{0};
  SceneManager::Register(4, "GamePlay", [&](Scene& scene) {
    GameObject::Create("City");
    scene.AddLoadJob([&] { baked = 1; });
    // Spins until the test sets release, which holds the load at one job of two for as long as the
    // checks need.
    scene.AddLoadJob([&] {
      while (!release) std::this_thread::yield();
      baked = 2;
    }, [&] { GameObject::Create("NavReady"); });
  });
  auto op = SceneManager::LoadSceneAsync("GamePlay");
  ASSERT_TRUE(op);
  engine.Frame();
  // Waits for the first job for at most 200 sleeps of 1 ms, so a stuck worker fails the test and
  // does not hang it.
  for (int i = 0; i < 200 && baked < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine.Frame();
  EXPECT_FALSE(op->isDone());
  // Jobs account for the first 0.9 of the progress, so one of two gives 0.45; 1.0 is reported once
  // the load is done.
  EXPECT_NEAR(op->progress(), 0.45f, 1e-5);
  EXPECT_EQ(GameObject::Find("City"), nullptr);  // not live yet
  release = true;
  for (int i = 0; i < 200 && !op->isDone(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Frames have to keep turning while the test waits, since the scene goes live within one of
    // them.
    engine.Frame();
  }
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_NE(GameObject::Find("City"), nullptr);
  EXPECT_NE(GameObject::Find("NavReady"), nullptr);
  SceneManager::ClearBuildList();
}

// A recorded session's replay says how far a load had got on each frame: the
// progress it reports and the frame the scene goes live are the pacer's, not
// the worker's, which here finished long before.
TEST_F(ObjectsTest, AsyncLoadPacedFrameByFrame) {
  SceneManager::ClearBuildList();
  SceneManager::Register(4, "GamePlay", [&](Scene& scene) {
    GameObject::Create("City");
    scene.AddLoadJob([] {});
    scene.AddLoadJob([] {});
  });
  int frame = 0;
  // The pacer reads the test's own frame counter. In frames 0 to 2 it reports one job of two,
  // progress 0.45; from frame 3 it reports both, progress 0.9; from frame 5 it lets the load
  // finish.
  engine.SetAsyncLoadPacer([&](int& done, bool& finished) {
    done = frame < 3 ? 1 : 2;
    finished = frame >= 5;
  });
  auto op = SceneManager::LoadSceneAsync("GamePlay");
  ASSERT_TRUE(op);
  engine.Frame();  // the load starts at the end of this frame
  // The worker will have finished long before the pacer says so.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Uses the outer variable because the pacer captured it. The loop leaves it at 5, so the Frame()
  // after the loop is the one that finishes the load.
  for (frame = 0; frame < 5; ++frame) {
    engine.Frame();
    EXPECT_FALSE(op->isDone()) << "frame " << frame;
    EXPECT_NEAR(op->progress(), frame < 3 ? 0.45f : 0.9f, 1e-5) << "frame " << frame;
  }
  engine.Frame();
  EXPECT_TRUE(op->isDone());
  EXPECT_NE(GameObject::Find("City"), nullptr);
  // The pacer refers to a local variable, while the fixture's engine outlives this function, so it
  // is taken off before returning.
  engine.SetAsyncLoadPacer({});
  SceneManager::ClearBuildList();
}

}  // namespace
}  // namespace ironshift
