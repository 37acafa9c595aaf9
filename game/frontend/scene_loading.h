#pragma once

namespace ironshift {

// What a loading bar shows for a scene load's progress. The loader reports
// 0.9 once the scene is built and only its activation is left, so from there
// the bar reads full.
float LoadingBarValue(float progress);

}  // namespace ironshift
