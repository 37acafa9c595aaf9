#pragma once

// The run-time state of one animator; internal to the animation module.

#include <array>
#include <memory>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/compiled_controller.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace ironshift {

constexpr std::size_t kHumanBoneCount = static_cast<std::size_t>(HumanBodyBones::LastBone);

struct AnimatorLeaf {
  int clip = -1;
  float weight = 0.0f;
  // Seconds of the clip's cycle at its blend-tree time scale.
  float length = 1.0f;
};

// Collects a motion's clips into a playback's fixed list.
struct AnimatorLeafSink {
  AnimatorLeaf* leaves;
  int capacity;
  int count = 0;
  float total = 0.0f;
  float kept = 0.0f;

  void Push(const AnimatorLeaf& leaf) {
    total += leaf.weight;
    if (count < capacity) {
      leaves[count++] = leaf;
      kept += leaf.weight;
      return;
    }
    int lightest = 0;
    for (int i = 1; i < count; ++i)
      if (leaves[i].weight < leaves[lightest].weight) lightest = i;
    if (leaf.weight <= leaves[lightest].weight) return;
    kept += leaf.weight - leaves[lightest].weight;
    leaves[lightest] = leaf;
  }
  void Finish() {
    if (kept > 0.0f && kept < total)
      for (int i = 0; i < count; ++i) leaves[i].weight *= total / kept;
  }
};

// A state being played: its time and the shape of its motion this frame.
struct AnimatorPlayback {
  int state = -1;
  float normalizedTime = 0.0f;
  // Before this frame's advance.
  float previousTime = 0.0f;
  // Seconds of one cycle at the motion's current blend.
  float length = 1.0f;
  bool loop = false;
  // Entered since the last advance: its start time counts for events and exit times.
  bool justEntered = false;
  bool startInclusive = false;
  // The clips the motion plays at weight 1, worked out as it advances. A
  // blend of more clips than this keeps the heaviest and scales them up.
  static constexpr int kLeafCapacity = 16;
  std::array<AnimatorLeaf, kLeafCapacity> leaves{};
  int leafCount = 0;
};

struct Animator::Runtime {
  using Playback = AnimatorPlayback;
  using Leaf = AnimatorLeaf;

  struct Layer {
    float weight = 1.0f;
    Playback current;
    Playback next;
    // The state a transition was leaving when it was cut short; it fades out
    // with the share of the pose it had then.
    Playback interrupted;
    float interruptedShare = 0.0f;
    int transition = -1;
    float transitionElapsed = 0.0f;
    float transitionDuration = 0.0f;
    bool started = false;
    // A Play or CrossFade waiting for the layer's next update.
    int requestedState = -1;
    float requestedTime = 0.0f;
    float requestedFade = 0.0f;
  };
  struct Parameter {
    float f = 0.0f;
    int i = 0;
    bool b = false;
    float velocity = 0.0f;
  };
  struct PendingEvent {
    const AnimationEvent* event = nullptr;
    int layer = 0;
  };
  struct IKGoal {
    Vector3 position;
    Quaternion rotation;
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
  };
  struct LookAt {
    Vector3 position;
    float weight = 0.0f;
    float body = 0.0f;
    float head = 1.0f;
    float eyes = 0.0f;
    float clamp = 0.5f;
  };

  std::shared_ptr<const CompiledController> compiled;
  std::vector<Parameter> parameters;
  std::vector<Layer> layers;
  std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours;

  // Bones, bound by name once per controller (or Rebind).
  bool bonesBound = false;
  std::vector<Ref<Transform>> bones;
  std::vector<Vector3> defaultPosition;
  // Rotations are four rows of laneStride floats (x, y, z, w): the bones,
  // then identities, so any four bones from one of them on are read and
  // written together.
  std::vector<float> defaultRotation;
  std::vector<Vector3> defaultScale;
  // Per layer and bone, laneStride a layer: 1 where the layer's mask lets it animate.
  std::vector<float> mask;
  std::array<Ref<Transform>, kHumanBoneCount> human;
  float humanScale = 1.0f;

  // The pose, and one layer's sums while it is blended.
  std::size_t laneStride = 0;
  std::vector<Vector3> position;
  std::vector<float> rotation;
  std::vector<Vector3> scale;
  // The bones with each channel animated somewhere in the controller.
  std::vector<int> rotationBones;
  std::vector<int> positionBones;
  std::vector<int> scaleBones;
  std::vector<Vector3> sumPosition;
  // A layer's rotation sums as five rows of laneStride floats: x, y, z, w,
  // and the weight summed for each bone.
  std::vector<float> sumRotation;
  std::vector<Vector3> sumScale;
  std::vector<float> weightPosition;
  std::vector<float> weightScale;
  // Per bone, laneStride of them: all bits set where the bone's rotation is animated.
  std::vector<int32_t> rotationLanes;
  // Per clip: the key segment it was last sampled in, where the next search starts.
  std::vector<int> keyCursor;

  std::vector<PendingEvent> events;
  std::vector<Behaviour*> receivers;
  std::vector<int32_t> warnedNames;

  std::array<IKGoal, 4> goals;
  LookAt lookAt;
  Vector3 bodyPosition;
  Quaternion bodyRotation;
  bool bodyPositionSet = false;
  bool bodyRotationSet = false;
  bool inIKPass = false;

  bool updating = false;
  // Set when a state behaviour ran: it may have moved the blend parameters.
  bool callbacksRan = false;
  bool hasPendingController = false;
  std::shared_ptr<AnimatorController> pendingController;
  uint32_t boundRevision = 0;
};

}  // namespace ironshift
