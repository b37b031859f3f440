// The registry layer and the plug-in records.
#include <gtest/gtest.h>

#include <string>

#include "CVstPluginInfo.h"
#include "ConfigTestSupport.h"
#include "SettingsRegistry.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/testing/registry.h"

namespace {

// originalName is the record's key: its values are stored as "<originalName>.<field>". The input
// and output counts differ (3 and 4) and the identifier is negative, so a swapped count or a lost
// sign shows after a round trip.
CVstPluginInfo FullRecord(const std::string& name) {
  CVstPluginInfo r;
  r.isValidPlugin = 1;
  r.pathOnDisk = "/p/" + name + ".so";
  r.friendlyName = name;
  r.vendorName = "Vendor";
  r.originalName = name;
  r.vendorVersion = 7;
  r.forceValidation = 1;
  r.pluginCategory = 1;
  r.doWrapping = 1;
  r.isSynth = 1;
  r.isMidiFx = 1;
  r.numInputs = 3;
  r.numOutputs = 4;
  r.canMono = 1;
  r.uniqueIdentifier = -5;
  return r;
}

// The first part may have one character, the later ones need two. A part that is too short ends
// the path, so in {"A", "B", "Long"} the "B" drops "Long" as well.
TEST(SettingsRegistry, KeyPathsUseOnlyLongEnoughParts) {
  EXPECT_EQ(SettingsKeyPath({"Brantis", "Rendaro20", "PluginDatabase"}),
            "software\\Brantis\\Rendaro20\\PluginDatabase");
  EXPECT_EQ(SettingsKeyPath({"VST"}), "software\\VST");
  EXPECT_EQ(SettingsKeyPath({"A", "B", "Long"}), "software\\A");
  EXPECT_EQ(SettingsKeyPath({"A", "Bb", "C"}), "software\\A\\Bb");
  EXPECT_EQ(SettingsKeyPath({"A", "Bb", "Cc"}), "software\\A\\Bb\\Cc");
}

TEST(SettingsRegistry, TextsAreStoredWithoutNulAndReadWholeAtAnyLength) {
  // Either side of 255 bytes, a list of several folders, and a very long one.
  for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 300u, 5000u}) {
    SCOPED_TRACE(length);
    std::string written;
    // The letters cycle through the alphabet, so text that is cut or shifted differs from what was
    // written.
    for (std::size_t i = 0; written.size() < length; ++i) written += static_cast<char>('a' + i % 26);
    WriteSettingString(kDatabaseKey, "t", written);
    // Starting from "none" tells a value that is missing from one stored as the empty text of
    // length 0.
    std::string stored = "none";
    for (const auto& value :
         win::registry_debug::ListValues(win::HKEY_LOCAL_MACHINE, SettingsKeyPath(kDatabaseKey).c_str()))
      if (value.name == "t") stored = value.bytes;
    EXPECT_EQ(stored, written);
    std::string text = "old";
    ReadSettingString(kDatabaseKey, "t", &text);
    EXPECT_EQ(text, written);
  }
  // A text stored with a NUL inside ends there, as a C string read from it would.
  const char withNul[] = "first\0second";
  win::HKEY key = OpenSettingsKey(kDatabaseKey);
  ASSERT_NE(key, nullptr);
  // Written through the registry call itself, to place a NUL inside the value. The size is 12
  // bytes: "first", the NUL and "second", without the literal's own terminator.
  ASSERT_EQ(
      win::RegSetValueEx(key, "nul", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(withNul), sizeof withNul - 1),
      win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  std::string text;
  ReadSettingString(kDatabaseKey, "nul", &text);
  EXPECT_EQ(text, "first");
  // A missing value leaves the caller's variable alone, so callers can set their default before
  // they read.
  text = "old";
  ReadSettingString(kDatabaseKey, "missing", &text);
  EXPECT_EQ(text, "old");
  std::int32_t number = 9;
  ReadSettingDword(kDatabaseKey, "missing", &number);
  EXPECT_EQ(number, 9);
  WriteSettingDword(kDatabaseKey, "n", -2);
  ReadSettingDword(kDatabaseKey, "n", &number);
  EXPECT_EQ(number, -2);
  // Only text values are listed: "n", stored as a number just above, is not among them.
  std::vector<std::string> texts = ListStringSettings(kDatabaseKey);
  EXPECT_EQ(texts, (std::vector<std::string>{"nul", "t"}));
}

TEST(PluginDatabase, RoundTripRemoveAndExchangeLoad) {
  CVstPluginInfo saved = FullRecord("Acme Synth");
  saved.Save();
  CVstPluginInfo loaded = configtest::LoadRecord("Acme Synth");
  EXPECT_EQ(loaded.isValidPlugin, 1);
  EXPECT_EQ(loaded.pathOnDisk, saved.pathOnDisk);
  EXPECT_EQ(loaded.friendlyName, "Acme Synth");
  EXPECT_EQ(loaded.vendorName, "Vendor");
  EXPECT_EQ(loaded.vendorVersion, 7);
  EXPECT_EQ(loaded.forceValidation, 1);
  EXPECT_EQ(loaded.pluginCategory, 1);
  EXPECT_EQ(loaded.doWrapping, 1);
  EXPECT_EQ(loaded.isSynth, 1);
  EXPECT_EQ(loaded.isMidiFx, 1);
  EXPECT_EQ(loaded.numInputs, 3);
  EXPECT_EQ(loaded.numOutputs, 4);
  EXPECT_EQ(loaded.canMono, 1);
  EXPECT_EQ(loaded.uniqueIdentifier, -5);

  // An ordinary load never changes originalName; the exchange load takes the probe's.
  WriteSettingString(kDatabaseKey, "Acme Synth.originalName", "Other");
  loaded = configtest::LoadRecord("Acme Synth");
  EXPECT_EQ(loaded.originalName, "Acme Synth");
  WriteSettingString(kDatabaseKey, "__Temp_Plugin__.originalName", "Probed");
  // The exchange load reads the record named __Temp_Plugin__ whatever the object's own
  // originalName is, here "Before", and takes over the name stored there.
  CVstPluginInfo exchange;
  exchange.originalName = "Before";
  exchange.Load(true);
  EXPECT_EQ(exchange.originalName, "Probed");

  // The stored originalName is "Other" by now, but Remove() goes by the name in memory, so the
  // values under "Acme Synth." are the ones that go.
  saved.Remove();
  for (const auto& value :
       win::registry_debug::ListValues(win::HKEY_LOCAL_MACHINE, SettingsKeyPath(kDatabaseKey).c_str()))
    EXPECT_NE(value.name.rfind("Acme Synth.", 0), 0u) << value.name;
}

TEST(PluginDatabase, ListingSkipsTheExchangeRecordAndSortsByNameIgnoringCase) {
  // In capitals on purpose: the exchange record's name is recognised in either case. "nodot" has
  // no dot to part a record name from a field, so it makes no record.
  WriteSettingString(kDatabaseKey, "__TEMP_PLUGIN__.originalName", "x");
  WriteSettingString(kDatabaseKey, "nodot", "x");
  EXPECT_TRUE(ReadPluginDatabase().empty());
  for (const char* name : {"GAMMA", "beta", "Alpha"}) FullRecord(name).Save();
  // The dot inside this name must not be taken for the one before the field:
  // "My.Plug.friendlyName" belongs to "My.Plug". Its friendly name, "delta", decides its place in
  // the list, between "beta" and "GAMMA"; a comparison with case would put "GAMMA" before "beta".
  CVstPluginInfo dotted = FullRecord("My.Plug");
  dotted.friendlyName = "delta";
  dotted.Save();
  std::vector<CVstPluginInfo> list = ReadPluginDatabase();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].friendlyName, "Alpha");
  EXPECT_EQ(list[1].friendlyName, "beta");
  EXPECT_EQ(list[2].originalName, "My.Plug");
  EXPECT_EQ(list[3].friendlyName, "GAMMA");
}

TEST(PluginDatabase, SavingNeverWritesTheExchangeRecord) {
  // The name is reserved for passing the probe's findings on. A record saved under it would be
  // overwritten by, or mistaken for, those findings, so Save() writes nothing.
  CVstPluginInfo record = FullRecord("__Temp_Plugin__");
  record.Save();
  EXPECT_FALSE(configtest::HasValue("__Temp_Plugin__.isValidPlugin"));
}

}  // namespace
