/*
 * Draws a round radar with the immediate-mode GUI and steers a pointer toward the object tagged
 * "Spot". Start fits the radar to the screen, Update works out its top-left corner, and OnGUI
 * draws background, blips, compass and sweep around the centre derived from that corner. Blips
 * pass through DrawNav, which culls them and uses ConvertToNavPosition to turn world x and z into
 * screen positions relative to Player.
 */
#include "game/camera/radar_system.h"

#include <algorithm>

#include "engine/math/quaternion.h"
#include "engine/math/rect.h"
#include "engine/physics/collider.h"
#include "engine/render/screen.h"
#include "engine/ui/gui.h"

namespace ironshift {

void RadarSystem::Start() {
  const float w = static_cast<float>(Screen::width);
  const float h = static_cast<float>(Screen::height);
  // Size and Scale change by inverse factors, so their product, the world width the radar spans,
  // is the same on every screen. At half the reference width, Size 200 and Scale 1 become 100 and
  // 2, still 200 units.
  Size = Size * (w / kReferenceWidth);
  Scale = Scale * (kReferenceWidth / w);
  PositionOffset = Vector2{0.0f, kOffsetY * (h / kReferenceHeight)};
}

void RadarSystem::Update() {
  if (!Player) Player = gameObject();
  // Scale is a divisor in ConvertToNavPosition, so zero or less must not get through.
  if (Scale <= 0.0f) Scale = 1.0f;
  const int w = Screen::width;
  const int h = Screen::height;
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  const float middle = static_cast<float>(w / 2) - Size * 0.5f;
  // GUI y grows downward and inposition is the top-left corner. On a 1920 by 1080 screen with Size
  // 200, RightBot gives (1720, 880) before the offset.
  switch (PositionAlignment) {
    case AlignmentOfRadar::None:
      inposition = PositionOffset;
      break;
    case AlignmentOfRadar::LeftTop:
      inposition = Vector2{0.0f, 0.0f} + PositionOffset;
      break;
    case AlignmentOfRadar::RightTop:
      inposition = Vector2{fw - Size, 0.0f} + PositionOffset;
      break;
    case AlignmentOfRadar::LeftBot:
      inposition = Vector2{0.0f, fh - Size} + PositionOffset;
      break;
    case AlignmentOfRadar::RightBot:
      inposition = Vector2{fw - Size, fh - Size} + PositionOffset;
      break;
    case AlignmentOfRadar::MiddleTop:
      inposition = Vector2{middle, Size} + PositionOffset;
      break;
    case AlignmentOfRadar::MiddleBot:
      inposition = Vector2{middle, fh - Size} + PositionOffset;
      break;
  }
}

// Scale is world units per pixel, and the player lands in the middle. With Size 200 and Scale 2,
// an object 40 units along x and 20 along z from the player lands 120 right of and 90 below the
// corner. The z term is subtracted because screen y points down. The result is not limited to the
// radar; DrawNav does that.
Vector2 RadarSystem::ConvertToNavPosition(Vector3 pos) const {
  GameObject* player = Player.get();
  if (!player) return Vector2{0.0f, 0.0f};
  const Vector3 p = player->transform()->position();
  const float s = Scale;
  return Vector2{inposition.x + ((pos.x - p.x) + Size * s * 0.5f) / s,
                 inposition.y + (Size * s * 0.5f - (pos.z - p.z)) / s};
}

void RadarSystem::DrawNav(const std::vector<GameObject*>& enemylists, const Texture2D* navtexture) const {
  GameObject* player = Player.get();
  if (!player || !navtexture) return;
  const Vector3 centreWorld = player->transform()->position();
  const Vector2 centre = inposition + Vector2{Size * 0.5f, Size * 0.5f};
  // Blips shrink as the radar covers more ground, but the floor of 1 stops them growing when Scale
  // is below 1.
  const float k = ScaleIndicator / std::max(Scale, 1.0f);
  const float tw = static_cast<float>(navtexture->width());
  const float th = static_cast<float>(navtexture->height());
  for (GameObject* enemy : enemylists) {
    const Vector3 world = enemy->transform()->position();
    // This range is measured in 3D, so a height difference counts even though the map shows only x
    // and z.
    if (Vector3::Distance(world, centreWorld) > Distance * Scale) continue;
    const Vector2 p = ConvertToNavPosition(world);
    // Keeps blips inside the circle, not just the square. With Size 200 and a texture 16 wide, the
    // blip's centre must be less than 92 pixels from the middle.
    if (!((p - centre).magnitude() + static_cast<float>(navtexture->width() / 2) < Size * 0.5f)) continue;
    GUI::DrawTexture(Rect(p.x - tw * k * 0.5f, p.y - th * k * 0.5f, tw * k, th * k), navtexture);
  }
}

void RadarSystem::OnGUI() {
  if (!Show) return;
  GUI::color = ColorMult;
  const int w = Screen::width;
  const int h = Screen::height;
  const Vector2 centre = inposition + Vector2{Size * 0.5f, Size * 0.5f};
  const float yaw = transform()->eulerAngles().y;
  if (MapRotation) GUIUtility::RotateAroundPivot(-yaw, centre);
  if (NavBG) GUI::DrawTexture(Rect(inposition.x, inposition.y, Size, Size), NavBG.get());
  for (std::size_t i = 0; i < EnemyTag.size(); ++i) {
    // Tags and textures pair up by index; a tag without a texture is not drawn.
    if (i >= Navtexture.size() || !Navtexture[i]) continue;
    DrawNav(GameObject::FindGameObjectsWithTag(EnemyTag[i]), Navtexture[i].get());
  }
  // After a turned map this cancels the -yaw, so the compass is drawn upright. With MapRotation
  // off it is the only turn, and the compass shows the heading instead.
  GUIUtility::RotateAroundPivot(yaw, centre);
  if (NavCompass) {
    const float cw = static_cast<float>(NavCompass->width()) * (static_cast<float>(w) / kReferenceWidth);
    const float ch = static_cast<float>(NavCompass->height()) * (static_cast<float>(h) / kReferenceHeight);
    GUI::DrawTexture(Rect(centre.x - cw * 0.5f, centre.y - ch * 0.5f, cw, ch), NavCompass.get());
  }
  if (radarRotate) {
    GUI::BeginGroup(Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    // Kept within one turn: the angle is shared for the whole run and would
    // otherwise overflow in a long session.
    rotationAngle = (rotationAngle + 1) % 360;
    GUIUtility::RotateAroundPivot(static_cast<float>(rotationAngle), centre);
    GUI::DrawTexture(Rect(inposition.x, inposition.y, Size, Size), radarRotate.get());
    GUI::EndGroup();
  }
}

void RadarSystem::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("inposition", inposition);
  d.Field("Size", Size);
  d.Field("Distance", Distance);
  d.Field("Navtexture", Navtexture);
  d.Field("Friend", Friend);
  d.Field("EnemyTag", EnemyTag);
  d.Field("NavCompass", NavCompass);
  d.Field("radarRotate", radarRotate);
  d.Field("NavBG", NavBG);
  d.Field("PositionOffset", PositionOffset);
  d.Field("PositionAlignment", PositionAlignment);
  d.Field("Scale", Scale);
  d.Field("ScaleIndicator", ScaleIndicator);
  d.Field("MapRotation", MapRotation);
  d.Field("Player", Player);
  d.Field("Show", Show);
  d.Field("ColorMult", ColorMult);
}

// Switches the first child rather than this object, which has to stay active for Update to go on
// looking for a new "Spot".
void Pointer::Update() {
  if (GameObject* spot = GameObject::FindWithTag("Spot")) {
    ToLookAt = spot->transform();
    if (transform()->childCount() > 0) transform()->GetChild(0)->gameObject()->SetActive(true);
  } else if (transform()->childCount() > 0) {
    transform()->GetChild(0)->gameObject()->SetActive(false);
  }
  if (ToLookAt) transform()->LookAt(ToLookAt->position());
}

// Reaching the spot removes the whole pointer, child included, so a later "Spot" needs a new one.
void Pointer::OnTriggerEnter(Collider* other) {
  if (other && other->CompareTag("Spot")) Destroy(gameObject());
}

void Pointer::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("ToLookAt", ToLookAt);
}

}  // namespace ironshift
