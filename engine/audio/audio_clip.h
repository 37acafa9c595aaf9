#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/describe.h"

namespace ironshift {

// Sampled sound: interleaved 32-bit float PCM, shared by every source that
// plays it. Clips are made by content (loaded or synthesised) and found by name.
class AudioClip {
 public:
  // samples holds frames × channels values, interleaved. Throws
  // std::invalid_argument on a channel count outside 1..8, a frequency outside
  // 1..384000 or a sample count that is not a whole number of frames.
  static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                           std::vector<float> samples);
  // seconds of sound from a function of the time in seconds and the channel.
  static std::shared_ptr<AudioClip> Synthesize(std::string name, float seconds, int channels, int frequency,
                                               const std::function<float(float time, int channel)>& sample);
  // A clip whose samples `make` works out on a worker thread, begun now, so
  // many sounds are made at once and beside the rest of a scene's build. Its
  // length, samples and data wait for the work when first read (a reader
  // whose clip is still queued makes it itself). `make` must be safe to run on
  // another thread. Throws as Create does on a bad channel count or
  // frequency; a sample count that is not a whole number of frames is logged
  // and leaves the clip silent.
  //
  // With a cache key (what names the sound and everything its making takes,
  // such as a seed) and a cache directory set, the samples made are kept
  // there and the next run of the same build of the program reads them back
  // instead of making them again; a file for another key or build, or a
  // damaged one, is never read but made over.
  static std::shared_ptr<AudioClip> CreateInBackground(std::string name, int channels, int frequency,
                                                       std::function<std::vector<float>()> make,
                                                       std::string cacheKey = {});
  // Where clips made in the background are kept between runs (the data
  // directory's cache); empty keeps none.
  static void SetCacheDirectory(const std::string& directory);
  // The most recently made live clip of that name; when there is none, what
  // the library finder makes of the name (null without one).
  static std::shared_ptr<AudioClip> Find(std::string_view name);
  // Where clips not made yet come from: a library that makes its sounds on
  // first request. It may call Create; it is not called with a lock held.
  static void SetLibraryFinder(std::function<std::shared_ptr<AudioClip>(std::string_view)> finder);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Frames, as sources count time.
  int samples() const {
    Await();
    return frames_;
  }
  float length() const {
    Await();
    return static_cast<float>(frames_) / static_cast<float>(frequency_);
  }
  const std::vector<float>& data() const {
    Await();
    return data_;
  }
  float Sample(int frame, int channel) const {
    Await();
    return data_[static_cast<std::size_t>(frame) * channels_ + channel];
  }

 private:
  friend struct ClipWork;
  AudioClip() = default;
  void Await() const {
    if (!ready_.load(std::memory_order_acquire)) Finish();
  }
  // Waits for (or does) the background work.
  void Finish() const;
  std::string name_;
  int channels_ = 1;
  int frequency_ = 44100;
  int frames_ = 0;
  std::vector<float> data_;
  mutable std::atomic<bool> ready_{true};
  std::shared_ptr<struct ClipWork> work_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// A clip field reads as the clip's name and is set by a clip's name.
template <>
struct Reflect<std::shared_ptr<AudioClip>> {
  static Value Get(const void* f);
  static bool Set(void* f, const Value& v, std::string& error);
  static bool Step(void* f, std::string_view name, MemberRef& out, std::string& error);
  static void VisitRefs(void*, const std::function<void(ObjectHandle&)>&) {}
};

// An operation that takes a clip is called with the clip's name.
template <>
struct ArgFrom<std::shared_ptr<AudioClip>> {
  static constexpr ArgKind kind = ArgKind::String;
  static std::optional<std::shared_ptr<AudioClip>> Convert(const Value& v, std::string& error);
};

}  // namespace ironshift
