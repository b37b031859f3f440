#pragma once
// One plug-in record of the database, stored as fifteen values "<originalName>.<field>"
// under software\Brantis\Rendaro20\PluginDatabase; "__Temp_Plugin__" is the record
// through which the probe hands its findings over.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kExchangeRecordName = "__Temp_Plugin__";

class CVstPluginInfo {
 public:
  std::int32_t isValidPlugin = 0;
  std::string pathOnDisk;
  std::string friendlyName;
  std::string vendorName;
  std::string originalName;
  std::int32_t vendorVersion = 0;
  std::int32_t forceValidation = 0;
  std::int32_t pluginCategory = 0;
  std::int32_t doWrapping = 0;
  std::int32_t isSynth = 0;
  std::int32_t isMidiFx = 0;
  std::int32_t numInputs = 0;
  std::int32_t numOutputs = 0;
  std::int32_t canMono = 0;
  std::int32_t uniqueIdentifier = 0;

  // Missing values leave their fields as they are. With `exchange` the record is
  // "__Temp_Plugin__" and originalName is read from it first.
  void Load(bool exchange);
  // Never writes the exchange record.
  void Save() const;
  void Remove() const;

  // The value name "<record>.<field>".
  static std::string ValueName(const std::string& record, const char* field);
};

// Every record of the database except the exchange record, sorted.
std::vector<CVstPluginInfo> ReadPluginDatabase();
// Stable, by friendlyName ignoring case.
void SortPluginList(std::vector<CVstPluginInfo>& list);
