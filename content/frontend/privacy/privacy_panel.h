#pragma once

namespace ironshift {

class GameObject;

// "PrivacyPanel": the game's privacy notice in a scrolling card over the
// canvas, hidden until a link shows it; its Close button hides it again.
GameObject* BuildPrivacyPanel(GameObject* canvas);

}  // namespace ironshift
