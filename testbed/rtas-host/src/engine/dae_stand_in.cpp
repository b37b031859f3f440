// The host engine library stand-in (libDAE.so): the entry points the plug-in library binds
// by name, each recorded in a call log, with settable answers.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dae_test_surface.h"
#include "host_abi.h"
#include "stand_in_midi.h"
#include "win/testing/clock.h"

// C linkage keeps the names unmangled and default visibility keeps them exported, so a lookup by
// plain name finds them.
#define DAE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The mutex is recursive, so one thread may enter several times. The depth changes only while the
// mutex is held, and counts nested enters.
struct LockState {
  std::recursive_mutex mutex;
  int depth = 0;
};

// The parent is the id of another node. An id that is not in the name table marks the top of the
// tree.
struct NameNode {
  std::intptr_t parent;
  std::string text;
};

// A token as the message object hands it out: the record first, then its task value.
struct Token {
  // The address of this array is the token's handle outside, and FicSDSDoneWithToken looks it up
  // by that address. A record copied into it may be at most 64 bytes long.
  std::uint8_t record[64];
  std::intptr_t taskValue;
};

// One plain mutex guards the whole state. Log, Answer, NoteLockCall and FindLock take it
// themselves, so they must not be called by code that already holds it, or the thread would block
// on itself.
struct State {
  std::mutex mutex;
  std::vector<DaeLogEntry> log;
  std::map<std::uint32_t, std::pair<std::int16_t, std::int32_t>> gestalts;
  std::map<std::string, std::intptr_t> answers;
  std::int32_t quantum = 1024;
  std::int32_t midiVersion = 7;
  std::int32_t lockVersion = 1;
  bool lockCreateFails = false;
  // Owns the lock objects by handle. ResetState leaves this map alone, so locks made before a
  // reset still work after it.
  std::map<std::uintptr_t, LockState*> locks;
  std::uintptr_t nextHandle = 0x1000;
  std::int32_t lockMisuse = 0;
  // Open and close procedures in the order they were registered; the position is the copy number
  // that DaeTestOpenCopy and DaeTestCloseCopy take.
  std::vector<std::pair<engine_abi::OpenCloseProc, engine_abi::OpenCloseProc>> copies;
  // Message server: handles below 2^32, live objects, a name tree, listener settings.
  std::intptr_t nextObject = 0x10000;
  std::set<std::intptr_t> liveObjects;
  // Remaining successes by entry name. A name that is absent has no limit, and a count of 0 makes
  // the entry fail.
  std::map<std::string, std::int32_t> successesLeft;
  std::intptr_t nextName = 0x2000;
  std::map<std::intptr_t, NameNode> names;
  std::int32_t nameMisuse = 0;
  std::map<std::intptr_t, std::array<std::intptr_t, kListenerSettings>> listeners;
  std::vector<std::vector<std::uint8_t>> dispatched;
  // Tokens waiting per message object. Handing one out moves its ownership from here to
  // outstanding, until it is reported done.
  std::map<std::intptr_t, std::deque<Token*>> queues;
  std::set<Token*> outstanding;
  // Outbound value messages turned back towards the plug-in (DaeEchoMode).
  std::int32_t echoMode = kDaeEchoOff;
  // Name id and value of each pending apply, oldest first, filled only in the apply mode.
  std::deque<std::pair<std::intptr_t, std::int32_t>> echoes;
  // The platform clock moves this far for every token handed out.
  std::uint32_t clockStepPerToken = 0;
  // The host's render thread, which must never reach the lock service.
  bool renderThreadSet = false;
  pthread_t renderThread{};
  std::int32_t lockCallsOnRenderThread = 0;

  // The engine is unloaded when its test is over: whatever a test left goes with it.
  ~State() {
    for (auto& lock : locks) delete lock.second;
    std::set<Token*> tokens = outstanding;
    for (auto& queue : queues) tokens.insert(queue.second.begin(), queue.second.end());
    for (Token* token : tokens) delete token;
  }
};

// Built on first use, because Start already needs the state while the library is being loaded.
State& S() {
  static State state;
  return state;
}

void Log(const char* name, std::intptr_t a = 0, std::intptr_t b = 0, std::intptr_t c = 0, std::intptr_t d = 0) {
  DaeLogEntry entry{};
  // The entry starts zeroed and the last byte is never written, so a name that is too long is cut
  // but still terminated.
  std::strncpy(entry.name, name, sizeof entry.name - 1);
  entry.arguments[0] = a;
  entry.arguments[1] = b;
  entry.arguments[2] = c;
  entry.arguments[3] = d;
  entry.thread = static_cast<std::uint64_t>(pthread_self());
  std::lock_guard<std::mutex> lock(S().mutex);
  S().log.push_back(entry);
}

}  // namespace

// Stands outside the unnamed namespace so that other sources can write to the same log.
void StandInLog(const char* name, std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d) {
  Log(name, a, b, c, d);
}

namespace {

// An entry without a configured answer returns 0.
std::intptr_t Answer(const char* name) {
  std::lock_guard<std::mutex> lock(S().mutex);
  auto found = S().answers.find(name);
  return found == S().answers.end() ? 0 : found->second;
}

// Locks twice, once for the log and once for the answer, so an answer set by another thread in
// between is the one returned.
std::intptr_t Logged(const char* name, std::intptr_t a = 0, std::intptr_t b = 0, std::intptr_t c = 0,
                     std::intptr_t d = 0) {
  Log(name, a, b, c, d);
  return Answer(name);
}

// Every call of the lock service comes through here first.
void NoteLockCall() {
  std::lock_guard<std::mutex> lock(S().mutex);
  // A call from the render thread is only counted; it then goes on like any other, and the test
  // reads the count afterwards.
  if (S().renderThreadSet && pthread_equal(S().renderThread, pthread_self())) ++S().lockCallsOnRenderThread;
}

// Returns with the state mutex released. LockEnter may then block on the lock itself while its
// owner still gets through FindLock to leave it; holding the state mutex here would deadlock the
// two.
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
  NoteLockCall();
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().lockVersion;
}

// Handle 0 stands for failure. Real handles count up from 0x1000, so the first lock gets 0x1000
// and the next 0x1001.
std::uintptr_t LockCreate() {
  Log("lock.create");
  NoteLockCall();
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().lockCreateFails) return 0;
  std::uintptr_t handle = S().nextHandle++;
  S().locks[handle] = new LockState;
  return handle;
}

void LockRelease(std::uintptr_t handle) {
  Log("lock.release", static_cast<std::intptr_t>(handle));
  NoteLockCall();
  std::lock_guard<std::mutex> lock(S().mutex);
  // The entry is erased below, so a second release of the same handle finds nothing and counts as
  // misuse.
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
  NoteLockCall();
  if (LockState* state = FindLock(handle)) {
    // Raised after the lock is taken, so the depth is changed by the owner alone. Two enters by
    // one thread give 2 and need two leaves.
    state->mutex.lock();
    ++state->depth;
  }
}

bool LockTryEnter(std::uintptr_t handle) {
  Log("lock.tryEnter", static_cast<std::intptr_t>(handle));
  NoteLockCall();
  LockState* state = FindLock(handle);
  // A lock that another thread holds gives a plain false. Only an unknown handle counts as misuse,
  // inside FindLock.
  if (!state || !state->mutex.try_lock()) return false;
  ++state->depth;
  return true;
}

void LockLeave(std::uintptr_t handle) {
  Log("lock.leave", static_cast<std::intptr_t>(handle));
  NoteLockCall();
  LockState* state = FindLock(handle);
  if (!state) return;
  if (state->depth == 0) {
    std::lock_guard<std::mutex> lock(S().mutex);
    ++S().lockMisuse;  // a leave without an enter
    return;
  }
  // Lowered before the unlock, since the next owner may change the depth as soon as the mutex is
  // free.
  --state->depth;
  state->mutex.unlock();
}

// FicGestalt hands out the address of this table, so it has to live as long as the library. The
// order of the functions must match the fields of HostLockService.
HostLockService g_lockService = {&LockVersion, &LockCreate, &LockRelease, &LockEnter, &LockTryEnter, &LockLeave};

// Returns the settings, log, message server and tokens to their starting values. Locks and
// registered copies stay, and the counters for handles, objects and names run on, so an id from
// before a reset is not given to something new after it.
void ResetState() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.log.clear();
  s.gestalts.clear();
  // Status 0 makes the lock service available from the start. Other selectors answer -1 until a
  // test sets them.
  s.gestalts[FourCC("pisi")] = {0, 0};
  s.answers.clear();
  s.quantum = 1024;
  s.midiVersion = 7;
  s.lockVersion = 1;
  s.lockCreateFails = false;
  s.lockMisuse = 0;
  s.liveObjects.clear();
  s.successesLeft.clear();
  s.names.clear();
  s.nameMisuse = 0;
  s.listeners.clear();
  s.dispatched.clear();
  // The queues and the outstanding set hold raw pointers, so the tokens are deleted before the
  // containers are cleared.
  for (auto& queue : s.queues) {
    for (Token* token : queue.second) delete token;
  }
  s.queues.clear();
  for (Token* token : s.outstanding) delete token;
  s.outstanding.clear();
  s.echoMode = kDaeEchoOff;
  s.echoes.clear();
  s.clockStepPerToken = 0;
  s.renderThreadSet = false;
  s.lockCallsOnRenderThread = 0;
  // Runs with the state mutex held, so nothing it calls may write to the log.
  MidiResetClients();
}

// False once the entry used up the successes a test allowed it.
bool Succeeds(State& s, const char* name) {
  // The caller holds the state mutex. With an allowance of 2, two calls pass and bring the count
  // to 0, and the third fails without lowering it further.
  auto found = s.successesLeft.find(name);
  if (found == s.successesLeft.end()) return true;
  if (found->second <= 0) return false;
  --found->second;
  return true;
}

// Climbs to the top first and joins on the way back: "b" under "a" gives "a/b". An unknown id
// gives an empty string, which ends the climb, so a name whose parent was freed starts its own
// path. The caller holds the state mutex.
std::string NamePath(const State& s, std::intptr_t id) {
  auto found = s.names.find(id);
  if (found == s.names.end()) return std::string();
  std::string parent = NamePath(s, found->second.parent);
  return parent.empty() ? found->second.text : parent + "/" + found->second.text;
}

// Runs when the library is loaded, so the defaults are in place before an entry point can be
// looked up and called.
__attribute__((constructor)) void Start() { ResetState(); }

}  // namespace

// Open and close procedures.
DAE_EXPORT void SetPlugInOpenAndCloseProcs(engine_abi::OpenCloseProc open, engine_abi::OpenCloseProc close) {
  Log("SetPlugInOpenAndCloseProcs", reinterpret_cast<std::intptr_t>(open), reinterpret_cast<std::intptr_t>(close));
  std::lock_guard<std::mutex> lock(S().mutex);
  S().copies.emplace_back(open, close);
}

// Atomic because Precondition reads it without taking the state mutex.
std::atomic<std::int16_t> g_preconditionAnswer{0};

// Answers the value stored by the last successful 'prec' query. A value set later with
// DaeTestSetGestalt takes effect only once the caller queries again.
std::int16_t Precondition(std::int32_t status) {
  Log("Precondition", status);
  return g_preconditionAnswer.load();
}

// An unknown selector gives -1 and a non-zero status is returned as it is, both without touching
// the answer. What is written depends on the selector: a pointer-sized value for 'pisi', 'prec'
// and 'cmvc', and 32 bits for the rest, so the caller's storage must have the matching width.
DAE_EXPORT std::int16_t FicGestalt(std::uint32_t selector, void* answer) {
  Log("FicGestalt", static_cast<std::intptr_t>(selector), reinterpret_cast<std::intptr_t>(answer));
  std::pair<std::int16_t, std::int32_t> entry;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto found = S().gestalts.find(selector);
    if (found == S().gestalts.end()) return -1;
    entry = found->second;
  }
  // A null answer turns the call into a question about the status alone.
  if (entry.first != 0 || !answer) return entry.first;
  if (selector == FourCC("pisi")) {
    *static_cast<HostLockService**>(answer) = &g_lockService;
  } else if (selector == FourCC("prec")) {
    // The precondition hook answers the configured value.
    g_preconditionAnswer = static_cast<std::int16_t>(entry.second);
    *static_cast<HostPreconditionProc*>(answer) = &Precondition;
  } else if (selector == FourCC("cmvc")) {
    // The connection service object is pointer-sized; its value only has to be non-null.
    *static_cast<std::intptr_t*>(answer) = entry.second;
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
// The macro argument becomes the exported name, the log name and the answer key at once, so the
// three cannot drift apart.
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

// After DaeTestSetAnswer("FicIsAlive", 1), for example, FicIsAlive returns 1 and is still logged.
DAE_ENTRY0(FicPersonalityDoIdle)
DAE_ENTRY0(FicIsAlive)
DAE_ENTRY2(FicPrepareForConnections)
DAE_ENTRY1(FicPrepareForConnectionsStatus)
DAE_ENTRY2(FicReactivateTalker)
DAE_ENTRY2(FicDeactivateTalker)
DAE_ENTRY2(FicReactivateListener)
DAE_ENTRY2(FicDeactivateListener)

// Message server, names, listeners and tokens.
DAE_EXPORT std::intptr_t FicNewServer() {
  Log("FicNewServer");
  std::lock_guard<std::mutex> lock(S().mutex);
  // Servers share the id counter and the live set with the objects made by FicNewObject, and 0
  // means failure.
  if (!Succeeds(S(), "FicNewServer")) return 0;
  std::intptr_t server = S().nextObject++;
  S().liveObjects.insert(server);
  return server;
}

// Type 3 on a live server gives 0x5003. A server that is not live gives 0, which FicNewObject
// refuses as a type.
DAE_EXPORT std::intptr_t FicFindStandardType(std::intptr_t server, std::intptr_t type) {
  Log("FicFindStandardType", server, type);
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().liveObjects.count(server) ? 0x5000 + type : 0;
}

DAE_EXPORT std::intptr_t FicNewObject(std::intptr_t server, std::intptr_t type) {
  Log("FicNewObject", server, type);
  std::lock_guard<std::mutex> lock(S().mutex);
  // The allowance is checked last, so a call with a dead server or a zero type does not use up a
  // success.
  if (!S().liveObjects.count(server) || type == 0 || !Succeeds(S(), "FicNewObject")) return 0;
  std::intptr_t object = S().nextObject++;
  S().liveObjects.insert(object);
  return object;
}

// The listener settings go with the object, so later records no longer match it. Tokens already
// queued stay where they are. Deleting an id that is not live, or deleting twice, gives -1.
DAE_EXPORT std::intptr_t FicDelete(std::intptr_t object) {
  Log("FicDelete", object);
  std::lock_guard<std::mutex> lock(S().mutex);
  S().listeners.erase(object);
  return S().liveObjects.erase(object) ? 0 : -1;
}

// The parent is stored without being looked up, and a null name becomes an empty text. The id is
// written only on success.
DAE_EXPORT std::intptr_t FicSDSReserveName(std::intptr_t parent, std::intptr_t name, std::intptr_t id) {
  Log("FicSDSReserveName", parent, name, id);
  std::lock_guard<std::mutex> lock(S().mutex);
  if (!Succeeds(S(), "FicSDSReserveName")) return -1;
  std::intptr_t reserved = S().nextName++;
  S().names[reserved] = NameNode{parent, name ? reinterpret_cast<const char*>(name) : ""};
  *reinterpret_cast<std::intptr_t*>(id) = reserved;
  return 0;
}

// Without a text the id itself is freed; with one, the child of that name under the id.
DAE_EXPORT std::intptr_t FicSDSFreeName(std::intptr_t id, std::intptr_t name) {
  Log("FicSDSFreeName", id, name);
  std::lock_guard<std::mutex> lock(S().mutex);
  State& s = S();
  // Ids are visited in ascending order, so of two children with the same text under one parent the
  // one reserved first is freed. Children of a freed name stay in the table.
  for (auto it = s.names.begin(); it != s.names.end(); ++it) {
    bool match =
        name ? it->second.parent == id && it->second.text == reinterpret_cast<const char*>(name) : it->first == id;
    if (match) {
      s.names.erase(it);
      return 0;
    }
  }
  ++s.nameMisuse;
  return -1;
}

namespace {

// The first setting for a listener creates its row with all values zero, so settings that were
// never made read as 0. The id need not belong to a live object.
std::intptr_t SetListener(const char* entry, std::intptr_t listener, DaeListenerSetting setting, std::intptr_t value) {
  Log(entry, listener, value);
  std::lock_guard<std::mutex> lock(S().mutex);
  auto& settings = S().listeners.try_emplace(listener).first->second;
  settings[setting] = value;
  return 0;
}

}  // namespace

// Sets both name fields under one lock; only the first takes part in matching records.
DAE_EXPORT std::intptr_t FicSDSSetListenerName(std::intptr_t listener, std::intptr_t name, std::intptr_t second) {
  Log("FicSDSSetListenerName", listener, name, second);
  std::lock_guard<std::mutex> lock(S().mutex);
  auto& settings = S().listeners.try_emplace(listener).first->second;
  settings[kDaeListenerName] = name;
  settings[kDaeListenerNameSecond] = second;
  return 0;
}

// Each setter differs only in its log name and the slot it fills, so a new one needs a line here
// and a value in DaeListenerSetting.
#define DAE_LISTENER_SETTER(entry, setting)                                     \
  DAE_EXPORT std::intptr_t entry(std::intptr_t listener, std::intptr_t value) { \
    return SetListener(#entry, listener, setting, value);                       \
  }
DAE_LISTENER_SETTER(FicSDSSetListenerType, kDaeListenerType)
DAE_LISTENER_SETTER(FicSDSSetListenerSubType, kDaeListenerSubType)
DAE_LISTENER_SETTER(FicSDSSetListenerProtocol, kDaeListenerProtocol)
DAE_LISTENER_SETTER(FicSDSSetListenerManufacturer, kDaeListenerManufacturer)
DAE_LISTENER_SETTER(FicSDSSetListenerGoal, kDaeListenerGoal)
DAE_LISTENER_SETTER(FicSDSSetListenerCriticalFlag, kDaeListenerCriticalFlag)
DAE_LISTENER_SETTER(FicSDSSetListenerLatestFlag, kDaeListenerLatestFlag)
DAE_LISTENER_SETTER(FicSDSSetListenerTask, kDaeListenerTask)
DAE_LISTENER_SETTER(FicSDSSetListenerTaskVal, kDaeListenerTaskVal)
#undef DAE_LISTENER_SETTER

namespace {

// Copies the bytes because offsets such as 38 are not aligned for a 32-bit read.
std::uint32_t RecordWord(const std::uint8_t* record, int offset) {
  std::uint32_t word = 0;
  std::memcpy(&word, record + offset, 4);
  return word;
}

// Queues a record on the message object of the listener whose name, type and subtype match
// its destination, type and class, with that listener's task value. False when none matches.
bool QueueRecord(State& s, const std::uint8_t* record, std::size_t size) {
  // The caller holds the state mutex and has limited the size to 64 bytes. Listeners are tried in
  // ascending id order and the first match takes the record, so one record makes at most one
  // token.
  for (const auto& entry : s.listeners) {
    const auto& settings = entry.second;
    // Record words are widened without a sign, so a listener setting matches only if it was stored
    // as the same non-negative value.
    if (settings[kDaeListenerName] == static_cast<std::intptr_t>(RecordWord(record, 0)) &&
        settings[kDaeListenerType] == static_cast<std::intptr_t>(RecordWord(record, 4)) &&
        settings[kDaeListenerSubType] == static_cast<std::intptr_t>(RecordWord(record, 8))) {
      // Zeroed first, so the bytes after a short record read as 0.
      auto* token = new Token{};
      std::memcpy(token->record, record, size);
      token->taskValue = settings[kDaeListenerTaskVal];
      // The task setting is the message object whose queue gets the token, and the id
      // FicSDSGetTokenAndTaskVal must be asked with.
      s.queues[settings[kDaeListenerTask]].push_back(token);
      return true;
    }
  }
  return false;
}

// The value takes the four bytes from offset 38 to 41, so 42 is the shortest record that holds it
// whole.
constexpr std::size_t kValueRecordLength = 42;
constexpr int kRecordValueOffset = 38;

// A value the plug-in asks the host to set comes back as the host would send it: as a
// pending apply for the driver, or as a current-value token on the plug-in's listener.
void Echo(State& s, const std::uint8_t* record, std::size_t length) {
  // The length test comes before the type and value are read, which keeps those reads inside the
  // record. Only 'SETV' records of class 'CAVL' are echoed.
  if (s.echoMode == kDaeEchoOff || length < kValueRecordLength || RecordWord(record, 4) != FourCC("SETV") ||
      RecordWord(record, 8) != FourCC("CAVL")) {
    return;
  }
  const auto value = static_cast<std::int32_t>(RecordWord(record, kRecordValueOffset));
  if (s.echoMode == kDaeEchoApply) {
    s.echoes.emplace_back(static_cast<std::intptr_t>(RecordWord(record, 0)), value);
    return;
  }
  // Keeps the destination and class and changes only the type word, so the copy reaches a listener
  // set up for 'CURV' under the same name. Without such a listener the echo is dropped.
  std::uint8_t current[kValueRecordLength];
  std::memcpy(current, record, sizeof current);
  const std::uint32_t type = FourCC("CURV");
  std::memcpy(current + 4, &type, 4);
  QueueRecord(s, current, sizeof current);
}

}  // namespace

// Records are parsed and kept; the engine never calls back into the library from here.
DAE_EXPORT std::intptr_t FicSDSDispatchToken(std::intptr_t record) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
  // The record's length is a 16-bit field at offset 36, so at least 38 bytes must be readable
  // whatever the length says.
  std::uint16_t length = 0;
  std::memcpy(&length, bytes + 36, 2);
  Log("FicSDSDispatchToken", RecordWord(bytes, 0), RecordWord(bytes, 4), RecordWord(bytes, 8), length);
  std::lock_guard<std::mutex> lock(S().mutex);
  // The log shows the length as sent, while the copy stops at 64 bytes: a length of 100 is logged
  // as 100 and kept as 64.
  const std::size_t kept = std::min<std::size_t>(length, 64);
  S().dispatched.emplace_back(bytes, bytes + kept);
  Echo(S(), bytes, kept);
  // Looked up directly because Answer would lock the mutex that is already held here.
  auto found = S().answers.find("FicSDSDispatchToken");
  return found == S().answers.end() ? 0 : found->second;
}

// Hands out the oldest token of the object's queue. The result is 0 whether or not there was one:
// an empty queue shows as a token of 0, with the task value left unwritten.
DAE_EXPORT std::intptr_t FicSDSGetTokenAndTaskVal(std::intptr_t object, std::intptr_t token, std::intptr_t taskValue,
                                                  std::intptr_t spare) {
  Log("FicSDSGetTokenAndTaskVal", object, token, taskValue, spare);
  std::uint32_t step = 0;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto& queue = S().queues[object];
    *reinterpret_cast<std::intptr_t*>(token) = 0;
    if (queue.empty()) return 0;
    Token* next = queue.front();
    queue.pop_front();
    // From here the token counts as outstanding, and its record stays valid until
    // FicSDSDoneWithToken or a reset deletes it.
    S().outstanding.insert(next);
    *reinterpret_cast<std::intptr_t*>(token) = reinterpret_cast<std::intptr_t>(next->record);
    *reinterpret_cast<std::intptr_t*>(taskValue) = next->taskValue;
    step = S().clockStepPerToken;
  }
  // Done after the state mutex is released, so nothing the clock sets off runs under it. With a
  // step of 5, draining three tokens moves the clock by 15, which lets a test run into a time
  // limit in the middle of a drain.
  if (step) win::headless::AdvanceClock(step);
  return 0;
}

DAE_EXPORT std::intptr_t FicSDSDoneWithToken(std::intptr_t token) {
  Log("FicSDSDoneWithToken", token);
  std::lock_guard<std::mutex> lock(S().mutex);
  for (Token* held : S().outstanding) {
    if (reinterpret_cast<std::intptr_t>(held->record) == token) {
      // Erasing inside the loop works because the function returns before the iterator is used
      // again. A token reported done a second time is no longer found and gives -1.
      S().outstanding.erase(held);
      delete held;
      return 0;
    }
  }
  return -1;
}

// The engine completes bytes 0-31 of the plug-in record with a recognisable pattern.
DAE_EXPORT std::intptr_t FicCreatePlugInSpec(std::intptr_t manufacturer, std::intptr_t product, std::intptr_t type,
                                             std::intptr_t spec) {
  Log("FicCreatePlugInSpec", manufacturer, product, type, spec);
  if (auto* record = reinterpret_cast<SFicPlugInSpec*>(spec)) {
    // Byte 0 becomes 0xA0 and byte 31 becomes 0xBF, so a shifted or partial copy of the block can
    // be told from a whole one.
    for (int i = 0; i < 32; ++i) record->engine[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  return Answer("FicCreatePlugInSpec");
}

// Accepts clients up to the configured version; the reference goes into the record's first field.
DAE_EXPORT std::intptr_t FicRegisterDirectMIDIClient(std::intptr_t version, std::intptr_t client, std::intptr_t spec,
                                                     std::intptr_t record) {
  Log("FicRegisterDirectMIDIClient", version, client, spec, record);
  // The maximum is copied out so that the state mutex is free again before the MIDI part is
  // called.
  std::int32_t maximum;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    maximum = S().midiVersion;
  }
  // With the default maximum of 7, versions 1 to 7 are accepted, while 0 and 8 are refused and the
  // record stays untouched.
  if (version > maximum || version < 1 || !record) return -1;
  *reinterpret_cast<SMidiEngineClient**>(record) =
      MidiAcceptClient(static_cast<std::int32_t>(version), client, reinterpret_cast<void*>(record));
  return 0;
}

DAE_EXPORT std::intptr_t FicUnRegisterDirectMIDIClient(std::intptr_t client) {
  Log("FicUnRegisterDirectMIDIClient", client);
  return MidiReleaseClient(client);
}

// Test surface.
DAE_EXPORT void DaeTestReset() { ResetState(); }

DAE_EXPORT std::int32_t DaeTestLogCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().log.size());
}

// Index 0 is the oldest entry since the last reset. The entry is copied out, so later calls that
// grow the log do not affect it.
DAE_EXPORT std::int32_t DaeTestLogEntry(std::int32_t index, DaeLogEntry* entry) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= S().log.size() || !entry) return -1;
  *entry = S().log[static_cast<std::size_t>(index)];
  return 0;
}

// Counts over the log, so a reset starts again from 0. A null name matches nothing and gives 0.
DAE_EXPORT std::int32_t DaeTestCallCount(const char* name) {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::int32_t count = 0;
  for (const DaeLogEntry& entry : S().log) count += name && std::strcmp(entry.name, name) == 0;
  return count;
}

// A non-zero status makes FicGestalt return it without using the value. For 'pisi' the value is
// ignored, since the answer is the lock service table.
DAE_EXPORT void DaeTestSetGestalt(std::uint32_t selector, std::int16_t status, std::int32_t value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().gestalts[selector] = {status, value};
}

// Makes the selector unknown, so FicGestalt answers -1. A reset brings 'pisi' back.
DAE_EXPORT void DaeTestRemoveGestalt(std::uint32_t selector) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().gestalts.erase(selector);
}

// Works only for entries that look up an answer, such as the DAE_ENTRY group, FicSDSDispatchToken
// and FicCreatePlugInSpec. FicNewServer and the other object calls do not; DaeTestFailAfter steers
// those that can be made to fail.
DAE_EXPORT void DaeTestSetAnswer(const char* name, std::intptr_t value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (name) S().answers[name] = value;
}

DAE_EXPORT void DaeTestSetQuantum(std::int32_t quantum) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().quantum = quantum;
}

// A maximum of 0 refuses every client, because versions below 1 are refused as well.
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

// Adds up nested enters over all locks: two enters of one lock and one of another give 3. The
// result is 0 when every enter has had its leave.
DAE_EXPORT std::int32_t DaeTestLockDepth() {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::int32_t depth = 0;
  for (auto& [handle, state] : S().locks) depth += state->depth;
  return depth;
}

// Counts locks created and not yet released, including those from before a reset.
DAE_EXPORT std::int32_t DaeTestLockHandles() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().locks.size());
}

// Grows with each use of an unknown handle and each leave at depth 0, and a reset sets it back to
// 0.
DAE_EXPORT std::int32_t DaeTestLockMisuse() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().lockMisuse;
}

DAE_EXPORT std::int32_t DaeTestRegisteredCopies() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().copies.size());
}

// The only way to empty the list, since a reset keeps it. Copy numbers start at 0 again
// afterwards.
DAE_EXPORT void DaeTestForgetCopies() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().copies.clear();
}

// The procedure is copied out and called with the state mutex free, because opening may call entry
// points that log. An unknown copy and a null procedure both give -1.
DAE_EXPORT std::int32_t DaeTestOpenCopy(std::int32_t copy) {
  engine_abi::OpenCloseProc open = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (copy < 0 || static_cast<std::size_t>(copy) >= S().copies.size()) return -1;
    open = S().copies[static_cast<std::size_t>(copy)].first;
  }
  return open ? open() : -1;
}

// Follows the same rule as DaeTestOpenCopy, and leaves the copy registered, so it can be opened
// again under the same number.
DAE_EXPORT std::int32_t DaeTestCloseCopy(std::int32_t copy) {
  engine_abi::OpenCloseProc close = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (copy < 0 || static_cast<std::size_t>(copy) >= S().copies.size()) return -1;
    close = S().copies[static_cast<std::size_t>(copy)].second;
  }
  return close ? close() : -1;
}

// A negative count lifts the limit, and 0 makes the very next call fail. The limit is consulted by
// FicNewServer, FicNewObject and FicSDSReserveName.
DAE_EXPORT void DaeTestFailAfter(const char* name, std::int32_t successes) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (successes < 0) {
    S().successesLeft.erase(name);
  } else {
    S().successesLeft[name] = successes;
  }
}

// Servers and objects count alike, so 0 means that everything created since the last reset was
// deleted.
DAE_EXPORT std::int32_t DaeTestLiveObjects() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().liveObjects.size());
}

DAE_EXPORT std::int32_t DaeTestNameCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().names.size());
}

// Counts calls of FicSDSFreeName that found nothing to free, such as a second free of the same id.
DAE_EXPORT std::int32_t DaeTestNameMisuse() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().nameMisuse;
}

// The size includes the terminator: "a/bcd" with a size of 4 is cut to "a/b" and returns 3. An
// unknown id or a size below 1 gives -1 and writes nothing.
DAE_EXPORT std::int32_t DaeTestNamePath(std::intptr_t id, char* path, std::int32_t size) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (!S().names.count(id) || size <= 0) return -1;
  std::string text = NamePath(S(), id);
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(path, text.data(), count);
  path[count] = 0;
  return static_cast<std::int32_t>(count);
}

// Returns the full number of listeners even when it exceeds the maximum, and writes only the first
// ones in ascending id order. A maximum of 0 therefore asks for the count alone.
DAE_EXPORT std::int32_t DaeTestListeners(std::intptr_t* listeners, std::int32_t maximum) {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::int32_t count = 0;
  for (const auto& entry : S().listeners) {
    if (count < maximum) listeners[count] = entry.first;
    ++count;
  }
  return count;
}

// A setting that was never made reads as 0. An unknown listener or a setting out of range gives
// -1, which cannot be told from a stored -1.
DAE_EXPORT std::intptr_t DaeTestListenerSetting(std::intptr_t listener, std::int32_t setting) {
  std::lock_guard<std::mutex> lock(S().mutex);
  auto found = S().listeners.find(listener);
  if (found == S().listeners.end() || setting < 0 || setting >= static_cast<std::int32_t>(kListenerSettings)) {
    return -1;
  }
  return found->second[static_cast<std::size_t>(setting)];
}

DAE_EXPORT std::int32_t DaeTestDispatchedCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().dispatched.size());
}

// Copies as much as fits but returns the whole kept length, at most 64, so a larger result than
// the given size means the copy was cut.
DAE_EXPORT std::int32_t DaeTestDispatched(std::int32_t index, std::uint8_t* record, std::int32_t size) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (index < 0 || index >= static_cast<std::int32_t>(S().dispatched.size())) return -1;
  const auto& bytes = S().dispatched[static_cast<std::size_t>(index)];
  std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(std::max(size, 0)));
  std::memcpy(record, bytes.data(), count);
  return static_cast<std::int32_t>(bytes.size());
}

DAE_EXPORT std::int32_t DaeTestPostRecord(const std::uint8_t* record, std::int32_t size) {
  // The three words QueueRecord matches on end at byte 12, and a token's record holds 64 bytes.
  if (size < 12 || size > 64) return -1;
  std::lock_guard<std::mutex> lock(S().mutex);
  return QueueRecord(S(), record, static_cast<std::size_t>(size)) ? 0 : -1;
}

// Counts only tokens still waiting; one that was handed out moves to the DaeTestTokensOutstanding
// count.
DAE_EXPORT std::int32_t DaeTestTokensQueued() {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::size_t count = 0;
  for (const auto& queue : S().queues) count += queue.second.size();
  return static_cast<std::int32_t>(count);
}

// Anything above 0 after a drain means that a token was fetched but never reported done.
DAE_EXPORT std::int32_t DaeTestTokensOutstanding() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return static_cast<std::int32_t>(S().outstanding.size());
}

// The step is read as each token is handed out, so a change applies from the next one. 0 leaves
// the clock alone.
DAE_EXPORT void DaeTestSetClockStepPerToken(std::uint32_t milliseconds) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().clockStepPerToken = milliseconds;
}

// Marks the calling thread, so it has to be called on the render thread itself. Passing 0 removes
// the mark, whichever thread calls, and keeps the count of calls seen so far.
DAE_EXPORT void DaeTestSetRenderThread(std::int32_t isRenderThread) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().renderThreadSet = isRenderThread != 0;
  if (S().renderThreadSet) S().renderThread = pthread_self();
}

DAE_EXPORT std::int32_t DaeTestLockCallsOnRenderThread() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().lockCallsOnRenderThread;
}

// Pending applies are dropped on each change, even to the same mode, so none left from an earlier
// phase is taken later.
DAE_EXPORT void DaeTestSetEchoMode(std::int32_t mode) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().echoMode = mode;
  S().echoes.clear();
}

// Takes the oldest echo and returns 1, or returns 0 with both outputs untouched when there is
// none. A null pointer skips that output, but the echo is still removed.
DAE_EXPORT std::int32_t DaeTestTakeEcho(std::intptr_t* nameID, std::int32_t* value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().echoes.empty()) return 0;
  if (nameID) *nameID = S().echoes.front().first;
  if (value) *value = S().echoes.front().second;
  S().echoes.pop_front();
  return 1;
}
