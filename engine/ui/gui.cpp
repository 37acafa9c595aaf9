/*
 * Turns immediate-mode draw calls into a list of commands, kept with the stack of open groups in
 * one function-local state. DrawTexture, Label and Box go through Record, which copies the colour,
 * matrix, font size and alignment in force at that moment, so later changes leave earlier commands
 * alone. Group offsets are added to a rectangle first and GUI::matrix acts on the result. The
 * state has no lock, so calls belong on one thread.
 */
#include "engine/ui/gui.h"

#include <algorithm>

#include "engine/math/quaternion.h"
#include "engine/render/screen.h"

namespace ironshift {
namespace {

struct GuiState {
  std::vector<GuiCommand> commands;
  std::vector<Rect> groups;  // absolute rects
};

GuiState& State() {
  static GuiState s;
  return s;
}

Vector2 GroupOffset() {
  const auto& g = State().groups;
  return g.empty() ? Vector2() : Vector2(g.back().x, g.back().y);
}

Rect CurrentClip() {
  const auto& g = State().groups;
  if (g.empty()) return Rect(0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height));
  return g.back();
}

void Record(GuiCommandKind kind, Rect position, const Texture* texture, const std::string& text) {
  GuiCommand c;
  c.kind = kind;
  c.rect = position;
  const Vector2 o = GroupOffset();
  c.screenRect = Rect(position.x + o.x, position.y + o.y, position.width, position.height);
  c.matrix = GUI::matrix;
  const Rect& s = c.screenRect;
  const Vector3 p[4] = {{s.xMin(), s.yMin(), 0}, {s.xMax(), s.yMin(), 0}, {s.xMax(), s.yMax(), 0}, {s.xMin(), s.yMax(), 0}};
  for (int i = 0; i < 4; ++i) {
    const Vector3 q = GUI::matrix.MultiplyPoint3x4(p[i]);
    c.corners[i] = Vector2(q.x, q.y);
  }
  c.color = GUI::color;
  if (texture) {
    // lock() gives null when no shared_ptr owns the texture, and the command then carries just
    // textureName. Otherwise the command shares ownership, which keeps the texture alive until the
    // commands are cleared.
    auto shared = texture->weak_from_this().lock();
    c.texture = std::static_pointer_cast<const Texture>(shared);
    c.textureName = texture->name;
  }
  c.text = text;
  c.fontSize = GUI::fontSize;
  c.alignment = GUI::alignment;
  // Unlike corners, the clip is left untouched by the matrix.
  c.clip = CurrentClip();
  State().commands.push_back(std::move(c));
}

}  // namespace

void GUI::DrawTexture(Rect position, const Texture* texture) {
  if (!texture) return;
  Record(GuiCommandKind::Texture, position, texture, {});
}

void GUI::Label(Rect position, const std::string& text) { Record(GuiCommandKind::Label, position, nullptr, text); }

void GUI::Box(Rect position, const std::string& text) { Record(GuiCommandKind::Box, position, nullptr, text); }

void GUI::BeginGroup(Rect position) {
  const Vector2 o = GroupOffset();
  // Stored absolute, so the top entry alone gives the offset: a group at (10, 10) opened inside
  // one at (100, 50) is stored at (110, 60).
  State().groups.emplace_back(position.x + o.x, position.y + o.y, position.width, position.height);
}

void GUI::EndGroup() {
  if (!State().groups.empty()) State().groups.pop_back();
}

const std::vector<GuiCommand>& GUI::commands() { return State().commands; }

void GUI::BeginFrame() {
  State().commands.clear();
  State().groups.clear();
  color = Color::white();
  matrix = Matrix4x4::identity();
  fontSize = 14.0f;
  alignment = TextAnchor::UpperLeft;
}

void GUI::BeginHook() {
  State().groups.clear();
  color = Color::white();
  matrix = Matrix4x4::identity();
  fontSize = 14.0f;
  alignment = TextAnchor::UpperLeft;
}

int GUI::openGroups() { return static_cast<int>(State().groups.size()); }

Vector2 GUIUtility::GUIToScreenPoint(Vector2 p) {
  const Vector2 q = p + GroupOffset();
  const Vector3 r = GUI::matrix.MultiplyPoint3x4({q.x, q.y, 0});
  return {r.x, r.y};
}

void GUIUtility::RotateAroundPivot(float angle, Vector2 pivot) {
  const Vector2 p = pivot + GroupOffset();
  const Vector3 t(p.x, p.y, 0);
  GUI::matrix = Matrix4x4::Translate(t) * Matrix4x4::Rotate(Quaternion::Euler(0, 0, angle)) * Matrix4x4::Translate(-t) *
                GUI::matrix;
}

void GUIUtility::ScaleAroundPivot(Vector2 scale, Vector2 pivot) {
  const Vector2 p = pivot + GroupOffset();
  const Vector3 t(p.x, p.y, 0);
  // Read right to left: the old matrix, then pivot to origin, scale, and back. With an identity
  // matrix, scale 2 about x = 10 takes x = 15 to 5, 10, then 20.
  GUI::matrix = Matrix4x4::Translate(t) * Matrix4x4::Scale({scale.x, scale.y, 1}) * Matrix4x4::Translate(-t) *
                GUI::matrix;
}

}  // namespace ironshift
