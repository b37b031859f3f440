// The library's one export: the process-wide object, made on first use and never freed.
#include <new>

#include "CZanShared.h"

namespace {
ZanShared::IZanSharedDLL* g_object = nullptr;
}

extern "C" __attribute__((visibility("default"))) ZanShared::IZanSharedDLL* GetZanSharedDLL() {
  // A failed creation leaves the pointer null, so the next call tries again.
  if (!g_object) g_object = new (std::nothrow) CZanShared;
  return g_object;
}
