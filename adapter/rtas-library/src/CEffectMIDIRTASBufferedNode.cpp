/*
 * Registers a buffered node through the engine's RTAS calls, with attaching and detaching left to
 * the base class. A per-channel node passes slot, name, flags and buffer value, an all-channel
 * node its flags alone.
 */
#include "CEffectMIDIRTASBufferedNode.h"

#include "CEffectMIDIClient.h"

CEffectMIDIRTASBufferedNode::CEffectMIDIRTASBufferedNode(CEffectMIDIClient* client, std::int32_t kind, const char* name,
                                                         std::intptr_t bufferValue)
    : CEffectMIDIBufferedNode(client, kind, name, bufferValue) {}

std::int32_t CEffectMIDIRTASBufferedNode::RegisterWithEngine(std::int32_t flags, const char* name) {
  SMidiEngineClient* engine = HasValidKind() ? Engine() : nullptr;
  if (!engine) return host_error::kMidiRefused;
  if (IsPerChannel()) return engine->registerRtasBufferedNode(engine, GetChannelSlot(), name, flags, GetBufferValue());
  return engine->registerRtasBufferedAllNode(engine, flags);
}
