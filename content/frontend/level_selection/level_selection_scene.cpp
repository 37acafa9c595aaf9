/*
 * Builds the level selection screen as two panels on one canvas, mode cards and a level grid, of
 * which one shows at a time. The LevelSelect controller is created first, because the buttons'
 * calls are bound to it, and its fields are filled in as the pieces come into being. A card's
 * click passes its mode to the controller, and for the two tracks further calls on the same click
 * swap the panels. The level buttons themselves are not made here: the controller receives one
 * inactive template, the faces and the grid's content.
 */
#include "content/frontend/level_selection/level_selection_scene.h"

#include <string>

#include "content/frontend/front_sounds.h"
#include "content/frontend/front_settings.h"
#include "content/frontend/front_style.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/rect_transform.h"
#include "game/frontend/level_selection/grid_scroll.h"
#include "game/frontend/level_selection/level_select.h"
#include "game/frontend/tweening/tween_manager.h"

namespace ironshift {
namespace {

using namespace front;

// Sets both the grid's fixed column count and the viewport's width, so the two cannot drift apart.
constexpr int kColumns = 5;
const Vector2 kCell{150, 118};
const Vector2 kGap{28, 22};

// The faces the level buttons wear in turn.
std::vector<std::shared_ptr<Sprite>> LevelFaces() {
  // Used twice: the whole list goes to LevelSelect and the template wears entry 0, so the list
  // must never be empty.
  const Color edge(1, 1, 1, 0.25f);
  return {RoundedSprite(kCell, 24, Color(0.25f, 0.55f, 0.92f, 1), Color(0.12f, 0.32f, 0.66f, 1), edge, 2.5f),
          RoundedSprite(kCell, 24, Color(0.14f, 0.68f, 0.66f, 1), Color(0.06f, 0.40f, 0.44f, 1), edge, 2.5f),
          RoundedSprite(kCell, 24, Color(0.56f, 0.34f, 0.88f, 1), Color(0.32f, 0.17f, 0.60f, 1), edge, 2.5f)};
}

// One level button: the face, its caption, a lock badge for a closed level
// and the group the scroll fades. Kept under an inactive holder, it shows
// only in its copies.
GameObject* LevelButtonTemplate(GameObject* holder) {
  GameObject* cell = At("LevelButton", holder, {0.5f, 0.5f}, {0, 0}, kCell);
  Image* face = AddImage(cell, LevelFaces()[0]);
  auto* button = cell->AddComponent<Button>();
  button->targetGraphic = face;
  button->colors.pressedColor = Color(0.80f, 0.80f, 0.80f, 1.0f);
  button->colors.disabledColor = Color(0.55f, 0.58f, 0.64f, 0.55f);
  AddClickSound(button);
  cell->AddComponent<CanvasGroup>();
  auto* number = cell->AddComponent<LevelNo>();
  number->LevelText = AddText(Fill("LevelText", cell), "Level", 30, TextAnchor::MiddleCenter, kTitle);
  button->onClick.AddPersistentCall(OperationCall(number, "PlayLevel"));
  GameObject* lock = At("Lock", cell, {1, 1}, {-24, -24}, {40, 40});
  // Icons and captions inside a button do not take the pointer, so a press on them reaches the
  // button itself.
  AddImage(lock, Icon("lock"), Color(1, 1, 1, 0.9f))->raycastTarget = false;
  lock->SetActive(false);
  // Gets both the button and the icon, so one component can keep the two in step; the icon starts
  // hidden.
  auto* badge = cell->AddComponent<LockBadge>();
  badge->button = button;
  badge->lockIcon = lock;
  return cell;
}

// The texts of one card and the mode number its click hands to SelectMode. The name is that of the
// scene object and is not shown to the player.
struct Track {
  const char* name;
  const char* title;
  const char* icon;
  const char* line;
  int mode;
};

// The order matters: the panel switching below picks cards by position, 0 for the level track and
// 2 for the mech track. Moving or inserting a row without changing those indexes would open the
// grid from the wrong card.
constexpr Track kModes[] = {
    {"LevelTrackCard", "Level track", "track", "Thirty levels, each\nagainst the clock", 1},
    {"FreeWorldCard", "Free world", "city", "The whole city, no clock\nand no score to reach", 2},
    {"MechTrackCard", "Mech track", "mech", "Thirty levels at the\ncontrols of the mech", 3},
};

}  // namespace

void BuildLevelSelectionScene(Scene&) {
  MakeMainCamera();
  BuildSoundManager();
  BuildMenuMusic();

  GameObject* manager = GameObject::Create("LevelSelect");
  auto* select = manager->AddComponent<LevelSelect>();
  select->maxLevels = FrontEndSettings::kLevelsPerTrack;
  select->Locked = true;
  select->levelSprite = LevelFaces();

  GameObject* canvas = MakeCanvas("Canvas");
  GameObject* background = Fill("Background", canvas);
  AddImage(background, RoundedSprite({64, 256}, 0, Color(0.10f, 0.17f, 0.28f, 1), Color(0.03f, 0.04f, 0.08f, 1)))
      ->raycastTarget = false;

  // The top bar, under the panels' titles and back buttons.
  GameObject* top = MakeTopBar(canvas);
  select->coins = MakeCoinsPill(top, {1, 0.5f}, {-150, 4});

  // The mode cards.
  GameObject* modes = Fill("ModePanel", canvas);
  GameObject* levels = Fill("LevelPanel", canvas);
  // The grid starts hidden, so the screen opens on the mode cards.
  levels->SetActive(false);
  Label(modes, "Title", "Choose how to play", kTitleSize - 8, {0, 304}, {600, 64});
  const Vector2 card(280, 380);
  // The centres land at -304, 0 and 304, which keeps the row centred. Cards are 280 wide, so 24
  // units stay free between them. The slide-in delays run 0, 0.07 and 0.14 seconds.
  float x = -304.0f;
  float delay = 0.0f;
  std::vector<Button*> cards;
  for (const Track& t : kModes) {
    GameObject* go = At(t.name, modes, {0.5f, 0.5f}, {x, -30}, card);
    Image* face = AddImage(go, RoundedSprite(card, 30, Color(0.14f, 0.20f, 0.32f, 0.97f), kCard, kCardEdge, 2.5f));
    auto* button = go->AddComponent<Button>();
    button->targetGraphic = face;
    button->colors.pressedColor = Color(0.80f, 0.80f, 0.80f, 1.0f);
    AddClickSound(button);
    AddImage(At("Icon", go, {0.5f, 1}, {0, -110}, {150, 150}), Icon(t.icon))->raycastTarget = false;
    Label(go, "Name", t.title, 38, {0, -10}, {260, 50});
    Label(go, "About", t.line, 21, {0, -74}, {256, 70}, TextAnchor::MiddleCenter, kBody);
    GameObject* play = At("Go", go, {0.5f, 0}, {0, 44}, {200, 56});
    AddImage(play, RoundedSprite({200, 56}, 28, kAccent, kAccentDeep, Color(1, 1, 1, 0.18f), 2.0f))->raycastTarget = false;
    // The free world has no levels to choose from, so its card says "Play" where the other two
    // lead on to the grid.
    AddText(Fill("Text", play), t.mode == 2 ? "Play" : "Levels", 28);
    // Added before the panel calls below, so on a click the controller knows the mode before the
    // grid becomes visible.
    button->onClick.AddPersistentCall(OperationCall(select, "SelectMode", Value(t.mode)));
    SlideIn(go, 120.0f, 0.45f, delay);
    cards.push_back(button);
    x += 304.0f;
    delay += 0.07f;
  }

  // The level grid of the two tracks.
  GameObject* trackTitle = Label(levels, "LevelTrackTitle", "Level track", kTitleSize - 8, {0, 304}, {600, 64})->gameObject();
  GameObject* mechTitle = Label(levels, "MechTrackTitle", "Mech track", kTitleSize - 8, {0, 304}, {600, 64})->gameObject();
  mechTitle->SetActive(false);
  // The free world's card is left out, since no grid follows it. Both titles sit in the same spot,
  // so each click sets both: card 0 shows the track title and hides the mech one, card 2 does the
  // reverse. Setting just one would leave two titles on top of each other after going back and
  // choosing the other track.
  for (int i : {0, 2}) {
    cards[static_cast<std::size_t>(i)]->onClick.AddPersistentCall(SetActiveCall(modes, false));
    cards[static_cast<std::size_t>(i)]->onClick.AddPersistentCall(SetActiveCall(levels, true));
    cards[static_cast<std::size_t>(i)]->onClick.AddPersistentCall(SetActiveCall(trackTitle, i == 0));
    cards[static_cast<std::size_t>(i)]->onClick.AddPersistentCall(SetActiveCall(mechTitle, i == 2));
  }
  // Five cells and four gaps: 5 * 150 + 4 * 28 = 862. The viewport adds 40 more, 902 in all.
  const float gridWidth = kColumns * kCell.x + (kColumns - 1) * kGap.x;
  // Stretches with the panel's height less 200. Shifted 44 down, that leaves 144 free above for
  // the title and the back button and 56 below.
  GameObject* viewport = Box("Viewport", levels, {0.5f, 0}, {0.5f, 1}, {0, -44}, {gridWidth + 40, -200});
  AddImage(viewport, nullptr, Color(0, 0, 0, 0));  // the whole view takes the finger
  GameObject* content = Box("Grid", viewport, {0, 1}, {1, 1}, {0, 0}, {0, 0});
  // With the pivot on the top edge the content grows downwards as rows are added, and the first
  // row stays in place.
  static_cast<RectTransform*>(content->transform())->SetPivot({0.5f, 1});
  auto* grid = content->AddComponent<GridLayoutGroup>();
  grid->cellSize = kCell;
  grid->spacing = kGap;
  grid->padding.top = 16;
  grid->padding.bottom = 16;
  grid->constraint = GridConstraint::FixedColumnCount;
  grid->constraintCount = kColumns;
  grid->childAlignment = TextAnchor::UpperCenter;
  auto* gridGroup = content->AddComponent<CanvasGroup>();
  auto* scroll = viewport->AddComponent<GridScroll>();
  scroll->content = static_cast<RectTransform*>(content->transform());
  scroll->grid = grid;
  scroll->contentGroup = gridGroup;
  GameObject* track = Box("ScrollTrack", viewport, {1, 0}, {1, 1}, {4, 0}, {8, -40});
  AddImage(track, RoundedSprite({8, 200}, 4, Color(1, 1, 1, 0.10f), Color(1, 1, 1, 0.10f)))->raycastTarget = false;
  GameObject* thumb = Box("Thumb", track, {0, 1}, {1, 1}, {0, 0}, {0, 120});
  // Anchor and pivot are both at the top, so the thumb's offset is measured down from the top of
  // the track.
  static_cast<RectTransform*>(thumb->transform())->SetPivot({0.5f, 1});
  AddImage(thumb, RoundedSprite({8, 120}, 4, kAccent, kAccentDeep))->raycastTarget = false;
  scroll->thumb = static_cast<RectTransform*>(thumb->transform());
  select->levelsParant = content->transform();
  select->modePanel = modes;
  select->levelPanel = levels;
  select->levelTrackTitle = trackTitle;
  select->mechTrackTitle = mechTitle;

  GameObject* templates = Fill("Templates", canvas);
  // Switched off before the template is built inside it, so the template's components are never
  // active in the scene.
  templates->SetActive(false);
  select->levelButton = LevelButtonTemplate(templates);

  Button* menuBack = MakeButton(modes, "BackButton", "Back", {0, 1}, {110, -52}, {170, 72}, ButtonStyle::Secondary, 30);
  menuBack->onClick.AddPersistentCall(OperationCall(select, "BackBtn"));
  Button* gridBack = MakeButton(levels, "BackButton", "Modes", {0, 1}, {110, -52}, {170, 72}, ButtonStyle::Secondary, 30);
  // Going back only swaps the panels. LevelSelect is not told, and the next card tapped sets the
  // mode anew.
  gridBack->onClick.AddPersistentCall(SetActiveCall(levels, false));
  gridBack->onClick.AddPersistentCall(SetActiveCall(modes, true));

  // Made last on the canvas, so it is drawn over both panels and the top bar.
  const LoadingOverlay loading = MakeLoadingOverlay(canvas, "Choose your robot");
  select->Load_Screen = loading.root;
  select->FillBar = loading.bar;
}

}  // namespace ironshift
