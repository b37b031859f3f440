// The whole chain in both directions: a wrapped MIDI effect's own MIDI reaching the host's
// output node, the host changing its sample rate between runs of its audio thread, a
// plug-in's automation and edit gestures reaching the host, and the host's controls showing
// what a settings restore gave the plug-in. Tolvane wraps, the testbed RTAS host loads and
// renders, and the sound is held to the plug-in's own processReplacing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TestPluginTrace.h"
#include "support/ScanToSound.h"

namespace {

struct NodeEvent {
  std::int32_t frame;
  std::uint8_t message[4];
};

// Node records as the engine's direct-MIDI buffers hold them.
std::vector<std::uint8_t> NodeRecords(const std::vector<NodeEvent>& events) {
  std::vector<std::uint8_t> records(events.size() * kMidiNodeRecordSize);
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::uint8_t* record = records.data() + i * kMidiNodeRecordSize;
    std::memcpy(record, &events[i].frame, sizeof events[i].frame);
    std::memcpy(record + kMidiNodeRecordMessage, events[i].message, 4);
  }
  return records;
}

std::vector<NodeEvent> NodeEvents(const std::vector<std::uint8_t>& records) {
  std::vector<NodeEvent> events(records.size() / kMidiNodeRecordSize);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::uint8_t* record = records.data() + i * kMidiNodeRecordSize;
    std::memcpy(&events[i].frame, record, sizeof events[i].frame);
    std::memcpy(events[i].message, record + kMidiNodeRecordMessage, 4);
    EXPECT_EQ(record[kMidiNodeRecordZero], 0) << i;
  }
  return events;
}

// The same events as the plug-in receives them from a host.
struct DirectEvents {
  explicit DirectEvents(const std::vector<NodeEvent>& events) : midi(events.size()), pointers(events.size()) {
    for (std::size_t i = 0; i < events.size(); ++i) {
      midi[i].type = kVstMidiType;
      midi[i].byteSize = sizeof midi[i];
      midi[i].deltaFrames = events[i].frame;
      std::memcpy(midi[i].midiData, events[i].message, 4);
      pointers[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    list.assign(sizeof(VstEvents) + events.size() * sizeof(VstEvent*), 0);
    auto* header = reinterpret_cast<VstEvents*>(list.data());
    header->numEvents = static_cast<VstInt32>(events.size());
    std::memcpy(header->events, pointers.data(), pointers.size() * sizeof(VstEvent*));
  }
  void SendTo(DirectPlugIn& plugIn) { plugIn.Dispatch(effProcessEvents, 0, 0, list.data()); }

  std::vector<VstMidiEvent> midi;
  std::vector<VstEvent*> pointers;
  std::vector<std::uint8_t> list;
};

TestPluginTrace* TraceOf(DirectPlugIn& plugIn) {
  return reinterpret_cast<TestPluginTrace*>(plugIn.Dispatch(effVendorSpecific, kTestTraceIndex, 0));
}

std::uint32_t Word32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

TEST_F(ScanToSound, AWrappedMidiEffectSendsItsOwnMidiToTheHostsOutputNode) {
  const std::string path = configtest::VariantPath("midi_effect");
  constexpr int kFrames = 256;
  DirectPlugIn direct(path, kRate);
  ASSERT_NE(direct.Effect(), nullptr);
  const std::string folder = WrapFolder(direct.Vendor(), {{"midi_effect.so", path}});
  rtashost::PluginCopy& copy = copies_.emplace_back();
  const std::uint32_t type = Open(copy, WrapperOf(folder, direct.EffectName()), 2, 2);
  ASSERT_NE(type, 0u);
  const std::vector<std::intptr_t> clientsBefore = engine_.MidiClients();
  HostedProcess process(copy, type);
  ASSERT_TRUE(process.Made());
  const std::vector<std::intptr_t> clients = engine_.MidiClients();
  ASSERT_EQ(clients.size(), clientsBefore.size() + 1);
  const std::intptr_t client = clients.back();
  DaeMidiNode output{};
  ASSERT_TRUE(engine_.MidiNamedNode(client, true, &output));

  // The host's MIDI track plays into the effect; it sends every note on an octave higher.
  const std::vector<NodeEvent> played = {
      {3, {0x90, 60, 100, 0}}, {40, {0x91, 64, 90, 0}}, {40, {0x90, 67, 80, 0}}, {200, {0x80, 60, 0, 0}}};
  ASSERT_TRUE(engine_.FillMidiInput(client, NodeRecords(played)));
  direct.Start(kFrames);
  ASSERT_TRUE(process.RenderUntilAudible(kFrames));
  ASSERT_TRUE(engine_.FillMidiInput(client, {}));

  const std::vector<NodeEvent> sent = NodeEvents(engine_.MidiOutputEvents(client));
  ASSERT_EQ(sent.size(), played.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].frame, played[i].frame);
    EXPECT_EQ(sent[i].message[0], played[i].message[0]);
    EXPECT_EQ(sent[i].message[1], played[i].message[1] + 12);
    EXPECT_EQ(sent[i].message[2], played[i].message[2]);
  }
  // Its sound is its own processing of the host's audio.
  DirectEvents(played).SendTo(direct);
  DirectBlock block(2, 2, kFrames);
  block.Run(direct, kFrames);
  process.ExpectOutputsEqual(block.out, kFrames);
}

TEST_F(ScanToSound, TheHostsNewSampleRateReachesTheWrappedPlugInBetweenRunsOfItsAudioThread) {
  struct Row {
    const char* file;
    std::string path;
  };
  std::vector<Row> rows = {{"instrument.so", configtest::VariantPath("instrument")}};
  const std::string mverb = std::string(kDebianFolder) + "/MVerb-vst.so";
  ASSERT_TRUE(std::filesystem::exists(mverb)) << "install dpf-plugins-vst";
  rows.push_back({"MVerb-vst.so", mverb});
  constexpr int kFrames = 256;
  constexpr int kBlocksPerRun = 6;
  constexpr std::int32_t kNewRate = 96000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // The reference follows every call the wrapper makes; the other keeps the old rate, to
    // show that the sound depends on it.
    DirectPlugIn direct(row.path, kRate);
    DirectPlugIn unchanged(row.path, kRate);
    ASSERT_NE(direct.Effect(), nullptr);
    const bool synth = (direct.Effect()->flags & effFlagsIsSynth) != 0;
    const std::int32_t inputs = direct.Effect()->numInputs;
    const std::int32_t outputs = direct.Effect()->numOutputs;
    const std::string folder = WrapFolder(direct.Vendor(), {{row.file, row.path}});
    rtashost::PluginCopy& copy = copies_.emplace_back();
    const std::uint32_t type =
        Open(copy, WrapperOf(folder, direct.EffectName()), synth ? -1 : 2, static_cast<std::int16_t>(outputs));
    ASSERT_NE(type, 0u);
    HostedProcess process(copy, type);
    ASSERT_TRUE(process.Made());
    const std::vector<std::intptr_t> clients = engine_.MidiClients();
    ASSERT_FALSE(clients.empty());
    const std::intptr_t client = clients.back();

    direct.Start(kFrames);
    unchanged.Start(kFrames);
    if (synth) {
      const std::vector<NodeEvent> note = {{0, {0x90, 69, 100, 0}}};
      ASSERT_TRUE(engine_.FillMidiInput(client, NodeRecords(note)));
      DirectEvents(note).SendTo(direct);
      DirectEvents(note).SendTo(unchanged);
    }
    ASSERT_TRUE(process.RenderUntilAudible(kFrames));
    if (synth) {
      ASSERT_TRUE(engine_.FillMidiInput(client, {}));
    }
    DirectBlock block(inputs, outputs, kFrames, synth);
    DirectBlock other(inputs, outputs, kFrames, synth);
    block.Run(direct, kFrames);
    other.Run(unchanged, kFrames);
    process.ExpectOutputsEqual(block.out, kFrames);

    // One run of blocks on the host's audio thread, each held to the reference there.
    rtashost::RenderHost& render = process.Render();
    std::int64_t firstDifferent = -1;
    bool apart = false;
    TestPluginTrace* trace = synth ? TraceOf(direct) : nullptr;
    std::vector<double> times;
    render.SetHooks(
        [&](std::int64_t) { process.FillInputs(kFrames); },
        [&](std::int64_t number) {
          block.Run(direct, kFrames);
          other.Run(unchanged, kFrames);
          for (std::int32_t s = 0; s < outputs; ++s) {
            apart = apart || block.out[static_cast<std::size_t>(s)] != other.out[static_cast<std::size_t>(s)];
            for (int i = 0; i < kFrames && firstDifferent < 0; ++i)
              if (render.OutputBuffer(s)[i] != block.out[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)])
                firstDifferent = number;
          }
          if (trace) times.push_back(trace->lastTime.nanoSeconds);
        });
    const auto run = [&] {
      firstDifferent = -1;
      apart = false;
      times.clear();
      render.Start(kBlocksPerRun);
      ASSERT_TRUE(render.WaitUntilDone());
      EXPECT_EQ(firstDifferent, -1) << "the first block that differs from the plug-in's own";
    };
    run();
    EXPECT_FALSE(apart);

    // The host changes its rate while its audio thread waits between runs; the wrapper
    // tells the plug-in once and leaves it running, as the reference is told here.
    const int ratesTold = trace ? trace->Count(effSetSampleRate) : 0;
    const int switches = trace ? trace->Count(effMainsChanged) : 0;
    ASSERT_EQ(copy.SetSampleRate(kNewRate), 0);
    if (trace) {
      EXPECT_EQ(trace->Count(effSetSampleRate), ratesTold + 1);
      EXPECT_EQ(trace->Count(effMainsChanged), switches);
      EXPECT_EQ(trace->sampleRate, static_cast<float>(kNewRate));
    }
    direct.Effect()->dispatcher(direct.Effect(), effSetSampleRate, 0, 0, nullptr, static_cast<float>(kNewRate));
    run();
    EXPECT_TRUE(apart) << "the sound does not depend on the rate";
    if (trace) {
      // The host's clock advances by one block's duration at the new rate.
      ASSERT_EQ(times.size(), static_cast<std::size_t>(kBlocksPerRun));
      EXPECT_NEAR(times.back() - times[times.size() - 2], kFrames * 1.0e9 / kNewRate, 1.0);
    }
    render.SetHooks({}, {});
  }
}

TEST_F(ScanToSound, AWrappedPlugInsAutomationAndGesturesReachTheHost) {
  // The host's message server, whose next main-loop turn applies what a plug-in asks for.
  engine_.SetGestalt(FourCC("hsds"), 0, 0);
  engine_.SetAnswer("FicIsAlive", 1);
  engine_.SetEchoMode(kDaeEchoApply);
  const std::string path = configtest::VariantPath("gain");
  constexpr int kFrames = 256;
  DirectPlugIn direct(path, kRate);
  ASSERT_NE(direct.Effect(), nullptr);
  const std::string folder = WrapFolder(direct.Vendor(), {{"gain.so", path}});
  rtashost::PluginCopy& copy = copies_.emplace_back();
  const std::uint32_t type = Open(copy, WrapperOf(folder, direct.EffectName()), 2, 2);
  ASSERT_NE(type, 0u);
  {
    HostedProcess process(copy, type);
    ASSERT_TRUE(process.Made());
    std::int16_t controls = 0;
    ASSERT_EQ(copy.GetNumControls(type, process.Index(), &controls), 0);
    ASSERT_EQ(copy.MapControlNames(type, process.Index(), controls), 0);
    direct.Start(kFrames);
    ASSERT_TRUE(process.RenderUntilAudible(kFrames));
    // What the host still had to apply from starting up.
    rtashost::RunEchoes(engine_, {&copy});
    std::intptr_t name = 0;
    ASSERT_EQ(copy.Call(86, {static_cast<std::intptr_t>(type), process.Index(), kFirstParameterControl,
                             reinterpret_cast<std::intptr_t>(&name)}),
              0);

    // The wrapped plug-in (made after the reference) moves its gain as a user would.
    AEffect* wrapped = TraceOf(direct)->lastEffect;
    ASSERT_NE(wrapped, direct.Effect());
    const std::size_t first = engine_.Dispatched().size();
    constexpr float kMoved = 0.3f;
    ASSERT_EQ(wrapped->dispatcher(wrapped, effVendorSpecific, kTestAutomateIndex, 0, nullptr, kMoved), 1);
    std::vector<std::vector<std::uint8_t>> sent = engine_.Dispatched();
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(first));
    // A touch for the gesture's begin, the value the host is asked to set, the release.
    const std::int32_t requested = ControlValueFromDouble(kMoved, 0.0, 1.0);
    ASSERT_EQ(sent.size(), 3u);
    const std::uint32_t classes[] = {FourCC("CTCH"), FourCC("CAVL"), FourCC("CTCH")};
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(Word32(sent[i], 0), static_cast<std::uint32_t>(name)) << i;
      EXPECT_EQ(Word32(sent[i], 4), FourCC("SETV")) << i;
      EXPECT_EQ(Word32(sent[i], 8), classes[i]) << i;
    }
    EXPECT_EQ(sent[0][38], 1);
    EXPECT_EQ(static_cast<std::int32_t>(Word32(sent[1], 38)), requested);
    EXPECT_EQ(sent[2][38], 0);

    // The host's next turn applies the value; the control shows it, the host hears it back
    // as the current value, and the plug-in sounds with it.
    EXPECT_EQ(rtashost::RunEchoes(engine_, {&copy}), 1);
    std::int32_t value = 0;
    ASSERT_EQ(copy.GetControlValue(type, process.Index(), kFirstParameterControl, &value), 0);
    EXPECT_EQ(value, requested);
    const std::vector<std::vector<std::uint8_t>> after = engine_.Dispatched();
    ASSERT_EQ(after.size(), first + 4);
    EXPECT_EQ(Word32(after.back(), 4), FourCC("CURV"));
    EXPECT_EQ(static_cast<std::int32_t>(Word32(after.back(), 38)), requested);
    direct.Effect()->setParameter(direct.Effect(), 0, ParameterOf(requested));
    process.FillInputs(kFrames);
    process.Render().RenderBlock();
    DirectBlock block(2, 2, kFrames);
    block.Run(direct, kFrames);
    process.ExpectOutputsEqual(block.out, kFrames);
  }
  EXPECT_EQ(engine_.TokensOutstanding(), 0);
}

TEST_F(ScanToSound, ARestoredSettingsChunkShowsThePlugInsValuesOnTheHostsControls) {
  struct Row {
    const char* file;
    std::string path;
  };
  // The gain keeps its programs as a chunk; the equaliser's state is its parameters.
  std::vector<Row> rows = {{"gain.so", configtest::VariantPath("gain")}};
  const std::string equaliser = std::string(kDebianFolder) + "/3BandEQ-vst.so";
  ASSERT_TRUE(std::filesystem::exists(equaliser)) << "install dpf-plugins-vst";
  rows.push_back({"3BandEQ-vst.so", equaliser});
  constexpr int kFrames = 256;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    DirectPlugIn direct(row.path, kRate);
    ASSERT_NE(direct.Effect(), nullptr);
    const std::string folder = WrapFolder(direct.Vendor(), {{row.file, row.path}});
    rtashost::PluginCopy& copy = copies_.emplace_back();
    const std::uint32_t type = Open(copy, WrapperOf(folder, direct.EffectName()), 2, 2);
    ASSERT_NE(type, 0u);
    HostedProcess saved(copy, type);
    ASSERT_TRUE(saved.Made());
    const std::int32_t moved = ControlValueFromDouble(0.8, 0.0, 1.0);
    ASSERT_EQ(copy.SetControlValue(type, saved.Index(), kFirstParameterControl, moved), 0);
    std::vector<std::uint8_t> chunk;
    ASSERT_EQ(copy.GetChunk(type, saved.Index(), FourCC("All "), &chunk), 0);

    HostedProcess fresh(copy, type);
    ASSERT_TRUE(fresh.Made());
    std::int32_t before = 0;
    ASSERT_EQ(copy.GetControlValue(type, fresh.Index(), kFirstParameterControl, &before), 0);
    ASSERT_NE(before, moved);
    ASSERT_EQ(copy.SetChunk(type, fresh.Index(), FourCC("All "), &chunk), 0);

    // Every control shows the value the plug-in now holds, as the reference holds it.
    direct.Effect()->setParameter(direct.Effect(), 0, ParameterOf(moved));
    for (std::int32_t i = 0; i < direct.Effect()->numParams; ++i) {
      SCOPED_TRACE(i);
      std::int32_t shown = 0;
      ASSERT_EQ(copy.GetControlValue(type, fresh.Index(), kFirstParameterControl + i, &shown), 0);
      EXPECT_EQ(shown, ControlValueFromDouble(direct.Effect()->getParameter(direct.Effect(), i), 0.0, 1.0));
    }
    // Showing them moved nothing: the sound is the restored plug-in's.
    direct.Start(kFrames);
    ASSERT_TRUE(fresh.RenderUntilAudible(kFrames));
    DirectBlock block(2, 2, kFrames);
    block.Run(direct, kFrames);
    fresh.ExpectOutputsEqual(block.out, kFrames);
  }
}

}  // namespace
