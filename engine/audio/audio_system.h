#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/engine.h"

namespace ironshift {

// Where the mixed frames go. The null device of headless runs pulls as many
// frames as the frame's unscaled time covers and drops them, so playback moves
// on exactly as it would be heard; the SDL device pulls from its own thread.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* name() const = 0;
  // Called once a frame on the main thread.
  virtual void Advance(AudioMixer& mixer, float unscaledDelta) = 0;
};

class NullAudioDevice final : public AudioDevice {
 public:
  const char* name() const override { return "null"; }
  void Advance(AudioMixer& mixer, float unscaledDelta) override;

  int64_t framesRendered = 0;
  // The loudest sample of the last advance, so tests can tell sound from silence.
  float lastPeak = 0.0f;

 private:
  double pending_ = 0.0;
  std::vector<float> buffer_;
};

// Drives the mixer: hands it the listener's volume and pause, keeps spatial
// sources' attenuation current, drops voices of destroyed sources and lets the
// device pull frames, once a frame in the advance stage.
class AudioSystem : public EngineSystem {
 public:
  AudioSystem();
  ~AudioSystem() override;

  // The running engine's audio, added on first use.
  static AudioSystem& Get();
  static AudioSystem* Find();

  AudioMixer& mixer() { return mixer_; }
  AudioDevice& device() { return *device_; }
  void SetDevice(std::unique_ptr<AudioDevice> device);

  void OnAdvance() override;
  // One advance by the given unscaled time; OnAdvance passes the frame's.
  void Advance(float unscaledDelta);

 private:
  void UpdateSpatial();

  AudioMixer mixer_;
  std::unique_ptr<AudioDevice> device_;
};

}  // namespace ironshift
