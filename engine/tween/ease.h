#pragma once

#include "engine/core/describe.h"

namespace ironshift {

// Easing curves: 0 maps to 0 and 1 to 1; back and elastic overshoot in between.
IRONSHIFT_ENUM(Ease, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic,
               InOutCubic, InBack, OutBack, InOutBack, InElastic, OutElastic, InOutElastic, InBounce,
               OutBounce, InOutBounce);

// How a tween repeats: from the start again, or back and forth.
IRONSHIFT_ENUM(LoopType, Restart, Yoyo);

// The library's easing when none is given.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

float Evaluate(Ease ease, float t);

}  // namespace ironshift
