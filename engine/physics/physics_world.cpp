/*
 * Keeps a Bullet dynamics world in line with the scene's transforms, advances it one fixed step at
 * a time and turns its contact manifolds into trigger and collision callbacks. Colliders and
 * bodies sit in slot vectors; the slot is stored both in the scene object and in the Bullet
 * object's user indices, so either side leads to the record. A solid collider under a body becomes
 * a child of that body's compound shape, while static colliders and triggers own a collision
 * object. A step runs in a fixed order: sync, joints, velocities, Bullet, write-back to
 * transforms, contact collection, event delivery. Queries sync first if the frame stage changed,
 * then filter Bullet's hits by layer and trigger.
 */
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint_world.h"
#include "engine/physics/rigidbody.h"

namespace ironshift {

namespace {

// The world behind Active and Get. The latest one constructed takes this over, and a destructor
// clears it only while it still points at the world being destroyed.
PhysicsWorld* gActive = nullptr;

// Contact offset: shapes this close count as touching.
constexpr float kContactOffset = 0.01f;
// These two values go into user index 2 of a Bullet object and say whether its user index is a
// slot in colliders or in bodies.
constexpr int kKindCollider = 0;
constexpr int kKindBody = 1;

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
// Takes the position first, while btTransform takes the rotation first.
btTransform Pose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// Shapes are built and compared by size alone: a scale of -2 and one of 2 both give 2, so flipping
// a sign does not count as a change of builtScale.
Vector3 AbsScale(const Vector3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }
bool NearlyEqual(const Vector3& a, const Vector3& b, float eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// One key for both orders of a pair: slots 7 and 3 give the same key as 3 and 7, with 3 in the
// upper half and 7 in the lower. The casts through uint32_t keep the lower half from
// sign-extending into the upper one.
uint64_t PairKey(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}
// The lower slot of the pair, because PairKey swaps before it packs.
int32_t KeyFirst(uint64_t k) { return static_cast<int32_t>(k >> 32); }
int32_t KeySecond(uint64_t k) { return static_cast<int32_t>(k & 0xffffffffu); }

// Returns the first Rigidbody component even when it is outside the world; ResolveOwner checks the
// slot afterwards.
Rigidbody* RegisteredBodyOn(GameObject* go) {
  for (const auto& c : go->components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) return rb;
  return nullptr;
}

// Counts ancestors: 0 for a root, 2 for a grandchild. SortBodies orders by it.
int Depth(const Transform* t) {
  int d = 0;
  for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

struct PhysicsWorld::Impl final : TransformWatcher {
  struct ColliderRec {
    Collider* collider = nullptr;
    bool live = false;
    // A trigger riding on a body has an owner too, but keeps its own object and a childIndex of
    // -1.
    int32_t owner = -1;       // body slot, or -1 for a static collider
    int32_t childIndex = -1;  // index in the owner's compound, or -1 with an own object
    std::unique_ptr<btCollisionObject> object;
    // Bullet holds plain pointers to shapes, so this has to stay alive while the object or the
    // owner's compound may still use it.
    std::unique_ptr<btCollisionShape> shape;
    // The mesh shape points at this array, and this array points into meshVertices and
    // meshIndices. Moving a record moves the vectors with their buffers, so growth of the
    // colliders vector leaves those pointers valid.
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    bool builtConvex = false;
    // The absolute world scale baked into the shape; a sync that finds another scale has to build
    // a new shape.
    Vector3 builtScale{1, 1, 1};
    Matrix4x4 lastMatrix;
    uint64_t lastVersion = 0;  // the transform's world version when lastMatrix was read
    bool inWorld = false;
    Transform* lastParent = nullptr;
    int layer = 0;
    bool trigger = false;
    int32_t watch = -1;  // the watch on its transform
  };
  // A transform that colliders stand on, told to this world when it moves.
  struct Watch {
    Transform* transform = nullptr;
    std::vector<int32_t> colliders;  // slots
    bool queued = false;             // in movedWatches
  };
  struct BodyRec {
    Rigidbody* rb = nullptr;
    bool live = false;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    // Slots of the solid colliders, in compound order: children[i] has childIndex i. Triggers
    // owned by the body are not listed here.
    std::vector<int32_t> children;
    // Makes the next sync rebuild the whole compound instead of moving single children.
    bool compoundDirty = true;
    bool inWorld = false;
    Matrix4x4 lastMatrix;
    uint64_t lastVersion = 0;
    int depth = 0;
    int layer = 0;
    // Union of the children's layer bits, so a query can turn the whole body away without looking
    // at its children. Children on layers 0 and 3 give 9.
    int32_t childLayers = 0;
    Vector3 stepVelocity;
  };
  // An event may be delivered after a handler has destroyed one of its objects, so it holds Refs
  // and is checked again on delivery. The slots are kept to form the pair key if the event is
  // cancelled.
  struct Event {
    Hook hook;
    Ref<Collider> a, b;
    Ref<GameObject> aBody, bBody;
    int32_t aSlot = -1, bSlot = -1;
    std::vector<ContactPoint> contacts;  // seen from a
    Vector3 relativeVelocity;            // b relative to a
  };

  // Rejects pairs that can never make an event or a contact, before Bullet looks at them.
  struct PairFilter : btOverlapFilterCallback {
    // This answer replaces Bullet's own group and mask test. Bullet asks when two boxes begin to
    // overlap and then keeps the pair, so a change of layer or matrix needs the proxy refreshed or
    // the pair removed.
    Impl* w = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return w->PairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                            static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
  };

  // The world holds pointers to the four members above it. Declared after them, it is destroyed
  // before them.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;

  // Slots never shift: a removed record goes to the free list and is reused. Bullet objects, pair
  // keys and watches can therefore hold slots, whereas pointers and references into the vector end
  // when it grows.
  std::vector<ColliderRec> colliders;
  std::vector<int32_t> freeColliders;
  std::vector<BodyRec> bodies;
  std::vector<int32_t> freeBodies;
  std::vector<int32_t> bodyOrder;  // live bodies, parents before children
  bool bodyOrderDirty = false;
  // Row a has bit b set when layers a and b ignore each other. IgnoreLayerCollision writes both
  // rows, so reading one is enough.
  std::array<uint32_t, 32> ignoreMatrix{};

  // The pairs found by the last step, the reference for telling enter, stay and exit apart. Both
  // this and collisionPairs must stay sorted, since they are searched by binary search.
  std::vector<uint64_t> triggerPairs;  // sorted
  std::vector<uint64_t> collisionPairs;
  std::vector<Event> pendingEvents;
  // Filled and emptied within one DropPairs call: the keys of trigger enters that were withdrawn
  // before anyone heard of them.
  std::vector<uint64_t> cancelledEnters;
  // The event being delivered; what lies behind it in pendingEvents can still be cancelled.
  std::size_t dispatchIndex = 0;
  bool dispatching = false;
  int64_t steps = 0;
  std::size_t liveColliders = 0;
  std::size_t liveBodies = 0;

  // Frame, step count and stage of the last sync. EnsureSynced syncs again as soon as one of the
  // three differs.
  int syncedFrame = -1;
  int64_t syncedStep = -1;
  bool syncedInFixed = false;

  std::vector<Watch> watches;
  std::vector<int32_t> freeWatches;
  // Watches whose transform moved since the last sync.
  std::vector<int32_t> movedWatches;
  // The count of layer changes the last sync saw; another value makes the
  // next sync look at every collider.
  uint64_t syncedLayerChanges = 0;
  // True at the start, so the first sync goes over every collider slot.
  bool syncAll = true;
  std::vector<int32_t> syncSlots;

  Impl() {
    // The pair cache keeps a pointer to filter and filter one to this object, so an Impl must stay
    // at its address.
    filter.w = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Gravity and drag are applied by the world itself, to the letter of the rule.
    world.setGravity(btVector3(0, 0, 0));
    // Only awake objects' boxes are refreshed in a step; the sync refreshes the rest when they move.
    world.setForceUpdateAllAabbs(false);
  }

  ~Impl() {
    // A transform can outlive this world, and would otherwise go on reporting its moves to a
    // destroyed watcher.
    for (Watch& w : watches)
      if (w.transform) w.transform->SetWatcher(nullptr, -1);
    // Runs backwards because each removal shrinks the array. The records that own the objects are
    // destroyed before the world member, so nothing may be left in the world by then.
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) world.removeCollisionObject(world.getCollisionObjectArray()[i]);
  }

  // ---- watches --------------------------------------------------------------

  void TransformMoved(int32_t token) override {
    Watch& w = watches[static_cast<std::size_t>(token)];
    // However often the transform moves between two syncs, its token stands in movedWatches once.
    if (w.queued) return;
    w.queued = true;
    movedWatches.push_back(token);
  }

  void TransformGone(int32_t token) override {
    // Its colliders went before it; this only keeps the watch from pointing at it.
    Watch& w = watches[static_cast<std::size_t>(token)];
    w.transform = nullptr;
    syncAll = true;
  }

  void WatchTransform(int32_t slot) {
    ColliderRec& r = colliders[static_cast<std::size_t>(slot)];
    Transform* t = r.collider->transform();
    int32_t token;
    // Colliders on the same transform share one watch, found through the token the transform
    // stores.
    if (t->watcher() == this) {
      token = t->watchToken();
    } else {
      if (!freeWatches.empty()) {
        token = freeWatches.back();
        freeWatches.pop_back();
      } else {
        token = static_cast<int32_t>(watches.size());
        watches.emplace_back();
      }
      Watch& w = watches[static_cast<std::size_t>(token)];
      // Clearing queued is right for a reused slot: a watch reaches the free list only once it is
      // no longer waiting in movedWatches.
      w = Watch{};
      w.transform = t;
      t->SetWatcher(this, token);
    }
    watches[static_cast<std::size_t>(token)].colliders.push_back(slot);
    r.watch = token;
  }

  void UnwatchTransform(int32_t slot) {
    ColliderRec& r = colliders[static_cast<std::size_t>(slot)];
    if (r.watch < 0) return;
    Watch& w = watches[static_cast<std::size_t>(r.watch)];
    std::erase(w.colliders, slot);
    // The last collider to leave takes the watch off the transform, which then stops reporting its
    // moves here.
    if (w.colliders.empty()) {
      if (w.transform && w.transform->watcher() == this) w.transform->SetWatcher(nullptr, -1);
      w.transform = nullptr;
      // A queued watch stays in movedWatches until the next sync drops it.
      if (!w.queued) freeWatches.push_back(r.watch);
    }
    r.watch = -1;
  }

  // ---- records --------------------------------------------------------------

  ColliderRec* ColliderOf(const btCollisionObject* o, int index, int part) {
    // An object of its own maps straight to its record. For a body, the child has to be worked out
    // from what Bullet reports about the hit.
    if (o->getUserIndex2() == kKindCollider) return &colliders[static_cast<std::size_t>(o->getUserIndex())];
    BodyRec& b = bodies[static_cast<std::size_t>(o->getUserIndex())];
    if (b.children.empty()) return nullptr;
    if (b.children.size() == 1) return &colliders[static_cast<std::size_t>(b.children[0])];
    // For a plain compound child Bullet gives part -1 and the child's number as index. With three
    // children, part -1 and index 2 mean children[2], while part 0 and index 57 name a triangle
    // and go on to the mesh search below.
    if (part < 0 && index >= 0 && static_cast<std::size_t>(index) < b.children.size())
      return &colliders[static_cast<std::size_t>(b.children[static_cast<std::size_t>(index)])];
    // A triangle of a mesh child reports the triangle, not the child.
    for (int32_t c : b.children)
      if (colliders[static_cast<std::size_t>(c)].collider->shapeType() == ColliderShape::Mesh)
        return &colliders[static_cast<std::size_t>(c)];
    return &colliders[static_cast<std::size_t>(b.children[0])];
  }
  // Pointer arithmetic, so the record must be an element of colliders and not a copy.
  int32_t SlotOf(const ColliderRec* r) const { return static_cast<int32_t>(r - colliders.data()); }

  btRigidBody* NativeBody(const Rigidbody& rb) {
    const int32_t slot = rb.slot_.value;
    if (slot < 0) return nullptr;
    BodyRec& b = bodies[static_cast<std::size_t>(slot)];
    return b.live && b.inWorld ? b.body.get() : nullptr;
  }

  // The object keeps its body's slot (-1 for none), so the pair filter, which
  // turns away most of what the broadphase finds, need not look at records.
  static int32_t OwnerOf(const btCollisionObject* o) { return o->getUserIndex3(); }
  int LayerOf(const btCollisionObject* o) const {
    // A body meets other objects under the layer of its own game object, whatever layers its child
    // colliders are on. Queries go by the layer of the collider that was hit.
    if (o->getUserIndex2() == kKindBody) return bodies[static_cast<std::size_t>(o->getUserIndex())].layer;
    return colliders[static_cast<std::size_t>(o->getUserIndex())].layer;
  }

  bool LayersCollide(int a, int b) const { return (ignoreMatrix[static_cast<std::size_t>(a)] & (1u << b)) == 0; }

  bool PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    int32_t oa = OwnerOf(a), ob = OwnerOf(b);
    // Without a body on either side nothing is simulated, so two static colliders, or a static
    // collider and a bodiless trigger, never form a pair.
    if (oa < 0 && ob < 0) return false;
    // A trigger carried by a body must not react to that same body's solid shapes.
    if (oa == ob) return false;
    return LayersCollide(LayerOf(a), LayerOf(b));
  }

  bool ObjectMayMatch(const btCollisionObject* o, int32_t mask, bool triggers) const {
    // An object without a record keeps a negative index and is turned away before it is used as a
    // slot.
    if (o->getUserIndex() < 0) return false;
    // A coarse test for bodies. Children on layers 0 and 3 let a query for layer 3 through, and
    // ColliderMatches later refuses a hit on the layer 0 child. The trigger flag plays no part, as
    // compounds hold solid colliders only.
    if (o->getUserIndex2() == kKindBody) return (bodies[static_cast<std::size_t>(o->getUserIndex())].childLayers & mask) != 0;
    const ColliderRec& r = colliders[static_cast<std::size_t>(o->getUserIndex())];
    return (mask & (1 << r.layer)) != 0 && (triggers || !r.trigger);
  }
  bool ColliderMatches(const ColliderRec& r, int32_t mask, bool triggers) const {
    return r.live && (mask & (1 << r.layer)) != 0 && (triggers || !r.trigger);
  }

  // What a record keeps of its transform's pose: the matrix, and the version
  // under which it was read.
  static void Record(const Transform* t, Matrix4x4& matrix, uint64_t& version) {
    matrix = t->localToWorldMatrix();
    version = t->worldVersion();
  }
  // Whether the pose differs from the one recorded, recording the new one. An
  // unchanged version means nothing touched the transform (most colliders of
  // a city, most frames); otherwise the matrix says whether the pose moved.
  static bool PoseChanged(const Transform* t, Matrix4x4& matrix, uint64_t& version) {
    // The version alone settles the common case without comparing matrices.
    if (t->worldVersion() == version) return false;
    const Matrix4x4& m = t->localToWorldMatrix();
    version = t->worldVersion();
    if (m == matrix) return false;
    // Each call uses up the change it reports: a second caller with the same record sees no
    // movement. SyncCollider therefore leaves compound children to the body pass.
    matrix = m;
    return true;
  }

  // ---- shapes ---------------------------------------------------------------

  void BuildShape(ColliderRec& r, bool forceConvex) {
    // Replaces the record's shape with one built at the current world scale. The object or body
    // using the old shape must be out of the world, or not yet in it, because the old shape is
    // freed here.
    Collider* c = r.collider;
    Vector3 s = AbsScale(c->transform()->lossyScale());
    r.builtScale = s;
    r.meshInterface.reset();
    r.builtConvex = false;
    switch (c->shapeType()) {
      case ColliderShape::Box: {
        Vector3 size = static_cast<BoxCollider*>(c)->size();
        // Bullet takes half extents: a size of 2 at scale 3 gives 3, and a negative size counts as
        // positive.
        btVector3 he(std::fabs(size.x) * s.x * 0.5f, std::fabs(size.y) * s.y * 0.5f, std::fabs(size.z) * s.z * 0.5f);
        auto box = std::make_unique<btBoxShape>(he);
        // The margin lies inside the box; thin boxes need a thinner one.
        float minHe = std::max(1e-4f, std::min({he.x(), he.y(), he.z()}));
        // With a smallest half extent of 1 the margin is 0.04; with 0.05 it is 0.01, a fifth of
        // the half extent. The change-over lies at 0.2.
        box->setMargin(std::min(0.04f, minHe * 0.2f));
        r.shape = std::move(box);
        break;
      }
      case ColliderShape::Sphere: {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2, 3)
        // gives 1.5. The floor below keeps a zero radius from making a shape without size.
        float radius = std::fabs(static_cast<SphereCollider*>(c)->radius()) * std::max({s.x, s.y, s.z});
        r.shape = std::make_unique<btSphereShape>(std::max(radius, 1e-4f));
        break;
      }
      case ColliderShape::Capsule: {
        auto* cap = static_cast<CapsuleCollider*>(c);
        // 0, 1 and 2 stand for the x, y and z axis; other values are clamped to the nearest of
        // these.
        int axis = std::clamp(cap->direction(), 0, 2);
        float axisScale = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
        float radiusScale = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float radius = std::max(1e-4f, std::fabs(cap->radius()) * radiusScale);
        float height = std::fabs(cap->height()) * axisScale;
        // Bullet wants the distance between the centres of the two caps, not the full height.
        // Height 2 and radius 0.5 along y at scale (1, 3, 1) give height 6, radius 0.5 and a
        // cylinder of 5. A capsule no taller than its diameter becomes a sphere.
        float cylinder = std::max(0.0f, height - 2.0f * radius);
        if (axis == 0)
          r.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
        else if (axis == 1)
          r.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
        else
          r.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        break;
      }
      case ColliderShape::Mesh: {
        auto* mc = static_cast<MeshCollider*>(c);
        const auto& mesh = mc->sharedMesh();
        // An empty shape touches nothing, yet the object or compound child still has a valid shape
        // to point at.
        if (!mesh || mesh->vertices.empty() || mesh->triangles.size() < 3) {
          r.shape = std::make_unique<btEmptyShape>();
          break;
        }
        // Bullet's triangle mesh shape is not meant for dynamic bodies, so under a non-kinematic
        // body the mesh is replaced by its convex hull even when the collider does not ask for
        // one.
        if (mc->convex() || forceConvex) {
          auto hull = std::make_unique<btConvexHullShape>();
          // The false puts off the bounding box, which is computed once after the loop instead of
          // at every point.
          for (const Vector3& v : mesh->vertices) hull->addPoint(btVector3(v.x * s.x, v.y * s.y, v.z * s.z), false);
          hull->recalcLocalAabb();
          r.shape = std::move(hull);
          r.builtConvex = true;
          break;
        }
        r.meshVertices.clear();
        r.meshVertices.reserve(mesh->vertices.size() * 3);
        for (const Vector3& v : mesh->vertices) {
          r.meshVertices.push_back(v.x * s.x);
          r.meshVertices.push_back(v.y * s.y);
          r.meshVertices.push_back(v.z * s.z);
        }
        const int vertexCount = static_cast<int>(mesh->vertices.size());
        r.meshIndices.clear();
        // Incomplete triples at the end are dropped: 7 indices give two triangles, starting at 0
        // and at 3.
        for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
          int a = mesh->triangles[i], b = mesh->triangles[i + 1], d = mesh->triangles[i + 2];
          // Bullet reads vertices by these indices without this check, so a triangle naming a
          // vertex outside the mesh is left out.
          if (a < 0 || b < 0 || d < 0 || a >= vertexCount || b >= vertexCount || d >= vertexCount) continue;
          r.meshIndices.insert(r.meshIndices.end(), {a, b, d});
        }
        if (r.meshIndices.empty()) {
          Log::ErrorF("physics: mesh collider on ", c->gameObject()->name, " has no valid triangle");
          r.shape = std::make_unique<btEmptyShape>();
          break;
        }
        btIndexedMesh part;
        // The part stores raw pointers into the record's two vectors. They must not be refilled or
        // resized while the mesh shape is in use.
        part.m_numTriangles = static_cast<int>(r.meshIndices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(r.meshIndices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = vertexCount;
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(r.meshVertices.data());
        part.m_vertexStride = 3 * sizeof(btScalar);
        r.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
        r.meshInterface->addIndexedMesh(part, PHY_INTEGER);
        r.shape = std::make_unique<btBvhTriangleMeshShape>(r.meshInterface.get(), true);
        break;
      }
    }
  }

  bool NeedsConvex(const ColliderRec& r) const {
    return r.owner >= 0 && !bodies[static_cast<std::size_t>(r.owner)].rb->isKinematic();
  }

  // A Bullet transform has no scale. The scale of the collider is in its shape, and the offset of
  // its centre is scaled by TransformPoint.
  btTransform ColliderWorldPose(const Collider* c) const {
    Transform* t = c->transform();
    return Pose(t->TransformPoint(c->center()), t->rotation());
  }

  btTransform ChildLocalPose(const ColliderRec& r, const BodyRec& b) const {
    Transform* bt = b.rb->transform();
    Transform* ct = r.collider->transform();
    // On the body's own transform the rotation is the identity and only the scaled centre remains:
    // centre (0, 1, 0) at scale 2 sits at (0, 2, 0).
    if (ct == bt) return btTransform(btQuaternion::getIdentity(), ToBt(Vector3::Scale(r.collider->center(), ct->lossyScale())));
    Quaternion inv = Quaternion::Inverse(bt->rotation());
    // The offset is taken in world units and only turned into the body's frame, because the Bullet
    // body carries no scale that could be divided out.
    Vector3 p = inv * (ct->TransformPoint(r.collider->center()) - bt->position());
    return Pose(p, inv * ct->rotation());
  }

  // ---- own objects (static colliders and triggers) --------------------------

  void AddOwnObject(int32_t slot) {
    ColliderRec& r = colliders[static_cast<std::size_t>(slot)];
    // An own object never belongs to the solid part of a dynamic body, so its mesh may stay
    // concave.
    BuildShape(r, false);
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape.get());
    // The indices have to be in place before the object enters the world: adding it can already
    // ask the pair filter about overlaps, and the filter reads all three.
    r.object->setUserIndex(slot);
    r.object->setUserIndex2(kKindCollider);
    r.object->setUserIndex3(r.owner);
    r.object->setWorldTransform(ColliderWorldPose(r.collider));
    if (r.trigger) {
      // Not flagged static, so kinematic bodies and other triggers still meet it.
      r.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      // Bullet skips a pair when both objects are asleep. A trigger that stays awake keeps
      // reporting a body that has gone to sleep inside it.
      r.object->setActivationState(DISABLE_DEACTIVATION);
    } else {
      r.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      // Asleep to the step's box refresh, which would otherwise redo every
      // static collider of the city each step: the sync refreshes the box of
      // one that moved. Asleep or not, a static object meets what is awake.
      r.object->setActivationState(ISLAND_SLEEPING);
    }
    world.addCollisionObject(r.object.get());
    r.inWorld = true;
    // Recorded now, so the next sync does not take the starting pose for a move.
    Record(r.collider->transform(), r.lastMatrix, r.lastVersion);
  }

  void RemoveOwnObject(ColliderRec& r) {
    // The object leaves the world before it is freed, and the shape and mesh data go after the
    // object that points at them. Records without an own object pass through unharmed.
    if (r.object && r.inWorld) world.removeCollisionObject(r.object.get());
    r.inWorld = false;
    r.object.reset();
    r.shape.reset();
    r.meshInterface.reset();
  }

  // ---- attachment -----------------------------------------------------------

  int32_t ResolveOwner(const Collider* c) const {
    // Starts at the collider's own transform and climbs, so the nearest body wins. A Rigidbody
    // outside the world has a negative slot and is passed over, which lets the collider join a
    // body further up or become static.
    for (Transform* t = c->transform(); t; t = t->parent()) {
      Rigidbody* rb = RegisteredBodyOn(t->gameObject());
      if (rb && rb->slot_.value >= 0) return rb->slot_.value;
    }
    return -1;
  }

  void Detach(int32_t slot) {
    ColliderRec& r = colliders[static_cast<std::size_t>(slot)];
    // True for a compound child: it either has a child index or has an owner but no own object. A
    // trigger on a body has both an owner and an object, and takes the other branch.
    if (r.childIndex >= 0 || (r.owner >= 0 && !r.object)) {
      BodyRec& b = bodies[static_cast<std::size_t>(r.owner)];
      b.children.erase(std::remove(b.children.begin(), b.children.end(), slot), b.children.end());
      r.childIndex = -1;
      // The compound still points at the shape until it is rebuilt.
      RebuildCompound(b);
      r.shape.reset();
      r.meshInterface.reset();
    } else {
      RemoveOwnObject(r);
    }
    r.owner = -1;
  }

  void Attach(int32_t slot) {
    // Expects a record that is not attached: a fresh one, or one that has been through Detach or
    // RemoveBody. Owner, trigger flag, layer and parent are read from the scene here.
    ColliderRec& r = colliders[static_cast<std::size_t>(slot)];
    r.owner = ResolveOwner(r.collider);
    r.trigger = r.collider->isTrigger();
    // Keeps the layer between 0 and 31, the range the ignore matrix and the mask shifts can take:
    // 33 would become 1.
    r.layer = r.collider->gameObject()->layer & 31;
    r.lastParent = r.collider->transform()->parent();
    // A trigger stays out of the compound even on a body, since the no-response flag applies to a
    // whole Bullet object and would take the solid colliders with it.
    if (r.owner >= 0 && !r.trigger) {
      BodyRec& b = bodies[static_cast<std::size_t>(r.owner)];
      b.children.push_back(slot);
      RebuildCompound(b);
    } else {
      AddOwnObject(slot);
    }
  }

  void Reattach(int32_t slot) {
    Detach(slot);
    Attach(slot);
  }

  // ---- bodies ---------------------------------------------------------------

  void ApplyBodySettings(BodyRec& b) {
    Rigidbody* rb = b.rb;
    btRigidBody* body = b.body.get();
    if (rb->isKinematic()) {
      // A mass of zero makes Bullet set the static flag, so the flags are changed afterwards to
      // turn the body into a kinematic one.
      body->setMassProps(0, btVector3(0, 0, 0));
      body->setCollisionFlags((body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                              ~btCollisionObject::CF_STATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
    } else {
      float mass = std::max(rb->mass(), 1e-7f);
      btVector3 inertia(0, 0, 0);
      if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
      // A body without solid shapes has no inertia, and Bullet treats a zero as impossible to
      // rotate. It gets that of a solid sphere of radius 1 instead: mass 5 gives 2 about each
      // axis.
      if (inertia.isZero()) inertia = btVector3(1, 1, 1) * (0.4f * mass);
      body->setMassProps(mass, inertia);
      body->setCollisionFlags(body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
      // setActivationState does not lead out of DISABLE_DEACTIVATION, so a body that was kinematic
      // has to be forced back before it can sleep again.
      if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
      body->activate(true);
    }
    int32_t k = rb->constraints();
    // A factor of 0 keeps contacts and constraints from adding velocity on a frozen axis. Step
    // clears the velocity that is already there.
    body->setLinearFactor(btVector3(k & kFreezePositionX ? 0 : 1, k & kFreezePositionY ? 0 : 1, k & kFreezePositionZ ? 0 : 1));
    body->setAngularFactor(btVector3(k & kFreezeRotationX ? 0 : 1, k & kFreezeRotationY ? 0 : 1, k & kFreezeRotationZ ? 0 : 1));
    // Step applies drag and gravity itself, so Bullet's own must stay at zero or both would act
    // twice.
    body->setDamping(0, 0);
    body->setGravity(btVector3(0, 0, 0));
    body->updateInertiaTensor();
  }

  void RebuildCompound(BodyRec& b) {
    // Out of the world first: BuildShape below frees child shapes that the old compound still
    // points at. Bullet forgets the body's contacts here, but collisionPairs is untouched, so a
    // contact that is still there after the next step raises no second enter.
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    b.childLayers = 0;
    for (std::size_t i = 0; i < b.children.size(); ++i) {
      ColliderRec& r = colliders[static_cast<std::size_t>(b.children[i])];
      BuildShape(r, !b.rb->isKinematic());
      // Numbers the children afresh, which closes the gap left by a child that was detached.
      r.childIndex = static_cast<int32_t>(i);
      compound->addChildShape(ChildLocalPose(r, b), r.shape.get());
      Record(r.collider->transform(), r.lastMatrix, r.lastVersion);
      b.childLayers |= 1 << r.layer;
    }
    b.compound = std::move(compound);
    // The previous compound was freed by the assignment above, so the body gets its new shape
    // before anything else uses it.
    b.body->setCollisionShape(b.compound.get());
    ApplyBodySettings(b);
    world.addRigidBody(b.body.get());
    b.inWorld = true;
    b.compoundDirty = false;
  }

  void SortBodies() {
    bodyOrder.clear();
    for (std::size_t i = 0; i < bodies.size(); ++i)
      if (bodies[i].live) {
        bodies[i].depth = Depth(bodies[i].rb->transform());
        bodyOrder.push_back(static_cast<int32_t>(i));
      }
    // Stable, so bodies of equal depth stay in slot order and the order is the same from run to
    // run.
    std::stable_sort(bodyOrder.begin(), bodyOrder.end(), [this](int32_t a, int32_t b) {
      return bodies[static_cast<std::size_t>(a)].depth < bodies[static_cast<std::size_t>(b)].depth;
    });
    bodyOrderDirty = false;
  }

  // ---- sync -----------------------------------------------------------------

  // A collider at a sync: its reattachment when its parent changed, its layer,
  // and its own object's place when its transform moved.
  void SyncCollider(std::size_t i) {
    ColliderRec& r = colliders[i];
    if (!r.live) return;
    Transform* t = r.collider->transform();
    // Attach reads layer and pose again, so nothing else is left to do for this collider.
    if (t->parent() != r.lastParent) {
      Reattach(static_cast<int32_t>(i));
      return;
    }
    int layer = r.collider->gameObject()->layer & 31;
    if (layer != r.layer) {
      r.layer = layer;
      // The new layer changes what the pair filter answers, and only a fresh proxy makes Bullet
      // ask again for boxes that already overlap.
      if (r.object && r.inWorld) world.refreshBroadphaseProxy(r.object.get());
      // The rebuild also recomputes childLayers, without which queries would go by the old layer.
      if (r.owner >= 0) bodies[static_cast<std::size_t>(r.owner)].compoundDirty = true;
    }
    // Compound children stop here, before PoseChanged. That call records the pose it sees, and the
    // body pass in Sync would then miss that the child had moved.
    if (!r.object) return;
    if (!PoseChanged(t, r.lastMatrix, r.lastVersion)) return;
    // Scale is part of the shape, so a new scale needs a new object; a mere move only needs a new
    // pose.
    if (!NearlyEqual(AbsScale(t->lossyScale()), r.builtScale, 1e-5f)) {
      RemoveOwnObject(r);
      AddOwnObject(static_cast<int32_t>(i));
      return;
    }
    r.object->setWorldTransform(ColliderWorldPose(r.collider));
    // Static objects are left out of the box refresh during a step, so the broadphase would go on
    // finding this one at its old place.
    world.updateSingleAabb(r.object.get());
  }

  void Sync() {
    syncedFrame = Time::frameCount;
    syncedStep = steps;
    syncedInFixed = Time::inFixedTimeStep;
    if (bodyOrderDirty) SortBodies();

    // A collider whose transform did not move and whose layer did not change
    // has nothing to sync (a reparenting moves the transform too): only the
    // moved ones are gone over, in slot order as a full pass would, unless a
    // layer changed somewhere.
    const uint64_t layerChanges = ObjectLayer::changes();
    // A change of layer does not pass through the watches, so the global count of changes is what
    // reveals it.
    const bool all = syncAll || layerChanges != syncedLayerChanges;
    syncedLayerChanges = layerChanges;
    syncAll = false;
    syncSlots.clear();
    for (int32_t token : movedWatches) {
      Watch& w = watches[static_cast<std::size_t>(token)];
      w.queued = false;
      if (!w.transform) {
        // This watch lost its last collider while it was queued. Only now, with its token leaving
        // the list, can the slot be reused.
        if (w.colliders.empty()) freeWatches.push_back(token);
        continue;
      }
      if (!all) syncSlots.insert(syncSlots.end(), w.colliders.begin(), w.colliders.end());
    }
    movedWatches.clear();
    if (all) {
      for (std::size_t i = 0; i < colliders.size(); ++i) SyncCollider(i);
    } else {
      std::sort(syncSlots.begin(), syncSlots.end());
      syncSlots.erase(std::unique(syncSlots.begin(), syncSlots.end()), syncSlots.end());
      for (int32_t slot : syncSlots) SyncCollider(static_cast<std::size_t>(slot));
    }

    // Runs after the colliders, which may have moved to another body or marked a compound as
    // dirty.
    for (int32_t slot : bodyOrder) {
      BodyRec& b = bodies[static_cast<std::size_t>(slot)];
      int layer = b.rb->gameObject()->layer & 31;
      if (layer != b.layer) {
        b.layer = layer;
        if (b.inWorld) world.refreshBroadphaseProxy(b.body.get());
      }
      // A dirty compound skips this, since the rebuild places every child and records its pose
      // anyway.
      if (!b.compoundDirty) {
        // Children that moved against the body, or were scaled.
        for (int32_t c : b.children) {
          ColliderRec& r = colliders[static_cast<std::size_t>(c)];
          if (!PoseChanged(r.collider->transform(), r.lastMatrix, r.lastVersion)) continue;
          if (!NearlyEqual(AbsScale(r.collider->transform()->lossyScale()), r.builtScale, 1e-5f)) {
            b.compoundDirty = true;
            break;
          }
          // A collider on the body's own transform keeps its local pose however the body moves;
          // its scale was already checked above.
          if (r.collider->transform() == b.rb->transform()) continue;
          b.compound->updateChildTransform(r.childIndex, ChildLocalPose(r, b), false);
        }
      }
      if (b.compoundDirty) RebuildCompound(b);
      Transform* t = b.rb->transform();
      // Step and TeleportBody record the pose they write, so only a move made by someone else gets
      // past this line.
      if (!PoseChanged(t, b.lastMatrix, b.lastVersion)) continue;
      btTransform pose = Pose(t->position(), t->rotation());
      btRigidBody* body = b.body.get();
      if (b.rb->isKinematic()) {
        // A kinematic body follows its transform as motion, so it pushes what it meets.
        body->setWorldTransform(pose);
      } else {
        body->setWorldTransform(pose);
        // Both poses jump together, which leaves no distance between them to be read as motion.
        // The body is woken too, or it would hang asleep at its new place without support.
        body->setInterpolationWorldTransform(pose);
        body->activate(true);
      }
      world.updateSingleAabb(body);
    }
  }

  void EnsureSynced() {
    // The first query of a frame stage pays for the sync. A transform moved later in the same
    // stage stays unseen by queries until the stage changes, a step runs or SyncTransforms is
    // called.
    if (syncedFrame != Time::frameCount || syncedStep != steps || syncedInFixed != Time::inFixedTimeStep) Sync();
  }

  // ---- step -----------------------------------------------------------------

  void Step(float dt, physics_detail::JointSet* joints) {
    // Unconditional, unlike in queries: transforms moved since the last query must be in Bullet
    // before the joints and the solver work on them.
    Sync();
    if (joints) joints->BeforeStep();
    const Vector3 g = Physics::gravity;
    for (int32_t slot : bodyOrder) {
      BodyRec& b = bodies[static_cast<std::size_t>(slot)];
      Rigidbody* rb = b.rb;
      btRigidBody* body = b.body.get();
      // Sleeping and kinematic bodies leave the loop early and keep this zero, which is what
      // VelocityOf then reports for them.
      b.stepVelocity = Vector3::zero();
      if (rb->isKinematic()) {
        // A kinematic body moves by pose alone. Its interpolation pose stays behind, so Bullet
        // sees the distance as motion during the step.
        if (rb->hasMovePosition_ || rb->hasMoveRotation_) {
          btTransform pose = body->getWorldTransform();
          if (rb->hasMovePosition_) pose.setOrigin(ToBt(rb->movePosition_));
          if (rb->hasMoveRotation_) pose.setRotation(ToBt(rb->moveRotation_));
          body->setWorldTransform(pose);
          world.updateSingleAabb(body);
        }
        // Velocity changes asked of a kinematic body are dropped, not saved up for when it becomes
        // dynamic.
        rb->pendingDeltaV_ = Vector3::zero();
        continue;
      }
      if (rb->hasMovePosition_ || rb->hasMoveRotation_) {
        btTransform pose = body->getWorldTransform();
        if (rb->hasMovePosition_) pose.setOrigin(ToBt(rb->movePosition_));
        if (rb->hasMoveRotation_) pose.setRotation(ToBt(rb->moveRotation_));
        body->setWorldTransform(pose);
        body->setInterpolationWorldTransform(pose);
        body->activate(true);
      }
      // Must come before the sleep check, or a push on a sleeping body would wait until something
      // else woke it.
      if (rb->pendingDeltaV_ != Vector3::zero()) body->activate(true);
      if (!body->isActive()) continue;
      Vector3 v = FromBt(body->getLinearVelocity()) + rb->pendingDeltaV_;
      if (rb->useGravity) v += g * dt;
      // Dividing, instead of subtracting a share, can never turn the velocity round however large
      // the drag. From rest with gravity -9.81, drag 1 and a step of 0.02, y becomes -0.1962 and
      // then -0.1962 / 1.02, about -0.1924.
      v = v / (1.0f + std::max(0.0f, rb->drag) * dt);
      Vector3 w = FromBt(body->getAngularVelocity()) / (1.0f + std::max(0.0f, rb->angularDrag) * dt);
      int32_t k = rb->constraints();
      // Comes after gravity and pending changes, so neither leaves any speed on a frozen axis.
      if (k & kFreezePositionX) v.x = 0;
      if (k & kFreezePositionY) v.y = 0;
      if (k & kFreezePositionZ) v.z = 0;
      if (k & kFreezeRotationX) w.x = 0;
      if (k & kFreezeRotationY) w.y = 0;
      if (k & kFreezeRotationZ) w.z = 0;
      body->setLinearVelocity(ToBt(v));
      body->setAngularVelocity(ToBt(w));
      rb->pendingDeltaV_ = Vector3::zero();
      b.stepVelocity = v;
    }

    // With zero sub-steps Bullet advances by exactly dt in one go, without its own time
    // accumulator, so one call here is one step.
    world.stepSimulation(dt, 0, dt);
    // Also makes the stamp of the last sync stale, so the next query syncs again.
    ++steps;

    for (int32_t slot : bodyOrder) {
      BodyRec& b = bodies[static_cast<std::size_t>(slot)];
      Rigidbody* rb = b.rb;
      // A kinematic body writes back only if it was given a target, because otherwise its
      // transform is the source. A sleeping body is left alone.
      bool moved = rb->isKinematic() ? (rb->hasMovePosition_ || rb->hasMoveRotation_) : b.body->isActive();
      rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
      if (!moved) continue;
      const btTransform& pose = b.body->getWorldTransform();
      Transform* t = rb->transform();
      // Parents are written before children: placing a parent carries its children along, and a
      // child body's own write then puts it where Bullet has it.
      t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
      // Without this the next sync would take the step's own result for a move by the game, and
      // would place and wake the body again.
      Record(t, b.lastMatrix, b.lastVersion);
    }
    // Comes after all transforms are written, so a handler sees every body at its new pose.
    CollectContacts();
    Flush();
  }

  struct PairContacts {
    uint64_t key;
    std::vector<ContactPoint> contacts;  // seen from the lower slot
  };

  void CollectContacts() {
    std::vector<uint64_t> triggers;
    std::vector<PairContacts> touches;
    std::unordered_map<uint64_t, std::size_t> touchIndex;
    // Builds this step's sets of touching pairs from Bullet's manifolds and compares them with
    // those of the last step. Events are only queued here; handlers run in Flush.
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int count = m->getNumContacts();
      if (count == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
      for (int p = 0; p < count; ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        // A manifold can keep points whose surfaces have drifted apart, so its having points does
        // not yet mean touching. Up to 0.01 counts for solid pairs, while the trigger branch asks
        // for real overlap, 0 or less.
        if (pt.getDistance() > kContactOffset) continue;
        ColliderRec* r0 = ColliderOf(o0, pt.m_index0, pt.m_partId0);
        ColliderRec* r1 = ColliderOf(o1, pt.m_index1, pt.m_partId1);
        if (!r0 || !r1 || r0 == r1) continue;
        int32_t s0 = SlotOf(r0), s1 = SlotOf(r1);
        uint64_t key = PairKey(s0, s1);
        if (trigger) {
          if (pt.getDistance() <= 0.0f) triggers.push_back(key);
          continue;
        }
        // Several manifolds or compound children can lead to the same two colliders; their points
        // are gathered in one entry, so the pair gives one event.
        auto [found, added] = touchIndex.try_emplace(key, touches.size());
        if (added) touches.push_back({key, {}});
        PairContacts* it = &touches[found->second];
        // Bullet's normal points from body 1 toward body 0; seen from the lower slot it points toward it.
        Vector3 normal = FromBt(pt.m_normalWorldOnB);
        // If body 0 has slot 5 and body 1 slot 2, the lower slot is body 1 and Bullet's normal
        // points away from it, so it is flipped.
        if (s0 > s1) normal = -normal;
        ContactPoint cp;
        cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        cp.normal = normal;
        cp.separation = pt.getDistance();
        it->contacts.push_back(cp);
      }
    }
    std::sort(triggers.begin(), triggers.end());
    triggers.erase(std::unique(triggers.begin(), triggers.end()), triggers.end());

    for (uint64_t key : triggers) {
      // A pair in both sets is a stay, one only in the new set an enter, and one only in the old
      // set an exit, which the next loop finds.
      bool existed = std::binary_search(triggerPairs.begin(), triggerPairs.end(), key);
      QueueEvent(existed ? kHookOnTriggerStay : kHookOnTriggerEnter, KeyFirst(key), KeySecond(key), nullptr);
    }
    for (uint64_t key : triggerPairs)
      if (!std::binary_search(triggers.begin(), triggers.end(), key))
        QueueEvent(kHookOnTriggerExit, KeyFirst(key), KeySecond(key), nullptr);
    // Replaced before delivery, so a collider removed by a handler is looked up among the pairs of
    // this step.
    triggerPairs = std::move(triggers);

    std::vector<uint64_t> touching;
    touching.reserve(touches.size());
    for (PairContacts& pc : touches) {
      touching.push_back(pc.key);
      if (!std::binary_search(collisionPairs.begin(), collisionPairs.end(), pc.key))
        QueueEvent(kHookOnCollisionEnter, KeyFirst(pc.key), KeySecond(pc.key), &pc.contacts);
    }
    // The entries came in manifold order, but the next step searches this list by binary search.
    std::sort(touching.begin(), touching.end());
    collisionPairs = std::move(touching);
  }

  GameObject* BodyObjectOf(const ColliderRec& r) const {
    return r.owner >= 0 ? bodies[static_cast<std::size_t>(r.owner)].rb->gameObject() : nullptr;
  }

  // The body's velocity as it came into the step, before contacts changed it.
  Vector3 VelocityOf(const ColliderRec& r) const {
    if (r.owner < 0) return Vector3::zero();
    return bodies[static_cast<std::size_t>(r.owner)].stepVelocity;
  }

  void QueueEvent(Hook hook, int32_t a, int32_t b, const std::vector<ContactPoint>* contacts) {
    ColliderRec& ra = colliders[static_cast<std::size_t>(a)];
    ColliderRec& rb = colliders[static_cast<std::size_t>(b)];
    // Body objects and velocities are taken now, so a handler that detaches a collider does not
    // change what later events report. If a moves at (3, 0, 0) and b is static, the relative
    // velocity is (-3, 0, 0).
    Event e{hook, Ref<Collider>(ra.collider), Ref<Collider>(rb.collider), Ref<GameObject>(BodyObjectOf(ra)),
            Ref<GameObject>(BodyObjectOf(rb)), a, b, {}, VelocityOf(rb) - VelocityOf(ra)};
    if (contacts) {
      e.contacts = *contacts;
      for (ContactPoint& cp : e.contacts) {
        cp.thisCollider = ra.collider;
        cp.otherCollider = rb.collider;
      }
    }
    pendingEvents.push_back(std::move(e));
  }

  // Forgets the pairs of a collider leaving the world, queueing exits for its triggers.
  void DropPairs(int32_t slot, bool sendExits) {
    auto involves = [slot](uint64_t k) { return KeyFirst(k) == slot || KeySecond(k) == slot; };
    Collider* leaving = colliders[static_cast<std::size_t>(slot)].collider;
    // Events of this step not yet delivered: an enter that never went out needs no exit.
    bool enterPending = false;
    // Starts behind the event being delivered, which is already on its way to its receivers.
    for (std::size_t i = dispatchIndex + 1; i < pendingEvents.size(); ++i) {
      Event& e = pendingEvents[i];
      if (e.a.get() != leaving && e.b.get() != leaving) continue;
      if (e.hook == kHookOnTriggerEnter) {
        enterPending = true;
        cancelledEnters.push_back(PairKey(e.aSlot, e.bSlot));
      }
      // Flush skips events whose hook is 0. Exits are kept, because their enter went out in an
      // earlier step and the other side still waits for the end of it.
      if (e.hook != kHookOnTriggerExit) e.hook = static_cast<Hook>(0);
    }
    if (sendExits)
      for (uint64_t k : triggerPairs) {
        if (!involves(k)) continue;
        // If a handler disables collider 5 while the enter of pair (2, 5) is still queued, that
        // enter was cancelled above and no exit follows. For a pair that had entered before, the
        // exit is queued.
        if (enterPending && dispatching && PendingEnterFor(k)) continue;
        QueueEvent(kHookOnTriggerExit, KeyFirst(k), KeySecond(k), nullptr);
      }
    cancelledEnters.clear();
    // remove_if keeps the order of what remains, so both lists stay sorted for the binary
    // searches.
    triggerPairs.erase(std::remove_if(triggerPairs.begin(), triggerPairs.end(), involves), triggerPairs.end());
    collisionPairs.erase(std::remove_if(collisionPairs.begin(), collisionPairs.end(), involves), collisionPairs.end());
  }

  static void Deliver(Hook hook, GameObject* target, Collider* other, const Collision* collision,
                      const Ref<Collider>& otherRef) {
    if (!target) return;
    // The receivers are collected first, since a handler may add or remove components and upset a
    // loop over the live list.
    std::vector<Ref<Behaviour>> receivers;
    for (const auto& c : target->components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->HasHook(hook)) receivers.emplace_back(b);
    for (const Ref<Behaviour>& ref : receivers) {
      Behaviour* b = ref.get();
      // Checked again before each call: an earlier receiver may have destroyed or disabled this
      // one, or destroyed the other collider.
      if (!b || !b->isActiveAndEnabled() || !otherRef) continue;
      switch (hook) {
        case kHookOnTriggerEnter:
          Engine::Guard(b, "OnTriggerEnter", [&] { b->OnTriggerEnter(other); });
          break;
        case kHookOnTriggerStay:
          Engine::Guard(b, "OnTriggerStay", [&] { b->OnTriggerStay(other); });
          break;
        case kHookOnTriggerExit:
          Engine::Guard(b, "OnTriggerExit", [&] { b->OnTriggerExit(other); });
          break;
        case kHookOnCollisionEnter:
          Engine::Guard(b, "OnCollisionEnter", [&] { b->OnCollisionEnter(*collision); });
          break;
        default:
          break;
      }
    }
  }

  Collision CollisionFor(Collider* other, GameObject* otherBody, const std::vector<ContactPoint>& contacts,
                         const Vector3& relativeVelocity) {
    Collision c;
    c.collider = other;
    c.rigidbody = otherBody ? otherBody->GetComponent<Rigidbody>() : nullptr;
    c.transform = otherBody ? otherBody->transform() : other->transform();
    c.gameObject = other->gameObject();
    c.relativeVelocity = relativeVelocity;
    c.contacts = contacts;
    return c;
  }

  bool PendingEnterFor(uint64_t key) const {
    return std::find(cancelledEnters.begin(), cancelledEnters.end(), key) != cancelledEnters.end();
  }

  void DeliverSide(const Event& e, bool fromA) {
    const Ref<Collider>& self = fromA ? e.a : e.b;
    const Ref<Collider>& other = fromA ? e.b : e.a;
    const Ref<GameObject>& selfBody = fromA ? e.aBody : e.bBody;
    const Ref<GameObject>& otherBody = fromA ? e.bBody : e.aBody;
    Collider* s = self.get();
    Collider* o = other.get();
    if (!s || !o) return;
    // An event queued before one of the colliders left the world is dropped. An exit passes, since
    // leaving the world is often what caused it.
    if (e.hook != kHookOnTriggerExit && (s->slot_.value < 0 || o->slot_.value < 0)) return;
    GameObject* targets[2] = {s->gameObject(), selfBody.get()};
    // The collider's object and its body's object both hear of the event, but once only when they
    // are the same.
    if (targets[1] == targets[0]) targets[1] = nullptr;
    Collision collision;
    if (e.hook == kHookOnCollisionEnter) {
      std::vector<ContactPoint> contacts = e.contacts;
      if (!fromA)
        for (ContactPoint& cp : contacts) {
          // Contacts are stored as seen from a, so for b the normals turn round and the colliders
          // change places, just as the relative velocity changes sign below.
          cp.normal = -cp.normal;
          std::swap(cp.thisCollider, cp.otherCollider);
        }
      collision = CollisionFor(o, otherBody.get(), contacts, fromA ? e.relativeVelocity : -e.relativeVelocity);
    }
    for (GameObject* target : targets) Deliver(e.hook, target, o, &collision, other);
  }

  void Flush() {
    // A collider removed inside a handler leads back here. The inner call returns, and the loop
    // already running reaches the events appended to the list.
    if (dispatching) return;
    dispatching = true;
    // Handlers may queue more (a collider disabled in a handler sends its exits).
    for (dispatchIndex = 0; dispatchIndex < pendingEvents.size(); ++dispatchIndex) {
      // A copy, because a handler can add events and make the vector move its elements while this
      // one is still in use.
      Event e = pendingEvents[dispatchIndex];
      if (e.hook == 0) continue;
      DeliverSide(e, true);
      DeliverSide(e, false);
    }
    pendingEvents.clear();
    dispatchIndex = 0;
    dispatching = false;
  }

  // ---- queries --------------------------------------------------------------

  struct RayCallback : btCollisionWorld::RayResultCallback {
    Impl* w;
    int32_t mask;
    bool triggers;
    bool all = false;
    // Stays -1 while no accepted collider was hit; callers test this to tell a miss.
    int32_t best = -1;
    btVector3 bestNormal;
    std::vector<std::pair<float, std::pair<int32_t, btVector3>>> hits;

    RayCallback(Impl* w, int32_t mask, bool triggers) : w(w), mask(mask), triggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return w->ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      int index = -1, part = -1;
      if (r.m_localShapeInfo) {
        index = r.m_localShapeInfo->m_triangleIndex;
        part = r.m_localShapeInfo->m_shapePart;
      }
      ColliderRec* rec = w->ColliderOf(r.m_collisionObject, index, part);
      // Returning the fraction unchanged leaves the ray at its length, so a refused child does not
      // hide what lies behind it.
      if (!rec || !w->ColliderMatches(*rec, mask, triggers)) return m_closestHitFraction;
      // Some shapes report the normal in the object's own frame, which its rotation then turns
      // into the world.
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      int32_t slot = w->SlotOf(rec);
      // The closest fraction is never lowered in this mode, so Bullet does not cut the ray short
      // and goes on to objects further away.
      if (all) {
        hits.push_back({r.m_hitFraction, {slot, n}});
        return m_closestHitFraction;
      }
      if (r.m_hitFraction <= m_closestHitFraction) {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = slot;
        bestNormal = n;
      }
      return m_closestHitFraction;
    }
  };

  // A finite ray: an endless one is cut where the world ends, which keeps Bullet's precision.
  float ClipLength(const Vector3& origin, float maxDistance) {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    float reach = 0.0f;
    for (int i = 0; i < 8; ++i) {
      // The three lowest bits of i choose the corner: 5 is binary 101 and takes high x, low y and
      // high z.
      btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
      reach = std::max(reach, (corner - ToBt(origin)).length());
    }
    // The extra unit puts the end beyond the farthest corner. If that corner is 250 away, an
    // infinite ray becomes 251 long, while one with a maximum of 50 stays at 50.
    reach = std::min(reach + 1.0f, 1.0e7f);
    return std::min(maxDistance, reach);
  }

  RaycastHit MakeHit(int32_t slot, const btVector3& from, const btVector3& to, float fraction, const btVector3& n,
                     float length) {
    RaycastHit hit;
    hit.point = FromBt(from.lerp(to, fraction));
    // A zero normal is passed on as it is, since normalizing it would divide by zero.
    hit.normal = FromBt(n.fuzzyZero() ? n : n.normalized());
    // The ray runs over the clipped length, so the fraction refers to that: 0.25 of 200 is 50.
    hit.distance = fraction * length;
    hit.collider = Ref<Collider>(colliders[static_cast<std::size_t>(slot)].collider);
    return hit;
  }
};

// ---- PhysicsWorld ------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { gActive = this; }

PhysicsWorld::~PhysicsWorld() {
  // Constraints hold bodies, so they leave first.
  joints_.reset();
  // Components may outlive the world; a slot of -1 tells them, and later calls with them, that
  // they are in none.
  for (auto& r : impl_->colliders)
    if (r.live) r.collider->slot_.value = -1;
  for (auto& b : impl_->bodies)
    if (b.live) b.rb->slot_.value = -1;
  for (auto& r : impl_->colliders) impl_->RemoveOwnObject(r);
  for (auto& b : impl_->bodies)
    if (b.inWorld) impl_->world.removeRigidBody(b.body.get());
  if (gActive == this) gActive = nullptr;
}

PhysicsWorld* PhysicsWorld::Active() { return gActive; }

// A world created here sets gActive in its constructor, so later calls return at the first line.
PhysicsWorld& PhysicsWorld::Get() {
  if (gActive) return *gActive;
  return Engine::Current().GetOrAddSystem<PhysicsWorld>();
}

void PhysicsWorld::OnFixedStep(float step) { impl_->Step(step, joints_.get()); }

// Syncs even if this frame stage was synced already, which is how a transform moved between two
// queries becomes visible to the second.
void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                           int32_t layerMask, bool hitTriggers) {
  Vector3 dir = direction.normalized();
  // Written as a negated comparison so that NaN fails as well. A direction too short to normalize
  // is a miss too.
  if (dir == Vector3::zero() || !(maxDistance > 0.0f) || std::isnan(maxDistance)) return false;
  impl_->EnsureSynced();
  float length = impl_->ClipLength(origin, maxDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  Impl::RayCallback cb(impl_.get(), layerMask, hitTriggers);
  impl_->world.rayTest(from, to, cb);
  if (cb.best < 0) return false;
  if (hit) *hit = impl_->MakeHit(cb.best, from, to, cb.m_closestHitFraction, cb.bestNormal, length);
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int32_t layerMask, bool hitTriggers) {
  std::vector<RaycastHit> out;
  Vector3 dir = direction.normalized();
  if (dir == Vector3::zero() || !(maxDistance > 0.0f) || std::isnan(maxDistance)) return out;
  impl_->EnsureSynced();
  float length = impl_->ClipLength(origin, maxDistance);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  Impl::RayCallback cb(impl_.get(), layerMask, hitTriggers);
  cb.all = true;
  impl_->world.rayTest(from, to, cb);
  // Sorting by fraction puts the nearest first, and also makes the first entry of a collider its
  // nearest one.
  std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int32_t> seen;
  for (const auto& h : cb.hits) {
    // A ray can cross several triangles of one mesh; only the nearest hit of each collider is
    // reported.
    if (std::find(seen.begin(), seen.end(), h.second.first) != seen.end()) continue;
    seen.push_back(h.second.first);
    out.push_back(impl_->MakeHit(h.second.first, from, to, h.first, h.second.second, length));
  }
  return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, int32_t layerMask,
                                                   bool hitTriggers) {
  std::vector<Collider*> out;
  // The negated form turns away NaN along with negative radii. A radius of 0 is allowed and tested
  // as a tiny sphere.
  if (!(radius >= 0.0f)) return out;
  impl_->EnsureSynced();
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  probe.setUserIndex(-1);
  struct Callback : btCollisionWorld::ContactResultCallback {
    Impl* w;
    const btCollisionObject* probe;
    int32_t mask;
    bool triggers;
    std::vector<int32_t> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return w->ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                             const btCollisionObjectWrapper* w1, int part1, int index1) override {
      // Bullet also reports points across a small gap; a positive distance means the surfaces do
      // not meet yet.
      if (cp.getDistance() > 0.0f) return 0;
      // Bullet may pass the probe as either side of the pair, so the other object and its indices
      // are chosen to match.
      bool probeIs0 = w0->getCollisionObject() == probe;
      const btCollisionObject* other = probeIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
      Impl::ColliderRec* rec = probeIs0 ? w->ColliderOf(other, index1, part1) : w->ColliderOf(other, index0, part0);
      if (rec && w->ColliderMatches(*rec, mask, triggers)) found.push_back(w->SlotOf(rec));
      return 0;
    }
  } cb;
  cb.w = impl_.get();
  cb.probe = &probe;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  impl_->world.contactTest(&probe, cb);
  // One collider can give several contact points. Sorting brings them together so each is returned
  // once, in slot order and not by distance.
  std::sort(cb.found.begin(), cb.found.end());
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (int32_t s : cb.found) out.push_back(impl_->colliders[static_cast<std::size_t>(s)].collider);
  return out;
}

void PhysicsWorld::CastSegments(std::span<const Vector3> from, std::span<const Vector3> to, int32_t layerMask,
                                bool hitTriggers, std::vector<SegmentHit>& hits) {
  hits.clear();
  // If the spans differ in length, the surplus of the longer one is ignored.
  const std::size_t n = std::min(from.size(), to.size());
  if (n == 0) return;
  impl_->EnsureSynced();
  // One box around all segments is used for a single broadphase search, and without a candidate in
  // it no segment needs testing.
  btVector3 lo = ToBt(from[0]), hi = lo;
  for (std::size_t i = 0; i < n; ++i) {
    lo.setMin(ToBt(from[i]));
    lo.setMin(ToBt(to[i]));
    hi.setMax(ToBt(from[i]));
    hi.setMax(ToBt(to[i]));
  }
  struct Gather : btBroadphaseAabbCallback {
    Impl* w;
    int32_t mask;
    bool triggers;
    std::vector<btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (w->ObjectMayMatch(o, mask, triggers)) found.push_back(o);
      return true;
    }
  } gather;
  gather.w = impl_.get();
  gather.mask = layerMask;
  gather.triggers = hitTriggers;
  impl_->broadphase.aabbTest(lo, hi, gather);
  if (gather.found.empty()) return;
  // Few candidates: test each segment against them directly; many: let the
  // broadphase tree cull per segment.
  const bool direct = gather.found.size() <= 24;
  std::vector<std::pair<btVector3, btVector3>> boxes;
  if (direct)
    for (btCollisionObject* o : gather.found) {
      btVector3 a, b;
      o->getCollisionShape()->getAabb(o->getWorldTransform(), a, b);
      boxes.push_back({a, b});
    }
  for (std::size_t i = 0; i < n; ++i) {
    btVector3 f = ToBt(from[i]), t = ToBt(to[i]);
    // Compares squared lengths: segments shorter than a millionth of a unit have no usable
    // direction and give no hit.
    if ((t - f).length2() < 1e-12f) continue;
    Impl::RayCallback cb(impl_.get(), layerMask, hitTriggers);
    if (direct) {
      btTransform ft(btQuaternion::getIdentity(), f), tt(btQuaternion::getIdentity(), t);
      btVector3 dir = t - f;
      // A component of zero gets a huge inverse instead of a division by zero, so the box test
      // still works for segments parallel to an axis.
      btVector3 inv(dir.x() != 0 ? 1 / dir.x() : BT_LARGE_FLOAT, dir.y() != 0 ? 1 / dir.y() : BT_LARGE_FLOAT,
                    dir.z() != 0 ? 1 / dir.z() : BT_LARGE_FLOAT);
      unsigned sign[3] = {inv.x() < 0, inv.y() < 0, inv.z() < 0};
      for (std::size_t k = 0; k < gather.found.size(); ++k) {
        btVector3 bounds[2] = {boxes[k].first, boxes[k].second};
        btScalar tmin = 0;
        // As dir is not normalized, the box distances are fractions of the segment, the same
        // measure as the closest hit. A box that begins behind a hit at 0.3 is skipped without
        // testing its shape.
        if (!btRayAabb2(f, inv, sign, bounds, tmin, 0, cb.m_closestHitFraction)) continue;
        btCollisionObject* o = gather.found[k];
        btCollisionWorld::rayTestSingle(ft, tt, o, o->getCollisionShape(), o->getWorldTransform(), cb);
      }
    } else {
      impl_->world.rayTest(f, t, cb);
    }
    if (cb.best < 0) continue;
    SegmentHit h;
    // Segments without a hit leave no entry, so this index is what ties a result to its input;
    // entries come in rising order.
    h.segment = static_cast<int32_t>(i);
    h.fraction = cb.m_closestHitFraction;
    h.point = FromBt(f.lerp(t, cb.m_closestHitFraction));
    h.normal = FromBt(cb.bestNormal.fuzzyZero() ? cb.bestNormal : cb.bestNormal.normalized());
    h.collider = impl_->colliders[static_cast<std::size_t>(cb.best)].collider;
    hits.push_back(h);
  }
}

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
    Log::ErrorF("physics: IgnoreLayerCollision with layers ", layer1, " and ", layer2, ": layers run from 0 to 31");
    return;
  }
  auto& m = impl_->ignoreMatrix;
  auto a = static_cast<std::size_t>(layer1), b = static_cast<std::size_t>(layer2);
  if (ignore) {
    // Both rows are written to keep the matrix symmetric: for layers 3 and 8, row 3 gets bit 8 and
    // row 8 gets bit 3.
    m[a] |= 1u << layer2;
    m[b] |= 1u << layer1;
    // Pairs already touching come apart now, not when they next separate.
    struct Remove : btOverlapCallback {
      Impl* w;
      // Returning true makes Bullet drop the pair and its contacts. A trigger pair dropped this
      // way is missing from the next step's set and so gets its exit then.
      bool processOverlap(btBroadphasePair& pair) override {
        return !w->PairAllowed(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject),
                               static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
      }
    } remove;
    remove.w = impl_.get();
    impl_->broadphase.getOverlappingPairCache()->processAllOverlappingPairs(&remove, &impl_->dispatcher);
  } else {
    m[a] &= ~(1u << layer2);
    m[b] &= ~(1u << layer1);
    // Pairs the filter turned away come back only through a fresh proxy.
    for (auto& r : impl_->colliders)
      if (r.live && r.object && r.inWorld && (r.layer == layer1 || r.layer == layer2))
        impl_->world.refreshBroadphaseProxy(r.object.get());
    for (auto& bd : impl_->bodies)
      if (bd.live && bd.inWorld && (bd.layer == layer1 || bd.layer == layer2))
        impl_->world.refreshBroadphaseProxy(bd.body.get());
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
  return !impl_->LayersCollide(layer1, layer2);
}

int64_t PhysicsWorld::stepCount() const { return impl_->steps; }
std::size_t PhysicsWorld::colliderCount() const { return impl_->liveColliders; }
std::size_t PhysicsWorld::bodyCount() const { return impl_->liveBodies; }

void PhysicsWorld::AddCollider(Collider* c) {
  // A slot already given means the collider is in the world, so adding it twice changes nothing.
  if (c->slot_.value >= 0) return;
  int32_t slot;
  if (!impl_->freeColliders.empty()) {
    slot = impl_->freeColliders.back();
    impl_->freeColliders.pop_back();
  } else {
    slot = static_cast<int32_t>(impl_->colliders.size());
    impl_->colliders.emplace_back();
  }
  auto& r = impl_->colliders[static_cast<std::size_t>(slot)];
  r = Impl::ColliderRec{};
  r.collider = c;
  r.live = true;
  // The slot is set and the record filled before Attach, which reads the collider through the
  // record and may rebuild a whole compound with it.
  c->slot_.value = slot;
  ++impl_->liveColliders;
  impl_->WatchTransform(slot);
  impl_->Attach(slot);
}

void PhysicsWorld::RemoveCollider(Collider* c, bool sendExits) {
  int32_t slot = c->slot_.value;
  if (slot < 0) return;
  // Goes first, while the record still knows its collider and owner, both of which the queued
  // exits read.
  impl_->DropPairs(slot, sendExits);
  impl_->Detach(slot);
  impl_->UnwatchTransform(slot);
  auto& r = impl_->colliders[static_cast<std::size_t>(slot)];
  r.live = false;
  c->slot_.value = -1;
  impl_->freeColliders.push_back(slot);
  --impl_->liveColliders;
  r.collider = nullptr;
  // Queued events name colliders through handles, so they outlive this.
  if (sendExits) impl_->Flush();
}

void PhysicsWorld::ColliderChanged(Collider* c) {
  int32_t slot = c->slot_.value;
  if (slot < 0) return;
  auto& r = impl_->colliders[static_cast<std::size_t>(slot)];
  if (r.trigger != c->isTrigger()) {
    // The switch moves the collider between compound and own object and changes its kind of
    // events. It leaves and joins again, so old pairs are forgotten and trigger exits are sent.
    // Other changes only reattach it and keep its pairs, so a lasting touch does not enter twice.
    RemoveCollider(c, true);
    AddCollider(c);
    return;
  }
  impl_->Reattach(slot);
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
  if (rb->slot_.value >= 0) return;
  int32_t slot;
  if (!impl_->freeBodies.empty()) {
    slot = impl_->freeBodies.back();
    impl_->freeBodies.pop_back();
  } else {
    slot = static_cast<int32_t>(impl_->bodies.size());
    impl_->bodies.emplace_back();
  }
  auto& b = impl_->bodies[static_cast<std::size_t>(slot)];
  b = Impl::BodyRec{};
  b.rb = rb;
  b.live = true;
  b.layer = rb->gameObject()->layer & 31;
  b.compound = std::make_unique<btCompoundShape>();
  // The mass of 1 is a start value that ApplyBodySettings replaces. Without a motion state, poses
  // are read from and written to the body directly.
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get());
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(slot);
  b.body->setUserIndex2(kKindBody);
  b.body->setUserIndex3(slot);
  Transform* t = rb->transform();
  btTransform pose = Pose(t->position(), t->rotation());
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  Impl::Record(t, b.lastMatrix, b.lastVersion);
  // Set before the colliders are reattached, because ResolveOwner accepts a body only when its
  // slot is valid.
  rb->slot_.value = slot;
  ++impl_->liveBodies;
  impl_->bodyOrderDirty = true;
  // Colliders already in the world below this body join it.
  for (Collider* c : rb->GetComponentsInChildren<Collider>(true))
    if (c->slot_.value >= 0) impl_->Reattach(c->slot_.value);
  // Needed even when no collider joined, as this is the call that puts the body into the world
  // with its settings.
  impl_->RebuildCompound(b);
  // Brings back the velocities the Rigidbody holds while it is outside the world; RemoveBody
  // stores them there.
  b.body->setLinearVelocity(ToBt(rb->velocity_));
  b.body->setAngularVelocity(ToBt(rb->angularVelocity_));
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
  int32_t slot = rb->slot_.value;
  if (slot < 0) return;
  auto& b = impl_->bodies[static_cast<std::size_t>(slot)];
  // Comes before the body leaves the world or is freed, since a constraint keeps a reference to
  // it.
  if (joints_) joints_->BodyLeaving(b.body.get());
  rb->velocity_ = FromBt(b.body->getLinearVelocity());
  rb->angularVelocity_ = FromBt(b.body->getAngularVelocity());
  if (b.inWorld) impl_->world.removeRigidBody(b.body.get());
  b.inWorld = false;
  b.live = false;
  // With the slot gone, ResolveOwner passes this body over, so the Attach calls below find a body
  // further up or make the colliders static.
  rb->slot_.value = -1;
  std::vector<int32_t> children = b.children;
  for (int32_t c : children) {
    impl_->colliders[static_cast<std::size_t>(c)].childIndex = -1;
    // Clearing the owner here keeps the search below from finding these again; what it still finds
    // are the triggers, which the compound does not list.
    impl_->colliders[static_cast<std::size_t>(c)].owner = -1;
  }
  // Trigger colliders riding on this body.
  for (std::size_t i = 0; i < impl_->colliders.size(); ++i) {
    auto& r = impl_->colliders[i];
    if (r.live && r.owner == slot) children.push_back(static_cast<int32_t>(i));
  }
  b.children.clear();
  for (int32_t c : children) {
    auto& r = impl_->colliders[static_cast<std::size_t>(c)];
    if (r.object) impl_->RemoveOwnObject(r);
    r.owner = -1;
    r.childIndex = -1;
    impl_->Attach(c);
  }
  // Freed after the colliders have moved on. The old compound still names their former shapes, but
  // the body is out of the world and nothing reads them.
  b.body.reset();
  b.compound.reset();
  impl_->freeBodies.push_back(slot);
  --impl_->liveBodies;
  impl_->bodyOrderDirty = true;
}

void PhysicsWorld::BodySettingsChanged(Rigidbody* rb) {
  int32_t slot = rb->slot_.value;
  if (slot < 0) return;
  // A kinematic switch changes which mesh shapes may stay concave.
  impl_->bodies[static_cast<std::size_t>(slot)].compoundDirty = true;
  impl_->RebuildCompound(impl_->bodies[static_cast<std::size_t>(slot)]);
}

Rigidbody* PhysicsWorld::OwnerOf(const Collider* c) const {
  int32_t slot = c->slot_.value;
  // Null stands for two cases, a collider outside the world and a static one inside it.
  if (slot < 0) return nullptr;
  int32_t owner = impl_->colliders[static_cast<std::size_t>(slot)].owner;
  return owner >= 0 ? impl_->bodies[static_cast<std::size_t>(owner)].rb : nullptr;
}

// The slot is used without a check, here and in the accessors down to WakeBody, so the caller must
// make sure the body is in the world.
Vector3 PhysicsWorld::BodyVelocity(const Rigidbody* rb) const {
  return FromBt(impl_->bodies[static_cast<std::size_t>(rb->slot_.value)].body->getLinearVelocity());
}
void PhysicsWorld::SetBodyVelocity(Rigidbody* rb, const Vector3& v) {
  btRigidBody* body = impl_->bodies[static_cast<std::size_t>(rb->slot_.value)].body.get();
  body->setLinearVelocity(ToBt(v));
  // Setting zero does not wake a sleeping body, so stopping one that already rests costs nothing.
  if (v != Vector3::zero()) body->activate(true);
}
Vector3 PhysicsWorld::BodyAngularVelocity(const Rigidbody* rb) const {
  return FromBt(impl_->bodies[static_cast<std::size_t>(rb->slot_.value)].body->getAngularVelocity());
}
void PhysicsWorld::SetBodyAngularVelocity(Rigidbody* rb, const Vector3& w) {
  btRigidBody* body = impl_->bodies[static_cast<std::size_t>(rb->slot_.value)].body.get();
  body->setAngularVelocity(ToBt(w));
  if (w != Vector3::zero()) body->activate(true);
}
void PhysicsWorld::TeleportBody(Rigidbody* rb, const Vector3& p, const Quaternion& q) {
  auto& b = impl_->bodies[static_cast<std::size_t>(rb->slot_.value)];
  btTransform pose = Pose(p, q);
  b.body->setWorldTransform(pose);
  // Setting both poses makes this a jump even for a kinematic body, whereas Sync lets such a body
  // travel to its new place and push what it meets.
  b.body->setInterpolationWorldTransform(pose);
  // Updated at once, so queries in this frame stage find the body at its new place without another
  // sync.
  if (b.inWorld) impl_->world.updateSingleAabb(b.body.get());
  if (!rb->isKinematic()) b.body->activate(true);
  rb->transform()->SetPositionAndRotation(p, q);
  // The transform now agrees with Bullet; recording that keeps the next sync from treating the
  // teleport as a new move.
  Impl::Record(rb->transform(), b.lastMatrix, b.lastVersion);
}
void PhysicsWorld::GetBodyPose(const Rigidbody* rb, Vector3& p, Quaternion& q) const {
  const btTransform& pose = impl_->bodies[static_cast<std::size_t>(rb->slot_.value)].body->getWorldTransform();
  p = FromBt(pose.getOrigin());
  q = FromBt(pose.getRotation());
}
bool PhysicsWorld::BodySleeping(const Rigidbody* rb) const {
  // A kinematic body always counts as awake, because its activation state rules out sleep.
  return !impl_->bodies[static_cast<std::size_t>(rb->slot_.value)].body->isActive();
}
void PhysicsWorld::WakeBody(Rigidbody* rb) { impl_->bodies[static_cast<std::size_t>(rb->slot_.value)].body->activate(true); }

namespace physics_detail {

btDiscreteDynamicsWorld& Native::World(PhysicsWorld& world) { return world.impl_->world; }

btRigidBody* Native::Body(PhysicsWorld& world, const Rigidbody& rb) { return world.impl_->NativeBody(rb); }

JointSet* Native::Joints(PhysicsWorld& world) { return world.joints_.get(); }

// The world owns the set from here on, and a set it held before is destroyed by the assignment.
void Native::SetJoints(PhysicsWorld& world, std::unique_ptr<JointSet> joints) { world.joints_ = std::move(joints); }

}  // namespace physics_detail

}  // namespace ironshift
