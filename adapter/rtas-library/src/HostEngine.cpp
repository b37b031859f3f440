#include "HostEngine.h"

#include "host_abi.h"
#include "win/module.h"

namespace {

constexpr char kEngineName[] = "DAE.dll";
constexpr std::int32_t kDefaultQuantum = 32;

template <class Proc>
Proc EngineEntry(const char* name) {
  win::HMODULE engine = win::GetModuleHandle(kEngineName);
  if (!engine) return nullptr;
  return reinterpret_cast<Proc>(win::GetProcAddress(engine, name));
}

std::intptr_t Call(const char* name) {
  auto proc = EngineEntry<engine_abi::Proc0>(name);
  return proc ? proc() : 0;
}
std::intptr_t Call(const char* name, std::intptr_t a) {
  auto proc = EngineEntry<engine_abi::Proc1>(name);
  return proc ? proc(a) : 0;
}
std::intptr_t Call(const char* name, std::intptr_t a, std::intptr_t b) {
  auto proc = EngineEntry<engine_abi::Proc2>(name);
  return proc ? proc(a, b) : 0;
}
std::intptr_t Call(const char* name, std::intptr_t a, std::intptr_t b, std::intptr_t c) {
  auto proc = EngineEntry<engine_abi::Proc3>(name);
  return proc ? proc(a, b, c) : 0;
}
std::intptr_t Call(const char* name, std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d) {
  auto proc = EngineEntry<engine_abi::Proc4>(name);
  return proc ? proc(a, b, c, d) : 0;
}

std::intptr_t Word(const void* pointer) { return reinterpret_cast<std::intptr_t>(pointer); }
std::int32_t Status(std::intptr_t result) { return static_cast<std::int32_t>(result); }

}  // namespace

std::int32_t FicGestalt(std::uint32_t selector, void* answer) {
  auto proc = EngineEntry<engine_abi::FicGestaltProc>("FicGestalt");
  return proc ? proc(selector, answer) : 0;
}

std::int32_t FicSDSSetListenerName(std::intptr_t listener, std::intptr_t parentName, std::intptr_t name) {
  return Status(Call("FicSDSSetListenerName", listener, parentName, name));
}
std::int32_t FicSDSSetListenerType(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerType", listener, value));
}
std::int32_t FicSDSSetListenerSubType(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerSubType", listener, value));
}
std::int32_t FicSDSSetListenerProtocol(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerProtocol", listener, value));
}
std::int32_t FicSDSSetListenerManufacturer(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerManufacturer", listener, value));
}
std::int32_t FicSDSSetListenerGoal(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerGoal", listener, value));
}
std::int32_t FicSDSSetListenerCriticalFlag(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerCriticalFlag", listener, value));
}
std::int32_t FicSDSSetListenerLatestFlag(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerLatestFlag", listener, value));
}
std::int32_t FicSDSSetListenerTask(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerTask", listener, value));
}
std::int32_t FicSDSSetListenerTaskVal(std::intptr_t listener, std::intptr_t value) {
  return Status(Call("FicSDSSetListenerTaskVal", listener, value));
}

std::int32_t FicSDSDispatchToken(const void* record) { return Status(Call("FicSDSDispatchToken", Word(record))); }

std::int32_t FicSDSGetTokenAndTaskVal(std::intptr_t object, std::intptr_t* token, std::intptr_t* taskValue,
                                      std::intptr_t* spare) {
  return Status(Call("FicSDSGetTokenAndTaskVal", object, Word(token), Word(taskValue), Word(spare)));
}

std::int32_t FicSDSDoneWithToken(std::intptr_t token) { return Status(Call("FicSDSDoneWithToken", token)); }

std::int32_t FicPersonalityDoIdle() { return Status(Call("FicPersonalityDoIdle")); }

std::intptr_t FicNewServer() { return Call("FicNewServer"); }

std::int32_t FicIsAlive() { return Status(Call("FicIsAlive")); }

std::intptr_t FicFindStandardType(std::intptr_t server, std::intptr_t standardType) {
  return Call("FicFindStandardType", server, standardType);
}

std::intptr_t FicNewObject(std::intptr_t server, std::intptr_t type) { return Call("FicNewObject", server, type); }

std::int32_t FicDelete(std::intptr_t object) { return Status(Call("FicDelete", object)); }

std::int32_t FicPrepareForConnections(std::intptr_t zero, std::intptr_t value) {
  return Status(Call("FicPrepareForConnections", zero, value));
}

std::int32_t FicPrepareForConnectionsStatus(std::intptr_t zero) {
  return Status(Call("FicPrepareForConnectionsStatus", zero));
}

std::int32_t FicCreatePlugInSpec(std::intptr_t manufacturer, std::intptr_t product, std::intptr_t type, void* spec) {
  return Status(Call("FicCreatePlugInSpec", manufacturer, product, type, Word(spec)));
}

std::int32_t FicSDSReserveName(std::intptr_t parent, const char* name, std::intptr_t* id) {
  return Status(Call("FicSDSReserveName", parent, Word(name), Word(id)));
}

std::int32_t FicSDSFreeName(std::intptr_t id, const char* name) {
  return Status(Call("FicSDSFreeName", id, Word(name)));
}

std::int32_t FicReactivateTalker(std::intptr_t reference, std::int16_t index) {
  return Status(Call("FicReactivateTalker", reference, index));
}
std::int32_t FicDeactivateTalker(std::intptr_t reference, std::int16_t index) {
  return Status(Call("FicDeactivateTalker", reference, index));
}
std::int32_t FicReactivateListener(std::intptr_t reference, std::int16_t index) {
  return Status(Call("FicReactivateListener", reference, index));
}
std::int32_t FicDeactivateListener(std::intptr_t reference, std::int16_t index) {
  return Status(Call("FicDeactivateListener", reference, index));
}

std::int32_t FicRegisterDirectMIDIClient(std::intptr_t version, void* client, void* spec, void* clientRecord) {
  return Status(Call("_FicRegisterDirectMIDIClient@16", version, Word(client), Word(spec), Word(clientRecord)));
}

std::int32_t FicUnRegisterDirectMIDIClient(std::intptr_t reference) {
  return Status(Call("_FicUnRegisterDirectMIDIClient@4", reference));
}

std::int32_t FicGetMaximumRTASQuantum() {
  std::int32_t variable = 0;
  FicGestalt(FourCC("vqta"), &variable);
  if (variable == 0) return kDefaultQuantum;
  // Looked up in the engine already loaded: loading it here would search for a library.
  std::intptr_t quantum = Call("_FicGetMaximumRTASQuantum@0");
  return quantum <= 0 ? kDefaultQuantum : static_cast<std::int32_t>(quantum);
}
