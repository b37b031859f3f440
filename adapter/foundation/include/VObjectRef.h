#pragma once
// Holds one reference to an object and gives it back on destruction.
namespace VFoundation {

template <typename T>
class VObjectRef {
 public:
  // Takes over a reference the caller already holds.
  explicit VObjectRef(T* object = nullptr) : m_object(object) {}
  virtual ~VObjectRef() {
    if (m_object) m_object->Release();
  }
  VObjectRef(const VObjectRef&) = delete;
  VObjectRef& operator=(const VObjectRef&) = delete;

  // Retains object, then lets go of the one held before.
  void Set(T* object) {
    if (object) object->Retain();
    T* old = m_object;
    m_object = object;
    if (old) old->Release();
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object;
};

}  // namespace VFoundation
