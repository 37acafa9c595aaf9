#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace ironshift {

// A long text read a window of lines at a time: dragged with a finger or the
// mouse, turned with the wheel or the scroll buttons. The text is broken into
// lines for the view's width; the view shows as many as its height holds.
class ScrollingText : public PointerTarget {
 public:
  std::string content;
  Ref<Text> view;
  int32_t firstLine = 0;
  // Canvas units of drag that move the text by one line (a line's height).
  float dragPerLine = 0.0f;

  int32_t lineCount() const;
  int32_t visibleLines() const;

  void ScrollBy(int32_t lines);
  void ScrollUp() { ScrollBy(-visibleLines() + 1); }
  void ScrollDown() { ScrollBy(visibleLines() - 1); }

  void OnEnable() override;
  void Update() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void Describe(Describer& d) override;

 private:
  void Refresh();
  float LineHeight() const;
  float dragged_ = 0.0f;
};

}  // namespace ironshift
