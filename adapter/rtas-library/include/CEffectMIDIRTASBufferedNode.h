#pragma once
// A buffered MIDI node that registers with the real-time engine.
#include <cstdint>

#include "CEffectMIDIBufferedNode.h"

class CEffectMIDIRTASBufferedNode : public CEffectMIDIBufferedNode {
 public:
  CEffectMIDIRTASBufferedNode(CEffectMIDIClient* client, std::int32_t kind, const char* name,
                              std::intptr_t bufferValue);
  std::int32_t RegisterWithEngine(std::int32_t flags, const char* name) override;
};
