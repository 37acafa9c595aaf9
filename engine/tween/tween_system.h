#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tween.h"

namespace ironshift {

// Owns every tween of the running engine and advances them in the advance
// stage of the frame: each in scaled or unscaled time as it is set.
class TweenSystem : public EngineSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;

  // The running engine's tween system, added on first use.
  static TweenSystem& Get();
  // Null when no engine runs or it has no tweens yet.
  static TweenSystem* Find();

  void OnAdvance() override;
  // Tweens of objects in the scene (and tweens with no target, whose
  // callbacks may reach into it) end quietly with it.
  void OnSceneUnloading(Scene& scene) override;

  // One advance by the given deltas; OnAdvance passes the frame's.
  void Advance(float scaledDelta, float unscaledDelta);

  int activeCount() const;

 private:
  friend class Tween;
  friend class Sequence;
  friend class Tweens;

  struct Entry {
    float at = 0.0f;
    uint32_t childSlot = 0;
    uint32_t childId = 0;  // 0: a callback
    std::function<void()> callback;
  };
  struct Data {
    uint32_t id = 0;  // 0: a free slot
    std::unique_ptr<tween_detail::Track> track;
    bool isSequence = false;
    float duration = 0.0f;
    float delay = 0.0f;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    bool independent = false;
    ObjectHandle target;
    bool hasTarget = false;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    double elapsed = 0.0;     // since it was made, delay included
    double lastPlayed = -1.0; // the last time applied, delay excluded
    bool begun = false;
    bool paused = false;
    bool ended = false;
    bool nested = false;
    bool completeFired = false;
    // Sequences.
    std::vector<Entry> entries;
    float lastAppendAt = 0.0f;
    int lastLoop = 0;
    double lastSeqTime = -1.0;
  };

  // The live data behind a handle, in the running engine's system.
  static Data* Resolve(uint32_t slot, uint32_t id);
  Data* Lookup(uint32_t slot, uint32_t id);
  bool Adopt(Data& sequence, const Tween& tween, uint32_t& slot, uint32_t& id);
  int KillWhere(const Object* target, bool all, bool complete);
  const Data* Lookup(uint32_t slot, uint32_t id) const;
  Tween Create(std::unique_ptr<tween_detail::Track> track, float duration, const Object* target, bool sequence);
  void Step(Data& d, float dt);
  // Plays to time t (delay excluded); true when that is the end.
  bool PlayTo(Data& d, double t);
  bool PlaySequenceTo(Data& d, double t);
  void FireCallbacks(Data& d, double from, double to);
  double SequenceLength(const Data& d) const;
  double TotalLength(const Data& d) const;  // delay and finite loops included
  bool Safely(Data& d, const std::function<void()>& f);
  void RunCallback(const Data& d, const std::function<void()>& f, const char* what);
  void Finish(Data& d);
  void EndQuietly(Data& d);
  void KillData(Data& d, bool complete);
  void Release(uint32_t slot);
  void Compact();

  std::deque<Data> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<uint32_t> active_;
  bool advancing_ = false;
};

}  // namespace ironshift
