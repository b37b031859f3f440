/*
 * Makes template files for tests by reading the whole built template into memory, replacing its
 * placeholder texts or leaving them alone, and writing the bytes under the caller's file name.
 * Both writers share one folder under the test root and return the new file's path.
 */
#include "TemplateCopies.h"

#include <filesystem>

#include "PlaceholderConfig.h"
#include "test_support.h"

namespace {

std::string CopyFolder() {
  std::string folder = testsupport::WinRoot() + "/copies";
  // An existing folder is no error here, so every write can ask for it.
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

std::string WriteTemplateCopy(const std::string& fileName, const TemplateConfig& config) {
  // Patching works on this in-memory copy, so the built template stays unpatched for later calls.
  std::string bytes = testsupport::ReadFile(testsupport::BinDir() + "/template.dpm");
  placeholder::Patch(bytes, placeholder::kVendor, config.vendor);
  placeholder::Patch(bytes, placeholder::kName, config.name);
  placeholder::Patch(bytes, placeholder::kPath, config.path);
  placeholder::Patch(bytes, placeholder::kType, config.type);
  placeholder::Patch(bytes, placeholder::kNumOutputs, config.outputs);
  placeholder::Patch(bytes, placeholder::kPluginId, config.id);
  placeholder::Patch(bytes, placeholder::kOutputConfig, config.config);
  std::string path = CopyFolder() + "/" + fileName;
  testsupport::WriteFile(path, bytes);
  return path;
}

std::string WriteUnpatchedCopy(const std::string& fileName) {
  std::string path = CopyFolder() + "/" + fileName;
  testsupport::WriteFile(path, testsupport::ReadFile(testsupport::BinDir() + "/template.dpm"));
  return path;
}
