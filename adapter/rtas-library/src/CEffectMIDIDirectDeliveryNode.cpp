/*
 * Connects a MIDI node to the engine by callback: messages arrive through a static function and go
 * on to the delivery function given at construction. Registration hands the engine the reference
 * value and that static callback. On a message the callback takes the client record, picks the
 * addressed nodes from its direct places and calls Deliver on each.
 */
#include "CEffectMIDIDirectDeliveryNode.h"

#include "CEffectMIDIClient.h"

CEffectMIDIDirectDeliveryNode::CEffectMIDIDirectDeliveryNode(CEffectMIDIClient* client, std::intptr_t referenceValue,
                                                             MidiNodeDeliveryProc delivery, void* deliveryData,
                                                             std::int32_t kind, const char* name)
    : CEffectMIDINode(client, kind, name),
      m_delivery(delivery),
      m_deliveryData(deliveryData),
      m_referenceValue(referenceValue) {}

// The client record must not keep a place for a node that is gone.
CEffectMIDIDirectDeliveryNode::~CEffectMIDIDirectDeliveryNode() { CEffectMIDIDirectDeliveryNode::Detach(); }

std::int32_t CEffectMIDIDirectDeliveryNode::Detach() {
  if (!Client()) return host_error::kMidiRefused;
  return DetachFrom(Client()->directNodes, &Client()->allChannelDirectNode, &SMidiEngineClient::unregisterDirectNode);
}

std::int32_t CEffectMIDIDirectDeliveryNode::SetEnabled(bool on) {
  return SetEnabledThrough(on, &SMidiEngineClient::enableDirectNode);
}

std::int32_t CEffectMIDIDirectDeliveryNode::SetName(const char* name) {
  return SetNameThrough(name, 6, &SMidiEngineClient::renameDirectNode);
}

std::int32_t CEffectMIDIDirectDeliveryNode::Attach() {
  if (!Client()) return host_error::kMidiRefused;
  return AttachTo(Client()->directNodes, &Client()->allChannelDirectNode);
}

// Needs a slot already taken by Attach, since a per-channel node is known to the engine by slot
// number; an all-channel node is registered without slot or name.
std::int32_t CEffectMIDIDirectDeliveryNode::RegisterWithEngine(std::int32_t flags, const char* name) {
  SMidiEngineClient* engine = HasValidKind() ? Engine() : nullptr;
  if (!engine) return host_error::kMidiRefused;
  if (IsPerChannel())
    return engine->registerDirectNode(engine, GetChannelSlot(), name, flags, m_referenceValue, &DeliveryCallback);
  return engine->registerDirectAllNode(engine, flags, m_referenceValue, &DeliveryCallback);
}

void CEffectMIDIDirectDeliveryNode::Deliver(std::int32_t mode, const void* message) const {
  if (m_delivery) m_delivery(mode, message, m_deliveryData);
}

void CEffectMIDIDirectDeliveryNode::DeliveryCallback(std::int32_t mode, const void* message, void* clientRecord,
                                                     std::int32_t channelSlot) {
  auto* client = static_cast<CEffectMIDIClient*>(clientRecord);
  if (!client) return;
  // Valid as long as only nodes of this class are put in the direct places, as Attach does.
  auto direct = [](CEffectMIDINode* node) { return static_cast<CEffectMIDIDirectDeliveryNode*>(node); };
  // Mode 0 goes to the one node at the slot, mode 1 to all direct nodes including the all-channel
  // one; other modes are dropped.
  if (mode == 0) {
    if (channelSlot < 0 || channelSlot >= kMidiChannelSlots) return;
    if (CEffectMIDINode* node = client->directNodes[channelSlot]) direct(node)->Deliver(mode, message);
  } else if (mode == 1) {
    for (CEffectMIDINode* node : client->directNodes)
      if (node) direct(node)->Deliver(mode, message);
    if (CEffectMIDINode* node = client->allChannelDirectNode) direct(node)->Deliver(mode, message);
  }
}
