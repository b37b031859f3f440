#include "CEffectProcessMIDI.h"

#include "CEffectGroup.h"
#include "CProcessType.h"

namespace {

constexpr std::int32_t kMidiChunkSize = -152;
constexpr std::uint32_t kClientSpecTag = FourCC("XXXX");
const char* const kInstanceEntries[] = {"Instance ID", "Node ID", "OMS Node ID"};

}  // namespace

CEffectProcessMIDI::CEffectProcessMIDI() { RegisterChunk(kMidiChunk, "MIDI Connection Data", kMidiChunkSize); }

// A process deleted without its removal step must not leave the engine a client record that
// is gone. The group may be going too, so only the engine is told.
CEffectProcessMIDI::~CEffectProcessMIDI() {
  if (m_registered) UnregisterMidiNodeClient(reinterpret_cast<std::intptr_t>(m_client.engineClient));
}

CEffectGroupMIDI* CEffectProcessMIDI::MIDIGroup() const {
  CProcessType* type = GetProcessType();
  return dynamic_cast<CEffectGroupMIDI*>(type ? type->GetGroup() : nullptr);
}

void CEffectProcessMIDI::ReleaseInstanceNumber() {
  if (CEffectGroupMIDI* group = MIDIGroup()) group->ReleaseNodeNumber(m_instanceNumber);
}

void CEffectProcessMIDI::FillPlugInSpec(SFicPlugInSpec& spec) {
  GetPlugInSpecCopy(&spec);
  spec.manufacturerID = kClientSpecTag;
}

std::int32_t CEffectProcessMIDI::RegisterMIDI() {
  if (CEffectGroupMIDI* group = MIDIGroup()) group->AllocateNodeNumber(&m_instanceNumber);
  m_client.instanceNumber = m_instanceNumber;
  std::int32_t result = host_error::kMidiRefused;
  for (std::int32_t version = m_highestVersion; version >= 1; --version) {
    result = RegisterMidiClientWithSpec(
        version, this, reinterpret_cast<void*>(static_cast<std::intptr_t>(m_instanceNumber)), &m_client);
    if (result == 0 && m_client.engineClient) {
      m_client.acceptedVersion = version;
      break;
    }
  }
  m_registered = m_client.IsRegistered();
  if (!m_registered) {
    // A number kept by an unregistered process would be handed out twice.
    ReleaseInstanceNumber();
    m_client.engineClient = nullptr;
    if (result == 0) result = host_error::kMidiRefused;
  }
  return result;
}

std::int32_t CEffectProcessMIDI::UnregisterMIDI() {
  const std::int32_t result = UnregisterMidiNodeClient(reinterpret_cast<std::intptr_t>(m_client.engineClient));
  if ((result & 0xFFFF) == 0) {
    m_registered = false;
    m_client.Reset();
  }
  ReleaseInstanceNumber();
  return result;
}

std::int32_t CEffectProcessMIDI::UpdateMIDIState() {
  m_midiState.Clear();
  if (m_registered) m_midiState.AddLong(kInstanceEntries[0], m_instanceNumber);
  return m_midiState.GetChunkSize();
}

std::int32_t CEffectProcessMIDI::PrepareForRemoval() { return m_registered ? UnregisterMIDI() : 0; }

std::int32_t CEffectProcessMIDI::GetChunkSize(std::uint32_t chunkID, std::int32_t* size) {
  if (chunkID != kMidiChunk) return CEffectProcess::GetChunkSize(chunkID, size);
  // Asked afresh every time: registration changes the size.
  m_midiChunkSize = UpdateMIDIState();
  if (size) *size = m_midiChunkSize;
  return 0;
}

std::int32_t CEffectProcessMIDI::GetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) {
  if (chunkID != kMidiChunk) return CEffectProcess::GetChunk(chunkID, chunk);
  if (!chunk) return host_error::kNullArgument;
  const std::int32_t size = UpdateMIDIState();
  // The host's buffer holds the size it was told; a state that grew since is not written.
  if (m_midiChunkSize > 0 && size > m_midiChunkSize) return host_error::kChunkWriteFailed;
  return m_midiState.Write(chunk);
}

std::int32_t CEffectProcessMIDI::SetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) {
  if (chunkID != kMidiChunk) return CEffectProcess::SetChunk(chunkID, chunk);
  if (!chunk) return host_error::kNullArgument;
  m_midiState.Parse(chunk);
  std::int32_t number = 0;
  bool found = false;
  for (const char* entry : kInstanceEntries) {
    if ((found = m_midiState.GetLong(entry, &number))) break;
  }
  // The current number stays taken unless a new one replaces it.
  if (!found || !m_registered) return host_error::kNoMidiInstance;
  ReleaseInstanceNumber();
  m_instanceNumber = number;
  if (CEffectGroupMIDI* group = MIDIGroup()) group->AllocateNodeNumber(&m_instanceNumber);
  m_client.RenameNodes(m_instanceNumber);
  return 0;
}
