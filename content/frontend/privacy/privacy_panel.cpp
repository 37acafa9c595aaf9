/*
 * Builds the privacy card from the front end's shared widgets: a modal, a dark page with one text
 * box on it, and a scroller component on that page. The scroller is given the whole notice as its
 * content and the text box as its view, so the box starts empty.
 */
#include "content/frontend/privacy/privacy_panel.h"

#include "content/frontend/front_settings.h"
#include "content/frontend/front_style.h"
#include "game/frontend/privacy/scrolling_text.h"

namespace ironshift {

GameObject* BuildPrivacyPanel(GameObject* canvas) {
  using namespace front;
  const Vector2 size(900, 600);
  Modal m = MakeModal(canvas, "PrivacyPanel", "Privacy", size);
  GameObject* page = At("Page", m.card, {0.5f, 0.5f}, {-40, 6}, {740, 380});
  AddImage(page, RoundedSprite({740, 380}, 16, Color(0.05f, 0.07f, 0.11f, 1), Color(0.05f, 0.07f, 0.11f, 1)));
  GameObject* textBox = At("Text", page, {0.5f, 0.5f}, {0, 0}, {700, 350});
  Text* view = AddText(textBox, "", 26, TextAnchor::UpperLeft, kBody);
  view->lineSpacing = 1.0f;
  auto* scroll = page->AddComponent<ScrollingText>();
  scroll->content = FrontEndSettings::kPrivacyText;
  scroll->view = view;
  Button* up = MakeButton(m.card, "ScrollUp", "Up", {0.5f, 0.5f}, {395, 110}, {92, 150}, ButtonStyle::Secondary, 26);
  // The scroller is reached by operation name, so this string has to match one it answers to.
  up->onClick.AddPersistentCall(OperationCall(scroll, "ScrollUp"));
  Button* down = MakeButton(m.card, "ScrollDown", "Down", {0.5f, 0.5f}, {395, -90}, {92, 150}, ButtonStyle::Secondary, 26);
  down->onClick.AddPersistentCall(OperationCall(scroll, "ScrollDown"));
  Button* close = MakeButton(m.card, "CloseButton", "Close", {0.5f, 0}, {0, 62}, {260, 80});
  // Close deactivates the root and destroys nothing, so the same panel can be shown again.
  close->onClick.AddPersistentCall(SetActiveCall(m.root, false));
  return m.root;
}

}  // namespace ironshift
