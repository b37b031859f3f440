/*
 * Holds the record that ties an effect's MIDI nodes to the engine: one array of per-channel places
 * for buffered nodes, one for direct nodes, and a single all-channel place for each sort.
 * CEffectMIDIClientRef forwards numbered operations to the engine reached through that record and
 * returns kMidiRefused when there is no client or no engine at the version asked for.
 */
#include "CEffectMIDIClient.h"

#include <string>

#include "CEffectMIDINode.h"

std::int32_t CEffectMIDIClient::RenameNodes(std::int32_t number) {
  instanceNumber = number;
  std::int32_t result = 0;
  for (std::int32_t slot = 0; slot < kMidiChannelSlots; ++slot) {
    for (CEffectMIDINode* node : {bufferedNodes[slot], directNodes[slot]}) {
      if (!node) continue;
      // Built from the base name, so repeated renames do not pile up numbers; the result kept is
      // that of the last node.
      result = node->SetName(CEffectMIDINode::InstanceName(node->GetBaseName(), number).c_str());
    }
  }
  return result;
}

void CEffectMIDIClient::Reset() {
  engineClient = nullptr;
  acceptedVersion = 0;
  for (std::int32_t slot = 0; slot < kMidiChannelSlots; ++slot) {
    // Nodes are not deleted or told; their later Detach finds the place no longer theirs and makes
    // no engine call.
    bufferedNodes[slot] = nullptr;
    directNodes[slot] = nullptr;
  }
  allChannelBufferedNode = nullptr;
  allChannelDirectNode = nullptr;
}

SMidiEngineClient* CEffectMIDIClientRef::EngineFrom(std::int32_t version) const {
  return m_client ? m_client->EngineAt(version) : nullptr;
}

std::int32_t CEffectMIDIClientRef::Operation11(std::intptr_t value) {
  SMidiEngineClient* engine = EngineFrom(2);
  if (!engine) return host_error::kMidiRefused;
  engine->operation11(engine, value);
  return 0;
}

std::int32_t CEffectMIDIClientRef::Operation12(std::intptr_t first, std::intptr_t second) {
  SMidiEngineClient* engine = EngineFrom(2);
  if (!engine) return host_error::kMidiRefused;
  engine->operation12(engine, first, second);
  return 0;
}

std::int32_t CEffectMIDIClientRef::Operation13(std::intptr_t value) {
  SMidiEngineClient* engine = EngineFrom(2);
  if (!engine) return host_error::kMidiRefused;
  engine->operation13(engine, value);
  return 0;
}

std::int32_t CEffectMIDIClientRef::Operation17(std::intptr_t value) {
  SMidiEngineClient* engine = EngineFrom(4);
  if (!engine) return host_error::kMidiRefused;
  engine->operation17(engine, value);
  return 0;
}

std::int32_t CEffectMIDIClientRef::Operation18(std::intptr_t first, std::intptr_t second, std::intptr_t third) {
  SMidiEngineClient* engine = EngineFrom(4);
  if (!engine) return host_error::kMidiRefused;
  engine->operation18(engine, first, second, third);
  return 0;
}
