/*
 * Surveys the UI of the loaded scene and describes each pointer target of a known kind as a
 * Control. LearnControls lays the UI out, walks the objects, and for each target lets Kind sort
 * it, LabelOf find its words and Place work out where a finger goes. Layout has to come first,
 * because Place reads rectangles and casts a ray against them. PressableNow runs the same Place
 * for a single target, so both give the same verdict on pressing.
 */
#include "app/controls.h"

#include <algorithm>
#include <cmath>

#include "content/forms/hold_button.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_system.h"

namespace ironshift {
namespace {

// Calls with no operation name are left out, so Reaches("") finds nothing.
void AddOperations(const std::vector<PersistentCall>& calls, std::vector<std::string>& out) {
  for (const PersistentCall& call : calls)
    if (!call.operation.empty()) out.push_back(call.operation);
}

// The first words on the control or under it, in hierarchy order.
std::string LabelOf(const Transform* t) {
  // The object's own text wins, then the children are searched depth first. Only children are
  // tested for being active, so a hidden control still gets its label.
  if (const auto* text = t->gameObject()->GetComponent<Text>(); text && !text->text.empty()) return text->text;
  for (const Transform* child : t->children()) {
    if (!child->gameObject()->activeSelf()) continue;
    if (std::string found = LabelOf(child); !found.empty()) return found;
  }
  return {};
}

// Fills kind, inputs and operations from the first type that matches. False leaves c as it was,
// and LearnControls then drops the target.
bool Kind(PointerTarget* target, Control& c) {
  if (auto* j = dynamic_cast<TouchJoystick*>(target)) {
    c.kind = ControlKind::Joystick;
    c.inputs = {j->horizontalAxis, j->verticalAxis};
  } else if (auto* p = dynamic_cast<TouchPad*>(target)) {
    c.kind = ControlKind::LookPad;
    c.inputs = {p->horizontalAxis, p->verticalAxis};
  } else if (auto* b = dynamic_cast<TouchButton*>(target)) {
    c.kind = ControlKind::InputButton;
    c.inputs = {b->buttonName};
    if (!b->alsoButtonName.empty()) c.inputs.push_back(b->alsoButtonName);
  } else if (auto* h = dynamic_cast<HoldButton*>(target)) {
    c.kind = ControlKind::HoldButton;
    if (!h->inputButton.empty()) c.inputs = {h->inputButton};
    AddOperations(h->onHold.persistentCalls, c.operations);
  } else if (auto* button = dynamic_cast<Button*>(target)) {
    c.kind = ControlKind::ClickButton;
    AddOperations(button->onClick.persistentCalls, c.operations);
  } else if (auto* toggle = dynamic_cast<Toggle*>(target)) {
    c.kind = ControlKind::Toggle;
    AddOperations(toggle->onValueChanged.persistentCalls, c.operations);
  } else {
    return false;
  }
  return true;
}

// The middle and size on screen, and whether a finger there reaches it.
void Place(UiSystem* ui, Control& c) {
  PointerTarget* target = c.target.get();
  const auto* rt = ComponentCast<RectTransform>(target->transform());
  const Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
  // Without a rectangle or a root canvas the control keeps radius 0 and stays not pressable, but
  // it is still listed.
  if (!rt || !canvas) return;
  Vector2 corners[4];
  rt->GetCanvasCorners(corners);
  // Corners 0 and 2 are opposite ones. A control 200 by 80 pixels on screen gets radius 40.
  const Vector2 low = canvas->CanvasToScreen(corners[0]);
  const Vector2 high = canvas->CanvasToScreen(corners[2]);
  c.centre = canvas->CanvasToScreen(rt->CanvasCenter());
  c.radius = 0.5f * std::min(std::fabs(high.x - low.x), std::fabs(high.y - low.y));
  // The ray is cast last, and only when there is a UI system. Comparing the hit's handler with the
  // target, not the hit itself, lets a graphic that hands its presses to the target count.
  c.pressable = target->gameObject()->activeInHierarchy() && target->enabled() && target->IsInteractable() &&
                GroupStateOf(target).interactable && canvas->isActiveAndEnabled() && ui &&
                UiSystem::HandlerOf(ui->Raycast(c.centre)) == target;
}

}  // namespace

bool Control::Feeds(std::string_view input) const {
  return std::find(inputs.begin(), inputs.end(), input) != inputs.end();
}

bool Control::Reaches(std::string_view operation) const {
  return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

std::vector<Control> LearnControls(bool includeHidden) {
  UiSystem* ui = UiSystem::Find();
  if (ui) ui->Layout();
  std::vector<Control> controls;
  ForEachObject(
      [&](GameObject* go) {
        for (const auto& component : go->components()) {
          auto* target = dynamic_cast<PointerTarget*>(component.get());
          if (!target) continue;
          Control c;
          c.target = target;
          if (!Kind(target, c)) continue;
          c.label = LabelOf(target->transform());
          Place(ui, c);
          controls.push_back(std::move(c));
        }
        return true;
      },
      includeHidden);
  return controls;
}

bool PressableNow(const PointerTarget* target) {
  if (!target) return false;
  UiSystem* ui = UiSystem::Find();
  if (ui) ui->Layout();
  Control c;
  // The cast is there because Ref holds a non-const pointer; Place only queries the target.
  c.target = const_cast<PointerTarget*>(target);
  Place(ui, c);
  return c.pressable;
}

}  // namespace ironshift
