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
  // "__Temp_Plugin__" and originalName is read from it first, and cleaned.
  void Load(bool exchange);
  // Never writes the exchange record.
  void Save() const;
  void Remove() const;

  // The value name "<record>.<field>".
  static std::string ValueName(const std::string& record, const char* field);
  // A record name as the probe makes one: '/', '\\' and NUL become '_', so that the name
  // of the record's wrapper file stays a name in the plug-ins folder. Not cut: names made
  // from file names, and names made unique, are longer than the probe's.
  static std::string CleanName(const std::string& name);
  // "__Temp_Plugin__" in any case: the exchange record's, never a plug-in's.
  static bool IsReservedName(const std::string& name);

  // The record's fields by their value names, in their stored order.
  struct NumberField {
    const char* name;
    std::int32_t CVstPluginInfo::*member;
  };
  struct TextField {
    const char* name;
    std::string CVstPluginInfo::*member;
  };
  static const NumberField kNumberFields[11];
  static const TextField kTextFields[4];
};

// Every record of the database except the exchange record, sorted. A record whose name
// is not clean (written by another version, or by hand) is moved to its clean name, made
// unique among the records.
std::vector<CVstPluginInfo> ReadPluginDatabase();
// Stable, by friendlyName ignoring case.
void SortPluginList(std::vector<CVstPluginInfo>& list);
