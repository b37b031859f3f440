#pragma once
// The connections API on this platform: each operation calls the engine library's entry
// point of the same name, looked up at every call. It has no state; the one object lives
// from the library's load to its unload and is never destroyed.
#include "SFicConnectionsAPI.h"

class SPIFicConnectionsAPI final : public SFicConnectionsAPI {
 public:
  std::int32_t ReactivateTalker(std::intptr_t reference, std::int16_t index) override;
  std::int32_t DeactivateTalker(std::intptr_t reference, std::int16_t index) override;
  std::int32_t ReactivateListener(std::intptr_t reference, std::int16_t index) override;
  std::int32_t DeactivateListener(std::intptr_t reference, std::int16_t index) override;
  std::int32_t Gestalt(std::uint32_t selector, void* answer) override;
  std::int32_t PrepareForConnections(std::int16_t value) override;
  std::int16_t PrepareForConnectionsStatus() override;
  std::int32_t CreatePlugInSpec(SFicPlugInSpec* spec) override;
};

// The library's one connections API object.
SPIFicConnectionsAPI* GetConnectionsAPI();
