#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator_state_info.h"
#include "engine/animation/avatar.h"
#include "engine/core/describe.h"
#include "engine/math/vector2.h"

namespace ironshift {

class Animator;
class AnimatorController;
class AnimatorState;
class AnimatorStateMachine;
class BlendTree;
struct CompiledController;

IRONSHIFT_ENUM(AnimatorControllerParameterType, Float, Int, Bool, Trigger);
// If and IfNot test bools and triggers; Greater and Less test floats and
// ints; Equals and NotEqual test ints.
IRONSHIFT_ENUM(AnimatorConditionMode, If, IfNot, Greater, Less, Equals, NotEqual);
IRONSHIFT_ENUM(AnimatorLayerBlendingMode, Override, Additive);
// What may cut a running transition short: nothing, or the transitions of the
// state it leads to (and the any-state transitions).
IRONSHIFT_ENUM(TransitionInterruptionSource, None, Destination);
IRONSHIFT_ENUM(BlendTreeType, Simple1D, FreeformCartesian2D);

// Code run by the animator as a state is entered, updated and left. The
// controller holds one prototype per state; each animator plays its own
// copies, so designer fields are shared and run-time fields are per animator.
// Copies are made with the class's copy constructor (see AddStateMachineBehaviour).
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {
    (void)animator, (void)stateInfo, (void)layerIndex;
  }
  virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {
    (void)animator, (void)stateInfo, (void)layerIndex;
  }
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {
    (void)animator, (void)stateInfo, (void)layerIndex;
  }
  // Designer fields, for the dump.
  virtual void Describe(Describer& d) { (void)d; }
  // The class name as the log writes it.
  virtual std::string className() const;
};

// What a state plays: a clip, a blend tree, or nothing.
struct Motion {
  std::shared_ptr<AnimationClip> clip;
  std::shared_ptr<BlendTree> tree;

  Motion() = default;
  Motion(std::nullptr_t) {}
  Motion(std::shared_ptr<AnimationClip> c) : clip(std::move(c)) {}
  Motion(std::shared_ptr<BlendTree> t) : tree(std::move(t)) {}
  explicit operator bool() const { return clip || tree; }
};

// Blends child motions by one float parameter (thresholds along a line) or by
// two (positions on a plane, gradient-band weights). Children play in step:
// all at the same normalized time.
//
//   auto move = BlendTree::Create2D("AxisX", "AxisY");
//   move->AddChild(idle, {0, 0}).AddChild(walk, {0, 1}).AddChild(left, {-1, 0}).AddChild(right, {1, 0});
class BlendTree {
 public:
  struct Child {
    Motion motion;
    float threshold = 0.0f;
    Vector2 position;
    // Plays this child faster or slower than its siblings.
    float timeScale = 1.0f;
  };

  static std::shared_ptr<BlendTree> Create1D(std::string parameter);
  static std::shared_ptr<BlendTree> Create2D(std::string parameterX, std::string parameterY);

  BlendTreeType blendType() const { return blendType_; }
  const std::string& blendParameter() const { return parameter_; }
  const std::string& blendParameterY() const { return parameterY_; }

  BlendTree& AddChild(Motion motion, float threshold);
  BlendTree& AddChild(Motion motion, Vector2 position);
  const std::vector<Child>& children() const { return children_; }
  std::vector<Child>& children() { return children_; }

  BlendTree(BlendTreeType type, std::string parameter, std::string parameterY);

 private:
  BlendTreeType blendType_;
  std::string parameter_;
  std::string parameterY_;
  std::vector<Child> children_;
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  std::string parameter;
  float threshold = 0.0f;
};

// A way out of a state (or out of any state). Conditions must all hold, and
// the exit time must have been reached when it is set. The numbers are read
// live; conditions and the destination are structure.
class AnimatorStateTransition {
 public:
  bool hasExitTime = false;
  // Normalized time of the source state. Below 1 on a looping state it is met
  // once per cycle; otherwise once the state's time has passed it.
  float exitTime = 0.0f;
  // Seconds, or a fraction of the source state's length when hasFixedDuration is false.
  float duration = 0.25f;
  bool hasFixedDuration = true;
  // Normalized time at which the destination starts.
  float offset = 0.0f;
  TransitionInterruptionSource interruptionSource = TransitionInterruptionSource::None;
  // For any-state transitions: whether they may restart the state they lead to.
  bool canTransitionToSelf = false;

  AnimatorStateTransition& AddCondition(AnimatorConditionMode mode, float threshold, std::string parameter);
  // Bool or trigger set.
  AnimatorStateTransition& When(std::string parameter);
  AnimatorStateTransition& WhenNot(std::string parameter);
  AnimatorStateTransition& WhenGreater(std::string parameter, float threshold);
  AnimatorStateTransition& WhenLess(std::string parameter, float threshold);
  AnimatorStateTransition& WhenEquals(std::string parameter, int value);
  AnimatorStateTransition& WhenNotEqual(std::string parameter, int value);
  AnimatorStateTransition& ExitTime(float normalizedTime);
  AnimatorStateTransition& Duration(float seconds);
  AnimatorStateTransition& NormalizedDuration(float fractionOfSource);
  AnimatorStateTransition& Offset(float normalizedTime);
  AnimatorStateTransition& Interruptible(TransitionInterruptionSource source = TransitionInterruptionSource::Destination);
  AnimatorStateTransition& ToSelf(bool allowed = true);

  const std::vector<AnimatorCondition>& conditions() const { return conditions_; }
  AnimatorState* destinationState() const { return destinationState_; }
  AnimatorStateMachine* destinationStateMachine() const { return destinationMachine_; }
  bool isExit() const { return isExit_; }

 private:
  friend class AnimatorState;
  friend class AnimatorStateMachine;
  std::vector<AnimatorCondition> conditions_;
  AnimatorState* destinationState_ = nullptr;
  AnimatorStateMachine* destinationMachine_ = nullptr;
  bool isExit_ = false;
};

// A state of a machine: a motion, a speed, a tag, transitions and behaviours.
class AnimatorState {
 public:
  // Read live.
  float speed = 1.0f;

  const std::string& name() const { return name_; }
  const std::string& tag() const { return tag_; }
  AnimatorState& SetTag(std::string tag);
  const Motion& motion() const { return motion_; }
  AnimatorState& SetMotion(Motion motion);
  // A float parameter that multiplies the speed; empty for none.
  const std::string& speedParameter() const { return speedParameter_; }
  AnimatorState& SetSpeedParameter(std::string parameter);
  AnimatorState& SetSpeed(float s) { return speed = s, *this; }

  AnimatorStateTransition& AddTransition(AnimatorState& destination);
  // Into a machine: it starts at its default state.
  AnimatorStateTransition& AddTransition(AnimatorStateMachine& destination);
  // Out of this state's machine: on to the default state of the machine
  // around it (the layer's default state at the top).
  AnimatorStateTransition& AddExitTransition();
  const std::vector<std::unique_ptr<AnimatorStateTransition>>& transitions() const { return transitions_; }

  // Adds a prototype behaviour of class T (copyable) and returns it, for its
  // designer fields. Each animator plays its own copy.
  template <class T>
  T& AddStateMachineBehaviour() {
    static_assert(std::is_base_of_v<StateMachineBehaviour, T>, "state behaviours derive from StateMachineBehaviour");
    static_assert(std::is_copy_constructible_v<T>, "state behaviours are copied for each animator");
    auto b = std::make_unique<T>();
    T& raw = *b;
    AddBehaviourPrototype(std::move(b), [](const StateMachineBehaviour& p) -> std::unique_ptr<StateMachineBehaviour> {
      return std::make_unique<T>(static_cast<const T&>(p));
    });
    return raw;
  }

  using BehaviourCloner = std::unique_ptr<StateMachineBehaviour> (*)(const StateMachineBehaviour&);
  struct BehaviourPrototype {
    std::unique_ptr<StateMachineBehaviour> prototype;
    BehaviourCloner clone = nullptr;
  };
  const std::vector<BehaviourPrototype>& behaviours() const { return behaviours_; }

  AnimatorStateMachine& machine() const { return *machine_; }

 private:
  friend class AnimatorStateMachine;
  AnimatorState(std::string name, Motion motion, AnimatorStateMachine* machine);
  void AddBehaviourPrototype(std::unique_ptr<StateMachineBehaviour> b, BehaviourCloner clone);

  std::string name_;
  std::string tag_;
  Motion motion_;
  std::string speedParameter_;
  AnimatorStateMachine* machine_;
  std::vector<std::unique_ptr<AnimatorStateTransition>> transitions_;
  std::vector<BehaviourPrototype> behaviours_;
};

// States and nested machines. A state's full path is its machines' names and
// its own, joined by '.', leaving out the layer's own top machine.
class AnimatorStateMachine {
 public:
  const std::string& name() const { return name_; }

  // The first state added becomes the default (entry) state.
  AnimatorState& AddState(std::string name, Motion motion = {});
  AnimatorStateMachine& AddStateMachine(std::string name);
  // Transitions that leave from whatever state the layer is in. They belong
  // to the layer, whichever of its machines they are added to.
  AnimatorStateTransition& AddAnyStateTransition(AnimatorState& destination);

  AnimatorState* defaultState() const { return defaultState_; }
  AnimatorStateMachine& SetDefaultState(AnimatorState& state);

  // A state by its path from this machine ("PunchCombo.Punch1"), or null.
  AnimatorState* FindState(std::string_view path) const;
  AnimatorStateMachine* FindStateMachine(std::string_view name) const;

  const std::vector<std::unique_ptr<AnimatorState>>& states() const { return states_; }
  const std::vector<std::unique_ptr<AnimatorStateMachine>>& stateMachines() const { return machines_; }
  const std::vector<std::unique_ptr<AnimatorStateTransition>>& anyStateTransitions() const { return anyTransitions_; }
  AnimatorStateMachine* parent() const { return parent_; }

 private:
  friend class AnimatorController;
  friend class AnimatorControllerLayer;
  AnimatorStateMachine(std::string name, AnimatorStateMachine* parent);

  std::string name_;
  AnimatorStateMachine* parent_;
  AnimatorState* defaultState_ = nullptr;
  std::vector<std::unique_ptr<AnimatorState>> states_;
  std::vector<std::unique_ptr<AnimatorStateMachine>> machines_;
  std::vector<std::unique_ptr<AnimatorStateTransition>> anyTransitions_;
};

class AnimatorControllerLayer {
 public:
  const std::string& name() const { return name_; }
  // The weight an animator starts with; layer 0 always plays at full weight.
  float defaultWeight = 1.0f;
  AnimatorLayerBlendingMode blendingMode() const { return blending_; }
  AnimatorControllerLayer& SetBlendingMode(AnimatorLayerBlendingMode mode);
  // When set, the animator runs OnAnimatorIK(layer) and solves the goals set there.
  bool iKPass() const { return ikPass_; }
  AnimatorControllerLayer& SetIKPass(bool on);
  const AvatarMask& mask() const { return mask_; }
  AnimatorControllerLayer& SetMask(AvatarMask mask);
  AnimatorControllerLayer& SetDefaultWeight(float w) { return defaultWeight = w, *this; }

  AnimatorStateMachine& stateMachine() { return *machine_; }
  const AnimatorStateMachine& stateMachine() const { return *machine_; }

 private:
  friend class AnimatorController;
  explicit AnimatorControllerLayer(std::string name);
  std::string name_;
  AnimatorLayerBlendingMode blending_ = AnimatorLayerBlendingMode::Override;
  bool ikPass_ = false;
  AvatarMask mask_;
  std::unique_ptr<AnimatorStateMachine> machine_;
};

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
  int32_t nameHash() const { return AnimatorHash(name); }
};

// An animator controller asset: parameters, layers with their state machines.
// Shared by every animator that plays it (std::shared_ptr). Structure
// (parameters, layers, states, transitions and their conditions, motions,
// masks, behaviours) is prepared when an animator first plays it and again
// after any structural edit; the plain numbers are read live.
//
//   auto c = AnimatorController::Create("Robot");
//   c->AddFloat("AxisY").AddBool("Grounded").AddTrigger("Jump");
//   auto& base = c->AddLayer("Base Layer").stateMachine();
//   auto& idle = base.AddState("Idle", idleClip);
//   auto& jump = base.AddState("Jump", jumpClip).SetTag("Jump");
//   idle.AddTransition(jump).When("Jump").Duration(0.1f);
//   jump.AddTransition(idle).ExitTime(0.9f);
class AnimatorController {
 public:
  explicit AnimatorController(std::string name);
  ~AnimatorController();
  AnimatorController(const AnimatorController&) = delete;
  AnimatorController& operator=(const AnimatorController&) = delete;
  static std::shared_ptr<AnimatorController> Create(std::string name);

  std::string name;

  // A second parameter of the same name replaces the first.
  AnimatorController& AddParameter(std::string name, AnimatorControllerParameterType type);
  AnimatorController& AddFloat(std::string name, float defaultValue = 0.0f);
  AnimatorController& AddInt(std::string name, int defaultValue = 0);
  AnimatorController& AddBool(std::string name, bool defaultValue = false);
  AnimatorController& AddTrigger(std::string name);
  const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }

  AnimatorControllerLayer& AddLayer(std::string name);
  int layerCount() const { return static_cast<int>(layers_.size()); }
  AnimatorControllerLayer& layer(int index) { return *layers_.at(static_cast<std::size_t>(index)); }
  const AnimatorControllerLayer& layer(int index) const { return *layers_.at(static_cast<std::size_t>(index)); }

  // Every clip its states can play, once each.
  std::vector<std::shared_ptr<AnimationClip>> animationClips() const;

  // The prepared form animators play; rebuilt after structural edits. An
  // animator keeps the form it bound until it sees a newer one.
  std::shared_ptr<const CompiledController> Prepare() const;

 private:
  std::vector<AnimatorControllerParameter> parameters_;
  std::vector<std::unique_ptr<AnimatorControllerLayer>> layers_;
  mutable std::shared_ptr<const CompiledController> compiled_;
  mutable uint32_t compiledRevision_ = 0;
};

// A controller field is written as the controller's name; it can be cleared.
template <>
struct Reflect<std::shared_ptr<AnimatorController>> {
  static Value Get(const void* f);
  static bool Set(void* f, const Value& v, std::string& error);
  static bool Step(void*, std::string_view name, MemberRef&, std::string& error) {
    return reflect_detail::NoStep(name, error);
  }
  static void VisitRefs(void*, const std::function<void(ObjectHandle&)>&) {}
};

}  // namespace ironshift
