#pragma once
// Library-wide facts about how this copy was opened, kept beside the processes.
#include <cstdint>
#include <string>

// True once the copy was opened through the Windows open entry (WinPlugInOpen with 73).
bool GetWinPlugInOpenFlag();
void SetWinPlugInOpenFlag(bool opened);
// The platform's process manager; this platform has none.
void* GetProcessManager();
// Nothing in the library behaves differently on the answer.
bool IsWindowsHost();
void SetWindowsHostFlag(bool windowsHost);

// The resource companion's file record: volume, folder and a length-prefixed name.
#pragma pack(push, 2)
struct SResourceFileRecord {
  std::int16_t volume;
  std::int32_t folder;
  std::uint8_t name[256];
};
#pragma pack(pop)
static_assert(sizeof(SResourceFileRecord) == 262);

// The resource companion of a module: its whole file name with ".rsr" appended, as the
// configuration program writes it beside a wrapper ("VWx.dpm" has "VWx.dpm.rsr").
std::string ResourceFileNameFor(const std::string& modulePath);

// Built on first use from this module's own path.
const SResourceFileRecord* GetResourceFileName();
void SetResourceFileRecord(const SResourceFileRecord* record);
