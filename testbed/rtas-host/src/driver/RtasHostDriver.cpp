#include "RtasHostDriver.h"

#include <algorithm>
#include <array>

#include "test_support.h"

namespace rtashost {

namespace {

using W = std::intptr_t;

std::array<int, 168> BuildSlotTable() {
  std::array<int, 168> slots;
  slots.fill(-1);
#define PI_ROUTINE(selector, name, count, form, lock, notify, level, op) slots[selector] = count;
#include "routine_table.def"
#undef PI_ROUTINE
  return slots;
}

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
  return host_error::kUnknownRoutine;
}

W Word(const void* pointer) { return reinterpret_cast<W>(pointer); }

}  // namespace

std::string EngineFolder() { return testsupport::BinDir() + "/rtas-engine"; }
std::string BareEngineFolder() { return testsupport::BinDir() + "/rtas-engine-bare"; }
std::string PartialDsiEngineFolder() { return testsupport::BinDir() + "/rtas-engine-partial-dsi"; }

int RoutineSlots(std::uint32_t selector) {
  static const std::array<int, 168> slots = BuildSlotTable();
  return selector < slots.size() ? slots[selector] : -1;
}

bool Engine::Load(const std::string& folder) {
  m_module = win::LoadLibrary((folder + "/libDAE.so").c_str());
  return m_module != nullptr;
}

void Engine::Reset() {
  if (auto proc = Entry<void (*)()>("DaeTestReset")) proc();
}

std::vector<DaeLogEntry> Engine::Log() const {
  std::vector<DaeLogEntry> log;
  auto count = Entry<std::int32_t (*)()>("DaeTestLogCount");
  auto entry = Entry<std::int32_t (*)(std::int32_t, DaeLogEntry*)>("DaeTestLogEntry");
  if (!count || !entry) return log;
  for (std::int32_t i = 0, n = count(); i < n; ++i) {
    DaeLogEntry item{};
    if (entry(i, &item) == 0) log.push_back(item);
  }
  return log;
}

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

std::string Engine::NamePath(std::intptr_t id) const {
  char path[1024] = {0};
  auto proc = Entry<std::int32_t (*)(std::intptr_t, char*, std::int32_t)>("DaeTestNamePath");
  return proc && proc(id, path, sizeof path) >= 0 ? std::string(path) : std::string();
}

std::vector<std::intptr_t> Engine::Listeners() const {
  auto proc = Entry<std::int32_t (*)(std::intptr_t*, std::int32_t)>("DaeTestListeners");
  if (!proc) return {};
  std::vector<std::intptr_t> listeners(static_cast<std::size_t>(proc(nullptr, 0)));
  proc(listeners.data(), static_cast<std::int32_t>(listeners.size()));
  return listeners;
}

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
    records.emplace_back(bytes, bytes + std::max(length, 0));
  }
  return records;
}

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

void Engine::MarkRenderThread(bool isRenderThread) {
  if (auto proc = Entry<void (*)(std::int32_t)>("DaeTestSetRenderThread")) proc(isRenderThread ? 1 : 0);
}

std::int32_t Engine::LockCallsOnRenderThread() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestLockCallsOnRenderThread");
  return proc ? proc() : 0;
}

void Engine::SetEchoMode(DaeEchoMode mode) {
  if (auto proc = Entry<void (*)(std::int32_t)>("DaeTestSetEchoMode")) proc(mode);
}

bool Engine::TakeEcho(std::intptr_t* nameID, std::int32_t* value) {
  auto proc = Entry<std::int32_t (*)(std::intptr_t*, std::int32_t*)>("DaeTestTakeEcho");
  return proc && proc(nameID, value) == 1;
}

std::int32_t Engine::RegisteredCopies() const {
  auto proc = Entry<std::int32_t (*)()>("DaeTestRegisteredCopies");
  return proc ? proc() : 0;
}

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

std::int32_t PluginCopy::WinPlugInOpen(std::int32_t argument) {
  auto proc = Export<std::int32_t (*)(std::int32_t)>("WinPlugInOpen");
  return proc ? proc(argument) : -1;
}

std::int32_t PluginCopy::WinPlugInClose() {
  auto proc = Export<std::int32_t (*)()>("WinPlugInClose");
  return proc ? proc() : -1;
}

PIRoutine PluginCopy::Routine(std::uint32_t selector, std::int32_t* answer) const {
  auto descriptor = Export<PIRoutineDescriptorProc>("_PI_GetRoutineDescriptor");
  PIRoutine routine = nullptr;
  std::int32_t result = descriptor ? descriptor(selector, &routine) : host_error::kUnknownRoutine;
  if (answer) *answer = result;
  return routine;
}

std::intptr_t PluginCopy::Call(std::uint32_t selector, const std::vector<std::intptr_t>& slots) const {
  PIRoutine routine = Routine(selector);
  if (!routine || RoutineSlots(selector) != static_cast<int>(slots.size())) return host_error::kUnknownRoutine;
  return CallWithSlots(routine, slots);
}

// Selector 12's text is length-prefixed.
std::int32_t PluginCopy::GetManufacturerName(std::int32_t maximum, std::string* name) const {
  std::uint8_t buffer[256] = {};
  auto result = static_cast<std::int32_t>(Call(12, {maximum, Word(buffer)}));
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

std::int32_t PluginCopy::GetNumMeters(std::uint32_t type, std::int32_t index, std::int32_t* count) const {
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

std::int32_t PluginCopy::MapControlNames(std::uint32_t type, std::int32_t index, std::int32_t controls) {
  for (std::int32_t control = 1; control <= controls; ++control) {
    std::intptr_t nameID = 0;
    auto result = static_cast<std::int32_t>(Call(86, {W(type), index, control, Word(&nameID)}));
    if (result != 0) return result;
    if (nameID) m_controlNames[nameID] = {type, index, control};
  }
  return 0;
}

bool PluginCopy::ApplyEcho(std::intptr_t nameID, std::int32_t value) const {
  auto found = m_controlNames.find(nameID);
  if (found == m_controlNames.end()) return false;
  const auto& [type, index, control] = found->second;
  Call(99, {W(type), index, control, value});
  return true;
}

std::int32_t RunEchoes(Engine& engine, const std::vector<const PluginCopy*>& copies) {
  std::int32_t applied = 0;
  std::intptr_t nameID = 0;
  std::int32_t value = 0;
  while (engine.TakeEcho(&nameID, &value)) {
    for (const PluginCopy* copy : copies) {
      if (copy->ApplyEcho(nameID, value)) {
        ++applied;
        break;
      }
    }
  }
  return applied;
}

}  // namespace rtashost
