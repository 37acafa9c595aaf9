#pragma once

#include <vector>

#include "engine/core/object.h"

namespace ironshift {

// Every live component of one kind, by handle, in creation order. Entries of
// destroyed components read empty and are dropped on the next walk, so a
// registry never holds a dangling pointer.
template <class T>
class Registry {
 public:
  void Add(T* item) {
    if (entries_.size() >= 64 && entries_.size() >= 2 * lastLive_) Compact();
    entries_.emplace_back(item);
  }
  template <class F>
  void ForEach(F&& visit) {
    std::size_t live = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (T* t = entries_[i].get()) {
        ++live;
        visit(t);
      }
    lastLive_ = live;
  }
  void Compact() {
    std::erase_if(entries_, [](const Ref<T>& r) { return !r; });
    lastLive_ = entries_.size();
  }

 private:
  std::vector<Ref<T>> entries_;
  std::size_t lastLive_ = 0;
};

}  // namespace ironshift
