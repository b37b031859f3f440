// The whole chain as a person meets it: Tolvane wraps a folder of VST plug-ins with the
// built template, and the testbed RTAS host loads a wrapper through the engine stand-in,
// makes a process through its routines, moves its controls, renders through it, keeps and
// restores its settings and plays it with MIDI. Every sample equals the plug-in's own
// processReplacing on the same input.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "ControlValues.h"
#include "RenderHost.h"
#include "RtasHostDriver.h"
#include "StructureService.h"
#include "support/DirectPlugIn.h"
#include "test_support.h"
#include "win/message.h"
#include "win/testing/prompts.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kFirstParameterControl = 2;
constexpr std::int32_t kRate = 48000;
constexpr const char* kDebianFolder = "/usr/lib/vst";

float Input(std::int32_t channel, int frame) {
  return static_cast<float>(frame % 50) / 64.0f - static_cast<float>(channel) / 4.0f;
}

// The plug-in value a host control value arrives as.
float ParameterOf(std::int32_t controlValue) {
  return static_cast<float>(ControlValueToDouble(controlValue, 0.0, 1.0));
}

// Tolvane run as the installer runs it on a folder holding `plugins` (file name -> path),
// for the plug-ins of `vendor`; answers the host's plug-in folder the wrappers went to.
std::string WrapFolder(const std::string& vendor, const std::vector<std::pair<std::string, std::string>>& plugins,
                       const std::string& scanName = {}) {
  // Staged once per test root.
  static std::map<std::string, std::string> staged;
  std::string& programs = staged[testsupport::WinRoot()];
  if (programs.empty()) {
    programs = configtest::StageProgramFolder({"Tolvane", "Sondrel"});
    for (const char* file : {"template.dpm", "template.dpm.rsr"})
      fs::copy_file(testsupport::BinDir() + "/" + file, programs + "/" + file, fs::copy_options::overwrite_existing);
  }
  std::string folder = configtest::MakePluginFolder();
  std::string scan = testsupport::WinRoot() + "/scan-" + (scanName.empty() ? vendor : scanName);
  fs::create_directories(scan);
  for (const auto& [name, path] : plugins) fs::create_symlink(path, scan + "/" + name);
  auto result =
      configtest::RunProgram(programs + "/Tolvane", {"-auto", "-nosplash", "-vendor:" + vendor, "-path:" + scan}, 120);
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  return folder;
}

// The wrapper Tolvane wrote for the plug-in whose effect name is `effectName`.
std::string WrapperOf(const std::string& folder, const std::string& effectName) {
  std::string path = folder + "/VW" + effectName + ".dpm";
  if (fs::exists(path)) return path;
  std::string written;
  for (const auto& entry : fs::directory_iterator(folder)) written += " " + entry.path().filename().string();
  ADD_FAILURE() << "no wrapper for " << effectName << "; the folder holds:" << written;
  return path;
}

std::string EffectNameOf(DirectPlugIn& plugIn) {
  char name[kVstMaxEffectNameLen + 1] = {};
  plugIn.Dispatch(effGetEffectName, 0, 0, name);
  return name;
}

std::string VendorOf(DirectPlugIn& plugIn) {
  char vendor[kVstMaxVendorStrLen + 1] = {};
  plugIn.Dispatch(effGetVendorString, 0, 0, vendor);
  return vendor;
}

// One process of a wrapper, made through the host's routines and wired to a render host.
class HostedProcess {
 public:
  HostedProcess(rtashost::PluginCopy& copy, std::uint32_t type) : copy_(copy), type_(type) {
    rtashost::StructureService& service = rtashost::StructureService::Instance();
    service.BeginCapture();
    made_ = copy.NewProcess(type, &index_) == 0;
    if (!made_) return;
    render_ = std::make_unique<rtashost::RenderHost>(service.Capture());
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      EXPECT_EQ(copy.Call(30, {static_cast<std::intptr_t>(type), index_, s + 1, render_->InputConnection(s)}), 0);
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      EXPECT_EQ(copy.Call(31, {static_cast<std::intptr_t>(type), index_, s + 1, render_->OutputConnection(s)}), 0);
  }
  ~HostedProcess() {
    render_.reset();
    if (made_) {
      EXPECT_EQ(copy_.DeleteProcess(type_, index_), 0);
    }
  }

  bool Made() const { return made_; }
  std::int32_t Index() const { return index_; }
  rtashost::RenderHost& Render() { return *render_; }

  void FillInputs(int frames) {
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      for (int i = 0; i < frames; ++i) render_->InputBuffer(s)[i] = Input(s, i);
  }
  bool Audible(int frames) {
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s) {
      for (int i = 0; i < frames; ++i) {
        if (render_->OutputBuffer(s)[i] != 0.0f) return true;
      }
    }
    return false;
  }
  // Renders blocks of `frames` on this thread until the process is heard: the first blocks
  // of a new size are silent until the main thread's idle timer applies the size.
  bool RenderUntilAudible(int frames, const std::function<void()>& beforeEach = {}) {
    render_->SetBlockSize(frames);
    return win::PumpUntil(
        [&] {
          if (beforeEach) beforeEach();
          FillInputs(frames);
          render_->RenderBlock();
          return Audible(frames);
        },
        30000);
  }
  void ExpectOutputsEqual(const std::vector<std::vector<float>>& expected, int frames) {
    ASSERT_EQ(static_cast<std::size_t>(render_->OutputSlots()), expected.size());
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      for (int i = 0; i < frames; ++i)
        ASSERT_EQ(render_->OutputBuffer(s)[i], expected[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)])
            << "output " << s << " frame " << i;
  }

 private:
  rtashost::PluginCopy& copy_;
  std::uint32_t type_;
  std::int32_t index_ = 0;
  bool made_ = false;
  std::unique_ptr<rtashost::RenderHost> render_;
};

// The direct plug-in's buffers for one block of the same ramp the host renders.
struct DirectBlock {
  DirectBlock(std::int32_t inputs, std::int32_t outputs, int frames, bool silentInput = false)
      : in(static_cast<std::size_t>(inputs), std::vector<float>(static_cast<std::size_t>(frames))),
        out(static_cast<std::size_t>(outputs), std::vector<float>(static_cast<std::size_t>(frames))) {
    for (auto& channel : in) inPointers.push_back(channel.data());
    for (auto& channel : out) outPointers.push_back(channel.data());
    for (std::size_t c = 0; c < in.size(); ++c)
      for (int i = 0; i < frames; ++i)
        in[c][static_cast<std::size_t>(i)] = silentInput ? 0.0f : Input(static_cast<std::int32_t>(c), i);
  }
  void Run(DirectPlugIn& plugIn, int frames) { plugIn.Process(inPointers.data(), outPointers.data(), frames); }

  std::vector<std::vector<float>> in;
  std::vector<std::vector<float>> out;
  std::vector<float*> inPointers;
  std::vector<float*> outPointers;
};

class ScanToSound : public ::testing::Test {
 protected:
  void SetUp() override {
    rtashost::StructureService::Instance().Reset();
    ASSERT_TRUE(engine_.Load(rtashost::EngineFolder()));
    engine_.Reset();
    // An engine that renders in the host's own block size, which the main thread changes.
    engine_.SetGestalt(FourCC("vqta"), 0, 1);
  }

  // Loads a wrapper as the host does and answers the type with `inputs` and `outputs`.
  std::uint32_t Open(rtashost::PluginCopy& copy, const std::string& wrapper, std::int16_t inputs,
                     std::int16_t outputs) {
    EXPECT_TRUE(copy.Load(wrapper)) << win::LastModuleErrorText();
    // The copy the engine registered last is this one.
    const std::int32_t number = engine_.RegisteredCopies() - 1;
    EXPECT_EQ(engine_.OpenCopy(number), 0);
    opened_.push_back(number);
    EXPECT_EQ(copy.SelectType(3), 0);
    EXPECT_EQ(copy.Call(14, {reinterpret_cast<std::intptr_t>(rtashost::StructureService::Callback())}), 0);
    EXPECT_EQ(copy.SetSampleRate(kRate), 0);
    std::int16_t count = 0;
    EXPECT_EQ(copy.GetNumProcessTypes(&count), 0);
    for (std::int32_t t = 1; t <= count; ++t) {
      std::uint32_t manufacturer = 0, product = 0, type = 0;
      EXPECT_EQ(copy.GetEffectTypeInfo(t, &manufacturer, &product, &type), 0);
      std::int16_t in = -1, out = -1;
      copy.GetNumInputChannels(type, &in);
      copy.GetNumOutputChannels(type, &out);
      if ((inputs < 0 || in == inputs) && out == outputs) return type;
    }
    ADD_FAILURE() << "no type with " << inputs << " inputs and " << outputs << " outputs";
    return 0;
  }
  void TearDown() override {
    for (std::int32_t number : opened_) EXPECT_EQ(engine_.CloseCopy(number), 0);
  }

  rtashost::Engine engine_;
  // Every copy stays loaded until the engine has closed them all, as in a host.
  std::deque<rtashost::PluginCopy> copies_;
  std::vector<std::int32_t> opened_;
};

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
    const std::string folder = WrapFolder(VendorOf(direct), {{row.file, row.path}});
    rtashost::PluginCopy& copy = copies_.emplace_back();
    const std::uint32_t type = Open(copy, WrapperOf(folder, EffectNameOf(direct)), 2, 2);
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
    const std::string folder = WrapFolder(VendorOf(direct), {{row.file, row.path}});
    rtashost::PluginCopy& copy = copies_.emplace_back();
    const std::int32_t outputs = direct.Effect()->numOutputs;
    const std::uint32_t type =
        Open(copy, WrapperOf(folder, EffectNameOf(direct)), -1, static_cast<std::int16_t>(outputs));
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

TEST_F(ScanToSound, AWrappedPlugInThatCannotBeLoadedIsReportedAndItsProcessPassesAudio) {
  const std::string gain = configtest::VariantPath("gain");
  const struct {
    const char* fault;
    std::function<void(const std::string& scan)> cause;
    bool alert = true;
  } rows[] = {
      {"missing", [](const std::string& scan) { fs::remove(scan + "/gain.so"); }},
      {"moved", [](const std::string& scan) { fs::rename(scan, scan + "-elsewhere"); }},
      {"not a library",
       [](const std::string& scan) {
         fs::remove(scan + "/gain.so");
         testsupport::WriteFile(scan + "/gain.so", "not a library");
       }},
      {"no plug-in from its entry", [](const std::string& scan) { Replace(scan + "/gain.so", "null_main"); }},
      // The host object takes a module whose object lacks the magic number as loaded with
      // no plug-in, and says nothing.
      {"a wrong magic number", [](const std::string& scan) { Replace(scan + "/gain.so", "bad_magic"); }, false},
  };
  constexpr int kFrames = 64;
  std::string vendor, name;
  {
    DirectPlugIn plugIn(gain);
    ASSERT_NE(plugIn.Effect(), nullptr);
    vendor = VendorOf(plugIn);
    name = EffectNameOf(plugIn);
  }
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fault);
    const std::string scanName = "fault-" + std::to_string(n);
    const std::string folder = WrapFolder(vendor, {{"gain.so", gain}}, scanName);
    // Its own file name, as a host loads each module once per path.
    const std::string wrapper = folder + "/VWFault" + std::to_string(n++) + ".dpm";
    // Tolvane names each new record apart from the ones it already holds ("..._").
    std::string written;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("VW" + name, 0) == 0 && entry.path().extension() == ".dpm") written = entry.path().string();
    }
    ASSERT_FALSE(written.empty());
    fs::rename(written, wrapper);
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
}

}  // namespace
