/*
 * Checks box and rectangle geometry against answers worked out by hand. The box tests share one
 * constant box, given as centre and size, and run tables of points or rays against it. The two
 * shapes treat their borders differently: a Bounds includes its faces and counts touching as
 * overlap, while a Rect leaves out its far edges and needs shared area.
 */
#include <gtest/gtest.h>

#include "engine/math/bounds.h"
#include "engine/math/rect.h"
#include "tests/engine/math/math_expect.h"

namespace ironshift {
namespace {

// A 4 x 2 x 6 box around (1, 0, 0): x in [-1, 3], y in [-1, 1], z in [-3, 3].
const Bounds kBox({1, 0, 0}, {4, 2, 6});

// The squared distance sums the squared gaps per axis. For (-2, -3, 7) the closest point is (-1,
// -1, 3), the gaps are 1, 2 and 4, and the result is 21.
TEST(BoundsDistance, ClosestPointAndSqrDistance) {
  struct Case { Vector3 point, closest; float sqrDistance; };
  const Case cases[] = {
      {{0, 0.5f, 1}, {0, 0.5f, 1}, 0},       // inside
      {{3, 1, -3}, {3, 1, -3}, 0},           // on a corner
      {{5, 0, 0}, {3, 0, 0}, 4},             // beyond a face
      {{5, 3, 0}, {3, 1, 0}, 8},             // beyond an edge
      {{-2, -3, 7}, {-1, -1, 3}, 1 + 4 + 16}, // beyond a corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kBox.ClosestPoint(c.point), c.closest) << c.point;
    EXPECT_FLOAT_EQ(kBox.SqrDistance(c.point), c.sqrDistance) << c.point;
  }
}

TEST(BoundsShape, MinMaxEncapsulateExpandAndOverlap) {
  EXPECT_EQ(kBox.min(), Vector3(-1, -1, -3));
  EXPECT_EQ(kBox.max(), Vector3(3, 1, 3));
  EXPECT_EQ(kBox.size(), Vector3(4, 2, 6));

  Bounds grown = kBox;
  grown.Encapsulate(Vector3(0, 4, 0));
  // Centre -5 with size 2 spans x from -6 to -4, which moves min.x to -6. The point before it
  // raised max.y to 4.
  grown.Encapsulate(Bounds({-5, 0, 0}, {2, 2, 2}));
  EXPECT_EQ(grown.min(), Vector3(-6, -1, -3));
  EXPECT_EQ(grown.max(), Vector3(3, 4, 3));
  // Expand adds to the whole size, not to each side: (9, 5, 6) becomes (11, 7, 8).
  grown.Expand(2);
  EXPECT_EQ(grown.size(), Vector3(11, 7, 8));

  Bounds fromCorners;
  fromCorners.SetMinMax({3, 1, 3}, {5, 2, 4});
  EXPECT_TRUE(kBox.Intersects(fromCorners)) << "touching corners count";
  EXPECT_TRUE(kBox.Contains({3, 1, 3}));
  EXPECT_FALSE(kBox.Contains({3.01f, 1, 3}));
  EXPECT_FALSE(kBox.Intersects(Bounds({10, 0, 0}, {1, 1, 1})));
}

TEST(BoundsIntersectRay, FindsTheEntryDistance) {
  struct Case { Vector3 origin, direction; bool hit; float distance; };
  const Case cases[] = {
      {{-5, 0, 0}, {1, 0, 0}, true, 4},
      {{-5, 0, 0}, {10, 0, 0}, true, 4},      // direction length does not matter
      {{-5, 0, 0}, {-1, 0, 0}, false, 0},     // pointing away
      {{1, 0, 0}, {0, 0, 1}, true, 0},        // starting inside
      {{-5, 5, 0}, {1, 0, 0}, false, 0},      // passes above
      {{-5, 1, 0}, {1, 0, 0}, true, 4},       // grazes the top face
      {{-4, -4, 0}, {1, 1, 0}, true, 3 * 1.41421356f},
      {{-5, 0, 0}, {0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    // Distance is checked on hits alone, so the table's 0 for a miss is a filler and promises
    // nothing. The diagonal ray covers 3 units on both x and y before reaching (-1, -1, 0), hence
    // 3 times the square root of 2.
    float distance = -1;
    EXPECT_EQ(kBox.IntersectRay(c.origin, c.direction, distance), c.hit) << c.origin << " along " << c.direction;
    if (c.hit) {
      EXPECT_NEAR(distance, c.distance, 1e-5f) << c.origin << " along " << c.direction;
    }
  }
}

TEST(RectShape, ContainsIsHalfOpenAndOverlapsNeedsArea) {
  const Rect rect(1, 2, 3, 4);
  EXPECT_EQ(rect.xMax(), 4.0f);
  EXPECT_EQ(rect.yMax(), 6.0f);
  EXPECT_EQ(rect.center(), Vector2(2.5f, 4));
  EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), rect);
  EXPECT_TRUE(rect.Contains({1, 2}));
  EXPECT_FALSE(rect.Contains({4, 3}));
  EXPECT_FALSE(rect.Contains({2, 6}));
  EXPECT_TRUE(rect.Overlaps(Rect(3.9f, 5.9f, 1, 1)));
  // This rect begins at x = 4, where the first one ends. They share an edge but no area.
  EXPECT_FALSE(rect.Overlaps(Rect(4, 2, 1, 1)));
}

}  // namespace
}  // namespace ironshift
