#pragma once
// The process type of DSP processes and the base of the effect types: creates its processes
// with the smallest free index, answers the IProcessType2 interface a host process manager
// would use, and keeps the DSP bookkeeping (instances, assignments, DSP objects) of a DSP
// group. This platform has no process manager and its group hands out no DSP resources, so
// creation and deletion behave as the plain process type's. Main thread only.
#include <cstdint>

#include "CDSPProcessGroup.h"
#include "CProcessType.h"
#include "DSPInterfaces.h"

class CDSPProcess;

class CDSPProcessType : public IProcessType2, public DOA::CUnknown, public CProcessType {
 public:
  CDSPProcessType();
  ~CDSPProcessType() override;

  // IProcessType2, forwarded to this object's own identity.
  std::int32_t QueryInterface(const DOA::GUID& id, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  std::int32_t NondelegatingQueryInterface(const DOA::GUID& id, void** out) override;
  // Counts, and never frees: the group owns its types.
  std::uint32_t NondelegatingRelease() override;

  std::int32_t InstanceReleased(std::intptr_t instance) override;
  std::int32_t AcquireDSPObject(IDSPObject** object, std::int32_t value) override;
  std::int32_t GetTypeNameGuarded(std::int32_t maximum, std::uint8_t* name) override;
  std::int32_t ReleaseDSPInstance(std::intptr_t instance) override;
  std::int32_t AcquireDSPAssignment(std::int32_t* id, std::int32_t value) override;
  IProcessGroup* GetGroupInterface() override;
  std::int32_t GetDSPTypeID(std::uint32_t* id) override;
  std::int32_t GetGroupInfo(std::int32_t* value, char** text) override;
  std::int32_t QueryGroupFeature(std::int16_t feature, std::int32_t* answer, std::int32_t argument,
                                 std::uint32_t* value) override;

  virtual std::int32_t OnInstanceReleased(std::intptr_t) { return 0; }
  // AcquireDSPObject without the exception guard.
  virtual std::int32_t AcquireDSPObjectUnguarded(IDSPObject** object, std::int32_t value);
  virtual void SetDSPGroup(CDSPProcessGroup* group) { m_dspGroup = group; }
  virtual void SetInstanceList(CDSPProcessGroup::InstanceList* list) { m_instances = list; }
  virtual void SetAssignmentList(CDSPProcessGroup::AssignmentList* list) { m_assignments = list; }
  virtual void SetDSPObjectList(CDSPProcessGroup::DSPObjectList* list) { m_dspObjects = list; }
  virtual void GetFixedNeeds(std::int16_t* first, std::int16_t* second, std::int32_t id);
  virtual void GetDefaultAllocation(std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d);
  // Gives the processes their 1-based positions within each run of equal group values.
  virtual void RenumberDSPProcesses();
  virtual std::int32_t ProcessQueryA(std::int32_t) { return 0; }
  virtual std::int32_t ProcessQueryB() { return 0; }
  // The first answer of its own QueryGroupFeature for selector 21 with argument 10.
  virtual std::int32_t GetGroupFeature();
  virtual std::int32_t AllocateInstance(std::intptr_t* instance, IDSPObject** object, std::int32_t* size);
  virtual std::int32_t CreateDSPAssignment(std::int32_t* id);
  virtual bool CanReuseDSPObject(std::int32_t) { return false; }
  virtual bool HasChannelRoom(std::int32_t id);
  virtual bool HasObjectRoom(std::int32_t id);
  virtual bool HasAssignmentRoom(std::int32_t id);
  virtual void GetExtraNeeds(std::int16_t* first, std::int16_t* second, std::int32_t id);
  // Concrete types create their process object here; none at this level.
  virtual CProcess* CreateProcessObject() { return nullptr; }
  virtual std::int32_t IsFixedAllocation() { return 0; }
  virtual std::int32_t FreeDSPAllocation(std::intptr_t instance, IDSPObject* object, std::int32_t id);
  virtual std::int32_t FreeInstance(std::intptr_t instance);
  virtual std::int32_t TellAllocation(std::intptr_t, IDSPObject*) { return 0; }
  // Told when one of its processes was attached to a DSP or detached from it.
  virtual void AttachmentChanged(CDSPProcess*) {}

  CDSPProcessGroup::InstanceList* GetInstanceList() const { return m_instances; }
  CDSPProcessGroup::AssignmentList* GetAssignmentList() const { return m_assignments; }
  CDSPProcessGroup::DSPObjectList* GetDSPObjectList() const { return m_dspObjects; }
  CDSPProcessGroup* GetDSPGroup() const { return m_dspGroup; }

  // CProcessType.
  std::int32_t GetTypeID(std::uint32_t* id) override;
  // Without a process manager these behave as the plain process type's.
  std::int32_t NewProcess(std::int32_t* newIndex) override;
  std::int32_t DeleteProcess(std::int32_t index) override;
  std::int32_t CreateProcessInstance(std::int32_t* newIndex) override;

 private:
  bool HasRoom(std::int32_t id);

  CDSPProcessGroup::InstanceList* m_instances = nullptr;
  CDSPProcessGroup::AssignmentList* m_assignments = nullptr;
  CDSPProcessGroup::DSPObjectList* m_dspObjects = nullptr;
  CDSPProcessGroup* m_dspGroup = nullptr;
};
