#pragma once
// The process group with a COM-style identity (IProcessGroup) and the DSP bookkeeping that
// DSP process types share: the instance list, the DSP object list and the assignment list.
// A native host hands out no DSP resources, so the requests below succeed without giving
// anything and the lists stay empty; the group's lifetime is the adapter's open and close
// alone, never its reference count. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "CDSPProcess.h"
#include "CProcessGroup.h"
#include "CProcessType.h"
#include "DSPInterfaces.h"

class CDSPProcessType;

class CDSPProcessGroup : public CProcessGroup, public IProcessGroup, public DOA::CUnknown {
 public:
  struct DSPObjectEntry {
    IDSPObject* object;
    std::int16_t slot;
  };
  using InstanceList = std::vector<std::intptr_t>;
  using DSPObjectList = std::vector<DSPObjectEntry>;
  using AssignmentList = std::vector<std::int32_t>;

  CDSPProcessGroup();
  ~CDSPProcessGroup() override;

  // IProcessGroup, forwarded to this object's own identity.
  std::int32_t QueryInterface(const DOA::GUID& id, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  std::int32_t NondelegatingQueryInterface(const DOA::GUID& id, void** out) override;
  // Counts, and never frees: the adapter owns the group.
  std::uint32_t NondelegatingRelease() override;

  void Initialize() override;
  std::int32_t DeleteProcess(std::uint32_t type, std::int32_t index) override;  // 20
  void ReleaseTypes() override;
  std::int32_t GetGroupInfo(std::int32_t* value, char** text) override;  // 35
  std::int32_t QueryGroupFeature(std::int16_t feature, std::int32_t* answer, std::int32_t argument,
                                 std::uint32_t* value) override;  // 136
  // Kind 1: the product name (at most 16 characters, length-prefixed) into the result;
  // kind 4: the DSP usage of DSP `value`; any other kind -1.
  std::int32_t GetGroupProperty(std::int32_t value, std::int16_t kind, SGroupProperty* result) override;

  virtual std::int32_t GetDSPCycles(std::int32_t dspNumber);
  // The two per-DSP counts of every DSP process type, summed.
  virtual void SumTypeDSPCounts(std::int32_t dspNumber, std::int16_t* first, std::int16_t* second);
  virtual bool IsDSPInUse(std::int32_t dspID);
  // The summed usage of the DSP processes on the DSP, at most 100, rounded.
  virtual std::int32_t GetDSPUsage(std::int32_t dspNumber);
  virtual std::int32_t CreateDSPObject(std::int32_t dspNumber, IDSPObject** object, std::int32_t ignored,
                                       std::int32_t value);
  virtual std::int32_t ReleaseDSPObject(IDSPObject*) { return 0; }
  // The factory behind CreateDSPObject; none here.
  virtual IDSPObject* MakeDSPObject() { return nullptr; }
  virtual std::int16_t GetDSPSlotID(std::int32_t) { return 0; }
  virtual std::int32_t GetProcessManagerHook() { return 0; }

  // Requests of the DSP process types. This group hands out nothing: an allocation or an
  // assignment succeeds without an instance or an id.
  virtual std::int32_t AllocateDSPInstance(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                           std::intptr_t* instance);
  virtual std::int32_t CreateDSPAssignment(std::int32_t* id);
  virtual std::int32_t FreeDSPInstance(std::intptr_t) { return 0; }
  virtual std::int32_t ReleaseDSPInstance(std::intptr_t) { return 0; }
  virtual std::int32_t ReleaseFixedAllocation(std::intptr_t) { return 0; }
  virtual std::int32_t ReleaseSetting(std::intptr_t) { return 0; }
  virtual void FillFixedSettings(std::int16_t*, std::int16_t*) {}
  virtual void FillSetting(std::int16_t*) {}
  virtual std::int32_t GetDSPCapacity(std::int32_t) { return 1; }
  virtual void GetDSPUsageValues(std::int32_t, std::int16_t* first, std::int16_t* second);
  // Whether a DSP process of any type still uses the instance.
  virtual bool IsInstanceInUse(std::intptr_t instance);

  InstanceList* GetInstanceList() const { return m_instances.get(); }
  DSPObjectList* GetDSPObjectList() const { return m_dspObjects.get(); }
  AssignmentList* GetAssignmentList() const { return m_assignments.get(); }
  IProcessGroup* GetGroupInterface() { return this; }

  // Calls `action` on every DSP process of every type.
  template <class Action>
  void ForEachDSPProcess(Action action);

 private:
  void DeleteDSPLists();
  // Releases and deletes the listed objects that `which` picks.
  template <class Pick>
  void PurgeDSPObjects(Pick which);

  std::unique_ptr<InstanceList> m_instances;
  std::unique_ptr<DSPObjectList> m_dspObjects;
  std::unique_ptr<AssignmentList> m_assignments;
};

template <class Action>
void CDSPProcessGroup::ForEachDSPProcess(Action action) {
  ForEachType([&action](CProcessType& type) {
    if (const std::vector<CProcess*>* processes = type.GetProcesses()) {
      for (CProcess* process : *processes)
        if (auto* dsp = dynamic_cast<CDSPProcess*>(process)) action(*dsp);
    }
    return 0;
  });
}
