/*
 * Supplies the shared base for the physics tests: an engine stepped by hand, helpers that build
 * objects with colliders and bodies, and a behaviour that logs the events it receives. A test
 * creates a collider first, passes it to the helpers that add a body or a recorder to the same
 * object, then steps and takes the log.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace ironshift::testing {

// Writes every trigger and collision event it receives as "hook:other".
class EventRecorder : public Behaviour {
 public:
  std::vector<std::string> events;
  // Kept beside the text log for checks on contacts; taking the events does not clear it, so index
  // 0 stays the first collision received.
  std::vector<Collision> collisions;

  void OnTriggerEnter(Collider* other) override { events.push_back("enter:" + other->gameObject()->name); }
  void OnTriggerStay(Collider* other) override { events.push_back("stay:" + other->gameObject()->name); }
  void OnTriggerExit(Collider* other) override { events.push_back("exit:" + other->gameObject()->name); }
  void OnCollisionEnter(const Collision& c) override {
    events.push_back("collision:" + c.gameObject->name);
    collisions.push_back(c);
  }
  // Swapping with an empty list hands over the log and resets it in one move, so a second call
  // without new events returns nothing.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
};

// A headless engine whose every frame is exactly one physics step.
class PhysicsTest : public ::testing::Test {
 protected:
  static EngineConfig Config() {
    EngineConfig c;
    c.fixedFrameTime = 0.02f;
    return c;
  }
  PhysicsTest() : engine(Config()) {}

  // The time passed here equals the fixed frame time in the configuration, which keeps frames and
  // steps one to one.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) engine.Frame(0.02f);
  }

  GameObject* Object(const std::string& name, const Vector3& position, int layer = 0, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->layer = layer;
    go->transform()->SetPosition(position);
    return go;
  }
  // Without a call to Body the collider has no rigidbody, which is how the tests make ground and
  // walls.
  BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size, int layer = 0) {
    auto* c = Object(name, position, layer)->AddComponent<BoxCollider>();
    c->SetSize(size);
    return c;
  }
  SphereCollider* Ball(const std::string& name, const Vector3& position, float radius, int layer = 0) {
    auto* c = Object(name, position, layer)->AddComponent<SphereCollider>();
    c->SetRadius(radius);
    return c;
  }
  // Accepts any component, since only its object matters; the body lands beside the collider.
  // Turning gravity off leaves drag, forces and collisions in effect.
  static Rigidbody* Body(Component* on, bool gravity = true) {
    auto* rb = on->gameObject()->AddComponent<Rigidbody>();
    rb->useGravity = gravity;
    return rb;
  }
  static EventRecorder* Recorder(Component* on) { return on->gameObject()->AddComponent<EventRecorder>(); }

  Engine engine;
};

}  // namespace ironshift::testing
