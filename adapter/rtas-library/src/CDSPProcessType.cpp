/*
 * Finds DSP resources for the processes of one type and creates and deletes those processes. A
 * request first searches the group's lists for an object or assignment with room to share and asks
 * the group for a new one only if none fits. The lists belong to the group and are reached through
 * borrowed pointers, so they may be null and need checking. Several entry points for the host wrap
 * their work so that exceptions become result codes, while the inner steps throw freely and undo
 * their own changes.
 */
#include "CDSPProcessType.h"

#include <algorithm>

#include "CDAEError.h"
#include "CDSPProcess.h"
#include "ErrorChecks.h"
#include "LibraryUtilities.h"

namespace {

// Allocation and release both ask for this value, and they must agree on it: a setting made in
// AllocateInstance is given back in FreeDSPAllocation.
constexpr std::int32_t kSettingGestalt = 35;

// Runs `body`; any exception answers -7401.
template <class Body>
std::int32_t Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return host_error::kGeneric;
  }
}

// Runs `body`; a CDAEError answers its code, anything else -7401.
template <class Body>
std::int32_t GuardedWithCodes(Body body) {
  try {
    return body();
  } catch (const CDAEError& error) {
    return error.GetCode();
  } catch (...) {
    return host_error::kGeneric;
  }
}

}  // namespace

CDSPProcessType::CDSPProcessType() = default;

CDSPProcessType::~CDSPProcessType() = default;

std::int32_t CDSPProcessType::QueryInterface(const DOA::GUID& id, void** out) {
  return GetOuterUnknown()->QueryInterface(id, out);
}
std::uint32_t CDSPProcessType::AddRef() { return GetOuterUnknown()->AddRef(); }
std::uint32_t CDSPProcessType::Release() { return GetOuterUnknown()->Release(); }

std::int32_t CDSPProcessType::NondelegatingQueryInterface(const DOA::GUID& id, void** out) {
  if (out && (DOA::IsEqualID(id, IID_IProcessType) || DOA::IsEqualID(id, IID_IProcessType2)))
    return GetInterface(static_cast<IProcessType2*>(this), out);
  return DOA::CUnknown::NondelegatingQueryInterface(id, out);
}

std::uint32_t CDSPProcessType::NondelegatingRelease() {
  std::uint32_t count = GetReferenceCount();
  if (count <= 1) return count;
  return DOA::CUnknown::NondelegatingRelease();
}

std::int32_t CDSPProcessType::InstanceReleased(std::intptr_t instance) {
  return Guarded([&] { return OnInstanceReleased(instance); });
}

// Errors thrown further down, such as kNoDSPList from AllocateInstance, keep their own code here
// instead of turning into -7401.
std::int32_t CDSPProcessType::AcquireDSPObject(IDSPObject** object, std::int32_t value) {
  return GuardedWithCodes([&] { return AcquireDSPObjectUnguarded(object, value); });
}

// Takes the first listed object whose slot may be reused and still has room, so list order decides
// between several that fit. Otherwise a new instance is allocated; its number and size are not
// passed on, just the object and the status.
std::int32_t CDSPProcessType::AcquireDSPObjectUnguarded(IDSPObject** object, std::int32_t) {
  if (m_dspObjects) {
    for (const CDSPProcessGroup::DSPObjectEntry& entry : *m_dspObjects) {
      if (CanReuseDSPObject(entry.slot) && HasObjectRoom(entry.slot)) {
        if (object) *object = entry.object;
        return 0;
      }
    }
  }
  std::intptr_t instance = 0;
  std::int32_t size = 0;
  return AllocateInstance(&instance, object, &size);
}

std::int32_t CDSPProcessType::GetTypeNameGuarded(std::int32_t maximum, std::uint8_t* name) {
  return Guarded([&] { return GetTypeName(maximum, name); });
}

// An instance that a process still uses is kept and the call answers 0, so a caller cannot tell
// from the result whether it was freed.
std::int32_t CDSPProcessType::ReleaseDSPInstance(std::intptr_t instance) {
  return Guarded([&] {
    if (m_dspGroup && m_dspGroup->IsInstanceInUse(instance)) return 0;
    return FreeInstance(instance);
  });
}

// A listed assignment must pass both tests, channels and general room, before it is shared;
// otherwise the group is asked for a new one. A CDAEError thrown on the way answers -7401 here,
// not its own code.
std::int32_t CDSPProcessType::AcquireDSPAssignment(std::int32_t* id, std::int32_t) {
  return Guarded([&] {
    if (m_assignments) {
      for (std::int32_t candidate : *m_assignments) {
        if (HasChannelRoom(candidate) && HasAssignmentRoom(candidate)) {
          if (id) *id = candidate;
          return 0;
        }
      }
    }
    return CreateDSPAssignment(id);
  });
}

IProcessGroup* CDSPProcessType::GetGroupInterface() { return m_dspGroup ? m_dspGroup->GetGroupInterface() : nullptr; }

std::int32_t CDSPProcessType::GetDSPTypeID(std::uint32_t* id) { return GetTypeID(id); }

std::int32_t CDSPProcessType::GetGroupInfo(std::int32_t* value, char** text) {
  return Guarded([&] { return GetGroup() ? GetGroup()->GetGroupInfo(value, text) : host_error::kNoGroup; });
}

std::int32_t CDSPProcessType::QueryGroupFeature(std::int16_t feature, std::int32_t* answer, std::int32_t argument,
                                                std::uint32_t* value) {
  return Guarded([&] {
    return GetGroup() ? GetGroup()->QueryGroupFeature(feature, answer, argument, value) : host_error::kNoGroup;
  });
}

void CDSPProcessType::GetFixedNeeds(std::int16_t* first, std::int16_t* second, std::int32_t) {
  if (first) *first = 0;
  if (second) *second = 0;
}

void CDSPProcessType::GetExtraNeeds(std::int16_t* first, std::int16_t* second, std::int32_t) {
  if (first) *first = 0;
  if (second) *second = 0;
}

// AllocateInstance passes these four on to the group and uses the first again as the DSP number
// and the third as the value of the new object, so the defaults make an object with number 1 and
// value 0.
void CDSPProcessType::GetDefaultAllocation(std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d) {
  if (a) *a = 1;
  if (b) *b = 1;
  if (c) *c = 0;
  if (d) *d = 0;
}

// Numbers the processes within each run of equal attributes, which AttachDSP sets to the DSP
// number. Attributes 3, 3, 5, 3 give positions 1, 2, 1, 1, so processes on one DSP count on only
// while they are neighbours in the list. A process that is not a CDSPProcess gets no position but
// still uses up a number.
void CDSPProcessType::RenumberDSPProcesses() {
  const std::vector<CProcess*>* processes = GetProcesses();
  if (!processes) return;
  std::int32_t previous = -1;
  std::int32_t counter = 1;
  for (CProcess* process : *processes) {
    std::int32_t value = process->GetProcessAttributes();
    if (value != previous) {
      counter = 1;
      previous = value;
    }
    if (auto* dsp = dynamic_cast<CDSPProcess*>(process)) dsp->SetDSPPosition(counter);
    ++counter;
  }
}

std::int32_t CDSPProcessType::GetGroupFeature() {
  std::int32_t answer = 0;
  std::uint32_t value = 0;
  QueryGroupFeature(21, &answer, 10, &value);
  return answer;
}

// The outputs are cleared first, so an early return or an exception leaves no stale values in
// them; *size stays 0 even on success. A group that reports success but gives instance 0 counts as
// having no resource.
std::int32_t CDSPProcessType::AllocateInstance(std::intptr_t* instance, IDSPObject** object, std::int32_t* size) {
  if (instance) *instance = 0;
  if (object) *object = nullptr;
  if (size) *size = 0;
  if (!m_dspGroup) throw CDAEError(host_error::kNoDSPList);
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  GetDefaultAllocation(&a, &b, &c, &d);
  std::intptr_t allocated = 0;
  auto status = static_cast<std::int16_t>(m_dspGroup->AllocateDSPInstance(a, b, c, d, &allocated));
  if (status != 0) return status;
  if (allocated == 0) return host_error::kNoDSPResource;
  if (m_dspObjects) {
    for (const CDSPProcessGroup::DSPObjectEntry& entry : *m_dspObjects) {
      // The group may hand out an instance that already has an object. That object is shared, and
      // the instance is not listed a second time.
      if (entry.slot == allocated) {
        if (instance) *instance = allocated;
        if (object) *object = entry.object;
        return 0;
      }
    }
  }
  IDSPObject* made = nullptr;
  try {
    ThrowIfNull(m_instances);
    m_instances->push_back(allocated);
    ThrowIfError(static_cast<std::int16_t>(m_dspGroup->CreateDSPObject(a, &made, 0, c)));
    ThrowIfError(static_cast<std::int16_t>(TellAllocation(allocated, made)));
    // The start values are 0xFC00 for a fixed allocation of 2 and 0xFFFF for other nonzero kinds;
    // as signed 16-bit numbers these are -1024 and -1. The group gets pointers to them and can
    // change them before the object receives them.
    if (std::int32_t fixed = IsFixedAllocation(); fixed != 0) {
      std::int16_t first = fixed == 2 ? static_cast<std::int16_t>(0xFC00) : static_cast<std::int16_t>(0xFFFF);
      std::int16_t second = first;
      m_dspGroup->FillFixedSettings(&first, &second);
      made->SetFixedSettings(first, second);
    }
    std::int32_t setting = 0;
    GetGestalt(kSettingGestalt, &setting);
    // A setting of 0 leaves the object untouched; 1 starts from 0xFC00 and other values start from
    // 0.
    if (setting != 0) {
      std::int16_t value = setting == 1 ? static_cast<std::int16_t>(0xFC00) : 0;
      m_dspGroup->FillSetting(&value);
      made->SetSetting(value);
    }
  } catch (...) {
    // Undoes the steps in the group, the instance list and the object list, then rethrows for the
    // caller to turn into a code. When CreateDSPObject throws it has already deleted its object
    // and left `made` null, so nothing is deleted twice.
    m_dspGroup->FreeDSPInstance(allocated);
    if (m_instances) std::erase(*m_instances, allocated);
    if (made && m_dspObjects) {
      std::erase_if(*m_dspObjects, [made](const CDSPProcessGroup::DSPObjectEntry& e) { return e.object == made; });
      made->Release();
      delete made;
    }
    throw;
  }
  if (instance) *instance = allocated;
  if (object) *object = made;
  return 0;
}

std::int32_t CDSPProcessType::CreateDSPAssignment(std::int32_t* id) {
  if (!m_dspGroup) throw CDAEError(host_error::kNoDSPList);
  std::int32_t assigned = 0;
  std::int32_t status = m_dspGroup->CreateDSPAssignment(&assigned);
  if (status != 0) return status;
  if (assigned == 0) return host_error::kNoDSPResource;
  if (!m_assignments) throw CDAEError(host_error::kNoDSPList);
  m_assignments->push_back(assigned);
  if (id) *id = assigned;
  return 0;
}

// Adds the low 16 bits of the output stem format of each process on this DSP to the channels this
// type needs. With two processes of 2 and a need of 2 the sum is 6; a capacity of 6 is still
// enough, 5 is not.
bool CDSPProcessType::HasChannelRoom(std::int32_t id) {
  if (!m_dspGroup) return false;
  std::int32_t channels = 0;
  m_dspGroup->ForEachDSPProcess([&](CDSPProcess& process) {
    if (process.GetDSPId() == id) channels += static_cast<std::int16_t>(process.GetOutputStemFormat());
  });
  channels += GetNumOutputChannelsOrThrow();
  return m_dspGroup->GetDSPCapacity(id) >= channels;
}

// Unlike the channel test, this one needs capacity to spare: with 4 and 3 used and extra needs of
// 1 and 1 the sum is 9, so a capacity of 10 has room and 9 has none. The 16-bit values are added
// as int and cannot wrap.
bool CDSPProcessType::HasRoom(std::int32_t id) {
  if (!m_dspGroup) return false;
  std::int16_t usedA = 0, usedB = 0, extraA = 0, extraB = 0;
  m_dspGroup->GetDSPUsageValues(id, &usedA, &usedB);
  GetExtraNeeds(&extraA, &extraB, id);
  return m_dspGroup->GetDSPCapacity(id) > usedA + usedB + extraA + extraB;
}

bool CDSPProcessType::HasObjectRoom(std::int32_t id) { return HasRoom(id); }

bool CDSPProcessType::HasAssignmentRoom(std::int32_t id) { return HasRoom(id); }

// The fixed allocation and the setting are given back before the instance. If either fails, its
// status is returned with the instance and the lists untouched.
std::int32_t CDSPProcessType::FreeDSPAllocation(std::intptr_t instance, IDSPObject* object, std::int32_t id) {
  if (!m_dspGroup) return host_error::kNoDSPList;
  if (IsFixedAllocation() != 0) {
    if (std::int32_t status = m_dspGroup->ReleaseFixedAllocation(instance); status != 0) return status;
  }
  std::int32_t setting = 0;
  GetGestalt(kSettingGestalt, &setting);
  if (setting != 0) {
    if (std::int32_t status = m_dspGroup->ReleaseSetting(instance); status != 0) return status;
  }
  std::int32_t status = m_dspGroup->FreeDSPInstance(instance);
  if (m_dspObjects)
    std::erase_if(*m_dspObjects, [object](const CDSPProcessGroup::DSPObjectEntry& e) { return e.object == object; });
  if (m_instances) std::erase(*m_instances, static_cast<std::intptr_t>(id));
  return status;
}

std::int32_t CDSPProcessType::FreeInstance(std::intptr_t instance) {
  std::int32_t status = m_dspGroup ? m_dspGroup->ReleaseDSPInstance(instance) : host_error::kNoDSPList;
  if (status == 0 && m_assignments) std::erase(*m_assignments, static_cast<std::int32_t>(instance));
  return status;
}

std::int32_t CDSPProcessType::GetTypeID(std::uint32_t* id) {
  if (id) *id = FourCC("swDS");
  return 0;
}

std::int32_t CDSPProcessType::NewProcess(std::int32_t* newIndex) {
  // A host process manager would be asked to accept the process here; there is none on
  // this platform, and a process the host asked for stays as created.
  return CProcessType::NewProcess(newIndex);
}

std::int32_t CDSPProcessType::DeleteProcess(std::int32_t index) {
  if (auto* dsp = dynamic_cast<CDSPProcess*>(FindProcessByIndex(index))) {
    // The process gets an all-zero spec before the base class deletes it; an index without a DSP
    // process skips this step.
    const SFicPlugInSpec empty{};
    dsp->SetPlugInSpec(&empty);
  }
  return CProcessType::DeleteProcess(index);
}

std::int32_t CDSPProcessType::CreateProcessInstance(std::int32_t* newIndex) {
  CProcess* process = CreateProcessObject();
  if (!process) return host_error::kNullObject;
  std::vector<CProcess*>* processes = GetProcessList();
  if (!processes) {
    process->Destroy();
    return host_error::kNullObject;
  }
  // Finds the lowest free index from 1 up: with 1, 2 and 4 taken the new process gets 3. It must
  // run before the process joins the list.
  std::int16_t index = 1;
  while (FindProcessByIndex(index)) ++index;
  processes->push_back(process);
  if (newIndex) *newIndex = index;
  try {
    std::int16_t typeIndex = -1;
    GetTypeIndex(&typeIndex);
    // Type and indices are set before Initialize, so that initialization can already read them;
    // sample rate and setting value follow it.
    process->SetProcessType(this);
    if (auto* dsp = dynamic_cast<CDSPProcess*>(process)) dsp->SetDSPProcessType(this);
    process->SetTypeIndex(typeIndex);
    process->SetProcessIndex(index);
    process->Initialize();
    process->SetSampleRate(GetSampleRate());
    process->Routine125(GetSettingValue());
  } catch (...) {
    // The process is already listed at this point, so a failed setup must take it out again before
    // the exception goes on. *newIndex has been written by then and means nothing after a failure.
    process->PrepareForRemoval();
    RemoveProcess(process);
    throw;
  }
  return 0;
}
