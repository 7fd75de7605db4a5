// A counted reference to a COM-style object.
//
// put() releases what is held before handing out the slot, so passing it to a
// Create call twice never leaks the first object.
#pragma once

#include <utility>

template <typename T>
class Com {
 public:
  Com() = default;
  Com(std::nullptr_t) {}
  // Adopts a reference the caller already owns (as returned by a Create call).
  static Com Adopt(T* object) {
    Com com;
    com.object_ = object;
    return com;
  }
  // Takes a new reference of its own.
  static Com Share(T* object) {
    if (object != nullptr) object->AddRef();
    return Adopt(object);
  }

  Com(const Com& other) : object_(other.object_) {
    if (object_ != nullptr) object_->AddRef();
  }
  Com(Com&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Com& operator=(Com other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Com() { Reset(); }

  void Reset() {
    if (T* old = std::exchange(object_, nullptr)) old->Release();
  }
  T** put() {
    Reset();
    return &object_;
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};
