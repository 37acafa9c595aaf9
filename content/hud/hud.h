#pragma once

#include <vector>

#include "content/forms/hold_button.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/camera/radar_system.h"

namespace ironshift {

// A round on-screen button: its backdrop, its picture and its word.
struct HudButton {
  GameObject* object = nullptr;
  Image* icon = nullptr;
  Text* label = nullptr;
};

// A dialog over the whole screen: title, body text (the end dialogs' score,
// time and coins) and its buttons, in the order they were asked for.
struct HudDialog {
  GameObject* object = nullptr;
  Text* title = nullptr;
  Text* body = nullptr;
  std::vector<Button*> buttons;
};

// Every object of the gameplay HUD, made by BuildHud and handed to the
// builders that wire them (the level flow, the forms, the weapons), which
// never make HUD pieces of their own.
struct Hud {
  GameObject* canvas = nullptr;
  // "Canvas/HUD": what the level manager hides while a panel is up.
  GameObject* hud = nullptr;
  CanvasGroup* hudGroup = nullptr;

  // The top bar.
  Text* clock = nullptr;
  Text* score = nullptr;
  Text* coins = nullptr;
  HudButton pause;
  // The health of the form in play, with the form's picture.
  GameObject* health = nullptr;
  Image* healthFill = nullptr;
  Image* healthIcon = nullptr;
  // The red edge that flashes when the player is hurt.
  Image* hurtFlash = nullptr;
  Image* hurtFrom = nullptr;

  // The round radar under the top bar: the map view, its frame and the
  // radar drawn over them.
  GameObject* radar = nullptr;
  RawImage* radarMap = nullptr;
  RadarSystem* radarView = nullptr;
  // At the screen edge towards the objective, with the distance.
  GameObject* objectiveArrow = nullptr;
  Text* objectiveDistance = nullptr;

  // Aiming.
  GameObject* crossHair = nullptr;
  GameObject* aimMarker = nullptr;

  // The form switches, outside the forms' controls: each stays for its way back.
  GameObject* switches = nullptr;
  HudButton toDragon;
  HudButton toCar;

  // The robot's and the dragon's controls (the level manager's RobotControls).
  GameObject* robotControls = nullptr;
  GameObject* joystick = nullptr;
  GameObject* lookPad = nullptr;
  // The robot's own buttons (RobotFireButton): shared, on foot, in flight.
  GameObject* robotButtons = nullptr;
  GameObject* robotOnFoot = nullptr;
  GameObject* robotInFlight = nullptr;
  HudButton fire;    // holds "Fire"
  HudButton jump;    // holds "Jump" (climbs in flight)
  HudButton strike;  // holds "Fire1" and "Melee Attack"
  HudButton draw;    // holds "c": draws or puts away the weapon
  HudButton runWalk;
  HudButton fly;
  HudButton land;
  // Beside a helicopter the robot can take: boards it.
  HudButton board;
  // The weapon drawn by the draw button, faded at the end of the level.
  CanvasGroup* gunIcon = nullptr;
  // The dragon's buttons (DragonFireButton).
  GameObject* dragonButtons = nullptr;
  HudButton dragonFly;
  HudButton water;
  HudButton bite;
  HudButton claw;
  HudButton dragonRun;
  // The robot's weapons and power moves (powerButtons).
  GameObject* powerButtons = nullptr;
  HudButton missile;
  HudButton laser;
  HudButton powers[3];

  // The mech's own buttons (mode 3), in the robot's places; the mech shows
  // them and hides the robot's while it is in play.
  GameObject* mechButtons = nullptr;
  HudButton cannons;   // holds "Fire"
  HudButton hop;       // holds "Jump"
  HudButton missiles;  // holds "Fire1"
  HudButton stomp;     // holds "Melee Attack"
  HudButton march;     // holds "Run"

  // The car's pedals and wheel (robotCarControls) and its gun (carShooting).
  GameObject* carControls = nullptr;
  HudButton steerLeft;
  HudButton steerRight;
  HudButton gas;
  HudButton brake;
  GameObject* carShooting = nullptr;
  HudButton carFire;

  // Messages near the top: the tutorial's (each with a hand pointing at the
  // button it names) and the hints'.
  GameObject* tutorialPanel = nullptr;
  std::vector<GameObject*> tutorialMessages;
  // Until the robot first comes down from the level's opening flight: a line
  // of its own pointing at Land, with the tutorial's lines faded under it.
  GameObject* flightHint = nullptr;
  std::vector<CanvasGroup*> tutorialFades;
  GameObject* slowDownHint = nullptr;
  GameObject* tiltHint = nullptr;

  // Shown the moment the end sequence starts: why the level ended.
  GameObject* endBanner = nullptr;
  Text* endBannerText = nullptr;

  HudDialog pauseMenu;       // Resume, Retry, Main Menu
  HudDialog instruction;     // Play
  HudDialog levelComplete;   // Next Level, Retry, Main Menu
  HudDialog finalComplete;   // Main Menu
  HudDialog levelFailed;     // Retry, Main Menu
  HudDialog loading;
  // Every dialog, for what hides under them (the radar).
  std::vector<GameObject*> dialogs() const;
};

// The gameplay HUD, laid out for a phone held sideways at any shape (16:9,
// 20:9, 4:3): the canvas is never smaller than 1280 x 720 units, each group
// is anchored to its corner inside a safe margin, and the middle third of the
// screen holds no control. "Canvas" > "HUD" > "TopBar", "Radar",
// "SwitchButtons" (ToDragon, ToCar), "PauseButton", "RobotControls"
// ("Joystick", "LookPad", "RobotButtons", "DragonButtons", "PowerButtons",
// "MechButtons"), "CarControls", "CarShooting", "CrossHair"; the dialogs ("PauseMenu",
// "InstructionPanel", "LevelComplete", "FinalComplete", "LevelFailed",
// "LoadingScreen") and the "EndBanner" sit beside the HUD under "Canvas".
// Buttons are wired by the builders that own what they drive.
Hud BuildHud();

}  // namespace ironshift
