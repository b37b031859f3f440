#include "PluginDetection.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CVstWrapperPluginMaker.h"
#include "FileKinds.h"
#include "FindFiles.h"
#include "MessageBoxes.h"
#include "ProbeFindings.h"
#include "ProbeRunner.h"
#include "ProgramFolder.h"
#include "SettingsRegistry.h"
#include "VendorMatch.h"

namespace {

constexpr std::size_t kMaxFileNameLength = 62;
constexpr std::size_t kProbeNameLimit = 24;
constexpr std::size_t kProbeNameCut = 22;
constexpr const char* kUnknownVendor = "(unknown)";
constexpr const char* kNotWrappedNames[] = {"Kovrel Stereo", "Kovrel Groups", "Kovrel All", "Kovrel Ultra"};

bool EqualIgnoringCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// One plug-in file, however it was reached: the path as written, or the file its links lead to.
bool SamePlugIn(const std::string& a, const std::string& b) { return EqualIgnoringCase(a, b) || SameFile(a, b); }

bool IsCandidate(const std::string& path) {
  std::size_t dot = path.rfind('.');
  return dot != std::string::npos && strcasecmp(path.c_str() + dot, ".so") == 0;
}

std::string Format(const char* format, int number, int total, const std::string& a = {}, const std::string& b = {},
                   const std::string& c = {}) {
  char line[1024];
  std::snprintf(line, sizeof line, format, number, total, a.c_str(), b.c_str(), c.c_str());
  return line;
}

std::string SearchPathName(int index) { return "SearchPath_" + std::to_string(index); }

// The folders of the list that exist.
void AppendFolderList(const std::string& list, std::vector<std::string>& out) {
  for (std::size_t start = 0;;) {
    const std::size_t sep = list.find(':', start);
    std::string folder = list.substr(start, sep == std::string::npos ? sep : sep - start);
    if (!folder.empty() && IsFolder(folder)) out.push_back(std::move(folder));
    if (sep == std::string::npos) return;
    start = sep + 1;
  }
}

}  // namespace

PluginDetection::PluginDetection(RunOptions& options, DetectionListener* listener)
    : options_(options), listener_(listener), probeTimeoutMs_(kScanProbeTimeoutMs) {}

void PluginDetection::AddMessage(const std::string& line) {
  if (listener_) listener_->AddMessage(line);
  // Without a window the lines are the run's progress.
  if (options_.unattended && options_.report) {
    std::fprintf(options_.report, "Tolvane: %s\n", line.c_str());
    std::fflush(options_.report);
  }
}

void PluginDetection::Initialize() {
  WriteSettingString(kProgramKey, "InstallDir", ProgramFolder());
  LoadSearchPaths();
  LoadDatabase();
}

void PluginDetection::LoadSearchPaths() {
  searchPaths_.clear();
  for (int i = 0; i < kMaxSearchPaths; ++i) {
    std::string path;
    ReadSettingString(kSearchPathsKey, SearchPathName(i).c_str(), &path);
    if (!path.empty()) searchPaths_.push_back(path);
  }
  if (!searchPaths_.empty()) return;
  // A folder that does not exist would only be searched in vain: the program's own one
  // is a default only when it is there, and only then is it offered to other programs.
  const std::string standard = ProgramFolder() + "/Vstplugins";
  const bool standardExists = IsFolder(standard);
  if (standardExists) searchPaths_.push_back(standard);
  std::string vstPath;
  ReadSettingString(kVstKey, "VSTPluginsPath", &vstPath);
  // Linux keeps a list of plug-in folders, ':'-separated; each becomes a search path.
  if (!vstPath.empty())
    AppendFolderList(vstPath, searchPaths_);
  else if (standardExists)
    WriteSettingString(kVstKey, "VSTPluginsPath", standard);
  SaveSearchPaths();
}

void PluginDetection::SaveSearchPaths() {
  for (int i = 0; i < kMaxSearchPaths; ++i) {
    std::string name = SearchPathName(i);
    DeleteSetting(kSearchPathsKey, name.c_str());
    if (static_cast<std::size_t>(i) < searchPaths_.size())
      WriteSettingString(kSearchPathsKey, name.c_str(), searchPaths_[static_cast<std::size_t>(i)]);
  }
}

void PluginDetection::LoadDatabase() { database_ = ReadPluginDatabase(); }

std::string PluginDetection::NameFromFile(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string name = (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, kMaxFileNameLength);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string PluginDetection::ProbeFormOfText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '/' || c == '\\') c = '_';
  if (out.size() >= kProbeNameLimit) out.resize(kProbeNameCut);
  return out;
}

std::vector<std::string> PluginDetection::CollectCandidates(bool* singlePlug) {
  std::vector<std::string> collected;
  *singlePlug = false;
  if (!options_.scanFolder.empty()) {
    FindFiles(options_.scanFolder, true, true, false, collected);
  } else if (!options_.singleFile.empty()) {
    collected.push_back(options_.singleFile);
    *singlePlug = true;
  } else {
    AddMessage("Beginning detection of VST plug-ins.");
    for (const std::string& folder : searchPaths_) FindFiles(folder, true, true, false, collected);
  }
  std::vector<std::string> candidates;
  for (const std::string& path : collected) {
    if (!IsCandidate(path)) {
      if (*singlePlug) options_.exitCode = kExitNothingWrapped;
      continue;
    }
    // A file reached again, through a link or by another path, is examined once, where it
    // was first found: twice it would become two records and two wrappers of one plug-in.
    bool seen = false;
    for (const std::string& earlier : candidates) seen = seen || SamePlugIn(earlier, path);
    if (!seen) candidates.push_back(path);
  }
  return candidates;
}

bool PluginDetection::SameName(const CVstPluginInfo& record, const std::string& name) const {
  return EqualIgnoringCase(record.originalName, name);
}

bool PluginDetection::NameTaken(const std::string& name) const {
  if (CVstPluginInfo::IsReservedName(name)) return true;
  for (const CVstPluginInfo& other : database_)
    if (SameName(other, name)) return true;
  return false;
}

void PluginDetection::MakeNameUnique(CVstPluginInfo& record) const {
  // The exchange record's name is taken too: a record saved under it would be no record.
  while (NameTaken(record.originalName)) {
    if (CVstPluginInfo::IsReservedName(record.originalName)) record.originalName += '_';
    for (const CVstPluginInfo& other : database_)
      if (SameName(other, record.originalName)) record.originalName += '_';
  }
}

void PluginDetection::MakeNameFreeForPath(CVstPluginInfo& record) const {
  // The same plug-in keeps its record; a different one with the same name gets its own.
  for (;;) {
    if (CVstPluginInfo::IsReservedName(record.originalName)) {
      record.originalName += '_';
      continue;
    }
    const CVstPluginInfo* holder = nullptr;
    for (const CVstPluginInfo& other : database_)
      if (SameName(other, record.originalName)) holder = &other;
    if (!holder || SamePlugIn(holder->pathOnDisk, record.pathOnDisk)) return;
    record.originalName += '_';
  }
}

void PluginDetection::DetectPlugins(int wrapFlag) {
  bool singlePlug = false;
  std::vector<std::string> candidates = CollectCandidates(&singlePlug);
  int total = static_cast<int>(candidates.size());
  // Without the probe no candidate could be examined, and without the template none
  // wrapped: said once, and the run stops.
  if (total > 0) {
    std::string missing;
    const std::string templatePath = CVstWrapperPluginMaker::TemplatePath();
    std::error_code error;
    if (!ProbeProgramPresent())
      missing = MissingProbeMessage();
    else if (wrapFlag && !std::filesystem::is_regular_file(templatePath, error))
      missing = CVstWrapperPluginMaker::MissingTemplateMessage(templatePath);
    else if (wrapFlag && !std::filesystem::is_regular_file(templatePath + ".rsr", error))
      missing = CVstWrapperPluginMaker::MissingTemplateMessage(templatePath + ".rsr");
    if (!missing.empty()) {
      AddMessage("Detection stopped: nothing was examined.");
      AlertBox(missing);
      options_.exitCode = kExitCannotRun;
      return;
    }
  }
  tally_.Clear();
  tally_.CountCandidates(total);
  char line[256];
  std::snprintf(line, sizeof line, "Preparing to scan %d candidate plug-ins.", total);
  AddMessage(line);
  for (int i = 0; i < total; ++i)
    ExamineCandidate(candidates[static_cast<std::size_t>(i)], i + 1, total, wrapFlag, singlePlug);
  SortPluginList(database_);
  AddMessage("Detection completed.");
  if (!options_.unattended) return;
  // Nothing else tells the caller of an unattended run what it came to.
  if (tally_.Wrapped() == 0) {
    if (options_.exitCode == kExitDone) options_.exitCode = kExitNothingWrapped;
    if (options_.failures)
      std::fprintf(options_.failures, "%s\n", tally_.NothingWrappedReport(options_.vendor).c_str());
  } else if (options_.report) {
    std::fprintf(options_.report, "%s\n", tally_.WrappedReport(CVstWrapperPluginMaker::WritablePluginFolder()).c_str());
  }
}

void PluginDetection::ExamineCandidate(const std::string& candidate, int number, int total, int wrapFlag,
                                       bool singlePlug) {
  bool interactive = !options_.unattended;
  const CVstPluginInfo* known = nullptr;
  for (const CVstPluginInfo& record : database_)
    if (!known && SamePlugIn(record.pathOnDisk, candidate)) known = &record;
  if (known && interactive) {
    AddMessage(Format(known->isValidPlugin ? "[ %d / %d ] Plug-in %s is already in the database."
                                           : "[ %d / %d ] Plug-in %s is already in the database (invalid).",
                      number, total, known->originalName));
    if (listener_) listener_->CandidateDone(interactive);
    return;
  }
  CVstPluginInfo record;
  int probeCode = 0;
  // A file that has not changed since the probe examined it gives the same findings
  // again; one named on the command line is examined anew, as the person asks.
  const bool recalled = !singlePlug && ProbeFindings::Recall(candidate, false, &probeCode, &record);
  std::string probingLine = Format(recalled ? "[ %d / %d ] %s has not changed since it was examined: not probed again."
                                            : "[ %d / %d ] Probing file: %s.",
                                   number, total, candidate);
  AddMessage(probingLine);
  if (!recalled) {
    probeCode = RunProbe(candidate, probeTimeoutMs_, singlePlug);
    if (probeCode != kProbeNotAPlugIn) record.Load(true);
    ProbeFindings::Remember(candidate, singlePlug, probeCode, record);
  }
  // A file without a VST entry point (an ordinary library) is no plug-in: it is neither
  // listed nor recorded, so the table shows plug-ins only.
  if (probeCode == kProbeNotAPlugIn) {
    AddMessage(Format("[ %d / %d ] %s is not a VST plug-in; passed over.", number, total, candidate));
    if (singlePlug) options_.exitCode = kExitNothingWrapped;
    if (listener_) listener_->CandidateDone(interactive);
    return;
  }
  // Findings for some other path are not this plug-in's.
  if (record.pathOnDisk != candidate) record.isValidPlugin = 0;
  if (record.uniqueIdentifier == 0) record.isValidPlugin = 0;
  if (record.isValidPlugin) {
    record.doWrapping = wrapFlag;
    for (const char* name : kNotWrappedNames)
      if (EqualIgnoringCase(record.friendlyName, name)) record.doWrapping = 0;
    if (record.isSynth) record.pluginCategory = 1;
    if (singlePlug) options_.exitCode = kExitDone;
  } else {
    MarkInvalid(record, candidate);
    if (singlePlug) options_.exitCode = kExitNothingWrapped;
  }
  if (record.vendorName.size() < 2) record.vendorName = kUnknownVendor;
  const bool vendorMatches = VendorMatches(record.vendorName, options_.vendor);
  if (record.isValidPlugin) tally_.CountLoaded(record.vendorName, vendorMatches);
  std::string resultLine;
  if (interactive) {
    MakeNameUnique(record);
  } else if (!vendorMatches && record.isValidPlugin) {
    // Another vendor's plug-in is no finding about the plug-in: its record, and the
    // wrapper an earlier run made for it, stay as they are, and a later run for its own
    // vendor, or the window's detection, still wraps it.
    AddMessage(Format(known ? "[ %d / %d ] %s (by %s) is not made by %s: not wrapped; its record is kept."
                            : "[ %d / %d ] %s (by %s) is not made by %s: not wrapped.",
                      number, total, record.originalName, record.vendorName, options_.vendor));
    if (singlePlug) options_.exitCode = kExitNothingWrapped;
    if (listener_) listener_->CandidateDone(interactive);
    return;
  } else {
    MakeNameFreeForPath(record);
    if (!vendorMatches) {
      resultLine =
          Format("[ %d / %d ] %s (by %s) could not be wrapped, as it is invalid, failed to load, or not made by %s.",
                 number, total, record.originalName, record.vendorName, options_.vendor);
      if (singlePlug) options_.exitCode = kExitNothingWrapped;
    }
  }
  if (resultLine.empty()) {
    if (record.isValidPlugin) {
      const char* format = record.isSynth    ? "[ %d / %d ] Found instrument plug-in %s."
                           : record.isMidiFx ? "[ %d / %d ] Found effect plug-in %s with midi support."
                                             : "[ %d / %d ] Found effect plug-in %s.";
      resultLine = Format(format, number, total, record.originalName);
    } else if (interactive) {
      resultLine = Format("[ %d / %d ] %s could not be wrapped.", number, total, record.originalName) +
                   "         Please consult the VST wrapper's manual for possible reasons.";
      if (singlePlug) options_.exitCode = kExitNothingWrapped;
    } else {
      resultLine = probingLine;
    }
  }
  AddMessage(resultLine);
  if (record.isValidPlugin) {
    CVstWrapperPluginMaker maker(record);
    if (record.doWrapping && CVstWrapperPluginMaker::HasWrapper(record)) tally_.CountWrapped(record.originalName);
  }
  record.Save();
  database_.push_back(record);
  if (listener_) listener_->CandidateDone(interactive);
}

void PluginDetection::MarkInvalid(CVstPluginInfo& record, const std::string& path) {
  record.isValidPlugin = 0;
  // No wrapper is made for a plug-in that does not load, so none is asked for.
  record.doWrapping = 0;
  record.pathOnDisk = path;
  record.friendlyName = record.originalName = NameFromFile(path);
}
