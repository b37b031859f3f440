#include "CProcessGroup.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "CDAEError.h"
#include "CDSPProcess.h"
#include "CProcess.h"
#include "CProcessType.h"
#include "DsiLibrary.h"
#include "HostEngine.h"
#include "HostMessageServer.h"
#include "LibraryHostState.h"
#include "LibraryUtilities.h"

namespace {

// Library-wide: raised by every open that is not a Windows open, lowered by every deletion.
std::int32_t g_instanceCount = 0;

constexpr std::uint32_t kProductNameType = 0x3F3F3F3F;  // '????'
constexpr std::int32_t kStereoModeKey = 2;
constexpr std::int32_t kStereo = 2;
constexpr std::int32_t kDspIdQuery = 0x47892354;
constexpr std::intptr_t kMessageObjectType = 57;
constexpr std::int32_t kRealTimeKind = 3;

// Routines whose bare default runs first and is answered when it is not 0.
template <auto Op>
constexpr bool kDefaultFirst = false;
template <>
constexpr bool kDefaultFirst<&CProcessGroupInterface::GetViewRect> = true;
template <>
constexpr bool kDefaultFirst<&CProcessGroupInterface::SetViewPort> = true;
template <>
constexpr bool kDefaultFirst<&CProcessGroupInterface::Routine48> = true;
// The custom-string routine falls back to the stereo-mode names. Marked by specialising,
// since not every compiler compares pointers to virtual members in constant expressions.
template <auto Op>
constexpr bool kStereoModeFallback = false;
template <>
constexpr bool kStereoModeFallback<&CProcessGroupInterface::GetCustomString> = true;

HostLockService* UsableLockService() {
  HostLockService* service = GetHostServiceObject();
  return service && service->version() > 0 ? service : nullptr;
}

}  // namespace

CProcessGroup::CProcessGroup() {
  // Before the first engine call: the binding is what every later call uses.
  BindHostEngine();
  SetMessageServer(0, 0);
  ResetCreatedProcessCount();
}

CProcessGroup::~CProcessGroup() {
  ReleaseTypes();
  DeleteMessageServer();
  ReleaseHostCallLock();
  UnbindDsiLibrary();
  UnbindHostEngine();
}

void CProcessGroup::Initialize() {
  BindDsiLibrary();
  m_types = std::make_unique<std::vector<TypeEntry>>();
  CProcessGroupInterface::Initialize();
  CreateProcessTypes();
  NumberTypes();
  InitHostCallLock();
}

// Per-process routines.
template <auto Op, class... A>
std::int32_t CProcessGroup::AfterForward(std::int32_t result, std::uint32_t type, std::int32_t index, A... args) {
  if constexpr (kStereoModeFallback<Op>) return StereoModeFallback(result, type, index, args...);
  return result;
}

#define PI_TYPE_FORWARD_PARAMS(...) __VA_OPT__(, ) __VA_ARGS__
#define PI_TYPE_FORWARD_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
#define PI_TYPE_FORWARD(name, processOp, params, args, missing)                                                       \
  process_group_detail::OperationResult<decltype(&CProcessGroupInterface::processOp)>::type CProcessGroup::processOp( \
      std::uint32_t type, std::int32_t index PI_TYPE_FORWARD_PARAMS params) {                                         \
    if constexpr (kDefaultFirst<&CProcessGroupInterface::processOp>) {                                                \
      std::int32_t bare = CProcessGroupInterface::processOp(type, index PI_TYPE_FORWARD_ARGS args);                   \
      if (bare != 0) return bare;                                                                                     \
    }                                                                                                                 \
    std::int32_t result = GetType(type)->name(index PI_TYPE_FORWARD_ARGS args);                                       \
    return AfterForward<&CProcessGroupInterface::processOp>(result, type, index PI_TYPE_FORWARD_ARGS args);           \
  }
#include "process_forwarders.def"
#undef PI_TYPE_FORWARD
#undef PI_TYPE_FORWARD_ARGS
#undef PI_TYPE_FORWARD_PARAMS

std::int32_t CProcessGroup::StereoModeFallback(std::int32_t result, std::uint32_t type, std::int32_t index,
                                               std::int32_t key, std::uint8_t* text) {
  if (result == 0 || key != kStereoModeKey || !text) return result;
  CProcess* process = GetType(type)->FindProcessByIndex(index);
  if (!process || process->GetInputStemFormat() != kStereo || process->GetOutputStemFormat() != kStereo) return result;
  CStrToStr255("stereo mode", text);
  return 0;
}

// Type routines.
std::int32_t CProcessGroup::GetTypeName(std::uint32_t type, std::int32_t maximum, std::uint8_t* name) {
  if (type == kProductNameType) return GetProductName(name, maximum);
  return GetType(type)->GetTypeName(maximum, name);
}
std::int32_t CProcessGroup::Routine10(std::uint32_t type, std::int32_t unused, std::int16_t* count) {
  return GetType(type)->GetNumInputChannels(unused, count);
}
std::intptr_t CProcessGroup::Routine73(std::uint32_t type, std::int32_t index, std::int32_t control,
                                       SFicTDMAutoElem*** elements) {
  return GetType(type)->GetTDMAutoElements(index, control, elements);
}
std::intptr_t CProcessGroup::Routine74(std::uint32_t type, std::int32_t index, std::int32_t control, void** data) {
  return GetType(type)->GetTDMAutoData(index, control, data);
}
std::int32_t CProcessGroup::Routine15(std::uint32_t type, std::int32_t index, EventRecord* event) {
  return GetType(type)->ProcessEvent(index, event);
}
std::int32_t CProcessGroup::Routine17(std::uint32_t type, std::int32_t unused, std::int16_t* count) {
  return GetType(type)->GetNumOutputChannels(unused, count);
}
std::int32_t CProcessGroup::Routine25(std::uint32_t type, std::int32_t* value) {
  return GetType(type)->GetTypeValue25(value);
}
std::int32_t CProcessGroup::Routine59(std::uint32_t type, std::int32_t index, std::int32_t first, std::int32_t fourth,
                                      std::int16_t* fifth) {
  return GetType(type)->TypeOp59(index, first, fourth, fifth);
}
std::int32_t CProcessGroup::Routine79(std::uint32_t type, std::int16_t* value) {
  return GetType(type)->GetTypeValue79(value);
}
std::int32_t CProcessGroup::GetTypeKind(std::uint32_t type, std::int32_t* kind) {
  return GetType(type)->GetTypeKind(kind);
}
std::int32_t CProcessGroup::GetTypeGestalt(std::uint32_t type, std::int32_t selector, std::int32_t* answer) {
  CProcessType* found = FindType(type);
  if (!found) return host_error::kUnknownType;
  return found->GetGestalt(selector, answer);
}
std::int32_t CProcessGroup::Routine133(std::uint32_t type, std::int32_t index, std::uint32_t a, std::uint32_t b,
                                       std::int32_t* out) {
  return GetType(type)->TypeOp133(index, a, b, out);
}
std::int32_t CProcessGroup::Routine134(std::uint32_t type, std::int32_t unused, std::uint32_t* mask) {
  return GetType(type)->TypeOp134(unused, mask);
}
std::int32_t CProcessGroup::GetStemFormats(std::uint32_t type, std::int32_t, SFicPlugInStemFormats* formats) {
  return GetType(type)->GetStemFormats(formats);
}
std::int32_t CProcessGroup::Routine166(std::uint32_t type, std::int32_t unused, std::uint8_t* text,
                                       std::int32_t* value) {
  return GetType(type)->TypeOp166(unused, text, value);
}
std::int32_t CProcessGroup::Routine167(std::uint32_t type, std::int32_t unused, std::int32_t* value) {
  return GetType(type)->TypeOp167(unused, value);
}

// Group-wide settings and broadcasts.
std::int32_t CProcessGroup::SetSampleRate(std::int32_t rate) {
  CProcessGroupInterface::SetSampleRate(rate);
  return ForEachType([rate](CProcessType& type) { return type.SetSampleRate(rate); });
}
std::int32_t CProcessGroup::SetTimeCodeInfo(SFicTimeCodeInfo* info) {
  CProcessGroupInterface::SetTimeCodeInfo(info);
  return ForEachType([info](CProcessType& type) { return type.SetTimeCodeInfo(info); });
}
std::int32_t CProcessGroup::Routine122(std::int32_t ignored, std::int32_t value) {
  CProcessGroupInterface::Routine122(ignored, value);
  return ForEachType([ignored, value](CProcessType& type) { return type.BroadcastPair122(ignored, value); });
}
std::int32_t CProcessGroup::Routine125(std::int32_t value) {
  return ForEachType([value](CProcessType& type) { return type.BroadcastValue125(value); });
}
std::int32_t CProcessGroup::Routine16() {
  return ForEachType([](CProcessType& type) { return type.BroadcastStart(); });
}
std::int32_t CProcessGroup::Routine18() {
  return ForEachType([](CProcessType& type) { return type.BroadcastStop(); });
}
std::int32_t CProcessGroup::Routine69(std::uint8_t flag) {
  return ForEachType([flag](CProcessType& type) { return type.BroadcastFlag69(flag); });
}
std::int32_t CProcessGroup::Routine72(std::uint8_t flag) {
  return ForEachType([flag](CProcessType& type) { return type.BroadcastFlag72(flag); });
}

std::int32_t CProcessGroup::KindOf(CProcessType* type) {
  std::int32_t kind = 0;
  type->GetTypeKind(&kind);
  return kind;
}

std::int32_t CProcessGroup::Routine91(std::int32_t kind) {
  bool marked = false;
  if (m_types) {
    for (TypeEntry& entry : *m_types) {
      if (entry.marked || KindOf(entry.type) != kind) continue;
      entry.marked = true;
      marked = true;
    }
  }
  if (marked) NumberTypes();
  return 0;
}

std::int32_t CProcessGroup::GetNumTypes(std::int16_t* count) {
  std::int16_t visible = 0;
  if (m_types) {
    for (const TypeEntry& entry : *m_types)
      if (entry.marked || KindOf(entry.type) == 0) ++visible;
  }
  if (count) *count = visible;
  return 0;
}

std::int32_t CProcessGroup::TypeCount() const { return m_types ? static_cast<std::int32_t>(m_types->size()) : 0; }

void CProcessGroup::NumberTypes() {
  if (!m_types) return;
  std::stable_partition(m_types->begin(), m_types->end(),
                        [](const TypeEntry& entry) { return entry.marked || KindOf(entry.type) == 0; });
  std::int16_t index = 1;
  for (TypeEntry& entry : *m_types) {
    entry.type->SetGroup(this);
    entry.type->SetTypeIndex(index++);
  }
}

// Processes.
std::int32_t CProcessGroup::CreateProcess(std::uint32_t type, std::int32_t* newIndex) {
  if (GetMessageServer() == 0) CreateMessageServer();
  if (!GetWinPlugInOpenFlag()) IncrementInstanceCount();
  std::int32_t result = CProcessGroupInterface::CreateProcess(type, newIndex);
  if (result != 0) return result;
  // A creation that raises has failed as well: the server must not outlive it.
  try {
    result = GetType(type)->NewProcess(newIndex);
  } catch (...) {
    if (m_liveProcesses == 0) DeleteMessageServer();
    throw;
  }
  if (result == 0) {
    IncrementCreatedProcessCount();
    ++m_liveProcesses;
  } else if (m_liveProcesses == 0) {
    DeleteMessageServer();
  }
  return result;
}

std::int32_t CProcessGroup::DeleteProcess(std::uint32_t type, std::int32_t index) {
  std::int32_t result = GetType(type)->DeleteProcess(index);
  // Only a process that was there is counted out; a refused deletion leaves the server and
  // the counters as they were.
  if (result != 0) return result;
  if (m_liveProcesses-- == 1) DeleteMessageServer();
  DecrementInstanceCount();
  return result;
}

std::int32_t CProcessGroup::GetProcessFlags(std::int32_t* flags, std::int32_t* attributes, std::uint32_t type,
                                            std::int32_t index, std::int32_t value) {
  CProcessType* found = GetType(type);
  // The DSP-id query is answered 0 and writes only for a DSP process.
  if (attributes && *attributes == kDspIdQuery) {
    if (auto* dsp = dynamic_cast<CDSPProcess*>(found->FindProcessByIndex(index))) *attributes = dsp->GetDSPId();
    return 0;
  }
  std::int32_t result = CProcessGroupInterface::GetProcessFlags(flags, attributes, type, index, value);
  if (result != 0) return result;
  result = found->GetProcessInfoFirst(index, flags);
  if (result != 0) return result;
  return found->GetProcessInfoSecond(index, attributes);
}

std::int32_t CProcessGroup::GetProcessFlags2(std::int32_t* flags, std::int32_t* attributes, std::uint32_t type,
                                             std::int32_t index, std::int32_t value) {
  return GetProcessFlags(flags, attributes, type, index, value);
}

// Host call lock.
std::int32_t CProcessGroup::InitHostCallLock() {
  m_hostCallDepth = 0;
  HostLockService* service = GetHostServiceObject();
  if (service && service->version() <= 0) return host_error::kLockServiceUnusable;
  if (service) m_hostLockHandle = service->create();
  return m_hostLockHandle == 0 ? host_error::kNoHostLock : 0;
}

void CProcessGroup::ReleaseHostCallLock() {
  if (m_hostLockHandle != 0) {
    if (HostLockService* service = UsableLockService()) service->release(m_hostLockHandle);
  }
  m_hostLockHandle = 0;
}

std::int32_t CProcessGroup::EnterHostCall() {
  if (m_hostLockHandle != 0) {
    if (HostLockService* service = UsableLockService()) service->enter(m_hostLockHandle);
  }
  return ++m_hostCallDepth;
}

bool CProcessGroup::TryEnterHostCall() {
  if (m_hostLockHandle == 0) return false;
  HostLockService* service = UsableLockService();
  if (!service || !service->tryEnter(m_hostLockHandle)) return false;
  ++m_hostCallDepth;
  return true;
}

std::int32_t CProcessGroup::LeaveHostCall() {
  --m_hostCallDepth;
  if (m_hostLockHandle != 0) {
    if (HostLockService* service = UsableLockService()) service->leave(m_hostLockHandle);
  }
  return m_hostCallDepth;
}

// Message server.
void CProcessGroup::CreateMessageServer() {
  std::int32_t offered = 1;
  if (FicGestalt(FourCC("hsds"), &offered) != 0 || !FicIsAlive()) return;
  std::intptr_t server = FicNewServer();
  if (server == 0) return;
  std::intptr_t object = FicNewObject(server, FicFindStandardType(server, kMessageObjectType));
  SetMessageServer(server, object);
}

void CProcessGroup::DeleteMessageServer() {
  if (GetMessageObject() != 0) FicDelete(GetMessageObject());
  if (GetMessageServer() != 0) FicDelete(GetMessageServer());
  SetMessageServer(0, 0);
}

// Types.
void CProcessGroup::ReleaseTypes() { DeleteAllTypes(); }

void CProcessGroup::DeleteAllTypes() {
  if (!m_types) return;
  for (TypeEntry& entry : *m_types) {
    entry.type->ReleaseProcesses();
    delete entry.type;
  }
  m_types.reset();
}

CProcessType* CProcessGroup::FindType(std::uint32_t typeID) {
  if (!m_types) return nullptr;
  for (const TypeEntry& entry : *m_types) {
    std::uint32_t id = 0;
    if (entry.type->GetTypeID(&id) == 0 && id == typeID) return entry.type;
  }
  return nullptr;
}

CProcessType* CProcessGroup::GetType(std::uint32_t typeID) {
  CProcessType* type = FindType(typeID);
  if (!type) throw CDAEError(host_error::kUnknownType);
  return type;
}

std::int32_t CProcessGroup::TypeIndexOf(std::uint32_t typeID) {
  std::int16_t index = 0;
  GetType(typeID)->GetTypeIndex(&index);
  return index;
}

CProcessType* CProcessGroup::FindTypeByIndex(std::int32_t typeIndex) {
  if (m_types) {
    for (const TypeEntry& entry : *m_types) {
      std::int16_t index = 0;
      if (entry.type->GetTypeIndex(&index) == 0 && index == typeIndex) return entry.type;
    }
  }
  throw CDAEError(host_error::kUnknownType);
}

void CProcessGroup::AddProcessType(CProcessType* type) {
  if (!type || !m_types) throw AddProcessTypeEx{};
  if (KindOf(type) == kRealTimeKind) type->SetGroupValueReference(GroupContextAddress());
  type->Initialize();
  m_types->push_back({type, false});
}

void CProcessGroup::IncrementInstanceCount() { ++g_instanceCount; }

std::int32_t CProcessGroup::DecrementInstanceCount() {
  if (g_instanceCount > 0) --g_instanceCount;
  return g_instanceCount;
}

std::int32_t CProcessGroup::GetInstanceCount() { return g_instanceCount; }

std::int32_t CProcessGroup::LookUpKeyedText(std::int32_t key, std::uint8_t* text, const KeyedText* table) {
  const char* found = "";
  for (const KeyedText* pair = table; pair && pair->text; ++pair)
    if (pair->key == key) found = pair->text;
  char fitted[32];
  std::size_t length = std::min<std::size_t>(std::strlen(found), 31);
  std::memcpy(fitted, found, length);
  fitted[length] = 0;
  if (text) CStrToStr255(fitted, text);
  return length == 0 ? host_error::kNotSupported : 0;
}
