#pragma once
// A buffered MIDI node that registers with the other engines, which take a second value as
// well.
#include <cstdint>

#include "CEffectMIDIBufferedNode.h"

class CEffectMIDIOtherBufferedNode : public CEffectMIDIBufferedNode {
 public:
  CEffectMIDIOtherBufferedNode(CEffectMIDIClient* client, std::intptr_t secondValue, std::int32_t kind,
                               const char* name, std::intptr_t bufferValue);
  std::int32_t RegisterWithEngine(std::int32_t flags, const char* name) override;
  // Stores the value and passes it to the engine for the node's channel slot: -9145 below
  // client version 2 or for a node without a channel slot.
  std::int32_t SetSecondValue(std::intptr_t value);
  std::intptr_t GetSecondValue() const { return m_secondValue; }

 private:
  std::intptr_t m_secondValue;
};
