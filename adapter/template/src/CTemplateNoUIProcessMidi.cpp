// The effect process's MIDI: the engine's direct-MIDI client, the named nodes that make an
// instrument a MIDI destination of the host, and MIDI to and from the plug-in.
#include <cstdio>
#include <cstring>

#include "CPluginWrapperInterface.h"
#include "CProcessType.h"
#include "CTemplateNoUIProcess.h"
#include "MidiInstanceNumbers.h"
#include "PlaceholderReaders.h"
#include "vst/vst24.h"

namespace {

constexpr std::size_t kNodeNameLength = 63;

// The engine's output buffer, or null when the engine gave the instance none.
std::uint8_t* OutputNodeBuffer(const CTemplateNoUIProcess::MidiClientFields& midi) {
  SMidiEngineClient* client = midi.client;
  if (!client || midi.versionInUse < 7 || !client->outputNodeBuffer) return nullptr;
  return client->outputNodeBuffer(client);
}

}  // namespace

void CTemplateNoUIProcess::SendMidiToPlugin(const std::uint8_t* packet) {
  if (packet && m_wrapper) m_wrapper->QueueMidiEvent(packet[0], packet[1], packet[2], packet[3], 0);
}

void CTemplateNoUIProcess::AcquireMidiClient() {
  std::int32_t version = m_midi.highestVersion;
  for (; version >= 1; --version) {
    RegisterMidiNodeClient(version, this, &m_midi);
    if (m_midi.client) break;
  }
  m_midi.versionInUse = m_midi.client ? version : 1;
}

void CTemplateNoUIProcess::UnregisterMidiClient() {
  if (!m_midi.client) return;
  UnregisterMidiNodeClient(reinterpret_cast<std::intptr_t>(m_midi.client));
  m_midi.client = nullptr;
}

void CTemplateNoUIProcess::RegisterMidiNodes() {
  CProcessType* type = GetProcessType();
  if (!type) return;
  if (!m_midi.client) AcquireMidiClient();
  SMidiEngineClient* client = m_midi.client;
  if (!client || m_midi.versionInUse < 1 || !IsInstrumentType()) return;
  std::uint8_t hostName[256] = {};
  type->GetTypeName(static_cast<std::int32_t>(kNodeNameLength), hostName);
  char name[256] = {};
  Str255ToCStr(hostName, name);
  name[kNodeNameLength] = 0;
  m_midi.instanceNumber = TakeMidiInstanceNumber();
  char nodeName[sizeof name + 32] = {};
  std::snprintf(nodeName, sizeof nodeName, "%s %d", name, m_midi.instanceNumber);
  std::int16_t result = client->registerInputNode
                            ? client->registerInputNode(client, 0, nodeName, m_midi.channelMask, 0)
                            : std::int16_t{-1};
  if (m_midi.versionInUse >= 7) {
    std::snprintf(nodeName, sizeof nodeName, "%s %d (Out)", name, m_midi.instanceNumber);
    result = client->registerOutputNode
                 ? client->registerOutputNode(client, 0, nodeName, static_cast<std::int16_t>(m_midi.channelMask),
                                              kMidiNodeCapacity)
                 : std::int16_t{-1};
  }
  if (result == 0) m_midi.nodesRegistered = true;
}

void CTemplateNoUIProcess::ReleaseMidiNodes() {
  if (!m_midi.nodesRegistered) return;
  SMidiEngineClient* client = m_midi.client;
  if (client && IsInstrumentType()) {
    if (client->releaseNodes) client->releaseNodes(client, 0);
    GiveBackMidiInstanceNumber(m_midi.instanceNumber);
    m_midi.instanceNumber = 0;
  }
  m_midi.nodesRegistered = false;
}

std::int32_t CTemplateNoUIProcess::PrepareForRemoval() {
  // Waits for a block in progress, which may be using the client.
  ProcessingGate::Closed noBlocks(m_renderGate);
  if (m_midi.instanceNumber > 0) ReleaseMidiNodes();
  UnregisterMidiClient();
  return 0;
}

void CTemplateNoUIProcess::BeginMidiOutputBlock() {
  m_midiOutputCount = 0;
  std::uint8_t* buffer = OutputNodeBuffer(m_midi);
  if (buffer) std::memset(buffer, 0, kMidiNodeBufferHeader);
  // Taken also without a node, so that nothing waits for one that never comes.
  m_pendingMidiOutput.TakeAll([&](std::int32_t deltaFrames, const char* bytes) {
    if (buffer) WriteMidiOutput(buffer, deltaFrames, bytes);
  });
}

void CTemplateNoUIProcess::WriteMidiOutput(std::uint8_t* buffer, std::int32_t deltaFrames, const char* bytes) {
  if (m_midiOutputCount >= kMidiNodeCapacity) {
    m_midiOutputDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::uint8_t* record =
      buffer + kMidiNodeBufferHeader + kMidiNodeRecordSize * static_cast<std::size_t>(m_midiOutputCount);
  std::memcpy(record, &deltaFrames, sizeof deltaFrames);
  std::memcpy(record + kMidiNodeRecordMessage, bytes, 4);
  record[kMidiNodeRecordZero] = 0;
  ++m_midiOutputCount;
  std::memcpy(buffer, &m_midiOutputCount, sizeof m_midiOutputCount);
}

void CTemplateNoUIProcess::SendMidiEvents(VstEvents* events) {
  if (!events) return;
  // The render path's own block writes the node; anyone else would race with its emptying.
  const bool fromBlock = m_renderGate.OnBlockThread();
  std::uint8_t* buffer = fromBlock ? OutputNodeBuffer(m_midi) : nullptr;
  if (fromBlock && !buffer) return;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = events->events[i];
    // Only MIDI events carry message bytes; a system-exclusive dump has no node record.
    if (!event || event->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    if (fromBlock)
      WriteMidiOutput(buffer, midi->deltaFrames, midi->midiData);
    else if (!m_pendingMidiOutput.Post(midi->deltaFrames, midi->midiData))
      m_midiOutputDropped.fetch_add(1, std::memory_order_relaxed);
  }
}
