#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/math/vector3.h"

namespace ironshift {

// How a spatial source fades past its minDistance: as minDistance / distance
// (held from maxDistance on), or in a straight line to silence at maxDistance.
IRONSHIFT_ENUM(AudioRolloffMode, Logarithmic, Linear);

// Plays a clip from its object, and one-shots over it. Settings reach the
// sound that is playing at once, so they are properties.
class AudioSource : public Behaviour {
 public:
  AudioSource() = default;
  // A copy takes the settings, not what is playing.
  AudioSource(const AudioSource& other);

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A new clip stops the old one (one-shots play on).
  void SetClip(std::shared_ptr<AudioClip> clip);
  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);  // clamped to 0..3; 0 holds the sound still
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  bool mute() const { return mute_; }
  void SetMute(bool mute);
  // Plays on while the listener is paused (menu sounds over a paused game).
  bool ignoreListenerPause() const { return ignoreListenerPause_; }
  void SetIgnoreListenerPause(bool ignore);

  // Plays the clip each time the source is enabled.
  bool playOnAwake = true;
  // 0 is heard the same everywhere; 1 is heard from where it is: it fades
  // with distance from the listener (full up to minDistance, then by
  // rolloffMode) and sits to the listener's left or right.
  float spatialBlend = 0.0f;
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

  // The clip once, heard from a point in the world, on a source of its own
  // that goes when the clip ends: what is left of an explosion outlives what
  // exploded. minDistance sets how far it carries at full strength.
  static void PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position, float volume = 1.0f,
                              float minDistance = 5.0f);

  // Starts the clip from the beginning (or from the time set while stopped).
  void Play();
  // Stops the clip and the one-shots.
  void Stop();
  void Pause();
  void UnPause();
  // The clip once over whatever plays; one-shots overlap and are not cut
  // when the source's clip restarts or changes.
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

  // The source's clip is playing (not paused, not ended). A paused listener
  // holds the sound but it still counts as playing.
  bool isPlaying() const;
  // Seconds into the clip.
  float time() const;
  void SetTime(float seconds);
  // The clip and the one-shots still sounding.
  int activeVoiceCount() const;

  void OnEnable() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  friend class AudioSystem;
  void PushParams() const;
  // Distance fall-off and pan as heard by the current listener now.
  void PushSpatial() const;

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool ignoreListenerPause_ = false;
  uint32_t voice_ = 0;
  bool paused_ = false;
  float pendingTime_ = 0.0f;
};

// The ears of the scene, usually on the main camera. The master volume and
// the pause are global, as every source is heard through them.
class AudioListener : public Behaviour {
 public:
  static float volume();
  static void SetVolume(float volume);  // clamped to 0..1
  // Holds every sound (but those that ignore it) where it is.
  static bool pause();
  static void SetPause(bool pause);

  // The enabled listener spatial sources are heard from; null when none.
  static AudioListener* current();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace ironshift
