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

// The folder of the running program, where every program and library is built.
std::string ProgramFolder();

// The folders of the engine builds next to the programs.
std::string EngineFolder();            // libDAE.so with a complete libDSI.so beside it
std::string BareEngineFolder();        // libDAE.so exporting only FicGestalt, no libDSI.so
std::string PartialDsiEngineFolder();  // libDAE.so with a libDSI.so that lacks its last entry

// The engine stand-in, loaded once per process before any copy.
class Engine {
 public:
  Engine() = default;
  // Unloads the engine once nothing else holds it, so that the next test finds none, or
  // loads another build.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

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
  // Direct MIDI clients: the highest version accepted, the clients held, their version and
  // client value, their nodes (channel -1 for the all-channel node; false when none),
  // operations called below their version, and a delivery through a client's callback.
  void SetMidiVersion(std::int32_t maximum);
  std::vector<std::intptr_t> MidiClients() const;
  std::int32_t MidiClientVersion(std::intptr_t client) const;
  std::intptr_t MidiClientValue(std::intptr_t client) const;
  bool MidiNode(std::intptr_t client, bool direct, std::int32_t channel, DaeMidiNode* node) const;
  std::int32_t MidiMisuse() const;
  std::int32_t MidiDeliver(std::intptr_t client, std::int32_t mode, const void* message, std::int32_t channel) const;
  // The named input (or output) node of a client, events for its input node's next block,
  // the events its output node holds, and the transport every client reports.
  bool MidiNamedNode(std::intptr_t client, bool output, DaeMidiNode* node) const;
  bool FillMidiInput(std::intptr_t client, const std::vector<std::uint8_t>& records) const;
  std::vector<std::uint8_t> MidiOutputEvents(std::intptr_t client) const;
  void SetMidiTransport(const DaeMidiTransport& transport) const;

 private:
  template <class Proc>
  Proc Entry(const char* name) const {
    return m_module ? reinterpret_cast<Proc>(win::GetProcAddress(m_module, name)) : nullptr;
  }
  win::HMODULE m_module = nullptr;
};

// The type kind a host selects for real-time (RTAS) processing.
inline constexpr std::int32_t kRealTimeKind = 3;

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
  // What a host does with an opened copy before it makes processes: the real-time kind, the
  // structure service's callback and the sample rate. Answers the first non-zero result.
  std::int32_t PrepareForProcesses(std::int32_t sampleRate) const;
  // The effect type with `inputs` (any count when negative) and `outputs` channels; 0 when
  // the copy has none.
  std::uint32_t FindEffectType(std::int16_t inputs, std::int16_t outputs) const;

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
  // Types and processes (texts decoded as each routine writes them).
  std::int32_t GetTypeName(std::uint32_t type, std::int32_t maximum, std::string* name) const;  // 5
  std::int32_t GetNumInputChannels(std::uint32_t type, std::int16_t* count) const;              // 10
  std::int32_t GetNumOutputChannels(std::uint32_t type, std::int16_t* count) const;             // 17
  std::int32_t ProcessEvent(std::uint32_t type, std::int32_t index, EventRecord* event) const;  // 15
  std::int32_t NewProcess(std::uint32_t type, std::int32_t* index) const;                       // 19
  std::int32_t DeleteProcess(std::uint32_t type, std::int32_t index) const;                     // 20
  std::int32_t GetProcessInfo(std::int32_t* flags, std::int32_t* attributes, std::uint32_t type,
                              std::int32_t index) const;                   // 36
  std::int32_t SetGroupContext(std::intptr_t context) const;               // 38
  std::int32_t SelectType(std::int32_t kind) const;                        // 91
  std::int32_t GetTypeKind(std::uint32_t type, std::int32_t* kind) const;  // 92
  // The answer is in and out: selector 28 asks with 'midi'.
  std::int32_t GetGroupGestalt(std::uint32_t type, std::int32_t selector, std::int32_t* answer) const;  // 93
  std::int32_t GetStemFormats(std::uint32_t type, SFicPlugInStemFormats* formats) const;                // 137
  std::int32_t GetGroupKind() const;                                                                    // 75
  std::int32_t QueryGroupFeature(std::int16_t feature, std::int32_t* answer, std::int32_t argument,
                                 std::uint32_t* value) const;  // 136

  // Controls and bypass.
  std::int32_t SetBypassed(std::uint32_t type, std::int32_t index, bool on) const;                 // 39
  std::int32_t GetBypassed(std::uint32_t type, std::int32_t index, std::uint8_t* bypassed) const;  // 51
  std::int32_t GetNumControls(std::uint32_t type, std::int32_t index, std::int16_t* count) const;  // 40
  std::int32_t GetControlValue(std::uint32_t type, std::int32_t index, std::int32_t control,
                               std::int32_t* value) const;  // 45
  std::int32_t SetControlValue(std::uint32_t type, std::int32_t index, std::int32_t control,
                               std::int32_t value) const;  // 46
  std::int32_t GetControlValueString(std::uint32_t type, std::int32_t index, std::int32_t control, std::int32_t value,
                                     std::int32_t maximum, std::string* text) const;                         // 90
  std::int32_t GetMasterBypassControl(std::uint32_t type, std::int32_t index, std::int32_t* control) const;  // 132
  std::int32_t ViewKeyDown(std::uint32_t type, std::int32_t index, EventRecord* event,
                           std::uint8_t* handled) const;  // 2
  std::int32_t GetCustomString(std::uint32_t type, std::int32_t index, std::int32_t key,
                               std::string* text) const;  // 108

  // The plug-in window: the host asks the view's size and hands over its graphics port
  // (null when it closes the window).
  std::int32_t GetViewRect(std::uint32_t type, std::int32_t index, Rect* rect) const;           // 4
  std::int32_t SetViewPort(std::uint32_t type, std::int32_t index, OpaqueGrafPtr* port) const;  // 47

  // Chunks: a chunk is its whole byte image, header first.
  std::int32_t GetNumChunks(std::uint32_t type, std::int32_t index, std::int32_t* count) const;  // 62
  std::int32_t GetChunkID(std::uint32_t type, std::int32_t index, std::int32_t chunkIndex,
                          std::uint32_t* chunkID) const;  // 63
  std::int32_t GetChunkName(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                            std::string* name) const;  // 64
  std::int32_t GetChunkSize(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                            std::int32_t* size) const;  // 65
  // Sizes the image with selector 65 first.
  std::int32_t GetChunk(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                        std::vector<std::uint8_t>* chunk) const;  // 66
  std::int32_t SetChunk(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                        std::vector<std::uint8_t>* chunk) const;  // 67
  std::int32_t CompareChunk(std::uint32_t type, std::int32_t index, std::vector<std::uint8_t>* chunk,
                            std::uint8_t* equal) const;  // 128

  // Sibling types: by channel counts (68, -3 first asks for another kind) and by stem.
  std::int32_t CompareStemSpec(SFicPlugInSpec* spec, std::int32_t first, std::int32_t second) const;  // 68
  std::int32_t CompareStemFormats(SFicPlugInSpec* spec, std::int32_t kind, std::int32_t inputFormat,
                                  std::int32_t inputChannels, std::int32_t outputFormat,
                                  std::int32_t outputChannels) const;  // 138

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
