#include "engine/platform/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>

#include "engine/core/log.h"

namespace ironshift {
namespace {

extern "C" void IgnoreAlsaComplaint(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library writes its complaints (no sound card, no configuration for
// one) straight to the terminal while SDL probes it. They go nowhere instead:
// the game says once, in its log, that sound is off and why.
void QuietAlsa() {
  static const bool done = [] {
    // SDL loads the same library; the handler is the library's, for the process.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaComplaint);
    return true;
  }();
  (void)done;
}

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(AudioMixer& mixer, std::string& error) {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("cannot start the audio system: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice());
  d->mixer_ = &mixer;
  SDL_AudioSpec want{};
  want.freq = mixer.sampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(mixer.channels());
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = d.get();
  SDL_AudioSpec have{};
  // The mixer renders one rate and layout; SDL converts when the output differs.
  d->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->device_ == 0) {
    error = std::string("no audio output: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(d->device_, 0);
  return d;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
  auto* d = static_cast<SdlAudioDevice*>(self);
  const int channels = d->mixer_->channels();
  const int frames = bytes / static_cast<int>(sizeof(float)) / std::max(1, channels);
  d->mixer_->Render(reinterpret_cast<float*>(stream), frames);
}

void SdlAudioDevice::Advance(AudioMixer&, float) {}

void SdlAudioDevice::SetPaused(bool paused) {
  if (paused == paused_ || !device_) return;
  paused_ = paused;
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

bool InstallSdlAudio(AudioSystem& audio) {
  std::string error;
  auto device = SdlAudioDevice::Open(audio.mixer(), error);
  if (!device) {
    Log::InfoF("sound is off: ", error);
    return false;
  }
  audio.SetDevice(std::move(device));
  return true;
}

}  // namespace ironshift
