// Sondrel: the probe. Examines the one plug-in named in the exchange record in its own
// process and hands its findings back through the record; see ProbeRoutine.
#include <strings.h>

#include <ctime>
#include <string>

#include "CVstPluginInfo.h"
#include "ProbeLog.h"
#include "ProbeRoutine.h"
#include "SettingsRegistry.h"
#include "win/module.h"
#include "win/ole.h"

namespace {

std::string ExecutableFolder() {
  char path[4096] = {};
  win::DWORD length = win::GetModuleFileName(nullptr, path, sizeof path);
  std::string folder(path, length < sizeof path ? length : 0);
  std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  bool noStream = false;
  for (int i = 1; i < argc; ++i) noStream = noStream || strcasecmp(argv[i], "-nostream") == 0;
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
