/*
 * Builds the gameplay overlay as one tree under a canvas and returns a Hud holding pointers to the
 * parts that have to be shown, moved or filled in later. BuildHud makes the canvas and the HUD
 * root, then calls a builder for each area. Builders hang their objects on parents stored in the
 * Hud by earlier steps, so RobotControls must exist before the robot, dragon, power and mech
 * buttons, and the robot's buttons before the tutorial lines. Creation order also sets what lies
 * on top. Controls either feed a named input or carry a press component for other code to hook.
 */
#include "content/hud/hud.h"

#include <string>

#include "content/assets/asset_library.h"
#include "content/frontend/front_style.h"
#include "content/hud/icons.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/touch_controls.h"

namespace ironshift {
namespace {

// Kept clear of the screen's edges (rounded corners, notches).
constexpr float kMargin = 24.0f;
// The radar, the hints, the switch buttons and the look pad are placed from this height, so
// changing it moves them with the bar.
constexpr float kTopBar = 64.0f;

// Anchors are fractions of the parent with y pointing up, so offsets from the right or top edge
// are negative.
const Vector2 kBottomLeft{0, 0};
const Vector2 kBottomRight{1, 0};
const Vector2 kTopLeft{0, 1};
const Vector2 kTopRight{1, 1};
const Vector2 kTop{0.5f, 1};
const Vector2 kMiddle{0.5f, 0.5f};

const Color kPanel{0.04f, 0.06f, 0.10f, 0.88f};
const Color kHintPanel{0.04f, 0.06f, 0.10f, 0.7f};
const Color kFireRed{0.82f, 0.18f, 0.14f, 0.88f};
const Color kJumpGreen{0.18f, 0.62f, 0.28f, 0.88f};
const Color kStrikeGold{0.80f, 0.58f, 0.10f, 0.88f};
const Color kDrawSteel{0.30f, 0.38f, 0.52f, 0.88f};
const Color kMoveBlue{0.16f, 0.42f, 0.72f, 0.88f};
const Color kFlyTeal{0.10f, 0.55f, 0.62f, 0.88f};
const Color kWeaponBlue{0.20f, 0.30f, 0.70f, 0.88f};
const Color kPowerPurple{0.50f, 0.22f, 0.66f, 0.88f};
const Color kSwitchCyan{0.08f, 0.52f, 0.78f, 0.92f};
const Color kWaterBlue{0.12f, 0.46f, 0.86f, 0.88f};
const Color kDragonRed{0.66f, 0.16f, 0.16f, 0.88f};
const Color kCarAmber{0.78f, 0.46f, 0.06f, 0.88f};
const Color kGrey{0.22f, 0.24f, 0.28f, 0.88f};

// The cast is unchecked: pass only objects whose transform is a RectTransform. RadarView, made
// with a plain Create, is not known to be one.
RectTransform* RectOf(GameObject* go) { return static_cast<RectTransform*>(go->transform()); }

// Without a texture the image has no sprite and serves as a flat panel of its colour. Touches pass
// through unless hit is set, so decoration does not block the controls beneath it.
Image* Picture(GameObject* go, const std::shared_ptr<Texture2D>& texture, Color color, bool hit = false) {
  Image* image = go->AddComponent<Image>();
  if (texture) image->sprite = Sprite::Create(texture);
  image->color = color;
  image->raycastTarget = hit;
  return image;
}

// A round button of diameter d: the disc takes the touches; the icon sits a
// little high and the word under it, both inside the disc.
HudButton Round(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos, float d, Color color,
                const char* icon, const std::string& label) {
  HudButton b;
  b.object = front::At(name, parent, anchor, pos, {d, d});
  Picture(b.object, AssetLibrary::FindTexture("ui_round"), color, true);
  // Sizes scale with the disc: for d = 100 the icon is 46 square and 10 above the middle, and the
  // word's box is 90 by 24, centred 26 below it.
  GameObject* picture = front::At("Icon", b.object, kMiddle, {0, d * 0.1f}, {d * 0.46f, d * 0.46f});
  b.icon = Picture(picture, HudIcon(icon), Color::white());
  GameObject* word = front::At("Label", b.object, kMiddle, {0, -d * 0.26f}, {d * 0.9f, d * 0.24f});
  // Adding 0.5 before the cut to int rounds to the nearest size: a disc of 80 gives 13.6, so 14.
  b.label = front::AddText(word, label, static_cast<int>(d * 0.17f + 0.5f));
  return b;
}

HudButton Touch(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos, float d, Color color,
                const char* icon, const std::string& label, const char* input, const char* alsoInput = nullptr) {
  HudButton b = Round(name, parent, anchor, pos, d, color, icon, label);
  auto* touch = b.object->AddComponent<TouchButton>();
  // The input name is the button's only link to what it does, and groups share names: Fire and
  // Cannons both feed "Fire", Strike and Missiles both feed "Fire1".
  touch->buttonName = input;
  if (alsoInput) touch->alsoButtonName = alsoInput;
  return b;
}

// A round button that a press of kind P (a Button's click, a HoldButton's hold) drives.
template <class P>
HudButton Pressed(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos, float d, Color color,
                  const char* icon, const std::string& label) {
  HudButton b = Round(name, parent, anchor, pos, d, color, icon, label);
  // Round has to run first, because the press component takes the disc's Image as its graphic.
  b.object->AddComponent<P>()->targetGraphic = b.object->GetComponent<Image>();
  return b;
}
// These are function pointers, which carry no default arguments, so every call passes a label,
// even an empty one.
constexpr auto Click = Pressed<Button>;
constexpr auto Hold = Pressed<HoldButton>;

// A dialog over the whole screen, hidden until the level manager shows it.
HudDialog Dialog(GameObject* canvas, const std::string& name, const std::string& title,
                 std::initializer_list<std::pair<const char*, const char*>> buttons, float firstButtonY = -40) {
  HudDialog d;
  d.object = front::Fill(name, canvas);
  // The backdrop fills the screen and takes touches, so the controls beneath a shown dialog are
  // not pressed through it.
  Picture(d.object, nullptr, kPanel, true);
  d.title = front::AddText(front::At("Title", d.object, kMiddle, {0, 190}, {1000, 80}), title, 52, TextAnchor::MiddleCenter,
                  Color(1.0f, 0.86f, 0.3f, 1));
  d.body = front::AddText(front::At("Body", d.object, kMiddle, {0, 95}, {1000, 150}), "", 30);
  float y = firstButtonY;
  for (const auto& [object, caption] : buttons) {
    // Buttons are stored in the order listed, so reordering a dialog's list changes which index
    // means which button. With an 84 step and a height of 68 they stand 16 apart: the pause menu's
    // sit at 60, -24 and -108.
    d.buttons.push_back(front::MakeButton(d.object, object, caption, kMiddle, {0, y}, {320, 68}));
    y -= 84;
  }
  d.object->SetActive(false);
  return d;
}

void BuildTopBar(Hud& h) {
  GameObject* bar = front::At("TopBar", h.hud, kTop, {0, -kTopBar / 2}, {0, kTopBar});
  // Anchors across the full width turn the size into an addition to that span, so the width of 0
  // above means as wide as the HUD.
  RectOf(bar)->SetAnchors({0, 1}, {1, 1});
  Picture(bar, nullptr, Color(0.03f, 0.05f, 0.08f, 0.55f));

  // Positions give an element's centre, hence the margin plus half the width: 24 + 150 puts the
  // left edge of this 300-wide group at 24.
  h.health = front::At("Health", bar, {0, 0.5f}, {kMargin + 150, 0}, {300, 44});
  h.healthIcon = Picture(front::At("FormIcon", h.health, {0, 0.5f}, {22, 0}, {44, 44}), HudIcon("robot"), Color::white());
  GameObject* back = front::At("Back", h.health, {0, 0.5f}, {56 + 120, 0}, {240, 22});
  Picture(back, AssetLibrary::FindTexture("ui_panel"), Color(0, 0, 0, 0.6f));
  // Stretched over its parent and 6 smaller each way, leaving a rim of 3 all round: 234 by 16
  // inside 240 by 22.
  GameObject* fill = front::At("Fill", back, kMiddle, {0, 0}, {-6, -6});
  RectOf(fill)->SetAnchors({0, 0}, {1, 1});
  h.healthFill = Picture(fill, nullptr, Color(0.3f, 0.9f, 0.35f, 1));
  // A horizontal fill lets the bar shorten by its fill amount while its rectangle stays as it is.
  h.healthFill->type = ImageType::Filled;
  h.healthFill->fillMethod = FillMethod::Horizontal;
  h.healthFill->fillOrigin = 0;

  // Centred at 454 and 220 wide, so it starts at 344, 20 past the end of the health group at 324.
  h.score = front::AddText(front::At("ScoreText", bar, {0, 0.5f}, {kMargin + 320 + 110, 0}, {220, 56}), "0", 30,
                  TextAnchor::MiddleLeft);
  h.clock = front::AddText(front::At("ClockText", bar, kMiddle, {0, 0}, {200, 56}), "00:00", 42);
  // The 80 leaves room for the pause button, which spans 24 to 80 from the right edge; the coins
  // end at 104.
  GameObject* coins = front::At("Coins", bar, {1, 0.5f}, {-(kMargin + 80 + 110), 0}, {220, 56});
  Picture(front::At("CoinIcon", coins, {0, 0.5f}, {20, 0}, {36, 36}), HudIcon("coin"), Color(1.0f, 0.82f, 0.2f, 1));
  h.coins = front::AddText(front::At("CoinsText", coins, {0, 0.5f}, {48 + 80, 0}, {160, 56}), "0", 30, TextAnchor::MiddleLeft);

  h.pause = Click("PauseButton", h.hud, kTopRight, {-(kMargin + 28), -kTopBar / 2}, 56, kGrey, "pause", "");
  // Two bars read as pause at this size without a word.
  RectOf(h.pause.icon->gameObject())->SetAnchoredPosition({0, 0});
  RectOf(h.pause.icon->gameObject())->SetSizeDelta({30, 30});
}

void BuildRadar(Hud& h) {
  constexpr float kSize = 190.0f;
  // The centre is 175 below the top edge, so the ring begins at 80, 16 under the bar.
  h.radar = front::At("Radar", h.hud, kTopLeft, {kMargin + kSize / 2, -(kTopBar + 16 + kSize / 2)}, {kSize, kSize});
  // The map fills the ring's inside; the radar's marks and sweep are drawn over both.
  GameObject* map = front::At("Map", h.radar, kMiddle, {0, 0}, {kSize - 8, kSize - 8});
  h.radarMap = map->AddComponent<RawImage>();
  h.radarMap->round = true;
  h.radarMap->raycastTarget = false;
  h.radarMap->color = Color(0.85f, 0.9f, 0.85f, 0.92f);
  Picture(front::At("Ring", h.radar, kMiddle, {0, 0}, {kSize, kSize}), HudIcon("ring"), Color(0.75f, 0.95f, 0.8f, 1));
  // The radar itself draws in the GUI pass; its object turns with the player.
  GameObject* view = GameObject::Create("RadarView", h.radar->transform());
  h.radarView = view->AddComponent<RadarSystem>();
  // The tags and the marks below run in parallel, with a tag's mark at the same index, so add to
  // or reorder both lists together.
  h.radarView->EnemyTag = {"PatrolAi", "Traffic", "Turret", "Fire"};
  h.radarView->Navtexture = {HudIcon("mark_soldier"), HudIcon("mark_traffic"), HudIcon("mark_turret"),
                             HudIcon("mark_fire")};
  h.radarView->NavCompass = HudIcon("compass");
  h.radarView->radarRotate = HudIcon("sweep");
  h.radarView->PositionAlignment = AlignmentOfRadar::None;

  // Anchored at the bottom-left corner, so a position given to it counts from there. The distance
  // text is its child and moves and hides with it.
  h.objectiveArrow = front::At("ObjectiveArrow", h.hud, {0, 0}, {0, 0}, {56, 56});
  Picture(h.objectiveArrow, HudIcon("arrow"), Color(0.35f, 1.0f, 0.45f, 1));
  h.objectiveDistance = front::AddText(front::At("Distance", h.objectiveArrow, kMiddle, {0, -44}, {140, 34}), "", 24);
  h.objectiveArrow->SetActive(false);
}

void BuildRobotButtons(Hud& h) {
  h.robotButtons = front::Fill("RobotButtons", h.robotControls);
  h.fire = Touch("Fire", h.robotButtons, kBottomRight, {-125, 125}, 150, kFireRed, "fire", "Fire", "Fire");
  h.jump = Touch("Jump", h.robotButtons, kBottomRight, {-305, 125}, 100, kJumpGreen, "jump", "Jump", "Jump");
  // OnFoot and InFlight are alternatives within the robot's buttons, while Fire and Jump sit
  // outside both and stay through a change between them.
  h.robotOnFoot = front::Fill("OnFoot", h.robotButtons);
  h.strike = Touch("Strike", h.robotOnFoot, kBottomRight, {-252, 252}, 100, kStrikeGold, "strike", "Strike", "Fire1",
                   "Melee Attack");
  h.draw = Touch("Draw", h.robotOnFoot, kBottomRight, {-125, 305}, 100, kDrawSteel, "sword", "Sword", "c");
  // A group on the icon alone lets the sword picture fade while the disc and its word stay as they
  // are.
  h.gunIcon = h.draw.icon->gameObject()->AddComponent<CanvasGroup>();
  h.runWalk = Click("RunWalk", h.robotOnFoot, kBottomRight, {-375, 245}, 80, kMoveBlue, "run", "Run");
  h.fly = Click("Fly", h.robotOnFoot, kBottomRight, {-66, 400}, 84, kFlyTeal, "fly", "Fly");
  // Over the run button, shown only beside a helicopter the robot can take.
  h.board = Click("Board", h.robotOnFoot, kBottomRight, {-382, 372}, 84, kFlyTeal, "board", "Board");
  h.board.object->SetActive(false);
  h.robotInFlight = front::Fill("InFlight", h.robotButtons);
  // In the same spot and size as Fly, so one takes the other's place when the groups are swapped.
  h.land = Click("Land", h.robotInFlight, kBottomRight, {-66, 400}, 84, kFlyTeal, "land", "Land");
  h.robotInFlight->SetActive(false);
}

void BuildDragonButtons(Hud& h) {
  // Four of these take the places of Fire, Jump, Strike and Draw, so the robot's buttons have to
  // be hidden while this group is shown.
  h.dragonButtons = front::Fill("DragonButtons", h.robotControls);
  h.dragonFly = Click("FlyLand", h.dragonButtons, kBottomRight, {-125, 125}, 150, kFlyTeal, "fly", "Fly");
  h.water = Hold("Water", h.dragonButtons, kBottomRight, {-305, 125}, 100, kWaterBlue, "water", "Water");
  h.bite = Click("Bite", h.dragonButtons, kBottomRight, {-252, 252}, 100, kDragonRed, "bite", "Bite");
  h.claw = Click("Claw", h.dragonButtons, kBottomRight, {-125, 305}, 100, kDragonRed, "claw", "Claw");
  h.dragonRun = Click("Run", h.dragonButtons, kBottomRight, {-280, 400}, 84, kMoveBlue, "run", "Run");
  h.dragonButtons->SetActive(false);
}

void BuildPowerButtons(Hud& h) {
  h.powerButtons = front::Fill("PowerButtons", h.robotControls);
  // At the same place as the dragon's Run button, so showing both groups at once would stack the
  // two.
  h.missile = Click("Missile", h.powerButtons, kBottomRight, {-280, 400}, 84, kWeaponBlue, "missile", "Missile");
  h.laser = Hold("Laser", h.powerButtons, kBottomRight, {-175, 400}, 84, kWeaponBlue, "laser", "Laser");
  // The three power moves together above the stick: a move holds the stick anyway.
  GameObject* moves = front::Fill("PowerMoveButtons", h.powerButtons);
  const char* icons[3] = {"power_jump", "power_stand", "power_spin"};
  const char* words[3] = {"Leap", "Quake", "Spin"};
  // Icons and words are matched by index. The discs stand at x = 70, 162 and 254, 14 apart, and
  // their lower edge at 301 clears the stick's top at 280.
  for (int i = 0; i < 3; ++i)
    h.powers[i] = Click("Power" + std::to_string(i + 1), moves, kBottomLeft, {70.0f + 92.0f * static_cast<float>(i), 340},
                        78, kPowerPurple, icons[i], words[i]);
}

void BuildMechButtons(Hud& h) {
  // These reuse the places of the robot's own buttons and mostly their input names too, so this
  // group stands in for that one and is not shown beside it.
  h.mechButtons = front::Fill("MechButtons", h.robotControls);
  h.cannons = Touch("Cannons", h.mechButtons, kBottomRight, {-125, 125}, 150, kFireRed, "fire", "Cannons", "Fire");
  h.hop = Touch("Hop", h.mechButtons, kBottomRight, {-305, 125}, 100, kJumpGreen, "jump", "Hop", "Jump");
  h.missiles = Touch("Missiles", h.mechButtons, kBottomRight, {-252, 252}, 100, kWeaponBlue, "missile", "Missiles", "Fire1");
  h.stomp = Touch("Stomp", h.mechButtons, kBottomRight, {-125, 305}, 100, kStrikeGold, "power_stand", "Stomp",
                  "Melee Attack");
  h.march = Touch("March", h.mechButtons, kBottomRight, {-375, 245}, 80, kMoveBlue, "run", "March", "Run");
  h.mechButtons->SetActive(false);
}

void BuildCarControls(Hud& h) {
  // Hung on the HUD rather than on RobotControls, so hiding the robot's controls leaves the car's
  // free to show.
  h.carControls = front::Fill("CarControls", h.hud);
  h.steerLeft = Hold("SteerLeft", h.carControls, kBottomLeft, {kMargin + 70, 130}, 130, kGrey, "left", "Left");
  h.steerRight = Hold("SteerRight", h.carControls, kBottomLeft, {kMargin + 220, 130}, 130, kGrey, "right", "Right");
  h.gas = Hold("Gas", h.carControls, kBottomRight, {-125, 125}, 150, kJumpGreen, "gas", "Gas");
  h.brake = Hold("Brake", h.carControls, kBottomRight, {-305, 125}, 100, kFireRed, "brake", "Brake");
  h.carControls->SetActive(false);
  // A group of its own, so the car's gun can be offered or withheld without touching the driving
  // controls.
  h.carShooting = front::Fill("CarShooting", h.hud);
  h.carFire = Hold("CarFire", h.carShooting, kBottomRight, {-252, 252}, 100, kCarAmber, "fire", "Fire");
  h.carShooting->SetActive(false);
}

// A line near the top with a hand over the button it names; the line and the
// hand show and hide together. Its panel is its own when asked (the
// tutorial's lines share one).
GameObject* TutorialMessage(GameObject* parent, const std::string& name, const std::string& text, Vector2 buttonAt,
                            float buttonSize, bool ownPanel = false) {
  // Fills its parent, so the pointer's bottom-right anchor means the same corner as the button's.
  // The caller must repeat that button's position and size here.
  GameObject* message = front::Fill(name, parent);
  if (ownPanel) Picture(front::At("Panel", message, kTop, {0, -(kTopBar + 52)}, {760, 72}), nullptr, kHintPanel);
  front::AddText(front::At("Text", message, kTop, {0, -(kTopBar + 52)}, {700, 60}), text, 32, TextAnchor::MiddleCenter,
        Color(1.0f, 0.92f, 0.4f, 1));
  // Placed above the disc: for Fire, 125 + 75 + 22 puts the centre at 222, so the hand's lower
  // edge at 194 just overlaps the disc's top at 200.
  Picture(front::At("Pointer", message, kBottomRight, buttonAt + Vector2(0, buttonSize / 2 + 22), {56, 56}),
          HudIcon("pointer"), Color(1.0f, 0.92f, 0.4f, 1));
  message->SetActive(false);
  return message;
}

GameObject* Hint(Hud& h, const char* name, const std::string& text) {
  // Its top is 152 below the screen's edge, exactly where the tutorial panel ends, so a hint and a
  // tutorial line can show together.
  GameObject* go = front::At(name, h.hud, kTop, {0, -(kTopBar + 120)}, {700, 64});
  front::AddText(go, text, 38, TextAnchor::MiddleCenter, Color(1.0f, 0.9f, 0.2f, 1));
  go->SetActive(false);
  return go;
}

}  // namespace

// Lists the full-screen dialogs; the end banner is not one of them. A dialog added to BuildHud has
// to be added here as well.
std::vector<GameObject*> Hud::dialogs() const {
  return {pauseMenu.object, instruction.object, levelComplete.object, finalComplete.object, levelFailed.object,
          loading.object};
}

Hud BuildHud() {
  Hud h;
  h.canvas = GameObject::CreateWith<RectTransform>("Canvas");
  h.canvas->layer = 5;
  auto* canvas = h.canvas->AddComponent<Canvas>();
  // The sizes and offsets used by the builders are in units of this reference size, not in screen
  // pixels.
  canvas->referenceResolution = {1280, 720};
  canvas->screenMatchMode = ScreenMatchMode::Expand;

  h.hud = front::Fill("HUD", h.canvas);
  h.hudGroup = h.hud->AddComponent<CanvasGroup>();
  // Under everything else of the HUD: an effect on the view, not a control.
  h.hurtFlash = Picture(front::Fill("HurtFlash", h.hud), HudIcon("vignette"), Color(0.9f, 0.05f, 0.02f, 0));
  // Round the middle, pointing the way a hurt came from.
  h.hurtFrom = Picture(front::At("HurtFrom", h.hud, kMiddle, {0, 0}, {64, 64}), HudIcon("arrow"), Color(1.0f, 0.2f, 0.12f, 0));

  h.crossHair = front::At("CrossHair", h.hud, kMiddle, {0, 0}, {52, 52});
  Picture(h.crossHair, HudIcon("crosshair"), Color(1, 1, 1, 0.85f));
  h.aimMarker = front::At("AimMarker", h.hud, {0, 0}, {0, 0}, {72, 72});
  // Only the image is switched off and the object stays active, so showing the marker means
  // enabling its Image, not activating the object.
  Picture(h.aimMarker, HudIcon("crosshair"), Color(1.0f, 0.25f, 0.2f, 0.9f))->SetEnabled(false);

  BuildTopBar(h);
  BuildRadar(h);

  h.robotControls = front::Fill("RobotControls", h.hud);
  // First, so every button lies over it: a finger anywhere else on the right half looks around.
  h.lookPad = front::At("LookPad", h.robotControls, {0.75f, 0.5f}, {0, -kTopBar / 2}, {0, -kTopBar});
  // Now spans the right half. The height of -64 and the shift of -32 trim just the top: on a
  // canvas 720 tall the pad runs from 0 to 656 and stops at the bar.
  RectOf(h.lookPad)->SetAnchors({0.5f, 0}, {1, 1});
  // Clear yet still a touch target; this unseen image is what catches the finger for the pad.
  Picture(h.lookPad, nullptr, Color(1, 1, 1, 0), true);
  auto* pad = h.lookPad->AddComponent<TouchPad>();
  pad->horizontalAxis = "Mouse X";
  pad->verticalAxis = "Mouse Y";
  h.joystick = front::At("Joystick", h.robotControls, kBottomLeft, {kMargin + 136, kMargin + 136}, {240, 240});
  Picture(h.joystick, AssetLibrary::FindTexture("ui_round"), Color(1, 1, 1, 0.28f), true);
  GameObject* knob = front::At("Knob", h.joystick, kMiddle, {0, 0}, {104, 104});
  Picture(knob, AssetLibrary::FindTexture("ui_round"), Color(1, 1, 1, 0.7f));
  auto* stick = h.joystick->AddComponent<TouchJoystick>();
  stick->horizontalAxis = "Horizontal";
  stick->verticalAxis = "Vertical";
  stick->radius = 90.0f;
  stick->knob = Ref<RectTransform>(RectOf(knob));
  BuildRobotButtons(h);
  BuildDragonButtons(h);
  BuildPowerButtons(h);
  BuildMechButtons(h);
  BuildCarControls(h);

  h.switches = front::Fill("SwitchButtons", h.hud);
  // The left one of the pair: it spans 136 to 232 from the right edge and the car's button 26 to
  // 122, leaving 14 between them.
  h.toDragon = Click("ToDragon", h.switches, kTopRight, {-(kMargin + 48 + 112), -(kTopBar + 96)}, 96, kSwitchCyan,
                     "dragon", "Dragon");
  h.toCar = Click("ToCar", h.switches, kTopRight, {-(kMargin + 50), -(kTopBar + 96)}, 96, kSwitchCyan, "car", "Car");

  // With the robot's buttons they name: each line hides with its button.
  h.tutorialPanel = front::At("TutorialPanel", h.robotButtons, kTop, {0, -(kTopBar + 52)}, {760, 72});
  Picture(h.tutorialPanel, nullptr, kHintPanel);
  // Under every line it carries: the second line hangs under the on-foot
  // buttons, which come before it.
  h.tutorialPanel->transform()->SetAsFirstSibling();
  h.tutorialPanel->SetActive(false);
  // The positions and sizes repeat those given to Fire and Strike, so moving either button means
  // changing its line here too.
  h.tutorialMessages = {TutorialMessage(h.robotButtons, "TutorialMessage1", "Hold Fire to shoot", {-125, 125}, 150),
                        TutorialMessage(h.robotOnFoot, "TutorialMessage2", "Tap Strike to hit", {-252, 252}, 100)};
  // The level starts in the air: the first line says so, over the Land button.
  h.flightHint = TutorialMessage(h.robotInFlight, "FlightHint", "You are flying: tap Land to come down", {-66, 400}, 84,
                                 true);
  // Fades follow the order of the messages, with the shared panel's added last: two lines make
  // three entries, and index 2 is the panel.
  for (GameObject* line : h.tutorialMessages) h.tutorialFades.push_back(line->AddComponent<CanvasGroup>());
  h.tutorialFades.push_back(h.tutorialPanel->AddComponent<CanvasGroup>());
  h.slowDownHint = Hint(h, "SlowDownHint", "Slow down!");
  h.tiltHint = Hint(h, "TiltHint", "Tilt to steer");

  // A child of the canvas, not of the HUD, so it can show while the HUD is hidden. The dialogs are
  // created after it and so lie over it.
  h.endBanner = front::At("EndBanner", h.canvas, kMiddle, {0, 120}, {0, 130});
  RectOf(h.endBanner)->SetAnchors({0, 0.5f}, {1, 0.5f});
  Picture(h.endBanner, nullptr, Color(0, 0, 0, 0.55f));
  h.endBannerText = front::AddText(front::Fill("Text", h.endBanner), "", 76, TextAnchor::MiddleCenter, Color(1.0f, 0.88f, 0.3f, 1));
  h.endBanner->SetActive(false);

  // Starting at 60 puts the first button within the body text's band, 20 to 170, which works as
  // long as this dialog's body stays empty.
  h.pauseMenu = Dialog(h.canvas, "PauseMenu", "Paused",
                       {{"ResumeButton", "Resume"}, {"RetryButton", "Retry"}, {"MainMenuButton", "Main Menu"}}, 60);
  h.instruction = Dialog(h.canvas, "InstructionPanel", "", {{"PlayButton", "Play"}}, -120);
  h.levelComplete = Dialog(h.canvas, "LevelComplete", "Level Complete",
                           {{"NextButton", "Next Level"}, {"RetryButton", "Retry"}, {"MainMenuButton", "Main Menu"}});
  h.finalComplete = Dialog(h.canvas, "FinalComplete", "Every Level Complete!", {{"MainMenuButton", "Main Menu"}});
  h.levelFailed = Dialog(h.canvas, "LevelFailed", "Level Failed", {{"RetryButton", "Retry"}, {"MainMenuButton", "Main Menu"}});
  h.loading = Dialog(h.canvas, "LoadingScreen", "Loading...", {});
  // Made opaque in place of the shared panel colour, whose 0.88 alpha would let the level show
  // through while loading.
  h.loading.object->GetComponent<Image>()->color = Color(0, 0, 0, 1);
  return h;
}

}  // namespace ironshift
