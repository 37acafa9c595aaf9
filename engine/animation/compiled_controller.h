#pragma once

// The prepared form of an animator controller: flat arrays with indices in
// place of names and pointers, shared by every animator that plays it.
// Internal to the animation module.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator_controller.h"

namespace ironshift {

enum BoneChannel : uint8_t { kChannelPosition = 1, kChannelRotation = 2, kChannelScale = 4 };

struct CompiledController {
  struct Parameter {
    std::string name;
    int32_t hash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
  };
  struct Condition {
    int parameter = -1;  // -1: names a parameter the controller lacks; never holds
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
  };
  struct Transition {
    const AnimatorStateTransition* source = nullptr;
    int destination = -1;
    int conditionBegin = 0;
    int conditionEnd = 0;
    bool anyState = false;
  };
  enum class MotionKind : uint8_t { Clip, Tree1D, Tree2D };
  // A clip leaf or a blend tree; a tree's children are motions[childBegin, childEnd).
  struct MotionNode {
    MotionKind kind = MotionKind::Clip;
    int clip = -1;
    int parameterX = -1;
    int parameterY = -1;
    int childBegin = 0;
    int childEnd = 0;
    float threshold = 0.0f;
    Vector2 position;
    float timeScale = 1.0f;
    // A 2D tree's 1 / |p_j - p_i|^2 for each pair of children, row by row from here in pairs.
    int pairBegin = 0;
  };
  struct State {
    const AnimatorState* source = nullptr;
    int layer = 0;
    int motion = -1;
    int transitionBegin = 0;
    int transitionEnd = 0;
    int behaviourBegin = 0;
    int behaviourEnd = 0;
    int speedParameter = -1;
    // Whether any clip its motion plays has events.
    bool hasEvents = false;
    int32_t fullPathHash = 0;
    int32_t layerPathHash = 0;
    int32_t shortNameHash = 0;
    int32_t tagHash = 0;
    std::string fullPath;
  };
  struct Layer {
    const AnimatorControllerLayer* source = nullptr;
    std::string name;
    int entryState = -1;
    int stateBegin = 0;
    int stateEnd = 0;
    int anyBegin = 0;
    int anyEnd = 0;
  };
  struct Track {
    int bone = -1;
    const BoneCurves* curves = nullptr;
    // The values at time 0, which additive layers play relative to.
    Vector3 referencePosition;
    Quaternion referenceRotation;
    Vector3 referenceScale{1, 1, 1};
  };
  struct Clip {
    std::shared_ptr<AnimationClip> clip;
    float length = 1.0f;
    std::vector<Track> tracks;
    // Set when every channel of every track keys at the same times: one key
    // search serves the whole clip.
    const std::vector<float>* sharedTimes = nullptr;
    // When, besides, every curve is linear: the keys laid out flat, one row
    // per key time (rotations sign-aligned row to row), for a tight loop.
    bool baked = false;
    std::vector<float> times;
    std::vector<int> rotationBones;
    std::vector<Quaternion> rotationKeys;
    // When the rotated bones are a run of consecutive indices, its first;
    // else -1. Such a clip's rotations are also kept a component to a row
    // (key k, component c, bone i of the run at (k × 4 + c) × pitch + i),
    // each row padded with zeros to a multiple of eight bones, for passes
    // over several bones at once.
    int rotationRun = -1;
    std::size_t rotationPitch = 0;
    std::vector<float> rotationKeyRows;
    std::vector<Quaternion> rotationReference;
    std::vector<int> positionBones;
    std::vector<Vector3> positionKeys;
    std::vector<Vector3> positionReference;
    std::vector<int> scaleBones;
    std::vector<Vector3> scaleKeys;
    std::vector<Vector3> scaleReference;
    bool hasEvents = false;
    bool hasRootMotion = false;
  };
  struct Bone {
    std::string name;
    uint8_t channels = 0;
  };

  std::vector<Parameter> parameters;
  // (hash, parameter index), sorted by hash.
  std::vector<std::pair<int32_t, int>> parameterLookup;
  std::vector<Condition> conditions;
  std::vector<Transition> transitions;
  std::vector<MotionNode> motions;
  std::vector<float> pairs;
  std::vector<State> states;
  std::vector<Layer> layers;
  std::vector<Clip> clips;
  std::vector<Bone> bones;
  std::vector<const AnimatorState::BehaviourPrototype*> behaviours;
  // Bumped each time the controller is prepared again.
  uint32_t generation = 0;

  int FindParameter(int32_t hash) const;
  int FindState(int layer, int32_t pathHash) const;
};

}  // namespace ironshift
