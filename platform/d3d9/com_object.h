// AddRef/Release written once for every object of the software device.
//
// Two counters are needed because the device keeps what is bound to it (a texture on a stage,
// a buffer on a stream) alive without showing that in the count the program sees, as
// Direct3D 9 does: the object ends when both reach zero.
#pragma once

#include <atomic>
#include <utility>

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

template <typename Base>
class ComObject : public Base {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() = default;

  ULONG AddRef() override {
    const ULONG count = ++refCount_;
    if (count == 1) OnFirstReference();
    return count;
  }

  ULONG Release() override {
    // A release past zero is the program's fault; it must not free what the device still holds.
    ULONG count = refCount_.load();
    do {
      if (count == 0) return 0;
    } while (!refCount_.compare_exchange_weak(count, count - 1));
    --count;
    if (count == 0) {
      // The guard keeps this object alive while OnLastReference lets go of its device, whose
      // end may drop the device's own private reference to this object.
      AddRefPrivate();
      OnLastReference();
      ReleasePrivate();
    }
    return count;
  }

  void AddRefPrivate() { ++privateCount_; }

  void ReleasePrivate() {
    if (--privateCount_ == 0 && refCount_ == 0) delete this;
  }

  ULONG RefCount() const { return refCount_; }

 protected:
  // Hooks for the transitions of the public count between zero and one.
  virtual void OnFirstReference() {}
  virtual void OnLastReference() {}

  // An object made with one public reference for its creator calls this once, at the end of its
  // construction.
  void TakeCreatorReference() { AddRef(); }

 private:
  std::atomic<ULONG> refCount_{0};
  std::atomic<ULONG> privateCount_{0};
};

// A private reference held by the device on something bound to it.
template <typename T>
class PrivateRef {
 public:
  PrivateRef() = default;
  explicit PrivateRef(T* object) : object_(object) {
    if (object_ != nullptr) object_->AddRefPrivate();
  }
  PrivateRef(const PrivateRef& other) : PrivateRef(other.object_) {}
  PrivateRef& operator=(const PrivateRef& other) {
    PrivateRef copy(other);
    std::swap(object_, copy.object_);
    return *this;
  }
  ~PrivateRef() {
    if (object_ != nullptr) object_->ReleasePrivate();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace d3d9
