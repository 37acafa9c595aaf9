#pragma once

#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/math/vector2.h"
#include "engine/ui/ui_event.h"

namespace ironshift {

// Small pieces the scene builders share.

// A child by name or path ("Buttons/Jump"), inactive ones too; null when the
// parent is null or has no such child.
GameObject* FindChild(GameObject* parent, std::string_view name);

// The first T in the scene being built (inactive ones too). A builder cannot
// use the global finds: the scene it builds is not the loaded one yet.
template <class T>
T* FindInScene(Scene& scene) {
  for (GameObject* root : scene.rootGameObjects())
    if (T* found = root->GetComponentInChildren<T>(true)) return found;
  return nullptr;
}

// A UI rectangle of the given size anchored at one point of its parent, placed
// at pos from that point, turning about pivot.
GameObject* UiObject(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size,
                     Vector2 pivot = {0.5f, 0.5f});

// A binding made in scene data: an operation of a component by name (with a
// fixed argument, if any), or an object's SetActive.
PersistentCall OperationCall(Component* target, std::string operation, Value argument = {});
PersistentCall SetActiveCall(GameObject* go, bool on);

// A centred label filling a button, which lets pointers through to it.
void Caption(GameObject* button, const std::string& text, int fontSize = 20);

}  // namespace ironshift
