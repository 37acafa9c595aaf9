/*
 * Draws the HUD's icons in code and hands them out by name as textures. A request to HudIcon looks
 * in a cache first; on a miss Make finds the name among the shapes or its own special cases, and
 * Paint runs a colour function over the pixels. Shapes are functions giving a signed distance from
 * a point, so they combine with min and max and turn into soft edges at whatever size is painted.
 * Unknown names give a null texture. Every name Make accepts is also listed by HudIconNames, and
 * the two are kept in step by hand.
 */
#include "content/hud/icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "engine/math/color.h"
#include "engine/math/vector2.h"

namespace ironshift {
namespace {

constexpr float kPi = 3.14159265f;

using Shape = std::function<float(Vector2)>;

// Signed distances in the icon's square, -1..1 with y up; below 0 is inside.
float Circle(Vector2 p, Vector2 c, float r) { return (p - c).magnitude() - r; }
float Ring(Vector2 p, Vector2 c, float r, float w) { return std::fabs((p - c).magnitude() - r) - w; }
// A line with round ends, w being half its thickness. The ends must differ, since the squared
// length divides here.
float Segment(Vector2 p, Vector2 a, Vector2 b, float w) {
  const Vector2 pa = p - a, ba = b - a;
  // How far along the line the nearest point lies, held to 0..1 so that points beyond an end
  // measure to that end; this is what makes the caps round.
  const float h = std::clamp(Vector2::Dot(pa, ba) / Vector2::Dot(ba, ba), 0.0f, 1.0f);
  return (pa - ba * h).magnitude() - w;
}
// The rounding is taken out of the half size and given back at the end, so corners soften without
// the box growing: half 0.5 with round 0.1 still ends at 0.5. Keep round no larger than the
// smaller half.
float Box(Vector2 p, Vector2 c, Vector2 half, float round = 0.0f) {
  const Vector2 d(std::fabs(p.x - c.x) - half.x + round, std::fabs(p.y - c.y) - half.y + round);
  const Vector2 outside(std::max(d.x, 0.0f), std::max(d.y, 0.0f));
  // Outside, the first term is the distance and the second is 0; inside, the first is 0 and the
  // second gives the negative depth to the nearest side.
  return outside.magnitude() + std::min(std::max(d.x, d.y), 0.0f) - round;
}
// Positive when b lies anticlockwise of a; Triangle uses the sign to tell which side of an edge a
// point is on.
float Cross2(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }
float Triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  // With no thickness the edge distances are never negative, so the sign has to come from the side
  // test below.
  float d = std::min({Segment(p, a, b, 0), Segment(p, b, c, 0), Segment(p, c, a, 0)});
  // The corners may be given in either direction: s flips the three side tests for a clockwise
  // triangle, so callers need not mind the order.
  const float s = Cross2(b - a, c - a) > 0 ? 1.0f : -1.0f;
  const bool inside = s * Cross2(b - a, p - a) >= 0 && s * Cross2(c - b, p - b) >= 0 && s * Cross2(a - c, p - c) >= 0;
  return inside ? -d : d;
}
float Union(std::initializer_list<float> ds) { return std::min(ds); }
// What is left of a after b is removed: a point must be inside a and outside b. The order of the
// arguments matters.
float Cut(float a, float b) { return std::max(a, -b); }
// Turns the sample point anticlockwise, which makes the shape drawn from it appear turned
// clockwise. With 90, a chevron pointing up comes out pointing right.
Vector2 Turn(Vector2 p, float degrees) {
  const float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

Color32 Byte(Color c) {
  // The added half rounds to the nearest step instead of down, so 0.5 becomes 128. Clamping first
  // keeps the cast within a byte.
  auto b = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return Color32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// Calls colour once per pixel with the point in the icon's square and the width of one pixel in
// the same units (2 / 64 = 0.03125 for an icon), which lets callers keep edges one pixel soft at
// any size.
template <class F>
std::shared_ptr<Texture2D> Paint(std::string_view name, int size, F&& colour) {
  auto t = Texture2D::Create("hud_" + std::string(name), size, size);
  std::vector<Color32> px(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampled at the pixel's middle, so a 64 pixel row runs from -0.984 to 0.984 and is
      // symmetrical about 0. Row 0 is y near -1, so the buffer holds the bottom row first.
      const Vector2 p((static_cast<float>(x) + 0.5f) / size * 2 - 1, (static_cast<float>(y) + 0.5f) / size * 2 - 1);
      px[static_cast<std::size_t>(y * size + x)] = Byte(colour(p, 2.0f / static_cast<float>(size)));
    }
  t->SetPixels32(px);
  t->wrapMode = TextureWrapMode::Clamp;
  t->Apply();
  return t;
}

// White inside the shape with a soft dark rim, so an icon reads on a light
// street as on a dark button.
std::shared_ptr<Texture2D> Icon(std::string_view name, const Shape& shape) {
  return Paint(name, 64, [&](Vector2 p, float px) {
    const float d = shape(p);
    // Falls from 1 to 0 across one pixel centred on the outline: full at half a pixel inside,
    // nothing at half a pixel outside.
    const float fill = std::clamp(0.5f - d / px, 0.0f, 1.0f);
    // The same edge for the shape grown by 2.5 pixels, at 0.35 strength. A shape that reaches the
    // square's border has no room for this rim.
    const float rim = std::clamp(0.5f - (d - 2.5f * px) / px, 0.0f, 1.0f) * 0.35f;
    // White laid over a black rim. The colour is divided by the joint alpha because the two are
    // stored separately: fill 0.5 over rim 0.35 gives alpha 0.675 and grey 0.74. The test for a >
    // 0 avoids 0 / 0 in empty pixels.
    const float a = fill + rim * (1.0f - fill);
    const float k = a > 0 ? fill / a : 0.0f;
    return Color(k, k, k, a);
  });
}

// A coloured map mark. Unlike Icon, its dark border lies inside the outline, so the mark never
// grows past its shape.
std::shared_ptr<Texture2D> Mark(std::string_view name, int size, Color c, const Shape& shape) {
  return Paint(name, size, [&](Vector2 p, float px) {
    const float d = shape(p);
    const float a = std::clamp(0.5f - d / px, 0.0f, 1.0f);
    // The outline pulled in by two pixels: full colour starts 2.5 pixels inside, and nearer the
    // edge it drops to a quarter brightness.
    const float edge = std::clamp(0.5f - (d + 2.0f * px) / px, 0.0f, 1.0f);
    const float k = 0.25f + 0.75f * edge;
    return Color(c.r * k, c.g * k, c.b * k, a);
  });
}

// An arrowhead pointing up with its tip at height y; both legs fall 0.45 and spread 0.55, so two
// calls with different y stack evenly.
float Chevron(Vector2 p, float y, float w) {
  return std::min(Segment(p, {-0.55f, y - 0.45f}, {0, y}, w), Segment(p, {0, y}, {0.55f, y - 0.45f}, w));
}

// The outline's radius swings between inner and outer as the angle goes round. Halving the angle
// and dropping the sign gives exactly one peak per point, and the cube narrows the peaks into
// spikes. The result is measured along the ray from the middle, so it is not a true distance on
// the spikes' steep sides.
float Star(Vector2 p, int points, float inner, float outer) {
  const float a = std::atan2(p.y, p.x);
  const float k = std::fabs(std::cos(a * static_cast<float>(points) * 0.5f));
  return p.magnitude() - (inner + (outer - inner) * k * k * k);
}

// Built once, on the first call. The keys are views of string literals, so they stay valid for the
// whole run, and each shape here becomes a white 64 pixel icon through Icon.
const std::map<std::string_view, Shape>& Shapes() {
  static const std::map<std::string_view, Shape> shapes = {
      {"fire",
       [](Vector2 p) {
         return Union({Ring(p, {0, 0}, 0.55f, 0.09f), Segment(p, {0, 0.3f}, {0, 0.92f}, 0.08f),
                       Segment(p, {0, -0.3f}, {0, -0.92f}, 0.08f), Segment(p, {0.3f, 0}, {0.92f, 0}, 0.08f),
                       Segment(p, {-0.3f, 0}, {-0.92f, 0}, 0.08f), Circle(p, {0, 0}, 0.12f)});
       }},
      {"jump", [](Vector2 p) { return std::min(Chevron(p, 0.55f, 0.12f), Chevron(p, 0.05f, 0.12f)); }},
      {"climb",
       [](Vector2 p) {
         return Union({Segment(p, {0, -0.75f}, {0, 0.3f}, 0.12f),
                       Triangle(p, {-0.5f, 0.2f}, {0.5f, 0.2f}, {0, 0.8f})});
       }},
      {"land",
       [](Vector2 p) {
         return Union({Segment(p, {0, 0.8f}, {0, -0.1f}, 0.12f), Triangle(p, {-0.45f, 0.05f}, {0.45f, 0.05f}, {0, -0.5f}),
                       Box(p, {0, -0.78f}, {0.75f, 0.08f}, 0.06f)});
       }},
      {"strike", [](Vector2 p) { return std::min(Star(p, 8, 0.3f, 0.9f), Ring(p, {0, 0}, 0.16f, 0.0f) + 0.06f); }},
      {"sword",
       [](Vector2 p) {
         const Vector2 q = Turn(p, 45);
         return Union({Triangle(q, {-0.11f, -0.3f}, {0.11f, -0.3f}, {0, 0.95f}), Segment(q, {-0.36f, -0.34f}, {0.36f, -0.34f}, 0.08f),
                       Segment(q, {0, -0.4f}, {0, -0.72f}, 0.07f), Circle(q, {0, -0.82f}, 0.11f)});
       }},
      {"bow",
       [](Vector2 p) {
         // The max keeps only the ring's part right of x = -0.35, its own centre line, which is
         // also where the string is drawn.
         const float arc = std::max(Ring(p, {-0.35f, 0}, 0.78f, 0.07f), -(p.x + 0.35f));
         return Union({arc, Segment(p, {-0.35f, -0.78f}, {-0.35f, 0.78f}, 0.03f), Segment(p, {-0.7f, 0}, {0.62f, 0}, 0.05f),
                       Triangle(p, {0.55f, -0.14f}, {0.55f, 0.14f}, {0.88f, 0})});
       }},
      {"rifle",
       [](Vector2 p) {
         return Union({Box(p, {0.05f, 0.08f}, {0.55f, 0.12f}, 0.03f), Segment(p, {0.55f, 0.12f}, {0.95f, 0.12f}, 0.05f),
                       Triangle(p, {-0.5f, 0.2f}, {-0.5f, -0.05f}, {-0.95f, -0.2f}),
                       Box(p, {0.15f, -0.15f}, {0.08f, 0.18f}), Box(p, {-0.2f, -0.12f}, {0.07f, 0.14f})});
       }},
      {"pistol",
       [](Vector2 p) {
         // The grip is moved to its own middle before turning, so it tilts in place instead of
         // swinging round the icon's middle.
         return Union({Box(p, {0.1f, 0.28f}, {0.6f, 0.15f}, 0.04f),
                       Box(Turn(p - Vector2(-0.3f, -0.2f), -15), {0, 0}, {0.16f, 0.42f}, 0.05f)});
       }},
      {"fist",
       [](Vector2 p) {
         return Union({Box(p, {0, -0.1f}, {0.5f, 0.42f}, 0.18f), Circle(p, {-0.34f, 0.38f}, 0.17f),
                       Circle(p, {-0.05f, 0.42f}, 0.17f), Circle(p, {0.24f, 0.4f}, 0.17f)});
       }},
      {"run",
       [](Vector2 p) {
         const Vector2 q = Turn(p, 90);
         return std::min(Chevron(q, 0.5f, 0.11f), Chevron(q, 0.0f, 0.11f));
       }},
      {"walk", [](Vector2 p) { return Chevron(Turn(p, 90), 0.25f, 0.12f); }},
      {"fly",
       [](Vector2 p) {
         auto wing = [](Vector2 q) {
           return Union({Segment(q, {0.1f, 0.0f}, {0.9f, 0.55f}, 0.09f), Segment(q, {0.1f, 0.0f}, {0.85f, 0.15f}, 0.08f),
                         Segment(q, {0.1f, 0.0f}, {0.7f, -0.25f}, 0.08f)});
         };
         // The second wing is the first sampled with x negated, so the two always mirror each
         // other.
         return Union({wing(p), wing(Vector2(-p.x, p.y)), Circle(p, {0, -0.05f}, 0.16f)});
       }},
      {"missile",
       [](Vector2 p) {
         const Vector2 q = Turn(p, -45);
         return Union({Box(q, {0, -0.05f}, {0.16f, 0.5f}, 0.06f), Triangle(q, {-0.16f, 0.43f}, {0.16f, 0.43f}, {0, 0.85f}),
                       Triangle(q, {-0.16f, -0.3f}, {-0.45f, -0.7f}, {-0.16f, -0.55f}),
                       Triangle(q, {0.16f, -0.3f}, {0.16f, -0.55f}, {0.45f, -0.7f})});
       }},
      {"laser",
       [](Vector2 p) {
         return Union({Segment(p, {-0.15f, 0.85f}, {0.2f, 0.1f}, 0.11f), Segment(p, {0.2f, 0.1f}, {-0.2f, 0.05f}, 0.11f),
                       Segment(p, {-0.2f, 0.05f}, {0.15f, -0.85f}, 0.11f)});
       }},
      {"power_jump",
       [](Vector2 p) {
         // Keeps the lower half of the ring, everything below its centre at y = -0.55, as a curve
         // under the arrow.
         const float arc = std::max(Ring(p, {0, -0.55f}, 0.55f, 0.08f), p.y + 0.55f);
         return Union({Segment(p, {0, -0.35f}, {0, 0.45f}, 0.12f), Triangle(p, {-0.4f, 0.3f}, {0.4f, 0.3f}, {0, 0.85f}), arc});
       }},
      {"power_stand",
       [](Vector2 p) { return Union({Circle(p, {0, 0}, 0.2f), Ring(p, {0, 0}, 0.48f, 0.07f), Ring(p, {0, 0}, 0.8f, 0.07f)}); }},
      {"power_spin",
       [](Vector2 p) {
         const float a = std::atan2(p.y, p.x);
         // Angles from -0.9 to 0.2 radians, on the right side, report 1, well outside, which opens
         // a gap in the ring for the arrowhead. The head points down there, so the turn reads as
         // clockwise.
         const float arc = a > -0.9f && a < 0.2f ? 1.0f : Ring(p, {0, 0}, 0.6f, 0.11f);
         return std::min(arc, Triangle(p, {0.42f, -0.02f}, {0.92f, -0.02f}, {0.67f, -0.5f}));
       }},
      {"dragon",
       [](Vector2 p) {
         // A head in profile, facing right: horns, a long snout, an open jaw.
         const float head = Union({Circle(p, {-0.22f, 0.12f}, 0.36f),
                                   Box(Turn(p - Vector2(0.28f, 0.06f), 8), {0, 0}, {0.42f, 0.15f}, 0.08f),
                                   Triangle(p, {-0.15f, -0.12f}, {0.62f, -0.3f}, {-0.3f, -0.42f}),
                                   Box(Turn(p - Vector2(-0.5f, -0.45f), -25), {0, 0}, {0.2f, 0.38f}, 0.08f),
                                   Triangle(p, {-0.48f, 0.3f}, {-0.28f, 0.42f}, {-0.85f, 0.88f}),
                                   Triangle(p, {-0.22f, 0.44f}, {-0.05f, 0.4f}, {-0.36f, 0.92f})});
         // The eye and the line of the mouth are cut last, from the joined head, so they go
         // through whichever parts overlap there.
         return Cut(head, std::min(Circle(p, {-0.08f, 0.2f}, 0.08f), Segment(p, {0.05f, -0.06f}, {0.62f, -0.16f}, 0.035f)));
       }},
      {"car",
       [](Vector2 p) {
         return Union({Box(p, {0, -0.08f}, {0.88f, 0.24f}, 0.1f), Box(p, {-0.08f, 0.3f}, {0.46f, 0.2f}, 0.12f),
                       Circle(p, {-0.5f, -0.38f}, 0.2f), Circle(p, {0.5f, -0.38f}, 0.2f)});
       }},
      {"robot",
       [](Vector2 p) {
         // Eyes and mouth are cut before the antenna is joined on; a Cut made after the Union
         // would also bite into parts added later.
         const float head = Cut(Box(p, {0, -0.05f}, {0.58f, 0.48f}, 0.12f),
                                Union({Circle(p, {-0.23f, 0.05f}, 0.13f), Circle(p, {0.23f, 0.05f}, 0.13f),
                                       Box(p, {0, -0.28f}, {0.28f, 0.05f})}));
         return Union({head, Segment(p, {0, 0.43f}, {0, 0.78f}, 0.05f), Circle(p, {0, 0.82f}, 0.1f)});
       }},
      {"mech",
       [](Vector2 p) {
         // A heavy walker from the front: visored head, broad torso with
         // missile pods, two legs on wide feet.
         const float head = Cut(Box(p, {0, 0.6f}, {0.26f, 0.14f}, 0.04f), Box(p, {0, 0.62f}, {0.17f, 0.04f}));
         return Union({head, Box(p, {0, 0.17f}, {0.5f, 0.26f}, 0.06f), Box(p, {-0.72f, 0.22f}, {0.15f, 0.22f}, 0.04f),
                       Box(p, {0.72f, 0.22f}, {0.15f, 0.22f}, 0.04f), Box(p, {-0.28f, -0.42f}, {0.13f, 0.3f}, 0.03f),
                       Box(p, {0.28f, -0.42f}, {0.13f, 0.3f}, 0.03f), Box(p, {-0.3f, -0.8f}, {0.22f, 0.07f}, 0.03f),
                       Box(p, {0.3f, -0.8f}, {0.22f, 0.07f}, 0.03f)});
       }},
      {"board",
       [](Vector2 p) {
         // A helicopter in profile: cabin with its window, tail boom and fin,
         // rotor and skids.
         const float cabin = Cut(Circle(p, {-0.2f, -0.05f}, 0.4f), Circle(p, {-0.36f, 0.02f}, 0.15f));
         return Union({cabin, Segment(p, {0.1f, 0.02f}, {0.85f, 0.12f}, 0.08f), Segment(p, {0.85f, 0.0f}, {0.85f, 0.38f}, 0.06f),
                       Segment(p, {-0.2f, 0.3f}, {-0.2f, 0.52f}, 0.05f), Box(p, {-0.2f, 0.56f}, {0.75f, 0.05f}, 0.02f),
                       Box(p, {-0.2f, -0.68f}, {0.5f, 0.05f}, 0.03f), Segment(p, {-0.45f, -0.4f}, {-0.5f, -0.66f}, 0.04f),
                       Segment(p, {0.05f, -0.4f}, {0.1f, -0.66f}, 0.04f)});
       }},
      {"pause", [](Vector2 p) { return std::min(Box(p, {-0.28f, 0}, {0.13f, 0.55f}, 0.04f), Box(p, {0.28f, 0}, {0.13f, 0.55f}, 0.04f)); }},
      {"heart",
       [](Vector2 p) {
         return Union({Circle(p, {-0.32f, 0.22f}, 0.38f), Circle(p, {0.32f, 0.22f}, 0.38f),
                       Triangle(p, {-0.68f, 0.08f}, {0.68f, 0.08f}, {0, -0.78f})});
       }},
      {"coin", [](Vector2 p) { return Cut(Circle(p, {0, 0}, 0.85f), Ring(p, {0, 0}, 0.6f, 0.05f)); }},
      {"water",
       [](Vector2 p) { return std::min(Circle(p, {0, -0.28f}, 0.5f), Triangle(p, {-0.44f, -0.08f}, {0.44f, -0.08f}, {0, 0.88f})); }},
      {"bite",
       [](Vector2 p) {
         // Starts at a value well outside any tooth, so the first min replaces it wherever a tooth
         // is near.
         float d = 1.0f;
         for (int i = 0; i < 4; ++i) {
           // Upper teeth sit at -0.6, -0.2, 0.2 and 0.6; the lower ones are shifted by 0.2 to fall
           // between them, with the tips 0.24 apart.
           const float x = -0.6f + 0.4f * static_cast<float>(i);
           d = std::min({d, Triangle(p, {x - 0.18f, 0.7f}, {x + 0.18f, 0.7f}, {x, 0.12f}),
                         Triangle(p, {x + 0.02f, -0.7f}, {x + 0.38f, -0.7f}, {x + 0.2f, -0.12f})});
         }
         return d;
       }},
      {"claw",
       [](Vector2 p) {
         return Union({Segment(p, {-0.7f, 0.35f}, {0.05f, -0.75f}, 0.08f), Segment(p, {-0.3f, 0.65f}, {0.45f, -0.45f}, 0.08f),
                       Segment(p, {0.1f, 0.85f}, {0.8f, -0.15f}, 0.08f)});
       }},
      {"left", [](Vector2 p) { return Triangle(p, {0.55f, 0.7f}, {0.55f, -0.7f}, {-0.7f, 0}) + 0.02f; }},
      {"right", [](Vector2 p) { return Triangle(p, {-0.55f, 0.7f}, {-0.55f, -0.7f}, {0.7f, 0}) + 0.02f; }},
      {"gas", [](Vector2 p) { return std::min(Chevron(p, 0.65f, 0.13f), Chevron(p, 0.05f, 0.13f)); }},
      {"brake", [](Vector2 p) { return Cut(Box(p, {0, 0}, {0.62f, 0.62f}, 0.2f), Box(p, {0, 0}, {0.42f, 0.09f})); }},
      {"crosshair",
       [](Vector2 p) {
         return Union({Ring(p, {0, 0}, 0.62f, 0.06f), Segment(p, {0, 0.25f}, {0, 0.95f}, 0.055f),
                       Segment(p, {0, -0.25f}, {0, -0.95f}, 0.055f), Segment(p, {0.25f, 0}, {0.95f, 0}, 0.055f),
                       Segment(p, {-0.25f, 0}, {-0.95f, 0}, 0.055f), Circle(p, {0, 0}, 0.07f)});
       }},
      {"arrow", [](Vector2 p) { return Cut(Triangle(p, {-0.7f, -0.7f}, {0.7f, -0.7f}, {0, 0.85f}), Triangle(p, {-0.7f, -0.95f}, {0.7f, -0.95f}, {0, -0.3f})); }},
      {"pointer",
       [](Vector2 p) {
         return Union({Triangle(p, {-0.6f, 0.05f}, {0.6f, 0.05f}, {0, -0.85f}), Box(p, {0, 0.45f}, {0.22f, 0.42f}, 0.06f)});
       }},
  };
  return shapes;
}

// Tries the plain shapes first, so a name present there hides a special case below of the same
// name. Returns null when nothing matches.
std::shared_ptr<Texture2D> Make(std::string_view name) {
  if (auto it = Shapes().find(name); it != Shapes().end()) return Icon(name, it->second);
  if (name == "ring")
    return Paint(name, 256, [](Vector2 p, float px) {
      // The band covers radius 0.92 to 0.99, just inside the square, and the small triangle at the
      // top points inwards from it.
      const float d = std::min(Ring(p, {0, 0}, 0.955f, 0.035f), Triangle(p, {-0.09f, 0.9f}, {0.09f, 0.9f}, {0, 0.78f}));
      const float a = std::clamp(0.5f - d / px, 0.0f, 1.0f);
      // A thinner ring on the band's middle line, used for brightness only: full white there and
      // 0.55 grey towards both rims.
      const float shade = std::clamp(0.5f - (Ring(p, {0, 0}, 0.955f, 0.012f)) / px, 0.0f, 1.0f);
      const float k = 0.55f + 0.45f * shade;
      return Color(k, k, k, a);
    });
  if (name == "sweep")
    return Paint(name, 128, [](Vector2 p, float px) {
      // A beam pointing up, its glow trailing anticlockwise, all within the circle.
      const float r = p.magnitude();
      const float inside = std::clamp(0.5f - (r - 0.93f) / px, 0.0f, 1.0f);
      float behind = std::atan2(p.x, p.y);  // 0 at the beam, growing anticlockwise
      if (behind < 0) behind += 2 * kPi;
      // Turns the angle round so it counts anticlockwise from the beam: a point straight left
      // starts at -pi/2, wraps to 3pi/2 and ends as pi/2. Just right of the beam it is nearly a
      // full turn, which gives the glow its sharp front edge.
      behind = 2 * kPi - behind;
      // The glow fades out over 1.2 radians, about 69 degrees. Squared below, it drops quickly: at
      // 0.6 the trail is 0.5 and the alpha about 0.19, against 0.6 at the beam and 0.05 elsewhere
      // in the circle.
      const float trail = behind < 1.2f ? 1.0f - behind / 1.2f : 0.0f;
      return Color(0.45f, 1.0f, 0.55f, inside * (0.05f + 0.55f * trail * trail));
    });
  if (name == "vignette")
    return Paint(name, 128, [](Vector2 p, float) {
      // A blend of square and round distance, so the clear middle follows the screen's edges but
      // has rounded corners. It is 1 at the middle of each side and more in the corners, hence the
      // clamp.
      const float r = std::max(std::fabs(p.x), std::fabs(p.y)) * 0.6f + p.magnitude() * 0.4f;
      // Clear up to 0.62, then rising; the square makes the start gentle, so r = 0.81 gives 0.5
      // here and 0.25 as alpha.
      const float a = std::clamp((r - 0.62f) / 0.38f, 0.0f, 1.0f);
      return Color(1, 1, 1, a * a);
    });
  if (name == "compass")
    return Mark(name, 16, Color(1, 1, 1, 1), [](Vector2 p) {
      return Cut(Triangle(p, {-0.75f, -0.8f}, {0.75f, -0.8f}, {0, 0.9f}), Triangle(p, {-0.75f, -1.0f}, {0.75f, -1.0f}, {0, -0.35f}));
    });
  // At 14 pixels one pixel is 0.143 units, so full red only begins about 0.36 inside the outline.
  // Much smaller marks would be mostly border.
  if (name == "mark_soldier") return Mark(name, 14, Color(1.0f, 0.2f, 0.2f, 1), [](Vector2 p) { return Circle(p, {0, 0}, 0.85f); });
  if (name == "mark_traffic")
    return Mark(name, 14, Color(1.0f, 0.62f, 0.1f, 1), [](Vector2 p) { return Box(p, {0, 0}, {0.8f, 0.8f}, 0.2f); });
  if (name == "mark_turret")
    return Mark(name, 16, Color(1.0f, 0.25f, 1.0f, 1), [](Vector2 p) { return Triangle(p, {-0.9f, -0.8f}, {0.9f, -0.8f}, {0, 0.9f}); });
  if (name == "mark_fire")
    return Mark(name, 18, Color(1.0f, 0.78f, 0.15f, 1), [](Vector2 p) {
      // A round base with a point set slightly right of the middle, which makes it read as a flame
      // and not a drop.
      return std::min(Circle(p, {0, -0.3f}, 0.6f), Triangle(p, {-0.58f, -0.15f}, {0.58f, -0.15f}, {0.1f, 0.95f}));
    });
  return nullptr;
}

}  // namespace

// Callers asking for the same name share one texture, so changing its pixels changes it
// everywhere. The cache keeps its own reference for the whole run, and it has no lock, so calls
// must not overlap across threads.
std::shared_ptr<Texture2D> HudIcon(std::string_view name) {
  static std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  auto texture = Make(name);
  // The key is copied because the caller's view may not outlive the call. A null result is not
  // stored, so an unknown name is searched for again each time.
  if (texture) made.emplace(std::string(name), texture);
  return texture;
}

// The shapes in alphabetical order, then the specially painted ones. The views point at literals,
// so they remain valid after the vector is gone.
std::vector<std::string_view> HudIconNames() {
  std::vector<std::string_view> names;
  for (const auto& [name, shape] : Shapes()) names.push_back(name);
  // A new branch in Make needs its name added here too; shapes added to the map are picked up by
  // the loop above.
  for (std::string_view other : {"ring", "sweep", "vignette", "compass", "mark_soldier", "mark_traffic", "mark_turret",
                                 "mark_fire"})
    names.push_back(other);
  return names;
}

}  // namespace ironshift
