#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_system.h"

namespace ironshift {

// Plays the mixer through the default SDL audio output; the device's own
// thread pulls frames, so Advance has nothing to do.
class SdlAudioDevice final : public AudioDevice {
 public:
  // Null with the reason when there is no audio output.
  static std::unique_ptr<SdlAudioDevice> Open(AudioMixer& mixer, std::string& error);
  ~SdlAudioDevice() override;

  const char* name() const override { return "sdl"; }
  void Advance(AudioMixer& mixer, float unscaledDelta) override;
  // Holds the output (the window went to the background) or lets it go on.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

 private:
  SdlAudioDevice() = default;
  static void Callback(void* self, unsigned char* stream, int bytes);

  AudioMixer* mixer_ = nullptr;
  unsigned device_ = 0;
  bool paused_ = false;
};

// Installs the SDL device on the engine's audio, or keeps the null device and
// logs one line when there is no output. True when the SDL device plays.
bool InstallSdlAudio(AudioSystem& audio);

}  // namespace ironshift
