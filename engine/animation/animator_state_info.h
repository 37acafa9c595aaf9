#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/describe.h"

namespace ironshift {

// The animator's name hash (32-bit FNV-1a): parameters and states can be
// addressed by the hash of their name.
int32_t AnimatorHash(std::string_view name);
// The name a hash was made from, for names the animation module has hashed
// (state paths, tags, parameters); empty for others.
std::string AnimatorNameOfHash(int32_t hash);

// One layer's state as the animator plays it.
struct AnimatorStateInfo {
  // Machines' names and the state's, joined by '.' ("PunchCombo.Punch1").
  int32_t fullPathHash = 0;
  // The same with the layer's name in front ("Base Layer.PunchCombo.Punch1").
  int32_t layerPathHash = 0;
  int32_t shortNameHash = 0;
  int32_t tagHash = 0;
  // Time in the state divided by its length; past 1 it keeps growing (on a
  // loop the whole part counts the cycles).
  float normalizedTime = 0.0f;
  // Seconds of one cycle at speed 1.
  float length = 0.0f;
  float speed = 1.0f;
  float speedMultiplier = 1.0f;
  bool loop = false;

  bool valid() const { return fullPathHash != 0; }
  bool IsName(std::string_view name) const {
    const int32_t h = AnimatorHash(name);
    return valid() && (h == fullPathHash || h == layerPathHash);
  }
  bool IsTag(std::string_view tag) const { return valid() && AnimatorHash(tag) == tagHash; }
  std::string fullPath() const { return AnimatorNameOfHash(fullPathHash); }
  std::string tag() const { return valid() ? AnimatorNameOfHash(tagHash) : std::string(); }

  void Describe(Describer& d) {
    d.Property("fullPath", &AnimatorStateInfo::fullPath);
    d.Property("tag", &AnimatorStateInfo::tag);
    d.Field("normalizedTime", normalizedTime);
    d.Field("length", length);
    d.Field("loop", loop);
    d.Field("fullPathHash", fullPathHash);
    d.Field("tagHash", tagHash);
  }
};

// A layer's running transition.
struct AnimatorTransitionInfo {
  // Progress 0..1 of the blend into the next state.
  float normalizedTime = 0.0f;
  // Seconds of the blend.
  float duration = 0.0f;
  bool anyState = false;
};

namespace animation_detail {
// Counts edits of clip, blend-tree and controller structure; an animator that
// sees it move prepares its controller again. Content may be built on a
// loading thread, hence atomic.
inline std::atomic<uint32_t> assetRevision{1};
inline void NoteAssetEdit() { assetRevision.fetch_add(1, std::memory_order_relaxed); }
inline uint32_t AssetRevision() { return assetRevision.load(std::memory_order_relaxed); }
}  // namespace animation_detail

}  // namespace ironshift
