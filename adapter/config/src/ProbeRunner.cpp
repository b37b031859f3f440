/*
 * Runs the probe as a separate hidden process on one plug-in file, polls until it ends, and kills
 * it at the time-out. The plug-in's path goes out through the settings database, not the command
 * line, so it must be written before the start. RunProbe returns the probe's own exit code, -1
 * when it could not be started, or a value that tells of a kill or of a process that would not
 * end. Calls share one exchange record, so two runs must not overlap.
 */
#include "ProbeRunner.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "CVstPluginInfo.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "SettingsRegistry.h"
#include "win/clock.h"
#include "win/handle.h"
#include "win/process.h"
#include "win/program_trust.h"
#include "win/show_command.h"

namespace {

constexpr int kPollMs = 50;
constexpr int kKillWaitMs = 100;
constexpr int kExtraKillAttempts = 3;

int ReadExitCode(win::HANDLE process, win::DWORD* code) { return win::GetExitCodeProcess(process, code) ? 1 : 0; }

}  // namespace

std::string ProbeProgramPath() { return ProgramFolder() + "/Sondrel"; }

namespace {

bool ProbeFilePresent() {
  std::error_code error;
  return std::filesystem::is_regular_file(ProbeProgramPath(), error) && ::access(ProbeProgramPath().c_str(), X_OK) == 0;
}

}  // namespace

bool ProbeProgramPresent() { return ProbeFilePresent() && win::WhyNotTrusted(ProbeProgramPath()).empty(); }

std::string MissingProbeMessage() {
  // One another user could have put or changed there would run as the person.
  if (ProbeFilePresent())
    if (std::string why = win::WhyNotTrusted(ProbeProgramPath()); !why.empty())
      return "Won't run the VST probe helper application Sondrel in " + ProgramFolder() +
             ", where it is installed beside Tolvane: " + why + ". No plug-in can be examined.";
  return "Couldn't find the VST probe helper application Sondrel in " + ProgramFolder() +
         ", where it is installed beside Tolvane: no plug-in can be examined. Please re-install Rendaro.";
}

int RunProbe(const std::string& pluginPath, int timeoutMs, bool singlePlug) {
  std::string program = ProbeProgramPath();
  WriteSettingString(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "pathOnDisk").c_str(), pluginPath);
  // A probe that never starts, or dies before its first write, must not leave the
  // previous plug-in's findings to be taken for this one.
  WriteSettingDword(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "isValidPlugin").c_str(), 0);
  WriteSettingDword(kDatabaseKey, CVstPluginInfo::ValueName(kExchangeRecordName, "uniqueIdentifier").c_str(), 0);

  win::SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  // Without this flag hProcess stays null and there would be nothing to poll or kill; the handle
  // it yields is ours to close.
  info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = program.c_str();
  info.lpParameters = singlePlug ? "-nostream" : nullptr;
  info.lpDirectory = nullptr;
  info.nShow = win::SW_HIDE;
  if (!win::ShellExecuteEx(&info) || !info.hProcess) {
    AlertBox("Couldn't run the VST probe helper application. Please re-install Rendaro or contact Tech Support.");
    return -1;
  }
  win::HANDLE process = info.hProcess;
  win::DWORD code = win::STILL_ACTIVE;
  // Whole polls only: 1020 ms gives 20 sleeps of 50 ms, and less than 50 gives none, so a probe
  // still running at the first read is killed at once.
  int polls = timeoutMs / kPollMs;
  bool read = ReadExitCode(process, &code);
  for (int made = 0; read && code == win::STILL_ACTIVE && made < polls; ++made) {
    win::Sleep(kPollMs);
    read = ReadExitCode(process, &code);
  }
  ReadExitCode(process, &code);
  if (code == win::STILL_ACTIVE) {
    if (!win::TerminateProcess(process, static_cast<win::UINT>(kProbeKilledExitCode)))
      AlertBox("Couldn't kill the process!");
    win::Sleep(kKillWaitMs);
    ReadExitCode(process, &code);
    // The code is not read again after these extra tries, so a probe that outlasted the first wait
    // is returned as STILL_ACTIVE, which ProbeFindings::Remember does not keep.
    if (code == win::STILL_ACTIVE) {
      for (int attempt = 0; attempt < kExtraKillAttempts; ++attempt) {
        win::Sleep(kKillWaitMs);
        win::TerminateProcess(process, static_cast<win::UINT>(kProbeKilledExitCode));
      }
    }
  }
  win::CloseHandle(process);
  return static_cast<int>(code);
}
