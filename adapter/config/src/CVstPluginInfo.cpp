/*
 * Keeps plug-in records in the registry as separate values whose names start with the record's
 * originalName. Two tables pair each value name with a member, and loading, saving and removing
 * all walk them, so a field added to a table takes part in all three. A record's identity is its
 * originalName, which must be set before any of these calls except an exchange load. Reading the
 * whole database finds the records by their originalName values, loads each one, repairs unclean
 * names and sorts the result.
 */
#include "CVstPluginInfo.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "SettingsRegistry.h"

// The stored order of the number values.
const CVstPluginInfo::NumberField CVstPluginInfo::kNumberFields[11] = {
    {"isValidPlugin", &CVstPluginInfo::isValidPlugin},
    {"vendorVersion", &CVstPluginInfo::vendorVersion},
    {"forceValidation", &CVstPluginInfo::forceValidation},
    {"pluginCategory", &CVstPluginInfo::pluginCategory},
    {"doWrapping", &CVstPluginInfo::doWrapping},
    {"isSynth", &CVstPluginInfo::isSynth},
    {"isMidiFx", &CVstPluginInfo::isMidiFx},
    {"numInputs", &CVstPluginInfo::numInputs},
    {"numOutputs", &CVstPluginInfo::numOutputs},
    {"uniqueIdentifier", &CVstPluginInfo::uniqueIdentifier},
    {"canMono", &CVstPluginInfo::canMono}};

// originalName stays last: ReadPluginDatabase lists a record only if that value exists, so a new
// record whose saving is cut short is not listed half written.
const CVstPluginInfo::TextField CVstPluginInfo::kTextFields[4] = {{"pathOnDisk", &CVstPluginInfo::pathOnDisk},
                                                                  {"friendlyName", &CVstPluginInfo::friendlyName},
                                                                  {"vendorName", &CVstPluginInfo::vendorName},
                                                                  {"originalName", &CVstPluginInfo::originalName}};

namespace {

using NumberField = CVstPluginInfo::NumberField;
using TextField = CVstPluginInfo::TextField;
const auto& kNumbers = CVstPluginInfo::kNumberFields;
const auto& kTexts = CVstPluginInfo::kTextFields;

constexpr std::string_view kOriginalNameSuffix = ".originalName";

}  // namespace

std::string CVstPluginInfo::ValueName(const std::string& record, const char* field) { return record + "." + field; }

void CVstPluginInfo::Load(bool exchange) {
  std::string record = exchange ? kExchangeRecordName : originalName;
  if (exchange) {
    ReadSettingString(kDatabaseKey, ValueName(record, "originalName").c_str(), &originalName);
    // The probe's name is cleaned before it can become part of a value name or a file name.
    originalName = CleanName(originalName);
  }
  for (const NumberField& field : kNumbers)
    ReadSettingDword(kDatabaseKey, ValueName(record, field.name).c_str(), &(this->*field.member));
  // originalName is the record's name and is not read again here.
  for (const TextField& field : kTexts) {
    if (field.member == &CVstPluginInfo::originalName) continue;
    ReadSettingString(kDatabaseKey, ValueName(record, field.name).c_str(), &(this->*field.member));
  }
}

void CVstPluginInfo::Save() const {
  // The exchange record belongs to the probe's findings; a plug-in saved under its name would
  // overwrite them.
  if (strcasecmp(originalName.c_str(), kExchangeRecordName) == 0) return;
  for (const NumberField& field : kNumbers)
    WriteSettingDword(kDatabaseKey, ValueName(originalName, field.name).c_str(), this->*field.member);
  for (const TextField& field : kTexts)
    WriteSettingString(kDatabaseKey, ValueName(originalName, field.name).c_str(), this->*field.member);
}

void CVstPluginInfo::Remove() const {
  // The values are located through the current originalName, so a record must be removed before it
  // is renamed.
  for (const NumberField& field : kNumbers) DeleteSetting(kDatabaseKey, ValueName(originalName, field.name).c_str());
  for (const TextField& field : kTexts) DeleteSetting(kDatabaseKey, ValueName(originalName, field.name).c_str());
}

std::string CVstPluginInfo::CleanName(const std::string& name) {
  std::string clean = name;
  // Replacement is one for one, so "a/b" becomes "a_b" with its length kept, and cleaning a clean
  // name changes nothing; comparing a name with its cleaned form therefore tells whether it was
  // clean.
  for (char& c : clean)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return clean;
}

bool CVstPluginInfo::IsReservedName(const std::string& name) {
  // strcasecmp stops at the first NUL, so the length check keeps a longer name with a NUL after
  // the reserved text from matching.
  return strcasecmp(name.c_str(), kExchangeRecordName) == 0 && name.size() == std::strlen(kExchangeRecordName);
}

namespace {

bool NameTaken(const std::vector<CVstPluginInfo>& list, const CVstPluginInfo& self, const std::string& name) {
  if (CVstPluginInfo::IsReservedName(name)) return true;
  // The record itself is skipped by address, so `self` must be the element of `list`, not a copy
  // of it.
  for (const CVstPluginInfo& other : list)
    if (&other != &self && strcasecmp(other.originalName.c_str(), name.c_str()) == 0) return true;
  return false;
}

}  // namespace

std::vector<CVstPluginInfo> ReadPluginDatabase() {
  std::vector<CVstPluginInfo> list;
  for (const std::string& name : ListStringSettings(kDatabaseKey)) {
    // The last dot is the separator because record names may contain dots: "Comp.v2.originalName"
    // belongs to the record "Comp.v2".
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || std::string_view(name).substr(dot) != kOriginalNameSuffix) continue;
    CVstPluginInfo record;
    record.originalName = name.substr(0, dot);
    if (strcasecmp(record.originalName.c_str(), kExchangeRecordName) == 0) continue;
    record.Load(false);
    list.push_back(std::move(record));
  }
  // Its old values go: a name left in them would come back at every start. Its old
  // wrapper, whose path may lead out of the plug-ins folder, is not touched.
  for (CVstPluginInfo& record : list) {
    std::string clean = CVstPluginInfo::CleanName(record.originalName);
    if (clean == record.originalName) continue;
    // Removal comes before the new name is set, while the old one still leads to the old values.
    // Each pass below adds one '_', so with "a_b" already in the list, "a/b" ends as "a_b_". Names
    // changed earlier in this loop count too, since the list is updated in place.
    record.Remove();
    while (NameTaken(list, record, clean)) clean += '_';
    record.originalName = clean;
    record.Save();
  }
  SortPluginList(list);
  return list;
}

void SortPluginList(std::vector<CVstPluginInfo>& list) {
  // Records with equal display names keep the order they had, so sorting again does not shuffle
  // them.
  std::stable_sort(list.begin(), list.end(), [](const CVstPluginInfo& a, const CVstPluginInfo& b) {
    return strcasecmp(a.friendlyName.c_str(), b.friendlyName.c_str()) < 0;
  });
}
