/*
 * Plays half-second door clips through an Animation component and reads the door's yaw back from
 * the hierarchy. One plane runs through the whole test, so each Play starts from the pose the last
 * one left behind.
 */
#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/core/log.h"
#include "tests/engine/animation/rig.h"

namespace ironshift::testing {
namespace {

// The track is keyed to the bare name Door although the bone hangs below Gear, so binding has to
// reach past direct children.
std::shared_ptr<AnimationClip> DoorClip(const char* name, float from, float to) {
  auto clip = AnimationClip::Create(name, 0.5f, false);
  clip->Rotation("Door").Key(0, Quaternion::Euler(0, from, 0)).Key(0.5f, Quaternion::Euler(0, to, 0));
  return clip;
}

float DoorYaw(GameObject* plane) { return plane->transform()->Find("Gear/Door")->localEulerAngles().y; }

TEST_F(AnimationTest, LegacyAnimationPlaysNamedClipsToTheirEnd) {
  GameObject* plane = GameObject::Create("Plane");
  Transform* gear = AddBone(plane->transform(), "Gear", {0, -1, 0});
  AddBone(gear, "Door", {0, 0, 0});
  auto* tyre = plane->AddComponent<Animation>();
  tyre->AddClip(DoorClip("PlaneTyreOpenAnim", 0, 90));
  tyre->AddClip(DoorClip("PlaneTyreCloseAnim", 90, 0));
  EXPECT_EQ(tyre->GetClipCount(), 2);
  engine.Frame();
  EXPECT_FALSE(tyre->isPlaying()) << "no default clip";

  // Cleared first, so the name can be in the log only through the failed Play.
  Log::ClearRecent();
  EXPECT_FALSE(tyre->Play("PlaneTyreSpinAnim"));
  EXPECT_FALSE(tyre->isPlaying());
  EXPECT_TRUE(Log::RecentContains("PlaneTyreSpinAnim"));

  ASSERT_TRUE(tyre->Play("PlaneTyreOpenAnim"));
  // Half of the 0.5 s clip: 90 * 0.25 / 0.5 = 45 degrees.
  engine.RunSeconds(0.25f);
  EXPECT_TRUE(tyre->IsPlaying("PlaneTyreOpenAnim"));
  EXPECT_NEAR(DoorYaw(plane), 45.0f, 2.0f);
  engine.RunSeconds(0.5f);
  EXPECT_FALSE(tyre->isPlaying());
  EXPECT_NEAR(DoorYaw(plane), 90.0f, 1e-2f) << "holds its last pose";

  ASSERT_TRUE(tyre->Play("PlaneTyreCloseAnim"));
  engine.RunSeconds(0.6f);
  EXPECT_NEAR(DoorYaw(plane), 0.0f, 1e-2f);

  // Copied while the plane's door stands at 0, so a copy still bound to the old bones would show
  // up as 90 on the plane.
  GameObject* copy = Instantiate(plane);
  auto* copied = copy->GetComponent<Animation>();
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->isPlaying());
  ASSERT_TRUE(copied->Play("PlaneTyreOpenAnim"));
  engine.RunSeconds(0.6f);
  EXPECT_NEAR(DoorYaw(copy), 90.0f, 1e-2f);
  EXPECT_NEAR(DoorYaw(plane), 0.0f, 1e-2f) << "the copy animates its own bones";
}

}  // namespace
}  // namespace ironshift::testing
