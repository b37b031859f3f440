/*
 * Passes register, unregister and describe calls to a table of functions that the host supplies.
 * Service asks the host's component callback for that table on first use and remembers the
 * outcome, good or bad, until the binding is reset. Without a service, or without the function
 * wanted, the calls return 0.
 */
#include "HostStructureService.h"

#include "CProcessGroupInterface.h"
#include "testing/HostStructureServiceTesting.h"

namespace {

enum class Binding { kNotAsked, kBound, kRefused };

Binding g_binding = Binding::kNotAsked;
HostStructureService* g_service = nullptr;

HostStructureService* Service() {
  if (g_binding == Binding::kBound) return g_service;
  if (g_binding == Binding::kRefused) return nullptr;
  HostComponentCallback callback = GetComponentCallback();
  // No callback yet: nothing for this use, and the next use asks again.
  if (!callback) return nullptr;
  void* service = nullptr;
  std::int16_t status = callback(kStructureServiceSelector, nullptr, &service);
  // A refusal is remembered, so later uses return at once and do not ask the host again.
  if (status != 0 || !service) {
    g_binding = Binding::kRefused;
    return nullptr;
  }
  g_service = static_cast<HostStructureService*>(service);
  g_binding = Binding::kBound;
  return g_service;
}

}  // namespace

std::int32_t RegisterWithHost(void* object, std::int32_t kind) {
  HostStructureService* service = Service();
  // The table itself may have empty places, so each function pointer is tested before its call.
  return service && service->registerObject ? service->registerObject(object, kind) : 0;
}

std::int32_t UnregisterFromHost(void* object) {
  HostStructureService* service = Service();
  return service && service->unregisterObject ? service->unregisterObject(object) : 0;
}

std::int32_t DescribeToHost(void* object, SPlugInDescriptor* descriptor) {
  HostStructureService* service = Service();
  return service && service->describe ? service->describe(object, descriptor) : 0;
}

// Needed when the host callback changes: a table once bound, or a refusal, would otherwise be
// kept.
void ResetHostStructureServiceBinding() {
  g_binding = Binding::kNotAsked;
  g_service = nullptr;
}
