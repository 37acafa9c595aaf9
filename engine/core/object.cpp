/*
 * Keeps the table that turns a handle into an object pointer. Construction takes a slot, reusing
 * the most recently freed one first, and destruction moves that slot's generation on, so a handle
 * taken earlier no longer matches and resolves to null.
 */
#include "engine/core/object.h"

#include <vector>

namespace ironshift {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

// Objects are made and destroyed on the main thread only.
struct ObjectTable {
  std::vector<Slot> slots{1};  // slot 0 stays empty
  std::vector<uint32_t> freeSlots;
  std::size_t live = 0;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

}  // namespace

Object* ObjectHandle::Resolve() const {
  const ObjectTable& t = Table();
  if (slot == 0 || slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[slot];
  return s.generation == generation ? s.object : nullptr;
}

Object::Object() {
  ObjectTable& t = Table();
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  generation_ = t.slots[slot_].generation;
  t.slots[slot_].object = this;
  ++t.live;
}

Object::Object(const Object&) : Object() {}

Object::~Object() {
  ObjectTable& t = Table();
  Slot& s = t.slots[slot_];
  s.object = nullptr;
  // Generation 0 is skipped on wrap-around because a default handle carries it: 4294967295 is
  // followed by 1.
  if (++s.generation == 0) s.generation = 1;
  t.freeSlots.push_back(slot_);
  --t.live;
}

std::size_t Object::LiveCount() { return Table().live; }

}  // namespace ironshift
