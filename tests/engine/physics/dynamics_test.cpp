/*
 * Steps rigid bodies through the physics fixture and compares the outcome with values worked out
 * by hand: integration of gravity and drag, force modes, kinematic pushing, transform syncing,
 * rotation locks, the layer matrix, collision reports and instantiated copies. Tests place objects
 * with the fixture's helpers, run a number of 0.02 second steps, then read bodies and transforms.
 * Gravity and the layer matrix are reached through static calls rather than through a body, so a
 * change to them affects the whole scene.
 */
#include <cmath>

#include "tests/engine/physics/physics_fixture.h"

namespace ironshift::testing {
namespace {

using DynamicsTest = PhysicsTest;

TEST_F(DynamicsTest, GravityAndDragFollowTheStepRule) {
  Rigidbody* falling = Body(Ball("Falling", {0, 100, 0}, 0.5f));
  // The bodies stand 50 units apart so they cannot touch, and two of them have gravity off to
  // isolate drag and rest.
  Rigidbody* dragged = Body(Ball("Dragged", {50, 100, 0}, 0.5f), false);
  dragged->drag = 1.4f;
  dragged->SetVelocity({10, 0, 0});
  Rigidbody* floating = Body(Ball("Floating", {100, 100, 0}, 0.5f), false);

  Step(10);
  EXPECT_NEAR(falling->velocity().y, -9.81f * 0.02f * 10, 1e-4f);
  // Position follows the velocity of each step: sum of k × g × step × step.
  EXPECT_NEAR(falling->transform()->position().y, 100.0f - 9.81f * 0.02f * 0.02f * 55, 1e-3f);
  // Each step divides the speed by 1 + 1.4 x 0.02 = 1.028, so ten steps leave 10 / 1.028^10, about
  // 7.59.
  EXPECT_NEAR(dragged->velocity().x, 10.0f / std::pow(1.0f + 1.4f * 0.02f, 10.0f), 1e-4f);
  EXPECT_EQ(floating->velocity(), Vector3::zero());
  EXPECT_EQ(floating->transform()->position(), Vector3(100, 100, 0));

  // Gravity is read at each step, so one step under the weaker value adds only 1 x 0.02. It is put
  // back before the check because it is static.
  Physics::gravity = {0, -1, 0};
  Step();
  Physics::gravity = {0, -9.81f, 0};
  EXPECT_NEAR(falling->velocity().y, -9.81f * 0.02f * 10 - 0.02f, 1e-4f);
}

TEST_F(DynamicsTest, ForceModes) {
  struct Case {
    ForceMode mode;
    float expected;  // Δv for a force of 10 on a body of mass 2
  };
  // Force and Acceleration act over the step and are scaled by 0.02, while Impulse and
  // VelocityChange act whole. Only Force and Impulse are divided by the mass. The results are 0.1,
  // 0.2, 5 and 10.
  const Case cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
                        {ForceMode::Acceleration, 10.0f * 0.02f},
                        {ForceMode::Impulse, 10.0f / 2},
                        {ForceMode::VelocityChange, 10.0f}};
  std::vector<Rigidbody*> bodies;
  float z = 0;
  for (const Case& c : cases) {
    Rigidbody* rb = Body(Ball("B", {0, 0, z += 10}, 0.5f), false);
    rb->SetMass(2);
    rb->AddForce({10, 0, 0}, c.mode);
    bodies.push_back(rb);
  }
  // Forces wait for the step.
  EXPECT_EQ(bodies[3]->velocity(), Vector3::zero());
  Step();
  for (std::size_t i = 0; i < bodies.size(); ++i) EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expected, 1e-5f) << i;
  // A force is used up by the step that applies it: with no new AddForce the speeds must stay as
  // they were.
  Step();
  for (std::size_t i = 0; i < bodies.size(); ++i) EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expected, 1e-5f) << i;
}

TEST_F(DynamicsTest, KinematicBodyMovesOnlyWhenToldAndPushesDynamicOnes) {
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  BoxCollider* pusherBox = Box("Pusher", {0, 1, 0}, {1, 2, 4});
  Rigidbody* pusher = Body(pusherBox);
  pusher->SetIsKinematic(true);
  Rigidbody* crate = Body(Box("Crate", {2, 0.5f, 0}, {1, 1, 1}));

  // The pusher's body has gravity switched on, yet being kinematic it must stay exactly where it
  // is.
  Step(20);
  EXPECT_EQ(pusher->transform()->position(), Vector3(0, 1, 0));
  EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);

  // Fifty moves of 0.05 add up to 2.5. The pusher's face leads its centre by 0.5 and meets the
  // crate's near side at x = 1.5 on about the 20th move.
  for (int i = 1; i <= 50; ++i) {
    pusher->MovePosition({i * 0.05f, 1, 0});
    Step();
  }
  EXPECT_NEAR(pusher->transform()->position().x, 2.5f, 1e-4f);
  EXPECT_NEAR(pusher->position().x, 2.5f, 1e-4f);
  // The crate was pushed ahead of the pusher's face.
  EXPECT_GT(crate->transform()->position().x, 2.9f);
}

TEST_F(DynamicsTest, SimulatedBodiesWriteBackAndTeleportFromTheirTransform) {
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  Rigidbody* ball = Body(Ball("Ball", {0, 5, 0}, 0.5f));
  Step(150);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);

  // Writing to the transform of a simulated body teleports it: the next step starts from the new
  // place and goes on falling from there.
  ball->transform()->SetPosition({10, 3, 0});
  Step();
  EXPECT_NEAR(ball->position().x, 10.0f, 1e-4f);
  EXPECT_LT(ball->position().y, 3.0f);

  // In the other direction no step is needed: placing the body updates its transform at once.
  ball->SetPosition({20, 0.5f, 0});
  EXPECT_EQ(ball->transform()->position(), Vector3(20, 0.5f, 0));
}

TEST_F(DynamicsTest, FrozenRotationKeepsTheBodyUpright) {
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  auto* capsule = Object("Hero", {0, 1.5f, 0})->AddComponent<CapsuleCollider>();
  Rigidbody* hero = Body(capsule);
  hero->SetMass(3);
  hero->SetConstraints(kFreezeRotation);
  hero->SetAngularVelocity({0, 0, 5});
  hero->SetVelocity({3, 0, 0});
  Step(30);
  // The comparison is exact on purpose: despite the spin of 5 and the slide along the ground, the
  // lock must leave no rotation at all.
  EXPECT_EQ(hero->transform()->rotation(), Quaternion::identity());
  EXPECT_EQ(hero->angularVelocity(), Vector3::zero());
}

TEST_F(DynamicsTest, LayerMatrixSeparatesLayersEightAndNineAtOnce) {
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100}, 9);
  Rigidbody* limb = Body(Box("Limb", {0, 0.5f, 0}, {1, 1, 1}, 8));
  Rigidbody* other = Body(Box("Other", {5, 0.5f, 0}, {1, 1, 1}, 0));
  Step(30);
  EXPECT_NEAR(limb->transform()->position().y, 0.5f, 0.05f);

  // Resting contact already exists: it must go now.
  Physics::IgnoreLayerCollision(8, 9);
  // The pair was set as (8, 9) and is asked for as (9, 8), since order must not matter.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  // In 0.6 seconds of free fall the limb drops about 1.8 units, from 0.5 to well below -1. The box
  // on layer 0 stays up, which shows that only the named pair is ignored.
  Step(30);
  EXPECT_LT(limb->transform()->position().y, -1.0f);
  EXPECT_NEAR(other->transform()->position().y, 0.5f, 0.05f);

  // Raycasts are not touched by the matrix.
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 100.0f, 1 << 9));

  Physics::IgnoreLayerCollision(8, 9, false);
  limb->transform()->SetPosition({0, 2, 0});
  // The limb still carries the speed of its long fall, which a teleport alone need not remove.
  limb->SetVelocity(Vector3::zero());
  Step(60);
  EXPECT_NEAR(limb->transform()->position().y, 0.5f, 0.05f);
}

TEST_F(DynamicsTest, LayerEightIgnoringItself) {
  Rigidbody* a = Body(Box("A", {0, 0.5f, 0}, {1, 1, 1}, 8));
  a->SetIsKinematic(true);
  Rigidbody* b = Body(Box("B", {0, 3, 0}, {1, 1, 1}, 8));
  Physics::IgnoreLayerCollision(8, 8);
  // There is no ground here. If the two boxes collided, the falling one would come to rest on the
  // other at y = 1.5.
  Step(60);
  EXPECT_LT(b->transform()->position().y, 0.0f);
}

TEST_F(DynamicsTest, CollisionEnterOnceWithContactNormalsSeenFromEachSide) {
  BoxCollider* ground = Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  SphereCollider* ballCollider = Ball("Ball", {0, 2, 0}, 0.5f);
  Body(ballCollider);
  EventRecorder* onBall = Recorder(ballCollider);
  EventRecorder* onGround = Recorder(ground);
  Step(100);
  // The ball lands and then rests for the remaining steps, yet each side hears a single enter.
  ASSERT_EQ(onBall->Take(), std::vector<std::string>{"collision:Ground"});
  ASSERT_EQ(onGround->Take(), std::vector<std::string>{"collision:Ball"});

  const Collision& seenByBall = onBall->collisions[0];
  EXPECT_EQ(seenByBall.collider, ground);
  // The ground has a collider but no body, so the ball is given null here; handlers have to allow
  // for that.
  EXPECT_EQ(seenByBall.rigidbody, nullptr);
  ASSERT_GE(seenByBall.contactCount(), 1);
  // The normal points toward the receiver: up for the ball, down for the ground.
  EXPECT_NEAR(seenByBall.GetContact(0).normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(seenByBall.GetContact(0).point.y, 0.0f, 0.05f);
  EXPECT_EQ(seenByBall.GetContact(0).thisCollider, ballCollider);
  // The ball falls, so the ground approaches it from below and the relative velocity it sees is
  // positive in y.
  EXPECT_GT(seenByBall.relativeVelocity.y, 1.0f);

  const Collision& seenByGround = onGround->collisions[0];
  EXPECT_EQ(seenByGround.collider, ballCollider);
  EXPECT_NEAR(seenByGround.GetContact(0).normal.y, -1.0f, 1e-3f);
  EXPECT_EQ(seenByGround.transform, ballCollider->transform());
}

TEST_F(DynamicsTest, InstantiatedCopyRegistersItselfAndKeepsSettings) {
  GameObject* bullet = GameObject::CreateTemplate("Bullet");
  bullet->AddComponent<SphereCollider>()->SetRadius(0.25f);
  Rigidbody* rb = bullet->AddComponent<Rigidbody>();
  rb->SetMass(0.5f);
  rb->useGravity = false;
  rb->drag = 0.3f;

  GameObject* shot = Instantiate(bullet, {0, 0, 0}, Quaternion::identity());
  Rigidbody* copy = shot->GetComponent<Rigidbody>();
  ASSERT_NE(copy, rb);
  EXPECT_EQ(copy->mass(), 0.5f);
  EXPECT_EQ(copy->drag, 0.3f);
  copy->AddForce({0, 0, 5}, ForceMode::Impulse);
  Step();
  // An impulse of 5 on a mass of 0.5 gives 10, and the copied drag then divides it by 1 + 0.3 x
  // 0.02 = 1.006.
  EXPECT_NEAR(copy->velocity().z, 10.0f / 1.006f, 1e-3f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(copy->position() + Vector3(0, 5, 0), Vector3::down(), hit));
  EXPECT_EQ(hit.collider->gameObject(), shot);
  // Only the copy counts as a body in the world; the template it came from must not be simulated.
  EXPECT_EQ(PhysicsWorld::Get().bodyCount(), 1u);
}

}  // namespace
}  // namespace ironshift::testing
