/*
 * Plays named clips on a transform hierarchy, one at a time or fading from one to the next. Play
 * and CrossFade only set indices and clocks; Advance then moves time on, has Pose write the curves
 * to the bones, and sends the clip's events. The current and the outgoing clip are kept as indices
 * into clips_, with -1 for none, so changes to that list must keep them valid. The component is
 * registered with the AnimatorSystem only while enabled.
 */
#include "engine/animation/animation.h"

#include <cmath>

#include "engine/animation/animation_events.h"
#include "engine/animation/animation_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"

namespace ironshift {

// Bones are left unbound and the revision at 0, because the source's bones belong to its own
// hierarchy; the copy finds its own at its first pose. Playback isn't carried over.
Animation::Animation(const Animation& other)
    : Behaviour(other), clip(other.clip), playAutomatically(other.playAutomatically), speed(other.speed) {
  for (const Entry& e : other.clips_) clips_.push_back({e.name, e.clip, {}, 0});
}

Animation::~Animation() {
  // Covers destruction without a prior OnDisable, so the system keeps no dangling pointer.
  if (system_) system_->Remove(this);
}

void Animation::AddClip(std::shared_ptr<AnimationClip> c, std::string name) {
  if (!c) return;
  if (name.empty()) name = c->name;
  if (const int i = IndexOf(name); i >= 0) {
    // The clock belongs to the old clip and would mean nothing in the new one.
    if (playing_ == i) Stop();
    clips_[static_cast<std::size_t>(i)] = {std::move(name), std::move(c), {}, 0};
    return;
  }
  clips_.push_back({std::move(name), std::move(c), {}, 0});
}

void Animation::RemoveClip(std::string_view name) {
  const int i = IndexOf(name);
  if (i < 0) return;
  // Erasing shifts the entries behind it, which would leave playing_ and fadingFrom_ pointing at
  // other clips. So playback stops even when another clip is removed.
  Stop();
  clips_.erase(clips_.begin() + i);
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : clips_[static_cast<std::size_t>(i)].clip;
}

int Animation::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Animation::Play() {
  if (!clip) return false;
  // Compares the clip itself, not its name, as it may have been added under another one. If it
  // isn't listed it is added first.
  for (std::size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].clip == clip) return Play(clips_[i].name);
  AddClip(clip);
  return Play(clip->name);
}

bool Animation::Play(std::string_view name) {
  const int i = IndexOf(name);
  if (i < 0) {
    Log::InfoF("Animation on '", gameObject() ? gameObject()->name : std::string("?"), "': no clip '", name,
               "' to play");
    return false;
  }
  // Starts from 0 even if this clip is already playing, and drops a running fade. justStarted_
  // lets an event at time 0 fire on the first step.
  playing_ = i;
  time_ = 0.0f;
  fadingFrom_ = -1;
  justStarted_ = true;
  return true;
}

bool Animation::CrossFade(std::string_view name, float fadeLength) {
  // Saved first, because Play overwrites both. Fading to the clip already playing is just a
  // restart.
  const int from = playing_;
  const float fromTime = time_;
  if (!Play(name)) return false;
  if (from >= 0 && from != playing_ && fadeLength > 0.0f) {
    fadingFrom_ = from;
    fromTime_ = fromTime;
    fadeElapsed_ = 0.0f;
    fadeLength_ = fadeLength;
  }
  return true;
}

void Animation::Stop() {
  playing_ = -1;
  fadingFrom_ = -1;
  time_ = 0.0f;
}

bool Animation::IsPlaying(std::string_view name) const {
  return playing_ >= 0 && clips_[static_cast<std::size_t>(playing_)].name == name;
}

std::string Animation::playingName() const {
  return playing_ >= 0 ? clips_[static_cast<std::size_t>(playing_)].name : std::string();
}

void Animation::Bind(Entry& e) {
  const uint32_t revision = animation_detail::AssetRevision();
  // Bones are looked up again only when the assets' revision or the bone count has changed.
  if (e.boundRevision == revision && e.bones.size() == e.clip->bones().size()) return;
  e.boundRevision = revision;
  e.bones.clear();
  Transform* root = transform();
  for (const BoneCurves& curves : e.clip->bones()) {
    Transform* t = nullptr;
    // An empty name means this object itself, a name with a slash is a path from here, and a plain
    // name is searched for in the whole tree below. Children are stacked in reverse so that the
    // first child is visited first.
    if (curves.bone.empty())
      t = root;
    else if (curves.bone.find('/') != std::string::npos)
      t = root->Find(curves.bone);
    else {
      // Depth first, the first transform of that name.
      std::vector<Transform*> open(root->children().rbegin(), root->children().rend());
      while (!open.empty() && !t) {
        Transform* c = open.back();
        open.pop_back();
        if (c->gameObject()->name == curves.bone) t = c;
        open.insert(open.end(), c->children().rbegin(), c->children().rend());
      }
    }
    // Added even when null, so that bones stays in step with the clip's curves; Pose skips the
    // gaps.
    e.bones.emplace_back(t);
  }
}

// Samples the clip at time onto the bones, blended over what they hold by weight.
void Animation::Pose(Entry& e, float time, float weight) {
  Bind(e);
  const AnimationClip& c = *e.clip;
  const float length = c.length();
  const float t = c.loop ? Mathf::Repeat(time, length) : Mathf::Clamp(time, 0.0f, length);
  std::size_t i = 0;
  for (const BoneCurves& curves : c.bones()) {
    Transform* bone = e.bones[i++].get();
    if (!bone) continue;
    // A part without keys is left as it stands, so a clip that only rotates doesn't disturb
    // position or scale.
    if (!curves.position.empty())
      bone->SetLocalPosition(Vector3::Lerp(bone->localPosition(), curves.position.Evaluate(t), weight));
    if (!curves.rotation.empty())
      bone->SetLocalRotation(Quaternion::Lerp(bone->localRotation(), curves.rotation.Evaluate(t), weight));
    if (!curves.scale.empty())
      bone->SetLocalScale(Vector3::Lerp(bone->localScale(), curves.scale.Evaluate(t), weight));
  }
}

void Animation::Advance(float deltaTime) {
  if (playing_ < 0) return;
  const int index = playing_;
  // Held by value: an event may replace the clips.
  const std::shared_ptr<AnimationClip> c = clips_[static_cast<std::size_t>(index)].clip;
  const float before = time_;
  const bool inclusive = justStarted_;
  justStarted_ = false;
  time_ += deltaTime * speed;
  const float length = c->length();

  if (fadingFrom_ >= 0) {
    fadeElapsed_ += deltaTime;
    fromTime_ += deltaTime * speed;
    // The outgoing pose is written in full, then the new one is blended over it. 0.1 seconds into
    // a fade of 0.4, the new clip weighs 0.25.
    Pose(clips_[static_cast<std::size_t>(fadingFrom_)], fromTime_, 1.0f);
    const float w = Mathf::Clamp01(fadeElapsed_ / fadeLength_);
    Pose(clips_[static_cast<std::size_t>(index)], time_, w);
    if (w >= 1.0f) fadingFrom_ = -1;
  } else {
    Pose(clips_[static_cast<std::size_t>(index)], time_, 1.0f);
  }

  const bool ended = !c->loop && time_ >= length;
  // Cleared before the events go out, so a Play called from an event isn't undone here.
  if (ended) {
    playing_ = -1;
    fadingFrom_ = -1;
  }
  // No events are sent while paused or running backwards.
  if (deltaTime * speed > 0.0f) {
    for (const AnimationEvent& e : c->events()) {
      bool fires;
      if (c->loop)
        fires = std::floor((time_ - e.time) / length) > std::floor((before - e.time) / length) ||
                (inclusive && before == e.time);
      else
        fires = (before < e.time || (inclusive && before == e.time)) && e.time <= time_;
      if (fires) animation_detail::SendAnimationEvent(*gameObject(), e);
    }
  }
}

void Animation::Start() {
  // A clip started before Start is left running.
  if (playAutomatically && clip && playing_ < 0) Play();
}

void Animation::OnEnable() {
  if (!Engine::Exists()) return;
  system_ = &AnimatorSystem::Get();
  system_->Add(this);
}

void Animation::OnDisable() {
  if (system_) system_->Remove(this);
  system_ = nullptr;
}

void Animation::OpPlay(std::string name) { Play(std::string_view(name)); }

void Animation::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("clip", clip);
  d.Field("playAutomatically", playAutomatically);
  d.Field("speed", speed);
  if (d.Wants("isPlaying")) d.Property<bool>("isPlaying", [this] { return isPlaying(); });
  if (d.Wants("playing")) d.Property<std::string>("playing", [this] { return playingName(); });
  d.Operation("Play", &Animation::OpPlay);
  d.Operation("Stop", &Animation::Stop);
}

}  // namespace ironshift
