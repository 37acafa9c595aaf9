/*
 * Builds the robot shop screen in code. BuildStage lays out the lit 3D stage and returns the two
 * figures; BuildBusSelectionScene then adds the sounds, a BusSelection component on an inactive
 * object, and the canvas drawn over the stage. As the widgets are made, their pointers are stored
 * in the shop's fields, and the buttons call back into the shop through operations named by
 * string. The shop object is switched on at the very end, when the fields it works with have been
 * filled.
 */
#include "content/frontend/bus_selection/bus_selection_scene.h"

#include "content/frontend/front_sounds.h"
#include "content/frontend/front_style.h"
#include "content/frontend/props.h"
#include "content/frontend/skins/robot_roster.h"
#include "content/robot/robot.h"
#include "content/vehicles/vehicles.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"
#include "game/frontend/back_key/back_key.h"
#include "game/frontend/bus_selection.h"
#include "game/frontend/tweening/tween_manager.h"

namespace ironshift {
namespace {

using namespace front;

// The two figures BuildStage hands back. Both hang on the turntable at about the same spot, so
// they are meant to be shown one at a time.
struct Stage {
  GameObject* robot;
  GameObject* mech;
};

// A dark floor under a pale turntable with a glowing rim, a key light from
// the front left, and the two figures on the turntable.
Stage BuildStage() {
  // The render settings are static rather than owned by the scene, so they are reset before this
  // stage sets its own. A reset placed further down would throw these values away.
  RenderSettings::Reset();
  RenderSettings::fog = false;
  RenderSettings::ambientSkyColor = {0.42f, 0.48f, 0.62f, 1};
  RenderSettings::ambientGroundColor = {0.16f, 0.14f, 0.16f, 1};

  // The camera stands 8.2 units in front of the turntable and looks slightly down: 0.55 lower over
  // 8.2, about 4 degrees.
  Camera* camera = MakeMainCamera(Color(0.05f, 0.08f, 0.14f, 1));
  camera->fieldOfView = 32.0f;
  camera->nearClipPlane = 0.2f;
  camera->farClipPlane = 80.0f;
  camera->transform()->SetPosition({0, 2.0f, -8.2f});
  camera->transform()->LookAt(Vector3(0, 1.45f, 0));

  GameObject* sun = GameObject::Create("KeyLight");
  sun->transform()->SetRotation(Quaternion::Euler(38, 28, 0));
  auto* key = sun->AddComponent<Light>();
  key->intensity = 1.15f;
  key->color = Color(1.0f, 0.96f, 0.90f, 1);
  key->shadowStrength = 0.6f;

  GameObject* stage = GameObject::Create("Stage");
  Transform* s = stage->transform();
  const PrimitiveType disc = PrimitiveType::Cylinder;
  Prop("Floor", s, disc, {0, -0.06f, 0}, {30, 0.05f, 30}, PlainMaterial("StageFloor", Color(0.09f, 0.11f, 0.16f, 1)));
  Prop("Plinth", s, disc, {0, 0.04f, 0}, {3.4f, 0.08f, 3.4f}, PlainMaterial("StagePlinth", Color(0.30f, 0.34f, 0.42f, 1)));
  // The rim is 0.14 wider than the plinth, so a thin ring of it shows all round. Its unlit
  // material keeps the orange at full strength whatever the key light does.
  Prop("Rim", s, disc, {0, 0.05f, 0}, {3.54f, 0.06f, 3.54f},
       PlainMaterial("StageRim", Color(1.0f, 0.62f, 0.18f, 1), "Unlit"));
  // What has to turn is parented to this object, while the floor, plinth and rim stay on the stage
  // and keep still. The figures face +z and the camera looks from -z, so 180 degrees would be
  // head-on; 200 starts them 20 degrees off.
  GameObject* turntable = GameObject::Create("Turntable", s);
  turntable->transform()->SetLocalPosition({0, 0.12f, 0});
  turntable->transform()->SetLocalRotation(Quaternion::Euler(0, 200, 0));
  turntable->AddComponent<Turntable>();
  Prop("Top", turntable->transform(), disc, {0, 0, 0}, {3.1f, 0.04f, 3.1f},
       PlainMaterial("StageTop", Color(0.46f, 0.50f, 0.58f, 1)));

  Stage out{};
  out.robot = BuildRobotFigure(turntable->transform());
  out.robot->transform()->SetLocalPosition({0, 0.02f, 0});
  // Its trim follows the robot shown, as it will in play.
  auto* trim = out.robot->AddComponent<StageTrim>();
  trim->materials = TrimMaterials();
  // The list is taken once, from the renderers wearing this material now. A part added to the
  // figure after this loop would not be among them.
  for (Renderer* r : RenderersWearing(out.robot, "RobotAccent")) trim->parts.emplace_back(r);
  out.mech = BuildMechFigure(turntable->transform());
  // At this scale the top of the mech's beacon, 3.82 units up at full size, stands about 1.68
  // above the turntable's origin.
  out.mech->transform()->SetLocalScale({0.44f, 0.44f, 0.44f});
  out.mech->SetActive(false);
  return out;
}

// A round button: the corner radius of 56 is half of the 112 side, which turns the rounded square
// into a circle. The arrow picture ignores the pointer, so a press on it reaches the face
// underneath.
Button* ArrowButton(GameObject* parent, const char* name, const char* icon, Vector2 anchor, Vector2 pos) {
  const Vector2 size(112, 112);
  GameObject* go = At(name, parent, anchor, pos, size);
  Image* face = AddImage(go, RoundedSprite(size, 56, kSlate, kSlateDeep, Color(1, 1, 1, 0.22f), 2.5f));
  auto* button = go->AddComponent<Button>();
  button->targetGraphic = face;
  button->colors.pressedColor = Color(0.80f, 0.80f, 0.80f, 1.0f);
  AddClickSound(button);
  AddImage(At("Arrow", go, {0.5f, 0.5f}, {0, 0}, {64, 64}), Icon(icon))->raycastTarget = false;
  return button;
}

}  // namespace

// The order of steps matters. The stage comes first because the shop needs its figures, and the
// shop comes before the canvas because the buttons need it as the target of their calls.
void BuildBusSelectionScene(Scene&) {
  const Stage stage = BuildStage();
  BuildSoundManager();
  BuildMenuMusic();

  GameObject* manager = GameObject::Create("BusSelection");
  manager->SetActive(false);  // wakes once every field is in place
  auto* shop = manager->AddComponent<BusSelection>();
  shop->playerMaterials = ShopMaterials();
  // Prices and names are filled in the same pass, so one index means the same robot in both lists.
  for (const RobotSkin& robot : RobotRoster()) {
    shop->prices.push_back(robot.price);
    shop->robotNames.emplace_back(robot.name);
  }
  shop->Robot = stage.robot;
  shop->Mechobot = stage.mech;

  GameObject* canvas = MakeCanvas("Canvas");
  GameObject* screen = Fill("Screen", canvas);
  GameObject* top = MakeTopBar(screen);
  Label(top, "Title", "Choose your robot", kTitleSize - 8, {0, 4}, {620, 64});
  // The pill is 250 wide with its middle 150 from the right edge, which leaves a margin of 25.
  shop->totalEarning = MakeCoinsPill(top, {1, 0.5f}, {-150, 4});
  Button* back = MakeButton(top, "BackButton", "Back", {0, 0.5f}, {110, 4}, {170, 72}, ButtonStyle::Secondary, 30);
  // The operation is given as a string, so renaming it on the shop means changing the text here as
  // well. The same goes for the other operation calls below.
  back->onClick.AddPersistentCall(OperationCall(shop, "BackButton"));

  Button* left = ArrowButton(screen, "LeftButton", "arrow_left", {0, 0.5f}, {120, 10});
  left->onClick.AddPersistentCall(OperationCall(shop, "LeftFun"));
  Button* right = ArrowButton(screen, "RightButton", "arrow_right", {1, 0.5f}, {-120, 10});
  right->onClick.AddPersistentCall(OperationCall(shop, "RightFun"));

  // Over the stage the robot's name and its place in the line-up; under it
  // the price and buy, or play.
  shop->robotName = AddText(At("RobotName", screen, {0.5f, 1}, {0, -152}, {600, 62}), "", 50);
  shop->robotIndex =
      AddText(At("RobotIndex", screen, {0.5f, 1}, {0, -196}, {300, 34}), "", 24, TextAnchor::MiddleCenter, kBody);
  GameObject* info = At("Info", screen, {0.5f, 0}, {0, 84}, {760, 120});
  GameObject* tag = At("PriceTag", info, {0.5f, 0.5f}, {-140, 0}, {230, 84});
  AddImage(tag, RoundedSprite({230, 84}, 42, Color(0.10f, 0.14f, 0.22f, 0.94f), kCard, Color(1, 0.82f, 0.25f, 0.55f), 2.5f))
      ->raycastTarget = false;
  AddImage(At("Coin", tag, {0, 0.5f}, {44, 0}, {58, 58}), Icon("coin"))->raycastTarget = false;
  // The number begins at 156 - 75 = 81, just past the coin, whose right edge is at 44 + 29 = 73.
  // It is left-aligned, so short and long prices start at the same place.
  shop->price = AddText(At("Price", tag, {0, 0.5f}, {156, 0}, {150, 64}), "", 40, TextAnchor::MiddleLeft, kGold);
  // The field holds the whole tag, so hiding it takes the coin and the number along.
  shop->vehiclePrice = tag;
  Button* buy = MakeButton(info, "BuyButton", "BUY", {0.5f, 0.5f}, {130, 0}, {240, 92}, ButtonStyle::Primary, 44);
  buy->onClick.AddPersistentCall(OperationCall(shop, "BuyButton"));
  shop->buyButton = buy->gameObject();
  // The play button spans -170 to 170, across both the price tag (-255 to -25) and the buy button
  // (10 to 250). It is therefore an alternative to that pair and would overlap them if shown
  // together.
  Button* play = MakeButton(info, "PlayButton", "PLAY", {0.5f, 0.5f}, {0, 0}, {340, 104}, ButtonStyle::Primary, 56);
  play->onClick.AddPersistentCall(OperationCall(shop, "SelectVehicle"));
  // PopIn returns its tween so that settings it has no parameters for, here the shake, can be
  // added afterwards.
  TweenManager* pop = PopIn(play->gameObject(), 0.8f, 0.3f);
  pop->isShake = true;
  pop->strength = 6.0f;
  pop->shakeDuration = 0.25f;
  shop->playButton = play->gameObject();

  Modal poor = MakeModal(canvas, "NotEnoughCoins", "Not enough coins", {720, 400});
  AddImage(At("Coin", poor.card, {0.5f, 0.5f}, {0, 40}, {96, 96}), Icon("coin"))->raycastTarget = false;
  Label(poor.card, "Message", "Pick up the coins in the city and claim\nthe daily bonus to earn more.", kBodySize, {0, -50}, {640, 80},
        TextAnchor::MiddleCenter, kBody);
  Button* ok = MakeButton(poor.card, "CloseButton", "OK", {0.5f, 0}, {0, 70}, {240, 84});
  // Closing switches off the modal's root, so the dim backdrop goes with the card and the screen
  // behind can be pressed again.
  ok->onClick.AddPersistentCall(SetActiveCall(poor.root, false));
  shop->notEnoughCoins = poor.root;
  // The back key closes the panel, else goes back as the Back button does.
  manager->AddComponent<BackKey>()->buttons = {Ref<Button>(ok), Ref<Button>(back)};

  // Added to the canvas after the screen and the modal, so that it covers both when shown.
  const LoadingOverlay loading = MakeLoadingOverlay(canvas, "Into the city");
  shop->Load_Screen = loading.root;
  shop->FillBar = loading.bar;
  // Any further field of the shop or of the back key belongs above this line.
  manager->SetActive(true);
}

}  // namespace ironshift
