/*
 * Builds the main menu over a living city: a camera flight with a fader behind, then the
 * controllers, then the canvas with its screen and panels. Most controllers share the
 * "MenuManager" object and are created before the interface, because the buttons are bound to them
 * by operation name. Each panel builder returns the root of its panel, which is stored on a
 * controller so that it can show or hide it. The order of children on the canvas decides what
 * covers what, so the order of the build calls matters.
 */
#include "content/frontend/main_menu/main_menu_scene.h"

#include <cmath>
#include <string>

#include "content/city/gameplay_scene.h"
#include "content/frontend/front_settings.h"
#include "content/frontend/front_sounds.h"
#include "content/frontend/front_style.h"
#include "content/frontend/privacy/privacy_panel.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/packages/camera_effects.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/ui/rect_transform.h"
#include "game/audio/sound_manager.h"
#include "game/frontend/cutscenes/cutscene_tweener.h"
#include "game/frontend/daily_bonus/daily_bonus.h"
#include "game/frontend/daily_bonus/time_management.h"
#include "game/frontend/main_menu/main_menu.h"
#include "game/frontend/settings/graphics_settings.h"
#include "game/frontend/tweening/tween_manager.h"

namespace ironshift {
namespace {

using namespace front;

// What the number means depends on the type: for Coins it is the amount, for Robot it is passed on
// to DailyBonus and the cell shows a word instead.
struct DayEntry {
  BonusType type;
  int32_t integer;
};
// Coins rising day by day, and a robot for the seventh.
constexpr DayEntry kRow[] = {{BonusType::Coins, 100}, {BonusType::Coins, 200}, {BonusType::Coins, 300},
                             {BonusType::Coins, 400}, {BonusType::Coins, 500}, {BonusType::Coins, 750},
                             {BonusType::Robot, 4}};

// The camera goes from one point to the other in the given seconds, and each end has its own point
// to look at. The first shot covers about 195 units in 9 seconds, some 22 units a second on
// average; all four together last 35 seconds.
struct Shot {
  Vector3 from, fromLook, to, toLook;
  float seconds;
};

// The fly-through behind the menu: along the canal, high over the park, up
// from the plaza and down an avenue, each shot joined to the next by a fade.
const Shot kShots[] = {
    {{-165, 20, -9}, {0, 2, 0}, {30, 15, -7}, {150, 3, 0}, 9.0f},
    {{-70, 95, -175}, {0, 0, -20}, {70, 85, -150}, {10, 0, 30}, 9.0f},
    {{24, 5, -82}, {24, 7, -48}, {24, 55, -120}, {24, 0, -40}, 8.0f},
    {{48, 11, -150}, {48, 8, 0}, {48, 13, 50}, {48, 8, 200}, 9.0f},
};

void BuildBackdrop(Scene& scene) {
  // Comes first, so the fog density set next stands over whatever the city's own set-up chose.
  BuildCityWorld(scene);
  // Seen from far out, the street-level haze would wash the city out.
  RenderSettings::fogDensity = 0.0018f;
  Camera* camera = MakeMainCamera();
  camera->fieldOfView = 55.0f;
  camera->nearClipPlane = 0.5f;
  camera->farClipPlane = 900.0f;
  camera->clearFlags = CameraClearFlags::Skybox;

  GameObject* fly = GameObject::Create("CityFlyThrough");
  fly->SetActive(false);  // wakes with its shots and fader in place
  auto* tweener = fly->AddComponent<CutsceneTweener>();
  tweener->cameraObject = camera->transform();
  int n = 0;
  for (const Shot& s : kShots) {
    ++n;
    GameObject* from = GameObject::Create("Shot" + std::to_string(n) + "Start", fly->transform());
    from->transform()->SetPosition(s.from);
    // The position has to be set before LookAt, which works out the direction from where the
    // object stands at that moment.
    from->transform()->LookAt(s.fromLook);
    GameObject* to = GameObject::Create("Shot" + std::to_string(n) + "End", fly->transform());
    to->transform()->SetPosition(s.to);
    to->transform()->LookAt(s.toLook);
    tweener->CameraTransform.push_back({from->transform(), to->transform(), s.seconds});
  }
  // Under the menu's own canvas, so the panels stay clear while it fades.
  GameObject* fadeCanvas = MakeCanvas("FaderCanvas", -1);
  GameObject* fader = Fill("Fader", fadeCanvas);
  Image* black = AddImage(fader, nullptr, Color(0.02f, 0.03f, 0.05f, 1));
  black->raycastTarget = false;
  // A pure fade from clear to dark in 0.6 seconds; the position and child effects are switched
  // off.
  auto* fadeIn = fader->AddComponent<TweenManager>();
  fadeIn->isPosition = false;
  fadeIn->isFade = true;
  fadeIn->isChild = false;
  fadeIn->startFadeVal = 0.0f;
  fadeIn->endFadeVal = 1.0f;
  fadeIn->duration = 0.6f;
  // The image is opaque, so it has to start inactive or it would cover the first shot.
  fader->SetActive(false);
  tweener->fader = black;
  tweener->faderTweenManager = fadeIn;
  // Wakes the tweener now that the camera, the shots and the fader are all assigned. Anything it
  // needs on waking has to be set above this line.
  fly->SetActive(true);
}

// "MenuScreen": the top bar with the coins and settings, Play, and the links.
GameObject* BuildMenuScreen(GameObject* canvas, MainMenu* menu, GameObject* settingsPanel) {
  // The settings panel is a parameter because the Settings button is bound to it here, so it must
  // exist before this screen is built.
  GameObject* screen = Fill("MenuScreen", canvas);

  GameObject* top = MakeTopBar(screen);
  GameObject* title = At("Title", top, {0, 0.5f}, {210, 4}, {380, 90});
  AddText(title, "IRONSHIFT", 64, TextAnchor::MiddleLeft);
  SlideIn(title, -80.0f, 0.6f)->ease = Ease::OutCubic;

  menu->coins = MakeCoinsPill(top, {1, 0.5f}, {-370, 4});
  // The pill function returns the text inside, so the tween goes on its parent to move the whole
  // pill and not just the number. This relies on the text being a direct child of the pill.
  PopIn(menu->coins->transform()->parent()->gameObject(), 0.6f, 0.35f, 0.1f);

  Button* settings = MakeButton(top, "SettingsButton", "Settings", {1, 0.5f}, {-128, 4}, {200, 72}, ButtonStyle::Secondary, 30);
  settings->onClick.AddPersistentCall(SetActiveCall(settingsPanel, true));

  Button* play = MakeButton(screen, "PlayButton", "PLAY", {0.5f, 0}, {0, 200}, {380, 128}, ButtonStyle::Primary, 60);
  play->onClick.AddPersistentCall(OperationCall(menu, "PlayBtn"));
  TweenManager* pop = PopIn(play->gameObject(), 0.5f, 0.45f, 0.15f);
  // The pop-in and the shake live on the same tween.
  pop->isShake = true;
  pop->strength = 10.0f;
  pop->shakeDuration = 0.35f;

  // One row per button at the foot of the screen. The operation is the name of a MainMenu method
  // given as text, so a rename there has to be repeated here.
  struct Link {
    const char* name;
    const char* caption;
    const char* operation;
  };
  const Link links[] = {{"RateButton", "Rate us", "RateUsLink"},
                        {"MoreGamesButton", "More games", "MoreFunBtn"},
                        {"PrivacyButton", "Privacy", "PrivacyPolicy"},
                        {"ExitButton", "Exit", "Exit"}};
  // Four buttons 230 apart, at -345, -115, 115 and 345, so the row is centred with 20 units
  // between buttons 210 wide. A fifth link would need a new start value. The delays climb from 0.2
  // to 0.38 seconds, which brings them in from left to right.
  float x = -345.0f;
  float delay = 0.2f;
  for (const Link& l : links) {
    Button* b = MakeButton(screen, l.name, l.caption, {0.5f, 0}, {x, 66}, {210, 76}, ButtonStyle::Secondary, 28);
    b->onClick.AddPersistentCall(OperationCall(menu, l.operation));
    SlideIn(b->gameObject(), 140.0f, 0.45f, delay);
    x += 230.0f;
    delay += 0.06f;
  }
  return screen;
}

GameObject* BuildExitDialog(GameObject* canvas, MainMenu* menu) {
  Modal m = MakeModal(canvas, "ExitDialog", "Leave Ironshift?", {700, 380});
  Label(m.card, "Message", "Your coins and levels are saved.", kBodySize, {0, 20}, {600, 60}, TextAnchor::MiddleCenter, kBody);
  Button* no = MakeButton(m.card, "NoButton", "No", {0.5f, 0}, {-140, 80}, {240, 88}, ButtonStyle::Secondary);
  // "No" just closes the dialog, with no call to MainMenu; leaving goes through YesExit alone.
  no->onClick.AddPersistentCall(SetActiveCall(m.root, false));
  Button* yes = MakeButton(m.card, "YesButton", "Yes", {0.5f, 0}, {140, 80}, {240, 88});
  yes->onClick.AddPersistentCall(OperationCall(menu, "YesExit"));
  return m.root;
}

GameObject* BuildWelcome(GameObject* canvas, MainMenu* menu) {
  Modal m = MakeModal(canvas, "WelcomeBonus", "Welcome aboard!", {760, 520});
  // The small size does not matter: the object marks the centre from which the stars start.
  GameObject* burst = At("StarBurst", m.card, {0.5f, 0.5f}, {0, 40}, {10, 10});
  burst->transform()->SetAsFirstSibling();  // behind the title, the coin and the words
  auto* stars = burst->AddComponent<StarBurstEffect>();
  // Set before the loop, which makes exactly this many star images, so effect and children agree.
  stars->starCount = 14;
  stars->radius = 300.0f;
  stars->duration = 1.6f;
  for (int i = 0; i < stars->starCount; ++i)
    AddImage(At("Star" + std::to_string(i + 1), burst, {0.5f, 0.5f}, {0, 0}, {54, 54}), Icon("star"))->raycastTarget = false;
  GameObject* coin = At("Coin", m.card, {0.5f, 0.5f}, {0, 40}, {150, 150});
  AddImage(coin, Icon("coin"))->raycastTarget = false;
  TweenManager* spinIn = PopIn(coin, 0.3f, 0.6f, 0.2f);
  spinIn->isShake = true;
  spinIn->strength = 8.0f;
  spinIn->shakeDuration = 0.3f;
  // The 1000 is just text here and nothing in this function pays it, so it has to be kept in step
  // with the amount the game grants.
  Label(m.card, "Message", "Here are 1000 coins to start you off.", kBodySize + 2, {0, -80}, {680, 50},
        TextAnchor::MiddleCenter, kBody);
  Button* claim = MakeButton(m.card, "ClaimButton", "CLAIM", {0.5f, 0}, {0, 78}, {320, 100}, ButtonStyle::Primary, 44);
  claim->onClick.AddPersistentCall(OperationCall(menu, "WelcomeBonusOff"));
  return m.root;
}

GameObject* BuildDailyBonus(GameObject* canvas, DailyBonus* bonus) {
  Modal m = MakeModal(canvas, "DailyBonusPanel", "Daily bonus", {940, 500});
  Label(m.card, "Message", "Come back every day: the reward grows.", kBodySize, {0, 128}, {860, 44},
        TextAnchor::MiddleCenter, kBody);
  GameObject* row = At("Row", m.card, {0.5f, 0.5f}, {0, -20}, {868, 220});
  const Vector2 cell(112, 200);
  // Seven cells 126 apart run from -378 to 378, so the row is centred. With cells 112 wide and
  // gaps of 14 it takes 7 * 112 + 6 * 14 = 868, the width of the row object. Another day would
  // need all of these numbers changed.
  float x = -378.0f;
  int index = 0;
  for (const DayEntry& e : kRow) {
    const bool robot = e.type == BonusType::Robot;
    GameObject* entry = At("Day" + std::to_string(index + 1), row, {0.5f, 0.5f}, {x, 0}, cell);
    Image* face = AddImage(entry, robot ? RoundedSprite(cell, 20, Color(0.98f, 0.62f, 0.18f, 1), Color(0.78f, 0.34f, 0.08f, 1),
                                                        Color(1, 1, 1, 0.35f), 2.5f)
                                        : RoundedSprite(cell, 20, Color(0.24f, 0.31f, 0.44f, 1), Color(0.15f, 0.20f, 0.30f, 1),
                                                        Color(1, 1, 1, 0.22f), 2.0f));
    auto* button = entry->AddComponent<Button>();
    button->targetGraphic = face;
    // The index sent counts from 0 while the caption counts from 1: "Day 1" calls GiveBonus with
    // 0. It equals the entry's place in dailyBonuses, which is filled in the same loop.
    button->onClick.AddPersistentCall(OperationCall(bonus, "GiveBonus", Value(index)));
    AddText(At("Day", entry, {0.5f, 1}, {0, -26}, {cell.x, 36}), "Day " + std::to_string(index + 1), 24);
    AddImage(At("Icon", entry, {0.5f, 0.5f}, {0, 4}, {72, 72}), Icon(robot ? "robot" : "coin"))->raycastTarget = false;
    AddText(At("Amount", entry, {0.5f, 0}, {0, 30}, {cell.x, 40}), robot ? "Robot" : std::to_string(e.integer), 28,
            TextAnchor::MiddleCenter, robot ? kTitle : kGold);
    // One entry per pass and in the order of the row. Skipping or reordering entries here would
    // make a button's index point at another day's reward.
    bonus->dailyBonuses.push_back({e.type, e.integer, button});
    x += 126.0f;
    ++index;
  }
  Label(m.card, "Hint", "Tap today's reward to claim it.", 24, {0, -168}, {860, 36}, TextAnchor::MiddleCenter,
        Color(0.62f, 0.70f, 0.80f, 1));
  Button* later = MakeButton(m.card, "LaterButton", "Later", {1, 1}, {-92, -52}, {140, 60}, ButtonStyle::Secondary, 26);
  // Closes the panel without calling DailyBonus, so nothing is claimed.
  later->onClick.AddPersistentCall(SetActiveCall(m.root, false));
  bonus->dailyBonusUIObject = m.root;
  return m.root;
}

GameObject* BuildSettingsPanel(GameObject* canvas, Settings* sound, GraphicsSettings* graphics) {
  Modal m = MakeModal(canvas, "SettingsPanel", "Settings", {820, 600});
  const float labelX = -250.0f, controlX = 110.0f;
  // Puts a caption at the left of a row; the y given must match that of the row's control. The
  // rows are 90 apart: 150, 60, -30 and -120.
  auto rowLabel = [&](const char* name, const char* text, float y) {
    Label(m.card, name, text, 30, {labelX, y}, {240, 50}, TextAnchor::MiddleLeft, kBody);
  };
  rowLabel("MusicLabel", "Music", 150);
  Slider* music = MakeSlider(m.card, "MusicSlider", {controlX, 150}, {400, 56}, 0.5f);
  rowLabel("SoundLabel", "Sound", 60);
  Slider* effects = MakeSlider(m.card, "SoundSlider", {controlX, 60}, {400, 56}, 0.5f);
  // Both sliders call the same operation, and neither call is marked to pass the slider's value,
  // unlike the full screen switch below. Settings is given both sliders a little further down and
  // can read them there.
  music->onValueChanged.AddPersistentCall(OperationCall(sound, "SetSound"));
  effects->onValueChanged.AddPersistentCall(OperationCall(sound, "SetSound"));
  // The new sound level is heard as the slider moves, a click at most every
  // quarter of a second of a drag.
  effects->onValueChanged.AddListener([](float) {
    // The time of the last click, kept between calls, with -1 for none yet, so the first change
    // sounds at once. After a click at 10.00 seconds a change at 10.10 or 10.20 is silent and one
    // at 10.30 sounds again. Silent changes do not move the mark, so a long drag keeps clicking
    // instead of staying mute until it ends.
    static float heardAt = -1.0f;
    if (heardAt >= 0.0f && std::abs(Time::realtimeSinceStartup - heardAt) < 0.25f) return;
    heardAt = Time::realtimeSinceStartup;
    // Without a sound manager nothing plays, though the time has been noted all the same.
    if (SoundManager_Script* sounds = SoundManager_Script::_instance.get()) sounds->buttonClickSound();
  });
  sound->music = music;
  sound->sound = effects;

  rowLabel("FullScreenLabel", "Full screen", -30);
  Toggle* full = MakeSwitch(m.card, "FullScreenToggle", {controlX - 144, -30});
  PersistentCall toFull = OperationCall(graphics, "SetFullScreen");
  // Makes the call receive the switch's new state instead of a fixed argument, so a single call
  // serves both on and off.
  toFull.passEventValue = true;
  full->onValueChanged.AddPersistentCall(toFull);
  graphics->fullScreen = full;

  rowLabel("QualityLabel", "Graphics", -120);
  Button* low = MakeButton(m.card, "QualityLow", "Low", {0.5f, 0.5f}, {controlX - 100, -120}, {190, 64},
                           ButtonStyle::Secondary, 28);
  // The quality level is a fixed argument: 0 for Low here, 1 for High below.
  low->onClick.AddPersistentCall(OperationCall(graphics, "SetQuality", Value(0)));
  Button* high = MakeButton(m.card, "QualityHigh", "High", {0.5f, 0.5f}, {controlX + 100, -120}, {190, 64},
                            ButtonStyle::Secondary, 28);
  high->onClick.AddPersistentCall(OperationCall(graphics, "SetQuality", Value(1)));
  // The faces are white and take the colour of the choice.
  for (Button* b : {low, high})
    static_cast<Image*>(b->targetGraphic.get())->sprite = RoundedSprite({190, 64}, 32, Color::white(), Color(0.86f, 0.86f, 0.86f, 1));
  // GraphicsSettings gets both buttons, so it can colour the chosen one and the other together.
  graphics->low = low;
  graphics->high = high;
  Label(m.card, "QualityHint", "Low turns shadows and fog off.", 22, {controlX, -170}, {400, 30},
        TextAnchor::MiddleCenter, Color(0.62f, 0.70f, 0.80f, 1));

  Button* close = MakeButton(m.card, "CloseButton", "Close", {0.5f, 0}, {0, 62}, {260, 80});
  close->onClick.AddPersistentCall(SetActiveCall(m.root, false));
  return m.root;
}

}  // namespace

void BuildMainMenuScene(Scene& scene) {
  BuildBackdrop(scene);
  BuildSoundManager();
  BuildMenuMusic();
  GameObject::Create("TimeManagement")->AddComponent<TimeManagement>();

  GameObject* manager = GameObject::Create("MenuManager");
  auto* menu = manager->AddComponent<MainMenu>();
  menu->storePage = FrontEndSettings::kStorePage;
  menu->developerPage = FrontEndSettings::kDeveloperPage;
  auto* bonus = manager->AddComponent<DailyBonus>();
  auto* sound = manager->AddComponent<Settings>();
  auto* graphics = manager->AddComponent<GraphicsSettings>();

  GameObject* canvas = MakeCanvas("Canvas");
  // Built under the screen so Play and the links sit beneath every panel.
  GameObject* screenSlot = Fill("Screen", canvas);
  // Built before the menu screen, whose Settings button needs it. The slot made above already
  // holds the first place on the canvas, so the screen still ends up beneath this panel.
  GameObject* settingsPanel = BuildSettingsPanel(canvas, sound, graphics);
  menu->menuScreen = BuildMenuScreen(screenSlot, menu, settingsPanel);
  menu->ExitDialog = BuildExitDialog(canvas, menu);
  menu->welcomeBonus = BuildWelcome(canvas, menu);
  // Has to follow BuildWelcome, since it passes on the panel made there.
  bonus->showAfter = menu->welcomeBonus;
  // The result is not used: the function has already stored the panel's root on the bonus.
  BuildDailyBonus(canvas, bonus);
  // Built last, so the privacy notice is drawn above the other panels.
  menu->privacyPanel = BuildPrivacyPanel(canvas);
}

}  // namespace ironshift
