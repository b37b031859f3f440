#pragma once
// A MIDI node a MIDI effect process publishes through its client record: per channel (up
// to 16 of each delivery style) or all-channel (one of each). A node attaches to a place of
// its style in the client record and registers with the engine under
// "<base name> <instance number>". Every refused operation (node kind neither per-channel
// nor all-channel, client version too low, node not registered, no free place) answers
// -9145. Main thread only.
#include <cstdint>
#include <string>

#include "host_abi.h"

class CEffectMIDIClient;

class CEffectMIDINode {
 public:
  enum Kind : std::int32_t { kPerChannel = 0, kAllChannels = 1 };
  static constexpr std::int32_t kUnattached = 256;

  virtual ~CEffectMIDINode() = default;
  CEffectMIDINode(const CEffectMIDINode&) = delete;
  CEffectMIDINode& operator=(const CEffectMIDINode&) = delete;

  // Leaves its place (a registered per-channel node unregisters first).
  virtual std::int32_t Detach() = 0;
  virtual std::int32_t SetEnabled(bool on) = 0;
  // A registered per-channel node only, from the client version its style needs.
  virtual std::int32_t SetName(const char* name) = 0;
  // Takes the first free place of its style.
  virtual std::int32_t Attach() = 0;
  virtual std::int32_t RegisterWithEngine(std::int32_t flags, const char* name) = 0;

  // Attaches and registers; a per-channel node is then enabled or disabled as asked. An
  // all-channel node registers flags | 4 when enabled, else 0.
  std::int32_t Register(std::int32_t flags, bool enable);
  // The engine's two-value operation (client version 1).
  std::int32_t CallEngine(std::intptr_t first, std::intptr_t second);

  const std::string& GetName() const { return m_name; }
  const std::string& GetBaseName() const { return m_baseName; }
  // A per-channel node's name in the engine: "<base name> <instance number>".
  static std::string InstanceName(const std::string& baseName, std::int32_t number) {
    return baseName + " " + std::to_string(number);
  }
  std::int32_t GetChannelSlot() const { return m_channelSlot; }
  std::int32_t GetRegisteredFlags() const { return m_registeredFlags; }
  bool IsEnabled() const { return m_enabled; }
  bool IsRegistered() const { return m_registered; }
  std::int32_t GetKind() const { return m_kind; }

 protected:
  using EngineChannelOp = std::int16_t (*SMidiEngineClient::*)(SMidiEngineClient*, std::int32_t);
  using EngineEnableOp = std::int16_t (*SMidiEngineClient::*)(SMidiEngineClient*, std::int32_t, std::uint8_t);
  using EngineRenameOp = std::int16_t (*SMidiEngineClient::*)(SMidiEngineClient*, std::int32_t, const char*);

  CEffectMIDINode(CEffectMIDIClient* client, std::int32_t kind, const char* name);

  bool HasValidKind() const { return m_kind == kPerChannel || m_kind == kAllChannels; }
  bool IsPerChannel() const { return m_kind == kPerChannel; }
  // The engine client when the client record is registered at `version` or above.
  SMidiEngineClient* Engine(std::int32_t version = 1) const;
  CEffectMIDIClient* Client() const { return m_client; }

  // The style's forms of the four place and engine operations.
  std::int32_t AttachTo(CEffectMIDINode** places, CEffectMIDINode** allChannelPlace);
  std::int32_t DetachFrom(CEffectMIDINode** places, CEffectMIDINode** allChannelPlace, EngineChannelOp unregister);
  std::int32_t SetEnabledThrough(bool on, EngineEnableOp enable);
  std::int32_t SetNameThrough(const char* name, std::int32_t version, EngineRenameOp rename);

 private:
  std::string m_baseName;
  std::string m_name;
  std::int32_t m_channelSlot = kUnattached;
  std::int32_t m_registeredFlags = 0;
  bool m_enabled = true;
  bool m_registered = false;
  CEffectMIDIClient* m_client;
  std::int32_t m_kind;
};
