#pragma once
// The configuration program's data and its detection run: the search paths, the plug-in
// database list, and one run that finds plug-in files, has each probed, records it and
// writes its wrapper. The main window builds on this and shows its lines; unattended
// runs use it without a window.
#include <string>
#include <vector>

#include "CVstPluginInfo.h"
#include "CommandLine.h"
#include "DetectionTally.h"

class DetectionListener {
 public:
  virtual ~DetectionListener() = default;
  virtual void AddMessage(const std::string& line) = 0;
  // After each candidate: the window selects the last row, redraws, and in an
  // interactive run dispatches its waiting messages.
  virtual void CandidateDone(bool interactive) = 0;
};

class PluginDetection {
 public:
  static constexpr int kMaxSearchPaths = 32;

  PluginDetection(RunOptions& options, DetectionListener* listener = nullptr);

  // What building the main window does: records the install folder, loads the search
  // paths (with their defaults) and reads the database.
  void Initialize();

  void LoadSearchPaths();
  void SaveSearchPaths();
  void LoadDatabase();

  // One detection run; wrapFlag 1 wraps every valid plug-in found. An unattended run prints
  // its lines and what it wrapped on the options' report stream; one that wrapped nothing
  // says why on the failures stream and ends with kExitNothingWrapped. Files that are no
  // VST plug-ins are passed over; in an unattended run so are other vendors' plug-ins
  // (the vendor compared as VendorMatches does), whose records stay as they were. A file
  // the probe examined before and that has not changed since is not probed again
  // (ProbeFindings), except in a single-plug run. A missing probe (or, when wrapping,
  // template) is said once and stops the run before any candidate, with kExitCannotRun.
  void DetectPlugins(int wrapFlag);
  void DetectAndWrap() { DetectPlugins(1); }

  std::vector<std::string>& SearchPaths() { return searchPaths_; }
  std::vector<CVstPluginInfo>& Database() { return database_; }
  RunOptions& Options() { return options_; }
  void SetProbeTimeout(int milliseconds) { probeTimeoutMs_ = milliseconds; }

  // Makes `record` the invalid record of the plug-in file `path`: not valid, not to be
  // wrapped, named after the file.
  static void MarkInvalid(CVstPluginInfo& record, const std::string& path);
  // Names from a file path: after the last '/', at most 62 characters, cut at the last '.'.
  static std::string NameFromFile(const std::string& path);
  // The probe's rule for names and vendors: '/' and '\' become '_', 24 or more
  // characters are cut to 22.
  static std::string ProbeFormOfText(const std::string& text);

 private:
  void AddMessage(const std::string& line);
  std::vector<std::string> CollectCandidates(bool* singlePlug);
  void ExamineCandidate(const std::string& candidate, int number, int total, int wrapFlag, bool singlePlug);
  void MakeNameUnique(CVstPluginInfo& record) const;
  void MakeNameFreeForPath(CVstPluginInfo& record) const;
  bool SameName(const CVstPluginInfo& record, const std::string& name) const;
  // Held by a record of the list, or reserved.
  bool NameTaken(const std::string& name) const;

  RunOptions& options_;
  DetectionListener* listener_;
  std::vector<std::string> searchPaths_;
  std::vector<CVstPluginInfo> database_;
  int probeTimeoutMs_;
  DetectionTally tally_;
};
