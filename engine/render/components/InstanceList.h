#pragma once
// Every live instance of a render-side component type, so the renderer and the camera brain
// never walk the scene tree. Members register when attached and leave when destroyed; users
// still check that the object is active and in the world being drawn.
#include <cstddef>
#include <vector>

namespace tw {

template <class T> class InstanceList {
 public:
  static std::vector<T*>& All() {
    // Never destroyed: members may die during static destruction.
    static auto* all = new std::vector<T*>();
    return *all;
  }
  static void Add(T* t, size_t& slot) {
    auto& a = All();
    slot = a.size();
    a.push_back(t);
  }
  static void Remove(size_t& slot) {
    auto& a = All();
    if (slot >= a.size()) return;
    a[slot] = a.back();
    a[slot]->listSlot_ = slot;
    a.pop_back();
    slot = static_cast<size_t>(-1);
  }
};

}  // namespace tw
