/*
 * Builds, finds, copies and hands over for destruction the objects of the scene tree. Ordinary
 * creation gives an object its transform as component zero, passes ownership to a scene, registers
 * the tag, links the object to a parent or the root list, and only then refreshes its active
 * state. Copying follows the same steps but holds that refresh back until references inside the
 * copy are remapped. Lookups walk the active scene and then the kept scene, or take the engine's
 * tag list and rank it by place in the hierarchy.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace ironshift {

// A vector's own destructor leaves the order of its elements open, so popping from the back fixes
// it: the transform at index zero outlives the components attached after it.
GameObject::~GameObject() {
  // Components go in reverse order, the transform last.
  while (!components_.empty()) components_.pop_back();
}

// The old tag is moved out first because RegisterTag takes it beside an object that already
// carries the new one. An unchanged tag returns before any of this, and without an Engine only the
// string changes.
void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  if (Engine::Exists()) Engine::Current().RegisterTag(this, old);
}

// Changes only the object's own flag. activeInHierarchy_ also depends on the parents, so working
// it out is left to RefreshActive.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (Engine::Exists()) Engine::Current().RefreshActive(this);
}

std::string GameObject::DebugName() const { return "'" + name + "'"; }

// The owner and type are set before the component joins the list and before the engine wakes it,
// so its Awake can already use both. The raw pointer stays good after the move, which passes on
// ownership and not the component itself.
void GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->type_ = &type;
  components_.push_back(std::move(c));
  // On an inactive object the component is only stored; this call does not wake it.
  if (activeInHierarchy_ && Engine::Exists()) Engine::Current().AwakeAndEnable(raw);
}

GameObject* GameObject::Make(std::string name, Transform* parent, std::unique_ptr<Transform> transform,
                             const ComponentType& transformType) {
  Engine& engine = Engine::Current();
  std::unique_ptr<GameObject> owned(new GameObject());
  GameObject* go = owned.get();
  go->name = std::move(name);
  Transform* t = transform.get();
  t->gameObject_ = go;
  t->type_ = &transformType;
  go->transform_ = t;
  go->components_.push_back(std::move(transform));
  // A given parent decides the scene, even while another scene is under construction. Template
  // status on the next line is inherited the same way.
  Scene* scene = parent ? parent->gameObject()->scene_ : &engine.constructionScene();
  go->isTemplate_ = parent && parent->gameObject()->isTemplate_;
  // The scene owns the object from here on; go and t are plain pointers into it.
  scene->Adopt(std::move(owned));
  engine.RegisterTag(go, "");
  if (parent) {
    t->parent_ = parent;
    parent->children_.push_back(t);
  } else {
    scene->AddRoot(t);
  }
  // Last, when scene, tag and parent link are all in place, so code run by activation meets a
  // finished object.
  engine.RefreshActive(go);
  return go;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return Make(std::move(name), parent, std::make_unique<Transform>(), ComponentType::Of<Transform>());
}

// Repeats the setup of Make but adds the object to no root list and never refreshes its active
// state. activeInHierarchy_ therefore keeps its initial false, and ForEachObject, which starts
// from the root lists, does not reach it from here.
GameObject* GameObject::CreateTemplate(std::string name) {
  Engine& engine = Engine::Current();
  std::unique_ptr<GameObject> owned(new GameObject());
  GameObject* go = owned.get();
  go->name = std::move(name);
  go->isTemplate_ = true;
  auto transform = std::make_unique<Transform>();
  transform->gameObject_ = go;
  transform->type_ = &ComponentType::Of<Transform>();
  go->transform_ = transform.get();
  go->components_.push_back(std::move(transform));
  Scene* scene = engine.buildingScene() ? engine.buildingScene() : &engine.assetScene();
  scene->Adopt(std::move(owned));
  engine.RegisterTag(go, "");
  return go;
}

// Compares whole type names, so the name of a base class does not find a derived component. The
// first match in list order wins.
Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
  for (const auto& c : components_)
    if (!c->destroyMarked_ && c->type().name == typeName) return c.get();
  return nullptr;
}

void GameObject::SendMessage(std::string_view operation, const Value& arg) const {
  // Copy the list: an operation may add or remove components.
  std::vector<Ref<Component>> targets;
  for (const auto& c : components_) targets.emplace_back(c.get());
  for (const Ref<Component>& ref : targets) {
    // dynamic_cast turns null into null, so a target whose Ref no longer yields a pointer is
    // passed over together with components that are not Behaviours.
    auto* b = dynamic_cast<Behaviour*>(ref.get());
    if (!b) continue;
    MemberFinder finder(operation);
    finder.Visit(*b);
    const OperationRef* op = finder.operation();
    // A Behaviour without this operation is skipped silently; having no receiver is not an error.
    if (!op) continue;
    // Guard is given a C string, and a string_view need not end in a null character.
    std::string name(operation);
    Engine::Guard(b, name.c_str(), [&] {
      std::string error;
      // A failed call is logged and the loop goes on to the next component.
      if (!op->invoke(arg, error)) Log::ErrorF("SendMessage ", name, " to ", b->DebugName(), ": ", error);
    });
  }
}

void ForEachObject(const std::function<bool(GameObject*)>& visit, bool includeInactive) {
  Engine& engine = Engine::Current();
  // A std::function, since a lambda held in auto cannot name itself to recurse.
  std::function<bool(GameObject*)> walk = [&](GameObject* go) {
    // True means "carry on with the siblings". The children are not visited, so one inactive
    // object hides its whole subtree, whereas false from visit ends the walk across both scenes.
    if (!includeInactive && !go->activeInHierarchy()) return true;
    if (!visit(go)) return false;
    for (Transform* c : go->transform()->children())
      if (!walk(c->gameObject())) return false;
    return true;
  };
  for (Scene* scene : {&engine.activeScene(), &engine.keptScene()})
    for (Transform* root : scene->roots())
      if (!walk(root->gameObject())) return;
}

// A plain name matches at any depth, first in walk order; a name with a slash is anchored at a
// root. "/A/B" loses its leading slash, "A" is compared with the roots and "B" goes to
// Transform::Find. "/A" has no slash left, so the root itself is the result.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  Engine& engine = Engine::Current();
  if (nameOrPath.find('/') != std::string_view::npos) {
    std::string_view path = nameOrPath;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (Scene* scene : {&engine.activeScene(), &engine.keptScene()})
      for (Transform* root : scene->roots()) {
        // Roots may share a name, so the search goes on when one of them lacks the rest of the
        // path or its match is inactive.
        if (root->gameObject()->name != rootName) continue;
        Transform* t = slash == std::string_view::npos ? root : root->Find(path.substr(slash + 1));
        if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
      }
    return nullptr;
  }
  GameObject* found = nullptr;
  ForEachObject(
      [&](GameObject* go) {
        if (go->name != nameOrPath) return true;
        found = go;
        return false;
      },
      false);
  return found;
}

namespace {
// Positions of objects in hierarchy order: scene, then sibling indices. A
// scene's roots can be many (spawned soldiers and shots sit there), so the
// places of the roots of the objects asked about come from one walk of each
// scene's root list, not from a search of the list for every object.
// Appends the object's key to `out`: scene, root place, then sibling indices
// down to it. The roots' places come from the scene's own table.
void AppendHierarchyKey(const GameObject* go, std::vector<int>& out) {
  // The buffer may already hold other objects' keys; only the part from here on is reversed below.
  const std::size_t first = out.size();
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    if (t->parent()) {
      out.push_back(t->GetSiblingIndex());
    } else {
      const Scene* scene = t->gameObject() ? t->gameObject()->scene() : nullptr;
      // A root without a scene, or with a negative place, counts as place 0.
      out.push_back(std::max(scene ? scene->RootIndex(t) : -1, 0));
    }
  }
  // Pushed last so that it leads after the reversal. Child 2 of root 5 in the active scene is
  // gathered as 2, 5, 0 and becomes 0, 5, 2.
  out.push_back(go->scene() == &Engine::Current().activeScene() ? 0 : 1);
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

// Filters a local vector, so the engine's own tag list keeps its inactive objects.
std::vector<GameObject*> ActiveTagged(std::string_view tag) {
  std::vector<GameObject*> tagged = Engine::Current().TaggedObjects(tag);
  std::erase_if(tagged, [](const GameObject* go) { return !go->activeInHierarchy(); });
  return tagged;
}
}  // namespace

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> tagged = ActiveTagged(tag);
  if (tagged.size() < 2) return tagged;
  // Every key in one buffer, the objects sorted by them.
  std::vector<int> keys;
  // Key i runs from starts[i] to starts[i + 1]. The extra entry pushed after the loop closes the
  // last key.
  std::vector<std::size_t> starts;
  starts.reserve(tagged.size() + 1);
  for (GameObject* go : tagged) {
    starts.push_back(keys.size());
    AppendHierarchyKey(go, keys);
  }
  starts.push_back(keys.size());
  // Indices are sorted in place of the objects, because an object's key is found by its original
  // index.
  std::vector<std::size_t> byKey(tagged.size());
  for (std::size_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
  auto begin = [&](std::size_t i) { return keys.begin() + static_cast<std::ptrdiff_t>(starts[i]); };
  // A key that is a prefix of another sorts first, so a parent {0, 5} comes before its child {0,
  // 5, 2}.
  auto before = [&](std::size_t a, std::size_t b) {
    return std::lexicographical_compare(begin(a), begin(a + 1), begin(b), begin(b + 1));
  };
  // The tag list mostly keeps hierarchy order already (objects made in order).
  if (!std::is_sorted(byKey.begin(), byKey.end(), before)) std::sort(byKey.begin(), byKey.end(), before);
  std::vector<GameObject*> out;
  out.reserve(tagged.size());
  for (std::size_t i : byKey) out.push_back(tagged[i]);
  return out;
}

// Gives the first object in hierarchy order with a single pass for the smallest key, without
// sorting. A lone match needs no key at all.
GameObject* GameObject::FindWithTag(std::string_view tag) {
  std::vector<GameObject*> tagged = ActiveTagged(tag);
  if (tagged.size() < 2) return tagged.empty() ? nullptr : tagged.front();
  GameObject* best = nullptr;
  std::vector<int> bestKey, key;
  for (GameObject* go : tagged) {
    key.clear();
    AppendHierarchyKey(go, key);
    // The swap hands the old best key's storage to key, which is cleared and reused in the next
    // round.
    if (!best || key < bestKey) best = go, bestKey.swap(key);
  }
  return best;
}

// ---------------------------------------------------------------------------

void Destroy(GameObject* object, float delay) {
  // Null is ignored, so callers need not test first.
  if (object) Engine::Current().ScheduleDestroy(object, delay);
}

void Destroy(Component* component, float delay) {
  if (component) Engine::Current().ScheduleDestroy(component, delay);
}

void DestroyImmediate(GameObject* object) {
  if (object) Engine::Current().DestroyNow(object);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Engine& engine = Engine::Current();
  GameObject* root = object->transform()->root()->gameObject();
  // A template is in no root list to be moved from, and a root already kept would only be added
  // again.
  if (root->isTemplate() || root->scene() == &engine.keptScene()) return;
  // Must come before MoveSubtree, while root->scene() still names the scene whose root list holds
  // it.
  if (root->scene()) root->scene()->RemoveRoot(root->transform());
  Scene::MoveSubtree(root, &engine.keptScene(), false);
  engine.keptScene().AddRoot(root->transform());
}

// ---------------------------------------------------------------------------
// Instantiate

struct InstantiateAccess {
  // Filled by the whole of CopyTree before Remap reads it, so a reference to an object copied
  // later than its holder is found too.
  std::unordered_map<uint32_t, Object*> map;  // original's slot -> copy
  std::vector<Component*> copies;

  GameObject* CopyTree(GameObject* original, Transform* parent, Scene* scene) {
    Engine& engine = Engine::Current();
    const Transform* srcT = original->transform();
    // A transform type without a clone function falls back to a plain Transform copy below.
    std::unique_ptr<Component> tcopy = srcT->type().clone ? srcT->type().clone(*srcT) : nullptr;
    std::unique_ptr<Transform> t(static_cast<Transform*>(tcopy.release()));
    if (!t) t = std::make_unique<Transform>(*srcT);

    std::unique_ptr<GameObject> owned(new GameObject());
    GameObject* go = owned.get();
    go->name = original->name;
    go->layer = original->layer;
    go->tag_ = original->tag_;
    // Only the object's own flag is copied; activeInHierarchy_ stays false until the caller runs
    // RefreshActive.
    go->activeSelf_ = original->activeSelf_;
    Transform* raw = t.get();
    raw->gameObject_ = go;
    raw->type_ = &srcT->type();
    go->transform_ = raw;
    go->components_.push_back(std::move(t));
    // Taken from the new parent and not from the original, so a template copied without a parent
    // becomes an ordinary object.
    go->isTemplate_ = parent && parent->gameObject()->isTemplate_;
    scene->Adopt(std::move(owned));
    engine.RegisterTag(go, "");
    if (parent) {
      raw->parent_ = parent;
      parent->children_.push_back(raw);
    } else {
      scene->AddRoot(raw);
    }
    // Object and transform are entered separately, as a reference may point at either.
    map[original->instanceId()] = go;
    map[srcT->instanceId()] = raw;
    copies.push_back(raw);

    // Starts at 1 because the transform, component zero, is already copied.
    for (std::size_t i = 1; i < original->components().size(); ++i) {
      Component* c = original->components()[i].get();
      if (c->destroyMarked_) continue;
      // With no map entry for it, references to a component left out keep pointing at the
      // original.
      if (!c->type().clone) {
        Log::ErrorF("Instantiate: ", c->type().name, " on '", original->name, "' cannot be copied; left out");
        continue;
      }
      std::unique_ptr<Component> copy = c->type().clone(*c);
      Component* copyRaw = copy.get();
      copyRaw->gameObject_ = go;
      copyRaw->type_ = &c->type();
      go->components_.push_back(std::move(copy));
      map[c->instanceId()] = copyRaw;
      copies.push_back(copyRaw);
    }
    for (Transform* child : original->transform()->children())
      if (!child->gameObject()->destroyMarked_) CopyTree(child->gameObject(), raw, scene);
    return go;
  }

  void Remap() {
    RefVisitor remap([&](ObjectHandle& h) {
      // Handles that resolve to nothing stay as they are, since the lookup below goes by slot
      // alone.
      if (!h.Resolve()) return;
      auto it = map.find(h.slot);
      if (it != map.end()) h = it->second->handle();
    });
    for (Component* c : copies) remap.Visit(*c);
  }

  // The copy, complete and remapped, not yet active.
  static GameObject* Copy(GameObject* original, Transform* parent) {
    Require(original, "Instantiate: the original is missing");
    Engine& engine = Engine::Current();
    Scene* scene = parent ? parent->gameObject()->scene() : &engine.constructionScene();
    InstantiateAccess access;
    GameObject* copy = access.CopyTree(original, parent, scene);
    access.Remap();
    return copy;
  }
};

GameObject* Instantiate(GameObject* original, Transform* parent) {
  GameObject* copy = InstantiateAccess::Copy(original, parent);
  // Activation waits until Copy has remapped the references, so Awake does not start with handles
  // into the original subtree.
  Engine::Current().RefreshActive(copy);
  return copy;
}

GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  GameObject* copy = InstantiateAccess::Copy(original, parent);
  // Placed before activation so Awake and OnEnable see the final pose.
  copy->transform()->SetPositionAndRotation(position, rotation);
  Engine::Current().RefreshActive(copy);
  return copy;
}

namespace instantiate_detail {
Component* CopyOf(GameObject* originalRoot, GameObject* copyRoot, Component* originalComponent) {
  // Same place in the copied tree: the path of child indices and the component index.
  std::vector<int> path;
  for (Transform* t = originalComponent->transform(); t != originalRoot->transform(); t = t->parent())
    path.push_back(t->GetSiblingIndex());
  Transform* t = copyRoot->transform();
  // The path was gathered from the component's object upward, so it is replayed backwards: {2, 0}
  // means child 0 of the root, then child 2 of that.
  for (auto it = path.rbegin(); it != path.rend(); ++it) t = t->GetChild(*it);
  const auto& srcList = originalComponent->gameObject()->components();
  std::size_t index = 0;
  for (; index < srcList.size(); ++index)
    if (srcList[index].get() == originalComponent) break;
  const auto& dstList = t->gameObject()->components();
  return index < dstList.size() ? dstList[index].get() : nullptr;
}
}  // namespace instantiate_detail

}  // namespace ironshift
