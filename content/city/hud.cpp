/*
 * Builds the touch HUD in code and returns the canvas's transform. MakeRect creates each element
 * under the canvas, and AddImage and AddLabel put a graphic on it; BuildHud then adds the touch
 * components and gives them the axis and button names they feed. Graphics that only decorate have
 * raycastTarget turned off, so a touch goes to the control beneath them. The clock, score and coin
 * labels get starting text only.
 */
#include "content/city/hud.h"

#include <string>

#include "content/assets/asset_library.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/touch_controls.h"

namespace ironshift {
namespace {

// The size is added to the span between the anchors. With both anchors on one point it is the
// element's own size; with anchors {0, 0} and {1, 1} a size of {0, 0} fills the parent.
RectTransform* MakeRect(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                    Vector2 position, Vector2 size) {
  // Created with a RectTransform as its transform, which is what makes the cast below valid.
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
  go->layer = 5;  // UI
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(position);
  rt->SetSizeDelta(size);
  return rt;
}

Image* AddImage(RectTransform* rt, const char* texture, Color color) {
  auto* image = rt->gameObject()->AddComponent<Image>();
  // Without a texture the image has no sprite and is just a rectangle of its colour, as the look
  // pad and the top bar use it.
  if (texture) image->sprite = Sprite::Create(AssetLibrary::FindTexture(texture));
  image->color = color;
  return image;
}

Text* AddLabel(Transform* parent, const std::string& name, const std::string& text, int size, TextAnchor anchor,
               Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 sizeDelta) {
  RectTransform* rt = MakeRect(name, parent, anchorMin, anchorMax, {0.5f, 0.5f}, position, sizeDelta);
  auto* t = rt->gameObject()->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = anchor;
  t->raycastTarget = false;
  return t;
}

}  // namespace

Transform* BuildHud() {
  GameObject* canvasObject = GameObject::CreateWith<RectTransform>("Canvas");
  canvasObject->layer = 5;
  auto* canvas = canvasObject->AddComponent<Canvas>();
  // With height matched fully, a screen 1080 high scales the layout by 1.5 whatever its width.
  canvas->referenceResolution = {1280, 720};
  canvas->matchWidthOrHeight = 1.0f;  // phones differ in width; the controls keep their height

  RectTransform* hud = MakeRect("HUD", canvasObject->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});

  RectTransform* stick = MakeRect("Joystick", hud, {0, 0}, {0, 0}, {0.5f, 0.5f}, {190, 180}, {240, 240});
  AddImage(stick, "ui_round", Color(1, 1, 1, 0.28f));
  RectTransform* knob = MakeRect("Knob", stick, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {104, 104});
  // The knob lies over the stick's centre, so it must let touches through to the joystick.
  AddImage(knob, "ui_round", Color(1, 1, 1, 0.65f))->raycastTarget = false;
  auto* joystick = stick->gameObject()->AddComponent<TouchJoystick>();
  joystick->horizontalAxis = "Horizontal";
  joystick->verticalAxis = "Vertical";
  joystick->radius = 90.0f;
  joystick->knob = Ref<RectTransform>(knob);

  // Invisible but hit: a finger swiping anywhere on the right half looks around.
  RectTransform* look = MakeRect("LookPad", hud, {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, -90});
  // The -90 in height is shared by both ends because the pivot is central: on a 720-high canvas
  // the pad runs from 45 to 675.
  AddImage(look, nullptr, Color(1, 1, 1, 0));
  auto* pad = look->gameObject()->AddComponent<TouchPad>();
  pad->horizontalAxis = "Mouse X";
  pad->verticalAxis = "Mouse Y";

  // The pivot is the group's bottom-right corner, 24 units in from both screen edges. Jump,
  // centred 90 from that corner and 150 wide, thus ends 39 units from the screen's right edge.
  RectTransform* buttons = MakeRect("Buttons", hud, {1, 0}, {1, 0}, {1, 0}, {-24, 24}, {460, 420});
  struct ButtonSpec {
    const char* name;
    const char* input;
    const char* label;
    Vector2 position;  // centre, from the group's bottom-right corner
    float size;
    Color color;
  };
  const ButtonSpec specs[] = {
      {"Jump", "Jump", "JUMP", {-90, 90}, 150, Color(0.36f, 0.78f, 0.40f, 0.85f)},
      {"Fire", "Fire", "FIRE", {-240, 70}, 120, Color(0.92f, 0.36f, 0.28f, 0.85f)},
      {"Fire1", "Fire1", "FIRE 2", {-360, 140}, 96, Color(0.95f, 0.58f, 0.22f, 0.85f)},
      {"Melee", "Melee Attack", "HIT", {-90, 240}, 110, Color(0.86f, 0.80f, 0.30f, 0.85f)},
      {"Run", "Run", "RUN", {-220, 200}, 88, Color(0.30f, 0.62f, 0.92f, 0.85f)},
      {"Walk", "Walk", "WALK", {-320, 260}, 80, Color(0.42f, 0.70f, 0.92f, 0.85f)},
      {"Crouch", "c", "DUCK", {-90, 360}, 84, Color(0.62f, 0.52f, 0.86f, 0.85f)},
  };
  for (const ButtonSpec& s : specs) {
    RectTransform* b = MakeRect(s.name, buttons, {1, 0}, {1, 0}, {0.5f, 0.5f}, s.position, {s.size, s.size});
    AddImage(b, "ui_round", s.color);
    b->gameObject()->AddComponent<TouchButton>()->buttonName = s.input;
    // The label stretches over its button, with text a fifth of the button's size, rounded down:
    // Run at 88 gives 17.
    AddLabel(b, "Label", s.label, static_cast<int>(s.size * 0.2f), TextAnchor::MiddleCenter, {0, 0}, {1, 1}, {0, 0},
             {0, 0});
  }

  RectTransform* bar = MakeRect("TopBar", hud, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 72});
  AddImage(bar, nullptr, Color(0.05f, 0.07f, 0.10f, 0.45f))->raycastTarget = false;
  AddLabel(bar, "ClockText", "02:00", 40, TextAnchor::MiddleCenter, {0.5f, 0}, {0.5f, 1}, {0, 0}, {240, 0});
  // Positions are label centres: 360 wide at 200 starts 20 units from the left edge, and the
  // coins, 240 wide at -140, end 20 from the right.
  AddLabel(bar, "ScoreText", "Score 0", 32, TextAnchor::MiddleLeft, {0, 0}, {0, 1}, {200, 0}, {360, 0});
  AddLabel(bar, "CoinsText", "0", 32, TextAnchor::MiddleRight, {1, 0}, {1, 1}, {-140, 0}, {240, 0});
  return canvasObject->transform();
}

}  // namespace ironshift
