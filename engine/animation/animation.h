#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/core/component.h"

namespace ironshift {

class AnimatorSystem;
class Transform;

// The legacy animation component: named clips played one at a time on the
// transforms under its object, with no state machine. Advanced in the
// animation stage with the animators.
class Animation : public Behaviour {
 public:
  Animation() = default;
  // A copy holds the same clips and plays nothing yet.
  Animation(const Animation& other);
  ~Animation() override;

  // The clip Play() plays, and that Start plays when playAutomatically is set.
  std::shared_ptr<AnimationClip> clip;
  bool playAutomatically = true;
  float speed = 1.0f;

  // Adds a clip under a name (the clip's own name when none is given); a
  // clip already under that name is replaced.
  void AddClip(std::shared_ptr<AnimationClip> clip, std::string name = {});
  void RemoveClip(std::string_view name);
  std::shared_ptr<AnimationClip> GetClip(std::string_view name) const;
  int GetClipCount() const { return static_cast<int>(clips_.size()); }

  // Plays the default clip, or the clip of that name from its start. A name
  // the component does not hold plays nothing and returns false.
  bool Play();
  bool Play(std::string_view name);
  // Blends from what plays now into the named clip over fadeLength seconds.
  bool CrossFade(std::string_view name, float fadeLength = 0.3f);
  void Stop();

  // A looping clip plays until stopped; another until its end, where it holds its last pose.
  bool isPlaying() const { return playing_ >= 0; }
  bool IsPlaying(std::string_view name) const;
  // Seconds into the playing clip.
  float time() const { return time_; }
  // The name of the playing clip, or empty.
  std::string playingName() const;

  // Advances by deltaTime and poses the bones; the animation stage calls it.
  void Advance(float deltaTime);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  friend class AnimatorSystem;
  struct Entry {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    std::vector<Ref<Transform>> bones;
    uint32_t boundRevision = 0;
  };

  int IndexOf(std::string_view name) const;
  void Bind(Entry& e);
  void Pose(Entry& e, float time, float weight);
  void OpPlay(std::string name);

  std::vector<Entry> clips_;
  int playing_ = -1;
  float time_ = 0.0f;
  int fadingFrom_ = -1;
  float fromTime_ = 0.0f;
  float fadeElapsed_ = 0.0f;
  float fadeLength_ = 0.0f;
  bool justStarted_ = false;
  AnimatorSystem* system_ = nullptr;
};

}  // namespace ironshift
