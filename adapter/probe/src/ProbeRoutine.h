#pragma once
#include <string>

inline constexpr int kProbeLoadFailed = 16;

// The probe's examination of the one plug-in named in the exchange record: load it
// through the probe's host object, ask it for its properties, switch processing on and
// off once (unless noStream), write the findings and unload it. Returns the exit code:
// 0 when examined, 16 when it could not be created, 17 (kProbeNotAPlugIn) when the file is
// no VST plug-in at all, which is then not loaded. Says the outcome in one line. A fault or exception inside the
// plug-in ends the process with 16 and leaves the record invalid.
int RunProbeRoutine(bool noStream);

// The display name the probe derives from a path when the plug-in gives none: the part
// after the last '/' (at most 58 characters), cut at its last '.' when the extension is
// exactly ".so", ".SO", ".vst" or ".VST".
std::string NameFromPluginPath(const std::string& path);
// '/' and '\' become '_'; 24 characters or more are cut to 22.
std::string CleanProbeText(const std::string& text);
