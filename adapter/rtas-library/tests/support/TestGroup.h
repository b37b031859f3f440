#pragma once
// A process group with types of chosen ids and kinds; the types create TestProcesses with the
// lowest free index and initialise them (a process that fails to initialise is removed), or
// fail with a set status.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "CProcessGroup.h"
#include "LibraryUtilities.h"
#include "TestProcess.h"

class IdType : public TestType {
 public:
  IdType(std::uint32_t id, std::int32_t kind) : m_id(id) { SetKind(kind); }
  std::int32_t createStatus = 0;
  std::function<void(TestProcess&)> makeControls;

  std::int32_t GetTypeID(std::uint32_t* id) override {
    if (id) *id = m_id;
    return 0;
  }
  std::int32_t CreateProcessInstance(std::int32_t* newIndex) override {
    if (createStatus != 0) return createStatus;
    std::int16_t index = 1;
    while (FindProcessByIndex(index)) ++index;
    TestProcess* process = Add(index);
    if (makeControls) makeControls(*process);
    try {
      process->Initialize();
    } catch (...) {
      RemoveProcess(process);
      throw;
    }
    if (newIndex) *newIndex = index;
    return 0;
  }

 private:
  std::uint32_t m_id;
};

class TestGroup : public CProcessGroup {
 public:
  // (id, kind) of the types the group creates at initialisation, in that order.
  std::vector<std::pair<std::uint32_t, std::int32_t>> typeSpecs;
  std::vector<IdType*> types;

  void CreateProcessTypes() override {
    for (auto [id, kind] : typeSpecs) {
      types.push_back(new IdType(id, kind));
      AddProcessType(types.back());
    }
  }
  std::int32_t GetProductName(std::uint8_t* name, std::int32_t) override {
    CStrToStr255("Product", name);
    return 0;
  }
  std::int32_t GetTypeIDs(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) override { return 0; }
  std::int16_t IndexOf(IdType* type) {
    std::int16_t index = 0;
    type->GetTypeIndex(&index);
    return index;
  }
};
