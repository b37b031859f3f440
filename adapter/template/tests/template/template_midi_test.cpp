// The template process's MIDI: the engine client and named nodes of instruments and MIDI
// effects, the input node's events and the engine's transport on the render path, and the
// plug-in's MIDI into the output node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CTemplateNoUIGroup.h"
#include "CZanShared.h"
#include "GroupSingleton.h"
#include "RtasHostDriver.h"
#include "support/RenderInstance.h"
#include "testing/ZanSharedServiceOverride.h"
#include "vst/vst24.h"

namespace {

// Renders hosted test plug-ins against an engine whose MIDI clients, nodes and transport the tests
// can set and read. Events go in through the engine's input node or SendMidiToPlugin, reach the
// plug-in in the next Render and are read from its trace; MIDI the plug-in sends ends in the
// output node. Transport is set before a block, and the process's time record is read after it.
// The fixture installs the shared service with a block size, resets the engine and publishes a
// group before an Instance is made. The template type and engine version then decide which nodes
// that instance gets.
constexpr int kBlock = 512;

rtashost::Engine& EngineStandIn() {
  // One engine serves all the tests here and is never deleted, so no destructor runs at exit. A
  // failed load is not reported at this point; SetUp asserts Loaded() before each test.
  static rtashost::Engine* engine = [] {
    auto* loaded = new rtashost::Engine;
    loaded->Load(rtashost::EngineFolder());
    return loaded;
  }();
  return *engine;
}

// Builds the byte image the engine's nodes hold: for each event the offset at the start of the
// record and four message bytes at kMidiNodeRecordMessage, with the rest left zero. Each message
// must have at least four bytes, since four are copied whatever its length. An empty list gives an
// empty image.
std::vector<std::uint8_t> MidiNodeRecords(
    const std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>>& events) {
  std::vector<std::uint8_t> records(kMidiNodeRecordSize * events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::uint8_t* record = records.data() + kMidiNodeRecordSize * i;
    std::memcpy(record, &events[i].first, sizeof events[i].first);
    std::memcpy(record + kMidiNodeRecordMessage, events[i].second.data(), 4);
  }
  return records;
}

class TemplateMidi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EngineStandIn().Loaded());
    EngineStandIn().Reset();
    OverrideZanSharedService(&shared_);
    // The block size has to be known before an instance is made; with none, the process applies 0
    // and leaves its plug-in suspended.
    shared_.NotifyBufferChange(0, kBlock);
    ResetTemplateFields();
    SetTemplateField(TemplateField::kName, "Synth");
    SetTemplateField(TemplateField::kPluginId, "PLUGIN_ID:1347405160");
    SetTemplateField(TemplateField::kOutputConfig, "OUTPUT_CONFIG:Any");
    UseType("PLUGIN_TYPE_:Synthesizer");
  }
  // Instances are locals of the tests and so are gone before the group whose type they were made
  // from. The service override ends last, while shared_, which it points to, is still alive.
  void TearDown() override {
    SetProcessGroup(nullptr);
    group_.reset();
    ResetTemplateFields();
    EndZanSharedServiceOverride();
  }

  // The group of a copy whose type field is `field`; its stereo type makes the processes.
  void UseType(const std::string& field) {
    // The old group is withdrawn and destroyed before the field changes, and the new one is built
    // after it, because the group takes its type from the field. Pointers that StereoType returned
    // earlier are invalid from here on, so a test calls this before it makes its instances.
    SetProcessGroup(nullptr);
    group_.reset();
    SetTemplateField(TemplateField::kType, field);
    group_ = std::make_unique<CTemplateNoUIGroup>();
    group_->Initialize();
    SetProcessGroup(group_.get());
  }
  CProcessType* StereoType() { return group_->FindTypeByIndex(1); }

  std::unique_ptr<Instance> Make(const std::string& variant) {
    return std::make_unique<Instance>(variant, 2, 2, StereoType());
  }

  static std::intptr_t ClientOf(Instance& instance) {
    // The engine's lookups take the client as an integer, so the handle from the process is
    // converted here once for the tests.
    return reinterpret_cast<std::intptr_t>(instance.Process().GetMidiFields().client);
  }
  static std::string NodeName(Instance& instance, bool output) {
    // A client without such a node gives "(none)", so tests can compare names and absence in the
    // same way.
    DaeMidiNode node{};
    return EngineStandIn().MidiNamedNode(ClientOf(instance), output, &node) ? node.name : "(none)";
  }

  CZanShared shared_;
  std::unique_ptr<CTemplateNoUIGroup> group_;
};

TEST_F(TemplateMidi, InstancesNameTheirNodesWithTheSmallestFreeNumber) {
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < 3; ++i) instances.push_back(Make("instrument"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(NodeName(*instances[static_cast<std::size_t>(i)], false), "Synth " + std::to_string(i + 1));
    EXPECT_EQ(NodeName(*instances[static_cast<std::size_t>(i)], true), "Synth " + std::to_string(i + 1) + " (Out)");
  }
  DaeMidiNode input{};
  ASSERT_TRUE(EngineStandIn().MidiNamedNode(ClientOf(*instances[0]), false, &input));
  EXPECT_EQ(input.first, 65535);
  DaeMidiNode output{};
  ASSERT_TRUE(EngineStandIn().MidiNamedNode(ClientOf(*instances[0]), true, &output));
  EXPECT_EQ(output.second, kMidiNodeCapacity);

  // Taken before Remove, because the search through the engine's remaining clients still needs the
  // old handle.
  const std::intptr_t removedClient = ClientOf(*instances[1]);
  instances[1]->Remove();
  const std::vector<std::intptr_t> clients = EngineStandIn().MidiClients();
  EXPECT_EQ(std::count(clients.begin(), clients.end(), removedClient), 0);
  // The removed instance object still exists at this point; Remove alone freed its number. Numbers
  // 1 and 3 are in use, so the new instance gets 2 and not 4.
  auto fourth = Make("instrument");
  EXPECT_EQ(NodeName(*fourth, false), "Synth 2");
}

TEST_F(TemplateMidi, NodesFollowTheTypeAndTheEngineVersion) {
  // The MIDI effect under version 7 has both nodes, the synthesizer under version 6 has no output
  // node, and the plain effect has neither even under version 7.
  const struct {
    const char* type;
    std::int32_t engineVersion;
    bool input;
    bool output;
  } rows[] = {{"PLUGIN_TYPE_:MidiEffect", 7, true, true},
              {"PLUGIN_TYPE_:Synthesizer", 6, true, false},
              {"PLUGIN_TYPE_:Effect", 7, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    EngineStandIn().Reset();
    // Comes after Reset and before Make, since the process takes up the engine's version when it
    // is made.
    EngineStandIn().SetMidiVersion(row.engineVersion);
    UseType(row.type);
    auto instance = Make("gain");
    // Every instance takes the engine's client, for its transport at least.
    ASSERT_NE(ClientOf(*instance), 0);
    EXPECT_EQ(instance->Process().GetMidiFields().versionInUse, row.engineVersion);
    EXPECT_EQ(NodeName(*instance, false) != "(none)", row.input);
    EXPECT_EQ(NodeName(*instance, true) != "(none)", row.output);
    EXPECT_EQ(instance->Process().GetMidiFields().nodesRegistered, row.input);
    // The engine counts wrong use of its MIDI calls; choosing nodes by type and version must cause
    // none.
    EXPECT_EQ(EngineStandIn().MidiMisuse(), 0);
  }
}

TEST_F(TemplateMidi, AProcessDeletedUnpreparedStillGivesItsClientBack) {
  auto instance = Make("instrument");
  ASSERT_EQ(EngineStandIn().MidiClients().size(), 1u);
  // Destroys the instance without calling Remove, so giving back the client falls to destruction
  // itself.
  instance.reset();
  EXPECT_TRUE(EngineStandIn().MidiClients().empty());
}

TEST_F(TemplateMidi, InputNodeEventsReachThePlugInAtTheirOffsets) {
  auto instance = Make("instrument");
  TestPluginTrace* trace = TraceOf(instance->Wrapper());
  // The trace may already hold events from setting up, so the tests count from this mark and use
  // it as the index of the first new event.
  const int before = trace->eventCount;
  ASSERT_TRUE(EngineStandIn().FillMidiInput(ClientOf(*instance),
                                            MidiNodeRecords({{10, {0x90, 60, 100, 0}}, {300, {0x80, 60, 0, 0}}})));
  instance->Render(kBlock, kBlock);
  ASSERT_EQ(trace->eventCount, before + 2);
  EXPECT_EQ(trace->eventDeltas[before], 10);
  EXPECT_EQ(trace->eventDeltas[before + 1], 300);
  EXPECT_EQ(std::vector<unsigned char>(trace->eventBytes[before], trace->eventBytes[before] + 3),
            (std::vector<unsigned char>{0x90, 60, 100}));
  // The note sounds from its offset on, not before.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(instance->Output(0, i), 0.0f) << i;
  float loudest = 0.0f;
  for (int i = 10; i < kBlock; ++i) loudest = std::max(loudest, instance->Output(0, i));
  EXPECT_GT(loudest, 0.1f);
}

TEST_F(TemplateMidi, APlainEffectTakesNoEventsFromTheEngine) {
  UseType("PLUGIN_TYPE_:Effect");
  // The plug-in itself is a MIDI effect, but the template's type field says Effect, and the field
  // decides: there is no input node to fill, so the engine refuses the records.
  auto instance = Make("midi_effect");
  TestPluginTrace* trace = TraceOf(instance->Wrapper());
  const int before = trace->eventCount;
  EXPECT_FALSE(EngineStandIn().FillMidiInput(ClientOf(*instance), MidiNodeRecords({{0, {0x90, 60, 100, 0}}})));
  instance->Render(kBlock, kBlock);
  EXPECT_EQ(trace->eventCount, before);
}

TEST_F(TemplateMidi, PacketsGoToThePlugInAtTheStartOfTheNextBlock) {
  auto instance = Make("instrument");
  TestPluginTrace* trace = TraceOf(instance->Wrapper());
  const int before = trace->eventCount;
  const std::uint8_t packet[4] = {0x91, 64, 90, 0};
  // Handed over between blocks, so the packet has no position within one; it is held until the
  // next Render and delivered at offset 0.
  instance->Process().SendMidiToPlugin(packet);
  instance->Render(kBlock, kBlock);
  ASSERT_EQ(trace->eventCount, before + 1);
  EXPECT_EQ(trace->eventDeltas[before], 0);
  EXPECT_EQ(trace->eventBytes[before][0], 0x91);
}

TEST_F(TemplateMidi, PlugInMidiGoesIntoTheOutputNode) {
  auto instance = Make("midi_effect");
  VstMidiEvent first{};
  first.type = kVstMidiType;
  first.byteSize = sizeof first;
  first.deltaFrames = 5;
  const unsigned char firstBytes[4] = {0x90, 61, 80, 0};
  std::memcpy(first.midiData, firstBytes, 4);
  VstMidiSysexEvent dump{};
  dump.type = kVstSysExType;
  dump.byteSize = sizeof dump;
  VstMidiEvent second = first;
  second.deltaFrames = 77;
  second.midiData[0] = static_cast<char>(0x80);
  // VstEvents declares a shorter array of event pointers than is needed here, so a local struct
  // with the same leading members gives room for three.
  struct {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[3];
  } list{
      3,
      0,
      {reinterpret_cast<VstEvent*>(&first), reinterpret_cast<VstEvent*>(&dump), reinterpret_cast<VstEvent*>(&second)}};
  // A system exclusive event lies between the two short messages. It must be passed over without
  // stopping the list, which is why two records come out of three events.
  instance->Process().SendMidiEvents(reinterpret_cast<VstEvents*>(&list));
  // Sent from outside a block, they go into the node at the start of the next one.
  EXPECT_TRUE(EngineStandIn().MidiOutputEvents(ClientOf(*instance)).empty());
  instance->Render(kBlock, kBlock);
  // The offsets 5 and 77 survive the wait for the next block, and the records keep the order of
  // sending.
  const std::vector<std::uint8_t> written = EngineStandIn().MidiOutputEvents(ClientOf(*instance));
  ASSERT_EQ(written.size(), 2 * kMidiNodeRecordSize);
  EXPECT_EQ(written, MidiNodeRecords({{5, {0x90, 61, 80, 0}}, {77, {0x80, 61, 80, 0}}}));
}

// The node records of what the test plug-in sends when asked for `batches` batches of `size`
// notes, the first `kept` of them.
std::vector<std::uint8_t> SentRecords(int batches, int size, std::size_t kept) {
  // The batch number goes into the channel bits and the index is split over two data bytes. Index
  // 2 gives 2 and 1, index 130 gives 130 % 128 = 2 and 130 / 128 + 1 = 2, so each of the 400 notes
  // of a batch stays distinct. The added 1 keeps the velocity off 0, which MIDI reads as a
  // note-off. Offsets begin again at 0 with every batch.
  std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> events;
  for (int b = 0; b < batches; ++b)
    for (int i = 0; i < size && events.size() < kept; ++i)
      events.push_back({i,
                        {static_cast<std::uint8_t>(0x90 | b), static_cast<std::uint8_t>(i % 128),
                         static_cast<std::uint8_t>(i / 128 + 1), 0}});
  return MidiNodeRecords(events);
}

TEST_F(TemplateMidi, EverySendOfABlockLandsInTheOutputNodeUpToItsCapacity) {
  auto instance = Make("instrument");
  // In the second row 3 * 400 = 1200 events meet the node's capacity: the first kMidiNodeCapacity
  // are kept in sending order and the remainder is counted as dropped.
  const struct {
    const char* what;
    int batches;
    int size;
    std::size_t kept;
    std::uint32_t dropped;
  } rows[] = {
      {"two sends in one block", 2, 3, 6, 0},
      {"sends past the capacity", 3, 400, kMidiNodeCapacity, 3 * 400 - kMidiNodeCapacity},
      {"one send", 1, 5, 5, 0},
      {"no send", 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Tells the test plug-in what to send in every block from now on: the number of batches as the
    // value, their size as the float argument. One instance serves all rows, so each row replaces
    // the previous request, the last one with nothing.
    ASSERT_EQ(instance->Wrapper().Dispatcher(effVendorSpecific, kTestSendIndex, row.batches, nullptr,
                                             static_cast<float>(row.size)),
              1);
    // Each block starts with an empty node: the second holds what the first did.
    for (int block = 0; block < 2; ++block) {
      // The counter runs on over blocks and rows, so only its growth during this block is
      // compared.
      const std::uint32_t dropped = instance->Process().GetDroppedMidiOutput();
      instance->Render(kBlock, kBlock);
      EXPECT_EQ(EngineStandIn().MidiOutputEvents(ClientOf(*instance)), SentRecords(row.batches, row.size, row.kept))
          << "block " << block;
      EXPECT_EQ(instance->Process().GetDroppedMidiOutput() - dropped, row.dropped) << "block " << block;
    }
  }
}

TEST_F(TemplateMidi, TheEngineTransportBecomesThePlugInsTime) {
  auto instance = Make("instrument");
  // How far the position moves in one block at 120 beats a minute: 512 / 44100 seconds times 2
  // quarters a second, about 0.0232 quarters.
  const double blockQuarters = kBlock / 44100.0 * (120.0 / 60.0);
  // Positions are ticks divided by ticks per quarter: 1920000 / 960000 = 2. For the jump, the step
  // from 0 to 1000 sets an advance of 1000, so the step of 2000 to tick 3000 is taken as 1000 and
  // the position becomes tick 2000. With a resolution of 480 the division still uses 960000,
  // giving 1 and not 2000.
  const struct {
    const char* what;
    std::vector<std::int64_t> ticks;
    std::uint32_t ticksPerQuarter;
    double position;
  } rows[] = {
      {"the engine's position", {1920000}, 960000, 2.0},
      {"a position that repeats while playing is carried on", {960000, 960000}, 960000, 1.0 + blockQuarters},
      {"and on again", {960000, 960000, 960000}, 960000, 1.0 + 2 * blockQuarters},
      {"a jump of twice the last advance is one advance", {0, 1000, 3000}, 960000, 2000.0 / 960000.0},
      {"an unlikely resolution is taken as the usual one", {960000}, 480, 1.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A new instance for each row, because the correction of repeated and jumping ticks depends on
    // what the process saw in earlier blocks.
    auto fresh = Make("instrument");
    for (std::int64_t tick : row.ticks) {
      EngineStandIn().SetMidiTransport(DaeMidiTransport{120.0, 1, row.ticksPerQuarter, 3, 4, tick});
      fresh->Render(kBlock, kBlock);
    }
    const HostTimeRecord& time = fresh->Process().GetTimeRecord();
    EXPECT_NEAR(time.position, row.position, 1e-9);
    EXPECT_EQ(time.tempo, 120.0);
    EXPECT_EQ(time.playing, 1);
    EXPECT_EQ(time.timeSigNumerator, 3);
    EXPECT_EQ(time.timeSigDenominator, 4);
  }
  // The engine's sample clock in nanoseconds.
  instance->Render(kBlock, kBlock, 88200);
  // 88200 samples at 44100 a second are 2 seconds, or 2.0e9 nanoseconds.
  EXPECT_EQ(instance->Process().GetTimeRecord().nanoSeconds, 2.0e9);
  // The plug-in hears it through the host's time query.
  TestPluginTrace* trace = TraceOf(instance->Wrapper());
  // Set before the render, because the process reads the transport during the block. 480000 /
  // 960000 gives the 0.5 quarters checked below.
  EngineStandIn().SetMidiTransport(DaeMidiTransport{90.0, 1, 960000, 6, 8, 480000});
  instance->Render(kBlock, kBlock);
  ASSERT_TRUE(trace->haveTime);
  EXPECT_EQ(trace->lastTime.tempo, 90.0);
  EXPECT_EQ(trace->lastTime.ppqPos, 0.5);
}

TEST_F(TemplateMidi, TheHostsNewSampleRateTimesTheTransport) {
  auto instance = Make("instrument");
  // The same clock value means another time at another rate: 96000 samples are now exactly one
  // second.
  instance->Process().SetSampleRate(96000);
  EXPECT_EQ(instance->Process().GetSampleRate(), 96000);
  instance->Render(kBlock, kBlock, 96000);
  EXPECT_EQ(instance->Process().GetTimeRecord().nanoSeconds, 1.0e9);
  // A position that repeats while playing is carried on by the block's duration at that rate.
  for (int n = 0; n < 2; ++n) {
    EngineStandIn().SetMidiTransport(DaeMidiTransport{120.0, 1, 960000, 4, 4, 960000});
    instance->Render(kBlock, kBlock);
  }
  // The second block repeats the tick, so one block is added: 512 / 96000 seconds at 2 quarters a
  // second, about 0.0107 quarters. At the old rate it would have been about 0.0232.
  EXPECT_NEAR(instance->Process().GetTimeRecord().position, 1.0 + kBlock / 96000.0 * 2.0, 1e-9);
}

TEST_F(TemplateMidi, ThePlugInsTimeGoesOnAcrossTheEngineClocksWrap) {
  auto instance = Make("instrument");
  // The clock is 32 bits wide. The first value is 2^32 - 100; 512 samples later the true count is
  // 2^32 + 412, but the clock reads 412. The rows have to run in this order on one instance, since
  // the wrap can be recognized only from the clock of the block before.
  const struct {
    const char* what;
    std::uint32_t clock;
    double samples;
  } rows[] = {
      {"a hundred samples before the wrap", 0xffffffffu - 99, 4294967196.0},
      {"one block on, past the wrap", 412, 4294967296.0 + 412},
      {"and on", 924, 4294967296.0 + 924},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    instance->Render(kBlock, kBlock, row.clock);
    // Exact equality, not EXPECT_NEAR: the count must go on from beyond 2^32 without losing a
    // sample. Falling back to 412 would make time run backwards for the plug-in.
    EXPECT_EQ(instance->Process().GetTimeRecord().nanoSeconds, row.samples / 44100.0 * 1000000000.0);
  }
}

TEST_F(TemplateMidi, WithoutAnEngineClientThePlugInHearsTheDefaultTime) {
  // Withdraws the group that SetUp published, and the instance below is made without a type, so it
  // gets no engine client and no transport to read.
  SetProcessGroup(nullptr);
  Instance instance("gain", 2, 2);
  instance.Render(kBlock, kBlock);
  const HostTimeRecord& time = instance.Process().GetTimeRecord();
  EXPECT_EQ(time.tempo, 120.0);
  EXPECT_EQ(time.playing, 0);
  EXPECT_EQ(time.position, 0.0);
  EXPECT_EQ(time.timeSigNumerator, 4);
  EXPECT_EQ(time.timeSigDenominator, 4);
}

}  // namespace
