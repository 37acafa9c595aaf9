#pragma once

#include <iosfwd>

#include "engine/math/vector2.h"

namespace ironshift {

// An axis-aligned rectangle from its corner (x, y) with width and height.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}
  constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}

  static constexpr Rect zero() { return {}; }
  static constexpr Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }

  constexpr float xMin() const { return x; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMin() const { return y; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 position() const { return {x, y}; }

  // Half-open, so rectangles that tile a grid never both claim a shared edge.
  constexpr bool Contains(Vector2 point) const {
    return point.x >= xMin() && point.x < xMax() && point.y >= yMin() && point.y < yMax();
  }
  // True when the interiors overlap; touching edges do not count.
  constexpr bool Overlaps(Rect other) const {
    return other.xMax() > xMin() && other.xMin() < xMax() && other.yMax() > yMin() && other.yMin() < yMax();
  }
};

constexpr bool operator==(Rect a, Rect b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(Rect a, Rect b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const Rect& rect);

}  // namespace ironshift
