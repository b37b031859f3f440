// Sondrel: the probe. Examines the one plug-in named in the exchange record in its own
// process and hands its findings back through the record; see ProbeRoutine.
#include <strings.h>

#include <ctime>
#include <string>

#include "CVstPluginInfo.h"
#include "ProbeLog.h"
#include "ProbeRoutine.h"
#include "SettingsRegistry.h"
#include "VApplication.h"
#include "VString.h"
#include "win/module.h"
#include "win/ole.h"

namespace {

// The folder of the running program, from the path the application layer keeps.
std::string ExecutableFolder() {
  VFoundation::VString folder(VApplication::GetModulePath()->CString());
  if (folder.IsEmpty()) return ".";
  folder.RemoveLastPathComponent();
  return folder.CString();
}

}  // namespace

int main(int argc, char** argv) {
  // The application layer with its font list; the foundation library itself is not
  // initialised here, its class records are made on first use.
  VApplication::InitializeLibrary();
  bool noStream = false;
  for (int i = 1; i < argc; ++i) noStream = noStream || strcasecmp(argv[i], "-nostream") == 0;
  VApplication::SetApplicationName("Sondrel.exe", "Brantis");
  VApplication::SetInstanceHandle(win::GetModuleHandle("Sondrel.exe"));
  win::CoInitialize(nullptr);
  // A probe that dies from here on leaves an invalid record behind.
  WriteSettingDword(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "isValidPlugin").c_str(), 0);
  WriteSettingString(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "vendorName").c_str(), "(unknown)");
  ProbeLog::Open(ExecutableFolder());
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  char time[16];
  std::strftime(date, sizeof date, "%m/%d/%y", &local);
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  ProbeLog::Write("\n%s", kLogOpenLine);
  ProbeLog::Write("Sondrel.exe  -- %s  %s\n", date, time);
  int code = RunProbeRoutine(noStream);
  win::CoUninitialize();
  return code;
}
