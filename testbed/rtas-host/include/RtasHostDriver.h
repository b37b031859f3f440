#pragma once
// The testbed RTAS host: loads the engine stand-in and plug-in copies through their
// exports and calls routines by selector with the host's argument order.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dae_test_surface.h"
#include "host_abi.h"
#include "win/module.h"

namespace rtashost {

// The folders of the engine builds next to the test programs.
std::string EngineFolder();            // libDAE.so with a complete libDSI.so beside it
std::string BareEngineFolder();        // libDAE.so exporting only FicGestalt, no libDSI.so
std::string PartialDsiEngineFolder();  // libDAE.so with a libDSI.so that lacks its last entry

// The engine stand-in, loaded once per process before any copy.
class Engine {
 public:
  bool Load(const std::string& folder);
  bool Loaded() const { return m_module != nullptr; }

  void Reset();
  std::vector<DaeLogEntry> Log() const;
  std::int32_t CallCount(const char* name) const;
  void SetGestalt(std::uint32_t selector, std::int16_t status, std::int32_t value);
  void RemoveGestalt(std::uint32_t selector);
  void SetQuantum(std::int32_t quantum);
  void SetLockVersion(std::int32_t version);
  void SetLockCreateFails(bool fails);
  std::int32_t LockHandles() const;
  std::int32_t LockDepth() const;
  std::int32_t LockMisuse() const;
  std::int32_t RegisteredCopies() const;
  std::int32_t OpenCopy(std::int32_t copy);
  std::int32_t CloseCopy(std::int32_t copy);

  // Message server: failure injection, live objects, names, listeners, records and tokens.
  void FailAfter(const char* name, std::int32_t successes);
  void SetAnswer(const char* name, std::intptr_t value);
  std::int32_t LiveObjects() const;
  std::int32_t NameCount() const;
  std::int32_t NameMisuse() const;
  std::string NamePath(std::intptr_t id) const;
  std::vector<std::intptr_t> Listeners() const;
  std::intptr_t ListenerSetting(std::intptr_t listener, DaeListenerSetting setting) const;
  std::vector<std::vector<std::uint8_t>> Dispatched() const;
  std::int32_t PostRecord(const std::uint8_t* record, std::int32_t size);
  std::int32_t TokensQueued() const;
  std::int32_t TokensOutstanding() const;
  // The platform clock's step for every token handed out.
  void SetClockStepPerToken(std::uint32_t milliseconds);
  // Called on the host's render thread to mark it (or to clear the mark); lock service
  // calls made on it are counted.
  void MarkRenderThread(bool isRenderThread);
  std::int32_t LockCallsOnRenderThread() const;
  // Echo mode (DaeEchoMode) and its pending applies, oldest first; false when none is left.
  void SetEchoMode(DaeEchoMode mode);
  bool TakeEcho(std::intptr_t* nameID, std::int32_t* value);

 private:
  template <class Proc>
  Proc Entry(const char* name) const {
    return m_module ? reinterpret_cast<Proc>(win::GetProcAddress(m_module, name)) : nullptr;
  }
  win::HMODULE m_module = nullptr;
};

// One plug-in copy, loaded with its own symbols (RTLD_LOCAL).
class PluginCopy {
 public:
  bool Load(const std::string& path);
  ~PluginCopy();

  std::int32_t WinPlugInOpen(std::int32_t argument);
  std::int32_t WinPlugInClose();
  // The routine of a selector, or null (with the descriptor's answer in `answer`).
  PIRoutine Routine(std::uint32_t selector, std::int32_t* answer = nullptr) const;
  // Calls a routine with exactly its table's slot count; a wrong count is a test failure.
  std::intptr_t Call(std::uint32_t selector, const std::vector<std::intptr_t>& slots) const;

  // Typed calls for the rows with texts or several outputs.
  std::int32_t GetManufacturerName(std::int32_t maximum, std::string* name) const;
  std::int32_t GetEffectTypeInfo(std::int32_t typeIndex, std::uint32_t* manufacturer, std::uint32_t* product,
                                 std::uint32_t* type) const;
  std::int32_t GetNumProcessTypes(std::int16_t* count) const;
  std::int32_t SetSampleRate(std::int32_t rate) const;

  // Meters of an instance (53, 54, 146 to 150); meter indexes are 1-based, -1 for all in 54.
  std::int32_t GetNumMeters(std::uint32_t type, std::int32_t index, std::int32_t* count) const;
  std::int32_t GetMeterValues(std::uint32_t type, std::int32_t index, std::int32_t meter, std::int32_t* value) const;
  std::int32_t GetMeterOrientation(std::uint32_t type, std::int32_t index, std::int32_t meter,
                                   EMeterOrientation* orientation) const;
  std::int32_t GetNumMetersOfType(std::uint32_t type, std::int32_t index, EMeterType meterType,
                                  std::int32_t* count) const;
  std::int32_t GetMeterOfType(std::uint32_t type, std::int32_t index, EMeterType meterType, std::int32_t n,
                              std::int32_t* meter) const;
  std::int32_t HasMeterClipped(std::uint32_t type, std::int32_t index, std::uint8_t* clipped) const;
  std::int32_t ClearMeterClips(std::uint32_t type, std::int32_t index) const;

  // Aux output stems of an instance (158, 159); stems are 0-based.
  std::int32_t GetNumAuxOutputStems(std::uint32_t type, std::int32_t index, std::int32_t* count) const;
  std::int32_t GetAuxOutputStemInfo(std::uint32_t type, std::int32_t index, std::int32_t stem,
                                    SFicPlugInStemInfo* info) const;

  // Learns the name ids of an instance's controls 1..controls through routine 86, so that
  // echoed values find their control. Answers the first non-zero result, else 0.
  std::int32_t MapControlNames(std::uint32_t type, std::int32_t index, std::int32_t controls);
  // Applies a value the host echoes for a name id through routine 99; false when this copy
  // does not know the name.
  bool ApplyEcho(std::intptr_t nameID, std::int32_t value) const;

  template <class Proc>
  Proc Export(const char* name) const {
    return m_module ? reinterpret_cast<Proc>(win::GetProcAddress(m_module, name)) : nullptr;
  }

 private:
  win::HMODULE m_module = nullptr;
  // Name id -> (type, process index, control).
  std::map<std::intptr_t, std::tuple<std::uint32_t, std::int32_t, std::int32_t>> m_controlNames;
};

// One main-loop turn in echo mode: every pending apply goes to the copy that knows its name
// id; one that no copy knows is dropped. Never called from inside a routine, so a routine
// never re-enters the plug-in. Answers the number of values applied.
std::int32_t RunEchoes(Engine& engine, const std::vector<const PluginCopy*>& copies);

// Slot count of each selector's routine in the host's table; -1 for none.
int RoutineSlots(std::uint32_t selector);

}  // namespace rtashost
