#pragma once
// A member whose life initialises OLE on the GUI thread and holds the task allocator.
#include "win/com.h"

namespace pelremote {

class OleInit {
 public:
  OleInit();
  ~OleInit();
  OleInit(const OleInit&) = delete;
  OleInit& operator=(const OleInit&) = delete;

  // The allocator shared by every OleInit, or null when none is held.
  static win::IMalloc* Allocator();
};

}  // namespace pelremote
