/*
 * Builds UI objects and the persistent calls that bind them for the scene builders. Objects are
 * created with a RectTransform from the start, which is what makes the static_casts from Transform
 * valid.
 */
#include "content/assets/scene_kit.h"

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace ironshift {

GameObject* FindChild(GameObject* parent, std::string_view name) {
  Transform* t = parent ? parent->transform()->Find(name) : nullptr;
  return t ? t->gameObject() : nullptr;
}

GameObject* UiObject(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size,
                     Vector2 pivot) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent ? parent->transform() : nullptr);
  auto* rt = static_cast<RectTransform*>(go->transform());
  // With both anchors on one point the size delta is the rectangle's own size, not an offset from
  // the parent's.
  rt->SetAnchors(anchor, anchor);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return go;
}

PersistentCall OperationCall(Component* target, std::string operation, Value argument) {
  PersistentCall call;
  call.target = target;
  call.operation = std::move(operation);
  call.argument = std::move(argument);
  return call;
}

PersistentCall SetActiveCall(GameObject* go, bool on) {
  PersistentCall call;
  call.targetObject = go;
  call.operation = "SetActive";
  call.argument = Value(on);
  return call;
}

void Caption(GameObject* button, const std::string& text, int fontSize) {
  GameObject* go = GameObject::CreateWith<RectTransform>("Text", button->transform());
  auto* rt = static_cast<RectTransform*>(go->transform());
  // Anchors on opposite corners with a zero delta make the label follow the button's size.
  rt->SetAnchors({0, 0}, {1, 1});
  rt->SetSizeDelta({0, 0});
  Text* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = TextAnchor::MiddleCenter;
  // Otherwise the label, lying over the whole button, would take the pointer itself.
  t->raycastTarget = false;
}

}  // namespace ironshift
