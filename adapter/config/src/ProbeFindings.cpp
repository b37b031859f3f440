#include "ProbeFindings.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ProbeRunner.h"
#include "SettingsRegistry.h"
#include "win/process.h"

namespace {

constexpr std::string_view kFindingsVersion = "findings 1\n";

using FindingNumber = CVstPluginInfo::NumberField;
using FindingText = CVstPluginInfo::TextField;
const auto& kFindingNumbers = CVstPluginInfo::kNumberFields;
const auto& kFindingTexts = CVstPluginInfo::kTextFields;

// Device, inode, size, modification and change times: a file replaced, rewritten or
// touched reads differently. Empty when the file cannot be read.
std::string IdentityOfFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  std::string identity;
  for (long long part :
       {static_cast<long long>(info.st_dev), static_cast<long long>(info.st_ino), static_cast<long long>(info.st_size),
        static_cast<long long>(info.st_mtim.tv_sec), static_cast<long long>(info.st_mtim.tv_nsec),
        static_cast<long long>(info.st_ctim.tv_sec), static_cast<long long>(info.st_ctim.tv_nsec)})
    identity += (identity.empty() ? "" : " ") + std::to_string(part);
  return identity;
}

// One line per text: a backslash and a line end are escaped.
std::string EscapedText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

bool UnescapedText(std::string_view line, std::string* text) {
  text->clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      *text += line[i];
      continue;
    }
    if (++i >= line.size()) return false;
    if (line[i] == '\\')
      *text += '\\';
    else if (line[i] == 'n')
      *text += '\n';
    else
      return false;
  }
  return true;
}

bool WholeNumber(std::string_view text, std::int32_t* value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end && !text.empty();
}

// What must read the same for a kept finding to count; empty when the file or the probe
// cannot be read.
std::string FindingsHeader(const std::string& path, bool noStream) {
  const std::string file = IdentityOfFile(path);
  const std::string probe = IdentityOfFile(ProbeProgramPath());
  if (file.empty() || probe.empty()) return {};
  return std::string(kFindingsVersion) + "path " + EscapedText(path) + "\nfile " + file + "\nprobe " + probe +
         "\nmode " + (noStream ? "nostream" : "stream") + "\n";
}

// The lines after the header, each "<name> <value>": the value of `name`, or none.
const std::string_view* ValueOf(const std::vector<std::pair<std::string_view, std::string_view>>& lines,
                                std::string_view name) {
  for (const auto& line : lines)
    if (line.first == name) return &line.second;
  return nullptr;
}

}  // namespace

bool ProbeFindings::Recall(const std::string& path, bool noStream, int* exitCode, CVstPluginInfo* findings) {
  const std::string header = FindingsHeader(path, noStream);
  if (header.empty()) return false;
  std::string stored;
  ReadSettingString(kProbedFilesKey, path.c_str(), &stored);
  if (!stored.starts_with(header)) return false;
  std::vector<std::pair<std::string_view, std::string_view>> lines;
  std::string_view rest = std::string_view(stored).substr(header.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string_view line = rest.substr(0, end);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    lines.emplace_back(line.substr(0, space), line.substr(space + 1));
    rest.remove_prefix(end + 1);
  }
  // A value damaged or written by hand is no finding: the file is probed again.
  CVstPluginInfo read;
  std::int32_t code = 0;
  const std::string_view* value = ValueOf(lines, "exit");
  if (!value || !WholeNumber(*value, &code)) return false;
  for (const FindingNumber& field : kFindingNumbers) {
    value = ValueOf(lines, field.name);
    if (!value || !WholeNumber(*value, &(read.*field.member))) return false;
  }
  for (const FindingText& field : kFindingTexts) {
    value = ValueOf(lines, field.name);
    if (!value || !UnescapedText(*value, &(read.*field.member))) return false;
  }
  *exitCode = code;
  *findings = read;
  return true;
}

void ProbeFindings::Remember(const std::string& path, bool noStream, int exitCode, const CVstPluginInfo& findings) {
  // A probe ended at its time-out may only have met a busy machine: the next run tries
  // again rather than passing the plug-in over until its file changes.
  if (exitCode == -1 || exitCode == static_cast<int>(win::STILL_ACTIVE) || exitCode == kProbeKilledExitCode) return;
  std::string text = FindingsHeader(path, noStream);
  if (text.empty()) return;
  text += "exit " + std::to_string(exitCode) + "\n";
  for (const FindingNumber& field : kFindingNumbers)
    text += std::string(field.name) + " " + std::to_string(findings.*field.member) + "\n";
  for (const FindingText& field : kFindingTexts)
    text += std::string(field.name) + " " + EscapedText(findings.*field.member) + "\n";
  WriteSettingString(kProbedFilesKey, path.c_str(), text);
}
