#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics/joint.h"
#include "tests/engine/physics/physics_fixture.h"

namespace ironshift::testing {
namespace {

class JointsTest : public PhysicsTest {
 protected:
  // A link 1 long hanging from its top at `top`, its body at its middle.
  Rigidbody* Link(const std::string& name, Vector3 top) {
    BoxCollider* box = Box(name, top - Vector3(0, 0.5f, 0), {0.2f, 1.0f, 0.2f}, 8);
    Rigidbody* rb = Body(box);
    rb->SetMass(1.0f);
    return rb;
  }
  static BallSocketJoint* Socket(Rigidbody* rb, Rigidbody* to, float swing, float twist) {
    auto* j = rb->gameObject()->AddComponent<BallSocketJoint>();
    j->connectedBody = to;
    j->anchor = {0, 0.5f, 0};
    j->axis = {0, 1, 0};
    j->SetSwingAxis({1, 0, 0});
    j->swingLimit1 = j->swingLimit2 = swing;
    j->twistLimit = twist;
    return j;
  }
  static Vector3 Top(Rigidbody* rb) { return rb->transform()->TransformPoint({0, 0.5f, 0}); }
  static Vector3 Bottom(Rigidbody* rb) { return rb->transform()->TransformPoint({0, -0.5f, 0}); }
  static float Between(const Vector3& a, const Vector3& b) {
    return std::acos(std::clamp(Vector3::Dot(a.normalized(), b.normalized()), -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
};

TEST_F(JointsTest, AChainHangsJoinedAndEachLinkSwingsOnlyWithinItsCone) {
  const float swing = 25.0f;
  std::vector<Rigidbody*> links;
  for (int i = 0; i < 4; ++i) {
    Rigidbody* link = Link("Link" + std::to_string(i), {0, 10.0f - static_cast<float>(i), 0});
    Socket(link, i == 0 ? nullptr : links.back(), swing, 15.0f);
    links.push_back(link);
  }
  Step();
  for (Rigidbody* link : links) EXPECT_TRUE(link->GetComponent<BallSocketJoint>()->isJoined()) << link->gameObject()->name;
  // A hard kick sideways and a twist at the bottom: free links would fold right up.
  links.back()->SetVelocity({12, 0, 4});
  links.back()->SetAngularVelocity({0, 20, 0});

  float widest = 0.0f, worstGap = 0.0f;
  for (int s = 0; s < 150; ++s) {
    Step();
    EXPECT_LE(Between(links[0]->transform()->up(), Vector3::up()), swing + 4.0f) << "step " << s;
    worstGap = std::max(worstGap, (Top(links[0]) - Vector3(0, 10, 0)).magnitude());
    for (std::size_t i = 1; i < links.size(); ++i) {
      const float bend = Between(links[i]->transform()->up(), links[i - 1]->transform()->up());
      widest = std::max(widest, bend);
      EXPECT_LE(bend, swing + 4.0f) << "link " << i << " step " << s;
      worstGap = std::max(worstGap, (Top(links[i]) - Bottom(links[i - 1])).magnitude());
    }
  }
  EXPECT_GT(widest, swing * 0.7f) << "the kick never reached the limits";
  EXPECT_LT(worstGap, 0.08f);
  // Slowed down, it comes to hang straight below its top again.
  for (Rigidbody* link : links) link->drag = link->angularDrag = 3.0f;
  Step(300);
  EXPECT_LT((Bottom(links.back()) - Vector3(0, 6, 0)).magnitude(), 0.15f);
}

TEST_F(JointsTest, AHingeTurnsAboutItsAxisAndStopsAtItsLimit) {
  struct Case {
    bool limits;
    float expected;  // the bar's final drop below level, degrees
  };
  const Case cases[] = {{true, 30.0f}, {false, 90.0f}};
  float z = 0.0f;
  for (const Case& c : cases) {
    // A bar 2 long reaching out along +x from a hinge at its end, level at rest.
    BoxCollider* box = Box("Bar", {1, 5, z += 5}, {2.0f, 0.2f, 0.2f});
    Rigidbody* bar = Body(box);
    // Slowed, so the swing settles where it is held.
    bar->angularDrag = 1.5f;
    auto* hinge = bar->gameObject()->AddComponent<HingeJoint>();
    hinge->anchor = {-1, 0, 0};
    hinge->axis = {0, 0, 1};
    hinge->useLimits = c.limits;
    hinge->minAngle = -30.0f;
    hinge->maxAngle = 30.0f;
    const Vector3 pivot(0, 5, z);
    Step(400);
    const Vector3 along = bar->transform()->right();
    const float drop = std::asin(std::clamp(-along.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    EXPECT_NEAR(drop, c.expected, 2.5f) << (c.limits ? "limited" : "free");
    EXPECT_NEAR(along.z, 0.0f, 1e-3f) << "it turned about another axis";
    EXPECT_LT((bar->transform()->TransformPoint({-1, 0, 0}) - pivot).magnitude(), 0.03f);
    // The reading agrees with the body's own turn, sign included.
    const Quaternion expectedTurn = Quaternion::AngleAxis(hinge->angle(), Vector3::forward());
    EXPECT_LT(Quaternion::Angle(expectedTurn, bar->transform()->rotation()), 2.0f) << hinge->angle();
  }
}

TEST_F(JointsTest, AJointLetsGoWithItsBodiesAndHoldsAgainWhenTheyReturn) {
  Rigidbody* top = Link("Top", {0, 10, 0});
  Rigidbody* middle = Link("Middle", {0, 9, 0});
  Rigidbody* bottom = Link("Bottom", {0, 8, 0});
  BallSocketJoint* topJoint = Socket(top, nullptr, 20, 10);
  BallSocketJoint* middleJoint = Socket(middle, top, 20, 10);
  BallSocketJoint* bottomJoint = Socket(bottom, middle, 20, 10);
  Step(5);
  ASSERT_TRUE(bottomJoint->isJoined());

  // Switched off, the top body drops what hangs on it; back on, the joint
  // holds again in its rest pose.
  top->SetEnabled(false);
  Step();
  EXPECT_FALSE(topJoint->isJoined());
  EXPECT_FALSE(middleJoint->isJoined());
  Step(10);
  EXPECT_LT(Top(middle).y, 9.0f - 0.05f);
  top->SetEnabled(true);
  for (Rigidbody* rb : {top, middle, bottom}) rb->drag = rb->angularDrag = 3.0f;
  Step(150);
  EXPECT_TRUE(topJoint->isJoined());
  EXPECT_TRUE(middleJoint->isJoined());
  EXPECT_LT((Top(middle) - Bottom(top)).magnitude(), 0.05f);
  EXPECT_LT((Bottom(bottom) - Vector3(0, 7, 0)).magnitude(), 0.1f);

  // Destroyed, the middle body takes its joints with it; what it held falls.
  for (Rigidbody* rb : {top, bottom}) rb->drag = rb->angularDrag = 0.0f;
  Destroy(middle->gameObject());
  Step();
  EXPECT_TRUE(topJoint->isJoined());
  EXPECT_FALSE(bottomJoint->isJoined());
  const float before = bottom->transform()->position().y;
  Step(20);
  EXPECT_LT(bottom->transform()->position().y, before - 0.5f);
  EXPECT_LT((Top(top) - Vector3(0, 10, 0)).magnitude(), 0.05f);

  // Settings are found by name and reach a joint that already holds.
  std::string error;
  MemberRef limit;
  ASSERT_TRUE(StepIntoObject(topJoint, "swingLimit1", limit, error)) << error;
  ASSERT_TRUE(limit.Set(Value(5.0f), error)) << error;
  MemberRef joined;
  ASSERT_TRUE(StepIntoObject(topJoint, "isJoined", joined, error)) << error;
  EXPECT_EQ(joined.Get(), Value(true));
  top->SetVelocity({2, 0, 0});
  float widest = 0.0f;
  for (int s = 0; s < 60; ++s) {
    Step();
    widest = std::max(widest, Between(top->transform()->up(), Vector3::up()));
  }
  EXPECT_LT(widest, 5.0f + 4.0f);
}

}  // namespace
}  // namespace ironshift::testing
