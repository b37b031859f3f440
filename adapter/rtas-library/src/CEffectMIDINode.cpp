/*
 * Carries a MIDI node from a free place in its client record to registration with the engine and
 * back. Register attaches the node, registers it through the subclass, then enables it; a subclass
 * supplies its own places and engine functions to the shared helpers. A node is either
 * per-channel, with a slot and an instance name, or the client's one all-channel node of its sort,
 * which has no slot and takes its enabled state from the registration flags.
 */
#include "CEffectMIDINode.h"

#include "CEffectMIDIClient.h"

namespace {

constexpr std::int32_t kEnabledAllChannelFlag = 4;

}  // namespace

CEffectMIDINode::CEffectMIDINode(CEffectMIDIClient* client, std::int32_t kind, const char* name)
    : m_baseName(name ? name : ""), m_name(m_baseName), m_client(client), m_kind(kind) {}

SMidiEngineClient* CEffectMIDINode::Engine(std::int32_t version) const {
  return m_client ? m_client->EngineAt(version) : nullptr;
}

std::int32_t CEffectMIDINode::Register(std::int32_t flags, bool enable) {
  if (!HasValidKind() || !Engine() || m_registered) return host_error::kMidiRefused;
  // The place comes first because the engine is given its slot number.
  std::int32_t result = Attach();
  if (result != 0) return result;
  std::string name;
  if (!IsPerChannel()) {
    // An all-channel node is enabled by flag: 1 becomes 5 when enabled, and 0 when not.
    flags = enable ? (flags | kEnabledAllChannelFlag) : 0;
  } else {
    name = InstanceName(m_baseName, m_client->instanceNumber);
  }
  result = RegisterWithEngine(flags, name.c_str());
  if (result != 0) {
    // A node the engine refused does not keep its place.
    Detach();
    return result;
  }
  m_registeredFlags = flags;
  m_registered = true;
  if (IsPerChannel()) {
    m_name = name;
    // Registered first, so that the enable the engine needs is allowed.
    result = SetEnabled(enable);
  }
  return result;
}

std::int32_t CEffectMIDINode::CallEngine(std::intptr_t first, std::intptr_t second) {
  SMidiEngineClient* engine = HasValidKind() ? Engine(1) : nullptr;
  if (!engine) return host_error::kMidiRefused;
  return engine->operation9(engine, first, second);
}

std::int32_t CEffectMIDINode::AttachTo(CEffectMIDINode** places, CEffectMIDINode** allChannelPlace) {
  if (!HasValidKind() || !m_client) return host_error::kMidiRefused;
  if (!IsPerChannel()) {
    if (*allChannelPlace) return host_error::kMidiRefused;
    *allChannelPlace = this;
    return 0;
  }
  for (std::int32_t slot = 0; slot < kMidiChannelSlots; ++slot) {
    if (places[slot]) continue;
    places[slot] = this;
    m_channelSlot = slot;
    return 0;
  }
  return host_error::kMidiRefused;
}

std::int32_t CEffectMIDINode::DetachFrom(CEffectMIDINode** places, CEffectMIDINode** allChannelPlace,
                                         EngineChannelOp unregister) {
  if (!HasValidKind() || !m_client) return host_error::kMidiRefused;
  std::int32_t result = 0;
  if (!IsPerChannel()) {
    // A node that was refused this place also gets here when destroyed; it must not clear another
    // node's place.
    if (*allChannelPlace == this) *allChannelPlace = nullptr;
  } else if (m_channelSlot >= 0 && m_channelSlot < kMidiChannelSlots && places[m_channelSlot] == this) {
    // After a refused registration m_registered is still false, so the place is freed without an
    // engine call.
    if (SMidiEngineClient* engine = m_registered ? Engine() : nullptr)
      result = (engine->*unregister)(engine, m_channelSlot);
    places[m_channelSlot] = nullptr;
  }
  m_channelSlot = kUnattached;
  m_registered = false;
  return result;
}

std::int32_t CEffectMIDINode::SetEnabledThrough(bool on, EngineEnableOp enable) {
  if (!HasValidKind()) return host_error::kMidiRefused;
  // Checked before the engine, so asking for the present state succeeds even on an unregistered
  // node.
  if (on == m_enabled) return 0;
  SMidiEngineClient* engine = Engine(3);
  if (!engine || !m_registered || !IsPerChannel()) return host_error::kMidiRefused;
  const std::int32_t result = (engine->*enable)(engine, m_channelSlot, on ? 1 : 0);
  // A refused call leaves the recorded state as it was.
  if (result == 0) m_enabled = on;
  return result;
}

std::int32_t CEffectMIDINode::SetNameThrough(const char* name, std::int32_t version, EngineRenameOp rename) {
  SMidiEngineClient* engine = HasValidKind() ? Engine(version) : nullptr;
  if (!engine || !m_registered || !IsPerChannel()) return host_error::kMidiRefused;
  m_name = name ? name : "";
  return (engine->*rename)(engine, m_channelSlot, m_name.c_str());
}
