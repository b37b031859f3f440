#pragma once
// A platform window handle standing for a toolkit window while this object lives, for
// platform calls that take an owner (the shell's copy and its questions).
#include "win/window.h"

class wxWindow;

namespace pelremote {

class OwnerHandle {
 public:
  // Null window: a null handle.
  explicit OwnerHandle(wxWindow* window);
  ~OwnerHandle();
  OwnerHandle(const OwnerHandle&) = delete;
  OwnerHandle& operator=(const OwnerHandle&) = delete;

  win::HWND Get() const { return handle_; }

 private:
  win::HWND handle_ = nullptr;
};

}  // namespace pelremote
