#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/assets/scene_kit.h"
#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/render/text_anchor.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace ironshift {

class Camera;
class RectTransform;
class TweenManager;

// The front end's one look: deep navy cards with rounded corners, large
// rounded buttons (orange for the way on, slate for the rest), white titles
// and pale body text, on a canvas laid out for 1280x720 that keeps its height
// (4:3 screens see 960 units across, 20:9 ones 1600).
namespace front {

inline const Color kCard{0.075f, 0.10f, 0.16f, 0.96f};
inline const Color kCardEdge{0.30f, 0.38f, 0.52f, 1.0f};
inline const Color kDim{0.0f, 0.02f, 0.05f, 0.62f};
inline const Color kAccent{1.0f, 0.60f, 0.14f, 1.0f};
inline const Color kAccentDeep{0.90f, 0.40f, 0.08f, 1.0f};
inline const Color kSlate{0.26f, 0.33f, 0.45f, 1.0f};
inline const Color kSlateDeep{0.17f, 0.22f, 0.31f, 1.0f};
inline const Color kTitle{1.0f, 1.0f, 1.0f, 1.0f};
inline const Color kBody{0.80f, 0.86f, 0.94f, 1.0f};
inline const Color kGold{1.0f, 0.82f, 0.25f, 1.0f};

inline constexpr int kTitleSize = 52;
inline constexpr int kBodySize = 28;
inline constexpr int kButtonSize = 34;

enum class ButtonStyle { Primary, Secondary };

// "Main Camera": the scene's main camera, with the scene's audio listener;
// with a solid background colour unless the caller asks for the sky.
Camera* MakeMainCamera(Color background = Color(0.04f, 0.06f, 0.10f, 1));

// Every front-end canvas: 1280x720 reference, matched on height.
GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0);

// A rectangle with its pivot at the middle of its anchors.
GameObject* Box(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                 Vector2 size);
// Anchored at one point, placed pos from it.
GameObject* At(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size);
// Filling its parent.
GameObject* Fill(const std::string& name, GameObject* parent);

// A rounded rectangle of that size in canvas units, its colours baked in
// (top to bottom), with a thin edge; shared by every image of the same look.
std::shared_ptr<Sprite> RoundedSprite(Vector2 size, float radius, Color top, Color bottom, Color edge = Color(0, 0, 0, 0),
                                      float edgeWidth = 0.0f);
// Pictures drawn in code: "coin", "robot", "star", "disc", "lock", "arrow_left",
// "arrow_right", and the play modes' "track", "city" and "mech".
std::shared_ptr<Sprite> Icon(const std::string& name);

Image* AddImage(GameObject* go, std::shared_ptr<Sprite> sprite, Color color = Color::white());
Text* AddText(GameObject* go, const std::string& text, int size, TextAnchor anchor = TextAnchor::MiddleCenter,
              Color color = kTitle);
Text* Label(GameObject* parent, const std::string& name, const std::string& text, int size, Vector2 pos, Vector2 box,
            TextAnchor anchor = TextAnchor::MiddleCenter, Color color = kTitle);

// A large rounded button with its caption; a click plays the sound manager's click.
Button* MakeButton(GameObject* parent, const std::string& name, const std::string& caption, Vector2 anchor,
                   Vector2 pos, Vector2 size, ButtonStyle style = ButtonStyle::Primary, int fontSize = kButtonSize);

// A click of the button plays the sound manager's click.
void AddClickSound(Button* button);

// A full-screen dimmed layer with a centred card and its title; hidden. The
// card comes in with a slide and a small pop each time it is shown.
struct Modal {
  GameObject* root = nullptr;  // the layer, what is shown and hidden
  GameObject* card = nullptr;
};
Modal MakeModal(GameObject* canvas, const std::string& name, const std::string& title, Vector2 size);

// A horizontal slider with a rounded track, fill and knob.
Slider* MakeSlider(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, float value);
// An on/off switch.
Toggle* MakeSwitch(GameObject* parent, const std::string& name, Vector2 pos);

// The band along the top of a screen, darkest at the edge.
GameObject* MakeTopBar(GameObject* parent);
// The coins in a rounded pill (a coin, the amount in gold); returns the amount.
Text* MakeCoinsPill(GameObject* parent, Vector2 anchor, Vector2 pos);

// A full-screen layer over everything, hidden: a caption and a bar that the
// little robot rides along (the bar's value is the load's progress).
struct LoadingOverlay {
  GameObject* root = nullptr;
  Slider* bar = nullptr;
};
LoadingOverlay MakeLoadingOverlay(GameObject* canvas, const std::string& caption);

// The images under go fade out and in again without end, in real time: a sign
// of life on a screen that waits.
TweenManager* Breathe(GameObject* go);
// Slides in from below by `from` units when shown (real time, so also over a paused game).
TweenManager* SlideIn(GameObject* go, float from, float duration = 0.45f, float delay = 0.0f);
// Shown, stays delay seconds, then fades out over duration (real time).
TweenManager* FadeOutAfter(GameObject* go, float delay, float duration);
// Pops up from a smaller scale when shown.
TweenManager* PopIn(GameObject* go, float startScale = 0.7f, float duration = 0.35f, float delay = 0.0f);

}  // namespace front
}  // namespace ironshift
