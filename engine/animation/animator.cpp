/*
 * Plays an animator controller on a transform hierarchy: it steps each layer's state machine,
 * blends the clips the states play into one pose, writes that to the bones, then sends events and
 * moves the root. Update drives these phases, which hand data on through the Runtime in rt_:
 * playbacks with their leaves, weighted sums, the pose and queued events. EnsureBound ties the
 * component to the controller's prepared form and BindBones to the transforms, both before a layer
 * is stepped. While Update runs, the updating flag holds back controller swaps and rebinding,
 * because its loops index arrays those would replace.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/animation/animation_events.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/animator_runtime.h"
#include "engine/animation/pose_lanes.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace ironshift {

using Playback = AnimatorPlayback;
using Kind = CompiledController::MotionKind;

namespace {

// Sizes the weight array on the stack in CollectLeaves. Children of a blend tree past this count
// get no weight and do not play.
constexpr int kMaxBlendChildren = 64;

float Clamp01OrZero(float w) { return std::isnan(w) ? 0.0f : Mathf::Clamp01(w); }

// An empty sum for AddWeighted, not a rotation: starting from identity would add an unweighted
// share of no turn.
Quaternion Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

// Adds q or its negation, which is the same rotation. With sum (0, 0, 0, 0.5), q (0, 0, 0, -1) and
// w 0.5 the dot is negative, so the sum grows to (0, 0, 0, 1) instead of cancelling out. An
// all-zero sum takes q as it is.
inline void AddWeighted(Quaternion& sum, const Quaternion& q, float w) {
  // Sums only make sense within one hemisphere.
  const float sign = Quaternion::Dot(sum, q) < 0.0f ? -w : w;
  sum.x += q.x * sign;
  sum.y += q.y * sign;
  sum.z += q.z * sign;
  sum.w += q.w * sign;
}

// Rotations that cancel out, or a sum nothing was added to, leave no direction to normalise. Below
// a squared length of 1e-12 the fallback is returned instead of dividing by almost zero.
inline Quaternion NormalizedOr(const Quaternion& q, const Quaternion& fallback) {
  const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n < 1e-12f) return fallback;
  const float inv = 1.0f / std::sqrt(n);
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

// Every transform below root (depth first, the first of a name wins).
void IndexByName(Transform* t, std::unordered_map<std::string, Transform*>& out) {
  for (Transform* c : t->children()) {
    out.try_emplace(c->gameObject()->name, c);
    IndexByName(c, out);
  }
}

// Resolves an empty name to the root, a name with '/' as a path from the root, and a plain name
// through the index. The root's own name is tried last, so a descendant of that name wins. Returns
// null when a plain name matches nothing.
Transform* FindBone(Transform* root, const std::string& name, const std::unordered_map<std::string, Transform*>& index) {
  if (name.empty()) return root;
  if (name.find('/') != std::string::npos) return root->Find(name);
  auto it = index.find(name);
  if (it != index.end()) return it->second;
  return root->gameObject()->name == name ? root : nullptr;
}

// Weights along a line of thresholds (children sorted by threshold).
void Weights1D(const CompiledController& c, const CompiledController::MotionNode& node, int n, float x, float* w) {
  for (int i = 0; i < n; ++i) w[i] = 0.0f;
  if (n == 0) return;
  auto threshold = [&](int i) { return c.motions[static_cast<std::size_t>(node.childBegin + i)].threshold; };
  if (x <= threshold(0)) return void(w[0] = 1.0f);
  if (x >= threshold(n - 1)) return void(w[n - 1] = 1.0f);
  // Two neighbours share the weight: thresholds 0, 2 and 6 with x = 3 give f = (3 - 2) / (6 - 2) =
  // 0.25, so the weights are 0, 0.75 and 0.25. An x of NaN passes none of the comparisons and
  // leaves all weights at zero.
  for (int i = 0; i + 1 < n; ++i) {
    const float a = threshold(i), b = threshold(i + 1);
    if (x >= a && x <= b) {
      const float f = b > a ? (x - a) / (b - a) : 0.0f;
      w[i] = 1.0f - f;
      w[i + 1] = f;
      return;
    }
  }
}

// Gradient-band weights on a plane: each child's weight falls off linearly
// towards every other child, and the weights are normalised.
void Weights2D(const CompiledController& c, const CompiledController::MotionNode& node, int n, Vector2 p, float* w) {
  if (n == 0) return;
  // The pair table is laid out by the node's full child count, while n may have been capped by
  // CollectLeaves, so its rows are stepped by stride and not by n.
  const int stride = node.childEnd - node.childBegin;
  auto pos = [&](int i) { return c.motions[static_cast<std::size_t>(node.childBegin + i)].position; };
  float total = 0.0f;
  for (int i = 0; i < n; ++i) {
    const Vector2 pi = pos(i);
    const Vector2 toP(p.x - pi.x, p.y - pi.y);
    const float* inverse = c.pairs.data() + node.pairBegin + i * stride;
    float h = 1.0f;
    for (int j = 0; j < n && h > 0.0f; ++j) {
      // A zero entry leaves the pair out, so child j does not lower the weight of child i.
      if (inverse[j] == 0.0f) continue;
      const Vector2 pj = pos(j);
      // The product measures how far p has moved from child i towards child j. With pi (0, 0), pj
      // (2, 0), an entry of 0.25 and p (0.5, 0) it is 0.5 * 2 * 0.25 = 0.25, so h is 0.75; at pj
      // it would be 0. The smallest h decides.
      h = std::min(h, 1.0f - (toP.x * (pj.x - pi.x) + toP.y * (pj.y - pi.y)) * inverse[j]);
    }
    w[i] = std::max(h, 0.0f);
    total += w[i];
  }
  if (total > 0.0f) {
    const float inv = 1.0f / total;
    for (int i = 0; i < n; ++i) w[i] *= inv;
    return;
  }
  // With no weight to normalise, the nearest child gets all of it, so the tree still plays
  // something. On a tie the first child wins.
  int nearest = 0;
  float best = Mathf::Infinity;
  for (int i = 0; i < n; ++i) {
    const Vector2 d(p.x - pos(i).x, p.y - pos(i).y);
    const float d2 = d.x * d.x + d.y * d.y;
    w[i] = 0.0f;
    if (d2 < best) best = d2, nearest = i;
  }
  w[nearest] = 1.0f;
}

typedef float Lanes __attribute__((vector_size(16)));
static_assert(sizeof(Quaternion) == sizeof(Lanes));
typedef int LaneMask __attribute__((vector_size(16)));
using Four = Lane<4>;

// Views one buffer as rows of x, y, z, w and weight, each stride floats long. The pose and default
// pose are allocated with four rows, so for them the weight row points just past the end and must
// not be touched.
RotationRows Rows(float* rows, std::size_t stride) {
  return {rows, rows + stride, rows + 2 * stride, rows + 3 * stride, rows + 4 * stride};
}
Quaternion RowGet(const RotationRows& r, std::size_t b) { return {r.x[b], r.y[b], r.z[b], r.w[b]}; }
void RowSet(const RotationRows& r, std::size_t b, const Quaternion& q) {
  r.x[b] = q.x, r.y[b] = q.y, r.z[b] = q.z, r.w[b] = q.w;
}

// The widest loops over bones this processor runs.
const PoseKernels& Kernels() {
  static const PoseKernels* const kernels = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx"))
      if (const PoseKernels* wide = animation_detail::WidePoseKernels()) return wide;
#endif
    return &KernelsOf<4>();
  }();
  return *kernels;
}

// The blocked form of the loop below for a clip whose rotated bones are a
// run: four bones at once, each lane doing the per-bone arithmetic of the
// loop below in its order, so the sums come out the same to the bit. The
// keys are a component to a row, and so are the sums: no shuffling. The
// last four of a run that is not a multiple of four leave the lanes past it
// as they were.
void AccumulateRotationBlocks(const CompiledController::Clip& clip, std::size_t k0, std::size_t k1, float s,
                              float weight, const RotationRows& sums) {
  const std::size_t nr = clip.rotationBones.size(), pitch = clip.rotationPitch;
  // A key holds four component rows of pitch floats each, so key k starts at k * 4 * pitch and its
  // component c lies c * pitch further on.
  const float* __restrict a = clip.rotationKeyRows.data() + k0 * 4 * pitch;
  const float* __restrict b = clip.rotationKeyRows.data() + k1 * 4 * pitch;
  const std::size_t run = static_cast<std::size_t>(clip.rotationRun);
  const Lanes half = Four::Splat(0.5f), threeHalves = Four::Splat(1.5f), weights = Four::Splat(weight);
  // Loads and stores go four at a time, and the last block can reach up to three floats past the
  // run. The rows need that spare room; BindBones pads the sums for it.
  for (std::size_t j = 0; j < nr; j += 4) {
    Lanes q[4];
    for (std::size_t c = 0; c < 4; ++c) {
      const Lanes ka = Four::Load(a + c * pitch + j), kb = Four::Load(b + c * pitch + j);
      q[c] = ka + (kb - ka) * s;
    }
    // Keys a short turn apart lerp to nearly unit length; one Newton step of
    // the inverse square root from 1 evens that out for the blend.
    const Lanes n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // Where n is 0.96 the factor is 1.5 - 0.48 = 1.02, against an exact 1 / sqrt(0.96) of about
    // 1.0206.
    const Lanes w = weight * (threeHalves - half * n);
    const std::size_t o = run + j;
    const Lanes sx = Four::Load(sums.x + o), sy = Four::Load(sums.y + o), sz = Four::Load(sums.z + o),
                sw = Four::Load(sums.w + o);
    const Lanes d = sx * q[0] + sy * q[1] + sz * q[2] + sw * q[3];
    const Lanes signed_ = Four::Select(d < 0.0f, -w, w);
    Lanes nx = sx + q[0] * signed_, ny = sy + q[1] * signed_, nz = sz + q[2] * signed_, nw = sw + q[3] * signed_;
    const Lanes ws = Four::Load(sums.weight + o);
    Lanes nws = ws + weights;
    if (j + 4 > nr) {
      // With nr = 6 the second block starts at j = 4, so lanes 0 and 1 pass while lanes 2 and 3
      // write back what was loaded. Those slots may belong to bones outside the run.
      const LaneMask in = Four::M{0, 1, 2, 3} < static_cast<int>(nr - j);
      nx = Four::Select(in, nx, sx), ny = Four::Select(in, ny, sy), nz = Four::Select(in, nz, sz);
      nw = Four::Select(in, nw, sw), nws = Four::Select(in, nws, ws);
    }
    Four::Store(sums.x + o, nx), Four::Store(sums.y + o, ny), Four::Store(sums.z + o, nz), Four::Store(sums.w + o, nw);
    Four::Store(sums.weight + o, nws);
  }
}

}  // namespace

// A clip a layer plays this frame: its index, where it is and its weight.
// Left uninitialised: a layer's list of them is filled as it is read.
struct AnimatorSample {
  int clip;
  // Counted in clip lengths and not wrapped: 2.25 is a quarter into the third cycle of a looping
  // clip. The wrap or clamp happens where the clip is sampled.
  float normalizedTime;
  // The leaf's share in its state's blend times the state's share in the layer.
  float weight;
};

namespace {

// One baked clip's rotations between keys k0 and k1, summed into the layer.
// The additive choice is made once per clip rather than once per bone.
template <bool kAdditive>
void AccumulateRotations(const CompiledController::Clip& clip, std::size_t k0, std::size_t k1, float s, float weight,
                         const RotationRows& sums) {
  // Clips whose bones form a run take the blocked path. Additive ones stay in the loop below,
  // which first turns each key into a difference from its reference.
  if constexpr (!kAdditive)
    if (clip.rotationRun >= 0) return AccumulateRotationBlocks(clip, k0, k1, s, weight, sums);
  const std::size_t nr = clip.rotationBones.size();
  const Quaternion* __restrict a = clip.rotationKeys.data() + k0 * nr;
  const Quaternion* __restrict b = clip.rotationKeys.data() + k1 * nr;
  const int* __restrict bones = clip.rotationBones.data();
  for (std::size_t r = 0; r < nr; ++r) {
    // Four lanes at once; each lane's arithmetic, and the order of the sums,
    // is what the scalar form would do.
    Lanes ka, kb;
    std::memcpy(&ka, &a[r], sizeof ka);
    std::memcpy(&kb, &b[r], sizeof kb);
    Lanes q = ka + (kb - ka) * s;
    if constexpr (kAdditive) {
      // The turn from the reference to the key, in the bone's own space; a key equal to its
      // reference comes out as identity.
      Quaternion m = Quaternion::Inverse(clip.rotationReference[r]) * Quaternion(q[0], q[1], q[2], q[3]);
      std::memcpy(&q, &m, sizeof q);
    }
    // As in the blocked form above. The sum is normalised exactly.
    const Lanes qq = q * q;
    const float n = qq[0] + qq[1] + qq[2] + qq[3];
    const std::size_t bone = static_cast<std::size_t>(bones[r]);
    const Quaternion was = RowGet(sums, bone);
    Lanes sum;
    std::memcpy(&sum, &was, sizeof sum);
    const float w = weight * (1.5f - 0.5f * n);
    const Lanes sq = sum * q;
    const float signed_ = sq[0] + sq[1] + sq[2] + sq[3] < 0.0f ? -w : w;
    sum += q * signed_;
    RowSet(sums, bone, Quaternion(sum[0], sum[1], sum[2], sum[3]));
    // The plain weight is summed, not the length-corrected w, because ComputePose reads this row
    // as the share of the bone that the clips covered.
    sums.weight[bone] += weight;
  }
}

// KeySegment for a clip played on from where it was last sampled: forward
// play finds its segment at the cursor or the next one, with no search; a
// seek, a loop's wrap or time run backwards searches as KeySegment does. The
// same segment either way.
inline void KeySegmentFrom(const std::vector<float>& times, float time, int& cursor, int& index, float& s) {
  const std::size_t n = times.size();
  if (n < 2 || time <= times.front()) {
    index = 0;
    s = 0.0f;
    return;
  }
  if (!(time < times.back())) {
    index = static_cast<int>(n - 1);
    s = 0.0f;
    return;
  }
  // The stored cursor can be out of date, so it is clamped to a segment that exists: with four
  // keys i is at most 2, which keeps times[i + 1] in range.
  std::size_t i = std::min(static_cast<std::size_t>(std::max(cursor, 0)), n - 2);
  if (!(times[i] <= time && time < times[i + 1])) {
    // With times 0, 0.5 and 1 and a cursor of 0, a time of 0.6 misses the first segment and
    // matches the second, so i becomes 1 and s is 0.1 / 0.5 = 0.2. Anything further away takes the
    // binary search.
    if (i + 2 < n && times[i + 1] <= time && time < times[i + 2])
      ++i;
    else
      i = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
  }
  cursor = static_cast<int>(i);
  index = static_cast<int>(i);
  const float span = times[i + 1] - times[i];
  s = span > 0.0f ? (time - times[i]) / span : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

Animator::Animator() : rt_(std::make_unique<Runtime>()) {}

// The copy shares the controller and avatar but gets its own Runtime. As that has no earlier
// prepared form to carry over, binding gives the parameters their defaults and leaves the layers
// unstarted, whatever the original was playing.
Animator::Animator(const Animator& other)
    : Behaviour(other),
      speed(other.speed),
      applyRootMotion(other.applyRootMotion),
      cullingMode(other.cullingMode),
      updateMode(other.updateMode),
      keepAnimatorStateOnDisable(other.keepAnimatorStateOnDisable),
      controller_(other.controller_),
      avatar_(other.avatar_),
      rt_(std::make_unique<Runtime>()) {
  if (controller_) BindController();
}

Animator::~Animator() {
  if (system_) system_->Remove(this);
}

void Animator::OnEnable() {
  // Resets parameters and layers when the animator is enabled again after a disable, unless asked
  // to keep them. The first enable skips this, so values set before it survive.
  if (wasDisabled_ && !keepAnimatorStateOnDisable && rt_->compiled) {
    const auto& c = *rt_->compiled;
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
      const auto& p = c.parameters[i];
      rt_->parameters[i] = {p.defaultFloat, p.defaultInt, p.defaultBool, 0.0f};
    }
    for (std::size_t li = 0; li < rt_->layers.size(); ++li) {
      Runtime::Layer fresh;
      fresh.weight = li == 0 ? 1.0f : Clamp01OrZero(c.layers[li].source->defaultWeight);
      rt_->layers[li] = fresh;
    }
  }
  if (!Engine::Exists()) return;
  system_ = &AnimatorSystem::Get();
  system_->Add(this);
}

void Animator::OnDisable() {
  wasDisabled_ = true;
  if (system_) system_->Remove(this);
  system_ = nullptr;
}

// ---------------------------------------------------------------------------
// Binding

void Animator::SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
  // When a callback asks for a swap during Update, it waits until Update ends, since the layers
  // and behaviour instances are in use. A second swap in the same update replaces the first.
  if (rt_->updating) {
    rt_->pendingController = std::move(controller);
    rt_->hasPendingController = true;
    return;
  }
  if (controller == controller_) return;
  controller_ = std::move(controller);
  // States of another controller mean nothing in this one, so the layers are dropped before
  // binding. Parameters are left in place for BindController to carry over by hash and type.
  rt_->layers.clear();
  BindController();
}

void Animator::SetAvatar(std::shared_ptr<const Avatar> avatar) {
  avatar_ = std::move(avatar);
  rt_->bonesBound = false;
}

void Animator::EnsureBound() {
  if (!controller_) return;
  if (!rt_->compiled || rt_->boundRevision != animation_detail::AssetRevision()) {
    // The revision is not tied to one controller, so a change in it need not concern this one. If
    // Prepare hands back the same form, noting the revision is enough, and parameters, states and
    // bones stay bound.
    if (rt_->compiled && controller_->Prepare() == rt_->compiled) {
      rt_->boundRevision = animation_detail::AssetRevision();
      return;
    }
    BindController();
  }
}

// (Re)binds to the controller's prepared form. Parameters keep their values
// by name and type; when the controller is the same one prepared again, the
// layers keep their states by path.
void Animator::BindController() {
  Runtime& rt = *rt_;
  if (!controller_) {
    rt = Runtime();
    return;
  }
  std::shared_ptr<const CompiledController> old = rt.compiled;
  std::shared_ptr<const CompiledController> next = controller_->Prepare();
  rt.boundRevision = animation_detail::AssetRevision();
  const CompiledController& c = *next;

  std::vector<Runtime::Parameter> values(c.parameters.size());
  for (std::size_t i = 0; i < c.parameters.size(); ++i) {
    const auto& p = c.parameters[i];
    values[i] = {p.defaultFloat, p.defaultInt, p.defaultBool, 0.0f};
    if (!old) continue;
    const int o = old->FindParameter(p.hash);
    if (o >= 0 && old->parameters[static_cast<std::size_t>(o)].type == p.type &&
        static_cast<std::size_t>(o) < rt.parameters.size())
      values[i] = rt.parameters[static_cast<std::size_t>(o)];
  }
  rt.parameters = std::move(values);

  std::vector<Runtime::Layer> layers(c.layers.size());
  for (std::size_t li = 0; li < layers.size(); ++li) {
    layers[li].weight = li == 0 ? 1.0f : Clamp01OrZero(c.layers[li].source->defaultWeight);
    if (!old || li >= rt.layers.size() || !rt.layers[li].started) continue;
    // The same controller prepared again: carry on in the same state.
    const Runtime::Layer& was = rt.layers[li];
    layers[li].weight = was.weight;
    if (was.current.state >= 0) {
      // State indices can differ between the two forms, so the state is found again by the hash of
      // its full path. If it is gone, the layer keeps its weight and starts over at its entry
      // state.
      const int s = c.FindState(static_cast<int>(li), old->states[static_cast<std::size_t>(was.current.state)].fullPathHash);
      if (s >= 0) {
        layers[li].started = true;
        // Only the current playback is carried, so a transition under way is dropped. The copied
        // leaves still hold the old clip indices until Advance shapes the playback again.
        layers[li].current = was.current;
        layers[li].current.state = s;
      }
    }
  }
  rt.layers = std::move(layers);

  rt.behaviours.clear();
  // Each animator owns its instances, cloned in the order of c.behaviours, which the states'
  // behaviourBegin and behaviourEnd ranges index. Whatever the old instances held is lost.
  for (const auto* proto : c.behaviours) rt.behaviours.push_back(proto->clone(*proto->prototype));
  rt.compiled = std::move(next);
  rt.bonesBound = false;
}

void Animator::Rebind() {
  rt_->bonesBound = false;
  // Binding replaces the arrays the update works on, so during an update the lowered flag leaves
  // it to the next one. The transforms as they stand when it happens become the new default pose.
  if (!rt_->updating && gameObject()) BindBones();
}

// Slot b stands for the same bone in rt.bones, the defaults, the sums, the pose and each layer's
// mask. A transform added or renamed later is not noticed until the next binding, for instance
// through Rebind.
void Animator::BindBones() {
  Runtime& rt = *rt_;
  rt.bonesBound = true;
  Transform* root = transform();
  if (!root) return;
  std::unordered_map<std::string, Transform*> index;
  IndexByName(root, index);

  const std::size_t n = rt.compiled ? rt.compiled->bones.size() : 0;
  rt.bones.assign(n, Ref<Transform>());
  // Room for eight bones read together from any bone on.
  const std::size_t stride = (n + 14) & ~std::size_t{7};
  rt.laneStride = stride;
  rt.defaultPosition.assign(n, Vector3::zero());
  rt.defaultRotation.assign(4 * stride, 0.0f);
  const RotationRows defaults = Rows(rt.defaultRotation.data(), stride);
  for (std::size_t b = 0; b < stride; ++b) RowSet(defaults, b, Quaternion::identity());
  rt.defaultScale.assign(n, Vector3::one());
  for (std::size_t b = 0; b < n; ++b) {
    Transform* t = FindBone(root, rt.compiled->bones[b].name, index);
    // A bone with no transform keeps its slot, with an empty reference and neutral defaults, and
    // WritePose passes over it.
    if (!t) continue;
    rt.bones[b] = Ref<Transform>(t);
    rt.defaultPosition[b] = t->localPosition();
    RowSet(defaults, b, t->localRotation());
    rt.defaultScale[b] = t->localScale();
  }
  rt.position = rt.defaultPosition;
  rt.rotation = rt.defaultRotation;
  rt.scale = rt.defaultScale;
  rt.rotationBones.clear();
  rt.positionBones.clear();
  rt.scaleBones.clear();
  for (std::size_t b = 0; b < n; ++b) {
    const uint8_t ch = rt.compiled->bones[b].channels;
    if (ch & kChannelRotation) rt.rotationBones.push_back(static_cast<int>(b));
    if (ch & kChannelPosition) rt.positionBones.push_back(static_cast<int>(b));
    if (ch & kChannelScale) rt.scaleBones.push_back(static_cast<int>(b));
  }
  rt.rotationLanes.assign(stride, 0);
  // -1 has all its bits set, which makes it a lane mask for the kernels; bones without animated
  // rotation and the padding stay at 0.
  for (int b : rt.rotationBones) rt.rotationLanes[static_cast<std::size_t>(b)] = -1;
  rt.sumPosition.assign(n, Vector3::zero());
  rt.sumRotation.assign(5 * stride, 0.0f);
  rt.sumScale.assign(n, Vector3::zero());
  rt.weightPosition.assign(n, 0.0f);
  rt.weightScale.assign(n, 0.0f);
  rt.keyCursor.assign(rt.compiled ? rt.compiled->clips.size() : 0, 0);

  const std::size_t layerCount = rt.compiled ? rt.compiled->layers.size() : 0;
  rt.mask.assign(layerCount * stride, 1.0f);
  for (std::size_t li = 0; li < layerCount; ++li)
    std::fill_n(rt.mask.begin() + static_cast<std::ptrdiff_t>(li * stride + n), stride - n, 0.0f);
  for (std::size_t li = 0; li < layerCount; ++li) {
    const AvatarMask& mask = rt.compiled->layers[li].source->mask();
    if (mask.empty()) continue;
    std::vector<std::pair<Transform*, bool>> entries;
    for (const auto& e : mask.entries())
      if (Transform* t = FindBone(root, e.bone, index)) entries.emplace_back(t, e.withChildren);
    // Once a mask has entries, a bone is in if it is a listed transform or, where the entry
    // includes children, lies below one. Entries whose transform is not found are dropped, so a
    // mask that matches nothing shuts the layer out of all bones.
    for (std::size_t b = 0; b < n; ++b) {
      Transform* t = rt.bones[b].get();
      bool in = false;
      for (const auto& [mt, withChildren] : entries)
        if (t && (t == mt || (withChildren && t->IsChildOf(mt)))) in = true;
      rt.mask[li * stride + b] = in ? 1.0f : 0.0f;
    }
  }

  const Avatar& avatar = avatar_ ? *avatar_ : *Avatar::Default();
  for (std::size_t i = 0; i < kHumanBoneCount; ++i) {
    const std::string& name = avatar.BoneName(static_cast<HumanBodyBones>(i));
    auto it = index.find(name);
    rt.human[i] = it == index.end() ? Ref<Transform>() : Ref<Transform>(it->second);
  }
  rt.humanScale = 1.0f;
  if (Transform* hips = rt.human[static_cast<std::size_t>(HumanBodyBones::Hips)].get()) {
    // The height of the hips above the root along the root's up axis, brought to world size: a
    // local y of 0.5 under a scale of 2 gives 1. A height not above 1e-4 leaves the scale at 1.
    const float height = root->InverseTransformPoint(hips->position()).y * root->lossyScale().y;
    if (height > 1e-4f) rt.humanScale = height;
  }
}

// ---------------------------------------------------------------------------
// Parameters

namespace {

const char* TypeName(AnimatorControllerParameterType t) {
  return EnumNamesOf(t)[static_cast<std::size_t>(t)].c_str();
}

}  // namespace

// Returns the parameter's index, or -1 if it is missing or of another type; setters then do
// nothing and getters give zero or false. A hash is reported once, so a call repeated each frame
// does not flood the log.
int Animator::ParameterIndex(int32_t hash, AnimatorControllerParameterType type, std::string_view name) const {
  const Runtime& rt = *rt_;
  if (!rt.compiled) return -1;
  const int i = rt.compiled->FindParameter(hash);
  const bool typeMatches = i >= 0 && (rt.compiled->parameters[static_cast<std::size_t>(i)].type == type);
  if (typeMatches) return i;
  if (std::find(rt.warnedNames.begin(), rt.warnedNames.end(), hash) == rt.warnedNames.end()) {
    rt_->warnedNames.push_back(hash);
    const std::string label = name.empty() ? AnimatorNameOfHash(hash) : std::string(name);
    if (i < 0)
      Log::InfoF("Animator on '", gameObject() ? gameObject()->name : std::string("?"), "': controller '",
                 controller_->name, "' has no parameter '", label.empty() ? std::to_string(hash) : label, "'");
    else
      Log::InfoF("Animator on '", gameObject() ? gameObject()->name : std::string("?"), "': parameter '", label,
                 "' is a ", TypeName(rt.compiled->parameters[static_cast<std::size_t>(i)].type), ", not a ",
                 TypeName(type));
  }
  return -1;
}

void Animator::SetFloat(std::string_view name, float value) { SetFloatAt(ParameterIndexFor(name, AnimatorControllerParameterType::Float), value, 0.0f, 0.0f); }
void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  SetFloatAt(ParameterIndexFor(name, AnimatorControllerParameterType::Float), value, dampTime, deltaTime);
}
void Animator::SetFloat(int32_t id, float value) { SetFloatAt(ParameterIndexFor(id, AnimatorControllerParameterType::Float), value, 0.0f, 0.0f); }
void Animator::SetFloat(int32_t id, float value, float dampTime, float deltaTime) {
  SetFloatAt(ParameterIndexFor(id, AnimatorControllerParameterType::Float), value, dampTime, deltaTime);
}

void Animator::SetFloatAt(int index, float value, float dampTime, float deltaTime) {
  if (index < 0) return;
  Runtime::Parameter& p = rt_->parameters[static_cast<std::size_t>(index)];
  // Without damping the value is set at once and the velocity cleared, so a later damped call
  // starts from rest.
  if (dampTime <= 0.0f || std::isnan(dampTime)) {
    p.f = value;
    p.velocity = 0.0f;
    return;
  }
  // Moves part of the way to value and keeps the velocity in the parameter between calls, so a
  // damped setter has to be called repeatedly to arrive. A negative deltaTime counts as 0.
  p.f = Mathf::SmoothDamp(p.f, value, p.velocity, dampTime, Mathf::Infinity, std::max(deltaTime, 0.0f));
}

float Animator::GetFloat(std::string_view name) const {
  const int i = ParameterIndexFor(name, AnimatorControllerParameterType::Float);
  return i < 0 ? 0.0f : rt_->parameters[static_cast<std::size_t>(i)].f;
}
float Animator::GetFloat(int32_t id) const {
  const int i = ParameterIndexFor(id, AnimatorControllerParameterType::Float);
  return i < 0 ? 0.0f : rt_->parameters[static_cast<std::size_t>(i)].f;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int i = ParameterIndexFor(name, AnimatorControllerParameterType::Bool); i >= 0)
    rt_->parameters[static_cast<std::size_t>(i)].b = value;
}
void Animator::SetBool(int32_t id, bool value) {
  if (int i = ParameterIndexFor(id, AnimatorControllerParameterType::Bool); i >= 0)
    rt_->parameters[static_cast<std::size_t>(i)].b = value;
}
bool Animator::GetBool(std::string_view name) const {
  const int i = ParameterIndexFor(name, AnimatorControllerParameterType::Bool);
  return i >= 0 && rt_->parameters[static_cast<std::size_t>(i)].b;
}
bool Animator::GetBool(int32_t id) const {
  const int i = ParameterIndexFor(id, AnimatorControllerParameterType::Bool);
  return i >= 0 && rt_->parameters[static_cast<std::size_t>(i)].b;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (int i = ParameterIndexFor(name, AnimatorControllerParameterType::Int); i >= 0)
    rt_->parameters[static_cast<std::size_t>(i)].i = value;
}
void Animator::SetInteger(int32_t id, int value) {
  if (int i = ParameterIndexFor(id, AnimatorControllerParameterType::Int); i >= 0)
    rt_->parameters[static_cast<std::size_t>(i)].i = value;
}
int Animator::GetInteger(std::string_view name) const {
  const int i = ParameterIndexFor(name, AnimatorControllerParameterType::Int);
  return i < 0 ? 0 : rt_->parameters[static_cast<std::size_t>(i)].i;
}
int Animator::GetInteger(int32_t id) const {
  const int i = ParameterIndexFor(id, AnimatorControllerParameterType::Int);
  return i < 0 ? 0 : rt_->parameters[static_cast<std::size_t>(i)].i;
}

// A trigger uses the same slot as a bool and stays set over updates until a transition that tests
// it with If starts, or until it is reset. Setting it twice before then counts once.
void Animator::SetTrigger(std::string_view name) {
  if (int i = ParameterIndexFor(name, AnimatorControllerParameterType::Trigger); i >= 0)
    rt_->parameters[static_cast<std::size_t>(i)].b = true;
}
void Animator::SetTrigger(int32_t id) {
  if (int i = ParameterIndexFor(id, AnimatorControllerParameterType::Trigger); i >= 0)
    rt_->parameters[static_cast<std::size_t>(i)].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = ParameterIndexFor(name, AnimatorControllerParameterType::Trigger); i >= 0)
    rt_->parameters[static_cast<std::size_t>(i)].b = false;
}
void Animator::ResetTrigger(int32_t id) {
  if (int i = ParameterIndexFor(id, AnimatorControllerParameterType::Trigger); i >= 0)
    rt_->parameters[static_cast<std::size_t>(i)].b = false;
}

bool Animator::HasParameter(std::string_view name) const {
  return rt_->compiled && rt_->compiled->FindParameter(AnimatorHash(name)) >= 0;
}

int Animator::parameterCount() const { return rt_->compiled ? static_cast<int>(rt_->compiled->parameters.size()) : 0; }

int Animator::ParameterIndexFor(std::string_view name, AnimatorControllerParameterType type) const {
  // Picks up asset edits before the lookup, since they may have renumbered the parameters. During
  // an update the indices in use must stay put, so the refresh waits.
  if (rt_->compiled && !rt_->updating && controller_ && rt_->boundRevision != animation_detail::AssetRevision())
    const_cast<Animator*>(this)->EnsureBound();
  return ParameterIndex(AnimatorHash(name), type, name);
}

int Animator::ParameterIndexFor(int32_t id, AnimatorControllerParameterType type) const {
  if (rt_->compiled && !rt_->updating && controller_ && rt_->boundRevision != animation_detail::AssetRevision())
    const_cast<Animator*>(this)->EnsureBound();
  return ParameterIndex(id, type, {});
}

// ---------------------------------------------------------------------------
// Layers and states

int Animator::layerCount() const { return static_cast<int>(rt_->layers.size()); }

// Guards the calls that take a layer index. The layers are made from the prepared form, so a valid
// index also means that compiled is set, and callers use it without a check.
bool Animator::ValidLayer(int layerIndex, const char* what) const {
  if (layerIndex >= 0 && layerIndex < layerCount()) return true;
  Log::ErrorF("Animator on '", gameObject() ? gameObject()->name : std::string("?"), "': ", what, ": no layer ",
              layerIndex, " (it has ", layerCount(), ")");
  return false;
}

std::string Animator::GetLayerName(int layerIndex) const {
  if (!ValidLayer(layerIndex, "GetLayerName")) return {};
  return rt_->compiled->layers[static_cast<std::size_t>(layerIndex)].name;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
  if (!rt_->compiled) return -1;
  for (std::size_t i = 0; i < rt_->compiled->layers.size(); ++i)
    if (rt_->compiled->layers[i].name == layerName) return static_cast<int>(i);
  return -1;
}

float Animator::GetLayerWeight(int layerIndex) const {
  if (!ValidLayer(layerIndex, "GetLayerWeight")) return 0.0f;
  return rt_->layers[static_cast<std::size_t>(layerIndex)].weight;
}

void Animator::SetLayerWeight(int layerIndex, float weight) {
  if (!ValidLayer(layerIndex, "SetLayerWeight")) return;
  rt_->layers[static_cast<std::size_t>(layerIndex)].weight = layerIndex == 0 ? 1.0f : Clamp01OrZero(weight);
}

AnimatorStateInfo Animator::InfoOf(const Runtime::Playback& pb) const {
  AnimatorStateInfo info;
  if (pb.state < 0 || !rt_->compiled) return info;
  const auto& s = rt_->compiled->states[static_cast<std::size_t>(pb.state)];
  info.fullPathHash = s.fullPathHash;
  info.layerPathHash = s.layerPathHash;
  info.shortNameHash = s.shortNameHash;
  info.tagHash = s.tagHash;
  info.normalizedTime = pb.normalizedTime;
  info.length = pb.length;
  info.loop = pb.loop;
  info.speed = s.source->speed;
  info.speedMultiplier = s.speedParameter >= 0 ? rt_->parameters[static_cast<std::size_t>(s.speedParameter)].f : 1.0f;
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layerIndex) const {
  if (!ValidLayer(layerIndex, "GetCurrentAnimatorStateInfo")) return {};
  const Runtime::Layer& l = rt_->layers[static_cast<std::size_t>(layerIndex)];
  if (!l.started) {
    // Not yet updated: the entry state, at its start.
    Playback entry;
    entry.state = rt_->compiled->layers[static_cast<std::size_t>(layerIndex)].entryState;
    // Shape writes to the local playback alone, so this query does not start the layer.
    const_cast<Animator*>(this)->Shape(entry);
    return InfoOf(entry);
  }
  return InfoOf(l.current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layerIndex) const {
  if (!ValidLayer(layerIndex, "GetNextAnimatorStateInfo")) return {};
  const Runtime::Layer& l = rt_->layers[static_cast<std::size_t>(layerIndex)];
  return InfoOf(l.next);
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layerIndex) const {
  if (!ValidLayer(layerIndex, "GetAnimatorTransitionInfo")) return {};
  const Runtime::Layer& l = rt_->layers[static_cast<std::size_t>(layerIndex)];
  AnimatorTransitionInfo info;
  if (l.next.state < 0) return info;
  info.duration = l.transitionDuration;
  info.normalizedTime = l.transitionDuration > 0.0f ? Mathf::Clamp01(l.transitionElapsed / l.transitionDuration) : 1.0f;
  info.anyState = l.transition >= 0 && rt_->compiled->transitions[static_cast<std::size_t>(l.transition)].anyState;
  return info;
}

bool Animator::IsInTransition(int layerIndex) const {
  if (!ValidLayer(layerIndex, "IsInTransition")) return false;
  return rt_->layers[static_cast<std::size_t>(layerIndex)].next.state >= 0;
}

void Animator::Play(std::string_view stateName, int layerIndex, float normalizedTime) {
  CrossFade(stateName, 0.0f, layerIndex, normalizedTime);
}

void Animator::CrossFade(std::string_view stateName, float durationSeconds, int layerIndex, float normalizedTime) {
  EnsureBound();
  if (!rt_->compiled) return;
  const int s = rt_->compiled->FindState(layerIndex, AnimatorHash(stateName));
  if (s < 0) {
    Log::ErrorF("Animator on '", gameObject() ? gameObject()->name : std::string("?"), "': no state '", stateName,
                "'", layerIndex >= 0 ? " in layer " + std::to_string(layerIndex) : std::string());
    return;
  }
  // The layer comes from the state that was found, because layerIndex may be negative when the
  // caller names no layer.
  Runtime::Layer& l = rt_->layers[static_cast<std::size_t>(rt_->compiled->states[static_cast<std::size_t>(s)].layer)];
  // The request is stored for the layer's next step instead of being carried out here. A second
  // call before then replaces the first, and callbacks can ask for a state while the layer is
  // being stepped.
  l.requestedState = s;
  l.requestedTime = normalizedTime;
  l.requestedFade = std::max(durationSeconds, 0.0f);
}

// The instances belong to the Runtime, so these pointers are good until a controller is bound
// again.
std::vector<StateMachineBehaviour*> Animator::behaviourInstances() const {
  std::vector<StateMachineBehaviour*> out;
  for (const auto& b : rt_->behaviours) out.push_back(b.get());
  return out;
}

// ---------------------------------------------------------------------------
// The update

// The clips a motion plays this frame, with their weights.
void Animator::CollectLeaves(int node, float weight, AnimatorLeafSink& out, float timeScale) const {
  const CompiledController& c = *rt_->compiled;
  const auto& m = c.motions[static_cast<std::size_t>(node)];
  // At a clip the weight is the product of the shares down the tree: 0.5 inside a subtree at 0.4
  // arrives as 0.2. Time scales multiply the same way, and a 1 second clip at a time scale of 2
  // counts as 0.5 seconds long.
  if (m.kind == Kind::Clip) {
    if (m.clip >= 0 && weight > 0.0f)
      out.Push({m.clip, weight, c.clips[static_cast<std::size_t>(m.clip)].length / std::max(timeScale, 1e-4f)});
    return;
  }
  const int n = std::min(m.childEnd - m.childBegin, kMaxBlendChildren);
  float w[kMaxBlendChildren];
  const float x = m.parameterX >= 0 ? rt_->parameters[static_cast<std::size_t>(m.parameterX)].f : 0.0f;
  if (m.kind == Kind::Tree1D) {
    Weights1D(c, m, n, x, w);
  } else {
    const float y = m.parameterY >= 0 ? rt_->parameters[static_cast<std::size_t>(m.parameterY)].f : 0.0f;
    Weights2D(c, m, n, Vector2(x, y), w);
  }
  for (int i = 0; i < n; ++i)
    if (w[i] > 0.0f)
      CollectLeaves(m.childBegin + i, weight * w[i], out,
                    timeScale * c.motions[static_cast<std::size_t>(m.childBegin + i)].timeScale);
}

// Works out a playback's length and loop from its motion's current blend.
void Animator::Shape(Runtime::Playback& pb) {
  Runtime& rt = *rt_;
  // What a state without a playable motion falls back to: one second long, not looping, nothing to
  // sample. The length has to stay positive because Advance divides by it.
  pb.length = 1.0f;
  pb.loop = false;
  pb.leafCount = 0;
  if (pb.state < 0) return;
  const auto& s = rt.compiled->states[static_cast<std::size_t>(pb.state)];
  if (s.motion < 0) return;
  const auto& node = rt.compiled->motions[static_cast<std::size_t>(s.motion)];
  if (node.kind == Kind::Clip) {
    if (node.clip < 0) return;
    const auto& clip = rt.compiled->clips[static_cast<std::size_t>(node.clip)];
    pb.leaves[0] = {node.clip, 1.0f, clip.length};
    pb.leafCount = 1;
    pb.length = clip.length;
    pb.loop = clip.clip->loop;
    return;
  }
  AnimatorLeafSink sink{pb.leaves.data(), Runtime::Playback::kLeafCapacity};
  CollectLeaves(s.motion, 1.0f, sink);
  sink.Finish();
  pb.leafCount = sink.count;
  // The length is the weighted mean of the leaves: 1 s at 0.75 and 0.6 s at 0.25 give 0.9 s. The
  // leaves share one normalized time, so clips of different lengths stay in step. Looping follows
  // the heaviest leaf, the first one on a tie.
  float total = 0.0f, length = 0.0f, heaviest = -1.0f;
  for (int i = 0; i < pb.leafCount; ++i) {
    const auto& leaf = pb.leaves[static_cast<std::size_t>(i)];
    length += leaf.weight * leaf.length;
    total += leaf.weight;
    if (leaf.weight > heaviest)
      heaviest = leaf.weight, pb.loop = rt.compiled->clips[static_cast<std::size_t>(leaf.clip)].clip->loop;
  }
  if (total > 0.0f) pb.length = std::max(length / total, 1e-4f);
}

void Animator::Enter(Runtime::Playback& pb, int state, float normalizedTime) {
  pb = Playback();
  pb.state = state;
  pb.normalizedTime = normalizedTime;
  // Both times start at the same point, so entering at an offset fires no events for the part that
  // was skipped.
  pb.previousTime = normalizedTime;
  pb.justEntered = true;
  Shape(pb);
}

void Animator::Advance(Runtime::Playback& pb, float scaledDelta) {
  if (pb.state < 0) return;
  Shape(pb);
  const auto& s = rt_->compiled->states[static_cast<std::size_t>(pb.state)];
  float stateSpeed = s.source->speed;
  if (s.speedParameter >= 0) stateSpeed *= rt_->parameters[static_cast<std::size_t>(s.speedParameter)].f;
  pb.previousTime = pb.normalizedTime;
  // True for just the first step after Enter: the interval then includes its start, so an event or
  // exit time right at the entry point is not missed.
  pb.startInclusive = pb.justEntered;
  pb.justEntered = false;
  // Time is kept in units of the state's length: a delta of 0.02 at state speed 1.5 and length 0.6
  // adds 0.05. An infinite or NaN step is dropped, as it would spoil the time for good.
  const float step = scaledDelta * stateSpeed / pb.length;
  if (std::isfinite(step)) pb.normalizedTime += step;
}

// Calls the state's behaviours, with phase 0 for enter, 1 for update and 2 for exit. Each call is
// guarded on its own, and all get the same info, taken before the first of them runs.
void Animator::CallBehaviours(int layer, const Runtime::Playback& pb, int phase) {
  if (pb.state < 0) return;
  const auto& s = rt_->compiled->states[static_cast<std::size_t>(pb.state)];
  if (s.behaviourBegin == s.behaviourEnd) return;
  rt_->callbacksRan = true;
  const AnimatorStateInfo info = InfoOf(pb);
  // A swap made in a callback waits, so the instances stay put meanwhile.
  for (int i = s.behaviourBegin; i < s.behaviourEnd; ++i) {
    StateMachineBehaviour* b = rt_->behaviours[static_cast<std::size_t>(i)].get();
    const char* hook = phase == 0 ? "OnStateEnter" : phase == 1 ? "OnStateUpdate" : "OnStateExit";
    Engine::Guard(this, hook, [&] {
      if (phase == 0)
        b->OnStateEnter(*this, info, layer);
      else if (phase == 1)
        b->OnStateUpdate(*this, info, layer);
      else
        b->OnStateExit(*this, info, layer);
    });
  }
}

// Tests the exit time first, then the conditions, all of which must hold. Times come from the
// playback passed in, which is the destination's when a running transition may be interrupted.
bool Animator::ConditionsHold(int transition, const Runtime::Playback& from) const {
  const CompiledController& c = *rt_->compiled;
  const auto& t = c.transitions[static_cast<std::size_t>(transition)];
  const AnimatorStateTransition& src = *t.source;
  if (src.hasExitTime) {
    const float e = src.exitTime;
    bool reached;
    // With an exit time of 0.75, moving from 1.7 to 1.8 takes floor(0.95) = 0 to floor(1.05) = 1,
    // so it is reached; from 1.8 to 1.9 it is not. An exit time of 1 or more is compared with the
    // unwrapped time and stays reached once passed.
    if (from.loop && e < 1.0f) {
      // Once per cycle, as the fractional time passes the exit time.
      reached = std::floor(from.normalizedTime - e) > std::floor(from.previousTime - e) ||
                (from.startInclusive && from.previousTime == e);
    } else {
      reached = from.normalizedTime >= e;
    }
    if (!reached) return false;
  } else if (t.conditionBegin == t.conditionEnd) {
    // With neither an exit time nor a condition there is nothing to set the transition off, so it
    // does not fire.
    return false;
  }
  for (int i = t.conditionBegin; i < t.conditionEnd; ++i) {
    const auto& cond = c.conditions[static_cast<std::size_t>(i)];
    if (cond.parameter < 0) return false;
    const auto& def = c.parameters[static_cast<std::size_t>(cond.parameter)];
    const auto& v = rt_->parameters[static_cast<std::size_t>(cond.parameter)];
    double x;
    switch (def.type) {
      case AnimatorControllerParameterType::Float: x = v.f; break;
      case AnimatorControllerParameterType::Int: x = v.i; break;
      default: x = v.b ? 1.0 : 0.0; break;
    }
    // Int conditions compare against a whole number, so a threshold of 2.9999 is met by Equals at
    // 3.
    const double threshold = def.type == AnimatorControllerParameterType::Int ? std::round(cond.threshold) : cond.threshold;
    bool holds = false;
    switch (cond.mode) {
      case AnimatorConditionMode::If: holds = x != 0.0; break;
      case AnimatorConditionMode::IfNot: holds = x == 0.0; break;
      case AnimatorConditionMode::Greater: holds = x > threshold; break;
      case AnimatorConditionMode::Less: holds = x < threshold; break;
      case AnimatorConditionMode::Equals: holds = x == threshold; break;
      case AnimatorConditionMode::NotEqual: holds = x != threshold; break;
    }
    if (!holds) return false;
  }
  return true;
}

// Returns the index of the first transition that can start now, or -1. Any-state transitions are
// tried before the state's own, and within each group the stored order decides, so order is
// priority.
int Animator::FindTransition(int layer) const {
  const CompiledController& c = *rt_->compiled;
  const Runtime::Layer& l = rt_->layers[static_cast<std::size_t>(layer)];
  const auto& cl = c.layers[static_cast<std::size_t>(layer)];
  const Playback* from = &l.current;
  if (l.next.state >= 0) {
    // A cross-fade asked for by code is not cut short.
    if (l.transition < 0) return -1;
    const auto& running = c.transitions[static_cast<std::size_t>(l.transition)];
    // A running transition gives way only if its interruption source is Destination, and then the
    // destination's playback and transitions are the ones examined.
    if (running.source->interruptionSource != TransitionInterruptionSource::Destination) return -1;
    from = &l.next;
  }
  for (int i = cl.anyBegin; i < cl.anyEnd; ++i) {
    const auto& t = c.transitions[static_cast<std::size_t>(i)];
    if (i == l.transition) continue;
    // Without this an any-state transition would enter its own destination again on each update in
    // which its conditions held.
    if (t.destination == from->state && !t.source->canTransitionToSelf) continue;
    if (ConditionsHold(i, *from)) return i;
  }
  if (from->state < 0) return -1;
  const auto& s = c.states[static_cast<std::size_t>(from->state)];
  for (int i = s.transitionBegin; i < s.transitionEnd; ++i)
    if (ConditionsHold(i, *from)) return i;
  return -1;
}

// Starts a move to another state in one of two ways: with a transition index, which supplies fade,
// destination and offset itself, or with -1 and those three as arguments, which is how requests
// from CrossFade arrive.
void Animator::StartTransition(int layer, int transition, float fadeSeconds, int destination, float offset) {
  Runtime& rt = *rt_;
  Runtime::Layer& l = rt.layers[static_cast<std::size_t>(layer)];
  const CompiledController& c = *rt.compiled;
  if (transition >= 0) {
    const auto& t = c.transitions[static_cast<std::size_t>(transition)];
    // Starting uses up the triggers the transition tested with If, so a later search does not see
    // them as set. Bools tested the same way keep their value.
    for (int i = t.conditionBegin; i < t.conditionEnd; ++i) {
      const auto& cond = c.conditions[static_cast<std::size_t>(i)];
      if (cond.parameter >= 0 && cond.mode == AnimatorConditionMode::If &&
          c.parameters[static_cast<std::size_t>(cond.parameter)].type == AnimatorControllerParameterType::Trigger)
        rt.parameters[static_cast<std::size_t>(cond.parameter)].b = false;
    }
    const AnimatorStateTransition& src = *t.source;
    const Playback& source = l.next.state >= 0 ? l.next : l.current;
    // A relative duration is a fraction of the leaving state's length: 0.25 of 0.8 s fades for 0.2
    // s. When a transition is cut short, the state it was heading for is the one being left.
    fadeSeconds = src.hasFixedDuration ? src.duration : src.duration * source.length;
    destination = t.destination;
    offset = src.offset;
  }
  // Zero, negative and NaN fades switch at once: what was playing gets its exit calls, the blend
  // is emptied, and the new state is set up before its enter call, so callbacks see it as current.
  if (!(fadeSeconds > 0.0f)) {
    if (l.next.state >= 0) CallBehaviours(layer, l.next, 2);
    CallBehaviours(layer, l.current, 2);
    l.transition = -1;
    l.next = Playback();
    l.interrupted = Playback();
    Enter(l.current, destination, offset);
    CallBehaviours(layer, l.current, 0);
    return;
  }
  if (l.next.state >= 0) {
    // Cut short: what was leaving fades out with the share it had.
    const float progress = l.transitionDuration > 0.0f ? Mathf::Clamp01(l.transitionElapsed / l.transitionDuration) : 1.0f;
    // The exit call is made here, at the cut, because FinishTransition makes none for the
    // interrupted state.
    CallBehaviours(layer, l.current, 2);
    l.interrupted = l.current;
    // Cut at 30 percent, the old state keeps 0.7 of what is still fading out, and the former
    // destination, now current, has the other 0.3. There is room for one interrupted state, so an
    // earlier one drops out of the blend.
    l.interruptedShare = 1.0f - progress;
    l.current = l.next;
  }
  l.transition = transition;
  l.transitionElapsed = 0.0f;
  l.transitionDuration = fadeSeconds;
  Enter(l.next, destination, offset);
  CallBehaviours(layer, l.next, 0);
}

// Exit is called while current is still the old state. The destination then moves over with its
// time intact, so it plays on without a jump.
void Animator::FinishTransition(int layer) {
  Runtime::Layer& l = rt_->layers[static_cast<std::size_t>(layer)];
  CallBehaviours(layer, l.current, 2);
  l.current = l.next;
  l.next = Playback();
  l.interrupted = Playback();
  l.interruptedShare = 0.0f;
  l.transition = -1;
}

void Animator::CollectEvents(int layer, const Runtime::Playback& pb, float scaledDelta) {
  // Events belong to forward play: a paused or reversed update collects none.
  if (pb.state < 0 || !(scaledDelta > 0.0f)) return;
  Runtime& rt = *rt_;
  const auto& s = rt.compiled->states[static_cast<std::size_t>(pb.state)];
  if (s.motion < 0 || !s.hasEvents) return;
  // Of a blend, only the clip with the most weight speaks, so one footstep is one event.
  const Runtime::Leaf* leaf = nullptr;
  for (int i = 0; i < pb.leafCount; ++i)
    if (!leaf || pb.leaves[static_cast<std::size_t>(i)].weight > leaf->weight) leaf = &pb.leaves[static_cast<std::size_t>(i)];
  if (!leaf) return;
  const auto& clip = rt.compiled->clips[static_cast<std::size_t>(leaf->clip)];
  const auto& events = clip.clip->events();
  if (events.empty()) return;
  const float t0 = pb.previousTime, t1 = pb.normalizedTime;
  for (const AnimationEvent& e : events) {
    const float at = e.time / clip.length;
    bool fires;
    if (clip.clip->loop) {
      // For an event at 0.5, going from 1.4 to 1.6 takes floor(0.9) = 0 to floor(1.1) = 1 and
      // fires. A step over several cycles still fires it once.
      fires = std::floor(t1 - at) > std::floor(t0 - at) || (pb.startInclusive && t0 == at);
    } else {
      // The interval leaves out its start and takes in its end, so an event on the border of two
      // updates fires in just one of them.
      fires = (t0 < at || (pb.startInclusive && t0 == at)) && at <= t1;
    }
    if (fires) rt.events.push_back({&e, layer});
  }
}

// Requests from code come before the advance and the search for transitions after it, so
// conditions are judged on this frame's times. Behaviours get their update call last, for the
// states that result.
void Animator::UpdateLayer(int layer, float scaledDelta) {
  Runtime& rt = *rt_;
  Runtime::Layer& l = rt.layers[static_cast<std::size_t>(layer)];
  const auto& cl = rt.compiled->layers[static_cast<std::size_t>(layer)];
  rt.callbacksRan = false;
  if (!l.started) {
    if (cl.entryState < 0) return;
    l.started = true;
    Enter(l.current, cl.entryState, 0.0f);
    CallBehaviours(layer, l.current, 0);
  }
  if (l.requestedState >= 0) {
    const int s = l.requestedState;
    // Cleared before StartTransition, whose callbacks may ask for another state; that request is
    // then kept for the next update.
    l.requestedState = -1;
    StartTransition(layer, -1, l.requestedFade, s, l.requestedTime);
  }

  Advance(l.current, scaledDelta);
  Advance(l.next, scaledDelta);
  Advance(l.interrupted, scaledDelta);
  CollectEvents(layer, l.current, scaledDelta);
  CollectEvents(layer, l.next, scaledDelta);

  if (l.next.state >= 0) {
    // The absolute value lets a fade run to its end when the animator plays backwards.
    l.transitionElapsed += std::fabs(scaledDelta);
    if (l.transitionElapsed >= l.transitionDuration) FinishTransition(layer);
  }
  // Searched after a finished fade, so the state just arrived at can leave in the same update. The
  // search runs once, so one transition at most is taken per update.
  if (const int t = FindTransition(layer); t >= 0) StartTransition(layer, t, 0.0f, -1, 0.0f);

  CallBehaviours(layer, l.current, 1);
  if (l.next.state >= 0) CallBehaviours(layer, l.next, 1);
  if (rt.callbacksRan) {
    // Callbacks may have changed parameters since Advance shaped these, and the pose and root
    // motion read the leaves.
    Shape(l.interrupted);
    Shape(l.current);
    Shape(l.next);
  }
}

// The weights of what a layer plays: the fading-out interrupted state, the
// current state and the next, by the transition's progress.
int Animator::LayerPlaybacks(int layer, const Runtime::Playback* out[3], float weights[3]) const {
  const Runtime::Layer& l = rt_->layers[static_cast<std::size_t>(layer)];
  int n = 0;
  if (l.next.state >= 0) {
    // With p = 0.5 and an interrupted share of 0.7 the weights are 0.35, 0.15 and 0.5. They add up
    // to 1, so the fade itself lets none of the default pose through.
    const float p = l.transitionDuration > 0.0f ? Mathf::Clamp01(l.transitionElapsed / l.transitionDuration) : 1.0f;
    const bool interrupted = l.interrupted.state >= 0;
    if (interrupted) out[n] = &l.interrupted, weights[n++] = (1.0f - p) * l.interruptedShare;
    out[n] = &l.current, weights[n++] = (1.0f - p) * (interrupted ? 1.0f - l.interruptedShare : 1.0f);
    out[n] = &l.next, weights[n++] = p;
  } else if (l.current.state >= 0) {
    out[n] = &l.current, weights[n++] = 1.0f;
  }
  return n;
}

// A baked clip between keys k0 and k1, summed into the layer; its rotations
// too unless they were summed already.
void Animator::SampleClipAt(int clipIndex, std::size_t k0, std::size_t k1, float s, float weight, bool additive,
                            bool rotations) {
  Runtime& rt = *rt_;
  const auto& clip = rt.compiled->clips[static_cast<std::size_t>(clipIndex)];
  if (rotations) {
    const RotationRows sums = Rows(rt.sumRotation.data(), rt.laneStride);
    if (additive)
      AccumulateRotations<true>(clip, k0, k1, s, weight, sums);
    else
      AccumulateRotations<false>(clip, k0, k1, s, weight, sums);
  }
  const std::size_t np = clip.positionBones.size();
  const Vector3* pa = clip.positionKeys.data() + k0 * np;
  const Vector3* pb = clip.positionKeys.data() + k1 * np;
  for (std::size_t i = 0; i < np; ++i) {
    Vector3 p = pa[i] + (pb[i] - pa[i]) * s;
    if (additive) p = p - clip.positionReference[i];
    const std::size_t bone = static_cast<std::size_t>(clip.positionBones[i]);
    rt.sumPosition[bone] += p * weight;
    rt.weightPosition[bone] += weight;
  }
  const std::size_t ns = clip.scaleBones.size();
  const Vector3* sa = clip.scaleKeys.data() + k0 * ns;
  const Vector3* sb = clip.scaleKeys.data() + k1 * ns;
  for (std::size_t i = 0; i < ns; ++i) {
    Vector3 v = sa[i] + (sb[i] - sa[i]) * s;
    if (additive) {
      const Vector3& ref = clip.scaleReference[i];
      // Additive scale is a ratio to the reference: 3 over 1.5 gives 2. An axis with a zero
      // reference has no ratio and counts as 1, no change.
      v = Vector3(ref.x != 0.0f ? v.x / ref.x : 1.0f, ref.y != 0.0f ? v.y / ref.y : 1.0f, ref.z != 0.0f ? v.z / ref.z : 1.0f);
    }
    const std::size_t bone = static_cast<std::size_t>(clip.scaleBones[i]);
    rt.sumScale[bone] += v * weight;
    rt.weightScale[bone] += weight;
  }
}

// Whether a layer's clips are all baked and rotate the same run of bones (a
// blend tree of clips of one body), to be summed in one pass over the bones.
bool Animator::SharesRun(const AnimatorSample* samples, int count) const {
  const auto& clips = rt_->compiled->clips;
  // The upper bound matches the arrays in SampleRunTogether, and an empty list must not reach
  // samples[0].
  if (count < 1 || count > 3 * AnimatorPlayback::kLeafCapacity) return false;
  const auto& first = clips[static_cast<std::size_t>(samples[0].clip)];
  if (!first.baked || first.rotationRun < 0) return false;
  for (int i = 1; i < count; ++i) {
    const auto& clip = clips[static_cast<std::size_t>(samples[i].clip)];
    if (!clip.baked || clip.rotationRun != first.rotationRun || clip.rotationBones.size() != first.rotationBones.size())
      return false;
  }
  return true;
}

// Clips that share their run (SharesRun), summed in one pass over the bones;
// into the base layer's pose straight away when they rotate every bone the
// pose has rotated, else into the layer's sums.
void Animator::SampleRunTogether(const AnimatorSample* samples, int count, bool toBasePose) {
  Runtime& rt = *rt_;
  const auto& clips = rt.compiled->clips;
  constexpr int kMaxTogether = 3 * AnimatorPlayback::kLeafCapacity;
  const auto& first = clips[static_cast<std::size_t>(samples[0].clip)];
  const std::size_t nr = first.rotationBones.size(), pitch = first.rotationPitch;
  RunSegment segments[kMaxTogether];
  std::size_t keys[kMaxTogether][2];
  float fractions[kMaxTogether];
  for (int i = 0; i < count; ++i) {
    const AnimatorSample& sample = samples[i];
    const auto& clip = clips[static_cast<std::size_t>(sample.clip)];
    float t = sample.normalizedTime * clip.length;
    // A looping clip wraps into one cycle and another holds its end: at length 2, a normalized
    // time of 1.25 gives 2.5, which becomes 0.5 or 2.
    t = clip.clip->loop ? Mathf::Repeat(t, clip.length) : Mathf::Clamp(t, 0.0f, clip.length);
    int key = 0;
    float s = 0.0f;
    // The cursor belongs to the clip, not to the playback. Two states playing one clip at
    // different times overwrite each other's, which can cost a search but gives the same segment.
    KeySegmentFrom(clip.times, t, rt.keyCursor[static_cast<std::size_t>(sample.clip)], key, s);
    const std::size_t k0 = static_cast<std::size_t>(key);
    // On the last key both indices name the same key, so nothing past the end is read.
    const std::size_t k1 = k0 + 1 < clip.times.size() ? k0 + 1 : k0;
    keys[i][0] = k0, keys[i][1] = k1, fractions[i] = s;
    const float* rows = clip.rotationKeyRows.data();
    segments[i] = {rows + k0 * 4 * pitch, rows + k1 * 4 * pitch, s, sample.weight};
  }
  const BasePose base{Rows(rt.defaultRotation.data(), rt.laneStride), Rows(rt.rotation.data(), rt.laneStride),
                      rt.rotationLanes.data()};
  // With a null base the rotations go to the sums, to be resolved by ComputePose; otherwise the
  // kernel is handed the defaults and the pose to write to.
  Kernels().accumulateRun(segments, count, pitch, static_cast<std::size_t>(first.rotationRun), nr,
                          Rows(rt.sumRotation.data(), rt.laneStride), toBasePose ? &base : nullptr);
  for (int i = 0; i < count; ++i)
    SampleClipAt(samples[i].clip, keys[i][0], keys[i][1], fractions[i], samples[i].weight, false, false);
}

void Animator::SampleClip(int clipIndex, float normalizedTime, float weight, bool additive) {
  Runtime& rt = *rt_;
  const auto& clip = rt.compiled->clips[static_cast<std::size_t>(clipIndex)];
  float t = normalizedTime * clip.length;
  t = clip.clip->loop ? Mathf::Repeat(t, clip.length) : Mathf::Clamp(t, 0.0f, clip.length);
  int key = 0;
  float s = 0.0f;
  if (clip.baked) {
    KeySegmentFrom(clip.times, t, rt.keyCursor[static_cast<std::size_t>(clipIndex)], key, s);
    const std::size_t k0 = static_cast<std::size_t>(key);
    const std::size_t k1 = k0 + 1 < clip.times.size() ? k0 + 1 : k0;
    SampleClipAt(clipIndex, k0, k1, s, weight, additive, true);
    return;
  }
  const RotationRows sums = Rows(rt.sumRotation.data(), rt.laneStride);
  // If the curves share their key times, the segment is found once and reused for each curve;
  // otherwise each curve does its own search at t.
  if (clip.sharedTimes) KeySegmentFrom(*clip.sharedTimes, t, rt.keyCursor[static_cast<std::size_t>(clipIndex)], key, s);
  for (const auto& track : clip.tracks) {
    const std::size_t b = static_cast<std::size_t>(track.bone);
    const BoneCurves& curves = *track.curves;
    if (!curves.rotation.empty()) {
      Quaternion q = clip.sharedTimes ? curves.rotation.EvaluateSegment(key, s) : curves.rotation.Evaluate(t);
      if (additive) q = Quaternion::Inverse(track.referenceRotation) * q;
      Quaternion sum = RowGet(sums, b);
      AddWeighted(sum, q, weight);
      RowSet(sums, b, sum);
      sums.weight[b] += weight;
    }
    if (!curves.position.empty()) {
      Vector3 p = clip.sharedTimes ? curves.position.EvaluateSegment(key, s) : curves.position.Evaluate(t);
      if (additive) p = p - track.referencePosition;
      rt.sumPosition[b] += p * weight;
      rt.weightPosition[b] += weight;
    }
    if (!curves.scale.empty()) {
      Vector3 v = clip.sharedTimes ? curves.scale.EvaluateSegment(key, s) : curves.scale.Evaluate(t);
      if (additive) {
        const Vector3& r = track.referenceScale;
        v = Vector3(r.x != 0.0f ? v.x / r.x : 1.0f, r.y != 0.0f ? v.y / r.y : 1.0f, r.z != 0.0f ? v.z / r.z : 1.0f);
      }
      rt.sumScale[b] += v * weight;
      rt.weightScale[b] += weight;
    }
  }
}

// Builds the pose from the bottom layer up: the base layer is resolved against the default pose,
// additive layers as changes on top of the pose so far, and the others as a blend from it. The
// transforms are left to WritePose.
void Animator::ComputePose() {
  Runtime& rt = *rt_;
  const std::size_t n = rt.bones.size();
  const CompiledController& c = *rt.compiled;
  for (std::size_t li = 0; li < rt.layers.size(); ++li) {
    const float layerWeight = li == 0 ? 1.0f : rt.layers[li].weight;
    if (li > 0 && layerWeight <= 0.0f) continue;
    const bool additive = li > 0 && c.layers[li].source->blendingMode() == AnimatorLayerBlendingMode::Additive;
    // Whole arrays: a straight fill beats an indexed walk, and bones no clip
    // animates are never read.
    if (!rt.positionBones.empty()) {
      std::fill(rt.sumPosition.begin(), rt.sumPosition.end(), Vector3::zero());
      std::fill(rt.weightPosition.begin(), rt.weightPosition.end(), 0.0f);
    }
    if (!rt.scaleBones.empty()) {
      std::fill(rt.sumScale.begin(), rt.sumScale.end(), Vector3::zero());
      std::fill(rt.weightScale.begin(), rt.weightScale.end(), 0.0f);
    }

    const Playback* playing[3];
    float weights[3];
    const int count = LayerPlaybacks(static_cast<int>(li), playing, weights);
    bool any = false;
    // Room for three playbacks, the most LayerPlaybacks returns, each with a full set of leaves.
    AnimatorSample samples[3 * AnimatorPlayback::kLeafCapacity];
    int sampleCount = 0;
    for (int i = 0; i < count; ++i) {
      if (weights[i] <= 0.0f) continue;
      const Playback& pb = *playing[i];
      for (int k = 0; k < pb.leafCount; ++k) {
        const auto& leaf = pb.leaves[static_cast<std::size_t>(k)];
        samples[sampleCount++] = {leaf.clip, pb.normalizedTime, leaf.weight * weights[i]};
      }
      any = any || pb.leafCount > 0;
    }
    const bool together = !additive && SharesRun(samples, sampleCount);
    // The base layer's clips that rotate every bone the pose rotates go
    // straight to the pose, without sums in between.
    const bool toPose = together && li == 0 &&
                        c.clips[static_cast<std::size_t>(samples[0].clip)].rotationBones.size() == rt.rotationBones.size();
    if (!toPose) std::fill(rt.sumRotation.begin(), rt.sumRotation.end(), 0.0f);
    if (together)
      SampleRunTogether(samples, sampleCount, toPose);
    else
      for (int i = 0; i < sampleCount; ++i)
        SampleClip(samples[i].clip, samples[i].normalizedTime, samples[i].weight, additive);
    // A layer with nothing playing leaves the pose as it is. The base layer goes on even then, so
    // its bones fall back to the default.
    if (li > 0 && !any) continue;

    const RotationRows sums = Rows(rt.sumRotation.data(), rt.laneStride);
    const RotationRows pose = Rows(rt.rotation.data(), rt.laneStride);
    if (li == 0) {
      // What the states leave out of the base layer falls back to the bound
      // pose; the bones with no rotation animated keep theirs.
      if (!toPose)
        Kernels().resolveBase(sums, Rows(rt.defaultRotation.data(), rt.laneStride), pose, rt.rotationLanes.data(), n);
      for (int bi : rt.positionBones) {
        const std::size_t b = static_cast<std::size_t>(bi);
        const float w = rt.weightPosition[b];
        // A weight below 1 is topped up from the default: at w = 0.6 the default supplies 0.4.
        // From 1 upwards the sum is divided back to an average instead.
        rt.position[b] = w >= 1.0f ? rt.sumPosition[b] * (1.0f / w) : rt.sumPosition[b] + rt.defaultPosition[b] * (1.0f - w);
      }
      for (int bi : rt.scaleBones) {
        const std::size_t b = static_cast<std::size_t>(bi);
        const float w = rt.weightScale[b];
        rt.scale[b] = w >= 1.0f ? rt.sumScale[b] * (1.0f / w) : rt.sumScale[b] + rt.defaultScale[b] * (1.0f - w);
      }
      continue;
    }

    const float* mask = rt.mask.data() + li * rt.laneStride;
    if (additive) {
      for (int bi : rt.rotationBones) {
        const std::size_t b = static_cast<std::size_t>(bi);
        const float f = layerWeight * mask[b], w = sums.weight[b];
        if (f <= 0.0f || w <= 0.0f) continue;
        Quaternion d = RowGet(sums, b);
        // The part the clips did not cover counts as no change, so a clip at half weight gives
        // about half its turn.
        if (w < 1.0f) AddWeighted(d, Quaternion::identity(), 1.0f - w);
        d = NormalizedOr(d, Quaternion::identity());
        const Quaternion was = RowGet(pose, b);
        // Multiplying on the right applies the difference in the bone's own space, on top of the
        // layers below, and f scales it by blending from identity.
        RowSet(pose, b, NormalizedOr(was * curve_detail::Lerp(Quaternion::identity(), d, f), was));
      }
      for (int bi : rt.positionBones) {
        const std::size_t b = static_cast<std::size_t>(bi);
        const float f = layerWeight * mask[b];
        if (f > 0.0f && rt.weightPosition[b] > 0.0f) rt.position[b] += rt.sumPosition[b] * f;
      }
      for (int bi : rt.scaleBones) {
        const std::size_t b = static_cast<std::size_t>(bi);
        const float f = layerWeight * mask[b], w = rt.weightScale[b];
        if (f <= 0.0f || w <= 0.0f) continue;
        // A ratio's neutral value is 1, so the uncovered share is filled with ones before the
        // pose's scale is multiplied.
        const Vector3 ratio = w >= 1.0f ? rt.sumScale[b] / w : rt.sumScale[b] + Vector3::one() * (1.0f - w);
        rt.scale[b] = Vector3::Scale(rt.scale[b], curve_detail::Lerp(Vector3::one(), ratio, f));
      }
      continue;
    }
    // The layer's blend of clips is near unit length; the lerp from the pose
    // so far normalises.
    Kernels().resolveOverride(sums, pose, mask, rt.rotationLanes.data(), layerWeight, n);
    for (int bi : rt.positionBones) {
      const std::size_t b = static_cast<std::size_t>(bi);
      const float w = rt.weightPosition[b];
      // k joins layer weight, mask and coverage: 0.5 * 1 * 0.8 = 0.4 moves the bone four tenths of
      // the way to the clips' average. A positive k also means w is not zero, so the division
      // holds.
      const float k = layerWeight * mask[b] * std::min(w, 1.0f);
      if (k > 0.0f) rt.position[b] = curve_detail::Lerp(rt.position[b], rt.sumPosition[b] / w, k);
    }
    for (int bi : rt.scaleBones) {
      const std::size_t b = static_cast<std::size_t>(bi);
      const float w = rt.weightScale[b];
      const float k = layerWeight * mask[b] * std::min(w, 1.0f);
      if (k > 0.0f) rt.scale[b] = curve_detail::Lerp(rt.scale[b], rt.sumScale[b] / w, k);
    }
  }
}

void Animator::WritePose() {
  Runtime& rt = *rt_;
  const auto& bones = rt.compiled->bones;
  const RotationRows pose = Rows(rt.rotation.data(), rt.laneStride);
  // Normalised here, all bones at once, so each bone write finds its rotation unit already.
  Kernels().asTransformsStore(pose, rt.rotationLanes.data(), rt.bones.size());
  for (std::size_t b = 0; b < rt.bones.size(); ++b) {
    Transform* t = rt.bones[b].get();
    if (!t) continue;
    // Channels that no clip animates are not written, so other code can drive them. Position and
    // rotation go in one call where both are animated.
    const uint8_t ch = bones[b].channels;
    if ((ch & kChannelPosition) && (ch & kChannelRotation))
      t->SetLocalPositionAndRotation(rt.position[b], RowGet(pose, b));
    else if (ch & kChannelRotation)
      t->SetLocalRotation(RowGet(pose, b));
    else if (ch & kChannelPosition)
      t->SetLocalPosition(rt.position[b]);
    if (ch & kChannelScale) t->SetLocalScale(rt.scale[b]);
  }
}

// Runs after all layers have queued their events. A handler that calls Update is turned away by
// the updating flag, so the list does not grow during the walk.
void Animator::DispatchEvents() {
  Runtime& rt = *rt_;
  for (std::size_t i = 0; i < rt.events.size(); ++i) animation_detail::SendAnimationEvent(*gameObject(), *rt.events[i].event);
  rt.events.clear();
}

void Animator::ComputeRootMotion(float deltaTime) {
  Runtime& rt = *rt_;
  deltaPosition_ = Vector3::zero();
  deltaRotation_ = Quaternion::identity();
  velocity_ = Vector3::zero();
  if (rt.layers.empty()) return;
  const Playback* playing[3];
  float weights[3];
  // Only the base layer moves the object; the layers above act on bones alone.
  const int count = LayerPlaybacks(0, playing, weights);
  Vector3 position;
  Quaternion rotation = Zero();
  float total = 0.0f;
  for (int i = 0; i < count; ++i) {
    if (weights[i] <= 0.0f) continue;
    for (int k = 0; k < playing[i]->leafCount; ++k) {
      const auto& leaf = playing[i]->leaves[static_cast<std::size_t>(k)];
      const auto& clip = rt.compiled->clips[static_cast<std::size_t>(leaf.clip)];
      if (!clip.hasRootMotion) continue;
      const float w = leaf.weight * weights[i];
      Vector3 dp;
      Quaternion dq;
      // The unwrapped times are scaled by each clip's own length, so a step over a loop's seam
      // still counts as forward travel.
      clip.clip->RootMotionDelta(playing[i]->previousTime * clip.length, playing[i]->normalizedTime * clip.length,
                                 clip.length, dp, dq);
      position += dp * w;
      AddWeighted(rotation, dq, w);
      total += w;
    }
  }
  if (total <= 0.0f) return;
  // States without root motion count as standing still: at a total of 0.4 the turn is filled up
  // with 0.6 of identity, while the position sum is already short by that share.
  if (total < 1.0f) AddWeighted(rotation, Quaternion::identity(), 1.0f - total);
  deltaRotation_ = NormalizedOr(rotation, Quaternion::identity());
  // Takes the travel from the character's space to world space, with the object as it stands
  // before this frame's move.
  deltaPosition_ = transform()->TransformVector(position);
  if (deltaTime > 0.0f) velocity_ = deltaPosition_ / deltaTime;
}

bool Animator::hasRootMotion() const {
  if (!rt_->compiled) return false;
  for (const auto& c : rt_->compiled->clips)
    if (c.clip->hasRootMotion()) return true;
  return false;
}

void Animator::ApplyBuiltinRootMotion() {
  Transform* t = transform();
  // The move is added in world space, while the turn is applied on the right, about the object's
  // own axes. Normalising keeps rounding errors from building up over many frames.
  t->SetPositionAndRotation(t->position() + deltaPosition_, (t->rotation() * deltaRotation_).normalized());
}

void Animator::DeliverRootMotion() {
  Runtime& rt = *rt_;
  rt.receivers.clear();
  for (const auto& c : gameObject()->components())
    if (c->type().hooks & kHookOnAnimatorMove) rt.receivers.push_back(static_cast<Behaviour*>(c.get()));
  bool handled = false;
  for (Behaviour* b : rt.receivers) {
    if (!b->isActiveAndEnabled()) continue;
    // One active receiver takes over the motion: the built-in move is then skipped even if the
    // receiver does nothing with it, whatever applyRootMotion says.
    handled = true;
    Engine::Guard(b, "OnAnimatorMove", [&] { b->OnAnimatorMove(); });
  }
  if (!handled && applyRootMotion) ApplyBuiltinRootMotion();
}

// Each layer marked for IK gets a full round of its own: begin, the receivers' callbacks, then the
// solve. Update calls this only when a pose was written, so the callbacks find this frame's bones
// in place.
void Animator::RunIKPasses() {
  Runtime& rt = *rt_;
  for (std::size_t li = 0; li < rt.layers.size(); ++li) {
    if (!rt.compiled->layers[li].source->iKPass()) continue;
    BeginIKPass();
    rt.receivers.clear();
    for (const auto& c : gameObject()->components())
      if (c->type().hooks & kHookOnAnimatorIK) rt.receivers.push_back(static_cast<Behaviour*>(c.get()));
    rt.inIKPass = true;
    for (Behaviour* b : rt.receivers)
      if (b->isActiveAndEnabled())
        Engine::Guard(b, "OnAnimatorIK", [&] { b->OnAnimatorIK(static_cast<int>(li)); });
    rt.inIKPass = false;
    SolveIK();
  }
}

bool Animator::Visible() const {
  if (cullingMode == AnimatorCullingMode::AlwaysAnimate) return true;
  if (!system_ || !system_->visibilityTest || !gameObject()) return true;
  return system_->visibilityTest(*gameObject());
}

// The order matters: the pose is written before events go out, so handlers see this frame's bones,
// and IK comes last because the pose would overwrite what it solves.
void Animator::Update(float deltaTime) {
  Runtime& rt = *rt_;
  EnsureBound();
  // The last test stops a callback from stepping the animator again from within its own update.
  if (!controller_ || !rt.compiled || rt.layers.empty() || rt.updating) return;
  if (!rt.bonesBound) BindBones();
  const bool visible = Visible();
  // Culled completely, time itself stops. The motion values are cleared so that readers do not
  // take the last visible frame's travel for new.
  if (cullingMode == AnimatorCullingMode::CullCompletely && !visible) {
    deltaPosition_ = Vector3::zero();
    deltaRotation_ = Quaternion::identity();
    velocity_ = Vector3::zero();
    return;
  }
  rt.updating = true;
  const float scaled = deltaTime * speed;
  for (std::size_t li = 0; li < rt.layers.size(); ++li) UpdateLayer(static_cast<int>(li), scaled);
  // An unseen animator in a mode other than CullCompletely still advances its states, events and
  // root motion; the bone writes and IK are what it goes without.
  const bool posed = visible || cullingMode == AnimatorCullingMode::AlwaysAnimate;
  if (posed) {
    ComputePose();
    WritePose();
  }
  DispatchEvents();
  ComputeRootMotion(deltaTime);
  // An event handler may have disabled the animator, which must then neither move the object nor
  // run IK.
  if (enabled()) {
    DeliverRootMotion();
    if (posed) RunIKPasses();
  }
  // Lowered before the swap below, or SetRuntimeAnimatorController would set the controller aside
  // again.
  rt.updating = false;
  if (rt.hasPendingController) {
    rt.hasPendingController = false;
    SetRuntimeAnimatorController(std::move(rt.pendingController));
    rt.pendingController.reset();
  }
}

// ---------------------------------------------------------------------------
// Describe

void Animator::OpSetTrigger(std::string name) { SetTrigger(std::string_view(name)); }
void Animator::OpResetTrigger(std::string name) { ResetTrigger(std::string_view(name)); }

void Animator::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("speed", speed);
  d.Field("applyRootMotion", applyRootMotion);
  d.Field("cullingMode", cullingMode);
  d.Field("updateMode", updateMode);
  d.Field("keepAnimatorStateOnDisable", keepAnimatorStateOnDisable);
  d.Property("runtimeAnimatorController", &Animator::runtimeAnimatorController, &Animator::SetRuntimeAnimatorController);
  if (d.Wants("currentState"))
    d.Property<std::string>("currentState", [this] {
      return layerCount() > 0 ? GetCurrentAnimatorStateInfo(0).fullPath() : std::string();
    });
  if (d.Wants("normalizedTime"))
    d.Property<float>("normalizedTime", [this] {
      return layerCount() > 0 ? GetCurrentAnimatorStateInfo(0).normalizedTime : 0.0f;
    });
  if (d.Wants("isInTransition"))
    d.Property<bool>("isInTransition", [this] { return layerCount() > 0 && IsInTransition(0); });
  if (d.Wants("layerCount")) d.Property<int>("layerCount", [this] { return layerCount(); });
  d.Operation("SetTrigger", &Animator::OpSetTrigger);
  d.Operation("ResetTrigger", &Animator::OpResetTrigger);
  d.Operation("Rebind", &Animator::Rebind);
  if (!rt_->compiled) return;
  // Parameters by their names, after the fixed members (which win a clash).
  for (std::size_t i = 0; i < rt_->compiled->parameters.size(); ++i) {
    const auto& p = rt_->compiled->parameters[i];
    if (!d.Wants(p.name)) continue;
    // The lambdas hold their own copy of the name and look the parameter up at each call, so they
    // still work after a rebind has replaced the prepared form that p points into.
    const std::string name = p.name;
    switch (p.type) {
      case AnimatorControllerParameterType::Float:
        d.Property<float>(name, [this, name] { return GetFloat(std::string_view(name)); },
                          [this, name](float v) { SetFloat(std::string_view(name), v); });
        break;
      case AnimatorControllerParameterType::Int:
        d.Property<int>(name, [this, name] { return GetInteger(std::string_view(name)); },
                        [this, name](int v) { SetInteger(std::string_view(name), v); });
        break;
      case AnimatorControllerParameterType::Bool:
        d.Property<bool>(name, [this, name] { return GetBool(std::string_view(name)); },
                         [this, name](bool v) { SetBool(std::string_view(name), v); });
        break;
      case AnimatorControllerParameterType::Trigger:
        // A trigger shows as a bool: reading tells whether it is still waiting to be used, and
        // writing false resets it.
        d.Property<bool>(name,
                         [this, name] {
                           const int at = ParameterIndexFor(std::string_view(name), AnimatorControllerParameterType::Trigger);
                           return at >= 0 && rt_->parameters[static_cast<std::size_t>(at)].b;
                         },
                         [this, name](bool v) {
                           if (v)
                             SetTrigger(std::string_view(name));
                           else
                             ResetTrigger(std::string_view(name));
                         });
        break;
    }
  }
}

}  // namespace ironshift
