/*
 * Gives a buffered MIDI node its places in the client record and its engine calls, while the base
 * class does the shared work of attaching, enabling, renaming and detaching. EngineBufferWord
 * reads the node's descriptor straight from the engine.
 */
#include "CEffectMIDIBufferedNode.h"

#include "CEffectMIDIClient.h"

CEffectMIDIBufferedNode::CEffectMIDIBufferedNode(CEffectMIDIClient* client, std::int32_t kind, const char* name,
                                                 std::intptr_t bufferValue)
    : CEffectMIDINode(client, kind, name), m_bufferValue(bufferValue) {}

// The client record must not keep a place for a node that is gone.
CEffectMIDIBufferedNode::~CEffectMIDIBufferedNode() { CEffectMIDIBufferedNode::Detach(); }

std::int32_t CEffectMIDIBufferedNode::Detach() {
  if (!Client()) return host_error::kMidiRefused;
  return DetachFrom(Client()->bufferedNodes, &Client()->allChannelBufferedNode,
                    &SMidiEngineClient::unregisterBufferedNode);
}

std::int32_t CEffectMIDIBufferedNode::SetEnabled(bool on) {
  return SetEnabledThrough(on, &SMidiEngineClient::enableBufferedNode);
}

std::int32_t CEffectMIDIBufferedNode::SetName(const char* name) {
  return SetNameThrough(name, 2, &SMidiEngineClient::renameBufferedNode);
}

std::int32_t CEffectMIDIBufferedNode::Attach() {
  if (!Client()) return host_error::kMidiRefused;
  return AttachTo(Client()->bufferedNodes, &Client()->allChannelBufferedNode);
}

std::uintptr_t CEffectMIDIBufferedNode::EngineBufferWord(std::int32_t word) const {
  SMidiEngineClient* engine = HasValidKind() ? Engine() : nullptr;
  if (!engine) return 0;
  // Slot 0 reads entry 1 and slot 3 entry 4; the all-channel node has an entry of its own, the
  // highest accepted below.
  const std::int32_t entry = IsPerChannel() ? GetChannelSlot() + 1 : kMidiAllChannelDescriptor;
  if (entry < 1 || entry > kMidiAllChannelDescriptor) return 0;
  // The caller must pass a word index that the descriptor holds.
  return engine->bufferDescriptors[entry][word];
}
