#pragma once
// Run-time class records and the process-wide registry that finds them by name.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VFoundation {

class VObject;
class VClass;
#ifdef FOUNDATION_PROBE_REVISION
class VClassHook;
#endif
template <typename T>
class VPtrArrayTmpl;

using VClassFactory = VObject* (*)(VClass* record);
using VClassCallback = void (*)(VClass* record);
// The accessor's static pointer; a plain atomic so that it needs no dynamic initialisation.
using VClassSlot = std::atomic<VClass*>;

// What an accessor needs to build its record on first use.
struct VClassSpec {
  const char* name;
  VClass* (*parent)();  // the parent's accessor, null for a root record
  VClassFactory factory;
  VClassCallback initialiser;
  VClassCallback finaliser;
  std::size_t instanceSize;
};

class VClass {
 public:
  // Registers the new record (building the registry first when it does not exist yet)
  // and counts it as an instance of "VClass".
  VClass(const char* name, VClass* parent, VClassFactory factory, std::int32_t version, VClassCallback initialiser,
         VClassCallback finaliser, std::size_t instanceSize);
  // The system never destroys a record. When it is done anyway, an exception from the
  // finaliser leaves as a VException.
  virtual ~VClass() noexcept(false);

  VClass(const VClass&) = delete;
  VClass& operator=(const VClass&) = delete;

  static VClass* StaticClass();

  // The accessor of every class: the record in slot, made on first use, its initialiser
  // run once. Null when the record cannot be allocated.
  static VClass* Obtain(VClassSlot& slot, const VClassSpec& spec);

  // First record of that exact name (case-sensitive) in registry order; null for null.
  static VClass* FindClass(const char* name);
  // The registry in creation order. Records are appended, never removed while in use.
  static std::int32_t RegisteredCount();
  static VClass* RegisteredAt(std::int32_t index);

  VObject* CreateInstance();
  // Walks the parents; a record is a subclass of itself.
  bool IsSubclassOf(const VClass* other) const;

  const char* GetName() const { return m_name; }
  std::int32_t GetCreatedCount() const { return m_created.load(std::memory_order_relaxed); }
  std::int32_t GetLiveCount() const { return m_live.load(std::memory_order_relaxed); }
  std::int32_t GetVersion() const { return m_version; }
  VClass* GetParent() const { return m_parent; }
  VClassSlot* GetOwnerSlot() const { return m_ownerSlot; }
  VClassFactory GetFactory() const { return m_factory; }
  std::size_t GetInstanceSize() const { return m_instanceSize; }
#ifdef FOUNDATION_PROBE_REVISION
  // When set, the hook creates, initialises and finalises in place of the record's own
  // functions. Not owned; null unless someone sets it.
  VClassHook* GetHook() const { return m_hook; }
  void SetHook(VClassHook* hook) { m_hook = hook; }
#endif

 private:
  friend class VObject;

  void CountConstructed() {
    m_created.fetch_add(1, std::memory_order_relaxed);
    m_live.fetch_add(1, std::memory_order_relaxed);
  }
  void CountDestroyed() { m_live.fetch_sub(1, std::memory_order_relaxed); }
  void Register();

  char* m_name;
  std::atomic<std::int32_t> m_created{0};
  std::atomic<std::int32_t> m_live{0};
  std::int32_t m_version;
  VClass* m_parent;
  VClassSlot* m_ownerSlot = nullptr;
  VClassFactory m_factory;
  VClassCallback m_initialiser;
  VClassCallback m_finaliser;
  std::size_t m_instanceSize;
#ifdef FOUNDATION_PROBE_REVISION
  VClassHook* m_hook = nullptr;
#endif
};

}  // namespace VFoundation
