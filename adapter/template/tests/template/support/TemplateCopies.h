#pragma once
// Copies of the built template patched as the configuration program patches them, each
// under its own file name (the loader shares one object per file).
#include <string>

struct TemplateConfig {
  std::string vendor = "TestVendor";
  std::string name = "VSTW TestGain";
  std::string path;
  std::string type = "PLUGIN_TYPE:Effect";
  std::string outputs = "NUM_OUTPUTS:2";
  std::string id = "PLUGIN_ID:1415071083";
  std::string config = "OUTPUT_CONFIG:Any";
};

// Writes the patched copy into the test's root as `fileName` and answers its path.
std::string WriteTemplateCopy(const std::string& fileName, const TemplateConfig& config);
// The built template unpatched, copied as `fileName`.
std::string WriteUnpatchedCopy(const std::string& fileName);
