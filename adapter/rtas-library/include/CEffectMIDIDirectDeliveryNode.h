#pragma once
// A MIDI node whose messages the engine delivers one by one, through the library's delivery
// callback, to the node's delivery function. Renamed from client version 6, enabled from 3.
#include <cstdint>

#include "CEffectMIDINode.h"

using MidiNodeDeliveryProc = void (*)(std::int32_t mode, const void* message, void* deliveryData);

class CEffectMIDIDirectDeliveryNode : public CEffectMIDINode {
 public:
  CEffectMIDIDirectDeliveryNode(CEffectMIDIClient* client, std::intptr_t referenceValue, MidiNodeDeliveryProc delivery,
                                void* deliveryData, std::int32_t kind, const char* name);
  ~CEffectMIDIDirectDeliveryNode() override;

  std::int32_t Detach() override;
  std::int32_t SetEnabled(bool on) override;
  std::int32_t SetName(const char* name) override;
  std::int32_t Attach() override;
  std::int32_t RegisterWithEngine(std::int32_t flags, const char* name) override;

  std::intptr_t GetReferenceValue() const { return m_referenceValue; }

  // The engine's delivery: mode 0 to the direct node of the channel slot; mode 1 to every
  // per-channel direct node, then the all-channel one; other modes to none.
  static void DeliveryCallback(std::int32_t mode, const void* message, void* clientRecord, std::int32_t channelSlot);

 private:
  void Deliver(std::int32_t mode, const void* message) const;

  MidiNodeDeliveryProc m_delivery;
  void* m_deliveryData;
  std::intptr_t m_referenceValue;
};
