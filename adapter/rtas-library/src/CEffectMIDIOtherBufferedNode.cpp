/*
 * Registers a buffered node that carries a second value beside its buffer value. The value is
 * handed over at registration and can be replaced later through SetSecondValue; places, detaching
 * and renaming come from the buffered base class.
 */
#include "CEffectMIDIOtherBufferedNode.h"

#include "CEffectMIDIClient.h"

CEffectMIDIOtherBufferedNode::CEffectMIDIOtherBufferedNode(CEffectMIDIClient* client, std::intptr_t secondValue,
                                                           std::int32_t kind, const char* name,
                                                           std::intptr_t bufferValue)
    : CEffectMIDIBufferedNode(client, kind, name, bufferValue), m_secondValue(secondValue) {}

std::int32_t CEffectMIDIOtherBufferedNode::RegisterWithEngine(std::int32_t flags, const char* name) {
  SMidiEngineClient* engine = HasValidKind() ? Engine() : nullptr;
  if (!engine) return host_error::kMidiRefused;
  if (IsPerChannel())
    return engine->registerOtherBufferedNode(engine, GetChannelSlot(), name, flags, m_secondValue, GetBufferValue());
  return engine->registerOtherBufferedAllNode(engine, flags, m_secondValue, GetBufferValue());
}

std::int32_t CEffectMIDIOtherBufferedNode::SetSecondValue(std::intptr_t value) {
  if (!HasValidKind()) return host_error::kMidiRefused;
  // Kept even if the call is refused below, so a later registration uses the new value; a node
  // without a slot in range ends in refusal.
  m_secondValue = value;
  SMidiEngineClient* engine = Engine(2);
  if (!engine || GetChannelSlot() < 0 || GetChannelSlot() >= kMidiChannelSlots) return host_error::kMidiRefused;
  return engine->setSecondValue(engine, GetChannelSlot(), value);
}
