/*
 * Stands between the tests and two kinds of loaded library: the engine, whose test entries are
 * looked up by name, and plug-in copies, whose routines are looked up by selector. Engine methods
 * forward to an entry and fall back to a neutral answer when it is missing. PluginCopy methods
 * pack their arguments into pointer-sized slots, and Call checks the slot count against the
 * routine table before it jumps. Results come back as the routine's status, with values written
 * through the caller's pointers. RunEchoes joins the two sides: it takes pending applies from the
 * engine and gives them to the copy that mapped the control's name, so MapControlNames has to run
 * first.
 */
#include "RtasHostDriver.h"

#include <algorithm>
#include <array>

#include "DsiLibrary.h"
#include "HostEngine.h"
#include "StructureService.h"

namespace rtashost {

namespace {

using W = std::intptr_t;

// Each row of the routine table expands to one assignment that keeps the slot count and drops the
// other columns. A selector without a row stays at -1, which no real slot count can equal.
// Selectors in the table must stay below 168, the size of the array.
std::array<int, 168> BuildSlotTable() {
  std::array<int, 168> slots;
  slots.fill(-1);
#define PI_ROUTINE(selector, name, count, form, lock, notify, level, op) slots[selector] = count;
#include "routine_table.def"
#undef PI_ROUTINE
  return slots;
}

// Casts the untyped routine to a function taking exactly as many words as there are slots. The
// caller must have checked the count, because the cast itself cannot notice a routine that expects
// another number of arguments.
W CallWithSlots(PIRoutine routine, const std::vector<W>& s) {
  switch (s.size()) {
    case 0:
      return reinterpret_cast<W (*)()>(routine)();
    case 1:
      return reinterpret_cast<W (*)(W)>(routine)(s[0]);
    case 2:
      return reinterpret_cast<W (*)(W, W)>(routine)(s[0], s[1]);
    case 3:
      return reinterpret_cast<W (*)(W, W, W)>(routine)(s[0], s[1], s[2]);
    case 4:
      return reinterpret_cast<W (*)(W, W, W, W)>(routine)(s[0], s[1], s[2], s[3]);
    case 5:
      return reinterpret_cast<W (*)(W, W, W, W, W)>(routine)(s[0], s[1], s[2], s[3], s[4]);
    case 6:
      return reinterpret_cast<W (*)(W, W, W, W, W, W)>(routine)(s[0], s[1], s[2], s[3], s[4], s[5]);
    case 7:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W)>(routine)(s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
  }
  // Reached with eight slots or more: a routine that long needs another case above, or it is
  // reported as unknown even though the plug-in has it.
  return host_error::kUnknownRoutine;
}

W Word(const void* pointer) { return reinterpret_cast<W>(pointer); }

}  // namespace

// A null module asks for the path of the running program itself. For "/opt/tests/host" the last
// slash is at index 10, so the result is "/opt/tests"; a path without a slash gives the current
// folder. The engine folders below are found relative to this one, whatever the working directory
// is.
std::string ProgramFolder() {
  std::string path(4096, '\0');
  const win::DWORD length = win::GetModuleFileName(nullptr, path.data(), static_cast<win::DWORD>(path.size()));
  // Drops the unused zeros of the 4096-character buffer, which would otherwise end up in the
  // folder name.
  path.resize(length);
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string EngineFolder() { return ProgramFolder() + "/rtas-engine"; }
std::string BareEngineFolder() { return ProgramFolder() + "/rtas-engine-bare"; }
std::string PartialDsiEngineFolder() { return ProgramFolder() + "/rtas-engine-partial-dsi"; }

// The table is built on the first call and kept. Selectors past its end answer -1 just like
// unlisted ones, so callers have a single "no such routine" value to test.
int RoutineSlots(std::uint32_t selector) {
  static const std::array<int, 168> slots = BuildSlotTable();
  return selector < slots.size() ? slots[selector] : -1;
}

Engine::~Engine() {
  if (!m_module) return;
  // The library objects a test made in this process bind the engine (and its DSP
  // library) for good; the test is over, and so are their bindings.
  UnbindHostEngine();
  UnbindDsiLibrary();
  // A module that still holds the engine keeps it loaded: the next test starts afresh
  // all the same, with no copy of this one's registered.
  Reset();
  if (auto forget = Entry<void (*)()>("DaeTestForgetCopies")) forget();
  // Comes last because Reset and the forget call above look up their entries in this module.
  win::FreeLibrary(m_module);
}

// A module loaded earlier is released first, so an Engine holds one library reference at a time.
// When loading fails m_module is null, and the destructor then has nothing to undo.
bool Engine::Load(const std::string& folder) {
  if (m_module) win::FreeLibrary(m_module);
  m_module = win::LoadLibrary((folder + "/libDAE.so").c_str());
  // Copies registered before belong to a test that is over.
  if (auto forget = Entry<void (*)()>("DaeTestForgetCopies")) forget();
  return m_module != nullptr;
}

// Does nothing when the loaded library has no such test entry; the other setters below behave the
// same way.
void Engine::Reset() {
  if (auto proc = Entry<void (*)()>("DaeTestReset")) proc();
}

// Copies the log out entry by entry, and needs both the count and the entry function to do so. The
// count is read once before the loop, so calls logged while copying are left out.
std::vector<DaeLogEntry> Engine::Log() const {
  std::vector<DaeLogEntry> log;
  auto count = Entry<std::int32_t (*)()>("DaeTestLogCount");
  auto entry = Entry<std::int32_t (*)(std::int32_t, DaeLogEntry*)>("DaeTestLogEntry");
  if (!count || !entry) return log;
  for (std::int32_t i = 0, n = count(); i < n; ++i) {
    DaeLogEntry item{};
    // Entries the engine does not answer with 0 are skipped, so the result can be shorter than the
    // count.
    if (entry(i, &item) == 0) log.push_back(item);
  }
  return log;
}

// A 0 means either that the engine logged no such call or that the library lacks the test entry.
std::int32_t Engine::CallCount(const char* name) const {
  auto proc = Entry<std::int32_t (*)(const char*)>("DaeTestCallCount");
  return proc ? proc(name) : 0;
}

void Engine::SetGestalt(std::uint32_t selector, std::int16_t status, std::int32_t value) {
  if (auto proc = Entry<void (*)(std::uint32_t, std::int16_t, std::int32_t)>("DaeTestSetGestalt")) {
    proc(selector, status, value);
  }
}

void Engine::RemoveGestalt(std::uint32_t selector) {
  if (auto proc = Entry<void (*)(std::uint32_t)>("DaeTestRemoveGestalt")) proc(selector);
}

void Engine::SetQuantum(std::int32_t quantum) {
  if (auto proc = Entry<void (*)(std::int32_t)>("DaeTestSetQuantum")) proc(quantum);
}

void Engine::SetLockVersion(std::int32_t version) {
  if (auto proc = Entry<void (*)(std::int32_t)>("DaeTestSetLockVersion")) proc(version);
}

// The entry takes a 32-bit integer, not a bool, so the flag is spelled out as 1 or 0 to match its
// signature.
void Engine::SetLockCreateFails(bool fails) {
  if (auto proc = Entry<void (*)(std::int32_t)>("DaeTestSetLockCreateFails")) proc(fails ? 1 : 0);
}

std::int32_t Engine::LockHandles() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestLockHandles");
  return proc ? proc() : 0;
}

std::int32_t Engine::LockDepth() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestLockDepth");
  return proc ? proc() : 0;
}

std::int32_t Engine::LockMisuse() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestLockMisuse");
  return proc ? proc() : 0;
}

void Engine::FailAfter(const char* name, std::int32_t successes) {
  if (auto proc = Entry<void (*)(const char*, std::int32_t)>("DaeTestFailAfter")) proc(name, successes);
}

void Engine::SetAnswer(const char* name, std::intptr_t value) {
  if (auto proc = Entry<void (*)(const char*, std::intptr_t)>("DaeTestSetAnswer")) proc(name, value);
}

std::int32_t Engine::LiveObjects() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestLiveObjects");
  return proc ? proc() : 0;
}

std::int32_t Engine::NameCount() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestNameCount");
  return proc ? proc() : 0;
}

std::int32_t Engine::NameMisuse() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestNameMisuse");
  return proc ? proc() : 0;
}

// An unknown id, a negative answer and a missing entry all come back as an empty string. The path
// has to fit the 1024-byte buffer with its terminating zero.
std::string Engine::NamePath(std::intptr_t id) const {
  char path[1024] = {0};
  auto proc = Entry<std::int32_t (*)(std::intptr_t, char*, std::int32_t)>("DaeTestNamePath");
  return proc && proc(id, path, sizeof path) >= 0 ? std::string(path) : std::string();
}

// Asks twice: the first call has no room to write and is used for its count, the second fills a
// vector of that size. With three listeners the first call answers 3 and the second gets room for
// 3. The engine must not gain or lose listeners in between.
std::vector<std::intptr_t> Engine::Listeners() const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t*, std::int32_t)>("DaeTestListeners");
  if (!proc) return {};
  std::vector<std::intptr_t> listeners(static_cast<std::size_t>(proc(nullptr, 0)));
  proc(listeners.data(), static_cast<std::int32_t>(listeners.size()));
  return listeners;
}

// A missing entry answers -1, which a caller cannot tell from a setting that holds -1.
std::intptr_t Engine::ListenerSetting(std::intptr_t listener, DaeListenerSetting setting) const {
  auto proc = Entry<std::intptr_t (*)(std::intptr_t, std::int32_t)>("DaeTestListenerSetting");
  return proc ? proc(listener, setting) : -1;
}

std::vector<std::vector<std::uint8_t>> Engine::Dispatched() const {
  std::vector<std::vector<std::uint8_t>> records;
  auto count = Entry<std::int32_t (*)()>("DaeTestDispatchedCount");
  auto record = Entry<std::int32_t (*)(std::int32_t, std::uint8_t*, std::int32_t)>("DaeTestDispatched");
  if (!count || !record) return records;
  for (std::int32_t i = 0, n = count(); i < n; ++i) {
    std::uint8_t bytes[64];
    std::int32_t length = record(i, bytes, sizeof bytes);
    // A negative length becomes an empty record instead of being dropped, so an index in the
    // result stays the index of the dispatch. A length of 24 copies 24 bytes, and -1 copies none.
    records.emplace_back(bytes, bytes + std::max(length, 0));
  }
  return records;
}

// Here -1 covers both a record no listener matches and a library without the entry.
std::int32_t Engine::PostRecord(const std::uint8_t* record, std::int32_t size) {
  auto proc = Entry<std::int32_t (*)(const std::uint8_t*, std::int32_t)>("DaeTestPostRecord");
  return proc ? proc(record, size) : -1;
}

std::int32_t Engine::TokensQueued() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestTokensQueued");
  return proc ? proc() : 0;
}

std::int32_t Engine::TokensOutstanding() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestTokensOutstanding");
  return proc ? proc() : 0;
}

void Engine::SetClockStepPerToken(std::uint32_t milliseconds) {
  if (auto proc = Entry<void (*)(std::uint32_t)>("DaeTestSetClockStepPerToken")) proc(milliseconds);
}

// The mark belongs to the calling thread, so this has to run on the rendering thread itself;
// calling it from the main thread would count the main thread's lock calls instead.
void Engine::MarkRenderThread(bool isRenderThread) {
  if (auto proc = Entry<void (*)(std::int32_t)>("DaeTestSetRenderThread")) proc(isRenderThread ? 1 : 0);
}

void Engine::SetMidiVersion(std::int32_t maximum) {
  if (auto proc = Entry<void (*)(std::int32_t)>("DaeTestSetMidiVersion")) proc(maximum);
}

// Sizes the vector with a first call and fills it with a second, as Listeners does, so the set of
// clients must hold still between the two.
std::vector<std::intptr_t> Engine::MidiClients() const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t*, std::int32_t)>("DaeTestMidiClients");
  if (!proc) return {};
  std::vector<std::intptr_t> clients(static_cast<std::size_t>(proc(nullptr, 0)));
  proc(clients.data(), static_cast<std::int32_t>(clients.size()));
  return clients;
}

std::int32_t Engine::MidiClientVersion(std::intptr_t client) const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t)>("DaeTestMidiClientVersion");
  return proc ? proc(client) : -1;
}

std::intptr_t Engine::MidiClientValue(std::intptr_t client) const {
  auto proc = Entry<std::intptr_t (*)(std::intptr_t)>("DaeTestMidiClientValue");
  return proc ? proc(client) : -1;
}

// True only when the entry exists and answers 0; on false the contents of the node are not to be
// relied on.
bool Engine::MidiNode(std::intptr_t client, bool direct, std::int32_t channel, DaeMidiNode* node) const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t, std::int32_t, std::int32_t, DaeMidiNode*)>("DaeTestMidiNode");
  return proc && proc(client, direct ? 1 : 0, channel, node) == 0;
}

std::int32_t Engine::MidiMisuse() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestMidiMisuse");
  return proc ? proc() : 0;
}

std::int32_t Engine::MidiDeliver(std::intptr_t client, std::int32_t mode, const void* message,
                                 std::int32_t channel) const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t, std::int32_t, const void*, std::int32_t)>("DaeTestMidiDeliver");
  return proc ? proc(client, mode, message, channel) : -1;
}

bool Engine::MidiNamedNode(std::intptr_t client, bool output, DaeMidiNode* node) const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t, std::int32_t, DaeMidiNode*)>("DaeTestMidiNamedNode");
  return proc && proc(client, output ? 1 : 0, node) == 0;
}

// The entry counts in records, not bytes. The division rounds down, so bytes for two and a half
// records are passed as 2 and the trailing half is ignored.
bool Engine::FillMidiInput(std::intptr_t client, const std::vector<std::uint8_t>& records) const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t, const std::uint8_t*, std::int32_t)>("DaeTestMidiFillInput");
  const auto count = static_cast<std::int32_t>(records.size() / kMidiNodeRecordSize);
  return proc && proc(client, records.data(), count) == 0;
}

std::vector<std::uint8_t> Engine::MidiOutputEvents(std::intptr_t client) const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t, std::uint8_t*, std::int32_t)>("DaeTestMidiOutputEvents");
  if (!proc) return {};
  const std::int32_t count = proc(client, nullptr, 0);
  // No output node (-1) and a node without events (0) both end here as an empty result. A test
  // that must tell them apart can ask MidiNamedNode for the output node.
  if (count <= 0) return {};
  std::vector<std::uint8_t> records(kMidiNodeRecordSize * static_cast<std::size_t>(count));
  proc(client, records.data(), count);
  return records;
}

void Engine::SetMidiTransport(const DaeMidiTransport& transport) const {
  if (auto proc = Entry<void (*)(const DaeMidiTransport*)>("DaeTestMidiSetTransport")) proc(&transport);
}

std::int32_t Engine::LockCallsOnRenderThread() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestLockCallsOnRenderThread");
  return proc ? proc() : 0;
}

void Engine::SetEchoMode(DaeEchoMode mode) {
  if (auto proc = Entry<void (*)(std::int32_t)>("DaeTestSetEchoMode")) proc(mode);
}

// The id and value are meaningful only when this returns true. Taking an apply removes it from the
// engine's queue, so a caller that drops it cannot get it back.
bool Engine::TakeEcho(std::intptr_t* nameID, std::int32_t* value) {
  auto proc = Entry<std::int32_t (*)(std::intptr_t*, std::int32_t*)>("DaeTestTakeEcho");
  return proc && proc(nameID, value) == 1;
}

std::int32_t Engine::RegisteredCopies() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestRegisteredCopies");
  return proc ? proc() : 0;
}

// Goes through the procedure the copy handed to the engine when it registered, not through the
// library's own export as WinPlugInOpen does. The number is the copy's place in registration
// order.
std::int32_t Engine::OpenCopy(std::int32_t copy) {
  auto proc = Entry<std::int32_t (*)(std::int32_t)>("DaeTestOpenCopy");
  return proc ? proc(copy) : -1;
}

std::int32_t Engine::CloseCopy(std::int32_t copy) {
  auto proc = Entry<std::int32_t (*)(std::int32_t)>("DaeTestCloseCopy");
  return proc ? proc(copy) : -1;
}

bool PluginCopy::Load(const std::string& path) {
  m_module = win::LoadLibrary(path.c_str());
  return m_module != nullptr;
}

PluginCopy::~PluginCopy() {
  if (m_module) win::FreeLibrary(m_module);
}

// A library without the export answers -1, as does one whose open routine returns that value
// itself.
std::int32_t PluginCopy::WinPlugInOpen(std::int32_t argument) {
  auto proc = Export<std::int32_t (*)(std::int32_t)>("WinPlugInOpen");
  return proc ? proc(argument) : -1;
}

std::int32_t PluginCopy::WinPlugInClose() {
  auto proc = Export<std::int32_t (*)()>("WinPlugInClose");
  return proc ? proc() : -1;
}

// Reports two things separately: the returned pointer, null when the plug-in supplies none, and
// the descriptor's own answer through the optional pointer. Without the descriptor export the
// answer is the unknown-routine error.
PIRoutine PluginCopy::Routine(std::uint32_t selector, std::int32_t* answer) const {
  auto descriptor = Export<PIRoutineDescriptorProc>("_PI_GetRoutineDescriptor");
  PIRoutine routine = nullptr;
  std::int32_t result = descriptor ? descriptor(selector, &routine) : host_error::kUnknownRoutine;
  if (answer) *answer = result;
  return routine;
}

std::intptr_t PluginCopy::Call(std::uint32_t selector, const std::vector<std::intptr_t>& slots) const {
  PIRoutine routine = Routine(selector);
  // The slot count must match the table exactly, since CallWithSlots picks the function type from
  // it. A selector the table does not list has -1 there and is refused whatever is passed, even if
  // the plug-in offers a routine for it.
  if (!routine || RoutineSlots(selector) != static_cast<int>(slots.size())) return host_error::kUnknownRoutine;
  return CallWithSlots(routine, slots);
}

// Selector 12's text is length-prefixed.
std::int32_t PluginCopy::GetManufacturerName(std::int32_t maximum, std::string* name) const {
  // Room for the length byte and the 255 characters it can count. The zeros make a call that
  // writes nothing read back as an empty name. The maximum is handed on unchanged and does not
  // resize this buffer.
  std::uint8_t buffer[256] = {};
  auto result = static_cast<std::int32_t>(Call(12, {maximum, Word(buffer)}));
  // The first byte is the length and the text follows it: the bytes 3, 'A', 'b', 'c' give "Abc".
  if (name) name->assign(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  return result;
}

std::int32_t PluginCopy::GetEffectTypeInfo(std::int32_t typeIndex, std::uint32_t* manufacturer, std::uint32_t* product,
                                           std::uint32_t* type) const {
  return static_cast<std::int32_t>(Call(6, {typeIndex, Word(manufacturer), Word(product), Word(type)}));
}

std::int32_t PluginCopy::GetNumProcessTypes(std::int16_t* count) const {
  return static_cast<std::int32_t>(Call(22, {Word(count)}));
}

std::int32_t PluginCopy::SetSampleRate(std::int32_t rate) const { return static_cast<std::int32_t>(Call(7, {rate})); }

// Brings a loaded copy to the point where processes can be made: choose the real-time kind, hand
// over the component callback, then set the rate. The first step with a non-zero status stops the
// sequence, and that status is returned.
std::int32_t PluginCopy::PrepareForProcesses(std::int32_t sampleRate) const {
  if (std::int32_t status = SelectType(kRealTimeKind)) return status;
  if (std::intptr_t status = Call(14, {reinterpret_cast<std::intptr_t>(StructureService::Callback())}))
    return static_cast<std::int32_t>(status);
  return SetSampleRate(sampleRate);
}

// Searches for a type by its channel counts and returns the first that fits, or 0 when none does
// or the count cannot be read. A negative input count accepts any number of inputs: (-1, 2) takes
// the first type with two outputs, be it mono or stereo on the input side.
std::uint32_t PluginCopy::FindEffectType(std::int16_t inputs, std::int16_t outputs) const {
  std::int16_t count = 0;
  if (GetNumProcessTypes(&count) != 0) return 0;
  // Type indexes start at 1 and include the count itself. With a count of 3 the loop asks for 1, 2
  // and 3.
  for (std::int32_t t = 1; t <= count; ++t) {
    std::uint32_t manufacturer = 0, product = 0, type = 0;
    if (GetEffectTypeInfo(t, &manufacturer, &product, &type) != 0) continue;
    // The statuses of the two channel queries are not looked at. Starting from -1 keeps a count
    // that was not written from matching a requested count of 0 or more.
    std::int16_t in = -1, out = -1;
    GetNumInputChannels(type, &in);
    GetNumOutputChannels(type, &out);
    if ((inputs < 0 || in == inputs) && out == outputs) return type;
  }
  return 0;
}

std::int32_t PluginCopy::GetNumMeters(std::uint32_t type, std::int32_t index, std::int32_t* count) const {
  // The type is an unsigned 32-bit value and is widened explicitly to the slot's signed word; the
  // same cast appears wherever a type or chunk id is passed.
  return static_cast<std::int32_t>(Call(53, {W(type), index, Word(count)}));
}

std::int32_t PluginCopy::GetMeterValues(std::uint32_t type, std::int32_t index, std::int32_t meter,
                                        std::int32_t* value) const {
  return static_cast<std::int32_t>(Call(54, {W(type), index, meter, Word(value)}));
}

std::int32_t PluginCopy::GetMeterOrientation(std::uint32_t type, std::int32_t index, std::int32_t meter,
                                             EMeterOrientation* orientation) const {
  return static_cast<std::int32_t>(Call(146, {W(type), index, meter, Word(orientation)}));
}

std::int32_t PluginCopy::GetNumMetersOfType(std::uint32_t type, std::int32_t index, EMeterType meterType,
                                            std::int32_t* count) const {
  return static_cast<std::int32_t>(Call(147, {W(type), index, meterType, Word(count)}));
}

std::int32_t PluginCopy::GetMeterOfType(std::uint32_t type, std::int32_t index, EMeterType meterType, std::int32_t n,
                                        std::int32_t* meter) const {
  return static_cast<std::int32_t>(Call(148, {W(type), index, meterType, n, Word(meter)}));
}

std::int32_t PluginCopy::HasMeterClipped(std::uint32_t type, std::int32_t index, std::uint8_t* clipped) const {
  return static_cast<std::int32_t>(Call(149, {W(type), index, Word(clipped)}));
}

std::int32_t PluginCopy::ClearMeterClips(std::uint32_t type, std::int32_t index) const {
  return static_cast<std::int32_t>(Call(150, {W(type), index}));
}

std::int32_t PluginCopy::GetNumAuxOutputStems(std::uint32_t type, std::int32_t index, std::int32_t* count) const {
  return static_cast<std::int32_t>(Call(158, {W(type), index, Word(count)}));
}

std::int32_t PluginCopy::GetAuxOutputStemInfo(std::uint32_t type, std::int32_t index, std::int32_t stem,
                                              SFicPlugInStemInfo* info) const {
  return static_cast<std::int32_t>(Call(159, {W(type), index, stem, Word(info)}));
}

// Asks the plug-in for the name id of controls 1 to the given number and remembers which control
// each id stands for. ApplyEcho depends on this map. An error ends the walk and is returned, but
// the controls mapped before it stay mapped.
std::int32_t PluginCopy::MapControlNames(std::uint32_t type, std::int32_t index, std::int32_t controls) {
  for (std::int32_t control = 1; control <= controls; ++control) {
    std::intptr_t nameID = 0;
    auto result = static_cast<std::int32_t>(Call(86, {W(type), index, control, Word(&nameID)}));
    if (result != 0) return result;
    // A zero id is taken as "no name" and left out. An id seen before is overwritten, so the
    // control mapped last receives its applies.
    if (nameID) m_controlNames[nameID] = {type, index, control};
  }
  return 0;
}

// False means that the name is not one of this copy's, which tells RunEchoes to try the next copy.
// True means that the control was found; the status of routine 99 is not passed on.
bool PluginCopy::ApplyEcho(std::intptr_t nameID, std::int32_t value) const {
  auto found = m_controlNames.find(nameID);
  if (found == m_controlNames.end()) return false;
  const auto& [type, index, control] = found->second;
  Call(99, {W(type), index, control, value});
  return true;
}

// Plays the host's main-loop turn: empties the engine's queue and returns how many applies reached
// a copy. With three pending and one of them unknown to all copies, it returns 2 and the queue is
// empty all the same.
std::int32_t RunEchoes(Engine& engine, const std::vector<const PluginCopy*>& copies) {
  std::int32_t applied = 0;
  std::intptr_t nameID = 0;
  std::int32_t value = 0;
  // The queue is asked again after each apply, so one that is queued while a copy handles its
  // value is handled in the same run.
  while (engine.TakeEcho(&nameID, &value)) {
    for (const PluginCopy* copy : copies) {
      if (copy->ApplyEcho(nameID, value)) {
        ++applied;
        // The first copy that knows the id gets the value; going on would apply it twice when two
        // copies mapped the same id.
        break;
      }
    }
  }
  return applied;
}

namespace {

// The length is a single byte, so at most 255 characters are read after it and a 256-byte buffer
// is enough for any value of that byte. Zeros inside the text are kept.
std::string LengthPrefixed(const std::uint8_t* text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Narrows the word that Call returns to the 32-bit status the callers compare with 0 and the
// host_error values.
std::int32_t Status(std::intptr_t result) { return static_cast<std::int32_t>(result); }

// Lets a test pass a null chunk on to the plug-in as a zero slot instead of dereferencing it here.
W Chunk(std::vector<std::uint8_t>* chunk) { return chunk ? Word(chunk->data()) : 0; }

}  // namespace

// Selector 5's text is length-prefixed.
std::int32_t PluginCopy::GetTypeName(std::uint32_t type, std::int32_t maximum, std::string* name) const {
  std::uint8_t buffer[256] = {};
  std::int32_t result = Status(Call(5, {static_cast<W>(type), maximum, Word(buffer)}));
  if (name) *name = LengthPrefixed(buffer);
  return result;
}

std::int32_t PluginCopy::GetNumInputChannels(std::uint32_t type, std::int16_t* count) const {
  // The middle slot is a fixed 0 that callers of this wrapper cannot choose; selector 17 below
  // takes the same three slots for the outputs.
  return Status(Call(10, {static_cast<W>(type), 0, Word(count)}));
}

std::int32_t PluginCopy::GetNumOutputChannels(std::uint32_t type, std::int16_t* count) const {
  return Status(Call(17, {static_cast<W>(type), 0, Word(count)}));
}

std::int32_t PluginCopy::ProcessEvent(std::uint32_t type, std::int32_t index, EventRecord* event) const {
  return Status(Call(15, {static_cast<W>(type), index, Word(event)}));
}

// The index written here, together with the type, names the new instance in the calls that follow,
// up to DeleteProcess.
std::int32_t PluginCopy::NewProcess(std::uint32_t type, std::int32_t* index) const {
  return Status(Call(19, {static_cast<W>(type), Word(index)}));
}

std::int32_t PluginCopy::DeleteProcess(std::uint32_t type, std::int32_t index) const {
  return Status(Call(20, {static_cast<W>(type), index}));
}

std::int32_t PluginCopy::GetProcessInfo(std::int32_t* flags, std::int32_t* attributes, std::uint32_t type,
                                        std::int32_t index) const {
  // The two answer pointers come before the type and index here, unlike in the neighbouring calls,
  // and a fixed 0 fills the fifth slot.
  return Status(Call(36, {Word(flags), Word(attributes), static_cast<W>(type), index, 0}));
}

std::int32_t PluginCopy::SetGroupContext(std::intptr_t context) const { return Status(Call(38, {context})); }

std::int32_t PluginCopy::SelectType(std::int32_t kind) const { return Status(Call(91, {kind})); }

std::int32_t PluginCopy::GetTypeKind(std::uint32_t type, std::int32_t* kind) const {
  return Status(Call(92, {static_cast<W>(type), Word(kind)}));
}

std::int32_t PluginCopy::GetGroupGestalt(std::uint32_t type, std::int32_t selector, std::int32_t* answer) const {
  return Status(Call(93, {static_cast<W>(type), selector, Word(answer)}));
}

std::int32_t PluginCopy::GetStemFormats(std::uint32_t type, SFicPlugInStemFormats* formats) const {
  return Status(Call(137, {static_cast<W>(type), 0, Word(formats)}));
}

std::int32_t PluginCopy::GetGroupKind() const { return Status(Call(75, {})); }

std::int32_t PluginCopy::QueryGroupFeature(std::int16_t feature, std::int32_t* answer, std::int32_t argument,
                                           std::uint32_t* value) const {
  return Status(Call(136, {feature, Word(answer), argument, Word(value)}));
}

std::int32_t PluginCopy::SetBypassed(std::uint32_t type, std::int32_t index, bool on) const {
  // Type and index are followed by a fixed 0, and the state comes last; GetBypassed uses the same
  // layout with the answer pointer in the last place.
  return Status(Call(39, {static_cast<W>(type), index, 0, on ? 1 : 0}));
}

std::int32_t PluginCopy::GetBypassed(std::uint32_t type, std::int32_t index, std::uint8_t* bypassed) const {
  return Status(Call(51, {static_cast<W>(type), index, 0, Word(bypassed)}));
}

std::int32_t PluginCopy::GetNumControls(std::uint32_t type, std::int32_t index, std::int16_t* count) const {
  return Status(Call(40, {static_cast<W>(type), index, Word(count)}));
}

std::int32_t PluginCopy::GetControlValue(std::uint32_t type, std::int32_t index, std::int32_t control,
                                         std::int32_t* value) const {
  return Status(Call(45, {static_cast<W>(type), index, control, Word(value)}));
}

std::int32_t PluginCopy::SetControlValue(std::uint32_t type, std::int32_t index, std::int32_t control,
                                         std::int32_t value) const {
  return Status(Call(46, {static_cast<W>(type), index, control, value}));
}

// Selector 90's text is zero-terminated.
std::int32_t PluginCopy::GetControlValueString(std::uint32_t type, std::int32_t index, std::int32_t control,
                                               std::int32_t value, std::int32_t maximum, std::string* text) const {
  char buffer[256] = {};
  // The buffer goes before the maximum here, while selectors 5 and 12 take the maximum first.
  // Swapping the two would pass the slot count check and hand the plug-in a small number as its
  // address.
  std::int32_t result = Status(Call(90, {static_cast<W>(type), index, control, value, Word(buffer), maximum}));
  // Reads up to the first zero, so the plug-in has to leave one within the 256 bytes. The buffer
  // starts out zeroed, which turns an unwritten answer into an empty string.
  if (text) *text = buffer;
  return result;
}

std::int32_t PluginCopy::GetMasterBypassControl(std::uint32_t type, std::int32_t index, std::int32_t* control) const {
  return Status(Call(132, {static_cast<W>(type), index, Word(control)}));
}

std::int32_t PluginCopy::ViewKeyDown(std::uint32_t type, std::int32_t index, EventRecord* event,
                                     std::uint8_t* handled) const {
  return Status(Call(2, {static_cast<W>(type), index, Word(event), Word(handled)}));
}

// Selector 108's text is length-prefixed.
std::int32_t PluginCopy::GetCustomString(std::uint32_t type, std::int32_t index, std::int32_t key,
                                         std::string* text) const {
  // This selector has no slot for a maximum, so the buffer is made as large as a length-prefixed
  // text can get: one length byte and 255 characters.
  std::uint8_t buffer[256] = {};
  std::int32_t result = Status(Call(108, {static_cast<W>(type), index, key, Word(buffer)}));
  if (text) *text = LengthPrefixed(buffer);
  return result;
}

std::int32_t PluginCopy::GetViewRect(std::uint32_t type, std::int32_t index, Rect* rect) const {
  return Status(Call(4, {static_cast<W>(type), index, Word(rect)}));
}

std::int32_t PluginCopy::SetViewPort(std::uint32_t type, std::int32_t index, OpaqueGrafPtr* port) const {
  return Status(Call(47, {static_cast<W>(type), index, Word(port)}));
}

std::int32_t PluginCopy::GetNumChunks(std::uint32_t type, std::int32_t index, std::int32_t* count) const {
  return Status(Call(62, {static_cast<W>(type), index, Word(count)}));
}

std::int32_t PluginCopy::GetChunkID(std::uint32_t type, std::int32_t index, std::int32_t chunkIndex,
                                    std::uint32_t* chunkID) const {
  return Status(Call(63, {static_cast<W>(type), index, chunkIndex, Word(chunkID)}));
}

// Selector 64's name is length-prefixed.
std::int32_t PluginCopy::GetChunkName(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                                      std::string* name) const {
  std::uint8_t buffer[256] = {};
  std::int32_t result = Status(Call(64, {static_cast<W>(type), index, static_cast<W>(chunkID), Word(buffer)}));
  if (name) *name = LengthPrefixed(buffer);
  return result;
}

std::int32_t PluginCopy::GetChunkSize(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                                      std::int32_t* size) const {
  return Status(Call(65, {static_cast<W>(type), index, static_cast<W>(chunkID), Word(size)}));
}

// Asks for the size first, then for the contents, and returns the first error met. The vector is
// replaced only once a usable size is known, so an earlier failure leaves it as it was. Unlike in
// SetChunk and CompareChunk, the chunk pointer must not be null here.
std::int32_t PluginCopy::GetChunk(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                                  std::vector<std::uint8_t>* chunk) const {
  std::int32_t size = 0;
  std::int32_t result = GetChunkSize(type, index, chunkID, &size);
  if (result != 0) return result;
  // A chunk has to hold at least its header. A smaller size, zero and negative ones included, is
  // refused before it is turned into an unsigned length, where -1 would become a huge allocation.
  if (size < static_cast<std::int32_t>(kChunkHeaderSize)) return host_error::kGeneric;
  chunk->assign(static_cast<std::size_t>(size), 0);
  return Status(Call(66, {static_cast<W>(type), index, static_cast<W>(chunkID), Chunk(chunk)}));
}

std::int32_t PluginCopy::SetChunk(std::uint32_t type, std::int32_t index, std::uint32_t chunkID,
                                  std::vector<std::uint8_t>* chunk) const {
  // Only the address is passed, not the vector's size, so the plug-in has no slot that tells it
  // how many bytes it may read.
  return Status(Call(67, {static_cast<W>(type), index, static_cast<W>(chunkID), Chunk(chunk)}));
}

std::int32_t PluginCopy::CompareChunk(std::uint32_t type, std::int32_t index, std::vector<std::uint8_t>* chunk,
                                      std::uint8_t* equal) const {
  // Takes no chunk id slot, unlike the get and set calls; the plug-in has just the chunk's own
  // bytes to go by.
  return Status(Call(128, {static_cast<W>(type), index, Chunk(chunk), Word(equal)}));
}

std::int32_t PluginCopy::CompareStemSpec(SFicPlugInSpec* spec, std::int32_t first, std::int32_t second) const {
  // Concerns a stem specification rather than an instance, so neither type nor index is passed.
  return Status(Call(68, {Word(spec), first, second}));
}

// The host passes each stem as (format, channels).
std::int32_t PluginCopy::CompareStemFormats(SFicPlugInSpec* spec, std::int32_t kind, std::int32_t inputFormat,
                                            std::int32_t inputChannels, std::int32_t outputFormat,
                                            std::int32_t outputChannels) const {
  // Input and output stems are four neighbouring slots of the same width, so a wrong order would
  // pass the count check unnoticed: format before channels, input before output.
  return Status(Call(138, {Word(spec), kind, inputFormat, inputChannels, outputFormat, outputChannels}));
}

}  // namespace rtashost
