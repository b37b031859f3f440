/*
 * Keeps the DSP bookkeeping of a process group: lists of instances, of DSP objects with their
 * slots, and of assignments. The group owns the lists and lends plain pointers to its DSP types
 * during initialization; the types search and extend them, so the pointers must be withdrawn
 * before the lists go. A DSP object is listed when it is created and unlisted before it is
 * deleted. Questions about use are answered by walking the processes, and the default allocation
 * calls succeed without handing out anything.
 */
#include "CDSPProcessGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "CDAEError.h"
#include "CDSPProcessType.h"
#include "ErrorChecks.h"
#include "LibraryUtilities.h"

namespace {

constexpr std::int16_t kProductNameProperty = 1;
constexpr std::int16_t kDSPUsageProperty = 4;
constexpr std::int32_t kUsageLimit = 100;

// The library's setting handed to every DSP object with its slot.
std::int32_t g_globalDSPSetting = 0;

template <class T>
std::unique_ptr<T> MakeDSPList() {
  auto list = std::unique_ptr<T>(new (std::nothrow) T);
  if (!list) throw CDAEError(host_error::kNullObject);
  return list;
}

}  // namespace

CDSPProcessGroup::CDSPProcessGroup() = default;

CDSPProcessGroup::~CDSPProcessGroup() { ReleaseTypes(); }

std::int32_t CDSPProcessGroup::QueryInterface(const DOA::GUID& id, void** out) {
  return GetOuterUnknown()->QueryInterface(id, out);
}
std::uint32_t CDSPProcessGroup::AddRef() { return GetOuterUnknown()->AddRef(); }
std::uint32_t CDSPProcessGroup::Release() { return GetOuterUnknown()->Release(); }

std::int32_t CDSPProcessGroup::NondelegatingQueryInterface(const DOA::GUID& id, void** out) {
  if (out && DOA::IsEqualID(id, IID_IProcessGroup)) return GetInterface(static_cast<IProcessGroup*>(this), out);
  return DOA::CUnknown::NondelegatingQueryInterface(id, out);
}

// The last reference is not given up here: a count of 1 is returned as it is, while a count of 3
// goes on to the base class. This path therefore cannot delete the group.
std::uint32_t CDSPProcessGroup::NondelegatingRelease() {
  std::uint32_t count = GetReferenceCount();
  if (count <= 1) return count;
  return DOA::CUnknown::NondelegatingRelease();
}

// A failure at any step withdraws the list pointers from the types, deletes the lists and passes
// the exception on.
void CDSPProcessGroup::Initialize() {
  try {
    m_instances = MakeDSPList<InstanceList>();
    m_dspObjects = MakeDSPList<DSPObjectList>();
    m_assignments = MakeDSPList<AssignmentList>();
    CProcessGroup::Initialize();
    ForEachType([this](CProcessType& type) {
      if (auto* dsp = dynamic_cast<CDSPProcessType*>(&type)) {
        dsp->SetInstanceList(m_instances.get());
        dsp->SetAssignmentList(m_assignments.get());
        dsp->SetDSPObjectList(m_dspObjects.get());
        dsp->SetDSPGroup(this);
      }
      return 0;
    });
  } catch (...) {
    DeleteDSPLists();
    throw;
  }
}

void CDSPProcessGroup::DeleteDSPLists() {
  // The types keep pointers to the lists until they are given new ones or deleted.
  ForEachType([](CProcessType& type) {
    if (auto* dsp = dynamic_cast<CDSPProcessType*>(&type)) {
      dsp->SetInstanceList(nullptr);
      dsp->SetAssignmentList(nullptr);
      dsp->SetDSPObjectList(nullptr);
    }
    return 0;
  });
  // Deleting the object list frees its entries but not the DSP objects they point to, which is why
  // ReleaseTypes purges those first.
  m_instances.reset();
  m_dspObjects.reset();
  m_assignments.reset();
}

template <class Pick>
void CDSPProcessGroup::PurgeDSPObjects(Pick which) {
  if (!m_dspObjects) return;
  // Matching entries are copied out and leave the list before their objects are released, so code
  // called during the release does not find a dying object in it.
  DSPObjectList purged;
  std::erase_if(*m_dspObjects, [&](const DSPObjectEntry& entry) {
    if (!which(entry)) return false;
    purged.push_back(entry);
    return true;
  });
  for (const DSPObjectEntry& entry : purged) {
    entry.object->Release();
    ReleaseDSPObject(entry.object);
    delete entry.object;
  }
}

std::int32_t CDSPProcessGroup::DeleteProcess(std::uint32_t type, std::int32_t index) {
  // Only the objects of the process that goes are purged; other processes keep theirs.
  IDSPObject* own = nullptr;
  // The object is read before the base class deletes the process, since afterwards there is no
  // process to ask. A deletion that fails purges nothing.
  if (CProcessType* found = FindType(type)) {
    if (auto* dsp = dynamic_cast<CDSPProcess*>(found->FindProcessByIndex(index))) own = dsp->GetDSPObject();
  }
  std::int32_t result = CProcessGroup::DeleteProcess(type, index);
  if (result == 0 && own) PurgeDSPObjects([own](const DSPObjectEntry& entry) { return entry.object == own; });
  return result;
}

void CDSPProcessGroup::ReleaseTypes() {
  PurgeDSPObjects([](const DSPObjectEntry&) { return true; });
  DeleteDSPLists();
}

std::int32_t CDSPProcessGroup::GetGroupInfo(std::int32_t* value, char** text) {
  try {
    return CProcessGroup::GetGroupInfo(value, text);
  } catch (...) {
    return host_error::kGeneric;
  }
}

std::int32_t CDSPProcessGroup::QueryGroupFeature(std::int16_t feature, std::int32_t* answer, std::int32_t argument,
                                                 std::uint32_t* value) {
  try {
    return CProcessGroup::QueryGroupFeature(feature, answer, argument, value);
  } catch (...) {
    return host_error::kGeneric;
  }
}

std::int32_t CDSPProcessGroup::GetGroupProperty(std::int32_t value, std::int16_t kind, SGroupProperty* result) {
  if (kind == kProductNameProperty) {
    std::uint8_t name[256] = {};
    GetProductName(name, SGroupProperty::kNameMaximum);
    // The first byte is the length, cut here to the room in the result. A name of length 5 copies
    // 6 bytes, the length byte included.
    name[0] = std::min(name[0], SGroupProperty::kNameMaximum);
    if (result) std::memcpy(result->name, name, name[0] + 1u);
    return 0;
  }
  if (kind == kDSPUsageProperty) {
    if (result) result->value = static_cast<std::int16_t>(GetDSPUsage(value));
    return 0;
  }
  return -1;
}

std::int32_t CDSPProcessGroup::GetDSPCycles(std::int32_t) {
  // The DSP support's cycle query fills nothing on this platform.
  const std::int32_t cycles = 0;
  std::int32_t rate = GetSampleRate();
  return rate == 0 ? 0 : cycles / 2 / rate;
}

void CDSPProcessGroup::SumTypeDSPCounts(std::int32_t dspNumber, std::int16_t* first, std::int16_t* second) {
  std::int16_t sumFirst = 0;
  std::int16_t sumSecond = 0;
  ForEachType([&](CProcessType& type) {
    if (auto* dsp = dynamic_cast<CDSPProcessType*>(&type)) {
      std::int16_t a = 0, b = 0;
      dsp->GetFixedNeeds(&a, &b, dspNumber);
      sumFirst = static_cast<std::int16_t>(sumFirst + a);
      sumSecond = static_cast<std::int16_t>(sumSecond + b);
    }
    return 0;
  });
  if (first) *first = sumFirst;
  if (second) *second = sumSecond;
}

bool CDSPProcessGroup::IsDSPInUse(std::int32_t dspID) {
  bool used = false;
  ForEachDSPProcess([&](CDSPProcess& process) { used = used || process.GetDSPId() == dspID; });
  return used;
}

// Adds the usage of the processes on this DSP, limits the sum to the range 0 to 100 and rounds it:
// 40.3 and 30.4 give 71, while 80 and 45 give 100.
std::int32_t CDSPProcessGroup::GetDSPUsage(std::int32_t dspNumber) {
  double usage = 0;
  ForEachDSPProcess([&](CDSPProcess& process) {
    if (process.GetDSPNumber() == dspNumber) usage += process.GetUsageValue();
  });
  return static_cast<std::int32_t>(std::lround(std::clamp(usage, 0.0, static_cast<double>(kUsageLimit))));
}

// Failures leave as exceptions with *object still null; the caller gets the object only after it
// is listed and its number, value and slot are set.
std::int32_t CDSPProcessGroup::CreateDSPObject(std::int32_t dspNumber, IDSPObject** object, std::int32_t,
                                               std::int32_t value) {
  if (object) *object = nullptr;
  IDSPObject* made = nullptr;
  try {
    std::int16_t slot = GetDSPSlotID(dspNumber);
    made = MakeDSPObject();
    ThrowIfNull(made);
    ThrowIfNull(m_dspObjects.get());
    m_dspObjects->push_back({made, slot});
    made->SetDSPNumber(dspNumber);
    made->SetValue(value);
    made->SetSlot(slot, g_globalDSPSetting);
  } catch (...) {
    // The entry goes before the object is deleted, so the list keeps no pointer to freed memory.
    // If no object was made, there is nothing to undo.
    if (made) {
      made->Release();
      if (m_dspObjects) std::erase_if(*m_dspObjects, [made](const DSPObjectEntry& e) { return e.object == made; });
      delete made;
    }
    throw;
  }
  if (object) *object = made;
  return 0;
}

// Answers success with instance 0, which CDSPProcessType::AllocateInstance reports as
// kNoDSPResource. CreateDSPAssignment does the same with id 0.
std::int32_t CDSPProcessGroup::AllocateDSPInstance(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                   std::intptr_t* instance) {
  if (instance) *instance = 0;
  return 0;
}

std::int32_t CDSPProcessGroup::CreateDSPAssignment(std::int32_t* id) {
  if (id) *id = 0;
  return 0;
}

void CDSPProcessGroup::GetDSPUsageValues(std::int32_t, std::int16_t* first, std::int16_t* second) {
  if (first) *first = 0;
  if (second) *second = 0;
}

// An instance counts as used while some process has its value as DSP id. ReleaseDSPInstance relies
// on this to leave shared instances alone.
bool CDSPProcessGroup::IsInstanceInUse(std::intptr_t instance) {
  bool used = false;
  ForEachDSPProcess([&](CDSPProcess& process) { used = used || process.GetDSPId() == instance; });
  return used;
}
