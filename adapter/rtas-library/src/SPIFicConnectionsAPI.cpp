#include "SPIFicConnectionsAPI.h"

#include "HostEngine.h"

namespace {

// Constant-initialised and trivially destructible: there before any constructor of the
// library runs, and still there while the last destructors run.
constinit SPIFicConnectionsAPI g_connectionsAPI;

}  // namespace

SPIFicConnectionsAPI* GetConnectionsAPI() { return &g_connectionsAPI; }

std::int32_t SPIFicConnectionsAPI::ReactivateTalker(std::intptr_t reference, std::int16_t index) {
  return FicReactivateTalker(reference, index);
}

std::int32_t SPIFicConnectionsAPI::DeactivateTalker(std::intptr_t reference, std::int16_t index) {
  return FicDeactivateTalker(reference, index);
}

std::int32_t SPIFicConnectionsAPI::ReactivateListener(std::intptr_t reference, std::int16_t index) {
  return FicReactivateListener(reference, index);
}

std::int32_t SPIFicConnectionsAPI::DeactivateListener(std::intptr_t reference, std::int16_t index) {
  return FicDeactivateListener(reference, index);
}

std::int32_t SPIFicConnectionsAPI::Gestalt(std::uint32_t selector, void* answer) {
  return FicGestalt(selector, answer);
}

std::int32_t SPIFicConnectionsAPI::PrepareForConnections(std::int16_t value) {
  return FicPrepareForConnections(0, value);
}

std::int16_t SPIFicConnectionsAPI::PrepareForConnectionsStatus() {
  return static_cast<std::int16_t>(FicPrepareForConnectionsStatus(0) & 0xFF);
}

std::int32_t SPIFicConnectionsAPI::CreatePlugInSpec(SFicPlugInSpec* spec) {
  // Without a record there are no ids to read and nothing for the engine to complete.
  if (!spec) return host_error::kNullArgument;
  return FicCreatePlugInSpec(spec->manufacturerID, spec->productID, spec->typeID, spec);
}
