/*
 * Finds the folder holding the running executable, unless a non-empty override replaces it.
 */
#include "ProgramFolder.h"

#include "win/module.h"

namespace {
std::string g_override;
}

std::string ProgramFolder() {
  if (!g_override.empty()) return g_override;
  char path[4096] = {};
  win::DWORD length = win::GetModuleFileName(nullptr, path, sizeof path);
  // A length that fills the buffer counts as no path, giving ".".
  std::string folder(path, length < sizeof path ? length : 0);
  std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

void OverrideProgramFolder(const std::string& folder) { g_override = folder; }
