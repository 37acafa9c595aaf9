// The eight-lane build of the animation stage's loops over bones. This file
// is built for processors with 256-bit vectors where the compiler can; the
// animator asks the processor before it takes them.

#include "engine/animation/pose_lanes.h"

namespace ironshift::animation_detail {

const PoseKernels* WidePoseKernels() {
#if defined(__AVX__)
  return &KernelsOf<8>();
#else
  return nullptr;
#endif
}

}  // namespace ironshift::animation_detail
