#pragma once
// The engine stand-in's own test surface (not engine entry points): configuration, the call
// log and the open/close procedures of the copies that registered.
#include <cstddef>
#include <cstdint>

// What the stand-in keeps of each listener, one value per setter (the name setter has two).
enum DaeListenerSetting : std::int32_t {
  kDaeListenerName,
  kDaeListenerNameSecond,
  kDaeListenerType,
  kDaeListenerSubType,
  kDaeListenerProtocol,
  kDaeListenerManufacturer,
  kDaeListenerGoal,
  kDaeListenerCriticalFlag,
  kDaeListenerLatestFlag,
  kDaeListenerTask,
  kDaeListenerTaskVal,
};
inline constexpr std::size_t kListenerSettings = 11;

// What the stand-in does with an outbound 'SETV'/'CAVL' record (a value the plug-in asks
// the host to set): nothing more than logging it; keep it as a pending apply for the
// driver's next main-loop turn (routine 99); or queue a 'CURV'/'CAVL' token with the value
// on the plug-in's listener, as a host would answer.
enum DaeEchoMode : std::int32_t {
  kDaeEchoOff,
  kDaeEchoApply,
  kDaeEchoToken,
};

// The first word of buffer descriptor entry e is base + 16 e, the second one more.
inline constexpr std::uintptr_t kDaeMidiBufferBase = 0xB0000;

extern "C" {

// A MIDI node as the engine keeps it: the reference value (direct) or buffer value
// (buffered) first, the other engines' second value second.
struct DaeMidiNode {
  char name[64];
  std::int32_t flags;
  std::int32_t enabled;
  std::intptr_t first;
  std::intptr_t second;
};

struct DaeLogEntry {
  char name[48];
  std::intptr_t arguments[4];
  std::uint64_t thread;
};

// Back to defaults: empty log, 'pisi' answered with a lock service of version 1, 'vqta'
// unanswered, quantum 1024, MIDI versions up to 7, every other answer 0.
void DaeTestReset();
std::int32_t DaeTestLogCount();
std::int32_t DaeTestLogEntry(std::int32_t index, DaeLogEntry* entry);
std::int32_t DaeTestCallCount(const char* name);
// The engine's transport as its MIDI clients report it.
struct DaeMidiTransport {
  double tempo;
  std::int32_t running;
  std::uint32_t ticksPerQuarter;
  std::int32_t numerator;
  std::int32_t denominator;
  std::int64_t tickPosition;
};

// Gestalt answers: status 0 writes `value` through the answer pointer; a non-zero status
// writes nothing. Removing a selector leaves it unanswered. 'prec' answers a hook that
// answers `value`; 'cmvc' writes `value` pointer-sized.
void DaeTestSetGestalt(std::uint32_t selector, std::int16_t status, std::int32_t value);
void DaeTestRemoveGestalt(std::uint32_t selector);
void DaeTestSetAnswer(const char* name, std::intptr_t value);
void DaeTestSetQuantum(std::int32_t quantum);
void DaeTestSetMidiVersion(std::int32_t maximum);
// Direct MIDI clients the engine accepted and still holds (their client objects, at most
// `maximum` written); the version and client value each was registered with.
std::int32_t DaeTestMidiClients(std::intptr_t* clients, std::int32_t maximum);
std::int32_t DaeTestMidiClientVersion(std::intptr_t client);
std::intptr_t DaeTestMidiClientValue(std::intptr_t client);
// A node of a client: direct (1) or buffered (0), channel slot 0..15 or -1 for the
// all-channel node; -1 when none is registered there.
std::int32_t DaeTestMidiNode(std::intptr_t client, std::int32_t direct, std::int32_t channel, DaeMidiNode* node);
// Client operations called below the client version they need.
std::int32_t DaeTestMidiMisuse();
// Calls the delivery callback the client's direct nodes registered, with the client's
// record; -1 when there is none.
std::int32_t DaeTestMidiDeliver(std::intptr_t client, std::int32_t mode, const void* message, std::int32_t channelSlot);
// A client's named input node (output 0) or output node (output 1): its name, flags,
// channel mask in `first` and event capacity in `second`; -1 when none is registered.
std::int32_t DaeTestMidiNamedNode(std::intptr_t client, std::int32_t output, DaeMidiNode* node);
// Puts `count` events (node records) in the client's input node for the next block; -1
// without an input node or for more events than the node holds.
std::int32_t DaeTestMidiFillInput(std::intptr_t client, const std::uint8_t* records, std::int32_t count);
// The events the client's output node holds (at most `maximum` records copied); -1 without
// an output node.
std::int32_t DaeTestMidiOutputEvents(std::intptr_t client, std::uint8_t* records, std::int32_t maximum);
// The transport every client reports for the next blocks.
void DaeTestMidiSetTransport(const DaeMidiTransport* transport);
// Lock service ('pisi'): its version and whether create hands out a handle.
void DaeTestSetLockVersion(std::int32_t version);
void DaeTestSetLockCreateFails(std::int32_t fails);
std::int32_t DaeTestLockDepth();
std::int32_t DaeTestLockHandles();
std::int32_t DaeTestLockMisuse();
// Copies that handed over their open and close procedures, in registration order.
std::int32_t DaeTestRegisteredCopies();
// Forgets every registered copy: the test that loaded them is over.
void DaeTestForgetCopies();
std::int32_t DaeTestOpenCopy(std::int32_t copy);
std::int32_t DaeTestCloseCopy(std::int32_t copy);

// Message server. The named entry (FicNewServer, FicNewObject, FicSDSReserveName) succeeds
// `successes` more times, then fails; a negative count lets it succeed again.
void DaeTestFailAfter(const char* name, std::int32_t successes);
std::int32_t DaeTestLiveObjects();
// Names: how many are reserved, frees of names never reserved, and a name's full path
// ("parent/child"); -1 for an unknown id.
std::int32_t DaeTestNameCount();
std::int32_t DaeTestNameMisuse();
std::int32_t DaeTestNamePath(std::intptr_t id, char* path, std::int32_t size);
// Listeners in creation order, and one setting of one.
std::int32_t DaeTestListeners(std::intptr_t* listeners, std::int32_t maximum);
std::intptr_t DaeTestListenerSetting(std::intptr_t listener, std::int32_t setting);
// Records handed to FicSDSDispatchToken, each as long as its length word says (at most 64).
std::int32_t DaeTestDispatchedCount();
std::int32_t DaeTestDispatched(std::int32_t index, std::uint8_t* record, std::int32_t size);
// Queues an inbound record (at most 64 bytes) on the message object of the listener whose
// name, type and subtype match its destination, type and class, with that listener's task
// value; -1 when none matches.
std::int32_t DaeTestPostRecord(const std::uint8_t* record, std::int32_t size);
std::int32_t DaeTestTokensQueued();
// Tokens handed out and not yet given back.
std::int32_t DaeTestTokensOutstanding();
// Echo mode (DaeEchoMode); setting it drops pending applies.
void DaeTestSetEchoMode(std::int32_t mode);
// Takes the oldest pending apply: 1 with its name id and value, 0 when none is pending.
std::int32_t DaeTestTakeEcho(std::intptr_t* nameID, std::int32_t* value);
// The platform clock moves this many milliseconds for every token handed out (0 by
// default), so that the drain's time budget shows on the virtual clock.
void DaeTestSetClockStepPerToken(std::uint32_t milliseconds);

// Marks the calling thread as the host's render thread (non-zero) or clears the mark;
// lock service calls made on it are counted.
void DaeTestSetRenderThread(std::int32_t isRenderThread);
std::int32_t DaeTestLockCallsOnRenderThread();
}
