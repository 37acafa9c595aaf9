/*
 * Moves audio on once per engine advance. AudioSystem refreshes the mixer's voices, master
 * settings and spatial values, then lets its device pull frames; the null device renders them into
 * a scratch buffer and keeps only a count and the peak.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/transform.h"

namespace ironshift {

void NullAudioDevice::Advance(AudioMixer& mixer, float unscaledDelta) {
  pending_ += static_cast<double>(std::max(0.0f, unscaledDelta)) * mixer.sampleRate();
  auto frames = static_cast<int64_t>(pending_);
  // Carries the fraction of a frame over, so rounding does not build up: 0.0101 s at 48000 Hz is
  // 484.8 frames, of which 484 are rendered now.
  pending_ -= static_cast<double>(frames);
  constexpr int kChunk = 1024;
  buffer_.resize(static_cast<std::size_t>(kChunk) * mixer.channels());
  lastPeak = 0.0f;
  while (frames > 0) {
    const int n = static_cast<int>(std::min<int64_t>(frames, kChunk));
    mixer.Render(buffer_.data(), n);
    for (int i = 0; i < n * mixer.channels(); ++i) lastPeak = std::max(lastPeak, std::fabs(buffer_[i]));
    frames -= n;
    framesRendered += n;
  }
}

AudioSystem::AudioSystem() : device_(std::make_unique<NullAudioDevice>()) {}
AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::Get() { return Engine::Current().GetOrAddSystem<AudioSystem>(); }

AudioSystem* AudioSystem::Find() { return Engine::Exists() ? Engine::Current().GetSystem<AudioSystem>() : nullptr; }

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
  device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
}

void AudioSystem::OnAdvance() { Advance(Time::unscaledDeltaTime); }

void AudioSystem::Advance(float unscaledDelta) {
  // The device comes last so that the frames it pulls use this frame's state.
  mixer_.DropOrphans();
  mixer_.SetMaster(AudioListener::volume(), AudioListener::pause());
  UpdateSpatial();
  device_->Advance(mixer_, unscaledDelta);
}

void AudioSystem::UpdateSpatial() {
  std::vector<ObjectHandle> seen;
  for (const VoiceInfo& v : mixer_.Voices()) {
    // PushSpatial reaches all voices of an owner, so once per owner is enough.
    if (std::find(seen.begin(), seen.end(), v.owner) != seen.end()) continue;
    seen.push_back(v.owner);
    if (auto* source = dynamic_cast<AudioSource*>(v.owner.Resolve())) source->PushSpatial();
  }
}

}  // namespace ironshift
