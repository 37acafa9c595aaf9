#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"

namespace ironshift {

class MinimapItem;

// The minimap: a top-down orthographic camera held above a follow target that
// draws into a render texture, which a HUD image shows. Items on objects
// (fires, soldiers, turrets) are flat markers on the minimap layer, which only
// the minimap's camera draws.
class Minimap : public Behaviour {
 public:
  // The layer of item markers; other cameras should leave it out of their mask.
  static constexpr int kLayer = 30;

  // What the view is centred on.
  Ref<Transform> target;
  float height = 120.0f;
  // Half the side of the square of world shown.
  float viewSize = 60.0f;
  // Turns the view with the target's heading instead of keeping north up.
  bool rotateWithTarget = false;
  int resolution = 256;
  // The view need not be live: it may draw only every this many frames, and
  // without the sun's shadows.
  int renderInterval = 1;
  bool renderShadows = true;

  Transform* followTarget() const { return target.get(); }
  void SetTarget(Transform* t) { target = t; }
  void SetTarget(GameObject* o) { target = o ? o->transform() : nullptr; }

  // Made on creation: the view camera (a child) and its texture.
  const std::shared_ptr<RenderTexture>& view() const { return view_; }
  Camera* viewCamera() const { return camera_.get(); }

  // Live items, in the order they came.
  static std::vector<MinimapItem*> Items();

  void Awake() override;
  void LateUpdate() override;
  void Describe(Describer& d) override;

 private:
  std::shared_ptr<RenderTexture> view_;
  Ref<Camera> camera_;
};

// Marks an object on the minimap with a coloured square that follows it.
class MinimapItem : public Behaviour {
 public:
  Color color = Color::red();
  float iconSize = 4.0f;

  // Takes the item off the minimap for good (the object it marks has ended).
  void Remove();
  bool removed() const { return removed_; }
  GameObject* marker() const { return marker_.get(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Describe(Describer& d) override;

 private:
  void MakeMarker();
  Ref<GameObject> marker_;
  bool removed_ = false;
};

}  // namespace ironshift
