// A library for the module tests: plain entry points and lookups of its own module.
#include "win/module.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT int ProbeAnswer() { return 42; }

PROBE_EXPORT int ProbeAdd(int a, int b) { return a + b; }

PROBE_EXPORT win::HMODULE ProbeOwnModule() {
  return win::ModuleFromAddress(reinterpret_cast<const void*>(&ProbeOwnModule));
}

PROBE_EXPORT win::DWORD ProbeOwnPath(char* buffer, win::DWORD size) {
  return win::GetModuleFileName(ProbeOwnModule(), buffer, size);
}
