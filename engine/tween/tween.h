#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/color.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/tween/ease.h"

namespace ironshift {

namespace tween_detail {

// What a tween animates. Begin captures the start when the tween starts (after
// its delay); Apply sets the value at a position along the way, 0 the start and
// 1 the end (eased, so it may overshoot). Both may throw the missing-reference
// error, which ends the tween quietly.
class Track {
 public:
  virtual ~Track() = default;
  virtual void Begin() = 0;
  virtual void Apply(float position) = 0;
  // Shakes walk their own points and ignore the easing.
  virtual bool usesEase() const { return true; }
};

inline float Blend(float a, float b, float t) { return Mathf::LerpUnclamped(a, b, t); }
inline Vector2 Blend(Vector2 a, Vector2 b, float t) { return Vector2::LerpUnclamped(a, b, t); }
inline Vector3 Blend(Vector3 a, Vector3 b, float t) { return Vector3::LerpUnclamped(a, b, t); }
inline Color Blend(Color a, Color b, float t) { return Color::LerpUnclamped(a, b, t); }
// Slerp goes the shortest way round.
inline Quaternion Blend(Quaternion a, Quaternion b, float t) { return Quaternion::SlerpUnclamped(a, b, t); }

inline float Snap(float v) { return Mathf::Round(v); }
inline Vector2 Snap(Vector2 v) { return {Mathf::Round(v.x), Mathf::Round(v.y)}; }
inline Vector3 Snap(Vector3 v) { return {Mathf::Round(v.x), Mathf::Round(v.y), Mathf::Round(v.z)}; }
inline Color Snap(Color v) { return v; }
inline Quaternion Snap(Quaternion v) { return v; }

template <class T>
class ValueTrack final : public Track {
 public:
  ValueTrack(std::function<T()> get, std::function<void(T)> set, T end, bool snapping)
      : get_(std::move(get)), set_(std::move(set)), end_(end), snapping_(snapping) {}
  void Begin() override { start_ = get_(); }
  void Apply(float position) override {
    T v = Blend(start_, end_, position);
    set_(snapping_ ? Snap(v) : v);
  }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T start_{};
  T end_;
  bool snapping_;
};

struct ShakeSettings {
  float duration = 1.0f;
  float strength = 1.0f;
  int vibrato = 10;      // direction changes per second
  float randomness = 90; // degrees a new direction may stray from the opposite of the last
  bool snapping = false;
  bool fadeOut = true;   // the swing shrinks towards the end
};

// The offsets a shake passes through, ending back at zero.
std::vector<Vector3> ShakePoints(const ShakeSettings& s, bool planar);

template <class V>
class ShakeTrack final : public Track {
 public:
  ShakeTrack(std::function<V()> get, std::function<void(V)> set, ShakeSettings settings)
      : get_(std::move(get)), set_(std::move(set)), settings_(settings) {}
  void Begin() override {
    origin_ = get_();
    points_ = ShakePoints(settings_, std::is_same_v<V, Vector2>);
  }
  void Apply(float position) override {
    const float scaled = Mathf::Clamp01(position) * static_cast<float>(points_.size());
    const int i = Mathf::Min(static_cast<int32_t>(scaled), static_cast<int32_t>(points_.size()) - 1);
    const Vector3 from = i == 0 ? Vector3::zero() : points_[i - 1];
    const Vector3 offset = Vector3::LerpUnclamped(from, points_[i], scaled - static_cast<float>(i));
    V v = origin_;
    if constexpr (std::is_same_v<V, Vector2>)
      v = v + Vector2(offset.x, offset.y);
    else
      v = v + offset;
    set_(settings_.snapping ? Snap(v) : v);
  }
  bool usesEase() const override { return false; }

 private:
  std::function<V()> get_;
  std::function<void(V)> set_;
  ShakeSettings settings_;
  V origin_{};
  std::vector<Vector3> points_;
};

}  // namespace tween_detail

// A handle to a running tween or sequence. Tweens start on their own on the
// next advance; a handle whose tween has ended does nothing and reads inactive.
class Tween {
 public:
  Tween() = default;

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // loops: 1 plays once, -1 repeats without end (and so never completes).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // true: advances in unscaled time, independent of the global time scale.
  Tween& SetUpdate(bool independentUpdate);
  // The object Tweens::Kill finds it by; ended quietly once the object is destroyed.
  Tween& SetTarget(const Object* target);
  // Runs inside the engine's guard when the tween completes (not when killed).
  Tween& OnComplete(std::function<void()> callback);
  Tween& OnUpdate(std::function<void()> callback);

  void Play();
  void Pause();
  // complete: jump to the end and run the completion callback.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }

  bool IsActive() const;
  bool IsPlaying() const;
  // Seconds played, not counting the delay.
  float Elapsed() const;
  // One loop's length; a sequence's is its timeline.
  float Duration() const;

  explicit operator bool() const { return IsActive(); }
  bool operator==(const Tween&) const = default;

 protected:
  friend class Tweens;
  friend class Sequence;
  friend class TweenSystem;
  uint32_t slot_ = 0;
  uint32_t id_ = 0;
};

// Tweens on one timeline. Appended tweens play one after another; joined ones
// start with the last appended. A sequence's own tweens are driven by it alone.
class Sequence : public Tween {
 public:
  Sequence() = default;
  Sequence& Append(Tween tween);
  Sequence& Join(Tween tween);
  Sequence& Insert(float atPosition, Tween tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float atPosition, std::function<void()> callback);

 private:
  friend class Tweens;
};

template <class T>
concept AnchoredTarget = std::is_base_of_v<Object, T> && requires(T& t, Vector2 v) {
  { t.anchoredPosition() } -> std::convertible_to<Vector2>;
  t.SetAnchoredPosition(v);
};

namespace tween_detail {
// A colour (and an alpha) is reached through color()/SetColor or, where it
// has no side effect, as a public field `color`; likewise alpha.
template <class T>
concept ColorMethods = requires(T& t, Color c) {
  { t.color() } -> std::convertible_to<Color>;
  t.SetColor(c);
};
template <class T>
concept ColorField = requires(T& t) { { t.color } -> std::convertible_to<Color>; t.color = Color(); };
template <class T>
concept AlphaMethods = requires(T& t, float a) {
  { t.alpha() } -> std::convertible_to<float>;
  t.SetAlpha(a);
};
template <class T>
concept AlphaField = requires(T& t) { { t.alpha } -> std::convertible_to<float>; t.alpha = 1.0f; };

template <class T>
Color GetColor(T& t) {
  if constexpr (ColorMethods<T>)
    return t.color();
  else
    return t.color;
}
template <class T>
void PutColor(T& t, Color c) {
  if constexpr (ColorMethods<T>)
    t.SetColor(c);
  else
    t.color = c;
}
template <class T>
float GetAlpha(T& t) {
  if constexpr (AlphaMethods<T>)
    return t.alpha();
  else
    return t.alpha;
}
template <class T>
void PutAlpha(T& t, float a) {
  if constexpr (AlphaMethods<T>)
    t.SetAlpha(a);
  else
    t.alpha = a;
}
}  // namespace tween_detail

template <class T>
concept ColoredTarget =
    std::is_base_of_v<Object, T> && (tween_detail::ColorMethods<T> || tween_detail::ColorField<T>);
template <class T>
concept AlphaTarget = std::is_base_of_v<Object, T> && !ColoredTarget<T> &&
                      (tween_detail::AlphaMethods<T> || tween_detail::AlphaField<T>);

// Making tweens, and killing them by target. Every tween follows the global
// time scale unless SetUpdate(true); the default easing is kDefaultEase.
class Tweens {
 public:
  // A plain value through a getter and a setter: float, Vector2, Vector3, Color.
  template <class T, class Get, class Set>
  static Tween To(Get get, Set set, T end, float duration, bool snapping = false) {
    return Make(std::make_unique<tween_detail::ValueTrack<T>>(std::function<T()>(std::move(get)),
                                                              std::function<void(T)>(std::move(set)), end,
                                                              snapping),
                duration, nullptr);
  }

  static Tween Move(Transform* transform, Vector3 end, float duration, bool snapping = false);
  static Tween LocalMove(Transform* transform, Vector3 end, float duration, bool snapping = false);
  static Tween Scale(Transform* transform, Vector3 end, float duration);
  static Tween Scale(Transform* transform, float end, float duration) {
    return Scale(transform, Vector3(end, end, end), duration);
  }
  // To the Euler angles, the shortest way round.
  static Tween Rotate(Transform* transform, Vector3 endEuler, float duration);
  static Tween LocalRotate(Transform* transform, Vector3 endEuler, float duration);
  static Tween ShakeLocalPosition(Transform* transform, float duration, float strength, int vibrato = 10,
                                  float randomness = 90.0f, bool snapping = false, bool fadeOut = true);

  // UI targets: anything with anchoredPosition()/SetAnchoredPosition (a rect
  // transform), a colour (an image or a text) or an alpha (a canvas group).
  template <AnchoredTarget R>
  static Tween AnchorPos(R* rect, Vector2 end, float duration, bool snapping = false) {
    Ref<R> ref(Require(rect, "tween on a missing rect transform"));
    return Make(std::make_unique<tween_detail::ValueTrack<Vector2>>(
                    [ref] { return Vector2(ref->anchoredPosition()); },
                    [ref](Vector2 v) { ref->SetAnchoredPosition(v); }, end, snapping),
                duration, rect);
  }
  template <AnchoredTarget R>
  static Tween ShakeAnchorPos(R* rect, float duration, float strength, int vibrato = 10, float randomness = 90.0f,
                              bool snapping = false, bool fadeOut = true) {
    Ref<R> ref(Require(rect, "tween on a missing rect transform"));
    return Make(std::make_unique<tween_detail::ShakeTrack<Vector2>>(
                    [ref] { return Vector2(ref->anchoredPosition()); },
                    [ref](Vector2 v) { ref->SetAnchoredPosition(v); },
                    tween_detail::ShakeSettings{duration, strength, vibrato, randomness, snapping, fadeOut}),
                duration, rect);
  }
  template <ColoredTarget G>
  static Tween ToColor(G* graphic, Color end, float duration) {
    Ref<G> ref(Require(graphic, "tween on a missing graphic"));
    return Make(std::make_unique<tween_detail::ValueTrack<Color>>(
                    [ref] { return tween_detail::GetColor(*ref); },
                    [ref](Color c) { tween_detail::PutColor(*ref, c); }, end, false),
                duration, graphic);
  }
  // The alpha alone; the colour's other channels stay as they are meanwhile.
  template <ColoredTarget G>
  static Tween Fade(G* graphic, float endAlpha, float duration) {
    Ref<G> ref(Require(graphic, "tween on a missing graphic"));
    return Make(std::make_unique<tween_detail::ValueTrack<float>>(
                    [ref] { return tween_detail::GetColor(*ref).a; },
                    [ref](float a) {
                      Color c = tween_detail::GetColor(*ref);
                      c.a = a;
                      tween_detail::PutColor(*ref, c);
                    },
                    endAlpha, false),
                duration, graphic);
  }
  template <AlphaTarget G>
  static Tween Fade(G* group, float endAlpha, float duration) {
    Ref<G> ref(Require(group, "tween on a missing group"));
    return Make(std::make_unique<tween_detail::ValueTrack<float>>(
                    [ref] { return tween_detail::GetAlpha(*ref); },
                    [ref](float a) { tween_detail::PutAlpha(*ref, a); }, endAlpha, false),
                duration, group);
  }

  static Sequence NewSequence();

  // Ends every tween and sequence whose target is the object; with complete,
  // each jumps to its end and runs its completion callback. Returns how many.
  static int Kill(const Object* target, bool complete = false);
  static int KillAll(bool complete = false);
  static bool IsTweening(const Object* target);
  // Running top-level tweens and sequences.
  static int ActiveCount();

  // The building block of the helpers above.
  static Tween Make(std::unique_ptr<tween_detail::Track> track, float duration, const Object* target);
};

}  // namespace ironshift
