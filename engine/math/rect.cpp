/*
 * Writes a Rect to a stream as its labelled corner, width and height.
 */
#include "engine/math/rect.h"

#include <ostream>

namespace ironshift {

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "(x:" << rect.x << ", y:" << rect.y << ", width:" << rect.width << ", height:" << rect.height << ')';
}

}  // namespace ironshift
