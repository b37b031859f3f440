/*
 * A group turns each listed type id into a type, the type's factory makes the processes, and the
 * group's DSP objects come from MakeDSPObject. Processes and DSP objects write their events as
 * text into vectors that the test passes in, so the order of events can be compared as a list.
 * Those vectors, and the deletion flag, are held by plain pointer and must outlive the objects
 * that use them.
 */
#pragma once
// DSP processes, types and groups for tests: the process records its set-up steps, the
// type makes processes through a settable factory, and the group makes recording DSP
// objects.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CDAEError.h"
#include "CDSPProcess.h"
#include "CDSPProcessGroup.h"
#include "CDSPProcessType.h"
#include "LibraryUtilities.h"

// The set-up overrides log their step before calling the base class, so a step that fails there is
// still in the log. Both constructor pointers may be null, which turns that record off.
class StepProcess : public CDSPProcess {
 public:
  explicit StepProcess(std::vector<std::string>* steps = nullptr, bool* deleted = nullptr)
      : m_steps(steps), m_deleted(deleted) {}
  ~StepProcess() override {
    if (m_deleted) *m_deleted = true;
  }
  bool failInitialize = false;
  std::int32_t usage = 100;
  // Indexed by check number, 1 to 4, which is why there are five elements; element 0 belongs to no
  // check.
  std::int32_t checkErrors[5] = {};
  std::vector<int> checks;

  std::int32_t GetInputStemFormat() override { return 1; }
  std::int32_t GetOutputStemFormat() override { return 2; }
  std::int32_t GetUsage() override { return usage; }
  std::int32_t Check1() override { return Check(1); }
  std::int32_t Check2() override { return Check(2); }
  std::int32_t Check3() override { return Check(3); }
  std::int32_t Check4() override { return Check(4); }
  CProcess* SetProcessType(CProcessType* type) override {
    Step("type");
    return CDSPProcess::SetProcessType(type);
  }
  CProcess* SetTypeIndex(std::int16_t index) override {
    // Logs whether the DSP type is already known at this moment, so a test can see if the type was
    // set before its index.
    Step(GetDSPType() ? "dspType" : "noDspType");
    Step("typeIndex " + std::to_string(index));
    return CDSPProcess::SetTypeIndex(index);
  }
  CProcess* SetProcessIndex(std::int16_t index) override {
    Step("index " + std::to_string(index));
    return CDSPProcess::SetProcessIndex(index);
  }
  void Initialize() override {
    Step("initialize");
    // Throws after logging but before the base class initialises, so the log ends with
    // "initialize" for a process that never got further.
    if (failInitialize) throw CDAEError(-5555);
    CDSPProcess::Initialize();
  }
  std::int32_t SetSampleRate(std::int32_t rate) override {
    Step("rate " + std::to_string(rate));
    return CDSPProcess::SetSampleRate(rate);
  }
  // This override and PrepareForRemoval only log and answer 0, without calling the base class.
  std::int32_t Routine125(std::int32_t value) override {
    Step("value125 " + std::to_string(value));
    return 0;
  }
  std::int32_t PrepareForRemoval() override {
    Step("prepare");
    return 0;
  }
  std::int32_t Uninitialize() override {
    Step("uninitialize");
    return CDSPProcess::Uninitialize();
  }

 private:
  // Notes the check even when it answers an error: with checkErrors[2] set, a caller that stops at
  // the first error leaves 1, 2 in checks.
  std::int32_t Check(int n) {
    checks.push_back(n);
    return checkErrors[n];
  }
  void Step(const std::string& step) {
    if (m_steps) m_steps->push_back(step);
  }
  std::vector<std::string>* m_steps;
  bool* m_deleted;
};

class FactoryType : public CDSPProcessType {
 public:
  // An id of 0 means none was chosen, and GetTypeID then falls back to the base class.
  explicit FactoryType(std::uint32_t id = 0) : m_id(id) {}
  // The default makes processes that log nothing; a test replaces it to pass in a log or to choose
  // what creation returns.
  std::function<CProcess*()> factory = [] { return new StepProcess; };

  CProcess* CreateProcessObject() override { return factory(); }
  std::int32_t GetTypeID(std::uint32_t* id) override {
    if (m_id == 0) return CDSPProcessType::GetTypeID(id);
    if (id) *id = m_id;
    return 0;
  }
  // The format argument is ignored: every format counts as one input channel, and as two output
  // channels below.
  std::int32_t GetNumInputChannels(std::int32_t, std::int16_t* count) override {
    if (count) *count = 1;
    return 0;
  }
  std::int32_t GetNumOutputChannels(std::int32_t, std::int16_t* count) override {
    if (count) *count = 2;
    return 0;
  }

 private:
  std::uint32_t m_id;
};

// Records what happens to it; its owner releases and deletes it.
class RecordingDSPObject : public IDSPObject {
 public:
  explicit RecordingDSPObject(std::vector<std::string>* log, std::int32_t number = 7, std::int32_t flags = 0x31)
      : m_log(log), m_number(number), m_flags(flags) {}
  // Deletion is logged too, so the log has to exist until the last object is gone.
  ~RecordingDSPObject() override { Log("deleted"); }
  std::int32_t GetDSPNumber() override { return m_number; }
  std::int32_t GetFlags() override { return m_flags; }
  std::int32_t ConnectInput(std::int16_t t, std::int16_t s, std::int16_t p, std::int16_t c) override {
    return Log("connectInput " + Join({t, s, p, c}));
  }
  std::int32_t ConnectOutput(std::int16_t t, std::int16_t s, std::int16_t p, std::int16_t c) override {
    return Log("connectOutput " + Join({t, s, p, c}));
  }
  std::int32_t DisconnectInput(std::int16_t t, std::int16_t s, std::int16_t p) override {
    return Log("disconnectInput " + Join({t, s, p}));
  }
  std::int32_t DisconnectOutput(std::int16_t t, std::int16_t s, std::int16_t p) override {
    return Log("disconnectOutput " + Join({t, s, p}));
  }
  // Only logs: the object stays alive until its owner deletes it, which gives "release" and
  // "deleted" as separate entries.
  void Release() override { Log("release"); }
  void SetDSPNumber(std::int32_t number) override { Log("number " + std::to_string(number)); }
  void SetValue(std::int32_t value) override { Log("value " + std::to_string(value)); }
  void SetSlot(std::int16_t slot, std::int32_t setting) override { Log("slot " + Join({slot, setting})); }
  void SetFixedSettings(std::int16_t a, std::int16_t b) override { Log("fixed " + Join({a, b})); }
  void SetSetting(std::int16_t setting) override { Log("setting " + std::to_string(setting)); }

 private:
  // Joins with commas and no spaces, so slot 2 with setting -1 is logged as "slot 2,-1".
  static std::string Join(std::initializer_list<std::int32_t> values) {
    std::string text;
    for (std::int32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
  }
  // Returns 0 so that the connect and disconnect overrides can log and report success in one
  // statement.
  std::int32_t Log(const std::string& entry) {
    if (m_log) m_log->push_back(entry);
    return 0;
  }
  std::vector<std::string>* m_log;
  std::int32_t m_number;
  std::int32_t m_flags;
};

class TestDSPGroup : public CDSPProcessGroup {
 public:
  std::vector<std::uint32_t> typeIDs;
  std::vector<FactoryType*> types;
  // Owned by the test: the objects left at the end log their release after this group's
  // own members are gone.
  std::vector<std::string>* objectLog = nullptr;
  std::vector<IDSPObject*> released;
  bool makeObjects = false;

  void CreateProcessTypes() override {
    // Types are made in the order of typeIDs, so after this first call types[i] has the id
    // typeIDs[i]. The list has to be filled before the group creates its types.
    for (std::uint32_t id : typeIDs) {
      types.push_back(new FactoryType(id));
      AddProcessType(types.back());
    }
  }
  std::int32_t GetProductName(std::uint8_t* name, std::int32_t maximum) override {
    char fitted[256];
    // The text has 34 characters, so a limit of 16 forces it to be shortened before it is turned
    // into a Pascal string.
    FitTextToLength(fitted, "A Product Name Longer Than Sixteen", maximum);
    CStrToStr255(fitted, name);
    return 0;
  }
  std::uint32_t manufacturerID = 0;
  std::uint32_t productID = 0;
  std::int32_t GetTypeIDs(std::int32_t typeIndex, std::uint32_t* manufacturer, std::uint32_t* product,
                          std::uint32_t* typeID) override {
    *manufacturer = manufacturerID;
    *product = productID;
    // The index must name an existing type, since the result is used without a check.
    return FindTypeByIndex(typeIndex)->GetTypeID(typeID);
  }
  // Answers null unless makeObjects is set, so by default the group gets no DSP object.
  IDSPObject* MakeDSPObject() override { return makeObjects ? new RecordingDSPObject(objectLog) : nullptr; }
  std::int32_t ReleaseDSPObject(IDSPObject* object) override {
    // Only notes the pointer; the object is neither released nor deleted here.
    released.push_back(object);
    return 0;
  }
};
