// The whole chain as a person meets it: Tolvane wraps a folder of VST plug-ins with the
// built template, and the testbed RTAS host loads a wrapper through the engine stand-in,
// makes a process through its routines, moves its controls, renders through it, keeps and
// restores its settings and plays it with MIDI. Every sample equals the plug-in's own
// processReplacing on the same input.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/ScanToSound.h"
#include "win/testing/prompts.h"

namespace fs = std::filesystem;

namespace {

TEST_F(ScanToSound, AWrappedEffectSoundsAsItsOwnProcessingThroughEveryRoutine) {
  struct Row {
    const char* file;
    std::string path;
  };
  std::vector<Row> rows = {{"gain.so", configtest::VariantPath("gain")}};
  // Plug-ins nobody here wrote: Debian's dpf-plugins-vst.
  for (const char* file : {"3BandEQ-vst.so", "MVerb-vst.so"}) {
    std::string path = std::string(kDebianFolder) + "/" + file;
    ASSERT_TRUE(fs::exists(path)) << "install dpf-plugins-vst";
    rows.push_back({file, path});
  }
  constexpr int kFrames = 256;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    DirectPlugIn direct(row.path, kRate);
    ASSERT_NE(direct.Effect(), nullptr);
    ASSERT_EQ(direct.Effect()->numInputs, 2);
    ASSERT_EQ(direct.Effect()->numOutputs, 2);
    const std::string folder = WrapFolder(direct.Vendor(), {{row.file, row.path}});
    rtashost::PluginCopy& copy = copies_.emplace_back();
    const std::uint32_t type = Open(copy, WrapperOf(folder, direct.EffectName()), 2, 2);
    ASSERT_NE(type, 0u);
    auto process = std::make_unique<HostedProcess>(copy, type);
    ASSERT_TRUE(process->Made());
    std::int16_t controls = 0;
    ASSERT_EQ(copy.GetNumControls(type, process->Index(), &controls), 0);
    ASSERT_EQ(controls, direct.Effect()->numParams + 1);

    // A host control moves the plug-in's first parameter before the first block.
    const std::int32_t moved = ControlValueFromDouble(0.25, 0.0, 1.0);
    ASSERT_EQ(copy.SetControlValue(type, process->Index(), kFirstParameterControl, moved), 0);
    direct.Effect()->setParameter(direct.Effect(), 0, ParameterOf(moved));
    direct.Start(kFrames);

    ASSERT_TRUE(process->RenderUntilAudible(kFrames));
    DirectBlock block(2, 2, kFrames);
    for (int n = 0; n < 6; ++n) {
      SCOPED_TRACE(n);
      if (n > 0) {
        process->FillInputs(kFrames);
        process->Render().RenderBlock();
      }
      block.Run(direct, kFrames);
      process->ExpectOutputsEqual(block.out, kFrames);
    }

    // Moved again while sounding: the next block follows it, and so does the sound.
    const std::vector<std::vector<float>> before = block.out;
    const std::int32_t again = ControlValueFromDouble(0.9, 0.0, 1.0);
    ASSERT_EQ(copy.SetControlValue(type, process->Index(), kFirstParameterControl, again), 0);
    direct.Effect()->setParameter(direct.Effect(), 0, ParameterOf(again));
    process->FillInputs(kFrames);
    process->Render().RenderBlock();
    block.Run(direct, kFrames);
    process->ExpectOutputsEqual(block.out, kFrames);
    EXPECT_NE(block.out, before);

    // The settings chunk of this process restores into a fresh one through the host's chunk
    // routines: the same control values and an equal chunk.
    std::int32_t chunks = 0;
    ASSERT_EQ(copy.GetNumChunks(type, process->Index(), &chunks), 0);
    ASSERT_GE(chunks, 1);
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> saved;
    for (std::int32_t c = 1; c <= chunks; ++c) {
      std::uint32_t chunkID = 0;
      ASSERT_EQ(copy.GetChunkID(type, process->Index(), c, &chunkID), 0);
      std::vector<std::uint8_t> chunk;
      ASSERT_EQ(copy.GetChunk(type, process->Index(), chunkID, &chunk), 0);
      saved.emplace_back(chunkID, chunk);
    }
    {
      HostedProcess fresh(copy, type);
      ASSERT_TRUE(fresh.Made());
      std::int32_t value = 0;
      ASSERT_EQ(copy.GetControlValue(type, fresh.Index(), kFirstParameterControl, &value), 0);
      EXPECT_NE(value, again);
      for (auto& [chunkID, chunk] : saved) ASSERT_EQ(copy.SetChunk(type, fresh.Index(), chunkID, &chunk), 0);
      // The restored process sounds as the plug-in with the saved value from its start.
      DirectPlugIn restored(row.path, kRate);
      restored.Effect()->setParameter(restored.Effect(), 0, ParameterOf(again));
      restored.Start(kFrames);
      ASSERT_TRUE(fresh.RenderUntilAudible(kFrames));
      DirectBlock first(2, 2, kFrames);
      first.Run(restored, kFrames);
      fresh.ExpectOutputsEqual(first.out, kFrames);
      for (auto& [chunkID, chunk] : saved) {
        std::uint8_t equal = 0;
        ASSERT_EQ(copy.CompareChunk(type, fresh.Index(), &chunk, &equal), 0);
        EXPECT_EQ(equal, 1) << chunkID;
      }
    }

    // The host's audio thread renders while the main thread changes the block size: silent
    // blocks until the idle timer applies the new size, then sound at that size.
    rtashost::RenderHost& render = process->Render();
    std::atomic<bool> heardAtNewSize{false};
    render.SetHooks([&](std::int64_t) { process->FillInputs(render.BlockSamples()); },
                    [&](std::int64_t) {
                      if (render.BlockSamples() == 64 && process->Audible(64)) heardAtNewSize.store(true);
                    });
    render.Start();
    render.SetBlockSize(64);
    const bool heard = win::PumpUntil([&] { return heardAtNewSize.load(); }, 30000);
    render.Stop();
    EXPECT_TRUE(heard);
    for (std::int32_t s = 0; s < render.OutputSlots(); ++s)
      for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(render.OutputBuffer(s)[i]));
    process.reset();
  }
}

// A plug-in with no programs, which throws when asked about a program it does not have: the
// probe finds it valid, so Tolvane wraps it, and the wrapper loads, sounds as the plug-in and
// keeps and restores its settings.
TEST_F(ScanToSound, AWrappedPlugInWithoutProgramsSoundsAsItsOwnProcessing) {
  const std::string path = configtest::VariantPath("no_programs");
  constexpr int kFrames = 256;
  DirectPlugIn direct(path, kRate);
  ASSERT_NE(direct.Effect(), nullptr);
  ASSERT_EQ(direct.Effect()->numPrograms, 0);
  const std::string folder = WrapFolder(direct.Vendor(), {{"no_programs.so", path}});
  rtashost::PluginCopy& copy = copies_.emplace_back();
  const std::uint32_t type = Open(copy, WrapperOf(folder, direct.EffectName()), 2, 2);
  ASSERT_NE(type, 0u);
  auto process = std::make_unique<HostedProcess>(copy, type);
  ASSERT_TRUE(process->Made());
  const std::int32_t moved = ControlValueFromDouble(0.25, 0.0, 1.0);
  ASSERT_EQ(copy.SetControlValue(type, process->Index(), kFirstParameterControl, moved), 0);
  direct.Effect()->setParameter(direct.Effect(), 0, ParameterOf(moved));
  direct.Start(kFrames);
  ASSERT_TRUE(process->RenderUntilAudible(kFrames));
  DirectBlock block(2, 2, kFrames);
  block.Run(direct, kFrames);
  process->ExpectOutputsEqual(block.out, kFrames);

  std::uint32_t chunkID = 0;
  ASSERT_EQ(copy.GetChunkID(type, process->Index(), 1, &chunkID), 0);
  std::vector<std::uint8_t> chunk;
  ASSERT_EQ(copy.GetChunk(type, process->Index(), chunkID, &chunk), 0);
  HostedProcess fresh(copy, type);
  ASSERT_TRUE(fresh.Made());
  ASSERT_EQ(copy.SetChunk(type, fresh.Index(), chunkID, &chunk), 0);
  std::int32_t value = 0;
  ASSERT_EQ(copy.GetControlValue(type, fresh.Index(), kFirstParameterControl, &value), 0);
  EXPECT_EQ(value, moved);
}

TEST_F(ScanToSound, AWrappedInstrumentPlaysTheHostsMidiAsItsOwnProcessing) {
  struct Row {
    const char* file;
    std::string path;
  };
  std::vector<Row> rows = {{"instrument.so", configtest::VariantPath("instrument")}};
  // Nekobi: its oscillator is deterministic, where Kars excites its strings with noise.
  const std::string nekobi = std::string(kDebianFolder) + "/Nekobi-vst.so";
  ASSERT_TRUE(fs::exists(nekobi)) << "install dpf-plugins-vst";
  rows.push_back({"Nekobi-vst.so", nekobi});

  constexpr int kFrames = 256;
  constexpr std::int32_t kNoteAt = 10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    DirectPlugIn direct(row.path, kRate);
    ASSERT_NE(direct.Effect(), nullptr);
    ASSERT_NE(direct.Effect()->flags & effFlagsIsSynth, 0);
    const std::string folder = WrapFolder(direct.Vendor(), {{row.file, row.path}});
    rtashost::PluginCopy& copy = copies_.emplace_back();
    const std::int32_t outputs = direct.Effect()->numOutputs;
    const std::uint32_t type =
        Open(copy, WrapperOf(folder, direct.EffectName()), -1, static_cast<std::int16_t>(outputs));
    ASSERT_NE(type, 0u);
    const std::vector<std::intptr_t> clientsBefore = engine_.MidiClients();
    HostedProcess process(copy, type);
    ASSERT_TRUE(process.Made());
    const std::vector<std::intptr_t> clients = engine_.MidiClients();
    ASSERT_EQ(clients.size(), clientsBefore.size() + 1);
    const std::intptr_t client = clients.back();

    // A note from the host's MIDI track waits in the input node for the first block the
    // instrument plays.
    std::vector<std::uint8_t> records(kMidiNodeRecordSize);
    std::memcpy(records.data(), &kNoteAt, sizeof kNoteAt);
    const std::uint8_t note[4] = {0x90, 60, 100, 0};
    std::memcpy(records.data() + kMidiNodeRecordMessage, note, sizeof note);
    ASSERT_TRUE(engine_.FillMidiInput(client, records));

    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof event;
    event.deltaFrames = kNoteAt;
    std::memcpy(event.midiData, note, 3);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    direct.Start(kFrames);
    direct.Dispatch(effProcessEvents, 0, 0, &list);

    ASSERT_TRUE(process.RenderUntilAudible(kFrames));
    // The node holds events for one block: the next ones bring none.
    ASSERT_TRUE(engine_.FillMidiInput(client, {}));
    DirectBlock block(direct.Effect()->numInputs, outputs, kFrames, true);
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(n);
      if (n > 0) {
        process.FillInputs(kFrames);
        process.Render().RenderBlock();
      }
      block.Run(direct, kFrames);
      process.ExpectOutputsEqual(block.out, kFrames);
    }
  }
}

// Another test variant where a wrapped plug-in was.
void Replace(const std::string& path, const std::string& variant) {
  fs::remove(path);
  fs::create_symlink(configtest::VariantPath(variant), path);
}

// How a wrapped plug-in fails to load: what is done to its scan folder after Tolvane wrapped
// it, and whether the host object alerts. One case a row, each in a process of its own:
// every row runs Tolvane on the built template.
struct UnloadablePlugIn {
  const char* name;
  std::function<void(const std::string& scan)> cause;
  bool alert = true;
};

void PrintTo(const UnloadablePlugIn& row, std::ostream* out) { *out << row.name; }

class ScanToSoundFault : public ScanToSound, public testing::WithParamInterface<UnloadablePlugIn> {};

TEST_P(ScanToSoundFault, AWrappedPlugInThatCannotBeLoadedIsReportedAndItsProcessPassesAudio) {
  const UnloadablePlugIn& row = GetParam();
  const std::string gain = configtest::VariantPath("gain");
  constexpr int kFrames = 64;
  std::string vendor, name;
  {
    DirectPlugIn plugIn(gain);
    ASSERT_NE(plugIn.Effect(), nullptr);
    vendor = plugIn.Vendor();
    name = plugIn.EffectName();
  }
  const std::string scanName = std::string("fault-") + row.name;
  const std::string folder = WrapFolder(vendor, {{"gain.so", gain}}, scanName);
  const std::string wrapper = WrapperOf(folder, name);
  ASSERT_TRUE(fs::exists(wrapper));
  row.cause(testsupport::WinRoot() + "/scan-" + scanName);

  win::prompts::Reset();
  rtashost::PluginCopy& copy = copies_.emplace_back();
  const std::uint32_t type = Open(copy, wrapper, 2, 2);
  ASSERT_NE(type, 0u);
  HostedProcess process(copy, type);
  ASSERT_TRUE(process.Made());
  const std::vector<win::prompts::Shown> shown = win::prompts::History();
  ASSERT_EQ(shown.size(), row.alert ? 1u : 0u);
  if (row.alert) {
    EXPECT_EQ(shown[0].caption, "Alert");
    EXPECT_EQ(shown[0].text, "The plug-in failed to load.");
  }
  // Only the bypass is left to the host, and the audio passes through untouched.
  std::int16_t controls = 0;
  ASSERT_EQ(copy.GetNumControls(type, process.Index(), &controls), 0);
  EXPECT_EQ(controls, 1);
  ASSERT_TRUE(process.RenderUntilAudible(kFrames));
  for (std::int32_t s = 0; s < 2; ++s)
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(process.Render().OutputBuffer(s)[i], Input(s, i)) << s << " " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScanToSoundFault,
    testing::Values(UnloadablePlugIn{"Missing", [](const std::string& scan) { fs::remove(scan + "/gain.so"); }},
                    UnloadablePlugIn{"Moved", [](const std::string& scan) { fs::rename(scan, scan + "-elsewhere"); }},
                    UnloadablePlugIn{"NotALibrary",
                                     [](const std::string& scan) {
                                       fs::remove(scan + "/gain.so");
                                       testsupport::WriteFile(scan + "/gain.so", "not a library");
                                     }},
                    UnloadablePlugIn{"NoPlugInFromItsEntry",
                                     [](const std::string& scan) { Replace(scan + "/gain.so", "null_main"); }},
                    // The host object takes a module whose object lacks the magic number as loaded with
                    // no plug-in, and says nothing.
                    UnloadablePlugIn{"AWrongMagicNumber",
                                     [](const std::string& scan) { Replace(scan + "/gain.so", "bad_magic"); }, false}),
    [](const testing::TestParamInfo<UnloadablePlugIn>& info) { return std::string(info.param.name); });

}  // namespace
