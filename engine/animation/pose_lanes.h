#pragma once

// The animation stage's inner loops over bones, a lane per bone, written
// once for four lanes and for eight. Included by animator.cpp (four lanes)
// and pose_lanes_wide.cpp (eight, built for processors that have them);
// each gets its own copy, so the two builds never mix. Internal to the
// animation module.
//
// Every lane does what the per-bone form does for its bone, operation for
// operation in the same order: the pose is the same to the bit at either
// width.

#include <cmath>
#include <cstddef>
#include <cstring>

namespace ironshift {

// Rotations kept a component to a row, each row a float per bone (and room
// past the last for a whole group of lanes); a layer's sums have a fifth
// row, the weight summed for each bone.
struct RotationRows {
  float* x;
  float* y;
  float* z;
  float* w;
  float* weight;
};

// Where one clip's keys are for AccumulateRunTogether: the rows of its two
// keys (x, y, z and w of every bone of its run, `pitch` floats a row) and
// the fraction between them.
struct RunSegment {
  const float* a;
  const float* b;
  float s;
  float weight;
};

// The base layer's pose in the making: what its sums fall back to, where
// they go, and which bones have their rotation animated (all bits set).
struct BasePose {
  RotationRows defaults;
  RotationRows pose;
  const int* rotates;
};

// The loops at one width.
struct PoseKernels {
  int lanes;
  void (*accumulateRun)(const RunSegment* segments, int count, std::size_t pitch, std::size_t run, std::size_t nr,
                        const RotationRows& sums, const BasePose* base);
  void (*resolveBase)(const RotationRows& sums, const RotationRows& defaults, const RotationRows& pose,
                      const int* rotates, std::size_t n);
  void (*resolveOverride)(const RotationRows& sums, const RotationRows& pose, const float* mask, const int* rotates,
                          float layerWeight, std::size_t n);
  void (*asTransformsStore)(const RotationRows& pose, const int* rotates, std::size_t n);
};

namespace animation_detail {
// The eight-lane loops when this build has them and the processor runs them, else null.
const PoseKernels* WidePoseKernels();
}  // namespace animation_detail

namespace {

template <int W>
struct LaneTypes;
template <>
struct LaneTypes<4> {
  typedef float F __attribute__((vector_size(16)));
  typedef int M __attribute__((vector_size(16)));
  static M Iota() { return M{0, 1, 2, 3}; }
  static F Sqrt(const F& v) {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return F{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
  }
};
#if defined(__AVX__)
template <>
struct LaneTypes<8> {
  typedef float F __attribute__((vector_size(32)));
  typedef int M __attribute__((vector_size(32)));
  static M Iota() { return M{0, 1, 2, 3, 4, 5, 6, 7}; }
  static F Sqrt(const F& v) { return __builtin_ia32_sqrtps256(v); }
};
#endif

template <int W>
struct Lane {
  using F = typename LaneTypes<W>::F;
  using M = typename LaneTypes<W>::M;
  static F Splat(float v) {
    F r;
    for (int i = 0; i < W; ++i) r[i] = v;
    return r;
  }
  static F Load(const float* p) {
    F v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static M LoadMask(const int* p) {
    M v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(float* p, const F& v) { std::memcpy(p, &v, sizeof v); }
  // Lane by lane: where the mask is set, a; elsewhere b.
  static F Select(const M& m, const F& a, const F& b) { return (F)((m & (M)a) | (~m & (M)b)); }
  static bool None(const M& m) {
    int any = 0;
    for (int i = 0; i < W; ++i) any |= m[i];
    return any == 0;
  }
};

template <int W>
void ResolveBaseLanes(const BasePose& base, std::size_t o, typename Lane<W>::M live, const typename Lane<W>::F& w,
                      const typename Lane<W>::F& sx, const typename Lane<W>::F& sy, const typename Lane<W>::F& sz,
                      const typename Lane<W>::F& sw);

// The rotations of clips that all key the same run of bones, summed in one
// pass over the bones: W at a time, through every clip, the sums held in
// registers. Each lane does what the per-clip sum does for one bone, clip
// after clip in the same order; the layer's sums start at zero, as they do
// there. The lanes past the run are left as they were. Given the base
// layer's pose, the sums go straight to it (as ResolveBase takes them)
// rather than to the sums' rows.
template <int W>
void AccumulateRunTogether(const RunSegment* segments, int count, std::size_t pitch, std::size_t run, std::size_t nr,
                           const RotationRows& sums, const BasePose* base) {
  using L = Lane<W>;
  using F = typename L::F;
  using M = typename L::M;
  const F half = L::Splat(0.5f), threeHalves = L::Splat(1.5f), zero = L::Splat(0.0f);
  float total = 0.0f;
  for (int i = 0; i < count; ++i) total += segments[i].weight;
  const F totals = L::Splat(total);
  // One clip's step for W bones from bone j of the run.
  auto step = [&](const RunSegment& seg, bool first, std::size_t j, F& x, F& y, F& z, F& w) {
    F q[4];
    for (std::size_t c = 0; c < 4; ++c) {
      const F ka = L::Load(seg.a + c * pitch + j), kb = L::Load(seg.b + c * pitch + j);
      q[c] = ka + (kb - ka) * seg.s;
    }
    // Keys a short turn apart lerp to nearly unit length; one Newton step
    // of the inverse square root from 1 evens that out for the blend.
    const F n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    const F wt = seg.weight * (threeHalves - half * n);
    if (first) {
      // Onto zero sums: the dot product is zero, the sign positive, and
      // zero plus a product is the product plus zero.
      x = q[0] * wt + zero, y = q[1] * wt + zero, z = q[2] * wt + zero, w = q[3] * wt + zero;
      return;
    }
    // Sums only make sense within one hemisphere.
    const F d = x * q[0] + y * q[1] + z * q[2] + w * q[3];
    const F signed_ = L::Select(d < 0.0f, -wt, wt);
    x += q[0] * signed_, y += q[1] * signed_, z += q[2] * signed_, w += q[3] * signed_;
  };
  auto store = [&](std::size_t j, F x, F y, F z, F w) {
    const std::size_t o = run + j;
    if (base) {
      M live = ~M{};
      if (j + W > nr) live = LaneTypes<W>::Iota() < static_cast<int>(nr - j);
      return ResolveBaseLanes<W>(*base, o, live, totals, x, y, z, w);
    }
    F ws = totals;
    if (j + W > nr) {
      const M in = LaneTypes<W>::Iota() < static_cast<int>(nr - j);
      x = L::Select(in, x, L::Load(sums.x + o)), y = L::Select(in, y, L::Load(sums.y + o));
      z = L::Select(in, z, L::Load(sums.z + o)), w = L::Select(in, w, L::Load(sums.w + o));
      ws = L::Select(in, ws, L::Load(sums.weight + o));
    }
    L::Store(sums.x + o, x), L::Store(sums.y + o, y), L::Store(sums.z + o, z), L::Store(sums.w + o, w);
    L::Store(sums.weight + o, ws);
  };
  // Two groups of bones side by side where there are two: each clip's sum
  // waits on the one before it, and the groups do not wait on each other.
  for (std::size_t j = 0; j < nr; j += 2 * W) {
    const bool two = j + W < nr;
    F x0 = zero, y0 = zero, z0 = zero, w0 = zero, x1 = zero, y1 = zero, z1 = zero, w1 = zero;
    for (int i = 0; i < count; ++i) {
      step(segments[i], i == 0, j, x0, y0, z0, w0);
      if (two) step(segments[i], i == 0, j + W, x1, y1, z1, w1);
    }
    store(j, x0, y0, z0, w0);
    if (two) store(j + W, x1, y1, z1, w1);
  }
}

// The base layer's sums of W bones from bone o to the pose: what the states
// leave out falls back to the bound pose; the bones with no rotation
// animated, and those not live, keep theirs.
template <int W>
void ResolveBaseLanes(const BasePose& base, std::size_t o, typename Lane<W>::M live, const typename Lane<W>::F& w,
                      const typename Lane<W>::F& sx, const typename Lane<W>::F& sy, const typename Lane<W>::F& sz,
                      const typename Lane<W>::F& sw) {
  using L = Lane<W>;
  using F = typename L::F;
  using M = typename L::M;
  const RotationRows& defaults = base.defaults;
  const RotationRows& pose = base.pose;
  const F one = L::Splat(1.0f);
  const M rotates = L::LoadMask(base.rotates + o) & live;
  const F dx = L::Load(defaults.x + o), dy = L::Load(defaults.y + o), dz = L::Load(defaults.z + o),
          dw = L::Load(defaults.w + o);
  // Weights summed in floats fall a hair short of 1; that is full weight.
  const F rest = one - w;
  const F d = sx * dx + sy * dy + sz * dz + sw * dw;
  const F signed_ = L::Select(d < 0.0f, -rest, rest);
  const M fill = w < 0.9999f;
  const F qx = L::Select(fill, sx + dx * signed_, sx), qy = L::Select(fill, sy + dy * signed_, sy);
  const F qz = L::Select(fill, sz + dz * signed_, sz), qw = L::Select(fill, sw + dw * signed_, sw);
  // Left unnormalised: the transform normalises what it is given, and
  // later layers' blends normalise their own results.
  const M keep = rotates & (qx * qx + qy * qy + qz * qz + qw * qw > 1e-12f);
  L::Store(pose.x + o, L::Select(keep, qx, L::Select(rotates, dx, L::Load(pose.x + o))));
  L::Store(pose.y + o, L::Select(keep, qy, L::Select(rotates, dy, L::Load(pose.y + o))));
  L::Store(pose.z + o, L::Select(keep, qz, L::Select(rotates, dz, L::Load(pose.z + o))));
  L::Store(pose.w + o, L::Select(keep, qw, L::Select(rotates, dw, L::Load(pose.w + o))));
}

// The base layer's sums to the pose, every bone.
template <int W>
void ResolveBase(const RotationRows& sums, const RotationRows& defaults, const RotationRows& pose, const int* rotating,
                 std::size_t n) {
  using L = Lane<W>;
  const BasePose base{defaults, pose, rotating};
  for (std::size_t o = 0; o < n; o += W)
    ResolveBaseLanes<W>(base, o, ~typename L::M{}, L::Load(sums.weight + o), L::Load(sums.x + o), L::Load(sums.y + o),
                        L::Load(sums.z + o), L::Load(sums.w + o));
}

// An override layer's sums over the pose so far, within its mask: the
// layer's blend of clips is near unit length; the lerp from the pose
// normalises (as curve_detail::Lerp does).
template <int W>
void ResolveOverride(const RotationRows& sums, const RotationRows& pose, const float* mask, const int* rotating,
                     float layerWeight, std::size_t n) {
  using L = Lane<W>;
  using F = typename L::F;
  using M = typename L::M;
  const F one = L::Splat(1.0f), minusOne = L::Splat(-1.0f), layer = L::Splat(layerWeight);
  for (std::size_t o = 0; o < n; o += W) {
    const M rotates = L::LoadMask(rotating + o);
    const F w = L::Load(sums.weight + o);
    const F k = layer * L::Load(mask + o) * L::Select(one < w, one, w);
    const M keep = ~rotates | (k <= 0.0f);
    if (L::None(~keep)) continue;
    const F bx = L::Load(sums.x + o), by = L::Load(sums.y + o), bz = L::Load(sums.z + o), bw = L::Load(sums.w + o);
    const F ax = L::Load(pose.x + o), ay = L::Load(pose.y + o), az = L::Load(pose.z + o), aw = L::Load(pose.w + o);
    const F sign = L::Select(ax * bx + ay * by + az * bz + aw * bw < 0.0f, minusOne, one);
    const F qx = ax + (sign * bx - ax) * k, qy = ay + (sign * by - ay) * k;
    const F qz = az + (sign * bz - az) * k, qw = aw + (sign * bw - aw) * k;
    const F len2 = qx * qx + qy * qy + qz * qz + qw * qw;
    const M tiny = len2 < 1e-12f;
    const F inv = one / LaneTypes<W>::Sqrt(len2);
    const M full = k >= 1.0f;
    auto pick = [&](const F& a, const F& b, const F& q) {
      return L::Select(keep, a, L::Select(full, b, L::Select(tiny, a, q * inv)));
    };
    L::Store(pose.x + o, pick(ax, bx, qx)), L::Store(pose.y + o, pick(ay, by, qy));
    L::Store(pose.z + o, pick(az, bz, qz)), L::Store(pose.w + o, pick(aw, bw, qw));
  }
}

// The pose's rotations as the transforms store what they are given: unit
// rotations as they are, others normalised (a length too small to divide by
// gives the identity).
template <int W>
void AsTransformsStore(const RotationRows& pose, const int* rotating, std::size_t n) {
  using L = Lane<W>;
  using F = typename L::F;
  using M = typename L::M;
  const F one = L::Splat(1.0f), zero = L::Splat(0.0f);
  M magnitude;
  for (int i = 0; i < W; ++i) magnitude[i] = 0x7fffffff;
  for (std::size_t o = 0; o < n; o += W) {
    const M rotates = L::LoadMask(rotating + o);
    const F x = L::Load(pose.x + o), y = L::Load(pose.y + o), z = L::Load(pose.z + o), w = L::Load(pose.w + o);
    const F len2 = x * x + y * y + z * z + w * w;
    const M keep = ~rotates | ((F)((M)(len2 - one) & magnitude) < 1e-5f);
    if (L::None(~keep)) continue;
    const F length = LaneTypes<W>::Sqrt(len2);
    const M tiny = length < 1e-6f;
    L::Store(pose.x + o, L::Select(keep, x, L::Select(tiny, zero, x / length)));
    L::Store(pose.y + o, L::Select(keep, y, L::Select(tiny, zero, y / length)));
    L::Store(pose.z + o, L::Select(keep, z, L::Select(tiny, zero, z / length)));
    L::Store(pose.w + o, L::Select(keep, w, L::Select(tiny, one, w / length)));
  }
}

template <int W>
const PoseKernels& KernelsOf() {
  static const PoseKernels kernels{W, &AccumulateRunTogether<W>, &ResolveBase<W>, &ResolveOverride<W>,
                                   &AsTransformsStore<W>};
  return kernels;
}

}  // namespace
}  // namespace ironshift
