#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/core/time.h"
#include "engine/input/input.h"

namespace ironshift {

// The buttons a physics step reads, looked at on every frame. A frame may
// have no physics step (one in six at 60 frames a second with 50 steps, most
// of them at 144) or several; a tap seen on any frame is kept until the next
// step takes it, and a step never takes the same press twice.
//
// Call Look() once a frame (from Update) and Take() at the top of the step.
template <std::size_t N>
class StepButtons {
 public:
  explicit StepButtons(std::array<std::string_view, N> names) : names_(names) {}

  void Look() {
    if (lookedFrame_ == Time::frameCount) return;
    lookedFrame_ = Time::frameCount;
    for (std::size_t i = 0; i < N; ++i) {
      seen_[i].held |= Input::GetButton(names_[i]);
      seen_[i].down |= Input::GetButtonDown(names_[i]);
    }
  }

  // Looks at this frame too (the step may come before the frame's Update),
  // then hands over what was seen since the last step.
  void Take() {
    Look();
    for (std::size_t i = 0; i < N; ++i) {
      // Held now, or held at some moment since the last step.
      taken_[i].held = Input::GetButton(names_[i]) || seen_[i].held;
      taken_[i].down = seen_[i].down;
      seen_[i] = {};
    }
  }

  // As the last Take() handed them over.
  bool Held(std::size_t i) const { return taken_[i].held; }
  bool Pressed(std::size_t i) const { return taken_[i].down; }

 private:
  struct Seen {
    bool held = false;
    bool down = false;
  };
  std::array<std::string_view, N> names_;
  std::array<Seen, N> seen_{};
  std::array<Seen, N> taken_{};
  int lookedFrame_ = -1;
};

}  // namespace ironshift
