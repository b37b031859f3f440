// A stand-in for the probe in the runner tests. FAKE_PROBE_SLEEP_MS makes it wait,
// FAKE_PROBE_EXIT gives its exit code, FAKE_PROBE_UID writes a valid finding for the
// path the runner handed over (named FAKE_PROBE_NAME, by FAKE_PROBE_VENDOR, or after
// the file), and records its arguments in FAKE_PROBE_ARGS.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "CVstPluginInfo.h"
#include "SettingsRegistry.h"

int main(int argc, char** argv) {
  if (const char* file = std::getenv("FAKE_PROBE_ARGS")) {
    if (std::FILE* out = std::fopen(file, "w")) {
      for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
      std::fclose(out);
    }
  }
  if (const char* uid = std::getenv("FAKE_PROBE_UID")) {
    std::string path;
    ReadSettingString(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "pathOnDisk").c_str(), &path);
    const char* name = std::getenv("FAKE_PROBE_NAME");
    std::string fileName = path.substr(path.rfind('/') + 1);
    std::string chosen = name ? name : fileName.substr(0, fileName.rfind('.'));
    const char* vendor = std::getenv("FAKE_PROBE_VENDOR");
    WriteSettingString(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "originalName").c_str(), chosen);
    WriteSettingString(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "friendlyName").c_str(), chosen);
    WriteSettingString(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "vendorName").c_str(),
                       vendor ? vendor : "FakeVendor");
    WriteSettingDword(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "numOutputs").c_str(), 2);
    WriteSettingDword(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "isValidPlugin").c_str(), 1);
    WriteSettingDword(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "uniqueIdentifier").c_str(),
                      std::atoi(uid));
  }
  if (const char* ms = std::getenv("FAKE_PROBE_SLEEP_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
  const char* code = std::getenv("FAKE_PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
