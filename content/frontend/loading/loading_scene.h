#pragma once

namespace ironshift {

class Scene;

// Scene 0, "Loading": the consent question (first launch, and every launch
// until it is answered yes), then the loading texts over a filling bar, then
// the main menu.
void BuildLoadingScene(Scene& scene);

}  // namespace ironshift
