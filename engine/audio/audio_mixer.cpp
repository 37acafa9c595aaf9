/*
 * Keeps a list of playing voices and sums them into the buffer a caller passes to Render. The
 * control calls change voices under one mutex and Render holds the same mutex while it mixes, so a
 * change is heard from the next Render on. A voice is reached by its id, or together with others
 * through its owner. Id 0 means no voice: Render gives it to voices that have finished and then
 * sweeps them out. Positions count clip frames as fractional doubles, which lets clips of
 * different rates and pitches share one output.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ironshift {

AudioMixer::AudioMixer(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {
  if (sampleRate < 1 || channels < 1 || channels > 8)
    throw std::invalid_argument("audio mixer: bad output format");
}

// The caller must already hold mutex_, which is not recursive, and may use the pointer only until
// the lock is released or voices_ changes.
AudioMixer::Voice* AudioMixer::FindLocked(uint32_t voice) {
  for (Voice& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

const AudioMixer::Voice* AudioMixer::FindLocked(uint32_t voice) const {
  for (const Voice& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

uint32_t AudioMixer::Play(std::shared_ptr<const AudioClip> clip, ObjectHandle owner, const VoiceParams& params,
                          bool oneShot, float scale, double startFrame) {
  if (!clip || clip->samples() == 0) return 0;
  std::lock_guard lock(mutex_);
  Voice v;
  v.id = nextId_++;
  // After 4294967295 the counter wraps to 0, which is skipped because callers read 0 as failure
  // and Render would sweep such a voice out.
  if (nextId_ == 0) nextId_ = 1;
  v.clip = std::move(clip);
  v.owner = owner;
  v.params = params;
  v.scale = std::max(0.0f, scale);
  v.oneShot = oneShot;
  // Reads the length through v.clip because the parameter has been moved from. A start past the
  // end lands on the last frame: 250 in a clip of 100 frames becomes 99.
  v.position = std::clamp(startFrame, 0.0, static_cast<double>(v.clip->samples() - 1));
  // Distance and master volume play no part in this count, so a voice that starts out of earshot
  // is still counted.
  if (!params.mute && params.volume * v.scale > 0.0f) ++started_[v.clip->name()];
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioMixer::Stop(uint32_t voice) {
  std::lock_guard lock(mutex_);
  // An id that has ended, or 0, matches nothing, so stopping twice does no harm.
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopOwner(ObjectHandle owner, bool oneShotsToo) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.owner == owner && (oneShotsToo || !v.oneShot); });
}

void AudioMixer::SetPaused(uint32_t voice, bool paused) {
  std::lock_guard lock(mutex_);
  if (Voice* v = FindLocked(voice)) v->paused = paused;
}

void AudioMixer::SetOwnerPaused(ObjectHandle owner, bool paused) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.owner == owner) v.paused = paused;
}

void AudioMixer::SetOwnerParams(ObjectHandle owner, const VoiceParams& params) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (!(v.owner == owner)) continue;
    // One-shots never take the owner's loop setting; with it they would repeat and not end by
    // themselves.
    const bool loop = v.oneShot ? false : params.loop;
    v.params = params;
    v.params.loop = loop;
  }
}

void AudioMixer::SetOwnerSpatial(ObjectHandle owner, float attenuation, float pan) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (!(v.owner == owner)) continue;
    v.attenuation = std::clamp(attenuation, 0.0f, 1.0f);
    v.pan = std::clamp(pan, -1.0f, 1.0f);
  }
}

void AudioMixer::Seek(uint32_t voice, double frame) {
  std::lock_guard lock(mutex_);
  // Stopping at the last frame keeps Render's sample index inside the clip's buffer.
  if (Voice* v = FindLocked(voice)) v->position = std::clamp(frame, 0.0, static_cast<double>(v->clip->samples() - 1));
}

bool AudioMixer::IsActive(uint32_t voice) const {
  std::lock_guard lock(mutex_);
  return FindLocked(voice) != nullptr;
}

double AudioMixer::Position(uint32_t voice) const {
  std::lock_guard lock(mutex_);
  const Voice* v = FindLocked(voice);
  return v ? v->position : -1.0;
}

int AudioMixer::VoiceCount(ObjectHandle owner) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.owner == owner; }));
}

int AudioMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

std::map<std::string, int, std::less<>> AudioMixer::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int AudioMixer::Started(std::string_view clipName) const {
  std::lock_guard lock(mutex_);
  auto it = started_.find(clipName);
  return it == started_.end() ? 0 : it->second;
}

void AudioMixer::ForgetStarted() {
  std::lock_guard lock(mutex_);
  started_.clear();
}

std::vector<VoiceInfo> AudioMixer::Voices() const {
  std::lock_guard lock(mutex_);
  std::vector<VoiceInfo> out;
  out.reserve(voices_.size());
  for (const Voice& v : voices_) {
    VoiceInfo info;
    info.id = v.id;
    info.owner = v.owner;
    info.clipName = v.clip->name();
    info.position = v.position;
    // Position is in clip frames, so the clip's own rate converts it whatever the pitch: 22050
    // frames at 44100 Hz is 0.5 s.
    info.time = static_cast<float>(v.position / v.clip->frequency());
    info.oneShot = v.oneShot;
    info.loop = v.params.loop;
    info.paused = v.paused;
    info.gain = v.params.mute ? 0.0f : v.params.volume * v.scale * v.attenuation;
    out.push_back(std::move(info));
  }
  return out;
}

void AudioMixer::SetMaster(float volume, bool paused) {
  std::lock_guard lock(mutex_);
  masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
  masterPaused_ = paused;
}

void AudioMixer::DropOrphans() {
  std::lock_guard lock(mutex_);
  // Voices whose owner handle has slot 0 are kept, as they have no object to outlive.
  std::erase_if(voices_, [](const Voice& v) { return v.owner.slot != 0 && v.owner.Resolve() == nullptr; });
}

void AudioMixer::Render(float* out, int frames) {
  if (frames <= 0) return;
  // Voices add to what is in the buffer, so it must start at zero; with nothing playing this is
  // the silence the caller gets.
  std::fill(out, out + static_cast<std::size_t>(frames) * channels_, 0.0f);
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    // A skipped voice keeps its position and resumes there. ignoreListenerPause overrides only the
    // master pause, not the voice's own.
    if (v.paused || (masterPaused_ && !v.params.ignoreListenerPause)) continue;
    const AudioClip& clip = *v.clip;
    const int clipFrames = clip.samples();
    const int clipChannels = clip.channels();
    if (clipFrames <= 0) {
      // A clip with no sound in it (one whose making failed) has nothing to play.
      v.id = 0;
      continue;
    }
    // Clip frames to advance per output frame: a 24000 Hz clip into 48000 Hz output steps 0.5 at
    // pitch 1 and 1.0 at pitch 2. Pitch 0 repeats the same position.
    const double step = static_cast<double>(clip.frequency()) / sampleRate_ * std::max(0.0f, v.params.pitch);
    const float gain = v.params.mute ? 0.0f : v.params.volume * v.scale * v.attenuation * masterVolume_;
    // The near ear hears the sound whole; the far one, shaded by the head,
    // keeps part of it even for a sound straight to the side.
    constexpr float kFarSide = 0.3f;
    // Pan 0.5 gives left 1 - 0.7 * 0.5 = 0.65 and leaves right at 1; pan 1 brings left down to
    // 0.3.
    const float left = v.pan > 0.0f ? 1.0f - (1.0f - kFarSide) * v.pan : 1.0f;
    const float right = v.pan < 0.0f ? 1.0f + (1.0f - kFarSide) * v.pan : 1.0f;
    // Ends or wraps just as the mixed path does, so a muted voice finishes on time. In a clip of
    // 100 frames, position 90 plus 30 becomes 20 when looping and otherwise ends the voice.
    if (gain <= 0.0f) {
      // Out of earshot: the voice moves on without being mixed.
      v.position += step * frames;
      if (v.position >= clipFrames) {
        if (v.params.loop)
          v.position = std::fmod(v.position, static_cast<double>(clipFrames));
        else
          v.id = 0;
      }
      continue;
    }
    // The clip's samples are read straight from its buffer (made by now).
    const float* data = clip.data().data();
    const auto at = [data, clipChannels](int frame, int channel) {
      return data[static_cast<std::size_t>(frame) * clipChannels + channel];
    };
    bool ended = false;
    for (int f = 0; f < frames && !ended; ++f) {
      const int i = static_cast<int>(v.position);
      const float frac = static_cast<float>(v.position - i);
      // The frame to blend towards. At the last frame a loop blends into frame 0, while other
      // clips reuse the last frame rather than read past the buffer.
      const int next = i + 1 < clipFrames ? i + 1 : (v.params.loop ? 0 : i);
      float* frame = out + static_cast<std::size_t>(f) * channels_;
      if (clipChannels == 1 && channels_ == 2) {
        // The common case, a mono sound to two speakers.
        const float s = at(i, 0) + (at(next, 0) - at(i, 0)) * frac;
        frame[0] += s * gain * left;
        frame[1] += s * gain * right;
      } else if (clipChannels == 2 && channels_ == 2) {
        const float s0 = at(i, 0) + (at(next, 0) - at(i, 0)) * frac;
        const float s1 = at(i, 1) + (at(next, 1) - at(i, 1)) * frac;
        frame[0] += s0 * gain * left;
        frame[1] += s1 * gain * right;
      } else {
        // Other layouts: a mono clip feeds every output channel, mono output takes the average of
        // the clip's channels, and otherwise clip channels repeat, so output channel 2 of a stereo
        // clip reads channel 0. Only the first two outputs are panned.
        for (int c = 0; c < channels_; ++c) {
          float s;
          if (clipChannels == 1) {
            s = at(i, 0) + (at(next, 0) - at(i, 0)) * frac;
          } else if (channels_ == 1) {
            s = 0.0f;
            for (int k = 0; k < clipChannels; ++k) s += at(i, k) + (at(next, k) - at(i, k)) * frac;
            s /= static_cast<float>(clipChannels);
          } else {
            const int k = c % clipChannels;
            s = at(i, k) + (at(next, k) - at(i, k)) * frac;
          }
          const float side = channels_ >= 2 ? (c == 0 ? left : (c == 1 ? right : 1.0f)) : 1.0f;
          frame[c] += s * gain * side;
        }
      }
      v.position += step;
      if (v.position >= clipFrames) {
        if (v.params.loop) {
          // One step can be longer than a short clip, so a single subtraction might not be enough:
          // 12.5 in a clip of 5 frames wraps to 2.5.
          v.position = std::fmod(v.position, static_cast<double>(clipFrames));
        } else {
          ended = true;
        }
      }
    }
    if (ended) v.id = 0;
  }
  // Finished voices are erased after the loop, since erasing within it would invalidate the
  // iteration.
  std::erase_if(voices_, [](const Voice& v) { return v.id == 0; });
  // Limits the sum rather than each voice, so 0.8 and 0.8 give 1.0 while 0.8 and -0.5 still give
  // 0.3.
  for (std::size_t i = 0, n = static_cast<std::size_t>(frames) * channels_; i < n; ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace ironshift
