#pragma once
// The open and close logic every test plug-in shares: the first open creates the group,
// registers and initialises it, the last close deletes it; the engine learns both
// procedures when the copy is loaded, and the Windows open entry takes only its argument 73.
#include <cstdint>
#include <new>

#include "CProcessGroupInterface.h"
#include "GroupSingleton.h"
#include "LibraryHostState.h"
#include "host_abi.h"
#include "win/module.h"

template <class Group>
class PlugInEntries {
 public:
  static constexpr std::int32_t kWindowsOpenArgument = 73;

  static std::int32_t Open() {
    if (s_openCount == 0) {
      Group* group = new (std::nothrow) Group;
      if (!group) return host_error::kGroupNotCreated;
      SetProcessGroup(group);
      group->Initialize();
    }
    ++s_openCount;
    return 0;
  }

  static std::int32_t Close() {
    if (s_openCount == 0) return 0;
    if (--s_openCount == 0) {
      delete static_cast<Group*>(GetProcessGroup());
      SetProcessGroup(nullptr);
    }
    return 0;
  }

  static std::int32_t WindowsOpen(std::int32_t argument) {
    if (argument != kWindowsOpenArgument) return -1;
    SetWinPlugInOpenFlag(true);
    return Open();
  }

  static void RegisterWithEngine() {
    win::HMODULE engine = win::GetModuleHandle("DAE.dll");
    if (!engine) return;
    auto set =
        reinterpret_cast<engine_abi::SetOpenCloseProcs>(win::GetProcAddress(engine, "SetPlugInOpenAndCloseProcs"));
    if (set) set(&Open, &Close);
  }

  static Group* GroupObject() { return static_cast<Group*>(GetProcessGroup()); }

 private:
  static inline int s_openCount = 0;
};
