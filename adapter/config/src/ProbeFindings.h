#pragma once
// What the probe found in each plug-in file, kept with the file's identity (device, inode,
// size, modification and change times) and the probe's own, so that a detection run
// takes the findings again instead of probing a file that has not changed: a machine
// with a hundred plug-ins would otherwise spend a minute on every unattended run. A
// finding is the probe's exit code and the exchange record it left. Kept in one text value
// per file under software\Brantis\Rendaro20\ProbedFiles, written whole.
#include <string>

#include "CVstPluginInfo.h"

class ProbeFindings {
 public:
  // The finding of an earlier probe of `path` in the same mode ("-nostream" or not), when
  // neither the file nor the probe changed since; false when there is none.
  static bool Recall(const std::string& path, bool noStream, int* exitCode, CVstPluginInfo* findings);
  // Keeps what a probe of `path` answered. A probe that could not be started, could not
  // be ended, or was ended at its time-out found nothing and is not kept.
  static void Remember(const std::string& path, bool noStream, int exitCode, const CVstPluginInfo& findings);
};
