// The host engine library stand-in (libDAE.so): the entry points the plug-in library binds
// by name, each recorded in a call log, with settable answers.
#include <pthread.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dae_test_surface.h"
#include "host_abi.h"

#define DAE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct LockState {
  std::recursive_mutex mutex;
  int depth = 0;
};

struct State {
  std::mutex mutex;
  std::vector<DaeLogEntry> log;
  std::map<std::uint32_t, std::pair<std::int16_t, std::int32_t>> gestalts;
  std::map<std::string, std::intptr_t> answers;
  std::int32_t quantum = 1024;
  std::int32_t midiVersion = 7;
  std::int32_t lockVersion = 1;
  bool lockCreateFails = false;
  std::map<std::uintptr_t, LockState*> locks;
  std::uintptr_t nextHandle = 0x1000;
  std::int32_t lockMisuse = 0;
  std::vector<std::pair<engine_abi::OpenCloseProc, engine_abi::OpenCloseProc>> copies;
};

State& S() {
  static State* state = new State;
  return *state;
}

void Log(const char* name, std::intptr_t a = 0, std::intptr_t b = 0, std::intptr_t c = 0, std::intptr_t d = 0) {
  DaeLogEntry entry{};
  std::strncpy(entry.name, name, sizeof entry.name - 1);
  entry.arguments[0] = a;
  entry.arguments[1] = b;
  entry.arguments[2] = c;
  entry.arguments[3] = d;
  entry.thread = static_cast<std::uint64_t>(pthread_self());
  std::lock_guard<std::mutex> lock(S().mutex);
  S().log.push_back(entry);
}

std::intptr_t Answer(const char* name) {
  std::lock_guard<std::mutex> lock(S().mutex);
  auto found = S().answers.find(name);
  return found == S().answers.end() ? 0 : found->second;
}

std::intptr_t Logged(const char* name, std::intptr_t a = 0, std::intptr_t b = 0, std::intptr_t c = 0,
                     std::intptr_t d = 0) {
  Log(name, a, b, c, d);
  return Answer(name);
}

LockState* FindLock(std::uintptr_t handle) {
  std::lock_guard<std::mutex> lock(S().mutex);
  auto found = S().locks.find(handle);
  if (found == S().locks.end()) {
    ++S().lockMisuse;
    return nullptr;
  }
  return found->second;
}

std::int32_t LockVersion() {
  Log("lock.version");
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().lockVersion;
}

std::uintptr_t LockCreate() {
  Log("lock.create");
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().lockCreateFails) return 0;
  std::uintptr_t handle = S().nextHandle++;
  S().locks[handle] = new LockState;
  return handle;
}

void LockRelease(std::uintptr_t handle) {
  Log("lock.release", static_cast<std::intptr_t>(handle));
  std::lock_guard<std::mutex> lock(S().mutex);
  auto found = S().locks.find(handle);
  if (found == S().locks.end()) {
    ++S().lockMisuse;
    return;
  }
  delete found->second;
  S().locks.erase(found);
}

void LockEnter(std::uintptr_t handle) {
  Log("lock.enter", static_cast<std::intptr_t>(handle));
  if (LockState* state = FindLock(handle)) {
    state->mutex.lock();
    ++state->depth;
  }
}

bool LockTryEnter(std::uintptr_t handle) {
  Log("lock.tryEnter", static_cast<std::intptr_t>(handle));
  LockState* state = FindLock(handle);
  if (!state || !state->mutex.try_lock()) return false;
  ++state->depth;
  return true;
}

void LockLeave(std::uintptr_t handle) {
  Log("lock.leave", static_cast<std::intptr_t>(handle));
  LockState* state = FindLock(handle);
  if (!state) return;
  if (state->depth == 0) {
    std::lock_guard<std::mutex> lock(S().mutex);
    ++S().lockMisuse;  // a leave without an enter
    return;
  }
  --state->depth;
  state->mutex.unlock();
}

HostLockService g_lockService = {&LockVersion, &LockCreate, &LockRelease, &LockEnter, &LockTryEnter, &LockLeave};

void ResetState() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.log.clear();
  s.gestalts.clear();
  s.gestalts[FourCC("pisi")] = {0, 0};
  s.answers.clear();
  s.quantum = 1024;
  s.midiVersion = 7;
  s.lockVersion = 1;
  s.lockCreateFails = false;
  s.lockMisuse = 0;
}

__attribute__((constructor)) void Start() { ResetState(); }

}  // namespace

// Open and close procedures.
DAE_EXPORT void SetPlugInOpenAndCloseProcs(engine_abi::OpenCloseProc open, engine_abi::OpenCloseProc close) {
  Log("SetPlugInOpenAndCloseProcs", reinterpret_cast<std::intptr_t>(open), reinterpret_cast<std::intptr_t>(close));
  std::lock_guard<std::mutex> lock(S().mutex);
  S().copies.emplace_back(open, close);
}

DAE_EXPORT std::int16_t FicGestalt(std::uint32_t selector, void* answer) {
  Log("FicGestalt", static_cast<std::intptr_t>(selector), reinterpret_cast<std::intptr_t>(answer));
  std::pair<std::int16_t, std::int32_t> entry;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto found = S().gestalts.find(selector);
    if (found == S().gestalts.end()) return -1;
    entry = found->second;
  }
  if (entry.first != 0 || !answer) return entry.first;
  if (selector == FourCC("pisi")) {
    *static_cast<HostLockService**>(answer) = &g_lockService;
  } else {
    *static_cast<std::int32_t*>(answer) = entry.second;
  }
  return 0;
}

DAE_EXPORT std::intptr_t FicGetMaximumRTASQuantum() {
  Log("FicGetMaximumRTASQuantum");
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().quantum;
}

// Entries recorded with a settable answer.
#define DAE_ENTRY0(name) \
  DAE_EXPORT std::intptr_t name() { return Logged(#name); }
#define DAE_ENTRY1(name) \
  DAE_EXPORT std::intptr_t name(std::intptr_t a) { return Logged(#name, a); }
#define DAE_ENTRY2(name) \
  DAE_EXPORT std::intptr_t name(std::intptr_t a, std::intptr_t b) { return Logged(#name, a, b); }
#define DAE_ENTRY3(name) \
  DAE_EXPORT std::intptr_t name(std::intptr_t a, std::intptr_t b, std::intptr_t c) { return Logged(#name, a, b, c); }
#define DAE_ENTRY4(name)                                                                              \
  DAE_EXPORT std::intptr_t name(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d) { \
    return Logged(#name, a, b, c, d);                                                                 \
  }

DAE_ENTRY3(FicSDSSetListenerName)
DAE_ENTRY2(FicSDSSetListenerType)
DAE_ENTRY2(FicSDSSetListenerSubType)
DAE_ENTRY2(FicSDSSetListenerProtocol)
DAE_ENTRY2(FicSDSSetListenerManufacturer)
DAE_ENTRY2(FicSDSSetListenerGoal)
DAE_ENTRY2(FicSDSSetListenerCriticalFlag)
DAE_ENTRY2(FicSDSSetListenerLatestFlag)
DAE_ENTRY2(FicSDSSetListenerTask)
DAE_ENTRY2(FicSDSSetListenerTaskVal)
DAE_ENTRY1(FicSDSDispatchToken)
DAE_ENTRY4(FicSDSGetTokenAndTaskVal)
DAE_ENTRY1(FicSDSDoneWithToken)
DAE_ENTRY0(FicPersonalityDoIdle)
DAE_ENTRY0(FicNewServer)
DAE_ENTRY0(FicIsAlive)
DAE_ENTRY2(FicFindStandardType)
DAE_ENTRY2(FicNewObject)
DAE_ENTRY1(FicDelete)
DAE_ENTRY2(FicPrepareForConnections)
DAE_ENTRY1(FicPrepareForConnectionsStatus)
DAE_ENTRY3(FicSDSReserveName)
DAE_ENTRY2(FicSDSFreeName)
DAE_ENTRY2(FicReactivateTalker)
DAE_ENTRY2(FicDeactivateTalker)
DAE_ENTRY2(FicReactivateListener)
DAE_ENTRY2(FicDeactivateListener)
DAE_ENTRY1(FicUnRegisterDirectMIDIClient)

// The engine completes bytes 0-31 of the plug-in spec record with a recognisable pattern.
DAE_EXPORT std::intptr_t FicCreatePlugInSpec(std::intptr_t manufacturer, std::intptr_t product, std::intptr_t type,
                                             std::intptr_t spec) {
  Log("FicCreatePlugInSpec", manufacturer, product, type, spec);
  if (auto* record = reinterpret_cast<SFicPlugInSpec*>(spec)) {
    for (int i = 0; i < 32; ++i) record->engine[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  return Answer("FicCreatePlugInSpec");
}

// Accepts clients up to the configured version; the reference goes into the record's first field.
DAE_EXPORT std::intptr_t FicRegisterDirectMIDIClient(std::intptr_t version, std::intptr_t client, std::intptr_t spec,
                                                     std::intptr_t record) {
  Log("FicRegisterDirectMIDIClient", version, client, spec, record);
  std::int32_t maximum;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    maximum = S().midiVersion;
  }
  if (version > maximum) return -1;
  if (auto* first = reinterpret_cast<std::intptr_t*>(record)) *first = 0x4D494449;
  return 0;
}

// Test surface.
DAE_EXPORT void DaeTestReset() { ResetState(); }

DAE_EXPORT std::int32_t DaeTestLogCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().log.size());
}

DAE_EXPORT std::int32_t DaeTestLogEntry(std::int32_t index, DaeLogEntry* entry) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= S().log.size() || !entry) return -1;
  *entry = S().log[static_cast<std::size_t>(index)];
  return 0;
}

DAE_EXPORT std::int32_t DaeTestCallCount(const char* name) {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::int32_t count = 0;
  for (const DaeLogEntry& entry : S().log) count += name && std::strcmp(entry.name, name) == 0;
  return count;
}

DAE_EXPORT void DaeTestSetGestalt(std::uint32_t selector, std::int16_t status, std::int32_t value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().gestalts[selector] = {status, value};
}

DAE_EXPORT void DaeTestRemoveGestalt(std::uint32_t selector) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().gestalts.erase(selector);
}

DAE_EXPORT void DaeTestSetAnswer(const char* name, std::intptr_t value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (name) S().answers[name] = value;
}

DAE_EXPORT void DaeTestSetQuantum(std::int32_t quantum) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().quantum = quantum;
}

DAE_EXPORT void DaeTestSetMidiVersion(std::int32_t maximum) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().midiVersion = maximum;
}

DAE_EXPORT void DaeTestSetLockVersion(std::int32_t version) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().lockVersion = version;
}

DAE_EXPORT void DaeTestSetLockCreateFails(std::int32_t fails) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().lockCreateFails = fails != 0;
}

DAE_EXPORT std::int32_t DaeTestLockDepth() {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::int32_t depth = 0;
  for (auto& [handle, state] : S().locks) depth += state->depth;
  return depth;
}

DAE_EXPORT std::int32_t DaeTestLockHandles() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().locks.size());
}

DAE_EXPORT std::int32_t DaeTestLockMisuse() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().lockMisuse;
}

DAE_EXPORT std::int32_t DaeTestRegisteredCopies() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().copies.size());
}

DAE_EXPORT std::int32_t DaeTestOpenCopy(std::int32_t copy) {
  engine_abi::OpenCloseProc open = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (copy < 0 || static_cast<std::size_t>(copy) >= S().copies.size()) return -1;
    open = S().copies[static_cast<std::size_t>(copy)].first;
  }
  return open ? open() : -1;
}

DAE_EXPORT std::int32_t DaeTestCloseCopy(std::int32_t copy) {
  engine_abi::OpenCloseProc close = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (copy < 0 || static_cast<std::size_t>(copy) >= S().copies.size()) return -1;
    close = S().copies[static_cast<std::size_t>(copy)].second;
  }
  return close ? close() : -1;
}
