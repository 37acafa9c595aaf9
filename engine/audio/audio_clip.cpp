#include "engine/audio/audio_clip.h"

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace ironshift {
namespace {

// Content makes and finds clips on the main thread and while scenes are
// built on a worker, so the registry is locked.
std::unordered_map<std::string, std::vector<std::weak_ptr<AudioClip>>>& Registry() {
  static std::unordered_map<std::string, std::vector<std::weak_ptr<AudioClip>>> registry;
  return registry;
}
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::function<std::shared_ptr<AudioClip>(std::string_view)>& LibraryFinder() {
  static std::function<std::shared_ptr<AudioClip>(std::string_view)> finder;
  return finder;
}

std::shared_ptr<AudioClip> FindLive(std::string_view name) {
  std::lock_guard guard(RegistryLock());
  auto it = Registry().find(std::string(name));
  if (it == Registry().end()) return nullptr;
  for (auto w = it->second.rbegin(); w != it->second.rend(); ++w)
    if (auto clip = w->lock()) return clip;
  return nullptr;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples) {
  if (channels < 1 || channels > 8)
    throw std::invalid_argument("audio clip '" + name + "': " + std::to_string(channels) +
                                " channels, expected 1 to 8");
  if (frequency < 1 || frequency > 384000)
    throw std::invalid_argument("audio clip '" + name + "': frequency " + std::to_string(frequency) +
                                " Hz, expected 1 to 384000");
  if (samples.size() % static_cast<std::size_t>(channels) != 0)
    throw std::invalid_argument("audio clip '" + name + "': " + std::to_string(samples.size()) +
                                " samples is not a whole number of " + std::to_string(channels) + "-channel frames");
  if (samples.size() / channels > static_cast<std::size_t>(INT32_MAX))
    throw std::invalid_argument("audio clip '" + name + "' is too long");
  // A NaN or infinity would poison every mix it takes part in.
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0.0f;
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->frequency_ = frequency;
  clip->frames_ = static_cast<int>(samples.size() / channels);
  clip->data_ = std::move(samples);
  std::lock_guard guard(RegistryLock());
  auto& list = Registry()[clip->name_];
  std::erase_if(list, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
  list.push_back(clip);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Synthesize(std::string name, float seconds, int channels, int frequency,
                                                 const std::function<float(float, int)>& sample) {
  if (!(seconds >= 0.0f) || seconds > 3600.0f)
    throw std::invalid_argument("audio clip '" + name + "': length " + std::to_string(seconds) +
                                " s, expected 0 to 3600");
  if (channels < 1 || channels > 8 || frequency < 1 || frequency > 384000)
    return Create(std::move(name), channels, frequency, {});  // throws the clear message
  const auto frames = static_cast<std::size_t>(std::llround(static_cast<double>(seconds) * frequency));
  std::vector<float> data(frames * channels);
  for (std::size_t f = 0; f < frames; ++f) {
    const float t = static_cast<float>(static_cast<double>(f) / frequency);
    for (int c = 0; c < channels; ++c) data[f * channels + c] = sample(t, c);
  }
  return Create(std::move(name), channels, frequency, std::move(data));
}

std::shared_ptr<AudioClip> AudioClip::Find(std::string_view name) {
  if (auto clip = FindLive(name)) return clip;
  std::function<std::shared_ptr<AudioClip>(std::string_view)> finder;
  {
    std::lock_guard guard(RegistryLock());
    finder = LibraryFinder();
  }
  return finder ? finder(name) : nullptr;
}

void AudioClip::SetLibraryFinder(std::function<std::shared_ptr<AudioClip>(std::string_view)> finder) {
  std::lock_guard guard(RegistryLock());
  LibraryFinder() = std::move(finder);
}

Value Reflect<std::shared_ptr<AudioClip>>::Get(const void* f) {
  const auto& clip = *static_cast<const std::shared_ptr<AudioClip>*>(f);
  return clip ? Value(clip->name()) : Value();
}

bool Reflect<std::shared_ptr<AudioClip>>::Set(void* f, const Value& v, std::string& error) {
  auto& clip = *static_cast<std::shared_ptr<AudioClip>*>(f);
  if (v.IsNull()) return clip.reset(), true;
  auto name = v.AsString();
  if (!name) return error = "expected an audio clip's name or null, got " + v.ToJson(), false;
  auto found = AudioClip::Find(*name);
  if (!found) return error = "no audio clip named " + v.ToJson(), false;
  clip = std::move(found);
  return true;
}

bool Reflect<std::shared_ptr<AudioClip>>::Step(void* f, std::string_view name, MemberRef& out,
                                                std::string& error) {
  const auto& clip = *static_cast<const std::shared_ptr<AudioClip>*>(f);
  if (!clip) return error = "empty audio clip", false;
  if (name == "name") return out = MemberRef::ReadOnlyValue(Value(clip->name())), true;
  if (name == "length") return out = MemberRef::ReadOnlyValue(Value(clip->length())), true;
  if (name == "channels") return out = MemberRef::ReadOnlyValue(Value(clip->channels())), true;
  if (name == "frequency") return out = MemberRef::ReadOnlyValue(Value(clip->frequency())), true;
  if (name == "samples") return out = MemberRef::ReadOnlyValue(Value(clip->samples())), true;
  return error = "an audio clip has no " + std::string(name), false;
}

std::optional<std::shared_ptr<AudioClip>> ArgFrom<std::shared_ptr<AudioClip>>::Convert(const Value& v,
                                                                                       std::string& error) {
  std::shared_ptr<AudioClip> clip;
  if (!Reflect<std::shared_ptr<AudioClip>>::Set(&clip, v, error)) return std::nullopt;
  return clip;
}

}  // namespace ironshift
