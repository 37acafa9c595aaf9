/*
 * Shows a window of lines cut from a longer text. Wheel, drag and buttons all end in ScrollBy,
 * which moves firstLine and leaves it to Refresh to clamp it and rebuild the view's text. Line
 * breaks are not cached: they are measured again for the view's current width each time, using the
 * view itself as the ruler.
 */
#include "game/frontend/privacy/scrolling_text.h"

#include <algorithm>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {
namespace {

std::vector<std::string> LinesOf(Text& text, const std::string& content) {
  const RectTransform* rt = text.rectTransform();
  const float width = rt ? rt->rect().width : 0.0f;
  // The view lays out whatever its text holds; it is given the whole text
  // for the measurement and its window again by the caller.
  std::string shown = std::move(text.text);
  text.text = content;
  std::vector<std::string> lines = text.Lines(text.fontSize, width);
  // Putting the window back matters because lineCount measures without refreshing; otherwise the
  // view would be left holding the whole text.
  text.text = std::move(shown);
  return lines;
}
}  // namespace

float ScrollingText::LineHeight() const {
  const Text* t = view.get();
  return t ? t->lineHeight() : 1.0f;
}

int32_t ScrollingText::lineCount() const {
  Text* t = view.get();
  return t ? static_cast<int32_t>(LinesOf(*t, content).size()) : 0;
}

int32_t ScrollingText::visibleLines() const {
  const Text* t = view.get();
  const RectTransform* rt = t ? t->rectTransform() : nullptr;
  if (!rt) return 1;
  // Only whole lines count: a height of 100 with lines of 30 gives 3. The minimum of one keeps a
  // line on show in a very low view.
  return std::max(1, static_cast<int32_t>(rt->rect().height / LineHeight()));
}

void ScrollingText::ScrollBy(int32_t lines) {
  // firstLine may run out of range here, even below zero; Refresh brings it back.
  firstLine += lines;
  Refresh();
}

void ScrollingText::OnEnable() {
  firstLine = 0;
  Refresh();
}

void ScrollingText::Update() {
  const float wheel = Input::GetAxis("Mouse ScrollWheel");
  if (wheel > 0.0f) ScrollBy(-3);
  if (wheel < 0.0f) ScrollBy(3);
}

// A new press drops the part of a line left over from the last drag.
void ScrollingText::OnPointerDown(const PointerEventData&) { dragged_ = 0.0f; }

void ScrollingText::OnDrag(const PointerEventData& e) {
  // Screen y grows upwards: pulling the text up reads on.
  const Canvas* canvas = view ? view->rectTransform()->rootCanvas() : nullptr;
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  // The pointer's movement is divided by the canvas scale to get canvas units, so the text follows
  // the finger at any resolution.
  dragged_ += e.delta.y / std::max(0.01f, scale);
  const float step = dragPerLine > 0.0f ? dragPerLine : LineHeight();
  // The cast drops the fraction towards zero in both directions. With a step of 20, a drag of 50
  // moves 2 lines and keeps 10 for the next event, so slow drags still add up.
  const auto lines = static_cast<int32_t>(dragged_ / step);
  if (lines != 0) {
    dragged_ -= static_cast<float>(lines) * step;
    ScrollBy(lines);
  }
}

void ScrollingText::Refresh() {
  Text* t = view.get();
  if (!t) return;
  const std::vector<std::string> lines = LinesOf(*t, content);
  const int32_t shown = visibleLines();
  // The last start that still fills the window: 40 lines with 12 on show give 28. A text shorter
  // than the window gives 0 and cannot scroll.
  const int32_t last = std::max<int32_t>(0, static_cast<int32_t>(lines.size()) - shown);
  firstLine = std::clamp(firstLine, 0, last);
  std::string text;
  for (int32_t i = firstLine; i < std::min<int32_t>(firstLine + shown, static_cast<int32_t>(lines.size())); ++i) {
    if (!text.empty()) text += '\n';
    text += lines[static_cast<std::size_t>(i)];
  }
  t->text = text;
}

void ScrollingText::Describe(Describer& d) {
  PointerTarget::Describe(d);
  d.Field("content", content);
  d.Field("view", view);
  d.Field("firstLine", firstLine);
  d.Field("dragPerLine", dragPerLine);
  d.Property<int32_t>("lineCount", [this] { return lineCount(); });
  d.Property<int32_t>("visibleLines", [this] { return visibleLines(); });
  d.Operation("ScrollBy", &ScrollingText::ScrollBy);
  d.Operation("ScrollUp", &ScrollingText::ScrollUp);
  d.Operation("ScrollDown", &ScrollingText::ScrollDown);
}

}  // namespace ironshift
