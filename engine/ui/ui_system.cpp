/*
 * Lays out the root canvases, turns mouse and touch input into events on controls, and builds the
 * quads drawn for the UI. Layout walks each canvas from its root down and fills elements_ in
 * drawing order. Hit tests run through that list backwards to find the topmost graphic, and
 * BuildDrawList runs through it forwards. DispatchPointers lays out first, then sends presses,
 * drags and releases to the control each pointer holds in pointers_. When no pointer is active it
 * calls Place instead, which positions rectangles and leaves the list to be rebuilt by the next
 * ray cast.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/gui.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {
namespace {

Vector2 Apply(const Matrix4x4& m, Vector2 p) {
  const Vector3 q = m.MultiplyPoint3x4({p.x, p.y, 0});
  return {q.x, q.y};
}

}  // namespace

// Can be called again on the same engine: input_ doubles as the installed mark, so the dispatcher,
// the layer and the global are registered once.
UiSystem& UiSystem::Install(Engine& engine) {
  InputSystem& input = Input::Install(engine);
  RenderSystem& render = RenderSystem::Install(engine);
  UiSystem& ui = engine.GetOrAddSystem<UiSystem>();
  if (!ui.input_) {
    ui.input_ = &input;
    ui.render_ = &render;
    input.SetPointerDispatcher([&ui] { ui.DispatchPointers(); });
    render.AddLayer(&ui);
    GUI::BeginFrame();
    // The callback looks the system up each time instead of capturing ui, and the static fallbacks
    // give the fields something to refer to when no system exists.
    RegisterGlobal("FrameReadout", [](Describer& d) {
      UiSystem* found = UiSystem::Find();
      static bool none = false;
      static std::string empty;
      d.Field("visible", found ? found->frameReadout : none);
      d.Property<std::string>("text", [] {
        UiSystem* u = UiSystem::Find();
        return u ? u->frameReadoutText() : empty;
      });
    });
  }
  return ui;
}

UiSystem* UiSystem::Find() { return Engine::Exists() ? Engine::Current().GetSystem<UiSystem>() : nullptr; }

// The input and render systems die with the same engine; nothing to undo.
UiSystem::~UiSystem() = default;

void UiSystem::Layout() {
  canvases_ = Canvas::rootCanvases();
  elements_.clear();
  for (Canvas* c : canvases_) LayoutCanvas(c);
  elementsCurrent_ = true;
}

// Empties the hit list and marks it out of date, so Raycast and RaycastAll run a full Layout
// before they read it.
void UiSystem::Place() {
  canvases_ = Canvas::rootCanvases();
  elements_.clear();
  elementsCurrent_ = false;
  for (Canvas* c : canvases_) {
    c->Refresh();
    if (auto* root = c->rectTransform()) PlaceUnder(root);
  }
}

// Parents come before children, and a grid runs before the recursion, so each child syncs its
// position after its grid has arranged it.
void UiSystem::PlaceUnder(Transform* t) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  if (auto* rt = ComponentCast<RectTransform>(t)) rt->SyncLocalPosition();
  if (auto* grid = go->GetComponent<GridLayoutGroup>(); grid && grid->enabled()) grid->SetLayout();
  for (Transform* child : t->children()) PlaceUnder(child);
}

void UiSystem::LayoutCanvas(Canvas* canvas) {
  canvas->Refresh();
  auto* root = canvas->rectTransform();
  if (!root) return;
  const Rect rr = root->rect();
  // The corner of the root's rect becomes the canvas origin: with a rect starting at (-960, -540),
  // that root-local point maps to (0, 0).
  Visit(root, GroupState{}, canvas, root->worldToLocalMatrix(), Vector2(rr.x, rr.y));
}

// The group state is passed by value, so what one branch multiplies in reaches its descendants but
// not its siblings. An inactive object ends the walk for its whole subtree.
void UiSystem::Visit(Transform* t, GroupState state, Canvas* canvas, const Matrix4x4& rootInverse, Vector2 rootMin) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  bool stop = false;
  // Several groups on one object are combined first, so ignoreParentGroups on one of them drops
  // the inherited state but none of its neighbours. With an inherited alpha of 0.5 and an own
  // alpha of 0.8 the result is 0.4, or 0.8 when the parents are ignored.
  GroupState own;
  for (const auto& c : go->components()) {
    auto* g = ComponentCast<CanvasGroup>(c.get());
    if (!g || !g->enabled()) continue;
    own.alpha *= g->alpha;
    own.interactable = own.interactable && g->interactable;
    own.blocksRaycasts = own.blocksRaycasts && g->blocksRaycasts;
    stop = stop || g->ignoreParentGroups;
  }
  if (stop) state = GroupState{};
  state.alpha *= own.alpha;
  state.interactable = state.interactable && own.interactable;
  state.blocksRaycasts = state.blocksRaycasts && own.blocksRaycasts;

  auto* rt = ComponentCast<RectTransform>(t);
  if (rt) rt->SyncLocalPosition();
  if (auto* grid = go->GetComponent<GridLayoutGroup>(); grid && grid->enabled()) grid->SetLayout();

  // The target graphic may sit on another object, visited earlier or later. That does not matter,
  // because BuildDrawList reads the tint only after the whole walk is done.
  for (const auto& c : go->components()) {
    if (auto* s = ComponentCast<Selectable>(c.get()); s && s->enabled())
      if (Graphic* g = s->targetGraphic.get()) g->tint = s->CurrentTint();
  }
  if (rt) {
    bool haveMatrix = false;
    Matrix4x4 toCanvas;
    for (const auto& c : go->components()) {
      auto* g = ComponentCast<Graphic>(c.get());
      if (!g || !g->enabled()) continue;
      if (!haveMatrix) {
        // Read from right to left: element space to world, world to the root's space, then a shift
        // that puts the root's lower corner at zero. It is worked out once per object, and only
        // when an enabled graphic needs it.
        toCanvas = Matrix4x4::Translate({-rootMin.x, -rootMin.y, 0}) * rootInverse * rt->localToWorldMatrix();
        haveMatrix = true;
      }
      Element e;
      e.graphic = g;
      e.canvas = canvas;
      e.toCanvas = toCanvas;
      e.fromCanvas = toCanvas.inverse();
      e.rect = rt->rect();
      e.alpha = state.alpha;
      e.blocks = state.blocksRaycasts;
      // Added before the children are visited, so a child comes later in the list and is drawn
      // over its parent.
      elements_.push_back(e);
    }
  }
  for (Transform* child : t->children()) Visit(child, state, canvas, rootInverse, rootMin);
}

std::vector<Graphic*> UiSystem::RaycastAll(Vector2 screenPoint) {
  if (!elementsCurrent_) Layout();
  std::vector<Graphic*> hits;
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (!it->graphic->raycastTarget || !it->blocks) continue;
    const Vector2 canvasPoint = it->canvas->ScreenToCanvas(screenPoint);
    // The point is taken into the element's own space, so a rotated or scaled element still needs
    // only a plain rectangle test.
    if (it->rect.Contains(Apply(it->fromCanvas, canvasPoint))) hits.push_back(it->graphic);
  }
  // Elements are in canvas order already; a later canvas is drawn on top.
  return hits;
}

Graphic* UiSystem::Raycast(Vector2 screenPoint) {
  if (!elementsCurrent_) Layout();
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (!it->graphic->raycastTarget || !it->blocks) continue;
    const Vector2 canvasPoint = it->canvas->ScreenToCanvas(screenPoint);
    if (it->rect.Contains(Apply(it->fromCanvas, canvasPoint))) return it->graphic;
  }
  return nullptr;
}

// Disabled targets are passed over in favour of an enabled one further up. A target that is
// enabled but not interactable is still returned, so it absorbs the press instead of letting it
// through to a parent.
PointerTarget* UiSystem::HandlerOf(Graphic* g) {
  for (Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
    for (PointerTarget* p : t->gameObject()->GetComponents<PointerTarget>())
      if (p->enabled()) return p;
  return nullptr;
}

// The press position is found only while the pointer is in pointers_, which is why Press stores
// its record before calling this and Release erases it last. Without a canvas the canvas position
// is simply the screen position.
PointerEventData UiSystem::EventFor(int id, Vector2 position, Vector2 delta, const PointerTarget* target) const {
  PointerEventData e;
  e.pointerId = id;
  e.position = position;
  e.delta = delta;
  const auto* rt = target ? ComponentCast<RectTransform>(target->transform()) : nullptr;
  const Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
  e.canvasPosition = canvas ? canvas->ScreenToCanvas(position) : position;
  if (auto it = pointers_.find(id); it != pointers_.end()) e.pressPosition = it->second.pressPosition;
  return e;
}

void UiSystem::Press(int id, Vector2 position) {
  Pointer p;
  p.pressPosition = position;
  p.position = position;
  PointerTarget* target = HandlerOf(Raycast(position));
  if (target && target->IsInteractable()) p.target = target;
  // Recorded even when nothing was hit, so that Rehold can later give this finger a control.
  pointers_[id] = p;
  if (!p.target) return;
  // Counts the pointers holding the control: with two fingers down it is 2, and lifting one leaves
  // 1.
  ++target->pressCount;
  const PointerEventData e = EventFor(id, position, {}, target);
  Engine::Guard(target, "OnPointerDown", [&] { target->OnPointerDown(e); });
}

// Events go to the control taken at the press, even after the pointer has moved off it. The
// position is saved before the early return because Rehold tests what lies under it.
void UiSystem::Drag(int id, Vector2 position, Vector2 delta) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  it->second.position = position;
  PointerTarget* target = it->second.target.get();
  if (!target || delta == Vector2()) return;
  const PointerEventData e = EventFor(id, position, delta, target);
  Engine::Guard(target, "OnDrag", [&] { target->OnDrag(e); });
}

// The order is a last drag for any remaining movement, then up, then click. The click also needs
// the pointer to be over the same control still, so sliding off before lifting cancels it, as does
// a canceled touch.
void UiSystem::Release(int id, Vector2 position, Vector2 delta, bool canceled) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  PointerTarget* target = it->second.target.get();
  if (target) {
    if (delta != Vector2()) Drag(id, position, delta);
    const PointerEventData e = EventFor(id, position, delta, target);
    target->pressCount = std::max(0, target->pressCount - 1);
    Engine::Guard(target, "OnPointerUp", [&] { target->OnPointerUp(e); });
    // The target may have gone during its own handler.
    target = it->second.target.get();
    if (target && !canceled && HandlerOf(Raycast(position)) == target && target->IsInteractable())
      Engine::Guard(target, "OnPointerClick", [&] { target->OnPointerClick(e); });
  }
  pointers_.erase(id);
}

// Both halves can run in one call: a finger whose control was switched off is let go first, and
// may then press another control at the same spot. OnPointerUp is left out for a control that is
// no longer active and enabled.
void UiSystem::Rehold(int id, Pointer& p) {
  if (PointerTarget* held = p.target.get(); held && !held->IsInteractable()) {
    // A control switched off has let go of its fingers already.
    held->pressCount = std::max(0, held->pressCount - 1);
    p.target = nullptr;
    if (held->isActiveAndEnabled()) {
      const PointerEventData e = EventFor(id, p.position, {}, held);
      Engine::Guard(held, "OnPointerUp", [&] { held->OnPointerUp(e); });
    }
  }
  if (p.target) return;
  PointerTarget* under = HandlerOf(Raycast(p.position));
  // Only controls that say they answer a held finger are pressed this way; the others need a fresh
  // press.
  if (!under || !under->IsInteractable() || !under->AnswersHeldFinger()) return;
  p.target = under;
  ++under->pressCount;
  const PointerEventData e = EventFor(id, p.position, {}, under);
  Engine::Guard(under, "OnPointerDown", [&] { under->OnPointerDown(e); });
}

void UiSystem::DispatchPointers() {
  if (!input_) return;
  // Read before the early return below, so the key works while no pointer is active.
  if (Input::GetKeyDown(KeyCode::F3)) frameReadout = !frameReadout;
  constexpr int kMouse = -1;
  const bool mouseActive = input_->MouseButton(0, 1) || input_->MouseButton(0, 0) || input_->MouseButton(0, 2);
  if (!mouseActive && input_->touches().empty()) {
    Place();
    return;
  }
  Layout();
  const Vector2 mouse = input_->mousePosition();
  // The press is tested before the held state, so a frame that reports both starts with Press and
  // not with a Drag for an unknown pointer.
  if (input_->MouseButton(0, 1)) Press(kMouse, mouse);
  else if (input_->MouseButton(0, 0)) Drag(kMouse, mouse, input_->mouseDelta());
  else if (input_->MouseButton(0, 2)) Release(kMouse, mouse, input_->mouseDelta(), false);
  for (const Touch& t : input_->touches()) {
    switch (t.phase) {
      case TouchPhase::Began: Press(t.fingerId, t.position); break;
      case TouchPhase::Moved: Drag(t.fingerId, t.position, t.deltaPosition); break;
      case TouchPhase::Stationary: break;
      case TouchPhase::Ended: Release(t.fingerId, t.position, t.deltaPosition, false); break;
      case TouchPhase::Canceled: Release(t.fingerId, t.position, t.deltaPosition, true); break;
    }
  }
  // Fingers held through a change of controls: after this frame's presses,
  // so a finger that went down just now is not looked at twice.
  for (auto& [id, p] : pointers_) Rehold(id, p);
}

void UiSystem::BeginRender() { GUI::BeginFrame(); }

void UiSystem::OnBeforeGUIHook() { GUI::BeginHook(); }

void UiSystem::DrawOverlay(RenderBackend& backend) {
  if (!backend.drawsViews()) {
    // A backend that draws nothing is handed nothing: the draw list is made
    // when it is asked for.
    drawListStale_ = true;
    return;
  }
  BuildDrawList();
  backend.DrawOverlay(quads_);
}

// With a backend that draws nothing, each DrawOverlay marks the list stale; the first request
// afterwards builds it and later ones reuse it until the next mark. The reference shows new
// contents after a rebuild.
const std::vector<UiDrawCommand>& UiSystem::drawList() {
  if (drawListStale_) BuildDrawList();
  return drawList_;
}

void UiSystem::BuildDrawList() {
  drawListStale_ = false;
  Layout();
  drawList_.clear();
  quads_.clear();
  for (const Element& e : elements_) {
    Color c = e.graphic->color * e.graphic->tint;
    c.a *= e.alpha;
    // A fully transparent graphic is not drawn but stays in elements_, so pointers can still hit
    // it.
    if (c.a <= 0.0f) continue;
    UiDrawCommand cmd;
    cmd.graphic = e.graphic;
    cmd.canvas = e.canvas;
    const float s = e.canvas->scaleFactor();
    const Rect& r = e.rect;
    // Corners run bottom-left, top-left, top-right, bottom-right with y up, the order DrawAfterGUI
    // also produces.
    const Vector2 local[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    for (int i = 0; i < 4; ++i) cmd.quad.corners[i] = Apply(e.toCanvas, local[i]) * s;
    cmd.quad.color = c;
    // Pixels per unit of the element's own rect: the canvas's scale times the
    // element's (a card that pops in or is shrunk to fit the screen), so a
    // text is drawn at the size its box was laid out for.
    const float own = (Apply(e.toCanvas, {1, 0}) - Apply(e.toCanvas, {0, 0})).magnitude();
    e.graphic->FillQuad(cmd.quad, s * own);
    // The quad is copied out before cmd is moved into the draw list; the other way round it would
    // be read after the move.
    quads_.push_back(cmd.quad);
    drawList_.push_back(std::move(cmd));
  }
}

// Reuses quads_ as scratch space, so the canvas quads are gone from here on, while drawList_ keeps
// its own copies.
void UiSystem::DrawAfterGUI(RenderBackend& backend) {
  if (!backend.drawsViews()) return;
  quads_.clear();
  const float h = static_cast<float>(Screen::height);
  for (const GuiCommand& g : GUI::commands()) {
    OverlayQuad q;
    // GUI corners run top-left, top-right, bottom-right, bottom-left with y down.
    auto flip = [h](Vector2 p) { return Vector2(p.x, h - p.y); };
    // Starting from GUI corner 3, the bottom-left, gives the order the canvas quads use. On a
    // screen 1080 high, a GUI y of 100 becomes 980.
    q.corners[0] = flip(g.corners[3]);
    q.corners[1] = flip(g.corners[0]);
    q.corners[2] = flip(g.corners[1]);
    q.corners[3] = flip(g.corners[2]);
    q.color = g.color;
    q.texture = g.texture;
    q.text = g.text;
    q.fontSize = g.fontSize;
    q.alignment = g.alignment;
    q.textOnly = g.kind == GuiCommandKind::Label;
    quads_.push_back(std::move(q));
  }
  if (frameReadout) AddFrameReadout();
  if (!quads_.empty()) backend.DrawOverlay(quads_);
}

void UiSystem::AddFrameReadout() {
  const RenderSystem::FrameTimes& t = render_->lastFrameTimes();
  // Eased over about half a second of frames, so the figures can be read.
  constexpr double kEase = 0.05;
  // The first sample is taken whole, then each frame moves the value 5% of the way: from 0.020, a
  // sample of 0.040 gives 0.021.
  auto ease = [](double& v, double x) { v = v <= 0 ? x : v + (x - v) * kEase; };
  // Falls back to the unscaled delta time while the render system has no frame time to report.
  ease(readoutFrame_, t.frame > 0 ? t.frame : Time::unscaledDeltaTime);
  ease(readoutUpdate_, t.update);
  ease(readoutDraw_, t.draw);
  char line[96];
  std::snprintf(line, sizeof line, "%.0f fps  %.1f ms  (update %.1f, draw %.1f)",
                readoutFrame_ > 0 ? 1.0 / readoutFrame_ : 0.0, readoutFrame_ * 1000.0, readoutUpdate_ * 1000.0,
                readoutDraw_ * 1000.0);
  readoutText_ = line;
  // Bottom middle, where no control sits; sized to the screen's height.
  const float h = static_cast<float>(Screen::height), w = static_cast<float>(Screen::width);
  // At a height of 1080 this gives about 28 pixels; at 300 the quotient is under 8, so the floor
  // of 10 applies.
  const float size = std::max(10.0f, h / 38.0f);
  // The width is an estimate of 0.55 of the font size per character plus one font size of padding:
  // 40 characters at size 20 make a box 460 wide and 32 high.
  const float boxW = size * 0.55f * static_cast<float>(readoutText_.size()) + size, boxH = size * 1.6f;
  const float x0 = (w - boxW) * 0.5f, y0 = size * 0.5f;
  OverlayQuad box;
  box.corners[0] = {x0, y0};
  box.corners[1] = {x0, y0 + boxH};
  box.corners[2] = {x0 + boxW, y0 + boxH};
  box.corners[3] = {x0 + boxW, y0};
  box.color = Color(0, 0, 0, 0.6f);
  quads_.push_back(box);
  // Copies the box's corners so the text is centred in it, and is added after it so the text lies
  // on top.
  OverlayQuad label = box;
  label.color = Color(0.6f, 1.0f, 0.6f, 1.0f);
  label.text = readoutText_;
  label.textOnly = true;
  label.fontSize = size;
  label.alignment = TextAnchor::MiddleCenter;
  quads_.push_back(std::move(label));
}

// Checks run from the object's own state outwards to its groups, its canvas, the screen and
// finally what covers it, so the reason names the first obstacle met. The reason is written only
// on refusal and may be null.
bool UiEvents::CanClick(const PointerTarget* target, std::string* reason) {
  auto refuse = [&](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  if (!target) return refuse("no button there");
  const std::string name = target->gameObject()->name;
  if (!target->gameObject()->activeInHierarchy()) return refuse(name + " is not active");
  if (!target->enabled()) return refuse(name + " is disabled");
  if (auto* s = ComponentCast<Selectable>(target); s && !s->interactable)
    return refuse(name + " is not interactable");
  if (!GroupStateOf(target).interactable) return refuse(name + " is in a UI group that is not interactable");
  const auto* rt = ComponentCast<RectTransform>(target->transform());
  const Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
  if (!canvas || !canvas->isActiveAndEnabled()) return refuse(name + " is not on an enabled canvas");
  UiSystem* ui = UiSystem::Find();
  // Without a UI system there is no hit list to test, so the state checks above decide alone.
  if (!ui) return true;
  // Laid out afresh, since objects may have moved or changed since the last pass.
  ui->Layout();
  const Vector2 centre = canvas->CanvasToScreen(rt->CanvasCenter());
  const Rect screen(0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height));
  // A player cannot press what the screen cuts off, so neither can a script.
  if (!screen.Contains(centre)) {
    char where[96];
    std::snprintf(where, sizeof where, " has its centre at (%.0f, %.0f), off the %dx%d screen", centre.x, centre.y,
                  Screen::width, Screen::height);
    return refuse(name + where);
  }
  Graphic* hit = ui->Raycast(centre);
  // Compares handlers, not graphics, because the topmost hit may be a child of the control, such
  // as its label.
  if (UiSystem::HandlerOf(hit) == target) return true;
  if (!hit) return refuse(name + " has nothing a pointer can hit at its centre");
  return refuse(name + " is covered by " + ObjectPath(hit->gameObject()));
}

// Sends only OnPointerClick: there is no down or up event and pressCount is untouched. The id -1
// is the one DispatchPointers uses for the mouse. CanClick refuses a null target, so the code
// after it can rely on one.
bool UiEvents::Click(PointerTarget* target, std::string* reason) {
  if (!CanClick(target, reason)) return false;
  PointerEventData e;
  e.pointerId = -1;
  Engine::Guard(target, "OnPointerClick", [&] { target->OnPointerClick(e); });
  return true;
}

bool UiEvents::Click(GameObject* object, std::string* reason) {
  if (!object) {
    if (reason) *reason = "no object";
    return false;
  }
  // A button is preferred. If it exists but cannot be clicked, the toggle is not tried and the
  // click is refused.
  PointerTarget* target = object->GetComponent<Button>();
  if (!target) target = object->GetComponent<Toggle>();
  if (!target) {
    if (reason) *reason = object->name + " has no button";
    return false;
  }
  return Click(target, reason);
}

void UiEvents::PointerDown(int pointerId, Vector2 p) { Input::Devices().FingerDown(pointerId, p); }
void UiEvents::PointerMove(int pointerId, Vector2 p) { Input::Devices().FingerMove(pointerId, p); }
void UiEvents::PointerUp(int pointerId, Vector2 p) { Input::Devices().FingerUp(pointerId, p); }

}  // namespace ironshift
