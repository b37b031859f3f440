// Sondrel: the probe. Examines the one plug-in named in the exchange record in its own
// process and hands its findings back through the record; see ProbeRoutine.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "CVstPluginInfo.h"
#include "PelorinVersion.h"
#include "ProbeLog.h"
#include "ProbeLogFolder.h"
#include "ProbeRoutine.h"
#include "SettingsRegistry.h"
#include "VApplication.h"
#include "win/module.h"
#include "win/ole.h"

namespace {

constexpr const char* kHelp =
    "usage: Sondrel [-nostream]\n"
    "       Sondrel --help | --version\n"
    "\n"
    "Sondrel is the probe of the adapter's configuration program Tolvane, which starts it once\n"
    "for every plug-in file it examines. It loads the one VST plug-in named in the exchange\n"
    "record of Tolvane's plug-in database (the value __Temp_Plugin__.pathOnDisk), asks it for\n"
    "its name, vendor, channels and unique id, switches its processing on and off once, writes\n"
    "what it found back into that record and ends. Every step is appended to the log\n"
    "sondrel.log in the folder pelorin of your state folder ($XDG_STATE_HOME, else\n"
    "~/.local/state), made for you alone where missing. A folder there that is not yours\n"
    "alone, or anything but your own file in the log's place, means no log, said on\n"
    "standard error. Here:\n";
// After the log's path.
constexpr const char* kHelpRest =
    "A file without a VST entry point is not loaded.\n"
    "\n"
    "Options:\n"
    "  -nostream   do not switch the plug-in's processing on and off   (--nostream)\n"
    "  --help      print this text and end   (-help, -h, -?)\n"
    "  --version   print the program's name and version and end   (-version)\n"
    "\n"
    "Exit status: 0 the plug-in was examined; 2 a usage error; 16 the plug-in did not load, or\n"
    "no plug-in was named; 17 the file is no VST plug-in.\n";

// False after saying what was wrong.
bool ReadArguments(int argc, char** argv, bool& noStream, bool& help, bool& version) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (strcasecmp(argument, "-nostream") == 0 || strcasecmp(argument, "--nostream") == 0) {
      noStream = true;
    } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-help") == 0 ||
               std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-?") == 0) {
      help = true;
    } else if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-version") == 0) {
      version = true;
    } else {
      std::fprintf(stderr, "Sondrel: unknown argument \"%s\" (Sondrel --help lists the options)\n", argument);
      return false;
    }
  }
  return true;
}

// The log in the person's own folder, or none, said on standard error as the probe's
// other troubles are: the probe goes on without it.
void OpenLog() {
  std::string why;
  const int folder = ProbeLogFolder::Open(why);
  const bool opened = folder >= 0 && ProbeLog::Open(folder, ProbeLogFolder::Path(), why);
  if (folder >= 0) close(folder);
  if (!opened) std::fprintf(stderr, "Sondrel: keeping no log: %s\n", why.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bool noStream = false;
  bool help = false;
  bool version = false;
  if (!ReadArguments(argc, argv, noStream, help, version)) return 2;
  if (help) {
    const std::string folder = ProbeLogFolder::Path();
    std::fputs(kHelp, stdout);
    if (folder.empty())
      std::puts("  nowhere: there is no home folder to keep it in");
    else
      std::printf("  %s/sondrel.log\n", folder.c_str());
    std::fputs(kHelpRest, stdout);
    return 0;
  }
  // Before the log or the exchange record is touched: asking costs nothing.
  if (version) {
    std::printf("Sondrel %s\n", pelorin::kVersion);
    return 0;
  }
  // The application layer with its font list; the foundation library itself is not
  // initialised here, its class records are made on first use.
  VApplication::InitializeLibrary();
  VApplication::SetApplicationName("Sondrel.exe", "Brantis");
  VApplication::SetInstanceHandle(win::GetModuleHandle("Sondrel.exe"));
  win::CoInitialize(nullptr);
  // A probe that dies from here on leaves an invalid record behind.
  WriteSettingDword(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "isValidPlugin").c_str(), 0);
  WriteSettingString(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "vendorName").c_str(), "(unknown)");
  OpenLog();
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
