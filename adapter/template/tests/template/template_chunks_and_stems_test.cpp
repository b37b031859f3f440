// The template process's settings chunk under the host's chunk operations, and the aux
// output stems it presents for a plug-in with more than two outputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CPluginWrapper.h"
#include "CTemplateNoUIGroup.h"
#include "CTemplateNoUIProcess.h"
#include "CTemplateNoUIProcessRTAS.h"
#include "ControlValues.h"
#include "GroupSingleton.h"
#include "LibraryUtilities.h"
#include "support/TemplateFieldsForTests.h"
#include "support/WrapperTestSupport.h"

namespace {

// Takes a process's settings through the host's chunk calls: ask the size, fetch, check, set and
// compare, then look at both the plug-in's parameter and the control that shows it. The same
// agreement is tested after program and bank files are loaded straight into the wrapper. The
// fixture puts the ids and output configuration into the global template fields and publishes a
// group before a test makes a process, because the process is configured from that state. The last
// test changes the output count field and reads back the stems derived from it.
constexpr std::uint32_t kSettingsID = FourCC("All ");
constexpr std::uint32_t kProductID = FourCC("PgTC");

class TemplateChunks : public ::testing::Test {
 protected:
  // The fields are written before the group initializes, and the group is published before a
  // process exists, so both see this test's configuration and not what an earlier test left.
  void SetUp() override {
    ResetTemplateFields();
    SetTemplateField(TemplateField::kPluginId, "PLUGIN_ID:" + std::to_string(kProductID));
    SetTemplateField(TemplateField::kOutputConfig, "OUTPUT_CONFIG:Any");
    group_ = std::make_unique<CTemplateNoUIGroup>();
    group_->Initialize();
    SetProcessGroup(group_.get());
  }
  // The published pointer does not own the group, so it is cleared before the group is destroyed;
  // the other order would leave it dangling for a moment.
  void TearDown() override {
    SetProcessGroup(nullptr);
    group_.reset();
    ResetTemplateFields();
  }

  // A stereo process, the first type the group lists, as the host's header query finds it.
  static std::unique_ptr<CTemplateNoUIProcess> Make(const std::string& variant) {
    // The process loads its plug-in in its constructor, so the path has to be in the field before
    // make_unique runs.
    SetTemplateField(TemplateField::kPath, VariantPath(variant));
    auto process = std::make_unique<CTemplateNoUIProcess>(2, 2);
    // Types are counted from 1. The index is set before Initialize, and the product and type ids
    // the header test reads belong to this type.
    process->SetTypeIndex(1);
    process->Initialize();
    return process;
  }

  std::unique_ptr<CTemplateNoUIGroup> group_;

  // The chunk as the host fetches it: size first, then the chunk into that much room.
  static std::vector<std::uint8_t> Save(CTemplateNoUIProcess& process) {
    std::int32_t size = 0;
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    EXPECT_EQ(process.GetChunkSize(kSettingsID, &size), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    // The chunk carries its own size as its first statement of how much room it has, so the field
    // is filled in before the fetch.
    chunk->size = size;
    EXPECT_EQ(process.GetChunk(kSettingsID, chunk), 0);
    return bytes;
  }
};

TEST_F(TemplateChunks, TheProcessOffersOneSettingsChunkAndLeavesOtherIdsToTheLibrary) {
  auto process = Make("gain");
  std::int32_t count = 0;
  EXPECT_EQ(process->GetNumChunks(&count), 0);
  EXPECT_EQ(count, 1);
  std::uint32_t id = 0;
  // Chunk indexes start at 1, so with a count of 1 this is the whole list.
  EXPECT_EQ(process->GetChunkID(1, &id), 0);
  EXPECT_EQ(id, kSettingsID);
  std::uint8_t name[256] = {};
  EXPECT_EQ(process->GetChunkName(kSettingsID, name), 0);
  char plain[256] = {};
  // The name arrives as a Pascal string, with its length in the first byte, and has to be
  // converted before it can be compared as C text.
  Str255ToCStr(name, plain);
  EXPECT_STREQ(plain, "Complete State");

  const std::uint32_t other = FourCC("Othr");
  std::int32_t size = 0;
  EXPECT_EQ(process->GetChunkSize(other, &size), host_error::kNoChunk);
  process->GetWrapper()->SetParameter(0, 0.25f);
  std::vector<std::uint8_t> bytes = Save(*process);
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
  // Under another id the plug-in's state is not the library's to load.
  process->GetWrapper()->SetParameter(0, 0.75f);
  // The result is left unchecked; the parameter is the evidence. The chunk holds 0.25 and the
  // plug-in now 0.75, so a load under the wrong id would show on the next line.
  process->SetChunk(other, chunk);
  EXPECT_EQ(process->GetWrapper()->GetParameter(0), 0.75f);
  EXPECT_EQ(process->CheckChunk(chunk), 0);
  // The same bytes passed one line earlier, so the refusal comes from the id in the header alone.
  chunk->chunkID = other;
  EXPECT_EQ(process->CheckChunk(chunk), host_error::kNoChunk);
}

TEST_F(TemplateChunks, TheHeaderNamesTheAdapterTheConfiguredIdAndTheProcess) {
  auto process = Make("gain");
  std::vector<std::uint8_t> bytes = Save(*process);
  const auto* chunk = reinterpret_cast<const SFicPlugInChunk*>(bytes.data());
  EXPECT_EQ(chunk->chunkID, kSettingsID);
  EXPECT_EQ(chunk->manufacturerID, FourCC("wTSV"));
  EXPECT_EQ(chunk->productID, kProductID);
  // The configured id is the stereo type's too.
  EXPECT_EQ(chunk->typeID, kProductID);
}

TEST_F(TemplateChunks, ASavedChunkRestoresIntoAFreshInstance) {
  auto saved = Make("gain");
  saved->GetWrapper()->SetParameter(0, 0.25f);
  std::vector<std::uint8_t> bytes = Save(*saved);
  auto restored = Make("gain");
  // If a fresh instance already stood at 0.25, the equality after SetChunk would prove nothing.
  ASSERT_NE(restored->GetWrapper()->GetParameter(0), 0.25f);
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
  EXPECT_EQ(restored->SetChunk(kSettingsID, chunk), 0);
  EXPECT_EQ(restored->GetWrapper()->GetParameter(0), 0.25f);
  // Starts at 0 so that the 1 has to be written by CompareChunk.
  std::uint8_t equal = 0;
  EXPECT_EQ(restored->CompareChunk(chunk, &equal), 0);
  EXPECT_EQ(equal, 1);

  // A chunk saved for another product is refused and the state kept.
  chunk->productID = FourCC("Othr");
  // Moves the plug-in off the chunk's 0.25, so a refused chunk that was loaded all the same would
  // be noticed.
  restored->GetWrapper()->SetParameter(0, 0.75f);
  EXPECT_NE(restored->SetChunk(kSettingsID, chunk), 0);
  EXPECT_EQ(restored->GetWrapper()->GetParameter(0), 0.75f);
}

TEST_F(TemplateChunks, ARestoredStateShowsOnTheControlsAndStaysAsThePlugInHoldsIt) {
  // A value that no control value gives back exactly.
  constexpr float kFine = 1.0e-7f;
  const std::int32_t fine = ControlValueFromDouble(kFine, 0.0, 1.0);
  // Guards the premise: converting to a control value and back must change the number. Otherwise
  // the exact comparison at the end could not tell a kept parameter from one overwritten by its
  // control.
  ASSERT_NE(static_cast<float>(ControlValueToDouble(fine, 0.0, 1.0)), kFine);
  auto saved = Make("gain");
  saved->GetWrapper()->SetParameter(0, kFine);
  std::vector<std::uint8_t> bytes = Save(*saved);
  // The rendering form, whose applied controls move its plug-in.
  SetTemplateField(TemplateField::kPath, VariantPath("gain"));
  // Built by hand because Make returns the plain process, whose class is not the one under test
  // here.
  auto restored = std::make_unique<CTemplateNoUIProcessRTAS>(2, 2);
  restored->SetTypeIndex(1);
  restored->Initialize();
  ASSERT_EQ(restored->SetChunk(kSettingsID, reinterpret_cast<SFicPlugInChunk*>(bytes.data())), 0);
  std::int32_t shown = 0;
  ASSERT_EQ(restored->GetControlValue(CTemplateNoUIProcess::kFirstParameterControl, &shown), 0);
  EXPECT_EQ(shown, fine);
  EXPECT_EQ(restored->GetWrapper()->GetParameter(0), kFine);
}

TEST_F(TemplateChunks, ALoadedPresetOrBankFileShowsOnTheControls) {
  struct Case {
    const char* variant;  // parameter form, or programs kept as a chunk
    bool bank;
  } cases[] = {{"accumulating", false}, {"accumulating", true}, {"instrument", false}, {"instrument", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + (c.bank ? " bank" : " program"));
    auto saved = Make(c.variant);
    auto* source = static_cast<CPluginWrapper*>(saved->GetWrapper());
    source->SetParameter(0, 0.25f);
    // One temporary file is written and then read back; it vanishes when closed. The rewind
    // between the two is needed, since C requires a reposition when a stream turns from writing to
    // reading.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    if (c.bank)
      ASSERT_TRUE(source->SaveBankFile(file));
    else
      source->SaveProgramFile(file);
    std::rewind(file);

    auto loaded = Make(c.variant);
    auto* target = static_cast<CPluginWrapper*>(loaded->GetWrapper());
    const std::int32_t quarter = ControlValueFromDouble(0.25, 0.0, 1.0);
    std::int32_t shown = 0;
    ASSERT_EQ(loaded->GetControlValue(CTemplateNoUIProcess::kFirstParameterControl, &shown), 0);
    // The control must start elsewhere than a quarter, or the final check would pass without the
    // load having moved it.
    ASSERT_NE(shown, quarter);
    // A failure here does not end the test, so the file is still closed on the next line.
    EXPECT_TRUE(c.bank ? target->LoadBankFile(file) : target->LoadProgramFile(file));
    std::fclose(file);
    ASSERT_EQ(target->GetParameter(0), 0.25f);
    ASSERT_EQ(loaded->GetControlValue(CTemplateNoUIProcess::kFirstParameterControl, &shown), 0);
    EXPECT_EQ(shown, ControlValueFromDouble(target->GetParameter(0), 0.0, 1.0));
  }
}

TEST_F(TemplateChunks, OutputsBeyondTheMainPairBecomeNamedStereoStems) {
  const struct {
    const char* field;
    std::vector<std::string> names;
  } rows[] = {{"NUM_OUTPUTS:8", {"Out 3+4", "Out 5+6", "Out 7+8"}},
              {"NUM_OUTPUTS:3", {}},
              {"NUM_OUTPUTS:2", {}},
              {"NUM_OUTPUTS:6", {"Out 3+4", "Out 5+6"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    // Read when the process is made, so each row sets it first; the group from SetUp is kept for
    // the whole table.
    SetTemplateField(TemplateField::kNumOutputs, row.field);
    auto process = Make("many_outputs");
    // Starts at -1 so that the rows without stems need a 0 written by the call. Eight outputs
    // leave six past the main pair, hence three stems; three outputs leave one, which makes no
    // pair.
    std::int32_t count = -1;
    EXPECT_EQ(process->GetNumAuxOutputStems(&count), 0);
    ASSERT_EQ(count, static_cast<std::int32_t>(row.names.size()));
    for (std::int32_t stem = 0; stem < count; ++stem) {
      SFicPlugInStemInfo info{};
      EXPECT_EQ(process->GetAuxOutputStemInfo(stem, &info), 0);
      EXPECT_EQ(reinterpret_cast<const char*>(info.name), row.names[static_cast<std::size_t>(stem)]);
      // Stem indexes start at 0 but channels at 1: stem 0 begins at channel 3, and stem 2 at 3 + 2
      // * 2 = 7.
      EXPECT_EQ(info.firstChannel, 3 + 2 * stem);
      EXPECT_EQ(info.format, 1);
    }
  }
}

}  // namespace
