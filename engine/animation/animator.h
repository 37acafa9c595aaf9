#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/animation/animator_state_info.h"
#include "engine/animation/avatar.h"
#include "engine/core/component.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace ironshift {

class AnimatorSystem;
class Transform;
struct AnimatorPlayback;
struct AnimatorLeaf;
struct AnimatorLeafSink;

// Off screen: keep animating, keep the state machine and root motion running
// but leave the bones, or stop altogether.
IRONSHIFT_ENUM(AnimatorCullingMode, AlwaysAnimate, CullUpdateTransforms, CullCompletely);
// Which clock the animator runs on: scaled game time or real time.
IRONSHIFT_ENUM(AnimatorUpdateMode, Normal, UnscaledTime);

// Plays an animator controller on the bones under its object, once per frame
// in the animation stage: parameters drive transitions, states play clips and
// blend trees, layers blend over one another, root motion and IK are handed
// to the object's behaviours.
//
// Bones are the transforms under the object whose names the clips use, found
// once when the controller is bound. A disabled animator leaves them where
// they are; enabling it again starts the controller afresh (parameters and
// layer weights at their defaults, every layer at its entry state) unless
// keepAnimatorStateOnDisable is set.
class Animator : public Behaviour {
 public:
  Animator();
  // A copy has the designer's settings and none of the run-time state.
  Animator(const Animator& other);
  ~Animator() override;

  float speed = 1.0f;
  // With no behaviour on the object taking OnAnimatorMove, root motion moves
  // the object's transform when this is set.
  bool applyRootMotion = false;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  bool keepAnimatorStateOnDisable = false;

  static int32_t StringToHash(std::string_view name) { return AnimatorHash(name); }

  // Swapping starts the new controller at its entry states; parameters whose
  // name and type it shares keep their values. During the animator's own
  // update (from a state behaviour or an event) the swap waits for its end.
  const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
  void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller);
  const std::shared_ptr<const Avatar>& avatar() const { return avatar_; }
  void SetAvatar(std::shared_ptr<const Avatar> avatar);

  // Parameters. A name the controller lacks, or of another type, is logged
  // once and otherwise ignored; getters then read 0 or false.
  void SetFloat(std::string_view name, float value);
  // A critically damped approach to value over about dampTime seconds, with a
  // velocity kept per parameter.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  void SetFloat(int32_t id, float value);
  void SetFloat(int32_t id, float value, float dampTime, float deltaTime);
  float GetFloat(std::string_view name) const;
  float GetFloat(int32_t id) const;
  void SetBool(std::string_view name, bool value);
  void SetBool(int32_t id, bool value);
  bool GetBool(std::string_view name) const;
  bool GetBool(int32_t id) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int32_t id, int value);
  int GetInteger(std::string_view name) const;
  int GetInteger(int32_t id) const;
  // A trigger stays set until a transition that tests it fires, or ResetTrigger.
  void SetTrigger(std::string_view name);
  void SetTrigger(int32_t id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int32_t id);
  bool HasParameter(std::string_view name) const;
  int parameterCount() const;

  // Layers and states.
  int layerCount() const;
  std::string GetLayerName(int layerIndex) const;
  int GetLayerIndex(std::string_view layerName) const;
  float GetLayerWeight(int layerIndex) const;
  // Clamped to 0..1. Layer 0 always plays at full weight.
  void SetLayerWeight(int layerIndex, float weight);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;
  // The state a running transition leads to; an invalid info otherwise.
  AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex) const;
  AnimatorTransitionInfo GetAnimatorTransitionInfo(int layerIndex) const;
  bool IsInTransition(int layerIndex) const;
  // Jumps to a state by full path (layer -1: the first layer that has it).
  void Play(std::string_view stateName, int layerIndex = -1, float normalizedTime = 0.0f);
  // Blends into a state over the given seconds.
  void CrossFade(std::string_view stateName, float durationSeconds, int layerIndex = -1, float normalizedTime = 0.0f);
  // Looks the bones up again (after the skeleton under the object changed).
  void Rebind();
  // Advances and applies everything by deltaTime now. The animation stage
  // calls it every frame for every enabled animator.
  void Update(float deltaTime);

  // Root motion of the last update, in world axes.
  Vector3 deltaPosition() const { return deltaPosition_; }
  Quaternion deltaRotation() const { return deltaRotation_; }
  Vector3 velocity() const { return velocity_; }
  bool hasRootMotion() const;
  // What applyRootMotion does, for an OnAnimatorMove that wants it as well.
  void ApplyBuiltinRootMotion();

  // IK, inside OnAnimatorIK: goals start each pass at the animated pose with
  // weight 0, and are solved after the hook returns.
  void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
  Vector3 GetIKPosition(AvatarIKGoal goal) const;
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
  Quaternion GetIKRotation(AvatarIKGoal goal) const;
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  float GetIKRotationWeight(AvatarIKGoal goal) const;
  void SetLookAtPosition(const Vector3& position);
  // weight scales the rest; body turns spine and chest, head turns neck and
  // head, eyes the eyes; clamp 0 lets the look turn freely, 0.5 up to 90
  // degrees, 1 not at all.
  void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                       float clampWeight = 0.5f);
  // The hips in world space; setting it moves the hips (and what hangs on them).
  Vector3 bodyPosition() const;
  void SetBodyPosition(const Vector3& position);
  Quaternion bodyRotation() const;
  void SetBodyRotation(const Quaternion& rotation);
  // Between the feet (the object's position without feet).
  Vector3 pivotPosition() const;
  // The height of the hips in the bound pose, in units of a one-unit-tall hips.
  float humanScale() const;
  bool isHuman() const;
  Transform* GetBoneTransform(HumanBodyBones bone) const;

  // This animator's copy of a state behaviour of class T, or null.
  template <class T>
  T* GetBehaviour() const {
    for (StateMachineBehaviour* b : behaviourInstances())
      if (T* t = dynamic_cast<T*>(b)) return t;
    return nullptr;
  }
  std::vector<StateMachineBehaviour*> behaviourInstances() const;

  void OnEnable() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  friend class AnimatorSystem;
  struct Runtime;

  void EnsureBound();
  void BindController();
  void BindBones();
  bool Visible() const;

  int ParameterIndex(int32_t hash, AnimatorControllerParameterType type, std::string_view name) const;
  int ParameterIndexFor(std::string_view name, AnimatorControllerParameterType type) const;
  int ParameterIndexFor(int32_t id, AnimatorControllerParameterType type) const;
  void SetFloatAt(int index, float value, float dampTime, float deltaTime);
  bool ValidLayer(int layerIndex, const char* what) const;
  AnimatorStateInfo InfoOf(const AnimatorPlayback& pb) const;

  void CollectLeaves(int node, float weight, AnimatorLeafSink& out, float timeScale = 1.0f) const;
  void Shape(AnimatorPlayback& pb);
  void Enter(AnimatorPlayback& pb, int state, float normalizedTime);
  void Advance(AnimatorPlayback& pb, float scaledDelta);
  void CallBehaviours(int layer, const AnimatorPlayback& pb, int phase);
  bool ConditionsHold(int transition, const AnimatorPlayback& from) const;
  int FindTransition(int layer) const;
  void StartTransition(int layer, int transition, float fadeSeconds, int destination, float offset);
  void FinishTransition(int layer);
  void CollectEvents(int layer, const AnimatorPlayback& pb, float scaledDelta);
  void UpdateLayer(int layer, float scaledDelta);
  int LayerPlaybacks(int layer, const AnimatorPlayback* out[3], float weights[3]) const;
  void SampleClip(int clip, float normalizedTime, float weight, bool additive);
  void SampleClipAt(int clip, std::size_t k0, std::size_t k1, float s, float weight, bool additive, bool rotations);
  bool SharesRun(const struct AnimatorSample* samples, int count) const;
  void SampleRunTogether(const struct AnimatorSample* samples, int count, bool toBasePose);
  void ComputePose();
  void WritePose();
  void DispatchEvents();
  void ComputeRootMotion(float deltaTime);
  void DeliverRootMotion();
  void RunIKPasses();
  void BeginIKPass();
  void SolveIK();
  void OpSetTrigger(std::string name);
  void OpResetTrigger(std::string name);

  std::shared_ptr<AnimatorController> controller_;
  std::shared_ptr<const Avatar> avatar_;
  std::unique_ptr<Runtime> rt_;
  AnimatorSystem* system_ = nullptr;
  Vector3 deltaPosition_;
  Quaternion deltaRotation_;
  Vector3 velocity_;
  bool wasDisabled_ = false;
};

}  // namespace ironshift
