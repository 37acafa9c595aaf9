/*
 * Builds the opening screen: the logo, a loading bar with a small robot riding on it, and the
 * consent question on top. One object, "LoadingScreen", carries the scripts; AssetsLoadingScript
 * is handed the text, the fill image and the slider to drive. Either answer to the question calls
 * its StartDisclaimer, so the loading goes on whatever the player chooses.
 */
#include "content/frontend/loading/loading_scene.h"

#include "content/frontend/front_settings.h"
#include "content/frontend/front_sounds.h"
#include "content/frontend/front_style.h"
#include "content/frontend/privacy/privacy_panel.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/frontend/consent/consent_panel.h"
#include "game/frontend/loading/assets_loading_script.h"
#include "game/frontend/settings/graphics_settings.h"
#include "game/frontend/tweening/tween_manager.h"

namespace ironshift {

void BuildLoadingScene(Scene&) {
  using namespace front;
  MakeMainCamera();
  BuildSoundManager();

  GameObject* canvas = MakeCanvas("Canvas");
  GameObject* background = Fill("Background", canvas);
  AddImage(background, RoundedSprite({64, 256}, 0, Color(0.10f, 0.17f, 0.28f, 1), Color(0.03f, 0.04f, 0.08f, 1)))
      ->raycastTarget = false;

  GameObject* logo = At("Logo", canvas, {0.5f, 1}, {0, -190}, {900, 200});
  Label(logo, "Title", "IRONSHIFT", 104, {0, 30}, {900, 120});
  Label(logo, "Tagline", "robot  /  dragon  /  car", 30, {0, -52}, {900, 44}, TextAnchor::MiddleCenter, kAccent);
  TweenManager* logoIn = SlideIn(logo, -60.0f, 0.8f);
  // The same tween that slides the logo in also fades it, over the same 0.8 seconds, so both end
  // together.
  logoIn->isFade = true;
  logoIn->startFadeVal = 0.0f;
  logoIn->endFadeVal = 1.0f;
  logoIn->duration = 0.8f;
  logoIn->ease = Ease::OutCubic;

  GameObject* loading = At("Loading", canvas, {0.5f, 0}, {0, 200}, {900, 260});
  Text* text = Label(loading, "ShowText", "", kBodySize + 2, {0, 70}, {860, 120}, TextAnchor::MiddleCenter, kBody);
  GameObject* bar = At("FillBarBack", loading, {0.5f, 0.5f}, {0, -40}, {760, 30});
  AddImage(bar, RoundedSprite({760, 30}, 15, kSlateDeep, Color(0.10f, 0.13f, 0.19f, 1), Color(1, 1, 1, 0.12f), 2.0f))
      ->raycastTarget = false;
  // Stretched over the bar less 6 units each way, which leaves a rim of 3 all round and matches
  // the 754 by 24 sprite on the 760 by 30 bar.
  GameObject* fillObject = Box("FillBar", bar, {0, 0}, {1, 1}, {0, 0}, {-6, -6});
  Image* fill = AddImage(fillObject, RoundedSprite({754, 24}, 12, kGold, kAccentDeep));
  // A filled image reveals part of the sprite instead of squeezing it, so the rounded left end
  // keeps its shape. It starts at 0, an empty bar.
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillOrigin = 0;
  fill->SetFillAmount(0.0f);
  fill->raycastTarget = false;
  // The little robot riding along the bar.
  GameObject* carObject = At("car", loading, {0.5f, 0.5f}, {0, -40}, {760, 64});
  // The breathing goes on this area and not on the handle, because the slider sets the handle's
  // anchors and the two would otherwise work on one transform. It is raised 18 units so the robot
  // rides above the bar.
  GameObject* handleArea = Box("Handle Slide Area", carObject, {0, 0}, {1, 1}, {0, 18}, {0, 0});
  GameObject* handle = Box("Handle", handleArea, {0, 0}, {0, 1}, {0, 0}, {64, 0});
  static_cast<RectTransform*>(handle->transform())->SetPivot({0.5f, 0.5f});
  AddImage(handle, Icon("robot"))->raycastTarget = false;
  // It breathes through the last two seconds too, when the bar stands full.
  Breathe(handleArea);
  auto* car = carObject->AddComponent<Slider>();
  car->handleRect = static_cast<RectTransform*>(handle->transform());
  // The slider only displays progress: it takes no input, and its first value is set without
  // raising a change event.
  car->interactable = false;
  car->SetValueWithoutNotify(0.0f);
  Label(loading, "Hint", "Loading", 22, {0, -96}, {400, 32}, TextAnchor::MiddleCenter, Color(0.6f, 0.66f, 0.76f, 1));

  GameObject* flow = GameObject::Create("LoadingScreen");
  auto* script = flow->AddComponent<AssetsLoadingScript>();
  script->Instructions = FrontEndSettings::kLoadingTexts;
  script->ShowText = text;
  script->FillBar = fill;
  script->car = car;
  flow->AddComponent<TaptoPlayScript>();
  // The window as the player left it: full screen when that was chosen.
  flow->AddComponent<GraphicsSettings>();

  // The question comes over the loading screen until it is answered.
  GameObject* privacy = BuildPrivacyPanel(canvas);
  Modal consent = MakeModal(canvas, "ConsentPanel", FrontEndSettings::kConsentTitle, {900, 500});
  consent.root->SetActive(true);
  Label(consent.card, "Question", FrontEndSettings::kConsentQuestion, kBodySize, {0, 60}, {780, 180},
        TextAnchor::MiddleCenter, kBody);
  auto* panel = flow->AddComponent<ConsentPanel>();
  panel->panel = consent.root;
  Button* accept = MakeButton(consent.card, "AcceptButton", "Accept", {0.5f, 0}, {150, 150}, {280, 92});
  // The answer goes to the ConsentPanel first and then the loading starts, since calls run in the
  // order added. The decline button keeps the same order.
  accept->onClick.AddPersistentCall(OperationCall(panel, "Accept"));
  accept->onClick.AddPersistentCall(OperationCall(script, "StartDisclaimer"));
  Button* decline =
      MakeButton(consent.card, "DeclineButton", "No thanks", {0.5f, 0}, {-150, 150}, {280, 92}, ButtonStyle::Secondary);
  decline->onClick.AddPersistentCall(OperationCall(panel, "Decline"));
  decline->onClick.AddPersistentCall(OperationCall(script, "StartDisclaimer"));
  Button* read = MakeButton(consent.card, "PrivacyButton", "Read the privacy notice", {0.5f, 0}, {0, 52}, {420, 56},
                            ButtonStyle::Secondary, 24);
  // Opens the notice without answering; the question stays open beneath it and still waits.
  read->onClick.AddPersistentCall(SetActiveCall(privacy, true));
  // The notice opens above the question.
  privacy->transform()->SetAsLastSibling();
}

}  // namespace ironshift
