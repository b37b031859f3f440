// The template module's load and unload, and its exports besides the routine door the
// RTAS library provides.
#include "TemplateEntries.h"
#include "win/module.h"

namespace {

__attribute__((constructor)) void AttachCopy() {
  template_entries::Attach(win::ModuleFromAddress(reinterpret_cast<const void*>(&AttachCopy)));
}

__attribute__((destructor)) void DetachCopy() { template_entries::Detach(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t NewPlugIn(std::int32_t ignored) {
  return template_entries::NewPlugIn(ignored);
}

extern "C" __attribute__((visibility("default"))) std::int32_t WinPlugInOpen(std::int32_t code) {
  return template_entries::WinPlugInOpen(code);
}

extern "C" __attribute__((visibility("default"))) std::int32_t WinPlugInClose() {
  return template_entries::WinPlugInClose();
}
