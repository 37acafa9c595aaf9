#pragma once

#include "engine/core/describe.h"

namespace ironshift {

// Where text sits in its box (or about its origin for 3D text).
IRONSHIFT_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
               LowerCenter, LowerRight);

IRONSHIFT_ENUM(TextAlignment, Left, Center, Right);

// 0, 0.5 or 1 across (x) and up (y) for an anchor.
inline float TextAnchorX(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
inline float TextAnchorY(TextAnchor a) { return 1.0f - static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

}  // namespace ironshift
