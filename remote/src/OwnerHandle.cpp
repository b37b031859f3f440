/*
 * Makes a hosted platform window for a toolkit window and destroys that same one.
 */
#include "win/hosted_window.h"

#include "OwnerHandle.h"

namespace pelremote {

OwnerHandle::OwnerHandle(wxWindow* window) {
  if (window) handle_ = win::CreateHostedWindow(window);
}

OwnerHandle::~OwnerHandle() {
  if (handle_) win::DestroyWindow(handle_);
}

}  // namespace pelremote
