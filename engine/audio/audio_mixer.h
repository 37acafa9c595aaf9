#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"

namespace ironshift {

// How one voice is heard; sources push these whenever a setting changes.
struct VoiceParams {
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  bool ignoreListenerPause = false;
};

// A voice as tests and the debug overlay see it.
struct VoiceInfo {
  uint32_t id = 0;
  ObjectHandle owner;
  std::string clipName;
  double position = 0.0;  // frames into the clip
  float time = 0.0f;      // seconds into the clip
  bool oneShot = false;
  bool loop = false;
  bool paused = false;
  float gain = 0.0f;      // volume × scale × spatial attenuation, before the master volume
};

// Our mixer: voices that play clips, summed into interleaved float frames at
// the output rate. A device pulls frames from it (the null device headless, the
// SDL device from its own thread windowed), so every call takes the lock.
class AudioMixer {
 public:
  explicit AudioMixer(int sampleRate = 48000, int channels = 2);

  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

  // A new voice at startFrame of the clip; 0 when there is no clip. scale
  // multiplies the volume (a one-shot's volume scale).
  uint32_t Play(std::shared_ptr<const AudioClip> clip, ObjectHandle owner, const VoiceParams& params, bool oneShot,
                float scale = 1.0f, double startFrame = 0.0);
  void Stop(uint32_t voice);
  void StopOwner(ObjectHandle owner, bool oneShotsToo);
  void SetPaused(uint32_t voice, bool paused);
  void SetOwnerPaused(ObjectHandle owner, bool paused);
  // The owner's settings reach its main voice and its one-shots.
  void SetOwnerParams(ObjectHandle owner, const VoiceParams& params);
  // Distance attenuation and left-right balance (-1 left .. 1 right) of the owner's voices.
  void SetOwnerSpatial(ObjectHandle owner, float attenuation, float pan);
  void Seek(uint32_t voice, double frame);

  bool IsActive(uint32_t voice) const;
  // Frames into the clip; negative when the voice has ended.
  double Position(uint32_t voice) const;
  int VoiceCount(ObjectHandle owner) const;
  int voiceCount() const;
  std::vector<VoiceInfo> Voices() const;

  // How many voices of each clip have started with something to hear (not
  // muted, above zero volume) since the count was last forgotten: what a
  // player has heard of the game, by sound.
  std::map<std::string, int, std::less<>> Started() const;
  int Started(std::string_view clipName) const;
  void ForgetStarted();

  // The listener's master volume (0..1) and pause, applied in Render.
  void SetMaster(float volume, bool paused);
  // Drops voices whose owner has been destroyed.
  void DropOrphans();

  // Mixes the next frames into out (frames × channels values, overwritten),
  // moving every playing voice on; a voice that reaches its clip's end and
  // does not loop is gone afterwards.
  void Render(float* out, int frames);

 private:
  struct Voice {
    uint32_t id = 0;
    std::shared_ptr<const AudioClip> clip;
    ObjectHandle owner;
    VoiceParams params;
    float scale = 1.0f;
    float attenuation = 1.0f;
    float pan = 0.0f;
    double position = 0.0;
    bool oneShot = false;
    bool paused = false;
  };
  Voice* FindLocked(uint32_t voice);
  const Voice* FindLocked(uint32_t voice) const;

  const int sampleRate_;
  const int channels_;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  std::map<std::string, int, std::less<>> started_;
  uint32_t nextId_ = 1;
  float masterVolume_ = 1.0f;
  bool masterPaused_ = false;
};

}  // namespace ironshift
