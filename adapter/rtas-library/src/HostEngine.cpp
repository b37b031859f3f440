/*
 * Binds the entry points of an engine already loaded in the process and forwards the library's
 * calls to them. BindHostEngine takes its own reference on the module and fills a table of atomic
 * pointers. Each wrapper picks its slot by Entry, passes its arguments on, mostly as machine
 * words, and most narrow the result to 32 bits. While a slot is empty its call gives 0, so
 * wrappers can be called before binding. UnbindHostEngine empties the table before it gives the
 * reference back, and runs at unload too.
 */
#include "HostEngine.h"

#include <atomic>

#include "LibraryUtilities.h"
#include "host_abi.h"
#include "win/module.h"

namespace {

constexpr char kEngineName[] = "DAE.dll";
constexpr std::int32_t kDefaultQuantum = 32;

// Every entry point the wrappers call, resolved together when the engine is bound.
enum Entry : std::size_t {
  // The order must match kEngineEntryNames line by line, since the same index reads both. A name
  // added at a different place in one list would send wrappers to the wrong functions.
  // kEngineEntryCount stays last, because it sizes both tables.
  kFicGestalt,
  kFicSDSSetListenerName,
  kFicSDSSetListenerType,
  kFicSDSSetListenerSubType,
  kFicSDSSetListenerProtocol,
  kFicSDSSetListenerManufacturer,
  kFicSDSSetListenerGoal,
  kFicSDSSetListenerCriticalFlag,
  kFicSDSSetListenerLatestFlag,
  kFicSDSSetListenerTask,
  kFicSDSSetListenerTaskVal,
  kFicSDSDispatchToken,
  kFicSDSGetTokenAndTaskVal,
  kFicSDSDoneWithToken,
  kFicPersonalityDoIdle,
  kFicNewServer,
  kFicIsAlive,
  kFicFindStandardType,
  kFicNewObject,
  kFicDelete,
  kFicPrepareForConnections,
  kFicPrepareForConnectionsStatus,
  kFicCreatePlugInSpec,
  kFicSDSReserveName,
  kFicSDSFreeName,
  kFicReactivateTalker,
  kFicDeactivateTalker,
  kFicReactivateListener,
  kFicDeactivateListener,
  kFicRegisterDirectMIDIClient,
  kFicUnRegisterDirectMIDIClient,
  kFicGetMaximumRTASQuantum,
  kEngineEntryCount
};

// The last three names carry the argument bytes after the '@', so four 4-byte arguments give
// "@16". The array size comes from the enum, so the compiler does not notice a name left out here.
constexpr const char* kEngineEntryNames[kEngineEntryCount] = {
    "FicGestalt",
    "FicSDSSetListenerName",
    "FicSDSSetListenerType",
    "FicSDSSetListenerSubType",
    "FicSDSSetListenerProtocol",
    "FicSDSSetListenerManufacturer",
    "FicSDSSetListenerGoal",
    "FicSDSSetListenerCriticalFlag",
    "FicSDSSetListenerLatestFlag",
    "FicSDSSetListenerTask",
    "FicSDSSetListenerTaskVal",
    "FicSDSDispatchToken",
    "FicSDSGetTokenAndTaskVal",
    "FicSDSDoneWithToken",
    "FicPersonalityDoIdle",
    "FicNewServer",
    "FicIsAlive",
    "FicFindStandardType",
    "FicNewObject",
    "FicDelete",
    "FicPrepareForConnections",
    "FicPrepareForConnectionsStatus",
    "FicCreatePlugInSpec",
    "FicSDSReserveName",
    "FicSDSFreeName",
    "FicReactivateTalker",
    "FicDeactivateTalker",
    "FicReactivateListener",
    "FicDeactivateListener",
    "_FicRegisterDirectMIDIClient@16",
    "_FicUnRegisterDirectMIDIClient@4",
    "_FicGetMaximumRTASQuantum@0",
};

// Written on the main thread when the engine is bound or released; any thread reads them.
std::atomic<win::FARPROC> g_engineEntries[kEngineEntryCount] = {};
// Our own reference on the engine, so that the entry points cannot go while they are bound.
win::HMODULE g_engine = nullptr;

// The cast checks nothing: Proc has to match the engine function's real signature. The acquire
// load pairs with the release stores made while binding and unbinding.
template <class Proc>
Proc EngineEntry(Entry entry) {
  return reinterpret_cast<Proc>(g_engineEntries[entry].load(std::memory_order_acquire));
}

// The Call overloads differ in the number of words they pass. Each loads its slot once, so the
// pointer tested is the pointer called even if another thread stores to the slot in between. An
// empty slot gives 0, which a caller cannot tell from a zero answer of the engine.
std::intptr_t Call(Entry entry) {
  auto proc = EngineEntry<engine_abi::Proc0>(entry);
  return proc ? proc() : 0;
}
std::intptr_t Call(Entry entry, std::intptr_t a) {
  auto proc = EngineEntry<engine_abi::Proc1>(entry);
  return proc ? proc(a) : 0;
}
std::intptr_t Call(Entry entry, std::intptr_t a, std::intptr_t b) {
  auto proc = EngineEntry<engine_abi::Proc2>(entry);
  return proc ? proc(a, b) : 0;
}
std::intptr_t Call(Entry entry, std::intptr_t a, std::intptr_t b, std::intptr_t c) {
  auto proc = EngineEntry<engine_abi::Proc3>(entry);
  return proc ? proc(a, b, c) : 0;
}
std::intptr_t Call(Entry entry, std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d) {
  auto proc = EngineEntry<engine_abi::Proc4>(entry);
  return proc ? proc(a, b, c, d) : 0;
}

std::intptr_t Word(const void* pointer) { return reinterpret_cast<std::intptr_t>(pointer); }
// Keeps the low 32 bits, which is enough for a status. Wrappers that return object references,
// such as FicNewServer and FicNewObject, skip it, because a reference may need the full word.
std::int32_t Status(std::intptr_t result) { return static_cast<std::int32_t>(result); }

}  // namespace

bool BindHostEngine() {
  // Bindings are not counted: after several successful calls a single UnbindHostEngine releases
  // the engine.
  if (g_engine) return true;
  // Finds the engine only if the process has loaded it already, and adds no reference of its own.
  // The LoadLibrary call below takes the reference that keeps the module in place.
  win::HMODULE engine = win::GetModuleHandle(kEngineName);
  if (!engine) return false;
  // The engine's own file: a reference that searches for nothing.
  char path[win::MAX_PATH];
  const win::DWORD length = win::GetModuleFileName(engine, path, sizeof path);
  // Zero is a failed query, and a length that fills the buffer means a cut path, which could name
  // some other file.
  if (length == 0 || length >= sizeof path) return false;
  g_engine = win::LoadLibrary(path);
  if (!g_engine) return false;
  for (std::size_t i = 0; i < kEngineEntryCount; ++i)
    g_engineEntries[i].store(win::GetProcAddress(g_engine, kEngineEntryNames[i]), std::memory_order_release);
  // Success means that the engine is held, not that every name was found. A name it does not
  // export leaves a null slot, and the wrapper of that slot goes on giving 0.
  return true;
}

void UnbindHostEngine() {
  if (!g_engine) return;
  // The slots are emptied before the module is released, so a later wrapper call finds null and
  // not an address in a module that may be gone.
  for (auto& entry : g_engineEntries) entry.store(nullptr, std::memory_order_release);
  // The service object lives in the engine: it is asked anew of the next binding.
  ResetHostServiceObject();
  win::FreeLibrary(g_engine);
  g_engine = nullptr;
}

bool IsHostEngineBound() { return g_engine != nullptr; }

namespace {

// A module unloaded while bound (its group never deleted) lets go of the engine too.
struct ReleaseEngineAtUnload {
  // After an explicit unbind g_engine is null and this does nothing.
  ~ReleaseEngineAtUnload() { UnbindHostEngine(); }
} releaseEngineAtUnload;

}  // namespace

// Uses its own function type, because the selector is a 32-bit value and not a word. With no
// engine bound it returns 0 and leaves the answer untouched, so callers must preset the answer and
// test it as well as the status. FicGetMaximumRTASQuantum and GetHostServiceObject both do so.
std::int32_t FicGestalt(std::uint32_t selector, void* answer) {
  auto proc = EngineEntry<engine_abi::FicGestaltProc>(kFicGestalt);
  return proc ? proc(selector, answer) : 0;
}

// The listener setters take numbers and addresses alike as words and pass them on unchanged, so a
// caller with a pointer has to convert it first.
std::int32_t FicSDSSetListenerName(std::intptr_t listener, std::intptr_t parentName, std::intptr_t name) {
  return Status(Call(kFicSDSSetListenerName, listener, parentName, name));
}
std::int32_t FicSDSSetListenerType(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerType, listener, value));
}
std::int32_t FicSDSSetListenerSubType(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerSubType, listener, value));
}
std::int32_t FicSDSSetListenerProtocol(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerProtocol, listener, value));
}
std::int32_t FicSDSSetListenerManufacturer(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerManufacturer, listener, value));
}
std::int32_t FicSDSSetListenerGoal(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerGoal, listener, value));
}
std::int32_t FicSDSSetListenerCriticalFlag(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerCriticalFlag, listener, value));
}
std::int32_t FicSDSSetListenerLatestFlag(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerLatestFlag, listener, value));
}
std::int32_t FicSDSSetListenerTask(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerTask, listener, value));
}
std::int32_t FicSDSSetListenerTaskVal(std::intptr_t listener, std::intptr_t value) {
  return Status(Call(kFicSDSSetListenerTaskVal, listener, value));
}

std::int32_t FicSDSDispatchToken(const void* record) { return Status(Call(kFicSDSDispatchToken, Word(record))); }

// The three results come back through pointers passed as words. With an empty slot the status is 0
// and none of them is written, so they need a starting value.
std::int32_t FicSDSGetTokenAndTaskVal(std::intptr_t object, std::intptr_t* token, std::intptr_t* taskValue,
                                      std::intptr_t* spare) {
  return Status(Call(kFicSDSGetTokenAndTaskVal, object, Word(token), Word(taskValue), Word(spare)));
}

std::int32_t FicSDSDoneWithToken(std::intptr_t token) { return Status(Call(kFicSDSDoneWithToken, token)); }

std::int32_t FicPersonalityDoIdle() { return Status(Call(kFicPersonalityDoIdle)); }

std::intptr_t FicNewServer() { return Call(kFicNewServer); }

std::int32_t FicIsAlive() { return Status(Call(kFicIsAlive)); }

// The result keeps its full width and is 0 when the entry is not bound, so test it before passing
// it on as a type.
std::intptr_t FicFindStandardType(std::intptr_t server, std::intptr_t standardType) {
  return Call(kFicFindStandardType, server, standardType);
}

std::intptr_t FicNewObject(std::intptr_t server, std::intptr_t type) { return Call(kFicNewObject, server, type); }

std::int32_t FicDelete(std::intptr_t object) { return Status(Call(kFicDelete, object)); }

std::int32_t FicPrepareForConnections(std::intptr_t zero, std::intptr_t value) {
  return Status(Call(kFicPrepareForConnections, zero, value));
}

std::int32_t FicPrepareForConnectionsStatus(std::intptr_t zero) {
  return Status(Call(kFicPrepareForConnectionsStatus, zero));
}

// The spec travels as a bare address; nothing here checks that its layout is the one the engine
// expects.
std::int32_t FicCreatePlugInSpec(std::intptr_t manufacturer, std::intptr_t product, std::intptr_t type, void* spec) {
  return Status(Call(kFicCreatePlugInSpec, manufacturer, product, type, Word(spec)));
}

// The id is written by the engine, so it stays as the caller left it when the entry is not bound,
// although the status is 0.
std::int32_t FicSDSReserveName(std::intptr_t parent, const char* name, std::intptr_t* id) {
  return Status(Call(kFicSDSReserveName, parent, Word(name), Word(id)));
}

std::int32_t FicSDSFreeName(std::intptr_t id, const char* name) {
  return Status(Call(kFicSDSFreeName, id, Word(name)));
}

// The index is widened with its sign in this and the next three wrappers, so -1 reaches the engine
// as a whole word of -1.
std::int32_t FicReactivateTalker(std::intptr_t reference, std::int16_t index) {
  return Status(Call(kFicReactivateTalker, reference, index));
}
std::int32_t FicDeactivateTalker(std::intptr_t reference, std::int16_t index) {
  return Status(Call(kFicDeactivateTalker, reference, index));
}
std::int32_t FicReactivateListener(std::intptr_t reference, std::int16_t index) {
  return Status(Call(kFicReactivateListener, reference, index));
}
std::int32_t FicDeactivateListener(std::intptr_t reference, std::int16_t index) {
  return Status(Call(kFicDeactivateListener, reference, index));
}

// The four words passed here agree with the "@16" in the exported name; a change to one needs a
// change to the other.
std::int32_t FicRegisterDirectMIDIClient(std::intptr_t version, void* client, void* spec, void* clientRecord) {
  return Status(Call(kFicRegisterDirectMIDIClient, version, Word(client), Word(spec), Word(clientRecord)));
}

std::int32_t FicUnRegisterDirectMIDIClient(std::intptr_t reference) {
  return Status(Call(kFicUnRegisterDirectMIDIClient, reference));
}

std::int32_t FicGetMaximumRTASQuantum() {
  std::int32_t variable = 0;
  // The status is ignored on purpose of the preset: `variable` stays 0 when the engine is not
  // bound or gives no answer, and the default of 32 is returned.
  FicGestalt(FourCC("vqta"), &variable);
  if (variable == 0) return kDefaultQuantum;
  // Bound with the others: loading the engine here would search for a library.
  std::intptr_t quantum = Call(kFicGetMaximumRTASQuantum);
  // A missing entry makes Call give 0, so it ends in the default as well. Negative answers also
  // become 32, while an answer of 64 stays 64.
  return quantum <= 0 ? kDefaultQuantum : static_cast<std::int32_t>(quantum);
}
