#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace ironshift {
namespace {

class Counter : public Behaviour {
 public:
  int clicks = 0;
  void Count() { ++clicks; }
  void Describe(Describer& d) override {
    Behaviour::Describe(d);
    d.Operation("Count", &Counter::Count);
  }
};

// A copied button calls the copy of what it was bound to inside the copied
// subtree, and keeps its bindings to things outside it.
TEST(ButtonCopy, BindingsInsideTheCopyFollowItAndOutsideOnesStay) {
  Engine engine{EngineConfig{}};
  GameObject* outside = GameObject::Create("Score");
  auto* total = outside->AddComponent<Counter>();
  GameObject* original = GameObject::CreateWith<RectTransform>("LevelButton");
  auto* own = original->AddComponent<Counter>();
  auto* button = original->AddComponent<Button>();
  PersistentCall mine;
  mine.target = own;
  mine.operation = "Count";
  button->onClick.AddPersistentCall(mine);
  PersistentCall theirs = mine;
  theirs.target = total;
  button->onClick.AddPersistentCall(theirs);
  GameObject* copy = Instantiate(original);
  copy->GetComponent<Button>()->Press();
  EXPECT_EQ(copy->GetComponent<Counter>()->clicks, 1);
  EXPECT_EQ(own->clicks, 0);
  EXPECT_EQ(total->clicks, 1);
}

}  // namespace
}  // namespace ironshift
