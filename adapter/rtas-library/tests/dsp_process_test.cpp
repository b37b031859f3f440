// DSP process types, DSP processes and the DSP process group on a platform without a
// process manager or DSP resources.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SPIFicConnectionsAPI.h"
#include "support/ErrorCode.h"
#include "support/TestDSP.h"

namespace {

// The one type ID that MakeGroup registers unless a test passes its own list. Group calls such as
// CreateProcess take it to pick the type.
constexpr std::uint32_t kType = FourCC("dspA");

// Returns the indexes in the order the type holds its processes, without sorting, so a caller can
// also see where a new process was placed.
std::vector<std::int16_t> Indexes(const CProcessType& type) {
  std::vector<std::int16_t> indexes;
  for (CProcess* process : *type.GetProcesses()) indexes.push_back(process->GetProcessIndex());
  return indexes;
}

// The IDs go in before Initialize because the types exist once it returns: tests then reach them
// as types[0], types[1] and so on, in the order of the IDs.
std::unique_ptr<TestDSPGroup> MakeGroup(std::vector<std::uint32_t> ids = {kType}) {
  auto group = std::make_unique<TestDSPGroup>();
  group->typeIDs = std::move(ids);
  group->Initialize();
  return group;
}

}  // namespace

TEST(DSPProcessType, GivesEachNewProcessTheSmallestFreeIndex) {
  FactoryType type;
  FactoryType other;
  std::int32_t index = 0;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(type.NewProcess(&index), 0);
  EXPECT_EQ(index, 4);
  // Leaves 1, 2 and 4 in use, so the next process has to take 3 and not 5.
  EXPECT_EQ(type.DeleteProcess(3), 0);
  ASSERT_EQ(type.NewProcess(&index), 0);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(type.DeleteProcess(1), 0);
  ASSERT_EQ(type.NewProcess(&index), 0);
  EXPECT_EQ(index, 1);
  // The list keeps creation order whatever the index: 1,2,3,4 loses 3, gains 3 at the end
  // (1,2,4,3), loses 1 and gains 1 at the end.
  EXPECT_EQ(Indexes(type), (std::vector<std::int16_t>{2, 4, 3, 1}));
  // Each type counts for itself, so the first process of a second type gets 1 although that index
  // is taken in the first type.
  ASSERT_EQ(other.NewProcess(&index), 0);
  EXPECT_EQ(index, 1);
  type.ReleaseProcesses();
  other.ReleaseProcesses();
}

TEST(DSPProcessType, SetsANewProcessUpInOrder) {
  std::vector<std::string> steps;
  FactoryType type;
  // Both values are given while the type has no process. The type has to remember them and pass
  // them to a process created later.
  type.BroadcastValue125(9);
  type.SetSampleRate(48000);
  type.factory = [&] { return new StepProcess(&steps); };
  std::int32_t index = 0;
  ASSERT_EQ(type.CreateProcessInstance(&index), 0);
  // The process knows its type and index before it is initialised, and the remembered values come
  // after that. The sample rate precedes value 125 although the test set them the other way round.
  EXPECT_EQ(steps, (std::vector<std::string>{"type", "dspType", "typeIndex -1", "index 1", "initialize", "rate 48000",
                                             "value125 9"}));
  auto* process = static_cast<StepProcess*>(type.FindProcessByIndex(1));
  EXPECT_EQ(process->GetDSPType(), &type);
  type.ReleaseProcesses();
}

TEST(DSPProcessType, AFailedSetUpRemovesTheProcessAndPassesTheErrorOn) {
  std::vector<std::string> steps;
  bool deleted = false;
  FactoryType type;
  type.factory = [&] {
    // The flag is set from the process's deletion, which lets the test see the deletion after the
    // pointer itself is no longer usable.
    auto* process = new StepProcess(&steps, &deleted);
    process->failInitialize = true;
    return process;
  };
  std::int32_t index = 0;
  // The lambda drops the result of NewProcess, so -5555 can reach CodeOf only as a thrown error,
  // not as a return value.
  EXPECT_EQ(CodeOf([&] { type.NewProcess(&index); }), -5555);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(type.GetNumProcesses(), 0);
  // Stops the test here if there are fewer than three steps, since end() - 3 below would then
  // point before the start of the vector.
  ASSERT_GE(steps.size(), 3u);
  // Only the tail is compared: after the failed initialize the process still gets its prepare and
  // uninitialize calls before it is deleted.
  EXPECT_EQ((std::vector<std::string>(steps.end() - 3, steps.end())),
            (std::vector<std::string>{"initialize", "prepare", "uninitialize"}));

  // A factory that makes nothing is reported through the return value, unlike the failed
  // initialisation above, and leaves no empty entry in the list.
  type.factory = [] { return nullptr; };
  EXPECT_EQ(type.NewProcess(&index), -7053);
  EXPECT_EQ(type.GetNumProcesses(), 0);
}

// Without a process manager, creating and deleting work as for a plain process type: a
// process is neither kept against the host's will nor refused with -7080.
TEST(DSPProcessType, CreatesAndDeletesWithoutAProcessManager) {
  FactoryType type;
  std::int32_t index = 0;
  EXPECT_EQ(type.NewProcess(&index), 0);
  EXPECT_EQ(type.GetNumProcesses(), 1);
  // Two checks in one: the inner one looks at the returned code, and the outer 0 shows that
  // nothing was thrown.
  EXPECT_EQ(CodeOf([&] { EXPECT_EQ(type.DeleteProcess(index), 0); }), 0);
  EXPECT_EQ(type.GetNumProcesses(), 0);
  // The index went with the process, so deleting it a second time finds nothing and answers -7126.
  EXPECT_EQ(type.DeleteProcess(index), -7126);
}

TEST(DSPProcessType, AnswersItsInterfacesAndKeepsItsOwnerAlive) {
  FactoryType type;
  void* first = nullptr;
  void* second = nullptr;
  // Both query methods and both interface versions must lead to the same address, that of the
  // IProcessType2 base, so a caller may hold either one.
  EXPECT_EQ(type.NondelegatingQueryInterface(IID_IProcessType, &first), 0);
  EXPECT_EQ(type.QueryInterface(IID_IProcessType2, &second), 0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, static_cast<IProcessType2*>(&type));
  void* unknown = nullptr;
  EXPECT_EQ(type.QueryInterface(DOA::IID_IUnknown, &unknown), 0);
  EXPECT_NE(unknown, nullptr);
  // Starts as a non-null pointer, so the null check below proves that a refused query clears the
  // output.
  void* none = &type;
  EXPECT_EQ(type.QueryInterface(IID_IProcess, &none), DOA::kNoInterface);
  EXPECT_EQ(none, nullptr);
  // Every reference handed out is returned; the group, not the count, ends the type.
  for (int i = 0; i < 5; ++i) type.Release();
  // Three queries succeeded but five references were released. The count stops at 1, which matters
  // here because the type lives on the stack and must not be deleted by its last release.
  EXPECT_EQ(type.GetReferenceCount(), 1u);
  std::uint32_t id = 0;
  EXPECT_EQ(type.GetDSPTypeID(&id), 0);
  EXPECT_EQ(id, FourCC("swDS"));
  std::uint8_t name[32] = {};
  // The name has a length byte in front of its text. The limit of 31 characters plus that byte
  // exactly fits the 32-byte buffer.
  EXPECT_EQ(type.GetTypeNameGuarded(31, name), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Unnamed");
}

TEST(DSPProcessType, GetsNoDSPResourcesFromThisGroup) {
  FactoryType alone;
  // A dummy address that is never dereferenced. It shows that the failing call writes null to the
  // output.
  IDSPObject* object = reinterpret_cast<IDSPObject*>(1);
  std::int32_t id = 5;
  // Without a group the two acquire calls fail with different codes, -7027 for an object and -7401
  // for an assignment. With a group that has nothing to give, both answer -7077.
  EXPECT_EQ(alone.AcquireDSPObject(&object, 0), -7027);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(alone.AcquireDSPAssignment(&id, 0), -7401);
  EXPECT_EQ(alone.GetGroupInterface(), nullptr);
  EXPECT_EQ(alone.GetGroupInfo(&id, nullptr), -7026);

  auto group = MakeGroup();
  FactoryType& type = *group->types[0];
  EXPECT_EQ(type.GetDSPGroup(), group.get());
  // The type works on the group's own lists, not on copies: the pointers are equal, so an entry
  // made through the type is visible to the group.
  EXPECT_EQ(type.GetInstanceList(), group->GetInstanceList());
  EXPECT_EQ(type.GetAssignmentList(), group->GetAssignmentList());
  EXPECT_EQ(type.GetDSPObjectList(), group->GetDSPObjectList());
  EXPECT_EQ(type.GetGroupInterface(), static_cast<IProcessGroup*>(group.get()));
  EXPECT_EQ(type.AcquireDSPObject(&object, 0), -7077);
  EXPECT_EQ(type.AcquireDSPAssignment(&id, 0), -7077);
  // A refused request must leave no entry behind, or the group would later count resources it does
  // not have.
  EXPECT_TRUE(group->GetInstanceList()->empty());
  EXPECT_TRUE(group->GetAssignmentList()->empty());
  EXPECT_EQ(type.GetGroupFeature(), 1);
  // The last two start at 9 so that the zeros expected below must have been written by the call.
  std::int32_t a = 0, b = 0, c = 9, d = 9;
  type.GetDefaultAllocation(&a, &b, &c, &d);
  EXPECT_EQ((std::vector<std::int32_t>{a, b, c, d}), (std::vector<std::int32_t>{1, 1, 0, 0}));
  // Instance 3 is in no list, as both are empty here. Releasing an unknown instance counts as
  // success.
  EXPECT_EQ(type.ReleaseDSPInstance(3), 0);
  EXPECT_EQ(type.InstanceReleased(3), 0);
}

TEST(DSPProcessType, NumbersItsProcessesWithinRunsOfEqualAttributes) {
  FactoryType type;
  std::int32_t index = 0;
  // Numbering restarts wherever the value differs from the one before: 5,5 gives 1,2, then 7,7,7
  // gives 1,2,3. The last 5 gets 1 and not 3, because it does not continue the earlier run.
  const std::int32_t attributes[] = {5, 5, 7, 7, 7, 5};
  for (std::int32_t value : attributes) {
    ASSERT_EQ(type.NewProcess(&index), 0);
    type.FindProcessByIndex(index)->SetProcessAttributes(value);
  }
  type.RenumberDSPProcesses();
  std::vector<std::int32_t> positions;
  for (CProcess* process : *type.GetProcesses())
    positions.push_back(static_cast<CDSPProcess*>(process)->GetDSPPosition());
  EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 2, 1, 2, 3, 1}));
  type.ReleaseProcesses();
}

TEST(DSPProcess, AnswersBothProcessInterfacesWithOnePointer) {
  auto* process = new StepProcess;
  void* first = nullptr;
  void* second = nullptr;
  EXPECT_EQ(process->QueryInterface(IID_IProcess, &first), 0);
  EXPECT_EQ(process->QueryInterface(IID_IProcess2, &second), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, static_cast<IProcess2*>(process));
  void* none = process;
  EXPECT_EQ(process->QueryInterface(IID_IProcessGroup, &none), DOA::kNoInterface);
  EXPECT_EQ(none, nullptr);
  // The two successful queries each added a reference to the one the process began with, and the
  // refused query added none: 3 falls to 2, then to 1.
  EXPECT_EQ(process->Release(), 2u);
  EXPECT_EQ(process->Release(), 1u);
  EXPECT_EQ(process->GetUsageValue(), 100.0);
  EXPECT_EQ(process->GetDSPSlot(), -1);
  // This process was made without a type, so no ReleaseProcesses call will end it and the test has
  // to.
  process->Destroy();
}

TEST(DSPProcess, ForwardsConnectionsOnlyWhileAttached) {
  std::vector<std::string> log;
  RecordingDSPObject object(&log, 12, 0x45);
  FactoryType type;
  std::int32_t index = 0;
  ASSERT_EQ(type.NewProcess(&index), 0);
  auto* process = static_cast<StepProcess*>(type.FindProcessByIndex(index));
  // While detached, connection calls answer 0 and reach no DSP object, so a caller cannot tell
  // from the result whether anything was connected.
  EXPECT_EQ(process->ConnectInput(1, 3), 0);
  EXPECT_EQ(process->DisconnectOutput(2), 0);
  EXPECT_TRUE(log.empty());

  // Without the engine's connection service attaching records the object and its facts.
  EXPECT_EQ(process->AttachDSP(&object), 0);
  EXPECT_TRUE(process->IsAttached());
  EXPECT_EQ(process->GetDSPObject(), &object);
  EXPECT_EQ(process->GetDSPObjectValue(), &object);
  EXPECT_EQ(process->GetDSPNumber(), 12);
  EXPECT_EQ(process->GetProcessFlags(), 0x45);
  // Attaching copies the DSP number into the attributes. RenumberDSPProcesses forms its runs by
  // that value, so processes next to each other on one DSP are numbered together.
  EXPECT_EQ(process->GetProcessAttributes(), 12);
  EXPECT_TRUE(process->checks.empty());
  // The slot and type index are not passed to the connection calls. The process adds them itself,
  // which is why each log entry below begins with 2,6.
  process->SetDSPSlot(6);
  process->SetTypeIndex(2);
  // The connection value is cut to its low 16 bits on the way to the object: 0x12345 becomes
  // 0x2345, which is 9029 in the log.
  EXPECT_EQ(process->ConnectInput(1, 0x12345), 0);
  EXPECT_EQ(process->ConnectOutput(2, 4), 0);
  EXPECT_EQ(process->DisconnectInput(1), 0);
  EXPECT_EQ(process->DisconnectOutput(2), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"connectInput 2,6,1,9029", "connectOutput 2,6,2,4", "disconnectInput 2,6,1",
                                           "disconnectOutput 2,6,2"}));

  // Detaching undoes what attaching recorded: the object, the flags and the attributes all go back
  // to null or zero.
  EXPECT_EQ(process->DetachDSP(), 0);
  EXPECT_FALSE(process->IsAttached());
  EXPECT_EQ(process->GetDSPObject(), nullptr);
  EXPECT_EQ(process->GetProcessFlags(), 0);
  EXPECT_EQ(process->GetProcessAttributes(), 0);
  // A null object is refused with -7053 and leaves the process detached.
  EXPECT_EQ(process->AttachDSP(nullptr), -7053);
  EXPECT_FALSE(process->IsAttached());

  // The DSP ID is kept apart from the attached object: it can be set and read while the process is
  // detached.
  EXPECT_EQ(process->SetDSPId(33), 0);
  EXPECT_EQ(process->GetDSPId(), 33);
  process->ClearDSPId();
  EXPECT_EQ(process->GetDSPId(), 0);
  EXPECT_EQ(process->TypeQueryA(1), 0);
  EXPECT_EQ(process->TypeQueryB(), 0);
  EXPECT_EQ(process->CallPreconditionHook(), 0);
  type.ReleaseProcesses();
}

TEST(DSPProcess, DescribesItselfWithTheProcessIndexInTheSpec) {
  // Another type comes first so that the spec's type ID must come from the process's own type, not
  // from the first in the group.
  auto group = MakeGroup({FourCC("dsp1"), kType});
  // Set after MakeGroup has already run Initialize, so the description has to read both IDs from
  // the group later than that.
  group->manufacturerID = FourCC("Velm");
  group->productID = FourCC("Mixr");
  std::int32_t index = 0;
  ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  // The second process is described because its index, 2, would expose a spec filled with a fixed
  // 1.
  auto* process = static_cast<CDSPProcess*>(group->types[1]->FindProcessByIndex(2));
  WithConversantInfo(process, [&](SConversantInfoFromCDSPProcess& info) {
    EXPECT_EQ(info.spec.manufacturerID, FourCC("Velm"));
    EXPECT_EQ(info.spec.productID, FourCC("Mixr"));
    EXPECT_EQ(info.spec.typeID, kType);
    EXPECT_EQ(info.spec.processValue, 2);
    EXPECT_EQ(info.inputStemFormat, 1);
    // The stem format and the channel count are separate facts: the output has format 2 but a
    // count of 1.
    EXPECT_EQ(info.outputStemFormat, 2);
    EXPECT_EQ(info.inputChannelCount, 1);
    EXPECT_EQ(info.outputChannelCount, 1);
    EXPECT_EQ(info.hasSideInput, 0);
    EXPECT_EQ(info.process, process);
    EXPECT_EQ(info.connectionsService, GetConnectionsAPI());
    EXPECT_TRUE(info.IsInputConnected(1));
    return 0;
  });
}

TEST(DSPProcessGroup, AnswersItsInterfaceAndOutlivesItsReferences) {
  auto group = MakeGroup();
  void* out = nullptr;
  EXPECT_EQ(group->QueryInterface(IID_IProcessGroup, &out), 0);
  EXPECT_EQ(out, static_cast<IProcessGroup*>(group.get()));
  void* none = &out;
  EXPECT_EQ(group->QueryInterface(IID_IProcess, &none), DOA::kNoInterface);
  EXPECT_EQ(none, nullptr);
  auto* face = static_cast<IProcessGroup*>(out);
  std::int32_t answer = 0;
  std::uint32_t value = 0;
  EXPECT_EQ(face->QueryGroupFeature(21, &answer, 3, &value), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(value, 27u);
  // Releasing more than was taken leaves the group to the adapter that owns it.
  for (int i = 0; i < 4; ++i) face->Release();
  std::int32_t index = 0;
  // Creating a process still works after four releases against one query, which shows that the
  // group was not torn down.
  EXPECT_EQ(group->CreateProcess(kType, &index), 0);
}

TEST(DSPProcessGroup, AnswersItsProperties) {
  auto group = MakeGroup();
  // The result is exactly what the properties need: the sanitizer sees any write past it.
  CProcessGroupInterface::SGroupProperty result{};
  EXPECT_EQ(group->GetGroupProperty(0, 1, &result), 0);
  // The first byte of the name holds its length, here 16, and the text follows without needing a
  // terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(result.name + 1), result.name[0]), "A Product Name L");
  EXPECT_EQ(group->GetGroupProperty(0, 2, &result), -1);
  EXPECT_EQ(group->GetGroupProperty(0, 3, &result), -1);
  // The free function answers -7026 even though this group exists, the same code that a type
  // without a group gives from GetGroupInfo.
  EXPECT_EQ(QueryGroupProperty(0, 2, &result), -7026);

  // Three processes on DSP 7 use it fully, and never more than fully.
  std::vector<std::string> log;
  RecordingDSPObject seven(&log, 7);
  RecordingDSPObject eight(&log, 8);
  std::int32_t index = 0;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  for (std::int32_t i = 1; i <= 3; ++i)
    static_cast<CDSPProcess*>(group->types[0]->FindProcessByIndex(i))->AttachDSP(&seven);
  static_cast<CDSPProcess*>(group->types[0]->FindProcessByIndex(4))->AttachDSP(&eight);
  EXPECT_EQ(group->GetGroupProperty(7, 4, &result), 0);
  // Each process reports a usage of 100 unless told otherwise, so the three add up to 300 and the
  // answer is held at 100.
  EXPECT_EQ(result.value, 100);
  EXPECT_EQ(group->GetDSPUsage(8), 100);
  EXPECT_EQ(group->GetDSPUsage(9), 0);
  for (std::int32_t i = 1; i <= 3; ++i) static_cast<StepProcess*>(group->types[0]->FindProcessByIndex(i))->usage = 30;
  // Three times 30 is 90, below the ceiling, so the plain sum comes back. The process on DSP 8
  // adds nothing to it.
  EXPECT_EQ(group->GetDSPUsage(7), 90);
  EXPECT_EQ(group->GetDSPCycles(7), 0);
  std::int16_t first = 1, second = 1;
  group->SumTypeDSPCounts(7, &first, &second);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  // IsDSPInUse looks for the ID given through SetDSPId. This process is attached to DSP 7, yet it
  // is 41 that counts as in use.
  static_cast<CDSPProcess*>(group->types[0]->FindProcessByIndex(2))->SetDSPId(41);
  EXPECT_TRUE(group->IsDSPInUse(41));
  EXPECT_FALSE(group->IsDSPInUse(42));
}

TEST(DSPProcessGroup, MakesDSPObjectsOnlyThroughItsFactory) {
  // Declared before the group so that it outlives it: the objects still write to this log while
  // the group is being destroyed.
  std::vector<std::string> log;
  auto group = MakeGroup();
  group->objectLog = &log;
  IDSPObject* object = reinterpret_cast<IDSPObject*>(1);
  // The test group's factory makes nothing until makeObjects is set. The failure is thrown, the
  // output is cleared and no empty entry enters the object list.
  EXPECT_EQ(CodeOf([&] { group->CreateDSPObject(7, &object, 0, 3); }), -7053);
  EXPECT_EQ(object, nullptr);
  EXPECT_TRUE(group->GetDSPObjectList()->empty());

  group->makeObjects = true;
  EXPECT_EQ(group->CreateDSPObject(7, &object, 0, 3), 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"number 7", "value 3", "slot 0,0"}));
  ASSERT_EQ(group->GetDSPObjectList()->size(), 1u);
  EXPECT_EQ(group->GetDSPObjectList()->front().object, object);
  // The group releases and deletes what is left when it goes.
  group.reset();
  EXPECT_EQ(log.back(), "deleted");
}

// Deleting a process purges the DSP objects of that process only.
TEST(DSPProcessGroup, DeletingAProcessReleasesOnlyItsOwnDSPObjects) {
  std::vector<std::string> log;
  auto group = MakeGroup();
  group->objectLog = &log;
  group->makeObjects = true;
  IDSPObject* first = nullptr;
  IDSPObject* second = nullptr;
  // Both objects sit on DSP 7, so the deletion below cannot choose by DSP number. It has to go by
  // the object attached to the process.
  ASSERT_EQ(group->CreateDSPObject(7, &first, 0, 1), 0);
  ASSERT_EQ(group->CreateDSPObject(7, &second, 0, 2), 0);
  std::int32_t index = 0;
  ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  static_cast<CDSPProcess*>(group->types[0]->FindProcessByIndex(1))->AttachDSP(first);
  static_cast<CDSPProcess*>(group->types[0]->FindProcessByIndex(2))->AttachDSP(second);
  // Drops the entries from creating and attaching, so that the log compared below holds just what
  // the deletion caused.
  log.clear();

  // An unknown index fails before any object is released.
  EXPECT_EQ(group->DeleteProcess(kType, 5), -7126);
  EXPECT_TRUE(group->released.empty());
  EXPECT_EQ(group->DeleteProcess(kType, 1), 0);
  EXPECT_EQ(group->released, (std::vector<IDSPObject*>{first}));
  // The object is released first and deleted after that, and the second object leaves no trace in
  // the log.
  EXPECT_EQ(log, (std::vector<std::string>{"release", "deleted"}));
  ASSERT_EQ(group->GetDSPObjectList()->size(), 1u);
  EXPECT_EQ(group->GetDSPObjectList()->front().object, second);
}

namespace {

// A DSP group that hands out instance 5 and assignment 9, with room for `capacity`.
class GivingGroup : public TestDSPGroup {
 public:
  std::int32_t capacity = 10;
  // Keeps the calls in order, since the tests check the sequence in which an allocation is handed
  // back as well as its parts.
  std::vector<std::string> calls;
  std::int32_t AllocateDSPInstance(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                   std::intptr_t* instance) override {
    calls.push_back("allocate " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                    std::to_string(d));
    *instance = 5;
    return 0;
  }
  std::int32_t CreateDSPAssignment(std::int32_t* id) override {
    *id = 9;
    return 0;
  }
  std::int32_t FreeDSPInstance(std::intptr_t instance) override {
    calls.push_back("free " + std::to_string(instance));
    return 0;
  }
  std::int32_t ReleaseFixedAllocation(std::intptr_t instance) override {
    calls.push_back("releaseFixed " + std::to_string(instance));
    return 0;
  }
  std::int32_t ReleaseSetting(std::intptr_t instance) override {
    calls.push_back("releaseSetting " + std::to_string(instance));
    return 0;
  }
  // Gives the same capacity for whichever DSP is asked about, so a test can take away all room by
  // setting one field.
  std::int32_t GetDSPCapacity(std::int32_t) override { return capacity; }
};

// A type with a fixed allocation (answer 2) and a setting (gestalt 35 answers 1), whose
// allocation notice can fail.
class AllocatingType : public FactoryType {
 public:
  // A nonzero value makes the acquisition fail at the notice, at a point where the group has
  // already allocated an instance.
  std::int32_t tellAnswer = 0;
  std::int32_t IsFixedAllocation() override { return 2; }
  std::int32_t GetGestalt(std::int32_t selector, std::int32_t* answer) override {
    *answer = selector == 35 ? 1 : 0;
    return 0;
  }
  std::int32_t TellAllocation(std::intptr_t, IDSPObject*) override { return tellAnswer; }
};

}  // namespace

TEST(DSPProcessType, RegistersWhatAGroupHandsOut) {
  std::vector<std::string> log;
  GivingGroup group;
  group.makeObjects = true;
  group.objectLog = &log;
  group.Initialize();
  // Added after initialisation, so it is given the lists here.
  auto* type = new AllocatingType;
  group.AddProcessType(type);
  type->SetDSPGroup(&group);
  type->SetInstanceList(group.GetInstanceList());
  type->SetAssignmentList(group.GetAssignmentList());
  type->SetDSPObjectList(group.GetDSPObjectList());

  IDSPObject* object = nullptr;
  EXPECT_EQ(type->AcquireDSPObject(&object, 0), 0);
  ASSERT_NE(object, nullptr);
  // The four numbers are the type's default allocation, as GetDefaultAllocation reports it.
  EXPECT_EQ(group.calls, (std::vector<std::string>{"allocate 1,1,0,0"}));
  EXPECT_EQ(*group.GetInstanceList(), (CDSPProcessGroup::InstanceList{5}));
  // A group creating an object by itself logs just the first three steps. The fixed and setting
  // entries are added when this type acquires one.
  EXPECT_EQ(log, (std::vector<std::string>{"number 1", "value 0", "slot 0,0", "fixed -1024,-1024", "setting -1024"}));

  // Handing the allocation back releases each part and forgets the object and instance.
  group.calls.clear();
  EXPECT_EQ(type->FreeDSPAllocation(5, object, 5), 0);
  // The fixed allocation and the setting are given up while the instance still exists, and the
  // instance is freed last.
  EXPECT_EQ(group.calls, (std::vector<std::string>{"releaseFixed 5", "releaseSetting 5", "free 5"}));
  EXPECT_TRUE(group.GetInstanceList()->empty());
  EXPECT_TRUE(group.GetDSPObjectList()->empty());
  // FreeDSPAllocation took the object off the group's list without deleting it. The group will no
  // longer do so, which leaves the release and the deletion to the test.
  object->Release();
  delete object;

  // A failure after the group allocated hands everything back.
  log.clear();
  group.calls.clear();
  type->tellAnswer = -61;
  object = reinterpret_cast<IDSPObject*>(1);
  EXPECT_EQ(type->AcquireDSPObject(&object, 0), -61);
  EXPECT_EQ(object, nullptr);
  // This path frees the instance without the releaseFixed and releaseSetting calls seen above.
  EXPECT_EQ(group.calls, (std::vector<std::string>{"allocate 1,1,0,0", "free 5"}));
  EXPECT_TRUE(group.GetInstanceList()->empty());
  EXPECT_TRUE(group.GetDSPObjectList()->empty());
  // Here the object was not handed to the caller, so it is deleted as part of the clean-up, unlike
  // in the successful case.
  EXPECT_EQ(log.back(), "deleted");
}

TEST(DSPProcessType, ReusesAnAssignmentWithRoom) {
  GivingGroup group;
  group.typeIDs = {kType};
  group.Initialize();
  FactoryType& type = *group.types[0];
  std::int32_t id = 0;
  EXPECT_EQ(type.AcquireDSPAssignment(&id, 0), 0);
  EXPECT_EQ(id, 9);
  EXPECT_EQ(*group.GetAssignmentList(), (CDSPProcessGroup::AssignmentList{9}));
  // Room enough: the assignment is used again.
  EXPECT_EQ(type.AcquireDSPAssignment(&id, 0), 0);
  // The group would give 9 for a new assignment too, so the ID proves nothing. The unchanged list
  // size is what shows the reuse.
  EXPECT_EQ(group.GetAssignmentList()->size(), 1u);
  // Processes on the assignment fill its channels (2 each, and 2 for the next): a new one
  // is made.
  std::int32_t index = 0;
  // Five processes take 5 x 2 = 10 channels, and one more would bring the total to 12.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(group.CreateProcess(kType, &index), 0);
    static_cast<CDSPProcess*>(type.FindProcessByIndex(index))->SetDSPId(9);
  }
  EXPECT_FALSE(type.HasChannelRoom(9));
  // No process carries ID 8, so nothing has been taken from it.
  EXPECT_TRUE(type.HasChannelRoom(8));
  EXPECT_EQ(type.AcquireDSPAssignment(&id, 0), 0);
  // The group handed out 9 once more, so the list now holds it twice: equal entries are not
  // merged.
  EXPECT_EQ(group.GetAssignmentList()->size(), 2u);
  // An instance in use by a process is not released.
  EXPECT_EQ(type.ReleaseDSPInstance(9), 0);
  EXPECT_EQ(group.GetAssignmentList()->size(), 2u);
  group.capacity = 0;
  EXPECT_FALSE(type.HasObjectRoom(9));
  EXPECT_FALSE(type.HasAssignmentRoom(9));
}

TEST(DSPProcessGroup, AnswersTheDSPIdOfADSPProcess) {
  auto group = MakeGroup();
  std::int32_t index = 0;
  ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  static_cast<CDSPProcess*>(group->types[0]->FindProcessByIndex(index))->SetDSPId(41);
  std::int32_t flags = -1;
  // A marker value that the DSP ID cannot be mistaken for, used to tell whether the call wrote to
  // the output.
  std::int32_t attributes = 0x47892354;
  EXPECT_EQ(group->GetProcessFlags(&flags, &attributes, kType, index, 0), 0);
  // For a DSP process this output receives the DSP ID, 41, while the flags output keeps the -1 it
  // was given.
  EXPECT_EQ(attributes, 41);
  EXPECT_EQ(flags, -1);
  attributes = 0x47892354;
  // No process has this index, yet the answer is 0 and the output is left alone. A caller has to
  // preset the value to notice that the process does not exist.
  EXPECT_EQ(group->GetProcessFlags2(&flags, &attributes, kType, index + 1, 0), 0);
  EXPECT_EQ(attributes, 0x47892354);
}
