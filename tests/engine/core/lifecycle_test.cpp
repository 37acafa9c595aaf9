/*
 * Runs game objects and components through a live Engine and checks hook order, activation,
 * enabling, destruction, lookup and transform parenting. Recorder writes its hook calls into the
 * shared calls list, which the fixture empties before each test, while Counter only counts its
 * updates. The tests build objects, advance the engine by frames or seconds, then compare the
 * list, the counts or Ref handles with what they expect. A plain Destroy is carried out by a later
 * frame, so its results are checked only after the engine has run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace ironshift {
namespace {

// Kept outside Recorder so that the entries outlive the component: OnDisable and OnDestroy are
// read here after their object is gone.
std::vector<std::string> calls;

class Recorder : public Behaviour {
 public:
  // Read at each hook call, so a change made before a hook runs shows in that hook's entry.
  std::string id = "r";
  void Awake() override { calls.push_back(id + ".Awake"); }
  void OnEnable() override { calls.push_back(id + ".OnEnable"); }
  void Start() override { calls.push_back(id + ".Start"); }
  void FixedUpdate() override { calls.push_back(id + ".FixedUpdate"); }
  void Update() override { calls.push_back(id + ".Update"); }
  void LateUpdate() override { calls.push_back(id + ".LateUpdate"); }
  void OnDisable() override { calls.push_back(id + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(id + ".OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  // Each frame advances 0.02 s whatever the machine's speed, so 50 frames make one second.
  // GoogleTest builds a new fixture, and with it a new engine, for each test.
  Engine engine{EngineConfig{.fixedFrameTime = 0.02f}};
};

TEST_F(LifecycleTest, HooksRunInFrameOrder) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  // Both hooks run inside AddComponent, before any frame; Start waits for the first frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  calls.clear();
  engine.Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
  calls.clear();
  Destroy(go);
  engine.Frame();
  // Only the last two entries are compared, so other hooks may run before them in this frame. The
  // size check also keeps the unsigned size() - 2 from wrapping round.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "r.OnDisable");
  EXPECT_EQ(calls.back(), "r.OnDestroy");
}

TEST_F(LifecycleTest, DeferredActivationSeesDesignerFields) {
  {
    // While hold lives, AddComponent does not run Awake, which leaves time to set id. The closing
    // brace of this block ends the hold and lets Awake run, so the entry reads "designed" and not
    // "r".
    DeferActivation hold;
    auto* r = GameObject::Create("a")->AddComponent<Recorder>();
    r->id = "designed";
    EXPECT_TRUE(calls.empty());
  }
  EXPECT_EQ(calls.front(), "designed.Awake");
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenFirstActivated) {
  GameObject* parent = GameObject::Create("parent");
  // Must come before the child gets its component: the child is never switched off itself and is
  // inactive only through its parent.
  parent->SetActive(false);
  GameObject* child = GameObject::Create("child", parent->transform());
  child->AddComponent<Recorder>();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  calls.clear();
  // Awake runs once per component, so a second round of switching gives just OnDisable and
  // OnEnable.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}));
}

class Counter : public Behaviour {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

class Idle : public Behaviour {};

TEST_F(LifecycleTest, OnlyOverriddenHooksAreRecorded) {
  // hooks is a bit mask of the overridden hooks. Counter overrides Update alone, so that bit is
  // set and the FixedUpdate bit is clear; Idle overrides nothing and gets 0.
  EXPECT_TRUE(ComponentType::Of<Counter>().hooks & kHookUpdate);
  EXPECT_FALSE(ComponentType::Of<Counter>().hooks & kHookFixedUpdate);
  EXPECT_EQ(ComponentType::Of<Idle>().hooks, 0u);
  EXPECT_EQ(ComponentType::Of<Counter>().name, "Counter");
}

TEST_F(LifecycleTest, DisabledBehaviourStopsUpdatingAndResumes) {
  auto* c = GameObject::Create("a")->AddComponent<Counter>();
  engine.RunFrames(3);
  c->SetEnabled(false);
  engine.RunFrames(3);
  // Three enabled frames count 3 and the three disabled ones add nothing; the single frame after
  // enabling again makes 4.
  EXPECT_EQ(c->updates, 3);
  c->SetEnabled(true);
  engine.Frame();
  EXPECT_EQ(c->updates, 4);
}

class Thrower : public Behaviour {
 public:
  // Never assigned, so the access in Update fails on each frame with the missing reference the
  // test looks for in the log.
  Ref<GameObject> missing;
  void Update() override { missing->SetActive(false); }
};

TEST_F(LifecycleTest, MissingReferenceIsLoggedAndTheFrameGoesOn) {
  Log::ClearRecent();
  GameObject::Create("bad")->AddComponent<Thrower>();
  auto* after = GameObject::Create("good")->AddComponent<Counter>();
  engine.RunFrames(2);
  // Two updates in two frames show that the failure of the other object cost this one nothing.
  EXPECT_EQ(after->updates, 2);
  EXPECT_TRUE(Log::RecentContains("missing reference in Update of Thrower on 'bad'"));
}

TEST_F(LifecycleTest, DestroyedObjectHandlesReadEmptyAfterTheFrame) {
  GameObject* go = GameObject::Create("doomed");
  Ref<GameObject> ref(go);
  Ref<Counter> comp(go->AddComponent<Counter>());
  // The child is never passed to Destroy itself; its handle reading empty later shows that an
  // object takes its children with it.
  GameObject* child = GameObject::Create("child", go->transform());
  Ref<GameObject> childRef(child);
  Destroy(go);
  EXPECT_TRUE(ref);  // still there until the frame ends
  engine.Frame();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(comp);
  EXPECT_FALSE(childRef);
  EXPECT_THROW(ref->SetActive(true), MissingReferenceError);
}

TEST_F(LifecycleTest, DelayedDestroyUsesScaledTime) {
  Ref<GameObject> ref(GameObject::Create("later"));
  // The delay lies between the two checks: 0.4 s have passed at the first and 0.6 s at the second,
  // so rounding to whole frames cannot change the result.
  Destroy(ref.get(), 0.5f);
  engine.RunSeconds(0.4f);
  EXPECT_TRUE(ref);
  engine.RunSeconds(0.2f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesTheObject) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  Ref<Recorder> ref(r);
  // Given a component, Destroy removes only that component, so go can still be used after the
  // frame.
  Destroy(r);
  engine.Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(calls.back(), "r.OnDestroy");
}

TEST_F(LifecycleTest, FindsByNameTagAndType) {
  GameObject* a = GameObject::Create("Player");
  a->SetTag("Player");
  GameObject* b = GameObject::Create("Enemy1");
  b->SetTag("Enemy");
  // Made after b but placed under a, so that hierarchy order and creation order differ in the tag
  // searches below.
  GameObject* c = GameObject::Create("Enemy2", a->transform());
  c->SetTag("Enemy");
  c->AddComponent<Counter>();
  EXPECT_EQ(GameObject::Find("Enemy1"), b);
  // A slash in the name walks from a parent to its child.
  EXPECT_EQ(GameObject::Find("Player/Enemy2"), c);
  EXPECT_EQ(GameObject::FindWithTag("Player"), a);
  // Hierarchy order: a's child comes before b.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{c, b}));
  // The roots' order as it is at each search: moved, put under another root, back.
  a->transform()->SetAsLastSibling();
  // With a moved behind b, its whole subtree follows, so c now comes after b.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{b, c}));
  GameObject* d = GameObject::Create("Enemy3");
  d->SetTag("Enemy");
  // Index 0 puts d ahead of both other roots, giving d, b, then a with c.
  d->transform()->SetSiblingIndex(0);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{d, b, c}));
  // b joins as the last child of a, behind c, so the roots are d and a, and a holds c, b.
  b->transform()->SetParent(a->transform());
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{d, c, b}));
  // Takes effect at once: no frame runs before the next search, which must no longer find d.
  DestroyImmediate(d);
  b->transform()->SetParent(nullptr);
  // Fixes the root order as b, a wherever SetParent(nullptr) has put b.
  a->transform()->SetAsLastSibling();
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{b, c}));
  b->transform()->SetAsLastSibling();
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{c, b}));
  // Searches by tag, name and type all skip an inactive object; only passing true to
  // FindObjectOfType brings it back.
  c->SetActive(false);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{b}));
  EXPECT_EQ(GameObject::Find("Enemy2"), nullptr);
  EXPECT_EQ(FindObjectOfType<Counter>(), nullptr);
  EXPECT_NE(FindObjectOfType<Counter>(true), nullptr);
  b->SetTag("Untagged");
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Enemy").empty());
}

TEST_F(LifecycleTest, TransformHierarchyKeepsWorldPoseOnReparent) {
  GameObject* parent = GameObject::Create("p");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  GameObject* child = GameObject::Create("c");
  // The child is 5 along world z from the parent, which is turned 90 degrees about y. Undoing that
  // turn maps (0, 0, 5) to (-5, 0, 0), the local position expected below.
  child->transform()->SetPosition({10, 0, 5});
  child->transform()->SetParent(parent->transform());
  Vector3 local = child->transform()->localPosition();
  EXPECT_NEAR(local.x, -5, 1e-4);
  EXPECT_NEAR(local.z, 0, 1e-4);
  // The local position stays (-5, 0, 0), which the parent's turn maps to (0, 0, 5) in the world
  // now that the parent is at the origin.
  parent->transform()->SetPosition({0, 0, 0});
  EXPECT_NEAR(child->transform()->position().z, 5, 1e-4);
  EXPECT_NEAR(child->transform()->position().x, 0, 1e-4);
  EXPECT_EQ(parent->transform()->Find("c"), child->transform());
  // Putting a parent under its own child would close a loop in the hierarchy, so it is refused
  // with an exception.
  EXPECT_THROW(parent->transform()->SetParent(child->transform()), std::invalid_argument);
}

}  // namespace
}  // namespace ironshift
