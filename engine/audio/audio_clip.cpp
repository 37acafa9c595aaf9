/*
 * Makes clips of sampled sound, registers them by name and can fill them on background threads.
 * Create checks and registers a clip; Synthesize and CreateInBackground go through it, the latter
 * with no samples yet. The deferred making sits in a ClipWork, run once by whichever comes first,
 * a pool thread or a reader calling Finish, and published through the clip's ready_ flag. Given a
 * key and a cache directory, that making tries a kept file before the real work. The reflection
 * code at the end turns names into clips through Find.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "engine/core/cache_file.h"
#include "engine/core/log.h"

namespace ironshift {
namespace {

// Content makes and finds clips on the main thread and while scenes are
// built on a worker, so the registry is locked.
std::unordered_map<std::string, std::vector<std::weak_ptr<AudioClip>>>& Registry() {
  // The registry holds weak pointers, so it keeps no clip alive. One name may have several clips,
  // listed in the order they were made.
  static std::unordered_map<std::string, std::vector<std::weak_ptr<AudioClip>>> registry;
  return registry;
}
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
// Guarded by RegistryLock, like the registry itself.
std::function<std::shared_ptr<AudioClip>(std::string_view)>& LibraryFinder() {
  static std::function<std::shared_ptr<AudioClip>(std::string_view)> finder;
  return finder;
}

std::shared_ptr<AudioClip> FindLive(std::string_view name) {
  std::lock_guard guard(RegistryLock());
  auto it = Registry().find(std::string(name));
  if (it == Registry().end()) return nullptr;
  // Create appends, so walking backwards finds the newest first: with A, B and C under one name
  // and C already gone, B is returned.
  for (auto w = it->second.rbegin(); w != it->second.rend(); ++w)
    if (auto clip = w->lock()) return clip;
  return nullptr;
}

}  // namespace

// The background making of one clip: queued, then being made (by a worker
// or by a reader that would not wait for the queue), then done.
struct ClipWork {
  // Guards state and make, and is the lock that Finish waits with.
  std::mutex lock;
  std::condition_variable done;
  enum class State { Queued, Making, Done } state = State::Queued;
  std::function<std::vector<float>()> make;
  // A plain pointer, because the clip owns this work through work_ and a shared one would form a
  // cycle. Whoever runs the work must keep the clip alive meanwhile; the queue does so with its
  // own shared pointer.
  AudioClip* clip = nullptr;

  // Runs the work if nobody has begun it; true when this call did.
  bool RunIfQueued() {
    std::function<std::vector<float>()> job;
    {
      std::lock_guard guard(lock);
      if (state != State::Queued) return false;
      state = State::Making;
      // Claimed under the lock so that one caller gets the job, then run outside it, so others
      // asking for the clip can see the Making state without waiting for the lock.
      job = std::move(make);
    }
    std::vector<float> samples = job();
    AudioClip& c = *clip;
    // The clip has already been handed out, so a bad count cannot be thrown to its creator as
    // Create does. For example, 7 samples in 2 channels leave 1 over: the clip ends with 0 frames
    // but still reaches Done, so its readers wake.
    if (samples.size() % static_cast<std::size_t>(c.channels_) != 0 ||
        samples.size() / static_cast<std::size_t>(c.channels_) > static_cast<std::size_t>(INT32_MAX)) {
      Log::ErrorF("audio clip '", c.name_, "': ", samples.size(), " samples is not a whole number of ",
                  c.channels_, "-channel frames; it stays silent");
      samples.clear();
    }
    for (float& s : samples)
      if (!std::isfinite(s)) s = 0.0f;
    {
      std::lock_guard guard(lock);
      c.frames_ = static_cast<int>(samples.size() / static_cast<std::size_t>(c.channels_));
      c.data_ = std::move(samples);
      state = State::Done;
      // Stored last, with release order: a reader whose acquire load in Await sees true also sees
      // frames_ and data_, and needs no lock.
      c.ready_.store(true, std::memory_order_release);
    }
    // Several readers may be waiting on the same clip, so all are woken.
    done.notify_all();
    return true;
  }
};

namespace {

// A few workers making clips in the background, for the life of the process.
class ClipWorkers {
 public:
  static ClipWorkers& Get() {
    static ClipWorkers workers;
    return workers;
  }
  // The shared pointer in keep holds the clip until its work has been run, since the work itself
  // only points at it.
  void Add(std::shared_ptr<ClipWork> work, std::shared_ptr<AudioClip> keep) {
    {
      std::lock_guard guard(lock_);
      queue_.push_back({std::move(work), std::move(keep)});
    }
    wake_.notify_one();
  }
  ~ClipWorkers() {
    {
      std::lock_guard guard(lock_);
      // Set under the lock, so a worker that has just found nothing to do cannot miss the wake-up
      // before it sleeps. The joins then wait for jobs already begun.
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  ClipWorkers() {
    // The core count may be reported as 0, hence the floor of 2. One core is left for the rest: 0
    // reported gives 1 worker, 3 give 2, and 8 give the limit of 4.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < std::min(4u, cores - 1); ++i) threads_.emplace_back([this] { Run(); });
  }
  void Run() {
    for (;;) {
      std::pair<std::shared_ptr<ClipWork>, std::shared_ptr<AudioClip>> next;
      {
        std::unique_lock guard(lock_);
        wake_.wait(guard, [this] { return stop_ || !queue_.empty(); });
        // At exit the work nobody waited for is left undone.
        if (stop_) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      // Run without the queue's lock, so the other workers can take work meanwhile. If a reader
      // has already claimed this clip, the call returns at once.
      next.first->RunIfQueued();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::pair<std::shared_ptr<ClipWork>, std::shared_ptr<AudioClip>>> queue_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

}  // namespace

// ---- clips kept between runs ------------------------------------------------
//
// A made clip's samples go to <cache>/sounds-<build>/<hash of its key>.pcm:
// the key, the layout and the samples, with a checksum. Only the build that
// made a file reads it, so a change to how a sound is made can never bring
// back the old sound.

namespace {

constexpr char kSoundMagic[8] = {'I', 'S', 'S', 'O', 'U', 'N', 'D', '1'};

// Copied to and from the file as raw bytes, so changing a field changes the format. The key's
// bytes follow it, then the samples.
struct SoundHeader {
  char magic[8];
  int32_t channels, frequency;
  uint64_t keyLength, samples;
};

std::mutex gSoundCacheLock;
std::string gSoundCacheDirectory;

// The directory this build keeps its sounds in, or empty.
std::string SoundCacheOfThisBuild() {
  std::lock_guard guard(gSoundCacheLock);
  // Without a build id, sounds could not be told apart by build, so none are kept.
  if (gSoundCacheDirectory.empty() || ProgramBuildId().empty()) return {};
  return (std::filesystem::path(gSoundCacheDirectory) / ("sounds-" + ProgramBuildId())).string();
}

bool ReadSound(const std::string& file, const std::string& key, int channels, int frequency, std::vector<float>& out) {
  std::vector<char> body;
  const CacheRead read = ReadCacheFile(file, body);
  if (read == CacheRead::Damaged) Log::InfoF("audio: the kept sound ", file, " is damaged; making it again");
  if (read != CacheRead::Ok || body.size() < sizeof(SoundHeader)) return false;
  SoundHeader h;
  std::memcpy(&h, body.data(), sizeof h);
  // The order matters: the key's length is checked against the body before its bytes are compared.
  // With a 32-byte header, a 10-byte key and 100 samples, the body must be exactly 442 bytes.
  // Comparing the whole key also turns away a different key that hashed to the same file name.
  if (std::memcmp(h.magic, kSoundMagic, sizeof h.magic) != 0 || h.channels != channels || h.frequency != frequency ||
      h.keyLength != key.size() || body.size() - sizeof h < key.size() ||
      std::memcmp(body.data() + sizeof h, key.data(), key.size()) != 0 ||
      (body.size() - sizeof h - key.size()) != h.samples * sizeof(float))
    return false;
  out.resize(h.samples);
  std::memcpy(out.data(), body.data() + sizeof h + key.size(), h.samples * sizeof(float));
  return true;
}

void WriteSound(const std::string& directory, const std::string& file, const std::string& key, int channels,
                int frequency, const std::vector<float>& samples) {
  // Pruning runs once per process, at the first sound written, with that call's directory.
  static std::once_flag pruned;
  std::call_once(pruned, [&directory] {
    // Other builds' sounds go, but for the last one (a step back to it stays quick).
    const std::filesystem::path dir(directory);
    PruneCache(dir.parent_path().string(), "sounds-", "", directory, 1);
  });
  SoundHeader h;
  std::memcpy(h.magic, kSoundMagic, sizeof h.magic);
  h.channels = channels;
  h.frequency = frequency;
  h.keyLength = key.size();
  h.samples = samples.size();
  std::vector<char> body(sizeof h + key.size() + samples.size() * sizeof(float));
  std::memcpy(body.data(), &h, sizeof h);
  std::memcpy(body.data() + sizeof h, key.data(), key.size());
  std::memcpy(body.data() + sizeof h + key.size(), samples.data(), samples.size() * sizeof(float));
  std::string error;
  // Failing to write loses nothing now: the caller still has the samples, and a later run makes
  // them again.
  if (!WriteCacheFile(file, std::move(body), error)) Log::InfoF("audio: cannot keep the sound: ", error);
}

}  // namespace

void AudioClip::SetCacheDirectory(const std::string& directory) {
  std::lock_guard guard(gSoundCacheLock);
  gSoundCacheDirectory = directory;
}

// Does the work here if it is still queued; otherwise sleeps until the thread that took it is
// done. The wait tests the state first, so work finished in between does not block. A make
// function must not read its own clip's samples, as it would wait here for itself.
void AudioClip::Finish() const {
  const std::shared_ptr<ClipWork> work = work_;
  if (!work || work->RunIfQueued()) return;
  std::unique_lock guard(work->lock);
  work->done.wait(guard, [&] { return work->state == ClipWork::State::Done; });
}

std::shared_ptr<AudioClip> AudioClip::CreateInBackground(std::string name, int channels, int frequency,
                                                         std::function<std::vector<float>()> make, std::string cacheKey) {
  // Creating the clip empty checks the layout on the caller's thread and registers the name before
  // the sound is made.
  std::shared_ptr<AudioClip> clip = Create(std::move(name), channels, frequency, {});
  if (const std::string directory = cacheKey.empty() ? std::string() : SoundCacheOfThisBuild(); !directory.empty()) {
    Hash128 h;
    h.Add(cacheKey.data(), cacheKey.size());
    // The layout is hashed with the key, so one key at two frequencies gets two files.
    const int32_t layout[2] = {channels, frequency};
    h.Add(layout, sizeof layout);
    std::string file = (std::filesystem::path(directory) / (h.Hex() + ".pcm")).string();
    // Captures by value, because it runs later and perhaps on another thread. Samples are kept
    // just as made; RunIfQueued checks the frame count and clears non-finite values afterwards,
    // whether they were read or made.
    make = [make = std::move(make), key = std::move(cacheKey), directory, file = std::move(file), channels, frequency] {
      std::vector<float> samples;
      if (ReadSound(file, key, channels, frequency, samples)) return samples;
      samples = make();
      WriteSound(directory, file, key, channels, frequency, samples);
      return samples;
    };
  }
  auto work = std::make_shared<ClipWork>();
  work->make = std::move(make);
  work->clip = clip.get();
  clip->work_ = work;
  clip->ready_.store(false, std::memory_order_release);
  // Queued last: a worker may finish at once, and its store of true to ready_ must come after the
  // false above.
  ClipWorkers::Get().Add(std::move(work), clip);
  return clip;
}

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
  // The constructor is private, so std::make_shared could not call it.
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->frequency_ = frequency;
  clip->frames_ = static_cast<int>(samples.size() / channels);
  clip->data_ = std::move(samples);
  // Find can return the clip once it is listed, so its fields are filled in first.
  std::lock_guard guard(RegistryLock());
  auto& list = Registry()[clip->name_];
  // Expired entries are dropped here, for this name alone; those under other names stay until
  // their name is created again.
  std::erase_if(list, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
  list.push_back(clip);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Synthesize(std::string name, float seconds, int channels, int frequency,
                                                 const std::function<float(float, int)>& sample) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(seconds >= 0.0f) || seconds > 3600.0f)
    throw std::invalid_argument("audio clip '" + name + "': length " + std::to_string(seconds) +
                                " s, expected 0 to 3600");
  if (channels < 1 || channels > 8 || frequency < 1 || frequency > 384000)
    return Create(std::move(name), channels, frequency, {});  // throws the clear message
  // Rounded, not cut off: 0.7f is slightly under 0.7, so at 44100 Hz it gives about 30869.9995,
  // which becomes 30870 frames instead of 30869.
  const auto frames = static_cast<std::size_t>(std::llround(static_cast<double>(seconds) * frequency));
  std::vector<float> data(frames * channels);
  for (std::size_t f = 0; f < frames; ++f) {
    // Worked out from the frame number in double, so rounding errors do not add up over a long
    // sound.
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
    // Copied under the lock and called after its release: the finder may call Create, which takes
    // the same lock and would deadlock.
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

// The field changes only on success; a wrong type or unknown name leaves the old clip in place.
// Null clears it and counts as success. An unlisted name goes on to the library finder, so setting
// a field can create a clip.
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

// Asking for length or samples waits for a clip still being made; name, channels and frequency
// answer at once.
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

// Goes through Set, so a null argument converts to an empty clip pointer, which is distinct from
// the nullopt that reports failure.
std::optional<std::shared_ptr<AudioClip>> ArgFrom<std::shared_ptr<AudioClip>>::Convert(const Value& v,
                                                                                       std::string& error) {
  std::shared_ptr<AudioClip> clip;
  if (!Reflect<std::shared_ptr<AudioClip>>::Set(&clip, v, error)) return std::nullopt;
  return clip;
}

}  // namespace ironshift
