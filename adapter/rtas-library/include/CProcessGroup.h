#pragma once
// The working group: owns the process types, finds a type by its id for every routine that
// names one and forwards to it, broadcasts group-wide settings, numbers the types, keeps the
// host message server alive while processes live and holds the host's call lock. Main thread
// only.
#include <cstdint>
#include <memory>
#include <vector>

#include "CProcessGroupInterface.h"

class CProcessType;

namespace process_group_detail {
template <class>
struct OperationResult;
template <class R, class C, class... A>
struct OperationResult<R (C::*)(A...)> {
  using type = R;
};
}  // namespace process_group_detail

class CProcessGroup : public CProcessGroupInterface {
 public:
  // Raised by AddProcessType for a null type or before the type list exists.
  struct AddProcessTypeEx {};

  CProcessGroup();
  ~CProcessGroup() override;

  void Initialize() override;

  // Per-process routines: the type named by its id finds the process by its index.
#define PI_TYPE_FORWARD_PARAMS(...) __VA_OPT__(, ) __VA_ARGS__
#define PI_TYPE_FORWARD(name, processOp, params, args, missing)                                        \
  process_group_detail::OperationResult<decltype(&CProcessGroupInterface::processOp)>::type processOp( \
      std::uint32_t type, std::int32_t index PI_TYPE_FORWARD_PARAMS params) override;
#include "process_forwarders.def"
#undef PI_TYPE_FORWARD
#undef PI_TYPE_FORWARD_PARAMS

  // Type routines.
  std::int32_t GetTypeName(std::uint32_t type, std::int32_t maximum, std::uint8_t* name) override;  // 5
  std::int32_t Routine10(std::uint32_t type, std::int32_t unused, std::int16_t* count) override;    // 10
  std::int32_t Routine15(std::uint32_t type, std::int32_t index, EventRecord* event) override;      // 15
  std::int32_t Routine17(std::uint32_t type, std::int32_t unused, std::int16_t* count) override;    // 17
  std::int32_t Routine25(std::uint32_t type, std::int32_t* value) override;                         // 25
  std::int32_t Routine59(std::uint32_t type, std::int32_t index, std::int32_t first, std::int32_t fourth,
                         std::int16_t* fifth) override;                                                   // 59
  std::int32_t Routine79(std::uint32_t type, std::int16_t* value) override;                               // 79
  std::int32_t GetTypeKind(std::uint32_t type, std::int32_t* kind) override;                              // 92
  std::int32_t GetTypeGestalt(std::uint32_t type, std::int32_t selector, std::int32_t* answer) override;  // 93
  std::int32_t Routine133(std::uint32_t type, std::int32_t index, std::uint32_t a, std::uint32_t b,
                          std::int32_t* out) override;                                                            // 133
  std::int32_t Routine134(std::uint32_t type, std::int32_t unused, std::uint32_t* mask) override;                 // 134
  std::int32_t GetStemFormats(std::uint32_t type, std::int32_t unused, SFicPlugInStemFormats* formats) override;  // 137
  std::int32_t Routine166(std::uint32_t type, std::int32_t unused, std::uint8_t* text, std::int32_t* value) override;
  std::int32_t Routine167(std::uint32_t type, std::int32_t unused, std::int32_t* value) override;

  // 73, 74: the process's value (a pointer in the host's model), passed on whole.
  std::intptr_t Routine73(std::uint32_t type, std::int32_t index, std::int32_t control,
                          SFicTDMAutoElem*** elements) override;
  std::intptr_t Routine74(std::uint32_t type, std::int32_t index, std::int32_t control, void** data) override;

  // Group-wide settings and broadcasts.
  std::int32_t SetSampleRate(std::int32_t rate) override;                      // 7
  std::int32_t Routine16() override;                                           // 16
  std::int32_t Routine18() override;                                           // 18
  std::int32_t Routine69(std::uint8_t flag) override;                          // 69
  std::int32_t Routine72(std::uint8_t flag) override;                          // 72
  std::int32_t SetTimeCodeInfo(SFicTimeCodeInfo* info) override;               // 111
  std::int32_t Routine122(std::int32_t ignored, std::int32_t value) override;  // 122
  std::int32_t Routine125(std::int32_t value) override;                        // 125
  std::int32_t Routine91(std::int32_t kind) override;                          // 91
  std::int32_t GetNumTypes(std::int16_t* count) override;                      // 22

  // Processes.
  std::int32_t CreateProcess(std::uint32_t type, std::int32_t* newIndex) override;  // 19
  std::int32_t DeleteProcess(std::uint32_t type, std::int32_t index) override;      // 20
  std::int32_t GetProcessFlags(std::int32_t* flags, std::int32_t* attributes, std::uint32_t type, std::int32_t index,
                               std::int32_t value) override;  // 36
  std::int32_t GetProcessFlags2(std::int32_t* flags, std::int32_t* attributes, std::uint32_t type, std::int32_t index,
                                std::int32_t value) override;  // 37

  // The host's call lock, behind the host-call hooks.
  std::int32_t EnterHostCall() override;
  bool TryEnterHostCall() override;
  std::int32_t LeaveHostCall() override;
  virtual std::int32_t InitHostCallLock();
  virtual void ReleaseHostCallLock();

  virtual void ReleaseTypes();
  virtual void CreateMessageServer();
  virtual void DeleteMessageServer();
  virtual void CreateProcessTypes() {}
  // Moves the types neither marked nor of kind 0 behind the others, then gives every type
  // the group and its 1-based position.
  virtual void NumberTypes();
  virtual void DeleteAllTypes();
  // Length-prefixed, at most `maximum` characters.
  virtual std::int32_t GetProductName(std::uint8_t* name, std::int32_t maximum) = 0;

  // The first type whose id query answers `typeID`; null when none does.
  CProcessType* FindType(std::uint32_t typeID);
  // As FindType, raising -7125 when no type answers.
  CProcessType* GetType(std::uint32_t typeID);
  std::int32_t TypeIndexOf(std::uint32_t typeID);
  // The type at a 1-based position; raises -7125 when there is none.
  CProcessType* FindTypeByIndex(std::int32_t typeIndex);
  // Sets the type up and appends it; the group owns it from then on.
  void AddProcessType(CProcessType* type);
  void IncrementInstanceCount();
  std::int32_t DecrementInstanceCount();
  // The text of the last pair whose key matches, at most 31 characters, length-prefixed;
  // -7000 when that text is empty. The table ends with a null text.
  struct KeyedText {
    std::int32_t key;
    const char* text;
  };
  static std::int32_t LookUpKeyedText(std::int32_t key, std::uint8_t* text, const KeyedText* table);

  std::int32_t GetLiveProcessCount() const { return m_liveProcesses; }
  std::int32_t GetHostCallDepth() const { return m_hostCallDepth; }
  std::uintptr_t GetHostLockHandle() const { return m_hostLockHandle; }
  static std::int32_t GetInstanceCount();

 protected:
  // Calls `action` on every type in list order; answers the first non-zero status.
  template <class Action>
  std::int32_t ForEachType(Action action);
  std::int32_t TypeCount() const;

 private:
  struct TypeEntry {
    CProcessType* type;
    // Set by selector 91; only marked types and types of kind 0 are shown to the host.
    bool marked;
  };
  static std::int32_t KindOf(CProcessType* type);
  template <auto Op, class... A>
  std::int32_t AfterForward(std::int32_t result, std::uint32_t type, std::int32_t index, A... args);
  std::int32_t StereoModeFallback(std::int32_t result, std::uint32_t type, std::int32_t index, std::int32_t key,
                                  std::uint8_t* text);

  std::unique_ptr<std::vector<TypeEntry>> m_types;
  std::int32_t m_liveProcesses = 0;
  std::uintptr_t m_hostLockHandle = 0;
  std::int32_t m_hostCallDepth = 0;
};

template <class Action>
std::int32_t CProcessGroup::ForEachType(Action action) {
  std::int32_t first = 0;
  if (!m_types) return 0;
  for (const TypeEntry& entry : *m_types) {
    std::int32_t result = action(*entry.type);
    if (first == 0) first = result;
  }
  return first;
}
