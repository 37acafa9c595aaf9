#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/render/text_anchor.h"
#include "engine/render/texture.h"

namespace ironshift {

IRONSHIFT_ENUM(GuiCommandKind, Texture, Label, Box);

// One thing the immediate-mode GUI was asked to draw, in GUI pixels (origin at
// the top-left, y down).
struct GuiCommand {
  GuiCommandKind kind = GuiCommandKind::Texture;
  // As given, relative to the open groups.
  Rect rect;
  // After the groups' offsets, before the matrix.
  Rect screenRect;
  Matrix4x4 matrix;
  // The rectangle's corners after the matrix: top-left, top-right,
  // bottom-right, bottom-left.
  Vector2 corners[4];
  Color color = Color::white();
  std::shared_ptr<const Texture> texture;
  std::string textureName;
  std::string text;
  // The innermost group's clip, in GUI pixels.
  Rect clip;
  // A label's size in pixels and its place in the rectangle.
  float fontSize = 14.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
};

// The immediate-mode GUI: calls made in OnGUI hooks are recorded as commands
// for the frame. The render stage clears them (and the colour, matrix and
// groups) at its start; the backend draws them after the OnGUI pass.
class GUI {
 public:
  static inline Color color = Color::white();
  // Applied to every rectangle after the groups' offsets.
  static inline Matrix4x4 matrix = Matrix4x4::identity();
  // Labels: size in pixels and alignment in their rectangle.
  static inline float fontSize = 14.0f;
  static inline TextAnchor alignment = TextAnchor::UpperLeft;

  // A null texture draws nothing (and records nothing).
  static void DrawTexture(Rect position, const Texture* texture);
  static void Label(Rect position, const std::string& text);
  static void Box(Rect position, const std::string& text = {});
  // Later rectangles are relative to position and clipped to it.
  static void BeginGroup(Rect position);
  static void EndGroup();

  static const std::vector<GuiCommand>& commands();
  // Starts a new frame: no commands, white, identity matrix, no groups.
  static void BeginFrame();
  // Starts one behaviour's drawing: white, identity matrix, no groups; the
  // frame's commands so far are kept.
  static void BeginHook();
  // Groups left open (an OnGUI that returned early) are closed.
  static int openGroups();
};

class GUIUtility {
 public:
  // Turns later drawing by angle degrees (clockwise on screen) about pivot,
  // given in the current group's coordinates.
  static void RotateAroundPivot(float angle, Vector2 pivot);
  static void ScaleAroundPivot(Vector2 scale, Vector2 pivot);
  // From the current group's coordinates to the screen's GUI pixels.
  static Vector2 GUIToScreenPoint(Vector2 p);
};

}  // namespace ironshift
