#include "CVstWrapperPluginMaker.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "MessageBoxes.h"
#include "PatchCopyFile.h"
#include "PlaceholderConfig.h"
#include "ProgramFolder.h"
#include "WholeFiles.h"
#include "ZanShared/ZanSharedInterface.h"
#include "win/paths.h"

namespace {

constexpr const char* kPluginSubfolder = "/Velmar/DAE/Plug-Ins";
constexpr const char* kCompanionSuffix = ".rsr";
constexpr std::size_t kPathBufferSize = 260;

std::string Expand(const char* variable) {
  char buffer[4096] = {};
  win::DWORD size = win::ExpandEnvironmentStrings(variable, buffer, sizeof buffer);
  return size > 0 && size <= sizeof buffer ? std::string(buffer) : std::string();
}

}  // namespace

std::string CVstWrapperPluginMaker::PluginFolderOf(const char* variable) {
  const std::string expanded = Expand(variable);
  return expanded.empty() ? expanded : expanded + kPluginSubfolder;
}

std::string CVstWrapperPluginMaker::NamedPluginFolder() {
  return win::KnownFolderPath(win::KnownFolderId::CommonProgramFiles) + kPluginSubfolder;
}

bool CVstWrapperPluginMaker::CanWritePluginFolder(const char* variable, std::string* folder, std::string* why) {
  const std::string pluginFolder = PluginFolderOf(variable);
  if (pluginFolder.empty()) {
    if (why) *why = std::string(variable) + " names no folder";
    return false;
  }
  // No installer makes the host's folder on this system: the first run makes it.
  std::error_code error;
  std::filesystem::create_directories(pluginFolder, error);
  if (error) {
    if (why) *why = error.message();
    return false;
  }
  // A file of its own, made and removed at once: a test file left there would lie among
  // the host's plug-ins, and one of a fixed name could be a file of someone else's.
  std::string test = pluginFolder + "/.tolvane-write-test-XXXXXX";
  const int made = ::mkstemp(test.data());
  if (made < 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  ::close(made);
  ::unlink(test.c_str());
  if (folder) *folder = pluginFolder;
  return true;
}

std::string CVstWrapperPluginMaker::WritablePluginFolder() {
  std::string folder;
  if (CanWritePluginFolder("%CommonProgramFiles%", &folder)) return folder;
  if (CanWritePluginFolder("%ProgramFiles%", &folder)) return folder;
  return {};
}

std::string CVstWrapperPluginMaker::TemplatePath() { return ProgramFolder() + "/template.dpm"; }

std::string CVstWrapperPluginMaker::MissingTemplateMessage(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return "Couldn't find the adapter template " + file.substr(slash + 1) + " in " + file.substr(0, slash) +
         ", where it is installed beside Tolvane: no wrapper can be written. Please re-install Rendaro.";
}

std::string CVstWrapperPluginMaker::WrapperPath(const std::string& folder, const std::string& originalName) {
  // A name that is not clean could lead the path out of the folder, or cut it short.
  if (CVstPluginInfo::CleanName(originalName) != originalName) return {};
  return folder + "/VW" + originalName + ".dpm";
}

bool CVstWrapperPluginMaker::HasWrapper(const CVstPluginInfo& record) {
  const std::string folder = WritablePluginFolder();
  if (folder.empty()) return false;
  const std::string wrapperPath = WrapperPath(folder, record.originalName);
  if (wrapperPath.empty()) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(wrapperPath, error) &&
         std::filesystem::is_regular_file(wrapperPath + kCompanionSuffix, error);
}

CVstWrapperPluginMaker::CVstWrapperPluginMaker(const CVstPluginInfo& record) {
  std::string folder = WritablePluginFolder();
  if (folder.empty()) {
    AlertBox("Couldn't write to the Pro Tools plug-ins folder.");
    return;
  }
  std::string wrapperPath = WrapperPath(folder, record.originalName);
  if (wrapperPath.empty()) {
    AlertBox("The record name \"" + record.originalName + "\" cannot name a wrapper file; no wrapper was touched.");
    return;
  }
  // Virtual calls from the constructor reach this class's own operations, as intended.
  CVstWrapperPluginMaker::RemoveWrapper(record, wrapperPath);
  if (record.doWrapping != 0) CVstWrapperPluginMaker::MakeWrapper(record, wrapperPath);
  RemoveUnusedSharedLibrary(folder);
}

std::string CVstWrapperPluginMaker::SharedLibraryPath(const std::string& folder) {
  return folder + "/" + kZanSharedFileName;
}

bool CVstWrapperPluginMaker::InstallSharedLibrary(const std::string& folder) {
  const std::string source = ProgramFolder() + "/" + kZanSharedFileName;
  std::string bytes;
  if (!ReadWholeFile(source, &bytes)) {
    AlertBox("Error opening source file: " + source);
    return false;
  }
  // An equal library stays as it is: a host may have it loaded.
  const std::string target = SharedLibraryPath(folder);
  std::string present;
  if (ReadWholeFile(target, &present) && present == bytes) return true;
  if (!ReplaceWholeFile(target, bytes)) {
    AlertBox("Error opening target file: " + target);
    return false;
  }
  return true;
}

void CVstWrapperPluginMaker::RemoveUnusedSharedLibrary(const std::string& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() >= 6 && name.rfind("VW", 0) == 0 && name.compare(name.size() - 4, 4, ".dpm") == 0) return;
  }
  // A folder that cannot be listed may hold wrappers: keep the library.
  if (error) return;
  ::unlink(SharedLibraryPath(folder).c_str());
}

bool CVstWrapperPluginMaker::RemoveWrapper(const CVstPluginInfo&, const std::string& wrapperPath) {
  ::unlink(wrapperPath.c_str());
  return ::unlink((wrapperPath + kCompanionSuffix).c_str()) == 0 || errno == ENOENT;
}

void CVstWrapperPluginMaker::MakeWrapper(const CVstPluginInfo& record, const std::string& wrapperPath) {
  // A cut path would name another file or none: better no wrapper than one that cannot load.
  if (record.pathOnDisk.size() > placeholder::kPath.size()) {
    AlertBox("The plug-in path is too long to be wrapped: " + record.pathOnDisk);
    return;
  }
  // The library first, so that a host finding the new wrapper finds it too.
  const std::size_t slash = wrapperPath.rfind('/');
  InstallSharedLibrary(slash == std::string::npos ? std::string(".") : wrapperPath.substr(0, slash));
  std::string templatePath = TemplatePath();
  // Without it every step below would fail on its own: one message says what is missing.
  for (const std::string& file : {templatePath, templatePath + kCompanionSuffix}) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
      AlertBox(MissingTemplateMessage(file));
      return;
    }
  }
  char name[kPathBufferSize] = {};
  std::snprintf(name, sizeof name, "VSTW %s", record.friendlyName.c_str());
  char number[64];
  PatchCopyFile(templatePath, wrapperPath, placeholder::kName, name);
  PatchCopyFile(wrapperPath, wrapperPath, placeholder::kPath, record.pathOnDisk);
  PatchCopyFile(wrapperPath, wrapperPath, placeholder::kVendor, record.vendorName);
  std::snprintf(number, sizeof number, "NUM_OUTPUTS:%d", static_cast<int>(record.numOutputs));
  PatchCopyFile(wrapperPath, wrapperPath, placeholder::kNumOutputs, number);
  std::snprintf(number, sizeof number, "PLUGIN_ID:%d", static_cast<int>(record.uniqueIdentifier));
  PatchCopyFile(wrapperPath, wrapperPath, placeholder::kPluginId, number);
  PatchCopyFile(wrapperPath, wrapperPath, placeholder::kType,
                placeholder::TypeValue(record.pluginCategory, record.isMidiFx));
  PatchCopyFile(wrapperPath, wrapperPath, placeholder::kOutputConfig,
                placeholder::OutputConfigValue(record.numOutputs, record.canMono));
  PatchCopyFile(templatePath + kCompanionSuffix, wrapperPath + kCompanionSuffix, placeholder::kCompanionName,
                record.friendlyName);
}
