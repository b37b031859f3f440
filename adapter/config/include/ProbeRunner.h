#pragma once
// Runs the probe "Sondrel" (beside this program) on one plug-in in its own hidden
// process, polls it every 50 ms and kills it after the time-out. The findings are then
// in the exchange record; callers rely on the exit code only to pass over files that are
// no VST plug-ins at all.
#include <string>

inline constexpr int kScanProbeTimeoutMs = 15000;
inline constexpr int kRedetectProbeTimeoutMs = 45000;
inline constexpr int kProbeKilledExitCode = -100;
// The probe's answer for a file that is no VST plug-in: not a shared object, or one with
// neither of the VST entry points ("VSTPluginMain", "main").
inline constexpr int kProbeNotAPlugIn = 17;

// The probe beside this program, and the message that names it and its folder when it
// is not there, cannot be run, or could have been put or changed there by another user
// (win/program_trust.h), who would then run as the person.
std::string ProbeProgramPath();
bool ProbeProgramPresent();
std::string MissingProbeMessage();

// The probe's exit code, STILL_ACTIVE (259) when even the last kills did not take, or -1
// when the probe could not be started. `singlePlug` starts it with "-nostream".
int RunProbe(const std::string& pluginPath, int timeoutMs, bool singlePlug);
