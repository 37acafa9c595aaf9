#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tween_system.h"

namespace ironshift {
namespace {

// Ids are never reused, not even by a later engine, so an old handle can
// never reach a newer tween in the same slot.
uint32_t NextId() {
  static uint32_t next = 0;
  if (++next == 0) next = 1;
  return next;
}

constexpr double kEndless = std::numeric_limits<double>::infinity();

Component* ComponentOf(const Object* o) { return dynamic_cast<Component*>(const_cast<Object*>(o)); }

Scene* SceneOf(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) return go->scene();
  if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject() ? c->gameObject()->scene() : nullptr;
  return nullptr;
}

}  // namespace

namespace tween_detail {

std::vector<Vector3> ShakePoints(const ShakeSettings& s, bool planar) {
  const int count = std::max(1, static_cast<int>(std::lround(static_cast<double>(s.vibrato) * s.duration)));
  std::vector<Vector3> points;
  points.reserve(count);
  const float randomness = Mathf::Clamp(s.randomness, 0.0f, 180.0f);
  float angle = Random::Range(0.0f, 360.0f);
  Vector3 direction = Random::onUnitSphere();
  for (int i = 0; i < count - 1; ++i) {
    const float fade = s.fadeOut ? static_cast<float>(count - i) / static_cast<float>(count) : 1.0f;
    const float magnitude = s.strength * fade;
    // Each swing heads roughly back the way the last one came, strayed by up to randomness.
    if (planar) {
      if (i > 0) angle += 180.0f + Random::Range(-randomness, randomness);
      const float r = angle * Mathf::Deg2Rad;
      points.emplace_back(std::cos(r) * magnitude, std::sin(r) * magnitude, 0.0f);
    } else {
      if (i > 0) {
        Vector3 axis = Vector3::Cross(direction, Random::onUnitSphere()).normalized();
        if (axis == Vector3::zero()) axis = Vector3::Cross(direction, Vector3::up()).normalized();
        direction = Quaternion::AngleAxis(Random::Range(-randomness, randomness), axis) * -direction;
      }
      points.push_back(direction * magnitude);
    }
  }
  points.push_back(Vector3::zero());
  return points;
}

}  // namespace tween_detail

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Get() { return Engine::Current().GetOrAddSystem<TweenSystem>(); }

TweenSystem* TweenSystem::Find() { return Engine::Exists() ? Engine::Current().GetSystem<TweenSystem>() : nullptr; }

TweenSystem::Data* TweenSystem::Lookup(uint32_t slot, uint32_t id) {
  if (id == 0 || slot >= slots_.size() || slots_[slot].id != id) return nullptr;
  return &slots_[slot];
}

const TweenSystem::Data* TweenSystem::Lookup(uint32_t slot, uint32_t id) const {
  if (id == 0 || slot >= slots_.size() || slots_[slot].id != id) return nullptr;
  return &slots_[slot];
}

Tween TweenSystem::Create(std::unique_ptr<tween_detail::Track> track, float duration, const Object* target,
                          bool sequence) {
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Data& d = slots_[slot];
  d = Data{};
  d.id = NextId();
  d.track = std::move(track);
  d.isSequence = sequence;
  d.duration = std::max(0.0f, duration);
  if (sequence) d.ease = Ease::Linear;
  if (target) {
    d.target = target->handle();
    d.hasTarget = true;
  }
  active_.push_back(slot);
  Tween t;
  t.slot_ = slot;
  t.id_ = d.id;
  return t;
}

int TweenSystem::activeCount() const {
  int n = 0;
  for (uint32_t slot : active_) {
    const Data& d = slots_[slot];
    if (!d.ended && !d.nested) ++n;
  }
  return n;
}

void TweenSystem::OnAdvance() { Advance(Time::deltaTime, Time::unscaledDeltaTime); }

void TweenSystem::Advance(float scaledDelta, float unscaledDelta) {
  advancing_ = true;
  // Tweens made by callbacks during this pass start on the next.
  const std::size_t count = active_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Data& d = slots_[active_[i]];
    if (d.ended || d.nested || d.paused) continue;
    Step(d, d.independent ? unscaledDelta : scaledDelta);
  }
  advancing_ = false;
  Compact();
}

void TweenSystem::OnSceneUnloading(Scene& scene) {
  for (uint32_t slot : active_) {
    Data& d = slots_[slot];
    if (d.ended || d.nested) continue;
    Object* target = d.hasTarget ? d.target.Resolve() : nullptr;
    if (!d.hasTarget || !target || SceneOf(target) == &scene) EndQuietly(d);
  }
}

void TweenSystem::Step(Data& d, float dt) {
  if (d.hasTarget && !d.target.Resolve()) return EndQuietly(d);
  d.elapsed += dt;
  if (d.elapsed < d.delay) return;
  const double t = d.elapsed - d.delay;
  // Stopped time moves nothing; the value is left to whoever else sets it.
  if (d.begun && t == d.lastPlayed) return;
  const bool done = PlayTo(d, t);
  if (d.ended) return;
  if (d.onUpdate) RunCallback(d, d.onUpdate, "tween update");
  if (done && !d.ended) Finish(d);
}

bool TweenSystem::Safely(Data& d, const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (const MissingReferenceError&) {
    // The tweened object is gone: the tween ends without a word.
    EndQuietly(d);
  } catch (const std::exception& e) {
    Log::ErrorF("tween failed and was ended: ", e.what());
    EndQuietly(d);
  }
  return false;
}

void TweenSystem::RunCallback(const Data& d, const std::function<void()>& f, const char* what) {
  Component* where = d.hasTarget ? ComponentOf(d.target.Resolve()) : nullptr;
  if (where) {
    Engine::Guard(where, what, f);
    return;
  }
  try {
    f();
  } catch (const std::exception& e) {
    Log::ErrorF(what, " callback failed: ", e.what());
  }
}

double TweenSystem::SequenceLength(const Data& d) const {
  double length = d.duration;
  for (const Entry& e : d.entries) {
    double end = e.at;
    if (e.childId != 0)
      if (const Data* child = Lookup(e.childSlot, e.childId)) end += TotalLength(*child);
    length = std::max(length, end);
  }
  return length;
}

double TweenSystem::TotalLength(const Data& d) const {
  const double one = d.isSequence ? SequenceLength(d) : d.duration;
  // Inside a sequence an endless tween plays once.
  const int loops = d.nested && d.loops < 0 ? 1 : d.loops;
  return d.delay + (loops < 0 ? kEndless : one * std::max(1, loops));
}

bool TweenSystem::PlayTo(Data& d, double t) {
  if (d.isSequence) return PlaySequenceTo(d, t);
  if (!d.begun) {
    d.begun = true;
    if (!Safely(d, [&] { d.track->Begin(); })) return false;
  }
  const int loops = d.nested && d.loops < 0 ? 1 : std::max(d.loops, -1);
  const double total = loops < 0 ? kEndless : static_cast<double>(d.duration) * std::max(1, loops);
  bool done = false;
  double local = 1.0;
  int64_t loop = 0;
  if (d.duration <= 0.0f || t >= total) {
    done = true;
    loop = loops < 0 ? 0 : std::max(1, loops) - 1;
  } else {
    loop = static_cast<int64_t>(std::floor(t / d.duration));
    local = (t - static_cast<double>(loop) * d.duration) / d.duration;
  }
  d.lastPlayed = t;
  const bool forward = d.loopType == LoopType::Restart || loop % 2 == 0;
  const float p = static_cast<float>(forward ? local : 1.0 - local);
  const float position = d.track->usesEase() ? Evaluate(d.ease, p) : p;
  if (!Safely(d, [&] { d.track->Apply(position); })) return false;
  return done;
}

void TweenSystem::FireCallbacks(Data& d, double from, double to) {
  // Crossing a callback's time in either direction runs it; the time left is
  // excluded and the time reached included.
  for (std::size_t i = 0; i < d.entries.size() && !d.ended; ++i) {
    if (d.entries[i].childId != 0) continue;
    const double at = d.entries[i].at;
    const bool crossed = to >= from ? (at > from && at <= to) : (at >= to && at < from);
    if (crossed) {
      const auto callback = d.entries[i].callback;  // the callback may grow the list
      if (callback) RunCallback(d, callback, "sequence callback");
    }
  }
}

bool TweenSystem::PlaySequenceTo(Data& d, double t) {
  if (!d.begun) {
    d.begun = true;
    d.lastLoop = 0;
    d.lastSeqTime = -1.0;
  }
  const double length = SequenceLength(d);
  const int loops = d.nested && d.loops < 0 ? 1 : d.loops;
  const double total = loops < 0 ? kEndless : length * std::max(1, loops);
  bool done = false;
  int64_t loop = 0;
  double local = length;
  if (length <= 0.0 || t >= total) {
    done = true;
    loop = loops < 0 ? 0 : std::max(1, loops) - 1;
  } else {
    loop = static_cast<int64_t>(std::floor(t / length));
    local = t - static_cast<double>(loop) * length;
  }
  const bool forward = d.loopType == LoopType::Restart || loop % 2 == 0;
  const double seqTime = forward ? local : length - local;

  if (loop != d.lastLoop) {
    const bool wasForward = d.loopType == LoopType::Restart || d.lastLoop % 2 == 0;
    FireCallbacks(d, d.lastSeqTime, wasForward ? length : 0.0);
    d.lastSeqTime = d.loopType == LoopType::Restart ? -1.0 : (forward ? 0.0 : length);
    d.lastLoop = static_cast<int>(loop);
  }

  // Tweens not reached yet go back to their start, latest first, so that an
  // earlier tween of the same value, played next, has the last word.
  for (std::size_t i = d.entries.size(); i-- > 0;) {
    const Entry& e = d.entries[i];
    if (e.childId == 0 || seqTime > e.at) continue;
    Data* child = Lookup(e.childSlot, e.childId);
    if (child && child->begun && child->lastPlayed != 0.0) PlayTo(*child, 0.0);
    if (d.ended) return false;
  }
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry e = d.entries[i];
    if (e.childId == 0 || seqTime <= e.at) continue;
    Data* child = Lookup(e.childSlot, e.childId);
    if (!child || child->ended) continue;
    const double childTime = std::min(seqTime - e.at, TotalLength(*child)) - child->delay;
    if (childTime < 0.0 || childTime == child->lastPlayed) continue;
    const bool childDone = PlayTo(*child, childTime);
    if (child->ended) {
      // Its object is gone; the rest of the sequence plays on.
      continue;
    }
    if (child->onUpdate) RunCallback(*child, child->onUpdate, "tween update");
    if (childDone && !child->completeFired) {
      child->completeFired = true;
      if (child->onComplete) RunCallback(*child, child->onComplete, "tween completion");
    } else if (!childDone) {
      child->completeFired = false;
    }
    if (d.ended) return false;
  }
  FireCallbacks(d, d.lastSeqTime, seqTime);
  d.lastSeqTime = seqTime;
  d.lastPlayed = t;
  return done;
}

void TweenSystem::Finish(Data& d) {
  d.ended = true;
  if (d.onComplete && !d.completeFired) {
    d.completeFired = true;
    RunCallback(d, d.onComplete, "tween completion");
  }
}

void TweenSystem::EndQuietly(Data& d) { d.ended = true; }

void TweenSystem::KillData(Data& d, bool complete) {
  if (d.ended) return;
  if (!complete || (d.hasTarget && !d.target.Resolve())) return EndQuietly(d);
  // The end of an endless tween is the end of its current forward pass.
  const double one = d.isSequence ? SequenceLength(d) : d.duration;
  const double end = d.loops < 0 ? one : TotalLength(d) - d.delay;
  PlayTo(d, end);
  if (!d.ended) Finish(d);
}

void TweenSystem::Release(uint32_t slot) {
  Data& d = slots_[slot];
  for (const Entry& e : d.entries)
    if (e.childId != 0 && Lookup(e.childSlot, e.childId)) Release(e.childSlot);
  d = Data{};
  freeSlots_.push_back(slot);
}

void TweenSystem::Compact() {
  std::size_t kept = 0;
  for (uint32_t slot : active_) {
    Data& d = slots_[slot];
    if (d.ended && !d.nested) {
      Release(slot);
    } else if (!d.nested) {
      active_[kept++] = slot;
    }
  }
  active_.resize(kept);
}

// --- Tween -----------------------------------------------------------------

TweenSystem::Data* TweenSystem::Resolve(uint32_t slot, uint32_t id) {
  TweenSystem* s = Find();
  if (!s) return nullptr;
  Data* d = s->Lookup(slot, id);
  return d && !d->ended ? d : nullptr;
}

Tween& Tween::SetEase(Ease ease) {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) d->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) d->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) {
    d->loops = loops < 0 ? -1 : std::max(1, loops);
    d->loopType = type;
  }
  return *this;
}

Tween& Tween::SetUpdate(bool independentUpdate) {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) d->independent = independentUpdate;
  return *this;
}

Tween& Tween::SetTarget(const Object* target) {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) {
    d->hasTarget = target != nullptr;
    d->target = target ? target->handle() : ObjectHandle{};
  }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) d->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) d->onUpdate = std::move(callback);
  return *this;
}

void Tween::Play() {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) d->paused = false;
}

void Tween::Pause() {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) d->paused = true;
}

void Tween::Kill(bool complete) {
  if (auto* d = TweenSystem::Resolve(slot_, id_)) {
    if (d->nested) return;  // its sequence owns it
    TweenSystem::Find()->KillData(*d, complete);
  }
}

bool Tween::IsActive() const { return TweenSystem::Resolve(slot_, id_) != nullptr; }

bool Tween::IsPlaying() const {
  const auto* d = TweenSystem::Resolve(slot_, id_);
  return d && !d->paused;
}

float Tween::Elapsed() const {
  const auto* d = TweenSystem::Resolve(slot_, id_);
  return d ? static_cast<float>(std::max(0.0, d->elapsed - d->delay)) : 0.0f;
}

float Tween::Duration() const {
  TweenSystem* s = TweenSystem::Find();
  const auto* d = TweenSystem::Resolve(slot_, id_);
  if (!d) return 0.0f;
  return static_cast<float>(d->isSequence ? s->SequenceLength(*d) : d->duration);
}

// --- Sequence --------------------------------------------------------------

bool TweenSystem::Adopt(Data& sequence, const Tween& tween, uint32_t& slot, uint32_t& id) {
  Data* child = Lookup(tween.slot_, tween.id_);
  if (!child || child->ended || child->nested || child == &sequence) return false;
  child->nested = true;
  child->paused = false;
  child->elapsed = 0.0;
  child->begun = false;
  child->lastPlayed = -1.0;
  slot = tween.slot_;
  id = tween.id_;
  return true;
}

Sequence& Sequence::Insert(float atPosition, Tween tween) {
  auto* d = TweenSystem::Resolve(slot_, id_);
  if (!d) return *this;
  TweenSystem& s = *TweenSystem::Find();
  TweenSystem::Entry e;
  e.at = std::max(0.0f, atPosition);
  if (s.Adopt(*d, tween, e.childSlot, e.childId)) d->entries.push_back(std::move(e));
  return *this;
}

Sequence& Sequence::Append(Tween tween) {
  auto* d = TweenSystem::Resolve(slot_, id_);
  if (!d) return *this;
  const float at = static_cast<float>(TweenSystem::Find()->SequenceLength(*d));
  const std::size_t before = d->entries.size();
  Insert(at, tween);
  if (d->entries.size() > before) d->lastAppendAt = at;
  return *this;
}

Sequence& Sequence::Join(Tween tween) {
  auto* d = TweenSystem::Resolve(slot_, id_);
  if (!d) return *this;
  return Insert(d->lastAppendAt, tween);
}

Sequence& Sequence::AppendInterval(float seconds) {
  auto* d = TweenSystem::Resolve(slot_, id_);
  if (!d) return *this;
  const double length = TweenSystem::Find()->SequenceLength(*d);
  d->duration = static_cast<float>(length + std::max(0.0f, seconds));
  d->lastAppendAt = static_cast<float>(length);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  auto* d = TweenSystem::Resolve(slot_, id_);
  if (!d) return *this;
  return InsertCallback(static_cast<float>(TweenSystem::Find()->SequenceLength(*d)), std::move(callback));
}

Sequence& Sequence::InsertCallback(float atPosition, std::function<void()> callback) {
  auto* d = TweenSystem::Resolve(slot_, id_);
  if (!d) return *this;
  TweenSystem::Entry e;
  e.at = std::max(0.0f, atPosition);
  e.callback = std::move(callback);
  // A callback past the end stretches the timeline to reach it.
  d->duration = std::max(d->duration, e.at);
  d->entries.push_back(std::move(e));
  return *this;
}

// --- Tweens ----------------------------------------------------------------

Tween Tweens::Make(std::unique_ptr<tween_detail::Track> track, float duration, const Object* target) {
  return TweenSystem::Get().Create(std::move(track), duration, target, false);
}

Sequence Tweens::NewSequence() {
  Tween t = TweenSystem::Get().Create(nullptr, 0.0f, nullptr, true);
  Sequence s;
  s.slot_ = t.slot_;
  s.id_ = t.id_;
  return s;
}

Tween Tweens::Move(Transform* transform, Vector3 end, float duration, bool snapping) {
  Ref<Transform> ref(Require(transform, "tween on a missing transform"));
  return Make(std::make_unique<tween_detail::ValueTrack<Vector3>>([ref] { return ref->position(); },
                                                                  [ref](Vector3 v) { ref->SetPosition(v); },
                                                                  end, snapping),
              duration, transform);
}

Tween Tweens::LocalMove(Transform* transform, Vector3 end, float duration, bool snapping) {
  Ref<Transform> ref(Require(transform, "tween on a missing transform"));
  return Make(std::make_unique<tween_detail::ValueTrack<Vector3>>([ref] { return ref->localPosition(); },
                                                                  [ref](Vector3 v) { ref->SetLocalPosition(v); },
                                                                  end, snapping),
              duration, transform);
}

Tween Tweens::Scale(Transform* transform, Vector3 end, float duration) {
  Ref<Transform> ref(Require(transform, "tween on a missing transform"));
  return Make(std::make_unique<tween_detail::ValueTrack<Vector3>>([ref] { return ref->localScale(); },
                                                                  [ref](Vector3 v) { ref->SetLocalScale(v); },
                                                                  end, false),
              duration, transform);
}

Tween Tweens::Rotate(Transform* transform, Vector3 endEuler, float duration) {
  Ref<Transform> ref(Require(transform, "tween on a missing transform"));
  return Make(std::make_unique<tween_detail::ValueTrack<Quaternion>>(
                  [ref] { return ref->rotation(); }, [ref](Quaternion q) { ref->SetRotation(q); },
                  Quaternion::Euler(endEuler), false),
              duration, transform);
}

Tween Tweens::LocalRotate(Transform* transform, Vector3 endEuler, float duration) {
  Ref<Transform> ref(Require(transform, "tween on a missing transform"));
  return Make(std::make_unique<tween_detail::ValueTrack<Quaternion>>(
                  [ref] { return ref->localRotation(); }, [ref](Quaternion q) { ref->SetLocalRotation(q); },
                  Quaternion::Euler(endEuler), false),
              duration, transform);
}

Tween Tweens::ShakeLocalPosition(Transform* transform, float duration, float strength, int vibrato,
                                 float randomness, bool snapping, bool fadeOut) {
  Ref<Transform> ref(Require(transform, "tween on a missing transform"));
  return Make(std::make_unique<tween_detail::ShakeTrack<Vector3>>(
                  [ref] { return ref->localPosition(); }, [ref](Vector3 v) { ref->SetLocalPosition(v); },
                  tween_detail::ShakeSettings{duration, strength, vibrato, randomness, snapping, fadeOut}),
              duration, transform);
}

int TweenSystem::KillWhere(const Object* target, bool all, bool complete) {
  int killed = 0;
  // Completion callbacks may add tweens; only the ones there now are looked at.
  const std::vector<uint32_t> slots = active_;
  for (uint32_t slot : slots) {
    Data& d = slots_[slot];
    if (d.ended || d.nested) continue;
    if (!all && (!d.hasTarget || d.target != target->handle())) continue;
    KillData(d, complete);
    ++killed;
  }
  if (!advancing_) Compact();
  return killed;
}

int Tweens::Kill(const Object* target, bool complete) {
  TweenSystem* s = TweenSystem::Find();
  return s && target ? s->KillWhere(target, false, complete) : 0;
}

int Tweens::KillAll(bool complete) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->KillWhere(nullptr, true, complete) : 0;
}

bool Tweens::IsTweening(const Object* target) {
  TweenSystem* s = TweenSystem::Find();
  if (!s || !target) return false;
  for (uint32_t slot : s->active_) {
    const auto& d = s->slots_[slot];
    if (!d.ended && !d.nested && d.hasTarget && d.target == target->handle()) return true;
  }
  return false;
}

int Tweens::ActiveCount() {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->activeCount() : 0;
}

}  // namespace ironshift
