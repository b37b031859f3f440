#pragma once
// The older model's plug-in spec: five words that identify a plug-in to the host (20 bytes
// on the 32-bit host). Pointer-sized, because the fifth word carries a plug-in pointer.
// Adaptor plug-ins fill it from their type: status 0, product id, type id, then the group's
// routine-38 value in the manufacturer word and the process index in the fifth.
#include <cstdint>

struct SPlugInSpec {
  std::intptr_t status;
  std::uintptr_t productID;
  std::uintptr_t typeID;  // the identifier a group searches its types for
  std::uintptr_t manufacturerID;
  std::uintptr_t firstPlugIn;  // the type's first plug-in when made through its type, else 0
};
