#pragma once
// The MIDI client record of one MIDI effect process: the engine's client (written by the
// engine when it accepts the registration, so it comes first), the client version the
// engine accepted, the instance number that names the nodes, and the nodes attached to it:
// 16 per-channel places per delivery style and one all-channel place each. And a handle
// that passes the engine's version-gated general operations through. Main thread only.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host_abi.h"

class CEffectMIDINode;

class CEffectMIDIClient {
 public:
  // Names every node "<base name> <instance number>"; answers the last rename's result.
  std::int32_t RenameNodes(std::int32_t instanceNumber);
  // Back to unregistered: no engine client, version 0, every node place empty.
  void Reset();
  bool IsRegistered() const { return engineClient != nullptr && acceptedVersion > 0; }
  // The engine client when registered at `version` or later; null otherwise.
  SMidiEngineClient* EngineAt(std::int32_t version) const {
    return IsRegistered() && acceptedVersion >= version ? engineClient : nullptr;
  }

  SMidiEngineClient* engineClient = nullptr;
  std::int32_t acceptedVersion = 0;
  std::int32_t instanceNumber = 0;
  CEffectMIDINode* bufferedNodes[kMidiChannelSlots] = {};
  CEffectMIDINode* directNodes[kMidiChannelSlots] = {};
  CEffectMIDINode* allChannelBufferedNode = nullptr;
  CEffectMIDINode* allChannelDirectNode = nullptr;
};
static_assert(std::is_standard_layout_v<CEffectMIDIClient>);
static_assert(offsetof(CEffectMIDIClient, engineClient) == 0);

// Each operation answers -9145 below the client version it needs (2 for 11 to 13, 4 for 17
// and 18) or without a client, else calls the engine and answers 0.
class CEffectMIDIClientRef {
 public:
  void SetClient(CEffectMIDIClient* client) { m_client = client; }
  std::int32_t Operation11(std::intptr_t value);
  std::int32_t Operation12(std::intptr_t first, std::intptr_t second);
  std::int32_t Operation13(std::intptr_t value);
  std::int32_t Operation17(std::intptr_t value);
  std::int32_t Operation18(std::intptr_t first, std::intptr_t second, std::intptr_t third);

 private:
  SMidiEngineClient* EngineFrom(std::int32_t version) const;
  CEffectMIDIClient* m_client = nullptr;
};
