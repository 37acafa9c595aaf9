#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/packages/minimap.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/camera/radar_system.h"
#include "game/creatures/deer_controllers.h"
#include "game/creatures/helicopter_ride.h"
#include "game/hero/hero_ctrl.h"
#include "game/hero/step_buttons.h"
#include "game/layers.h"
#include "game/level/level_manager.h"
#include "game/weapons/weapon_script.h"

namespace ironshift {

// The enabled camera that draws the screen on top (the highest depth): what
// the player is looking through this frame, whichever form or effect owns it.
Camera* ViewCamera();

// The robot's buttons follow what it is doing: on foot the ground set, in
// flight Land instead and Jump read as Climb; in a helicopter the same as in
// flight; beside one it can take, Board.
class RobotModeControls : public Behaviour {
 public:
  Ref<HeroCtrl> hero;
  Ref<GameObject> onFoot;
  Ref<GameObject> inFlight;
  Ref<Text> jumpLabel;
  Ref<Image> jumpIcon;
  Ref<HelicopterRide> helicopter;
  Ref<GameObject> board;

  void Update() override;
  void Describe(Describer& d) override;
};

// Holding Jump in flight climbs: the flight steers by the camera, which alone
// can hardly point up. A tap, on any frame, climbs for minClimbSeconds; a
// hold climbs as long as it is held.
class FlightClimb : public Behaviour {
 public:
  Ref<HeroCtrl> hero;
  float climbSpeed = 7.0f;
  float minClimbSeconds = 0.3f;

  void Update() override;
  void FixedUpdate() override;
  void Describe(Describer& d) override;

 private:
  StepButtons<1> buttons_{{"Jump"}};
  float climbLeft_ = 0.0f;
};

// The robot starts the level in the air: until it first comes down, the
// flight hint (a line near the top and a hand over Land) shows, and the
// tutorial's lines wait faded under it.
class OpeningFlightHint : public Behaviour {
 public:
  Ref<HeroCtrl> hero;
  Ref<GameObject> hint;
  std::vector<Ref<CanvasGroup>> heldBack;

  bool showing() const { return flown_ && !landed_; }

  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  bool flown_ = false;
  bool landed_ = false;
};

// One button that toggles between running and walking: a tap presses "Run"
// while walking and "Walk" while running, for one frame; the word says what
// the next tap does.
class RunWalkToggle : public Behaviour {
 public:
  Ref<HeroCtrl> hero;
  Ref<Text> label;
  Ref<Image> icon;

  void Tap();
  void Update() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  std::string pressed_;
  int pressedFrame_ = -1;
};

// The dragon's words: its big button reads Fly or Land, its run button Run or
// Walk, and ToggleRun switches the pace.
class DragonControls : public Behaviour {
 public:
  Ref<DeerControllers> dragon;
  Ref<Text> flyLabel;
  Ref<Image> flyIcon;
  Ref<Text> runLabel;
  Ref<Image> runIcon;

  void ToggleRun();
  void Update() override;
  void Describe(Describer& d) override;
};

// The draw button shows the weapon it draws.
class WeaponIcon : public Behaviour {
 public:
  Ref<HeroCtrl> hero;
  Ref<Image> icon;
  Ref<Text> label;

  void Update() override;
  void Describe(Describer& d) override;
};

// The switch buttons say where they lead: Dragon or Robot, Car or Robot.
class SwitchLabels : public Behaviour {
 public:
  Ref<LevelManager> level;
  Ref<Text> dragonLabel;
  Ref<Image> dragonIcon;
  Ref<Text> carLabel;
  Ref<Image> carIcon;

  void Update() override;
  void Describe(Describer& d) override;
};

// While no form is in play (a switch is playing its effect) the forms'
// controls are dimmed and take no touch. Once the level has ended they are
// gone, and so are the aiming marks, the objective arrow and the street
// hints (goneAtEnd): the end banner and the camera going round the player
// have the screen.
class ControlsNeedAForm : public Behaviour {
 public:
  Ref<LevelManager> level;
  std::vector<Ref<CanvasGroup>> groups;
  std::vector<Ref<CanvasGroup>> goneAtEnd;

  void LateUpdate() override;
  void Describe(Describer& d) override;
};

// The health of the form in play (whatever health component it carries),
// its picture, and the red edge and the thud when it drops.
class FormHealthBar : public Behaviour {
 public:
  Ref<LevelManager> level;
  Ref<Image> fill;
  Ref<Image> formIcon;
  Ref<Image> hurtFlash;
  Ref<AudioSource> hurtSound;
  float flashSeconds = 0.45f;
  // An arrow on a ring round the middle of the screen that points, for a
  // moment after each hurt, the way the nearest enemy stands (a soldier
  // attacking first): where the shots come from.
  Ref<Image> hurtFrom;
  float hurtFromSeconds = 1.2f;
  float hurtFromRadius = 190.0f;
  float hurtFromRange = 60.0f;

  // The form's health as 0..1, -1 when it has none.
  float fraction() const { return fraction_; }

  void Update() override;
  void Describe(Describer& d) override;

 private:
  // The enemy the last hurt most likely came from, or none.
  GameObject* LikelySource(const GameObject& form) const;
  void PointAtSource();

  Ref<GameObject> form_;
  float last_ = -1.0f;
  float fraction_ = -1.0f;
  float flash_ = 0.0f;
  Ref<GameObject> source_;
  float sourceTime_ = 0.0f;
};

// Sparks, a short white flash and a hit sound on every soldier, traffic car
// and turret whose health drops, whatever hit it.
class HitFeedback : public Behaviour {
 public:
  std::vector<std::string> tags{"PatrolAi", "Traffic", "Turret"};
  Ref<GameObject> sparks;
  Ref<AudioSource> hitSound;
  std::shared_ptr<Material> flashMaterial;
  float flashSeconds = 0.08f;
  int32_t hitsShown = 0;

  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  struct Flash {
    Ref<Renderer> renderer;
    std::vector<std::shared_ptr<Material>> materials;
    float until = 0;
  };
  // A watched object's health as last read, and where it is read from.
  struct Watched {
    std::optional<float> health;
    Ref<Behaviour> owner;
    MemberRef member;
  };
  void Hit(GameObject* target);
  static bool HealthOf(GameObject* go, Watched& out);
  std::map<uint64_t, Watched> health_;
  std::vector<Flash> flashes_;
};

// Places the radar on its frame (the radar draws in screen pixels), gives it
// the map's scale, turns its compass with the form in play and hides it with
// the HUD and under every dialog.
class RadarFrame : public Behaviour {
 public:
  Ref<LevelManager> level;
  Ref<RadarSystem> radar;
  Ref<Minimap> minimap;
  // Shows the minimap's view (made when the minimap wakes).
  Ref<RawImage> map;
  Ref<CanvasGroup> hud;
  std::vector<Ref<GameObject>> dialogs;

  void LateUpdate() override;
  void Describe(Describer& d) override;
};

// Points at the objective spot from the screen's edge, towards it, with the
// distance from the player.
class ObjectiveArrow : public Behaviour {
 public:
  Ref<LevelManager> level;
  Ref<Text> distance;
  Ref<Image> arrow;
  // Canvas units kept from the sides, the top and the bottom.
  Vector3 edgeInset{240.0f, 175.0f, 110.0f};
  // Below this height (canvas units) the controls fill both sides.
  float controlsHeight = 470.0f;

  void LateUpdate() override;
  void Describe(Describer& d) override;
};

// A world label (the "+150" of a kill) drawn on the screen over the HUD's
// controls: its text mesh is hidden, and the GUI pass draws the words where
// the mesh would be.
class ScreenLabel : public Behaviour {
 public:
  float fontSize = 40.0f;

  void Start() override;
  void OnGUI() override;
  void Describe(Describer& d) override;
};

// Moves the HUD's hand up and down over the button it points at.
class Bob : public Behaviour {
 public:
  float height = 10.0f;
  float rate = 3.0f;

  void Start() override;
  void Update() override;
  void Describe(Describer& d) override;

 private:
  Vector2 rest_;
};

// The end of a level as the player meets it: on the frame the end sequence
// starts, a banner says why ("Time Up", "Destroyed", "Level Complete"), a
// camera circles the player for the three seconds before the dialog, and the
// end dialogs show the score against the target, the time left and the coins.
class EndOfLevelView : public Behaviour {
 public:
  Ref<LevelManager> level;
  Ref<GameObject> banner;
  Ref<Text> bannerText;
  Ref<Camera> orbitCamera;
  std::vector<Ref<Text>> dialogTexts;
  std::vector<Ref<GameObject>> dialogs;
  float orbitRadius = 11.0f;
  float orbitHeight = 6.0f;
  float orbitDegreesPerSecond = 40.0f;
  // What stops the camera going round: the city, not the player's forms.
  int32_t blockingLayers = GameLayers::kNotPlayer;

  bool started() const { return started_; }

  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  void Begin();
  bool started_ = false;
  float angle_ = 0.0f;
  Vector3 centre_;
};

// A continuous beam over a laser's particles while it plays: from the muzzle
// to the first thing in its way (the player's forms let it through), with a
// slight flicker.
class LaserBeam : public Behaviour {
 public:
  float range = 120.0f;
  float width = 0.3f;
  Color color{1.0f, 0.2f, 0.12f, 0.9f};
  int32_t blockingLayers = GameLayers::kNotPlayer;

  void Awake() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  Ref<LineRenderer> line_;
};

// Shows the robot's muzzle flash for as long as "Fire" is held, whatever holds
// it (a finger on the button, the mouse, a key, a controller's trigger).
class FireInputFlash : public Behaviour {
 public:
  Ref<GunFire> gun;

  void Update() override;
  void OnDisable() override;
  void Describe(Describer& d) override;

 private:
  bool on_ = false;
};

}  // namespace ironshift
