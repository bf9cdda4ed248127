#pragma once
// Base of everything that lives in a scene, and handles that read null once it is destroyed.
#include <memory>
#include <string>

namespace tw {

class Object;

// Shared by an object and every handle to it; cleared when the object is destroyed.
struct LifeToken {
  Object* object = nullptr;
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeToken>(LifeToken{this})) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->object = nullptr; }

  bool alive() const { return life_->object != nullptr; }
  const std::shared_ptr<LifeToken>& life() const { return life_; }

 protected:
  void MarkDead() { life_->object = nullptr; }

 private:
  std::shared_ptr<LifeToken> life_;
};

// A handle to a scene object or component. After the target is destroyed it reads as null:
// never a dangling pointer.
template <class T>
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  ObjectRef(T* p) { reset(p); }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  ObjectRef(const ObjectRef<U>& o) : life_(o.token()), ptr_(o.raw()) {}

  void reset(T* p = nullptr) {
    ptr_ = p;
    life_ = p ? static_cast<const Object*>(p)->life() : nullptr;
  }
  T* get() const { return (life_ && life_->object) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }
  bool operator==(const ObjectRef& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  const std::shared_ptr<LifeToken>& token() const { return life_; }
  T* raw() const { return ptr_; }

 private:
  std::shared_ptr<LifeToken> life_;
  T* ptr_ = nullptr;
};

}  // namespace tw
