#include "TemplateEntries.h"

#include <new>

#include "CDAEError.h"
#include "CTemplateNoUIGroup.h"
#include "GroupSingleton.h"
#include "HostEngine.h"
#include "LibraryHostState.h"
#include "RoutineDispatch.h"
#include "host_abi.h"
#include "win/module.h"

namespace template_entries {

namespace {

constexpr std::int32_t kWindowsOpenCode = 73;

win::HMODULE g_module = nullptr;
engine_abi::SetOpenCloseProcs g_registration = nullptr;
std::int32_t g_openCount = 0;
bool g_firstOpenSucceeded = false;

}  // namespace

bool Attach(win::HMODULE module) {
  try {
    g_module = module;
    // Bound now, at load, so that no later call looks the engine up.
    BindHostEngine();
    // The engine is the host's; a copy never loads it.
    win::HMODULE engine = win::GetModuleHandle("DAE.DLL");
    g_registration =
        engine
            ? reinterpret_cast<engine_abi::SetOpenCloseProcs>(win::GetProcAddress(engine, "SetPlugInOpenAndCloseProcs"))
            : nullptr;
    if (g_registration) g_registration(&OpenPlugIn, &ClosePlugIn);
    return true;
  } catch (...) {
    // Nothing may escape the loader's call.
    return false;
  }
}

bool Detach() {
  try {
    if (!g_registration) ClosePlugIn();
    UnbindHostEngine();
    return true;
  } catch (...) {
    return false;
  }
}

std::int32_t OpenPlugIn() {
  if (++g_openCount != 1) return 0;
  std::int32_t result = NewPlugIn(0);
  g_firstOpenSucceeded = result == 0;
  if (result != 0) DestroyPlugInGroup();
  return result;
}

std::int32_t ClosePlugIn() {
  if (--g_openCount == 0 && g_firstOpenSucceeded) DestroyPlugInGroup();
  return 0;
}

std::int32_t WinPlugInOpen(std::int32_t code) {
  SetWinPlugInOpenFlag(false);
  if (code != kWindowsOpenCode) return -1;
  SetWinPlugInOpenFlag(true);
  return OpenPlugIn();
}

std::int32_t WinPlugInClose() { return ClosePlugIn(); }

std::int32_t NewPlugIn(std::int32_t) {
  try {
    auto* group = new (std::nothrow) CTemplateNoUIGroup;
    SetProcessGroup(group);
    if (!group) return host_error::kGroupNotCreated;
    group->Initialize();
    return 0;
  } catch (const CDAEError& error) {
    return error.GetCode();
  } catch (...) {
    // The host sees the open's result; nothing may cross into it.
    return host_error::kGeneric;
  }
}

void DestroyPlugInGroup() {
  try {
    LibraryLockGuard guard(0, false);
    if (CProcessGroupInterface* group = GetProcessGroup()) {
      delete group;
      SetProcessGroup(nullptr);
    }
  } catch (...) {
    // Destruction runs on close paths that have no one to report to.
  }
}

win::HMODULE ModuleHandle() { return g_module; }
std::int32_t OpenCount() { return g_openCount; }
bool FirstOpenSucceeded() { return g_firstOpenSucceeded; }

}  // namespace template_entries
