/*
 * Turns the settings and commands of audio components into calls on the mixer. A source stores its
 * own settings and pushes them under its handle, which reaches its main voice and its one-shots
 * alike; it remembers the id of the main voice only. Play and PlayOneShot bring the audio system
 * into being if needed, while the other calls merely look for it and go without when there is
 * none. AudioListener keeps the global volume and pause, and its most recently enabled instance
 * gives PushSpatial the place to hear from. Startup registration exposes the listener and the
 * mixer's counts by name.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace ironshift {
namespace {

// Read by the SDL device's thread as well as the main thread.
std::atomic<float> gListenerVolume{1.0f};
std::atomic<bool> gListenerPause{false};

// Built on first call, so it does not depend on the order in which globals are initialised.
// Entries stand in the order of enabling, newest last.
std::vector<Ref<AudioListener>>& EnabledListeners() {
  static std::vector<Ref<AudioListener>> listeners;
  return listeners;
}

// Null without an engine or an audio system; it never creates one, so settings can be changed
// before any sound exists.
AudioMixer* MixerIfRunning() {
  AudioSystem* s = AudioSystem::Find();
  return s ? &s->mixer() : nullptr;
}

// Takes its object away once its source has fallen silent.
class OneShotAudio final : public Behaviour {
 public:
  // A listener pause does not trigger this, because the voice stays in the mixer and isPlaying
  // remains true.
  void Update() override {
    auto* source = gameObject()->GetComponent<AudioSource>();
    if (!source || !source->isPlaying()) Destroy(gameObject());
  }
};

// What the player has heard: AudioMixer.heard lists the sounds started since
// the count was last forgotten, and AudioMixer.heard.NAME tells how many times
// the sound NAME was.
struct HeardSounds {};

}  // namespace

// HeardSounds holds no data, so these functions ignore the object pointer and ask the mixer. With
// no mixer the list is empty and the counts are 0.
template <>
struct Reflect<HeardSounds> {
  static Value Get(const void*) {
    Value::Array names;
    if (AudioMixer* m = MixerIfRunning())
      for (const auto& [name, count] : m->Started()) names.emplace_back(name);
    return Value(std::move(names));
  }
  static bool Set(void*, const Value&, std::string& error) {
    error = "what was heard is read only (AudioMixer.ForgetHeard starts the count again)";
    return false;
  }
  // Any name resolves: a sound that has not started gives 0 rather than an error.
  static bool Step(void*, std::string_view name, MemberRef& out, std::string&) {
    AudioMixer* m = MixerIfRunning();
    out = MemberRef::ReadOnlyValue(Value(static_cast<int64_t>(m ? m->Started(name) : 0)));
    return true;
  }
  static void VisitRefs(void*, const std::function<void(ObjectHandle&)>&) {}
};

namespace {

// The constant exists for its initialiser, which registers both globals during static
// initialisation.
const bool kListenerGlobal = [] {
  RegisterGlobal("AudioListener", [](Describer& d) {
    d.Property<float>("volume", [] { return AudioListener::volume(); }, [](float v) { AudioListener::SetVolume(v); });
    d.Property<bool>("pause", [] { return AudioListener::pause(); }, [](bool p) { AudioListener::SetPause(p); });
  });
  RegisterGlobal("AudioMixer", [](Describer& d) {
    static HeardSounds heard;
    d.Field("heard", heard);
    d.Operation("ForgetHeard", [] {
      if (AudioMixer* m = MixerIfRunning()) m->ForgetStarted();
    });
  });
  return true;
}();

}  // namespace

// voice_, paused_ and pendingTime_ are left out and take their defaults; with a shared voice_ the
// copy could stop the original's sound. A new setting has to be added to this list to be copied.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other),
      playOnAwake(other.playOnAwake),
      spatialBlend(other.spatialBlend),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance),
      rolloffMode(other.rolloffMode),
      clip_(other.clip_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      loop_(other.loop_),
      mute_(other.mute_),
      ignoreListenerPause_(other.ignoreListenerPause_) {}

void AudioSource::PushParams() const {
  if (AudioMixer* m = MixerIfRunning()) m->SetOwnerParams(handle(), {volume_, pitch_, loop_, mute_, ignoreListenerPause_});
}

void AudioSource::PushSpatial() const {
  // A new voice begins in the mixer with attenuation 1 and pan 0, which already suits a source
  // with no spatial blend.
  if (spatialBlend <= 0.0f) return;
  AudioMixer* m = MixerIfRunning();
  if (!m) return;
  float attenuation = 1.0f;
  float pan = 0.0f;
  if (AudioListener* listener = AudioListener::current()) {
    const Vector3 to = transform()->position() - listener->transform()->position();
    const float distance = to.magnitude();
    // The lower bound keeps nearest above zero for the division below, and farthest is never less
    // than nearest, as std::clamp requires.
    const float nearest = std::isfinite(minDistance) ? std::max(1e-3f, minDistance) : 1.0f;
    const float farthest = std::isfinite(maxDistance) ? std::max(nearest, maxDistance) : nearest;
    // With nearest 1 and farthest 11, a distance of 6 gives (11 - 6) / 10 = 0.5 in linear mode and
    // 1 / 6 in the other. Equal limits would divide by zero, so linear mode then switches from
    // full to silent at that distance.
    if (rolloffMode == AudioRolloffMode::Linear)
      attenuation = farthest > nearest ? std::clamp((farthest - distance) / (farthest - nearest), 0.0f, 1.0f)
                                       : (distance <= nearest ? 1.0f : 0.0f);
    else
      attenuation = nearest / std::clamp(distance, nearest, farthest);
    // The dot product with the unit direction runs from -1 at the far left to 1 at the far right.
    // A source on top of the listener has no direction and stays centred.
    if (distance > 1e-4f) pan = Vector3::Dot(listener->transform()->right(), to / distance);
  }
  const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  // Moves from unplaced sound to fully placed sound: attenuation 0.2 at blend 0.5 gives 1 - 0.8 *
  // 0.5 = 0.6, and the pan is halved.
  m->SetOwnerSpatial(handle(), 1.0f + (attenuation - 1.0f) * blend, pan * blend);
}

void AudioSource::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position, float volume,
                                  float minDistance) {
  if (!clip) return;
  GameObject* go = GameObject::Create("One shot audio");
  // Inactive during setup, so that OnEnable runs with the clip, volume and position in place;
  // without a clip it would start nothing.
  go->SetActive(false);
  go->transform()->SetPosition(position);
  auto* source = go->AddComponent<AudioSource>();
  source->SetClip(clip);
  source->SetVolume(volume);
  source->spatialBlend = 1.0f;
  source->minDistance = minDistance;
  source->playOnAwake = true;
  go->AddComponent<OneShotAudio>();
  go->SetActive(true);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // Setting the same clip again must not interrupt it.
  if (clip == clip_) return;
  if (voice_ != 0)
    if (AudioMixer* m = MixerIfRunning()) m->Stop(voice_);
  voice_ = 0;
  paused_ = false;
  pendingTime_ = 0.0f;
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  // std::clamp lets NaN through, hence the separate check, which turns non-finite volumes into
  // silence.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  PushParams();
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, 3.0f) : 1.0f;
  PushParams();
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  PushParams();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  PushParams();
}

void AudioSource::SetIgnoreListenerPause(bool ignore) {
  ignoreListenerPause_ = ignore;
  PushParams();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::InfoF("cannot play ", DebugName(), ": it is disabled");
    return;
  }
  AudioMixer& mixer = AudioSystem::Get().mixer();
  if (voice_ != 0) mixer.Stop(voice_);
  voice_ = 0;
  paused_ = false;
  if (!clip_) return;
  // An earlier Pause also held the one-shots; since paused_ is cleared here, they have to be
  // released too.
  mixer.SetOwnerPaused(handle(), false);
  // A time set while stopped becomes the start frame, 0.5 s at 44100 Hz being frame 22050, and is
  // used up by this one start.
  voice_ = mixer.Play(clip_, handle(), {volume_, pitch_, loop_, mute_, ignoreListenerPause_}, false, 1.0f,
                      static_cast<double>(pendingTime_) * clip_->frequency());
  pendingTime_ = 0.0f;
  // From its first sample, not from the next frame's update.
  PushSpatial();
}

void AudioSource::Stop() {
  if (AudioMixer* m = MixerIfRunning()) m->StopOwner(handle(), true);
  voice_ = 0;
  paused_ = false;
  pendingTime_ = 0.0f;
}

void AudioSource::Pause() {
  // Holds the voices that exist now; a one-shot started afterwards begins unpaused.
  if (AudioMixer* m = MixerIfRunning()) m->SetOwnerPaused(handle(), true);
  paused_ = true;
}

void AudioSource::UnPause() {
  if (AudioMixer* m = MixerIfRunning()) m->SetOwnerPaused(handle(), false);
  paused_ = false;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (!clip) return;
  if (!isActiveAndEnabled()) {
    Log::InfoF("cannot play a one-shot on ", DebugName(), ": it is disabled");
    return;
  }
  // The id is not kept, so a one-shot can later be reached only through the owner handle.
  AudioSystem::Get().mixer().Play(std::move(clip), handle(), {volume_, pitch_, false, mute_, ignoreListenerPause_},
                                  true, std::isfinite(volumeScale) ? volumeScale : 0.0f);
  PushSpatial();
}

bool AudioSource::isPlaying() const {
  // voice_ keeps its id after the clip has run out, so the mixer has to be asked whether it still
  // exists.
  if (voice_ == 0 || paused_) return false;
  AudioMixer* m = MixerIfRunning();
  return m && m->IsActive(voice_);
}

float AudioSource::time() const {
  AudioMixer* m = MixerIfRunning();
  const double frames = m && voice_ != 0 ? m->Position(voice_) : -1.0;
  // Once a voice has ended this reports the pending time, which is 0 after Play unless SetTime has
  // been called since.
  if (frames < 0.0 || !clip_) return pendingTime_;
  return static_cast<float>(frames / clip_->frequency());
}

void AudioSource::SetTime(float seconds) {
  const float length = clip_ ? clip_->length() : 0.0f;
  // Without a clip the length is 0 and so is the time. Set the clip first, as SetClip also clears
  // a pending time.
  const float t = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, length) : 0.0f;
  AudioMixer* m = MixerIfRunning();
  if (m && voice_ != 0 && m->IsActive(voice_))
    m->Seek(voice_, static_cast<double>(t) * clip_->frequency());
  else
    pendingTime_ = t;
}

int AudioSource::activeVoiceCount() const {
  AudioMixer* m = MixerIfRunning();
  return m ? m->VoiceCount(handle()) : 0;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Describe(Describer& d) {
  Behaviour::Describe(d);
  // Settings with a setter go through it, so clamping and the push to the mixer also happen here.
  // The plain spatial fields need no push, because PushSpatial reads them afresh each time.
  d.Property("clip", &AudioSource::clip, &AudioSource::SetClip);
  d.Property("volume", &AudioSource::volume, &AudioSource::SetVolume);
  d.Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch);
  d.Property("loop", &AudioSource::loop, &AudioSource::SetLoop);
  d.Property("mute", &AudioSource::mute, &AudioSource::SetMute);
  d.Property("ignoreListenerPause", &AudioSource::ignoreListenerPause, &AudioSource::SetIgnoreListenerPause);
  d.Field("playOnAwake", playOnAwake);
  d.Field("spatialBlend", spatialBlend);
  d.Field("minDistance", minDistance);
  d.Field("maxDistance", maxDistance);
  d.Field("rolloffMode", rolloffMode);
  d.Property("isPlaying", &AudioSource::isPlaying);
  d.Property("time", &AudioSource::time, &AudioSource::SetTime);
  d.Operation("Play", &AudioSource::Play);
  d.Operation("Stop", &AudioSource::Stop);
  d.Operation("Pause", &AudioSource::Pause);
  d.Operation("UnPause", &AudioSource::UnPause);
}

float AudioListener::volume() { return gListenerVolume.load(); }

void AudioListener::SetVolume(float volume) {
  // Only stores the value; AudioSystem::Advance hands it to the mixer.
  gListenerVolume.store(std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f);
}

bool AudioListener::pause() { return gListenerPause.load(); }

void AudioListener::SetPause(bool pause) { gListenerPause.store(pause); }

AudioListener* AudioListener::current() {
  auto& list = EnabledListeners();
  // Drops listeners that no longer exist, then picks the newest; when that one is disabled, the
  // one enabled before it takes over.
  std::erase_if(list, [](const Ref<AudioListener>& r) { return !r; });
  return list.empty() ? nullptr : list.back().get();
}

void AudioListener::OnEnable() { EnabledListeners().push_back(Ref<AudioListener>(this)); }

void AudioListener::OnDisable() {
  std::erase_if(EnabledListeners(), [this](const Ref<AudioListener>& r) { return !r || r.get() == this; });
}

}  // namespace ironshift
