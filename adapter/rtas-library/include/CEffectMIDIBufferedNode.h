#pragma once
// A MIDI node whose messages the engine collects in a buffer it publishes per node. Renamed
// from client version 2, enabled from 3. How it registers depends on the engine it serves
// (CEffectMIDIRTASBufferedNode, CEffectMIDIOtherBufferedNode).
#include <cstdint>

#include "CEffectMIDINode.h"

class CEffectMIDIBufferedNode : public CEffectMIDINode {
 public:
  ~CEffectMIDIBufferedNode() override;

  std::int32_t Detach() override;
  std::int32_t SetEnabled(bool on) override;
  std::int32_t SetName(const char* name) override;
  std::int32_t Attach() override;

  std::intptr_t GetBufferValue() const { return m_bufferValue; }
  // The two words of the buffer descriptor the engine publishes for this node; 0 without a
  // registered client.
  std::uintptr_t GetEngineBufferFirst() const { return EngineBufferWord(0); }
  std::uintptr_t GetEngineBufferSecond() const { return EngineBufferWord(1); }

 protected:
  CEffectMIDIBufferedNode(CEffectMIDIClient* client, std::int32_t kind, const char* name, std::intptr_t bufferValue);

 private:
  std::uintptr_t EngineBufferWord(std::int32_t word) const;

  std::intptr_t m_bufferValue;
};
