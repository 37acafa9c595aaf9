/*
 * Maps load progress to a bar value: 0.45 stays 0.45, 0.9 becomes 1.
 */
#include "game/frontend/scene_loading.h"

namespace ironshift {

float LoadingBarValue(float progress) { return progress >= 0.9f ? 1.0f : progress; }

}  // namespace ironshift
