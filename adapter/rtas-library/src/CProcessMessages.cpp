// The process's registration on the host's message server: its instance name, a name and
// three listeners per control.
#include <string>

#include "CProcess.h"
#include "CProcessControlArrays.h"
#include "HostEngine.h"
#include "HostMessageServer.h"
#include "host_abi.h"

namespace {

constexpr std::intptr_t kListenerObjectType = 56;

// Returns 0 when the object cannot be created. Otherwise the caller owns the listener, and
// DeleteControlListeners later passes it to FicDelete.
std::intptr_t NewListener(std::intptr_t server, std::intptr_t nameID, std::uint32_t type, std::uint32_t subtype,
                          const CProcess::TaskValue* taskValue, std::intptr_t messageObject) {
  std::intptr_t listener = FicNewObject(server, FicFindStandardType(server, kListenerObjectType));
  if (!listener) return 0;
  FicSDSSetListenerName(listener, nameID, 0);
  FicSDSSetListenerType(listener, type);
  FicSDSSetListenerSubType(listener, subtype);
  FicSDSSetListenerGoal(listener, 0);
  FicSDSSetListenerCriticalFlag(listener, 0);
  FicSDSSetListenerLatestFlag(listener, 1);
  // Just the address is handed over, so the TaskValue must stay in place for as long as the
  // listener exists.
  FicSDSSetListenerTaskVal(listener, reinterpret_cast<std::intptr_t>(taskValue));
  FicSDSSetListenerTask(listener, messageObject);
  FicSDSSetListenerProtocol(listener, FourCC("Ctrl"));
  FicSDSSetListenerManufacturer(listener, FourCC("DGDN"));
  return listener;
}

}  // namespace

// With a base name of "Gain" and a count of 3 this reserves "Gain/Inst3" under parent. A failed
// reservation leaves m_instanceNameID at 0.
std::int32_t CProcess::ReserveInstanceName(std::intptr_t parent) {
  if (!GetMessageObject()) return 0;
  if (m_instanceNameID) {
    // Control names go first: they are freed through the instance name's ID, which
    // FreeInstanceName clears.
    FreeControlNames();
    FreeInstanceName();
  }
  if (!GetMessageServer()) return 0;
  std::uint8_t base[256] = {0};
  GetBaseName(base);
  // The first byte holds the length, so the characters start at base + 1.
  std::string name(reinterpret_cast<const char*>(base + 1), base[0]);
  name += "/Inst" + std::to_string(GetCreatedProcessCount());
  std::intptr_t id = 0;
  auto result = static_cast<std::int16_t>(FicSDSReserveName(parent, name.c_str(), &id));
  if (result == 0) m_instanceNameID = id;
  return result;
}

// Needs the instance name's ID as parent. It stops at the first failure; names reserved so far
// keep their IDs, so FreeControlNames can release them.
std::int32_t CProcess::ReserveControlNames() {
  if (!GetMessageObject() || !GetMessageServer() || !m_arrays) return 0;
  for (std::int32_t control = 1; HasControlEntry(control); ++control) {
    char name[256] = {0};
    GetControlListenerName(control, name);
    std::intptr_t id = 0;
    auto result = static_cast<std::int16_t>(FicSDSReserveName(m_instanceNameID, name, &id));
    if (result != 0) return result;
    m_arrays->nameIDs[control] = id;
  }
  return 0;
}

// Runs after ReserveControlNames, whose IDs it uses. Slots are overwritten without being freed, so
// DeleteControlListeners must come before a repeat call. On failure, listeners already made stay
// in their slots for it.
std::int32_t CProcess::CreateControlListeners() {
  std::intptr_t server = GetMessageServer();
  if (!server || !m_arrays) return 0;
  std::intptr_t messageObject = GetMessageObject();
  for (std::int32_t control = 1; HasControlEntry(control); ++control) {
    TaskValue* taskValue = &m_arrays->taskValues[control];
    *taskValue = TaskValue{this, control};
    std::intptr_t nameID = m_arrays->nameIDs[control];
    struct Kind {
      std::intptr_t* slot;
      std::uint32_t type;
      std::uint32_t subtype;
    };
    const Kind kinds[] = {{&m_arrays->valueListeners[control], FourCC("CURV"), FourCC("CAVL")},
                          {&m_arrays->queryListeners[control], FourCC("GETV"), FourCC("CAVL")},
                          {&m_arrays->setListeners[control], FourCC("SETV"), FourCC("CHIL")}};
    for (const Kind& kind : kinds) {
      *kind.slot = NewListener(server, nameID, kind.type, kind.subtype, taskValue, messageObject);
      if (!*kind.slot) return host_error::kNullObject;
    }
  }
  return 0;
}

std::int32_t CProcess::FreeInstanceName() {
  if (!GetMessageObject() || !GetMessageServer() || !m_instanceNameID) return 0;
  // A null name frees the ID itself, whereas FreeControlNames passes the parent's ID and a child's
  // name.
  auto result = static_cast<std::int16_t>(FicSDSFreeName(m_instanceNameID, nullptr));
  m_instanceNameID = 0;
  return result;
}

std::int32_t CProcess::FreeControlNames() {
  if (!GetMessageObject() || !GetMessageServer() || !m_instanceNameID || !m_arrays) return 0;
  std::int32_t result = 0;
  for (std::int32_t control = 1; HasControlEntry(control); ++control) {
    if (!m_arrays->nameIDs[control]) continue;
    char name[256] = {0};
    // The name is built afresh, so it must come out the same as when ReserveControlNames used it.
    GetControlListenerName(control, name);
    result = static_cast<std::int16_t>(FicSDSFreeName(m_instanceNameID, name));
    m_arrays->nameIDs[control] = 0;
  }
  return result;
}

std::int32_t CProcess::DeleteControlListeners() {
  if (!GetMessageObject() || !m_arrays) return 0;
  // Goes by the array size instead of HasControlEntry and needs no message server. Clearing each
  // slot makes a second call do nothing.
  for (std::size_t control = 1; control < m_arrays->count; ++control) {
    for (std::intptr_t* slot :
         {&m_arrays->valueListeners[control], &m_arrays->queryListeners[control], &m_arrays->setListeners[control]}) {
      if (*slot) FicDelete(*slot);
      *slot = 0;
    }
  }
  return 0;
}
