/*
 * Keeps the on-screen controls, health bar, radar, objective arrow, hit effects and end-of-level
 * view in step with the game by polling its state every frame. The behaviours hold references set
 * from outside, look them up again at each use and leave out the part whose target is gone. Small
 * helpers write a widget only when its value differs, so polling an unchanged state costs little.
 * Taps travel the other way, through the virtual input or straight to the controlled creature.
 * ControlsNeedAForm and EndOfLevelView both watch LevelManager::isCompleteGame, so the controls
 * vanish as the banner and the circling camera take over.
 */
#include "content/hud/hud_behaviours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/hud/icons.h"
#include "game/enemies/patrol.h"
#include "engine/core/describe.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/screen.h"
#include "engine/ui/gui.h"
#include "engine/ui/rect_transform.h"
#include "game/creatures/mech_controller.h"
#include "game/session/game_manager.h"

namespace ironshift {
namespace {

// Compares with activeSelf, not activeInHierarchy: an object that is on under a hidden parent
// already counts as on and is not set again each frame.
void ShowOnly(GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}

// Called every frame by the behaviours below, so a new Sprite is created only when the texture
// differs from the one now shown. A null image is passed over.
void SetIcon(Image* image, const char* name) {
  if (!image) return;
  auto texture = HudIcon(name);
  if (!image->sprite || image->sprite->texture != texture) image->sprite = Sprite::Create(texture);
}

void SetWords(Text* text, const char* words) {
  if (text && text->text != words) text->text = words;
}

// A number a behaviour lists under one of the names, on the object or below it.
std::optional<double> NumberOf(GameObject* go, std::initializer_list<const char*> names, bool below) {
  // With below set, the Behaviours of the whole subtree are searched; without it, every component
  // on the object itself. The first component holding a numeric match wins, whatever names the
  // later ones have, and a member that has the name but is no number is passed over.
  std::vector<Component*> parts;
  if (below) {
    for (Behaviour* b : go->GetComponentsInChildren<Behaviour>()) parts.push_back(b);
  } else {
    for (const auto& c : go->components()) parts.push_back(c.get());
  }
  for (Component* c : parts)
    for (const char* name : names) {
      MemberFinder finder(name);
      finder.Visit(*c);
      if (const MemberRef* m = finder.member())
        if (auto n = m->Get().AsNumber()) return n;
    }
  return std::nullopt;
}

// The order decides: the car is known by identity, the mech and the helicopter by their component,
// the dragon by being first in Players, and whatever is left is the robot. The form must not be
// null.
const char* FormIconOf(const LevelManager& lm, const GameObject* form) {
  if (form == lm.playerCar.get()) return "car";
  if (form->GetComponent<MechController>()) return "mech";
  if (form->GetComponent<HelicopterRide>()) return "board";
  if (!lm.Players.empty() && form == lm.Players[0].get()) return "dragon";
  return "robot";
}

// A screen point (pixels, y up) of a world point, and whether it is in front.
bool ScreenPoint(Camera* camera, Vector3 world, Vector2& out) {
  if (!camera) return false;
  const Vector3 p = camera->WorldToScreenPoint(world);
  // Filled in even for a point behind the camera, since ObjectiveArrow turns that value round
  // rather than dropping it.
  out = Vector2(p.x, p.y);
  return p.z > 0.0f;
}

RectTransform* RectOf(Component* c) { return c ? ComponentCast<RectTransform>(c->transform()) : nullptr; }

void FadeAll(const std::vector<Ref<CanvasGroup>>& groups, float alpha) {
  for (const Ref<CanvasGroup>& g : groups)
    if (CanvasGroup* group = g.get()) group->alpha = alpha;
}

}  // namespace

// Picks the camera whose picture ends up on top of the screen: cameras drawing into a texture are
// left out and the highest depth wins. On a tie the later one in the list wins, so depths 0, 1, 1
// give the third. Null when no camera draws to the screen.
Camera* ViewCamera() {
  Camera* best = nullptr;
  for (Camera* c : Camera::allCameras())
    if (!c->targetTexture && (!best || c->depth >= best->depth)) best = c;
  return best;
}

void RobotModeControls::Update() {
  HeroCtrl* h = hero.get();
  const HelicopterRide* ride = helicopter.get();
  const bool riding = ride && ride->riding;
  // Riding the helicopter counts as flying, whatever state the hero is in. With neither a hero nor
  // a ride this is false and the on-foot buttons show.
  const bool flying = riding || (h && h->baseState == BaseState::Fly);
  ShowOnly(onFoot.get(), !flying);
  ShowOnly(inFlight.get(), flying);
  ShowOnly(board.get(), ride && ride->CanBoard());
  SetWords(jumpLabel.get(), flying ? "Climb" : "Jump");
  SetIcon(jumpIcon.get(), flying ? "climb" : "jump");
}

void RobotModeControls::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("hero", hero);
  d.Field("onFoot", onFoot);
  d.Field("inFlight", inFlight);
  d.Field("jumpLabel", jumpLabel);
  d.Field("jumpIcon", jumpIcon);
  d.Field("helicopter", helicopter);
  d.Field("board", board);
}

void OpeningFlightHint::LateUpdate() {
  if (const HeroCtrl* h = hero.get(); h && h->gameObject()->activeInHierarchy()) {
    const bool flying = h->baseState == BaseState::Fly;
    // Both flags only ever turn on here, and landing counts only after a flight has been seen, so
    // a robot standing before take-off does not end the hint. While the hero is inactive neither
    // flag changes.
    flown_ = flown_ || flying;
    landed_ = landed_ || (flown_ && !flying);
  }
  const bool show = showing();
  if (GameObject* line = hint.get(); line && line->activeSelf() != show) line->SetActive(show);
  // The tutorial lines are faded rather than switched off, which leaves their own active state to
  // whatever steps through them.
  FadeAll(heldBack, show ? 0.0f : 1.0f);
}

void OpeningFlightHint::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("hero", hero);
  d.Field("hint", hint);
  d.Field("heldBack", heldBack);
  d.Property<bool>("showing", [this] { return showing(); });
}

// The buttons are looked at once a rendered frame and taken in FixedUpdate, because a frame may
// hold no fixed step or several.
void FlightClimb::Update() { buttons_.Look(); }

void FlightClimb::FixedUpdate() {
  buttons_.Take();
  HeroCtrl* h = hero.get();
  // Leaving flight drops what remains of a tap's climb, so it cannot carry over into the next
  // flight.
  if (!h || h->baseState != BaseState::Fly) {
    climbLeft_ = 0.0f;
    return;
  }
  // A short tap still climbs for minClimbSeconds. The time is taken off after climbing has been
  // decided, so with 0.1 s and a fixed step of 0.02 s a tap lifts for about 5 steps.
  if (buttons_.Pressed(0)) climbLeft_ = minClimbSeconds;
  const bool climbing = buttons_.Held(0) || climbLeft_ > 0.0f;
  climbLeft_ = std::max(0.0f, climbLeft_ - Time::fixedDeltaTime);
  if (!climbing) return;
  Rigidbody* body = h->GetComponent<Rigidbody>();
  if (!body || body->isKinematic()) return;
  Vector3 v = body->velocity();
  // Only ever raises the vertical speed: a body already rising faster is not slowed, and the
  // sideways speed is kept.
  if (v.y < climbSpeed) body->SetVelocity(Vector3(v.x, climbSpeed, v.z));
}

void FlightClimb::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("hero", hero);
  d.Field("climbSpeed", climbSpeed);
  d.Field("minClimbSeconds", minClimbSeconds);
}

namespace {
bool Sprinting(HeroCtrl* h) {
  Animator* a = h ? h->GetComponent<Animator>() : nullptr;
  return a && a->GetBool("Sprinting");
}
}  // namespace

void RunWalkToggle::Tap() {
  // A second tap may come before LateUpdate has let go of the first, and may choose the other
  // name. Without this release the first button would stay held, as pressed_ remembers only one.
  if (!pressed_.empty()) Input::Virtual().SetButton(pressed_, false);
  pressed_ = Sprinting(hero.get()) ? "Walk" : "Run";
  pressedFrame_ = Time::frameCount;
  Input::Virtual().SetButton(pressed_, true);
}

void RunWalkToggle::Update() {
  const bool running = Sprinting(hero.get());
  SetWords(label.get(), running ? "Walk" : "Run");
  SetIcon(icon.get(), running ? "walk" : "run");
}

// Released after the frame that saw the press: the robot reads it as pressed once.
void RunWalkToggle::LateUpdate() {
  // A tap in frame 100 is still held after LateUpdate of frame 100 and let go in LateUpdate of
  // frame 101. A script whose Update had already run when the tap came therefore still sees it in
  // frame 101.
  if (pressed_.empty() || Time::frameCount <= pressedFrame_) return;
  Input::Virtual().SetButton(pressed_, false);
  pressed_.clear();
}

void RunWalkToggle::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("hero", hero);
  d.Field("label", label);
  d.Field("icon", icon);
  d.Operation("Tap", &RunWalkToggle::Tap);
}

// The dragon's own runBtn is the only record of the state, so the label set in Update cannot drift
// from it.
void DragonControls::ToggleRun() {
  if (DeerControllers* deer = dragon.get()) deer->RunBtn(!deer->runBtn);
}

void DragonControls::Update() {
  DeerControllers* deer = dragon.get();
  if (!deer) return;
  // The buttons offer the way out of the present state: while runBtn is set the button reads Walk,
  // which is what ToggleRun then brings.
  SetWords(flyLabel.get(), deer->flyInput ? "Land" : "Fly");
  SetIcon(flyIcon.get(), deer->flyInput ? "land" : "fly");
  SetWords(runLabel.get(), deer->runBtn ? "Walk" : "Run");
  SetIcon(runIcon.get(), deer->runBtn ? "walk" : "run");
}

void DragonControls::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("dragon", dragon);
  d.Field("flyLabel", flyLabel);
  d.Field("flyIcon", flyIcon);
  d.Field("runLabel", runLabel);
  d.Field("runIcon", runIcon);
  d.Operation("ToggleRun", &DragonControls::ToggleRun);
}

void WeaponIcon::Update() {
  HeroCtrl* h = hero.get();
  if (!h) return;
  switch (h->weaponState) {
    case WeaponState::Sword: SetIcon(icon.get(), "sword"), SetWords(label.get(), "Sword"); break;
    case WeaponState::Bow: SetIcon(icon.get(), "bow"), SetWords(label.get(), "Bow"); break;
    case WeaponState::Rifle: SetIcon(icon.get(), "rifle"), SetWords(label.get(), "Rifle"); break;
    case WeaponState::Pistol: SetIcon(icon.get(), "pistol"), SetWords(label.get(), "Pistol"); break;
    case WeaponState::None: SetIcon(icon.get(), "fist"), SetWords(label.get(), "Fists"); break;
  }
}

void WeaponIcon::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("hero", hero);
  d.Field("icon", icon);
  d.Field("label", label);
}

void SwitchLabels::Update() {
  LevelManager* lm = level.get();
  if (!lm) return;
  // The flags read in opposite senses: Transformed set puts Dragon on its button, while
  // TransformedCar set puts Robot on the other.
  SetWords(dragonLabel.get(), lm->Transformed ? "Dragon" : "Robot");
  SetIcon(dragonIcon.get(), lm->Transformed ? "dragon" : "robot");
  SetWords(carLabel.get(), lm->TransformedCar ? "Robot" : "Car");
  SetIcon(carIcon.get(), lm->TransformedCar ? "robot" : "car");
}

void SwitchLabels::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("dragonLabel", dragonLabel);
  d.Field("dragonIcon", dragonIcon);
  d.Field("carLabel", carLabel);
  d.Field("carIcon", carIcon);
}

void ControlsNeedAForm::LateUpdate() {
  LevelManager* lm = level.get();
  GameObject* form = lm ? lm->PlayerMain.get() : nullptr;
  const bool ended = LevelManager::isCompleteGame;
  const bool inPlay = form && form->activeInHierarchy() && !ended;
  for (const Ref<CanvasGroup>& g : groups) {
    if (CanvasGroup* group = g.get()) {
      // With blocksRaycasts off as well, touches pass through the group instead of being swallowed
      // by buttons that do not react. Between forms the controls stay visible at 0.4 alpha.
      group->interactable = inPlay;
      group->blocksRaycasts = inPlay;
      // Gone once the level has ended: the banner says why, nothing is left to press.
      group->alpha = inPlay ? 1.0f : ended ? 0.0f : 0.4f;
    }
  }
  // These groups depend on the end of the level alone, so they keep full alpha while no form is in
  // play.
  FadeAll(goneAtEnd, ended ? 0.0f : 1.0f);
}

void ControlsNeedAForm::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("groups", groups);
  d.Field("goneAtEnd", goneAtEnd);
}

void FormHealthBar::Update() {
  LevelManager* lm = level.get();
  GameObject* form = lm ? lm->PlayerMain.get() : nullptr;
  if (form && form != form_.get()) {
    // A new form starts without a last reading. Otherwise switching from a form with 100 health to
    // one with 60 would look like a loss of 40 and set off the flash and the sound.
    form_ = form;
    last_ = -1.0f;
    SetIcon(formIcon.get(), FormIconOf(*lm, form));
  }
  if (form) {
    // Only the form object itself is searched, under either spelling of the name, so health kept
    // by something attached below it is not mistaken for the form's.
    const auto current = NumberOf(form, {"currentHealth", "CurrentHealth"}, false);
    const auto starting = NumberOf(form, {"startingHealth", "StartingHealth"}, false);
    if (current && starting && *starting > 0) {
      const float now = static_cast<float>(*current);
      fraction_ = Mathf::Clamp01(static_cast<float>(*current / *starting));
      // Only a drop of more than 0.001 counts as being hurt; healing and rounding noise do not.
      // The enemies are searched only on such a drop, and if none qualifies an earlier source
      // keeps what is left of its time.
      if (last_ >= 0.0f && now < last_ - 1e-3f) {
        flash_ = flashSeconds;
        if (AudioSource* s = hurtSound.get()) s->PlayOneShot(s->clip());
        if (GameObject* from = LikelySource(*form)) {
          source_ = from;
          sourceTime_ = hurtFromSeconds;
        }
      }
      last_ = now;
    } else {
      // Negative means the form has no health to show, which hides the bar below. With no form at
      // all the last fraction stays.
      fraction_ = -1.0f;
    }
  }
  if (Image* f = fill.get()) {
    // A form without health shows no bar at all rather than an empty one.
    if (Transform* back = f->transform()->parent()) ShowOnly(back->gameObject(), fraction_ >= 0.0f);
    // The negative mark draws as 0. The colours meet at 0.5, where both formulas give yellow; at
    // 0.75 the blend is (0.75 - 0.5) * 2 = 0.5, halfway from yellow to green.
    const float k = std::max(fraction_, 0.0f);
    f->SetFillAmount(k);
    // Green to yellow to red as it runs out.
    f->color = k > 0.5f ? Color::Lerp(Color(1.0f, 0.85f, 0.2f, 1), Color(0.3f, 0.9f, 0.35f, 1), (k - 0.5f) * 2)
                        : Color::Lerp(Color(0.95f, 0.15f, 0.1f, 1), Color(1.0f, 0.85f, 0.2f, 1), k * 2);
  }
  // Unscaled time lets the flash and the arrow fade even while the game's time is stopped.
  flash_ = std::max(0.0f, flash_ - Time::unscaledDeltaTime);
  if (Image* edge = hurtFlash.get()) edge->color.a = 0.85f * flash_ / std::max(flashSeconds, 1e-3f);
  sourceTime_ = std::max(0.0f, sourceTime_ - Time::unscaledDeltaTime);
  PointAtSource();
}

// A guess, as nothing here tells who dealt the damage: the lowest score wins, and the score is the
// distance, halved for a soldier in its Attack state. An attacker at 30 scores 15 and beats an
// idle soldier at 20. The halving also stretches the reach: with a range of 40, an attacker at 70
// scores 35 and still counts. Null when nobody scores under hurtFromRange.
GameObject* FormHealthBar::LikelySource(const GameObject& form) const {
  const Vector3 at = form.transform()->position();
  GameObject* best = nullptr;
  float bestScore = hurtFromRange;
  for (const char* tag : {"PatrolAi", "Turret", "Traffic"})
    for (GameObject* enemy : GameObject::FindGameObjectsWithTag(tag)) {
      if (!enemy->activeInHierarchy()) continue;
      // Looked for upwards too, as the tag may sit on a child of the soldier. Enemies without a
      // Patrol are judged by distance alone.
      const Patrol* soldier = enemy->GetComponentInParent<Patrol>();
      if (soldier && soldier->isDead) continue;
      float score = Vector3::Distance(at, enemy->transform()->position());
      // A soldier shooting or striking now is the likelier one.
      if (soldier && soldier->AIState == Patrol::State::Attack) score *= 0.5f;
      if (score < bestScore) {
        bestScore = score;
        best = enemy;
      }
    }
  return best;
}

void FormHealthBar::PointAtSource() {
  Image* arrow = hurtFrom.get();
  if (!arrow) return;
  GameObject* from = source_.get();
  Camera* camera = ViewCamera();
  RectTransform* rt = RectOf(arrow);
  if (!from || !camera || !rt || sourceTime_ <= 0.0f) {
    arrow->color.a = 0.0f;
    return;
  }
  // On the ground, as the camera faces: up the screen is ahead.
  const Vector3 to = camera->transform()->InverseTransformDirection(from->transform()->position() -
                                                                    camera->transform()->position());
  const Vector2 flat(to.x, to.z);
  // A source straight above or below the camera has no direction on the ground, and normalizing so
  // short a vector would give a meaningless one.
  if (flat.magnitude() < 1e-3f) {
    arrow->color.a = 0.0f;
    return;
  }
  const Vector2 dir = flat.normalized();
  rt->SetAnchoredPosition(dir * hurtFromRadius);
  // Zero degrees points up and positive turns are anticlockwise: a source to the right gives dir
  // (1, 0) and atan2(-1, 0), which is -90 degrees.
  rt->SetLocalEulerAngles(Vector3(0, 0, std::atan2(-dir.x, dir.y) * Mathf::Rad2Deg));
  // Stays at 0.9 for the first half of the time and then fades: with hurtFromSeconds at 2, 1.5 s
  // left still gives 0.9 and 0.5 s left gives 0.45.
  arrow->color.a = 0.9f * Mathf::Clamp01(sourceTime_ / std::max(hurtFromSeconds * 0.5f, 1e-3f));
}

void FormHealthBar::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("fill", fill);
  d.Field("formIcon", formIcon);
  d.Field("hurtFlash", hurtFlash);
  d.Field("hurtSound", hurtSound);
  d.Field("flashSeconds", flashSeconds);
  d.Field("hurtFrom", hurtFrom);
  d.Field("hurtFromSeconds", hurtFromSeconds);
  d.Field("hurtFromRadius", hurtFromRadius);
  d.Field("hurtFromRange", hurtFromRange);
  d.Property<float>("fraction", [this] { return fraction_; });
  d.Property<Ref<GameObject>>("hurtSource", [this] { return source_; });
}

void HitFeedback::LateUpdate() {
  const float now = Time::time;
  // The materials must be put back before the erase below, which throws away the only record of
  // them. Entries whose renderer has gone are simply dropped.
  for (Flash& f : flashes_)
    if (now >= f.until)
      if (Renderer* r = f.renderer.get()) r->sharedMaterials = f.materials;
  std::erase_if(flashes_, [now](const Flash& f) { return now >= f.until || !f.renderer; });

  // Only what is there now is kept, so a new object in an old one's slot starts afresh.
  std::map<uint64_t, Watched> seen;
  for (const std::string& tag : tags)
    for (GameObject* go : GameObject::FindGameObjectsWithTag(tag)) {
      const auto key = (static_cast<uint64_t>(go->handle().generation) << 32) | go->instanceId();
      // The behaviour that keeps an object's health is looked up once and read
      // straight after, while it lives: a crowd costs a read a soldier (its
      // entry moves over to this frame's map as it is, without a new one).
      auto known = health_.extract(key);
      // The stored member points into its owner, so it is read only while that owner lives;
      // otherwise the health is looked up afresh. An object found under a second tag was already
      // extracted, so it comes in as new, without an earlier reading, and cannot report the same
      // hit twice.
      const bool kept = !known.empty() && known.mapped().owner.get();
      Watched fresh;
      if (!kept && !HealthOf(go, fresh)) continue;
      Watched& w = kept ? known.mapped() : fresh;
      const auto h = w.member.Get().AsNumber();
      // Skipping here also forgets the object, since its entry has already left the old map; it
      // starts again without an earlier reading.
      if (!h) continue;
      const float value = static_cast<float>(*h);
      // The first reading only sets the mark to compare with, so an object that appears already
      // damaged shows no hit.
      if (w.health && value < *w.health - 1e-3f) Hit(go);
      w.health = value;
      if (kept)
        seen.insert(std::move(known));
      else
        seen.emplace(key, std::move(fresh));
    }
  health_ = std::move(seen);
}

// The first behaviour in the subtree with a numeric match is used, and within one behaviour
// "health" goes before "currentHealth". When false is returned, out is left as it was.
bool HitFeedback::HealthOf(GameObject* go, Watched& out) {
  for (Behaviour* b : go->GetComponentsInChildren<Behaviour>())
    for (const char* name : {"health", "currentHealth"}) {
      MemberFinder finder(name);
      finder.Visit(*b);
      if (const MemberRef* m = finder.member(); m && m->Get().AsNumber()) {
        out.owner = b;
        out.member = *m;
        return true;
      }
    }
  return false;
}

void HitFeedback::Hit(GameObject* target) {
  ++hitsShown;
  Vector3 at = target->transform()->position() + Vector3(0, 1.2f, 0);
  for (Renderer* r : target->GetComponentsInChildren<Renderer>()) {
    if (!r->enabled || r->kind() == RendererKind::Text) continue;
    // A renderer already flashing must not be stored again: the flash material would be saved as
    // its own and stay on for good. A hit during a flash therefore does not lengthen it.
    const bool flashing = std::any_of(flashes_.begin(), flashes_.end(), [r](const Flash& f) { return f.renderer == r; });
    if (!flashing && flashMaterial) {
      flashes_.push_back(Flash{r, r->sharedMaterials, Time::time + flashSeconds});
      for (auto& m : r->sharedMaterials) m = flashMaterial;
    }
    // The effects go to the centre of the last renderer that passes the checks; the point 1.2
    // above the object's position serves only when none does.
    at = r->bounds().center;
  }
  if (GameObject* t = sparks.get()) Instantiate(t, at, Quaternion::identity());
  if (AudioSource* s = hitSound.get()) {
    s->transform()->SetPosition(at);
    s->PlayOneShot(s->clip());
  }
}

void HitFeedback::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("tags", tags);
  d.Field("sparks", sparks);
  d.Field("hitSound", hitSound);
  d.Field("flashSeconds", flashSeconds);
  d.Field("hitsShown", hitsShown);
}

void RadarFrame::LateUpdate() {
  RadarSystem* r = radar.get();
  RectTransform* frame = RectOf(this);
  if (!r || !frame) return;
  Canvas* canvas = frame->rootCanvas();
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  Vector2 corners[4];
  frame->GetCanvasCorners(corners);
  // Corner 0 is the bottom left, 1 the top left and 2 the top right, in canvas units that scale
  // turns into pixels. On a screen 1440 pixels high at scale 2, a top left corner at (20, 700)
  // becomes left 40 and top 1440 - 1400 = 40. The width alone sets the size, so the frame should
  // be square.
  const float size = (corners[2].x - corners[0].x) * scale;
  // The GUI counts from the top-left, y down.
  const float left = corners[0].x * scale, top = static_cast<float>(Screen::height) - corners[1].y * scale;
  r->PositionAlignment = AlignmentOfRadar::None;
  r->PositionOffset = Vector2(left, top);
  r->inposition = r->PositionOffset;
  r->Size = size;
  // The marks lie where the map shows them: one pixel is as much of the world
  // as the map's view spans across the frame.
  if (Minimap* view = minimap.get(); view && size > 0) {
    // viewSize is half of what the map spans. With viewSize 50 and a frame of 200 pixels, a pixel
    // is 0.5 world units and Distance is 75 / 0.5 = 150 pixels, one and a half times half the
    // frame, which reaches past its corners.
    r->Scale = 2.0f * view->viewSize / size;
    r->Distance = view->viewSize * 1.5f / r->Scale;
    if (RawImage* image = map.get(); image && image->texture != view->view()) image->texture = view->view();
  }
  LevelManager* lm = level.get();
  if (GameObject* form = lm ? lm->PlayerMain.get() : nullptr) {
    r->Player = form;
    // Only the heading is taken over, so a form that pitches or rolls does not tilt the radar.
    r->transform()->SetRotation(Quaternion::Euler(0, form->transform()->eulerAngles().y, 0));
  }
  // A HUD faded to nothing or any open dialog turns the radar off. With no hud set, the dialogs
  // and this object's own active state decide.
  bool show = !hud || GroupStateOf(hud.get()).alpha > 0.0f;
  for (const Ref<GameObject>& dialog : dialogs)
    if (dialog && dialog->activeInHierarchy()) show = false;
  r->Show = show && gameObject()->activeInHierarchy();
}

void RadarFrame::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("radar", radar);
  d.Field("minimap", minimap);
  d.Field("map", map);
  d.Field("hud", hud);
  d.Field("dialogs", dialogs);
}

void ObjectiveArrow::LateUpdate() {
  RectTransform* rt = RectOf(this);
  Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
  GameObject* spot = GameObject::FindWithTag("Spot");
  Camera* camera = ViewCamera();
  LevelManager* lm = level.get();
  GameObject* form = lm ? lm->PlayerMain.get() : nullptr;
  Image* image = arrow.get();
  // Hidden through alpha and empty text rather than by deactivating the object, so that this
  // method keeps running and can bring the arrow back once a spot exists.
  if (!rt || !canvas || !spot || !camera || !image) {
    if (image) image->color.a = 0;
    if (Text* t = distance.get()) t->text.clear();
    return;
  }
  image->color.a = 1;
  // On a frame inside the screen's edges, clear of the top bar, the radar and
  // the switches, in the direction of the spot from the middle of the view:
  // up when it lies ahead, down when it lies behind.
  const float scale = canvas->scaleFactor();
  const Vector2 size(static_cast<float>(Screen::width) / scale, static_cast<float>(Screen::height) / scale);
  const Vector2 centre = size * 0.5f;
  Vector2 p;
  const bool ahead = ScreenPoint(camera, spot->transform()->position() + Vector3(0, 2.5f, 0), p);
  Vector2 dir = p / scale - centre;
  // Projection mirrors a point behind the camera through the middle of the view, so the direction
  // is turned round.
  if (!ahead) dir = Vector2(-dir.x, -dir.y);
  if (dir.magnitude() < 1e-3f) dir = Vector2(0, 1);
  // kx and ky tell how many times dir fits before the side and the top or bottom edge; the smaller
  // is the edge met first. edgeInset holds the side, top and bottom margins in x, y and z. On 1280
  // x 720 with insets 100, 120 and 60, dir (200, 100) gives kx 2.7 and ky 2.4, so the arrow lands
  // at (1120, 600).
  const float kx = (centre.x - edgeInset.x) / std::max(std::fabs(dir.x), 1e-3f);
  const float ky = (dir.y > 0 ? size.y - edgeInset.y - centre.y : centre.y - edgeInset.z) / std::max(std::fabs(dir.y), 1e-3f);
  Vector2 at = centre + dir * std::min(kx, ky);
  // Low down the controls stand at both sides: there it keeps to the middle third.
  if (at.y < controlsHeight && std::fabs(at.x - centre.x) > size.x / 6) {
    const float kMiddle = (size.x / 6) / std::max(std::fabs(dir.x), 1e-3f);
    at = centre + dir * std::min({kx, ky, kMiddle});
  }
  // The position is counted from the bottom left of the canvas, so the arrow has to be anchored
  // there.
  rt->SetAnchoredPosition(at);
  rt->SetLocalEulerAngles(Vector3(0, 0, std::atan2(-dir.x, dir.y) * Mathf::Rad2Deg));
  if (Text* t = distance.get()) {
    // The number stays upright under a turning arrow, on its inner side.
    if (RectTransform* label = RectOf(t)) label->SetRotation(Quaternion::identity());
    const float metres = form ? Vector3::Distance(form->transform()->position(), spot->transform()->position()) : 0.0f;
    char words[24];
    std::snprintf(words, sizeof words, "%.0f m", metres);
    t->text = words;
  }
}

void ObjectiveArrow::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("distance", distance);
  d.Field("arrow", arrow);
  d.Field("edgeInset", edgeInset);
}

// Stops the meshes from drawing in the world; OnGUI goes on reading their text, place and colour
// to draw them on the screen.
void ScreenLabel::Start() {
  for (TextMesh* mesh : GetComponentsInChildren<TextMesh>()) mesh->enabled = false;
}

void ScreenLabel::OnGUI() {
  Camera* camera = ViewCamera();
  if (!camera) return;
  for (TextMesh* mesh : GetComponentsInChildren<TextMesh>()) {
    Vector2 p;
    if (mesh->text.empty() || !ScreenPoint(camera, mesh->transform()->position(), p)) continue;
    // Sized for a screen 720 pixels high: a fontSize of 20 becomes 40 at 1440.
    const float size = fontSize * static_cast<float>(Screen::height) / 720.0f;
    const float y = static_cast<float>(Screen::height) - p.y;
    GUI::fontSize = size;
    GUI::alignment = TextAnchor::MiddleCenter;
    // The dark copy, 2 pixels right and down, has to be drawn first so that the coloured words lie
    // over it.
    GUI::color = Color(0, 0, 0, mesh->color.a * 0.7f);
    GUI::Label(Rect(p.x - size * 4 + 2, y - size + 2, size * 8, size * 2), mesh->text);
    GUI::color = mesh->color;
    GUI::Label(Rect(p.x - size * 4, y - size, size * 8, size * 2), mesh->text);
  }
}

void ScreenLabel::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("fontSize", fontSize);
}

void Bob::Start() {
  if (RectTransform* rt = RectOf(this)) rest_ = rt->anchoredPosition();
}

void Bob::Update() {
  // Worked out from the remembered rest place each time, so the offset never adds up. It swings
  // between 0 and height above that place, rate times a second, and goes on while the game's time
  // is stopped.
  if (RectTransform* rt = RectOf(this))
    rt->SetAnchoredPosition(rest_ + Vector2(0, height * (0.5f + 0.5f * std::sin(Time::unscaledTime * rate * 6.2831853f))));
}

void Bob::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("height", height);
  d.Field("rate", rate);
}

void EndOfLevelView::LateUpdate() {
  if (!started_ && LevelManager::isCompleteGame) Begin();
  if (!started_) return;
  bool dialogUp = false;
  for (const Ref<GameObject>& dialog : dialogs) dialogUp = dialogUp || (dialog && dialog->activeInHierarchy());
  // The banner gives way for good once a dialog is up, as only Begin shows it and that runs once.
  if (dialogUp) ShowOnly(banner.get(), false);
  if (Camera* c = orbitCamera.get()) {
    angle_ += orbitDegreesPerSecond * Time::deltaTime;
    const Vector3 target = centre_ + Vector3(0, 1.2f, 0);
    Vector3 offset = Quaternion::Euler(0, angle_, 0) * Vector3(0, orbitHeight, -orbitRadius);
    // Pulled in before a wall, never through it.
    RaycastHit hit;
    // The ray runs from the target outwards. With a length of 8 and a wall at 5, the factor is (5
    // - 0.4) / 8 = 0.575, which puts the camera 4.6 from the target. The factor never goes under
    // 0.15, so the camera does not collapse onto the target.
    const float length = offset.magnitude();
    if (Physics::Raycast(target, offset / length, hit, length, blockingLayers, QueryTriggerInteraction::Ignore))
      offset = offset * std::max(0.15f, (hit.distance - 0.4f) / length);
    c->transform()->SetPosition(target + offset);
    c->transform()->LookAt(target);
  }
}

void EndOfLevelView::Begin() {
  started_ = true;
  LevelManager* lm = level.get();
  const GameManager& session = GameManager::Instance();
  const bool lost = session.GameStatus == "Loose";
  // The clock loses a level on the tick that brings it to 0; a clock below 0
  // is none (the free world).
  const bool clock = lm && lm->LevelTime >= 0.0f;
  const char* why = lost ? (clock && lm->LevelTime == 0.0f ? "Time Up" : "Destroyed") : "Level Complete";
  if (Text* t = bannerText.get()) {
    t->text = why;
    t->color = lost ? Color(1.0f, 0.35f, 0.25f, 1) : Color(1.0f, 0.88f, 0.3f, 1);
  }
  ShowOnly(banner.get(), true);

  if (lm) {
    GameObject* form = lm->PlayerMain.get();
    // The orbit keeps this point even if the form moves or disappears later. Without a form it is
    // the world's origin.
    centre_ = form ? form->transform()->position() : Vector3();
    if (GameObject* win = lm->WinObject.get()) win->transform()->SetPosition(centre_);
    const bool numbered = session.mode == 1 || session.mode == 3;
    // Whole seconds, cut rather than rounded, so 12.9 shows as 12; a negative clock becomes 0 here
    // and its line is left out below.
    const auto seconds = static_cast<int32_t>(std::max(0.0f, std::trunc(lm->LevelTime)));
    std::string lines = "Score  " + std::to_string(lm->Score);
    if (numbered) lines += " / " + std::to_string(lm->ScoreToWin);
    if (clock) lines += "\nTime left  " + FormatClock(seconds);
    lines += "\nCoins  " + (lm->TotalMoney ? lm->TotalMoney->text : std::string("0"));
    for (const Ref<Text>& t : dialogTexts)
      if (t) t->text = lines;
  }
  if (Camera* c = orbitCamera.get()) {
    // Starting behind where the player was looking.
    if (Camera* view = ViewCamera()) {
      // Must be read before the orbit camera is switched on, or ViewCamera could return that one.
      // The angle undoes the orbit's own formula: a view straight behind the centre, at (0, -5) in
      // x and z, gives atan2(0, 5) = 0, where the orbit offset is also straight back.
      const Vector3 back = view->transform()->position() - centre_;
      angle_ = std::atan2(-back.x, -back.z) * Mathf::Rad2Deg;
    }
    c->gameObject()->SetActive(true);
    c->SetEnabled(true);
  }
}

void EndOfLevelView::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("level", level);
  d.Field("banner", banner);
  d.Field("bannerText", bannerText);
  d.Field("orbitCamera", orbitCamera);
  d.Field("dialogTexts", dialogTexts);
  d.Field("dialogs", dialogs);
  d.Field("orbitRadius", orbitRadius);
  d.Field("orbitHeight", orbitHeight);
  d.Property<bool>("started", [this] { return started_; });
}

// The line is built once on a child object and stays off until LateUpdate finds the particle
// system playing.
void LaserBeam::Awake() {
  GameObject* go = GameObject::Create("Beam", transform());
  LineRenderer* line = go->AddComponent<LineRenderer>();
  auto glow = Material::Create("LaserBeam", "Unlit");
  glow->color = color;
  line->SetSharedMaterial(glow);
  line->castShadows = false;
  line->receiveShadows = false;
  line->startColor = line->endColor = color;
  line->SetPositionCount(2);
  line->enabled = false;
  line_ = line;
}

void LaserBeam::LateUpdate() {
  LineRenderer* line = line_.get();
  auto* laser = GetComponent<ParticleSystem>();
  if (!line) return;
  line->enabled = laser && laser->isPlaying();
  if (!line->enabled) return;
  const Vector3 from = transform()->position();
  const Vector3 ahead = transform()->forward();
  RaycastHit hit;
  // The beam ends at the first thing it meets, or at full range when it meets nothing; triggers do
  // not stop it.
  const float length = Physics::Raycast(from, ahead, hit, range, blockingLayers, QueryTriggerInteraction::Ignore)
                           ? hit.distance
                           : range;
  line->SetPosition(0, from);
  line->SetPosition(1, from + ahead * length);
  // Swings between 0.7 and 1.0 about 14 times a second (90 / 6.28), and the far end is kept at 60
  // percent of the near width.
  const float flicker = 0.85f + 0.15f * std::sin(Time::time * 90.0f);
  line->startWidth = width * flicker;
  line->endWidth = width * 0.6f * flicker;
}

void LaserBeam::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("range", range);
  d.Field("width", width);
  d.Field("color", color);
  d.Field("blockingLayers", blockingLayers);
}

void FireInputFlash::Update() {
  const bool held = Input::GetButton("Fire");
  // Acts only when the button changes, so FireStart and FireEnd are each called once per press
  // rather than every frame.
  if (held == on_) return;
  on_ = held;
  if (GunFire* g = gun.get()) held ? g->FireStart() : g->FireEnd();
}

// Update no longer runs once this is disabled and would miss the release, so the fire is ended
// here. Clearing on_ lets a button still held start it again when this is enabled.
void FireInputFlash::OnDisable() {
  if (on_)
    if (GunFire* g = gun.get()) g->FireEnd();
  on_ = false;
}

void FireInputFlash::Describe(Describer& d) {
  Behaviour::Describe(d);
  d.Field("gun", gun);
}

}  // namespace ironshift
