#include "ZanSharedService.h"

#include <cstdio>
#include <string>

#include "testing/ZanSharedServiceOverride.h"
#include "win/module.h"

namespace {

ZanShared::IZanSharedDLL* g_service = nullptr;
bool g_overridden = false;
ZanShared::IZanSharedDLL* g_override = nullptr;

// By full path from our own folder: a bare name would be searched from the platform
// library's run path, not ours.
std::string LibraryPath() {
  char own[4096] = {};
  win::GetModuleFileName(win::ModuleFromAddress(reinterpret_cast<const void*>(&LibraryPath)), own, sizeof own);
  std::string path(own);
  std::size_t slash = path.rfind('/');
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return path + kZanSharedFileName;
}

}  // namespace

ZanShared::IZanSharedDLL* GetZanSharedService() {
  if (g_overridden) return g_override;
  if (g_service) return g_service;
  // Never freed: the object lives until the process ends.
  win::HMODULE library = win::LoadLibrary(LibraryPath().c_str());
  if (!library) return nullptr;
  auto entry = reinterpret_cast<GetZanSharedDLLProc>(win::GetProcAddress(library, "GetZanSharedDLL"));
  if (!entry) {
    std::fprintf(stderr, "%s library doesn't have the required entry point.\n", kZanSharedFileName);
    return nullptr;
  }
  g_service = entry();
  return g_service;
}

void OverrideZanSharedService(ZanShared::IZanSharedDLL* service) {
  g_overridden = true;
  g_override = service;
}

void EndZanSharedServiceOverride() {
  g_overridden = false;
  g_override = nullptr;
}
