/*
 * Checks when trigger events are sent, to whom, and that each enter is matched by an exit. A fixed
 * trigger zone and a kinematic car are set up apart, and tests teleport the car in and out, step,
 * and compare what the recorders on both objects heard. Taking the recorded events empties the
 * list, so each comparison covers only what happened since the last one.
 */
#include "tests/engine/physics/physics_fixture.h"

namespace ironshift::testing {
namespace {

using Events = std::vector<std::string>;

class TriggerTest : public PhysicsTest {
 protected:
  // The zone spans -2 to 2 on each axis and has no body; the car starts at x = 10, well outside,
  // and supplies the body that makes the pair report.
  TriggerTest() {
    zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    zone->SetIsTrigger(true);
    onZone = Recorder(zone);
    carCollider = Box("Car", {10, 0, 0}, {1, 1, 1});
    car = Body(carCollider, false);
    car->SetIsKinematic(true);
    onCar = Recorder(carCollider);
  }

 public:
  // These are public because the lambdas in one test reach them through a TriggerTest reference,
  // and C++ does not let a derived class use protected members through a reference to its base.
  BoxCollider* zone;
  EventRecorder* onZone;
  BoxCollider* carCollider;
  Rigidbody* car;
  EventRecorder* onCar;
};

TEST_F(TriggerTest, EnterStayExitOnBothSides) {
  Step();
  EXPECT_EQ(onZone->Take(), Events{});
  car->transform()->SetPosition({1, 0, 0});
  Step();
  EXPECT_EQ(onZone->Take(), Events{"enter:Car"});
  EXPECT_EQ(onCar->Take(), Events{"enter:Zone"});
  Step(3);
  EXPECT_EQ(onZone->Take(), (Events{"stay:Car", "stay:Car", "stay:Car"}));
  EXPECT_EQ(onCar->Take(), (Events{"stay:Zone", "stay:Zone", "stay:Zone"}));
  car->transform()->SetPosition({10, 0, 0});
  // Two steps instead of one also show that the exit is not repeated.
  Step(2);
  EXPECT_EQ(onZone->Take(), Events{"exit:Car"});
  EXPECT_EQ(onCar->Take(), Events{"exit:Zone"});
}

TEST_F(TriggerTest, ExitWhenTheOtherSideLeavesTheWorld) {
  struct Case {
    const char* name;
    std::function<void(TriggerTest&)> leave;
  };
  const Case cases[] = {
      {"deactivated", [](TriggerTest& t) { t.car->gameObject()->SetActive(false); }},
      {"collider disabled", [](TriggerTest& t) { t.carCollider->SetEnabled(false); }},
      {"destroyed", [](TriggerTest& t) { DestroyImmediate(t.car->gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    car->transform()->SetPosition({1, 0, 0});
    Step(2);
    // Throws away the enter and the stay of the two steps, so only the exit can be left to find.
    onZone->Take();
    c.leave(*this);
    // At once: the trigger's owner must not wait for a step that never shows the pair.
    EXPECT_EQ(onZone->Take(), Events{"exit:Car"});
    Step(2);
    EXPECT_EQ(onZone->Take(), Events{});
    // The car, its collider and its recorder are gone after this case, so the pointers must not be
    // used again and the case has to stay last.
    if (std::string(c.name) == "destroyed") break;
    // Undoes whichever way of leaving was used, then moves the car out so the next case begins
    // with a fresh enter.
    carCollider->SetEnabled(true);
    car->gameObject()->SetActive(true);
    car->transform()->SetPosition({10, 0, 0});
    Step();
    onCar->Take();
  }
}

TEST_F(TriggerTest, DisablingTheTriggerSendsExitsToTheOthers) {
  car->transform()->SetPosition({1, 0, 0});
  Step();
  onCar->Take();
  onZone->Take();
  zone->SetEnabled(false);
  EXPECT_EQ(onCar->Take(), Events{"exit:Zone"});
  // A behaviour on the disabled collider's still-active object hears it too.
  EXPECT_EQ(onZone->Take(), Events{"exit:Car"});
}

// The wall overlaps the zone, but neither has a rigidbody, and such a pair stays silent.
TEST_F(TriggerTest, StaticCollidersMakeNoEventsWithoutABody) {
  Box("Wall", {1, 0, 0}, {1, 1, 1});
  Step(3);
  EXPECT_EQ(onZone->Take(), Events{});
}

TEST_F(TriggerTest, CompoundChildTriggerReportsToTheBodyToo) {
  // A soldier: the body's object with a child trigger (its melee zone).
  GameObject* soldier = Object("Soldier", {30, 0, 0});
  Rigidbody* rb = soldier->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  EventRecorder* onSoldier = soldier->AddComponent<EventRecorder>();
  GameObject* reach = Object("Reach", {30, 0, 0}, 0, soldier->transform());
  auto* reachBox = reach->AddComponent<BoxCollider>();
  reachBox->SetIsTrigger(true);
  EventRecorder* onReach = reach->AddComponent<EventRecorder>();

  GameObject* hitbox = Object("Hitbox", {40, 0, 0});
  hitbox->AddComponent<SphereCollider>()->SetIsTrigger(true);
  hitbox->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Step();
  hitbox->transform()->SetPosition({30.5f, 0, 0});
  Step();
  // One overlap reaches two listeners: the object with the child trigger and the parent whose body
  // the trigger is attached to.
  EXPECT_EQ(onReach->Take(), Events{"enter:Hitbox"});
  EXPECT_EQ(onSoldier->Take(), Events{"enter:Hitbox"});
  EXPECT_EQ(reachBox->attachedRigidbody(), rb);
}

// Misbehaves in two ways inside a trigger callback: it deactivates another object, then throws.
// The count is raised first so that it survives the throw.
class Breaker : public Behaviour {
 public:
  Collider* victim = nullptr;
  int entered = 0;
  void OnTriggerEnter(Collider*) override {
    ++entered;
    if (victim) victim->gameObject()->SetActive(false);
    throw MissingReferenceError("designer reference missing");
  }
};

TEST_F(TriggerTest, HandlersMayDeactivateOthersAndFailWithoutStoppingTheStep) {
  Breaker* breaker = zone->gameObject()->AddComponent<Breaker>();
  BoxCollider* other = Box("Other", {20, 0, 0}, {1, 1, 1});
  Rigidbody* otherBody = Body(other, false);
  otherBody->SetIsKinematic(true);
  breaker->victim = other;
  // Both objects enter in the same step, so either may be reported first. If the car comes first,
  // the other is switched off before its own enter and may be heard 0 times; otherwise its enter
  // needs an exit.
  car->transform()->SetPosition({1, 0, 0});
  other->transform()->SetPosition({-1, 0, 0});
  Step();
  EXPECT_GE(breaker->entered, 1);
  // Whatever order the enters came in, each enter the zone heard is closed by an exit.
  Events seen = onZone->Take();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "enter:Car"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "enter:Other"), std::count(seen.begin(), seen.end(), "exit:Other"));
  Step();
  EXPECT_EQ(onZone->Take(), Events{"stay:Car"});
}

}  // namespace
}  // namespace ironshift::testing
