#pragma once
// Wrappers of the host engine library "DAE.dll". The entry points are bound once, on the main
// thread, so that a call never reaches the loader: the audio thread may call a wrapper while
// the main thread is inside the loader (a library's start-up), and a lookup would wait for it.
// Without a bound engine, or without the entry point, a wrapper answers 0 and writes nothing.
#include <cstdint>

// Looks the engine up among the loaded modules, takes a reference on it (the entry points
// stay valid until UnbindHostEngine, whatever the host does with its module) and resolves
// every entry point by name. Nothing happens when it is bound already; false while the host
// has no engine loaded. Main thread: the library's load, the group's creation and every
// process's construction call it, so an engine loaded after the library is bound before use.
bool BindHostEngine();
// Forgets the entry points and drops the reference: the group's destruction, the library's
// unload. Main thread, with no process rendering.
void UnbindHostEngine();
bool IsHostEngineBound();

// The engine's 16-bit status, sign-extended. Callers preset the answer: a missing engine
// leaves it alone.
std::int32_t FicGestalt(std::uint32_t selector, void* answer);

std::int32_t FicSDSSetListenerName(std::intptr_t listener, std::intptr_t parentName, std::intptr_t name);
std::int32_t FicSDSSetListenerType(std::intptr_t listener, std::intptr_t value);
std::int32_t FicSDSSetListenerSubType(std::intptr_t listener, std::intptr_t value);
std::int32_t FicSDSSetListenerProtocol(std::intptr_t listener, std::intptr_t value);
std::int32_t FicSDSSetListenerManufacturer(std::intptr_t listener, std::intptr_t value);
std::int32_t FicSDSSetListenerGoal(std::intptr_t listener, std::intptr_t value);
std::int32_t FicSDSSetListenerCriticalFlag(std::intptr_t listener, std::intptr_t value);
std::int32_t FicSDSSetListenerLatestFlag(std::intptr_t listener, std::intptr_t value);
std::int32_t FicSDSSetListenerTask(std::intptr_t listener, std::intptr_t value);
std::int32_t FicSDSSetListenerTaskVal(std::intptr_t listener, std::intptr_t value);

std::int32_t FicSDSDispatchToken(const void* record);
std::int32_t FicSDSGetTokenAndTaskVal(std::intptr_t object, std::intptr_t* token, std::intptr_t* taskValue,
                                      std::intptr_t* spare);
std::int32_t FicSDSDoneWithToken(std::intptr_t token);
std::int32_t FicPersonalityDoIdle();

// Server and object handles are pointer-sized.
std::intptr_t FicNewServer();
std::int32_t FicIsAlive();
std::intptr_t FicFindStandardType(std::intptr_t server, std::intptr_t standardType);
std::intptr_t FicNewObject(std::intptr_t server, std::intptr_t type);
std::int32_t FicDelete(std::intptr_t object);

std::int32_t FicPrepareForConnections(std::intptr_t zero, std::intptr_t value);
std::int32_t FicPrepareForConnectionsStatus(std::intptr_t zero);
std::int32_t FicCreatePlugInSpec(std::intptr_t manufacturer, std::intptr_t product, std::intptr_t type, void* spec);

std::int32_t FicSDSReserveName(std::intptr_t parent, const char* name, std::intptr_t* id);
std::int32_t FicSDSFreeName(std::intptr_t id, const char* name);

std::int32_t FicReactivateTalker(std::intptr_t reference, std::int16_t index);
std::int32_t FicDeactivateTalker(std::intptr_t reference, std::int16_t index);
std::int32_t FicReactivateListener(std::intptr_t reference, std::int16_t index);
std::int32_t FicDeactivateListener(std::intptr_t reference, std::int16_t index);

std::int32_t FicRegisterDirectMIDIClient(std::intptr_t version, void* client, void* spec, void* clientRecord);
std::int32_t FicUnRegisterDirectMIDIClient(std::intptr_t reference);

// The engine's largest render quantum: asked only when gestalt 'vqta' answers non-zero,
// through the bound engine (never loaded for the query); 32 otherwise, and for an answer of
// 0 or less.
std::int32_t FicGetMaximumRTASQuantum();
