/*
 * Creates one run-time record per class on first use and keeps the records in a registry that can
 * be searched by name. An accessor calls Obtain with its slot and a spec; Obtain makes the
 * parent's record, constructs this one, which registers itself, and then runs the initialiser. The
 * registry array is an object with a class record of its own, so the first record starts a
 * bootstrap during which nested records wait in a small list. A recursive lock covers creation,
 * removal and lookup.
 */
#include "VClass.h"

#ifdef FOUNDATION_PROBE_REVISION
#include "VClassHook.h"
#endif

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "TextUtilities.h"
#include "VException.h"
#include "VPtrArray.h"
#include "VString.h"

namespace VFoundation {

namespace {

// Records are meant to be made at start-up on the UI thread; the lock only keeps a
// stray first use on another thread from racing. Recursive, because making a record
// makes its parent's and runs initialisers that make further records.
pthread_mutex_t g_recordLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

class RecordLockGuard {
 public:
  RecordLockGuard() { pthread_mutex_lock(&g_recordLock); }
  ~RecordLockGuard() { pthread_mutex_unlock(&g_recordLock); }
  RecordLockGuard(const RecordLockGuard&) = delete;
  RecordLockGuard& operator=(const RecordLockGuard&) = delete;
};

// The registry and its bootstrap. Plain pointers, not function-local statics: the
// bootstrap re-enters the accessors that are running.
VPtrArrayTmpl<VClass>* g_registry = nullptr;
bool g_buildingRegistry = false;
// Set during the bootstrap so that Obtain can return the first record before its slot has been
// filled.
VClass* g_recordUnderConstruction = nullptr;
// Records finished while the registry array did not exist yet, in finishing order.
VClass* g_earlyRecords[4] = {};
int g_earlyCount = 0;

VClassSlot g_classRecord{nullptr};

bool Contains(VPtrArrayTmpl<VClass>* registry, VClass* record) {
  for (std::int32_t i = 0; i < registry->Count(); ++i) {
    if (registry->ItemAt(i) == record) return true;
  }
  return false;
}

}  // namespace

VClass::VClass(const char* name, VClass* parent, VClassFactory factory, std::int32_t version,
               VClassCallback initialiser, VClassCallback finaliser, std::size_t instanceSize)
    : m_name(StringDuplicate(name ? name : "")),
      m_version(version),
      m_parent(parent),
      m_factory(factory),
      m_initialiser(initialiser),
      m_finaliser(finaliser),
      m_instanceSize(instanceSize) {
  RecordLockGuard guard;
  // Registration comes before counting because the count may need the "VClass" record, which the
  // bootstrap has made by then.
  Register();
  // The "VClass" record counts itself.
  VClass* meta = (m_name && std::strcmp(m_name, "VClass") == 0 && !g_classRecord.load()) ? this : VClass::StaticClass();
  if (meta) meta->CountConstructed();
}

// Handles three states: the registry exists, it is being built further up the call stack, or this
// is the first record and must build it. In the last case the flag is raised before any accessor
// runs, which sends nested constructors to the waiting list and not into a second bootstrap.
void VClass::Register() {
  if (g_registry) {
    g_registry->Append(this);
    return;
  }
  if (g_buildingRegistry) {
    // Nested construction during the bootstrap: appended once the array exists.
    if (g_earlyCount < static_cast<int>(std::size(g_earlyRecords))) g_earlyRecords[g_earlyCount++] = this;
    return;
  }
  g_buildingRegistry = true;
  g_recordUnderConstruction = this;
  // Both records are made before the array is created. Their constructors re-enter Register and
  // wait in g_earlyRecords; a request for the record that began the bootstrap gets that record
  // back from Obtain.
  VClass::StaticClass();
  VPtrArray::StaticClass();
  auto* registry = new (std::nothrow) VPtrArrayTmpl<VClass>(false);
  if (registry) {
    for (int i = 0; i < g_earlyCount; ++i) {
      // The check by pointer keeps a record from being entered twice.
      if (!Contains(registry, g_earlyRecords[i])) registry->Append(g_earlyRecords[i]);
    }
    if (!Contains(registry, this)) registry->Append(this);
  }
  g_earlyCount = 0;
  g_recordUnderConstruction = nullptr;
  // Published once the waiting records are in, so Register does not append directly to a
  // half-filled array.
  g_registry = registry;
  g_buildingRegistry = false;
}

VClass::~VClass() noexcept(false) {
  {
    // The inner block ends the lock's scope before the finaliser runs.
    RecordLockGuard guard;
    // Leaving the registry keeps FindClass from reaching a freed record.
    if (g_registry) {
      VPtrArrayTmpl<VClass>* old = g_registry;
      auto* rebuilt = new (std::nothrow) VPtrArrayTmpl<VClass>(false);
      if (rebuilt) {
        for (std::int32_t i = 0; i < old->Count(); ++i) {
          if (old->ItemAt(i) != this) rebuilt->Append(old->ItemAt(i));
        }
        // The global pointer moves to the rebuilt array before the old one is released, so
        // g_registry does not point at a released array.
        g_registry = rebuilt;
        old->Release();
      }
    }
    if (VClass* meta = g_classRecord.load(); meta && meta != this) meta->CountDestroyed();
    // Emptying the slot makes the next Obtain build a new record instead of returning this freed
    // one.
    if (m_ownerSlot) m_ownerSlot->store(nullptr);
  }
  // Held in a local so that the name outlives the finaliser, which may still read it, and is freed
  // on each way out.
  char* name = m_name;
  VClassCallback finaliser = m_finaliser;
  try {
#ifdef FOUNDATION_PROBE_REVISION
    if (m_hook) {
      m_hook->Finalize(this);
      finaliser = nullptr;
    }
#endif
    if (finaliser) finaliser(this);
  } catch (const VException& exception) {
    std::free(name);
    // Exceptions may leave this destructor because it is declared noexcept(false); otherwise the
    // throw would end the program.
    throw VException(exception);
  } catch (...) {
    VString text;
    // Any other exception type is turned into a VException whose text names the class.
    text.Format("~VClass: %s", name ? name : "<unknown>\n");
    std::free(name);
    throw VException(0, nullptr, text.CString());
  }
  std::free(name);
}

VClass* VClass::StaticClass() {
  return Obtain(g_classRecord, {"VClass", nullptr, nullptr, nullptr, nullptr, sizeof(VClass)});
}

VClass* VClass::Obtain(VClassSlot& slot, const VClassSpec& spec) {
  if (VClass* record = slot.load(std::memory_order_acquire)) return record;
  RecordLockGuard guard;
  // The slot is checked again under the lock, since another thread may have filled it between the
  // first check and the lock.
  if (VClass* record = slot.load(std::memory_order_acquire)) return record;
  // The bootstrap asks again for the record whose construction started it.
  VClass* pending = g_recordUnderConstruction;
  if (pending && pending->m_name && std::strcmp(pending->m_name, spec.name) == 0) {
    return pending;
  }
  // The parent's record is made first, so it has already been through its own Obtain when this
  // constructor stores the pointer.
  VClass* parent = spec.parent ? spec.parent() : nullptr;
  auto* record = new (std::nothrow)
      VClass(spec.name, parent, spec.factory, 1, spec.initialiser, spec.finaliser, spec.instanceSize);
  if (!record) return nullptr;
  record->m_ownerSlot = &slot;
  // The slot is filled before the initialiser runs, so an initialiser that asks for its own class
  // gets this record and does not create a second.
  slot.store(record, std::memory_order_release);
#ifdef FOUNDATION_PROBE_REVISION
  if (record->m_hook) {
    // A hook takes the place of the record's own initialiser, as it does for the finaliser in the
    // destructor.
    record->m_hook->Initialize(record);
    return record;
  }
#endif
  if (record->m_initialiser) record->m_initialiser(record);
  return record;
}

VClass* VClass::FindClass(const char* name) {
  if (!name) return nullptr;
  RecordLockGuard guard;
  if (!g_registry) return nullptr;
  for (std::int32_t i = 0; i < g_registry->Count(); ++i) {
    VClass* record = g_registry->ItemAt(i);
    if (record && record->m_name && std::strcmp(record->m_name, name) == 0) return record;
  }
  return nullptr;
}

// This call and RegisteredAt each take the lock separately, so the registry can change between
// reading a count and using an index.
std::int32_t VClass::RegisteredCount() {
  RecordLockGuard guard;
  return g_registry ? g_registry->Count() : 0;
}

VClass* VClass::RegisteredAt(std::int32_t index) {
  RecordLockGuard guard;
  return g_registry ? g_registry->ItemAt(index) : nullptr;
}

VObject* VClass::CreateInstance() {
#ifdef FOUNDATION_PROBE_REVISION
  if (m_hook) return m_hook->CreateInstance(this);
#endif
  // A class without a factory, such as "VClass" itself, cannot be instantiated this way and gives
  // null.
  return m_factory ? m_factory(this) : nullptr;
}

// Walks up the parent chain starting at this record, so a class counts as a subclass of itself.
bool VClass::IsSubclassOf(const VClass* other) const {
  if (!other) return false;
  for (const VClass* record = this; record; record = record->m_parent) {
    if (record == other) return true;
  }
  return false;
}

}  // namespace VFoundation
