#pragma once
// Base of the plug-in's one group object: one virtual operation per routine the host can
// call, each with an orderly default, plus the group-wide defaults every type and process
// copies, the host-call nesting hooks and the adaptors that unpack specifier records.
#include <cstdint>

#include "host_abi.h"

class CProcessGroupInterface {
 public:
  struct SProcessSpecifier {
    std::uint32_t type;
    std::int32_t index;
  };
  struct SControlSpecifier {
    std::uint32_t type;
    std::int32_t index;
    std::int32_t control;
  };
  struct SParamSpecifier {
    std::uint32_t type;
    std::int32_t index;
    std::int16_t values[3];
  };
  struct SStemSpecifier {
    std::int32_t first;
    std::int32_t second;
  };
  // What GetGroupProperty writes: kind 1 the product name (length-prefixed), the other
  // kinds a 16-bit value.
  struct SGroupProperty {
    static constexpr std::uint8_t kNameMaximum = 16;
    std::uint8_t name[kNameMaximum + 1];
    std::int16_t value;
  };

  CProcessGroupInterface();
  virtual ~CProcessGroupInterface();
  CProcessGroupInterface(const CProcessGroupInterface&) = delete;
  CProcessGroupInterface& operator=(const CProcessGroupInterface&) = delete;

  virtual void Initialize() {}
  virtual bool IsKnownSelector(std::int16_t selector);
  virtual std::int32_t GetProductID() { return 1; }
  virtual std::int32_t ReservedGroupQuery(std::int32_t) { return 0; }
  virtual std::int32_t ReservedGroupHook(std::int32_t) { return 0; }
  virtual std::int32_t ReservedGroupHook2() { return 0; }
  virtual std::int32_t ReservedGroupHook3(std::int32_t, std::int32_t) { return 0; }

#define PI_GROUP_OP(name, params, args) virtual std::int32_t name params;
#include "group_operations.def"
#undef PI_GROUP_OP

  // 6: the ids of the type at a 1-based type index.
  virtual std::int32_t GetTypeIDs(std::int32_t typeIndex, std::uint32_t* manufacturer, std::uint32_t* product,
                                  std::uint32_t* typeID) = 0;
  // 73, 74: answer a value (a pointer in the host's model), not a status.
  virtual std::intptr_t Routine73(std::uint32_t type, std::int32_t index, std::int32_t control,
                                  SFicTDMAutoElem*** elements);
  virtual std::intptr_t Routine74(std::uint32_t type, std::int32_t index, std::int32_t control, void** data);

  // Spare operations that no routine selects.
  virtual std::int32_t SpareSpecifierQueryA(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                            std::int32_t, std::uint8_t* out);
  virtual std::int32_t SpareSpecifierQueryB(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                            std::int32_t);
  virtual std::int32_t SpareSpecifierQueryC(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                            std::int32_t);
  virtual std::int32_t GetGroupProperty(std::int32_t value, std::int16_t kind, SGroupProperty* result);

  // Host-call nesting: the base counts nothing; the process group puts the host lock behind.
  virtual std::int32_t EnterHostCall() { return 0; }
  virtual bool TryEnterHostCall() { return false; }
  virtual std::int32_t LeaveHostCall() { return 0; }
  // Leaves every open host call and enters them again, so that the host can run pending
  // work; answers the number of calls that were open.
  virtual std::int32_t YieldHostCalls();
  virtual void SetInterfaceVersion(std::int32_t version);

  virtual std::int32_t GetTimeCodeFormat() { return m_timeCodeFormat; }
  virtual std::int32_t GetTimeCodeOffset() { return m_timeCodeOffset; }
  virtual std::int32_t GetSampleRate() { return m_sampleRate; }

  // Specifier and value adaptors the routines run through the runner.
  std::int32_t GetPageControlIndexSpec(const SProcessSpecifier* process, std::uint32_t surface, std::int16_t a,
                                       std::int16_t b, std::int16_t c);
  std::int32_t GetControlNameOfLengthSpec(const SControlSpecifier* control, char* name, std::int32_t maximum,
                                          std::uint32_t surface, std::int16_t* out);
  std::int32_t GetControlValueTextSpec(const SControlSpecifier* control, std::int32_t value, char* text,
                                       std::int32_t maximum);
  std::int32_t Routine96Spec(const SParamSpecifier* param, std::int16_t* out);
  std::int32_t Routine97Spec(const SParamSpecifier* param, std::int16_t d, std::uint8_t* text);
  std::int32_t GetStemPlugInSpecSpec(SFicPlugInSpec* spec, std::int32_t kind, const SStemSpecifier* input,
                                     const SStemSpecifier* output);
  std::int32_t SetComponentCallbackForm(HostComponentCallback callback);
  std::int32_t Routine73Value(std::uint32_t type, std::int32_t index, std::int32_t control, SFicTDMAutoElem*** elements,
                              std::intptr_t* value);
  std::int32_t Routine74Value(std::uint32_t type, std::int32_t index, std::int32_t control, void** data,
                              std::intptr_t* value);
  // 38: stores the host's pointer-sized group context.
  std::int32_t SetGroupContext(std::intptr_t context);
  std::intptr_t GetGroupContext() const { return m_routine38Value; }
  // Where kind-3 types read the group context.
  const std::intptr_t* GroupContextAddress() const { return &m_routine38Value; }
  std::int32_t GetRoutine122Value() const { return m_routine122Value; }

 private:
  std::int32_t m_routine122Value = 0;
  std::int32_t m_sampleRate = 44100;
  std::int32_t m_timeCodeFormat = 5;
  std::int32_t m_timeCodeOffset = 0;
  std::intptr_t m_routine38Value = 0;
};

// The library-wide values kept beside the group.
std::int32_t GetInterfaceVersion();
HostComponentCallback GetComponentCallback();
// GetGroupProperty of the group singleton; -7026 when there is none.
std::int32_t QueryGroupProperty(std::int32_t value, std::int16_t kind, CProcessGroupInterface::SGroupProperty* result);
