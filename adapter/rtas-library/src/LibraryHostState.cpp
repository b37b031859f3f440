/*
 * Keeps library-wide facts about the host and the plug-in's resource file record. The record is
 * built from the module's path on the first request, unless SetResourceFileRecord supplied one
 * before; later requests reuse it.
 */
#include "LibraryHostState.h"

#include <cstring>
#include <string>

#include "LibraryUtilities.h"
#include "win/module.h"

namespace {

bool g_winPlugInOpen = false;
bool g_windowsHost = false;
SResourceFileRecord g_resourceFile{};
bool g_resourceFileBuilt = false;

}  // namespace

bool GetWinPlugInOpenFlag() { return g_winPlugInOpen; }
void SetWinPlugInOpenFlag(bool opened) { g_winPlugInOpen = opened; }
bool IsWindowsHost() { return g_winPlugInOpen || g_windowsHost; }
void SetWindowsHostFlag(bool windowsHost) { g_windowsHost = windowsHost; }

std::string ResourceFileNameFor(const std::string& modulePath) { return modulePath + ".rsr"; }

const SResourceFileRecord* GetResourceFileName() {
  if (!g_resourceFileBuilt) {
    char path[4096] = {0};
    // The function's own address leads to the module that contains this library, not to the
    // program that loaded it.
    win::GetModuleFileName(win::ModuleFromAddress(reinterpret_cast<const void*>(&GetResourceFileName)), path,
                           sizeof path);
    std::string name = ResourceFileNameFor(path);
    // Length-prefixed and cut to 255 characters, as the record holds it.
    if (name.size() > 255) name.resize(255);
    // Clearing first leaves zeros after the name, with no remains of earlier contents.
    g_resourceFile = SResourceFileRecord{};
    CStrToStr255(name.c_str(), g_resourceFile.name);
    g_resourceFileBuilt = true;
  }
  // The record is static: callers must not free it, and a later SetResourceFileRecord changes what
  // they see through the pointer.
  return &g_resourceFile;
}

void SetResourceFileRecord(const SResourceFileRecord* record) {
  if (!record) return;
  // The whole record is copied, so the caller's own may go away afterwards.
  std::memcpy(&g_resourceFile, record, sizeof g_resourceFile);
  g_resourceFileBuilt = true;
}

void* GetProcessManager() { return nullptr; }
