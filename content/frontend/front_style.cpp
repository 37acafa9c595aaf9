/*
 * Paints the front end's pictures in code and assembles its widgets from them. MakeIcon and
 * RoundedSprite describe a shape as a colour function built on signed distances; Paint samples it
 * into a texture, and the resulting sprite is cached for the rest of the run. Box is the base of
 * the layout, At and Fill are built on it, and the widget makers stack images, texts and controls
 * on those. The tween helpers attach a preset TweenManager and return it, so callers can adjust it
 * further. Modals and the loading overlay come back inactive.
 */
#include "content/frontend/front_style.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/audio/audio_source.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/audio/sound_manager.h"
#include "game/frontend/tweening/tween_manager.h"

namespace ironshift::front {
namespace {

// A picture painted by a colour function of the pixel's centre (in pixels
// from the bottom-left), averaged over 3x3 samples for smooth edges.
std::shared_ptr<Texture2D> Paint(const std::string& name, int w, int h, const std::function<Color(float, float)>& at) {
  auto tex = Texture2D::Create(name, w, h, Color32(0, 0, 0, 0));
  std::vector<Color32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 3; ++sx) {
          // The samples lie at 1/6, 1/2 and 5/6 of the pixel in both directions, so they are
          // evenly spread and never fall on its border.
          const Color c = at(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 3.0f,
                             static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 3.0f);
          // Colours are summed weighted by their alpha, so that transparent samples do not darken
          // an edge. With 3 of 9 samples opaque white, the sums are 3 and the colour is 3 / 3 =
          // white, while the alpha is 3 / 9, stored as 85.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      Color32& out = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
      // A pixel with no coverage is left as it was created; going on would divide by zero.
      if (a <= 0.0f) continue;
      auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
      out = Color32(byte(r / a), byte(g / a), byte(b / a), byte(a / 9.0f));
    }
  tex->SetPixels32(pixels);
  tex->filterMode = FilterMode::Bilinear;
  tex->wrapMode = TextureWrapMode::Clamp;
  tex->Apply();
  return tex;
}

// Signed distance to a rounded box centred at (cx, cy) with half sizes (hx, hy).
float RoundedBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
  // The box is shrunk by the radius first; these are the distances past that inner box on each
  // axis, negative within it.
  const float qx = std::abs(x - cx) - (hx - r);
  const float qy = std::abs(y - cy) - (hy - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  // The root gives the distance outside the inner box, the min term the depth inside it, and
  // taking off the radius rounds the corners. For half sizes 10 and radius 2, a point 13 to the
  // right of the centre gives 5 + 0 - 2 = 3, and the centre itself gives 0 - 8 - 2 = -10.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Same sign rule as RoundedBox: negative inside, zero on the line, positive outside. This lets
// shapes be combined: the max of a circle and a negated smaller one is a ring, and the min of two
// shapes is their union.
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// Lays one colour over another, with alpha kept separate from the colour. The weighted sum is
// divided by the combined alpha to undo the weighting, hence the early return at zero.
// Half-transparent white over opaque black gives alpha 0.5 + 0.5 = 1 and a grey of 0.5.
Color Over(Color below, Color above) {
  const float a = above.a + below.a * (1.0f - above.a);
  if (a <= 0.0f) return Color(0, 0, 0, 0);
  auto mix = [&](float b, float t) { return (t * above.a + b * below.a * (1.0f - above.a)) / a; };
  return Color(mix(below.r, above.r), mix(below.g, above.g), mix(below.b, above.b), a);
}

// A hard cut at the outline: the smooth edge comes from Paint's averaging. Only the alpha is
// cleared, which is enough because Paint and Over weight colours by alpha.
Color Inside(float distance, Color c) {
  if (distance > 0.0f) c.a = 0.0f;
  return c;
}

bool InStar(float x, float y, float cx, float cy, float outer, float inner) {
  // Ten corners, alternately outer and inner, the first pointing up.
  float px[10], py[10];
  // The angle starts at 90 degrees and grows by 36 for each corner, so the outer corners are 72
  // degrees apart.
  for (int i = 0; i < 10; ++i) {
    const float a = Mathf::PI * 0.5f + static_cast<float>(i) * Mathf::PI / 5.0f;
    const float r = i % 2 == 0 ? outer : inner;
    px[i] = cx + std::cos(a) * r;
    py[i] = cy + std::sin(a) * r;
  }
  bool in = false;
  // Counts the star's sides crossed by a line going right from the point; an odd count means
  // inside. The index j trails i by one and starts at 9, which closes the outline. A side counts
  // only when its ends lie on different sides of y, so a level side is skipped before the division
  // by its height.
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
  return in;
}

// Picks the painter for a name and returns null for a name it does not know. Coordinates are in
// pixels of that icon's own texture, so changing a texture's size means changing the numbers in
// its shape too.
std::shared_ptr<Texture2D> MakeIcon(const std::string& name) {
  if (name == "disc")
    return Paint("ui_front_disc", 128, 128, [](float x, float y) { return Inside(Circle(x, y, 64, 64, 62), Color::white()); });
  if (name == "coin")
    return Paint("ui_front_coin", 128, 128, [](float x, float y) {
      const float d = Circle(x, y, 64, 64, 62);
      Color c = Inside(d, Color(0.80f, 0.50f, 0.08f, 1));
      // Later layers cover earlier ones: the darker disc of radius 62 stays visible as a rim
      // around the face of radius 52, and the next line adds a ring between radii 40 and 44.
      c = Over(c, Inside(Circle(x, y, 64, 64, 52), Color(1.0f, 0.80f, 0.22f, 1)));
      c = Over(c, Inside(std::max(Circle(x, y, 64, 64, 44), -Circle(x, y, 64, 64, 40)), Color(0.88f, 0.60f, 0.12f, 1)));
      // The coin's mark: a bar across a ring.
      c = Over(c, Inside(RoundedBox(x, y, 64, 64, 6, 26, 3), Color(0.86f, 0.56f, 0.10f, 1)));
      c = Over(c, Inside(Circle(x, y, 46, 84, 12), Color(1, 1, 0.85f, 0.55f)));
      return c;
    });
  if (name == "robot")
    return Paint("ui_front_robot", 128, 128, [](float x, float y) {
      Color c = Inside(Circle(x, y, 64, 118, 7), Color(1.0f, 0.60f, 0.14f, 1));
      c = Over(c, Inside(RoundedBox(x, y, 64, 104, 3, 12, 2), Color(0.75f, 0.80f, 0.88f, 1)));
      c = Over(c, Inside(RoundedBox(x, y, 64, 58, 52, 42, 16), Color(0.78f, 0.84f, 0.92f, 1)));
      c = Over(c, Inside(RoundedBox(x, y, 64, 64, 40, 20, 10), Color(0.08f, 0.11f, 0.18f, 1)));
      c = Over(c, Inside(Circle(x, y, 46, 64, 8), Color(0.35f, 0.95f, 1.0f, 1)));
      c = Over(c, Inside(Circle(x, y, 82, 64, 8), Color(0.35f, 0.95f, 1.0f, 1)));
      c = Over(c, Inside(RoundedBox(x, y, 64, 28, 22, 4, 2), Color(0.45f, 0.52f, 0.62f, 1)));
      return c;
    });
  // The switch, drawn at twice its size: off, a grey knob on the left; on, a white knob on orange.
  if (name == "switch_off" || name == "switch_on") {
    const bool on = name == "switch_on";
    return Paint("ui_front_" + name, 224, 112, [on](float x, float y) {
      Color c = Inside(RoundedBox(x, y, 112, 56, 111, 55, 55), on ? Color::Lerp(kAccentDeep, kAccent, y / 112.0f) : kSlateDeep);
      // The off state gets a faint outline 4 pixels wide, the space between the outer capsule and
      // one smaller by 4 on every side.
      if (!on) c = Over(c, Inside(std::max(RoundedBox(x, y, 112, 56, 111, 55, 55), -RoundedBox(x, y, 112, 56, 107, 51, 51)),
                                  Color(1, 1, 1, 0.2f)));
      return Over(c, Inside(Circle(x, y, on ? 168.0f : 56.0f, 56, 44), on ? Color::white() : Color(0.70f, 0.76f, 0.85f, 1)));
    });
  }
  if (name == "lock")
    return Paint("ui_front_lock", 96, 96, [](float x, float y) {
      const Color metal(0.86f, 0.90f, 0.96f, 1);
      const float ring = std::max(Circle(x, y, 48, 58, 22), -Circle(x, y, 48, 58, 13));
      // The shackle is the upper part of a ring: below y 50 a distance of 1 stands for outside.
      // The lock's body, drawn next, reaches up to 34 + 24 = 58 and hides the cut ends.
      Color c = Inside(y > 50.0f ? ring : 1.0f, metal);
      c = Over(c, Inside(RoundedBox(x, y, 48, 34, 30, 24, 6), metal));
      return Over(c, Inside(RoundedBox(x, y, 48, 36, 4, 9, 3), Color(0.20f, 0.26f, 0.36f, 1)));
    });
  if (name == "arrow_left" || name == "arrow_right") {
    const bool left = name == "arrow_left";
    return Paint("ui_front_" + name, 96, 96, [left](float x, float y) {
      // The left arrow is the right one mirrored: x is flipped, and the strokes below are written
      // once, pointing right.
      const float px = left ? 96.0f - x : x;
      // A chevron: two thick strokes meeting at the point.
      auto stroke = [](float x0, float y0, float x1, float y1, float px, float py, float r) {
        // Distance to a thick line with round ends. The point is projected onto the segment and
        // held between its ends by the clamp; the segment must have some length, or this divides
        // by zero.
        const float dx = x1 - x0, dy = y1 - y0;
        const float t = Mathf::Clamp01(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy));
        return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - r;
      };
      const float d = std::min(stroke(34, 20, 62, 48, px, y, 9), stroke(34, 76, 62, 48, px, y, 9));
      return Inside(d, Color::white());
    });
  }
  if (name == "track" || name == "city" || name == "mech") {
    const std::string which = name;
    return Paint("ui_front_" + name, 160, 160, [which](float x, float y) {
      Color c(0, 0, 0, 0);
      if (which == "track") {
        // A flag on its pole over a row of steps.
        for (int i = 0; i < 4; ++i)
          c = Over(c, Inside(RoundedBox(x, y, 36.0f + 30.0f * static_cast<float>(i), 24.0f + 9.0f * static_cast<float>(i),
                                        13, 9.0f + 9.0f * static_cast<float>(i), 3),
                             Color(0.78f, 0.84f, 0.92f, 1)));
        c = Over(c, Inside(RoundedBox(x, y, 126, 104, 3, 44, 2), Color(0.9f, 0.92f, 0.96f, 1)));
        // The flag is a set of side tests, with 1 and -1 standing for outside and inside. Its top
        // edge falls by a quarter unit per pixel away from the pole: 146 at x 128 and 132 at x 72,
        // so it narrows from 30 to 16 high.
        c = Over(c, Inside(x > 128 || x < 72 || y < 116 || y > 146 - (128 - x) * 0.25f ? 1.0f : -1.0f, kAccent));
      } else if (which == "city") {
        const float heights[] = {70, 104, 58, 128, 84, 96};
        for (int i = 0; i < 6; ++i) {
          const float cx = 22.0f + 23.0f * static_cast<float>(i), h = heights[i];
          // Half the height is added to the base to get the centre, so all the towers stand on y
          // 12 whatever their height.
          c = Over(c, Inside(RoundedBox(x, y, cx, 12 + h / 2, 10, h / 2, 2), Color(0.72f, 0.80f, 0.90f, 1)));
          // The windows go up in steps of 16 while they stay below the height: a tower of 70 gets
          // three, at 24, 40 and 56.
          for (float wy = 24; wy < h; wy += 16)
            c = Over(c, Inside(RoundedBox(x, y, cx, 12 + wy, 4, 3, 1), Color(1.0f, 0.85f, 0.4f, 0.9f)));
        }
        c = Over(c, Inside(Circle(x, y, 128, 136, 14), kGold));
      } else {
        // A walker: a wide hull on two legs, a cannon either side.
        const Color hull(0.78f, 0.84f, 0.92f, 1), dark(0.35f, 0.42f, 0.54f, 1);
        c = Over(c, Inside(RoundedBox(x, y, 56, 40, 11, 32, 4), dark));
        c = Over(c, Inside(RoundedBox(x, y, 104, 40, 11, 32, 4), dark));
        c = Over(c, Inside(RoundedBox(x, y, 80, 92, 46, 26, 10), hull));
        c = Over(c, Inside(RoundedBox(x, y, 20, 96, 14, 8, 3), dark));
        c = Over(c, Inside(RoundedBox(x, y, 140, 96, 14, 8, 3), dark));
        c = Over(c, Inside(RoundedBox(x, y, 80, 96, 22, 7, 3), Color(0.35f, 0.95f, 1.0f, 1)));
        c = Over(c, Inside(RoundedBox(x, y, 80, 124, 18, 8, 4), kAccent));
      }
      return c;
    });
  }
  if (name == "star")
    return Paint("ui_front_star", 96, 96, [](float x, float y) {
      return InStar(x, y, 48, 46, 46, 19) ? Color(1.0f, 0.92f, 0.55f, 1) : Color(0, 0, 0, 0);
    });
  return nullptr;
}

// The sound manager is looked up at the moment of the press, so a button can be built before one
// exists. Without a manager the click is silent.
void ClickSound() {
  if (SoundManager_Script* sounds = SoundManager_Script::_instance.get()) sounds->buttonClickSound();
}

}  // namespace

// The position, field of view and clip planes are left to the caller. The camera object also
// carries the audio listener, so a scene using this needs no other one.
Camera* MakeMainCamera(Color background) {
  GameObject* go = GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  auto* camera = go->AddComponent<Camera>();
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = background;
  go->AddComponent<AudioListener>();
  return camera;
}

GameObject* MakeCanvas(const std::string& name, int sortingOrder) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name);
  go->layer = 5;  // UI
  auto* canvas = go->AddComponent<Canvas>();
  canvas->referenceResolution = {1280, 720};
  // A match of 1 makes the scale follow the screen's height: the layout is 720 units high, and a
  // wider screen gains width. Widgets near the sides are anchored to those sides for that reason.
  canvas->matchWidthOrHeight = 1.0f;
  canvas->sortingOrder = sortingOrder;
  return go;
}

// The base of the layout. The size is added to the span between the anchors, so the top bar,
// anchored from (0, 1) to (1, 1) with size (0, 112), is as wide as its parent and 112 high. The
// pivot goes to the middle of the anchors, here (0.5, 1), so the bar hangs down from the top edge.
// A null parent makes a root object.
GameObject* Box(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                 Vector2 size) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent ? parent->transform() : nullptr);
  go->layer = 5;
  // The cast holds because the object was created with a RectTransform; other code here that casts
  // a transform relies on the same.
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot({(anchorMin.x + anchorMax.x) * 0.5f, (anchorMin.y + anchorMax.y) * 0.5f});
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return go;
}

// Places a box of fixed size by its middle: the pivot is moved back to the centre, since Box would
// have put it on the anchor. A widget at an edge therefore needs an offset of at least half its
// size to stay inside.
GameObject* At(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
  GameObject* go = Box(name, parent, anchor, anchor, pos, size);
  static_cast<RectTransform*>(go->transform())->SetPivot({0.5f, 0.5f});
  return go;
}

GameObject* Fill(const std::string& name, GameObject* parent) { return Box(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0}); }

// Paints a rounded box with a vertical gradient and an optional edge, or returns the sprite made
// earlier for the same arguments. The size is rounded to whole pixels and held between 4 and 2048.
std::shared_ptr<Sprite> RoundedSprite(Vector2 size, float radius, Color top, Color bottom, Color edge, float edgeWidth) {
  static std::map<std::string, std::shared_ptr<Sprite>> made;
  const int w = std::clamp(static_cast<int>(std::lround(size.x)), 4, 2048);
  const int h = std::clamp(static_cast<int>(std::lround(size.y)), 4, 2048);
  std::string key = "ui_front_round_" + std::to_string(w) + "x" + std::to_string(h);
  // Everything that changes the picture has to be part of the key, or two different looks would
  // share one sprite. Values go in as thousandths, 0.22 as 220, so smaller differences count as
  // equal.
  for (float v : {radius, top.r, top.g, top.b, top.a, bottom.r, bottom.g, bottom.b, bottom.a, edge.r, edge.g, edge.b,
                  edge.a, edgeWidth})
    key += "_" + std::to_string(std::lround(v * 1000.0f));
  if (auto it = made.find(key); it != made.end()) return it->second;
  // The radius is capped at half the shorter side, where the ends become full half circles.
  const float r = std::min(radius, 0.5f * static_cast<float>(std::min(w, h)));
  const float hx = 0.5f * static_cast<float>(w), hy = 0.5f * static_cast<float>(h);
  auto tex = Paint(key, w, h, [&](float x, float y) {
    // The outline is drawn half a pixel in from the texture's border on every side.
    const float d = RoundedBox(x, y, hx, hy, hx - 0.5f, hy - 0.5f, r);
    if (d > 0.0f) return Color(0, 0, 0, 0);
    Color c = Color::Lerp(bottom, top, y / static_cast<float>(h));
    // The edge is a band inside the outline, blended over the gradient, so a see-through edge
    // colour tints the fill instead of replacing it.
    if (edgeWidth > 0.0f && d > -edgeWidth) c = Over(c, edge);
    return c;
  });
  auto sprite = Sprite::Create(tex);
  made[key] = sprite;
  return sprite;
}

std::shared_ptr<Sprite> Icon(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Sprite>> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  auto tex = MakeIcon(name);
  auto sprite = tex ? Sprite::Create(tex) : nullptr;
  // An unknown name is remembered as null too, so it is not searched for again and the caller gets
  // a null sprite each time.
  made[name] = sprite;
  return sprite;
}

// The sprite may be null, which serves for plain areas such as the modal's backdrop and the
// slider's invisible strip.
Image* AddImage(GameObject* go, std::shared_ptr<Sprite> sprite, Color color) {
  auto* image = go->AddComponent<Image>();
  image->sprite = std::move(sprite);
  image->color = color;
  return image;
}

Text* AddText(GameObject* go, const std::string& text, int size, TextAnchor anchor, Color color) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = anchor;
  t->color = color;
  // Texts ignore the pointer, so a caption never takes the press meant for the button beneath it.
  t->raycastTarget = false;
  return t;
}

Text* Label(GameObject* parent, const std::string& name, const std::string& text, int size, Vector2 pos, Vector2 box,
            TextAnchor anchor, Color color) {
  return AddText(At(name, parent, {0.5f, 0.5f}, pos, box), text, size, anchor, color);
}

Button* MakeButton(GameObject* parent, const std::string& name, const std::string& caption, Vector2 anchor,
                   Vector2 pos, Vector2 size, ButtonStyle style, int fontSize) {
  GameObject* go = At(name, parent, anchor, pos, size);
  const bool primary = style == ButtonStyle::Primary;
  // The radius is half the height up to 36, so a button 72 high has fully round ends while one 104
  // high keeps a straight stretch at its sides.
  Image* face = AddImage(go, RoundedSprite(size, std::min(size.y * 0.5f, 36.0f), primary ? kAccent : kSlate,
                                           primary ? kAccentDeep : kSlateDeep, Color(1, 1, 1, 0.18f), 2.0f));
  auto* button = go->AddComponent<Button>();
  button->targetGraphic = face;
  button->colors.pressedColor = Color(0.80f, 0.80f, 0.80f, 1.0f);
  AddClickSound(button);
  AddText(Fill("Text", go), caption, fontSize, TextAnchor::MiddleCenter, kTitle);
  return button;
}

// MakeButton already calls this. A button put together by hand, such as the shop's arrows, has to
// call it itself, and calling it twice would play the click twice.
void AddClickSound(Button* button) { button->onClick.AddListener(ClickSound); }

// Builds a full-screen dim root with a centred card on it. The title sits 56 below the card's top
// edge: at y 144 on a card 400 high. Callers put their content on the card and show or hide the
// root.
Modal MakeModal(GameObject* canvas, const std::string& name, const std::string& title, Vector2 size) {
  Modal m;
  m.root = Fill(name, canvas);
  AddImage(m.root, nullptr, kDim);  // catches the pointer: nothing behind it can be pressed
  m.card = At("Card", m.root, {0.5f, 0.5f}, {0, 0}, size);
  AddImage(m.card, RoundedSprite(size, 28.0f, Color(0.11f, 0.15f, 0.23f, 0.97f), kCard, kCardEdge, 2.5f));
  Label(m.card, "Title", title, kTitleSize, {0, size.y * 0.5f - 56.0f}, {size.x - 60.0f, 72.0f});
  TweenManager* slide = SlideIn(m.card, 90.0f, 0.4f);
  slide->isSound = true;
  slide->isScale = true;
  slide->startScale = 0.92f;
  // Replaces the 0.4 seconds passed to SlideIn above.
  slide->duration = 0.35f;
  m.root->SetActive(false);
  return m;
}

Slider* MakeSlider(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, float value) {
  GameObject* go = At(name, parent, {0.5f, 0.5f}, pos, size);
  AddImage(go, nullptr, Color(0, 0, 0, 0));  // the whole strip takes the finger
  GameObject* track = Box("Track", go, {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 16});
  AddImage(track, RoundedSprite({size.x, 16}, 8, kSlateDeep, kSlateDeep))->raycastTarget = false;
  // The fill ends under the knob's middle: both travel the strip less one knob.
  GameObject* area = Box("Fill Area", go, {0, 0.5f}, {1, 0.5f}, {-size.y * 0.5f, 0}, {-size.y, 16});
  GameObject* fill = Box("Fill", area, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  AddImage(fill, RoundedSprite({size.x, 16}, 8, kAccent, kAccentDeep))->raycastTarget = false;
  // The knob is as wide as the strip is high, and its area is shorter by one knob so that it stays
  // inside. On a strip of 400 by 60 the area is 340 wide, and the knob's middle travels from 30 to
  // 370.
  GameObject* handleArea = Box("Handle Slide Area", go, {0, 0}, {1, 1}, {0, 0}, {-size.y, 0});
  GameObject* handle = Box("Handle", handleArea, {0, 0}, {0, 1}, {0, 0}, {size.y, 0});
  static_cast<RectTransform*>(handle->transform())->SetPivot({0.5f, 0.5f});
  AddImage(handle, Icon("disc"), Color::white())->raycastTarget = false;
  auto* slider = go->AddComponent<Slider>();
  slider->fillRect = static_cast<RectTransform*>(fill->transform());
  slider->handleRect = static_cast<RectTransform*>(handle->transform());
  slider->SetValueWithoutNotify(value);
  return slider;
}

// The off face is the base and takes the pointer; the on face lies over it as the toggle's
// graphic.
Toggle* MakeSwitch(GameObject* parent, const std::string& name, Vector2 pos) {
  GameObject* go = At(name, parent, {0.5f, 0.5f}, pos, {112, 56});
  Image* back = AddImage(go, Icon("switch_off"));
  Image* onFace = AddImage(Fill("On", go), Icon("switch_on"));
  onFace->raycastTarget = false;
  auto* toggle = go->AddComponent<Toggle>();
  toggle->targetGraphic = back;
  toggle->graphic = onFace;
  toggle->onValueChanged.AddListener([](bool) { ClickSound(); });
  // The click listener is attached by now, so the value is set without notifying. Code that loads
  // a saved setting into the switch should do the same, or the click will sound.
  toggle->SetIsOnWithoutNotify(false);
  return toggle;
}

GameObject* MakeTopBar(GameObject* parent) {
  GameObject* top = Box("TopBar", parent, {0, 1}, {1, 1}, {0, 0}, {0, 112});
  // The picture changes only from top to bottom, so a texture 64 wide is enough to stretch across
  // the screen. The colour fades to nothing at the lower edge, and the bar lets the pointer
  // through.
  AddImage(top, RoundedSprite({64, 112}, 0, Color(0.03f, 0.05f, 0.09f, 0.80f), Color(0.03f, 0.05f, 0.09f, 0.0f)))
      ->raycastTarget = false;
  return top;
}

Text* MakeCoinsPill(GameObject* parent, Vector2 anchor, Vector2 pos) {
  GameObject* pill = At("CoinsPill", parent, anchor, pos, {250, 72});
  AddImage(pill, RoundedSprite({250, 72}, 36, Color(0.10f, 0.14f, 0.22f, 0.92f), kCard, Color(1, 0.82f, 0.25f, 0.5f), 2.0f))
      ->raycastTarget = false;
  AddImage(At("Coin", pill, {0, 0.5f}, {38, 0}, {54, 54}), Icon("coin"))->raycastTarget = false;
  // A balance of many digits (a coin in the city pays ten thousand) shrinks
  // to stay inside the pill.
  Text* coins = AddText(At("CoinsText", pill, {0, 0.5f}, {144, 0}, {150, 60}), "0", 36, TextAnchor::MiddleLeft, kGold);
  coins->resizeTextForBestFit = true;
  coins->resizeTextMinSize = 16;
  // The largest size equals the normal one, so best fit can shrink the text but not enlarge it.
  coins->resizeTextMaxSize = 36;
  return coins;
}

LoadingOverlay MakeLoadingOverlay(GameObject* canvas, const std::string& caption) {
  LoadingOverlay o;
  o.root = Fill("Load_Screen", canvas);
  AddImage(o.root, RoundedSprite({64, 256}, 0, Color(0.08f, 0.13f, 0.22f, 1), Color(0.02f, 0.03f, 0.06f, 1)));
  Label(o.root, "Title", caption, 64, {0, 90}, {1000, 90});
  Label(o.root, "Hint", "Loading", 26, {0, -90}, {400, 40}, TextAnchor::MiddleCenter, Color(0.6f, 0.66f, 0.76f, 1));
  GameObject* bar = At("FillBar", o.root, {0.5f, 0.5f}, {0, -20}, {760, 64});
  GameObject* back = Box("Background", bar, {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 30});
  AddImage(back, RoundedSprite({760, 30}, 15, kSlateDeep, Color(0.10f, 0.13f, 0.19f, 1), Color(1, 1, 1, 0.12f), 2.0f))
      ->raycastTarget = false;
  // Smaller than the background by 6 in width and height, which leaves a rim of 3 all round the
  // fill.
  GameObject* area = Box("Fill Area", bar, {0, 0.5f}, {1, 0.5f}, {0, 0}, {-6, 24});
  GameObject* fill = Box("Fill", area, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  AddImage(fill, RoundedSprite({754, 24}, 12, kGold, kAccentDeep))->raycastTarget = false;
  // Raised by 40 so the robot rides above the bar. The handle takes the bar's height of 64 and is
  // 64 wide, which keeps the picture square.
  GameObject* handleArea = Box("Handle Slide Area", bar, {0, 0}, {1, 1}, {0, 40}, {0, 0});
  GameObject* handle = Box("Handle", handleArea, {0, 0}, {0, 1}, {0, 0}, {64, 0});
  static_cast<RectTransform*>(handle->transform())->SetPivot({0.5f, 0.5f});
  AddImage(handle, Icon("robot"))->raycastTarget = false;
  // The robot on the bar breathes while the overlay is up, so a wait before
  // the load has begun still shows the game at work.
  Breathe(handleArea);
  o.bar = bar->AddComponent<Slider>();
  o.bar->fillRect = static_cast<RectTransform*>(fill->transform());
  o.bar->handleRect = static_cast<RectTransform*>(handle->transform());
  // The bar shows progress and is not for the finger, so a press cannot move it.
  o.bar->interactable = false;
  o.bar->SetValueWithoutNotify(0.0f);
  // Fill and robot are laid out at zero before the overlay is hidden, so that it first appears
  // with an empty bar.
  o.bar->UpdateVisuals();
  o.root->SetActive(false);
  return o;
}

// Fades to 0.35 in 0.6 seconds and back in the same time, so a full breath takes 1.2 seconds and
// repeats.
TweenManager* Breathe(GameObject* go) {
  auto* t = go->AddComponent<TweenManager>();
  t->isPosition = false;
  t->isFade = true;
  t->isLoop = true;
  t->fadeLoopType = LoopType::Yoyo;
  t->startFadeVal = 1.0f;
  t->endFadeVal = 0.35f;
  t->duration = 0.6f;
  t->ease = Ease::InOutSine;
  return t;
}

TweenManager* SlideIn(GameObject* go, float from, float duration, float delay) {
  auto* t = go->AddComponent<TweenManager>();
  // The object's present place becomes the end of the slide, so it must be positioned before this
  // call. A positive distance starts it lower: from 90 with y at 0 runs from -90 up to 0, and the
  // OutBack ease carries it slightly past before it settles.
  const float y = static_cast<RectTransform*>(go->transform())->anchoredPosition().y;
  t->isPosition = true;
  t->isY = true;
  t->startY = y - from;
  t->endY = y;
  t->duration = duration;
  t->positionDelay = delay;
  t->ease = Ease::OutBack;
  return t;
}

TweenManager* FadeOutAfter(GameObject* go, float delay, float duration) {
  auto* t = go->AddComponent<TweenManager>();
  t->isPosition = false;
  t->isFade = true;
  t->startFadeVal = 1.0f;
  t->endFadeVal = 0.0f;
  // The fade has its own delay field; SlideIn sets the one for position and PopIn the one for
  // scale. Using the wrong one would leave this delay without effect.
  t->fadeDelay = delay;
  t->duration = duration;
  return t;
}

// Grows the object to a scale of 1, whatever scale it had before, so it suits objects meant to
// rest at their normal size.
TweenManager* PopIn(GameObject* go, float startScale, float duration, float delay) {
  auto* t = go->AddComponent<TweenManager>();
  t->isPosition = false;
  t->isScale = true;
  t->startScale = startScale;
  t->endScale = 1.0f;
  t->duration = duration;
  t->delayDuration = delay;
  return t;
}

}  // namespace ironshift::front
