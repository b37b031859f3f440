/*
 * Checks how a Windows library name becomes a shared object name, and that asking for a library
 * that isn't loaded or doesn't exist gives null.
 */
#include "win/module_aliases.h"

#include <gtest/gtest.h>

TEST(ModuleAliases, WindowsLibraryNamesMapToSharedObjects) {
  struct Case {
    const char* name;
    const char* mapped;
  };
  // The suffix matches in any case while the stem keeps its own, so dae.Dll gives libdae.so; a
  // bare .dll has no stem and stays as it is.
  const Case cases[] = {{"DAE.dll", "libDAE.so"},       {"DSI.DLL", "libDSI.so"},
                        {"dae.Dll", "libdae.so"},       {"/opt/x/DSI.dll", "/opt/x/libDSI.so"},
                        {"libDAE.so", "libDAE.so"},     {".dll", ".dll"},
                        {"DAE.dll.bak", "DAE.dll.bak"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(win::SharedObjectName(c.name), c.mapped) << c.name;
  EXPECT_EQ(win::SharedObjectName(nullptr), "");
}

TEST(ModuleAliases, LookupTakesNoLoad) {
  EXPECT_EQ(win::GetModuleHandleA("DAE.dll"), nullptr);
  EXPECT_EQ(win::GetModuleHandleA("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(win::LoadLibraryA("NoSuchLibrary.dll"), nullptr);
}
