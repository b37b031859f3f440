/*
 * Ties a process to a DSP object and takes it off again, keeping the process's type and the host
 * engine informed. Attaching records the object and then, where the engine offers its connection
 * service, runs checks inside a connection preparation; detaching runs its checks the same way and
 * then forgets the object. Connection calls go to the recorded object and do nothing while there
 * is none. Exceptions inside attaching and detaching come back as result codes. A separate record
 * collects a process's identity, formats and side input for the connection service.
 */
#include "CDSPProcess.h"

#include "CDAEError.h"
#include "CDSPProcessType.h"
#include "CProcessGroupInterface.h"
#include "CProcessType.h"
#include "ErrorChecks.h"
#include "HostEngine.h"
#include "SPIFicConnectionsAPI.h"

namespace {

// The host maker's code and its mixer's product code.
constexpr std::uint32_t kVelm = FourCC("Velm");
constexpr std::uint32_t kMixer = FourCC("Mixr");
constexpr std::int32_t kMixerMarker = static_cast<std::int32_t>(0x87654321u);

// Whether the engine offers its connection service, which attaching and detaching prepare.
bool EngineOffersConnections() {
  std::intptr_t service = 0;
  return FicGestalt(FourCC("cmvc"), &service) == 0 && service != 0;
}

// Prepares the engine's connections unless a preparation is already running; true when
// this call started one. A failing preparation is thrown.
bool PrepareConnections() {
  // A status other than 0 means a preparation is already running, and it is left to whoever
  // started it. A caller that gets true owes the matching FicPrepareForConnections(0, 0).
  if (FicPrepareForConnectionsStatus(0) != 0) return false;
  ThrowIfError(static_cast<std::int16_t>(FicPrepareForConnections(0, 1)));
  return true;
}

// Rethrows the exception being handled to sort it by type, so it may run only inside a catch
// block; elsewhere the bare throw would end the program.
std::int32_t CodeOfCurrentException() {
  try {
    throw;
  } catch (const CDAEError& error) {
    return error.GetCode();
  } catch (...) {
    return host_error::kGeneric;
  }
}

}  // namespace

CDSPProcess::CDSPProcess() = default;

CDSPProcess::~CDSPProcess() = default;

std::int32_t CDSPProcess::QueryInterface(const DOA::GUID& id, void** out) {
  return GetOuterUnknown()->QueryInterface(id, out);
}
std::uint32_t CDSPProcess::AddRef() { return GetOuterUnknown()->AddRef(); }
std::uint32_t CDSPProcess::Release() { return GetOuterUnknown()->Release(); }

std::int32_t CDSPProcess::NondelegatingQueryInterface(const DOA::GUID& id, void** out) {
  if (out && (DOA::IsEqualID(id, IID_IProcess) || DOA::IsEqualID(id, IID_IProcess2)))
    return GetInterface(static_cast<IProcess2*>(this), out);
  return DOA::CUnknown::NondelegatingQueryInterface(id, out);
}

void CDSPProcess::SetDSP(std::int32_t number, IDSPObject* object) {
  m_dspNumber = number;
  m_dspObject = object;
}

// The type is told while the old object is still recorded, so AttachmentChanged can still read it
// from the process. ForgetDSP clears the object first; there the type sees a process without one.
void CDSPProcess::ClearAttachment() {
  SetProcessFlags(0);
  SetProcessAttributes(0);
  if (m_dspType) m_dspType->AttachmentChanged(this);
  SetDSP(0, nullptr);
}

void CDSPProcess::ForgetDSP() {
  SetDSP(0, nullptr);
  SetProcessFlags(0);
  SetProcessAttributes(0);
  if (m_dspType) m_dspType->AttachmentChanged(this);
}

// From `recorded` on, a failure has an attachment to undo; `prepared` says whether this call still
// owes the end of a preparation. When Check4 or Check3 fails, the attachment is cleared on the
// spot, which empties m_dspObject, so the catch block does not clear it a second time.
std::int32_t CDSPProcess::AttachDSP(IDSPObject* object) {
  bool prepared = false;
  bool recorded = false;
  try {
    ThrowIfNull(object);
    std::int32_t number = object->GetDSPNumber();
    std::int32_t flags = object->GetFlags();
    SetProcessFlags(flags);
    SetProcessAttributes(number);
    if (m_dspType) m_dspType->AttachmentChanged(this);
    SetDSP(number, object);
    recorded = true;
    if (EngineOffersConnections()) {
      prepared = PrepareConnections();
      if (std::int32_t error = Check4(); error != 0) {
        ClearAttachment();
        throw CDAEError(error);
      }
      if (std::int32_t error = Check3(); error != 0) {
        Check2();
        ClearAttachment();
        throw CDAEError(error);
      }
      if (prepared) {
        // Reset before the call, so that a failing end is thrown without the catch block ending
        // the preparation again.
        prepared = false;
        ThrowIfError(static_cast<std::int16_t>(FicPrepareForConnections(0, 0)));
      }
    }
    m_attached = 1;
    return 0;
  } catch (...) {
    if (prepared) FicPrepareForConnections(0, 0);
    // A failed preparation leaves no half attachment behind either.
    if (recorded && m_dspObject) ClearAttachment();
    return CodeOfCurrentException();
  }
}

std::int32_t CDSPProcess::DetachDSP() {
  bool prepared = false;
  try {
    std::int32_t result = 0;
    if (EngineOffersConnections()) {
      if (FicPrepareForConnectionsStatus(0) == 0) {
        // A failed start does not stop the detaching: its code is kept and returned once the
        // object is forgotten.
        result = static_cast<std::int16_t>(FicPrepareForConnections(0, 1));
        prepared = true;
      }
      // A failing check is thrown before m_attached is cleared, so an attached process keeps its
      // object.
      ThrowIfError(Check1());
      ThrowIfError(Check2());
    }
    m_attached = 0;
    if (prepared) {
      prepared = false;
      ThrowIfError(static_cast<std::int16_t>(FicPrepareForConnections(0, 0)));
    }
    ForgetDSP();
    return result;
  } catch (...) {
    if (prepared) FicPrepareForConnections(0, 0);
    // Once detached, a failure to end the preparation must not leave the object behind.
    if (!m_attached && m_dspObject) ForgetDSP();
    return CodeOfCurrentException();
  }
}

std::int32_t CDSPProcess::TypeQueryA(std::int32_t value) {
  try {
    return m_dspType ? m_dspType->ProcessQueryA(value) : 0;
  } catch (...) {
    return 0;
  }
}

std::int32_t CDSPProcess::TypeQueryB() {
  try {
    return m_dspType ? m_dspType->ProcessQueryB() : 0;
  } catch (...) {
    return 0;
  }
}

std::int32_t CDSPProcess::SetDSPId(std::int32_t id) {
  m_dspID = id;
  return 0;
}

std::int16_t CDSPProcess::CallPreconditionHook() {
  HostPreconditionProc hook = nullptr;
  std::int32_t status = FicGestalt(FourCC("prec"), &hook);
  if (status != 0 || !hook) return 0;
  return hook(status);
}

// Without a DSP object this succeeds and does nothing. The object takes 16-bit numbers, so input
// and connection arrive unchanged only if they fit in that range.
std::int32_t CDSPProcess::ConnectInput(std::int32_t input, std::intptr_t connection) {
  if (m_dspObject)
    m_dspObject->ConnectInput(GetTypeIndex(), m_dspSlot, static_cast<std::int16_t>(input),
                              static_cast<std::int16_t>(connection));
  return 0;
}

std::int32_t CDSPProcess::ConnectOutput(std::int32_t output, std::intptr_t connection) {
  if (m_dspObject)
    m_dspObject->ConnectOutput(GetTypeIndex(), m_dspSlot, static_cast<std::int16_t>(output),
                               static_cast<std::int16_t>(connection));
  return 0;
}

std::int32_t CDSPProcess::DisconnectInput(std::int32_t input) {
  if (m_dspObject) m_dspObject->DisconnectInput(GetTypeIndex(), m_dspSlot, static_cast<std::int16_t>(input));
  return 0;
}

std::int32_t CDSPProcess::DisconnectOutput(std::int32_t output) {
  if (m_dspObject) m_dspObject->DisconnectOutput(GetTypeIndex(), m_dspSlot, static_cast<std::int16_t>(output));
  return 0;
}

std::int32_t CDSPProcess::Uninitialize() {
  m_dspObject = nullptr;
  return CProcess::Uninitialize();
}

void CDSPProcess::Destroy() { NondelegatingRelease(); }

SConversantInfoFromCDSPProcess::SConversantInfoFromCDSPProcess(CDSPProcess* dspProcess)
    : connectionsService(GetConnectionsAPI()), process(dspProcess) {
  CProcessType* type = process->GetProcessType();
  CProcessGroupInterface* group = type ? type->GetGroup() : nullptr;
  ThrowIfNull(group);
  ThrowIfError(group->GetTypeIDs(process->GetTypeIndex(), &spec.manufacturerID, &spec.productID, &spec.typeID));
  // The marker is there just for the FicCreatePlugInSpec call; the process index replaces it right
  // after.
  if (spec.manufacturerID == kVelm && spec.productID == kMixer) spec.processValue = kMixerMarker;
  FicCreatePlugInSpec(spec.manufacturerID, spec.productID, spec.typeID, &spec);
  spec.processValue = process->GetProcessIndex();
  inputStemFormat = static_cast<std::int16_t>(process->GetInputStemFormat());
  inputChannelCount = process->GetInputChannelCount();
  outputStemFormat = static_cast<std::int16_t>(process->GetOutputStemFormat());
  outputChannelCount = process->GetOutputChannelCount();
  // The query's status is not looked at, so the 0 set here stands if nothing is written. An answer
  // of 2 gives hasSideInput 1 and sideInputValue 2; 0 or -1 gives 0 for both.
  std::int32_t sideInput = 0;
  group->GetTypeGestalt(spec.typeID, 5, &sideInput);
  hasSideInput = sideInput > 0 ? 1 : 0;
  sideInputValue = sideInput > 0 ? sideInput : 0;
}

bool SConversantInfoFromCDSPProcess::IsInputConnected(std::int32_t input) {
  std::uint8_t connected = 0;
  process->IsInputConnected(input, &connected);
  return connected != 0;
}
