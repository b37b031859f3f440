// The adaptor plug-in of an effect process against the testbed's structure service: its
// ports, worker and render record for the layouts a type declares, and the two default
// render routines driven with host-owned connection records, buffers and render contexts.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CAdaptorPlugIn.h"
#include "HostStructureService.h"
#include "LibraryUtilities.h"
#include "ModelHostFixture.h"
#include "RtasHostDriver.h"
#include "support/TestEffect.h"
#include "test_support.h"

namespace {

using Numbers = std::vector<std::int32_t>;

// The type made by MakeType and the record built in MakeAdaptor share this code, and the side
// chain test looks for it again in the adaptor's description.
constexpr std::uint32_t kType = FourCC("Adpt");
// An opaque value: nothing here dereferences it. It only has to come back unchanged as word 4 of
// the adaptor's description.
constexpr std::uintptr_t kGroupContext = 0x77;

// An effect process with connection arrays of its own, aux stems a test asks for, and a
// render request that writes twice each connected input to the output of the same place.
class RenderingProcess : public TestEffectProcess {
 public:
  // Each entry is the address of an SConnectionRecord stored as an integer, with 0 for a place
  // that is not connected. The adaptor is given these arrays by address, so a test can change an
  // entry after the adaptor is made and the next block sees it.
  std::intptr_t inputs[kMaxConnections] = {};
  std::intptr_t outputs[kMaxConnections] = {};
  std::int32_t requests = 0;
  // -1 stands for no request yet, or for a request with a null argument, so an argument of 0 can
  // be told from both.
  std::int32_t lastArgument = -1;
  std::int32_t answer = 0;
  bool throws = false;
  // When set, the request waits in a read of this pipe, a cancellation point.
  int waitFrom = -1;
  // Written on the audio thread and polled by the test's thread, hence atomic.
  std::atomic<bool> waiting{false};

  // The request is counted before it can throw or wait, so a failing one still shows as 1. The
  // answer is returned only after the samples are written, so a negative answer comes with filled
  // output buffers, and silence afterwards must be the render routine's doing.
  std::int32_t Routine105(std::int32_t* argument) override {
    ++requests;
    lastArgument = argument ? *argument : -1;
    if (throws) throw std::runtime_error("render failed");
    if (waitFrom >= 0) Wait();
    for (std::int32_t place = 0; place < kMaxConnections; ++place) {
      auto* in = reinterpret_cast<SConnectionRecord*>(inputs[place]);
      auto* out = reinterpret_cast<SConnectionRecord*>(outputs[place]);
      // A place needs both sides: a side chain has an input record but no output, and a test may
      // clear either one.
      if (!in || !out) continue;
      // The length comes from the input record, because under DefaultRender the output record's
      // sampleCount is 0.
      for (std::int32_t k = 0; k < in->sampleCount; ++k) out->buffer[k] = 2.0f * in->buffer[k];
    }
    return answer;
  }

  // A cancellation unwinds this frame without telling AddressSanitizer, which would take the
  // poisoned guards of its locals for live ones later: it has none.
  __attribute__((no_sanitize("address"), noinline)) void Wait() {
    // Set before the read, so the test cancels only once the request has been entered. A cancel
    // that lands between this store and the read stays pending and takes effect in the read.
    waiting.store(true);
    char byte = 0;
    while (::read(waitFrom, &byte, 1) < 0 && errno == EINTR) {
    }
  }
};

// The process factory is a plain function that receives only the type, so the stems reach it
// through this global. Fill it before MakeType, which makes the process at once.
std::vector<std::int32_t> g_stemFormats;

CProcess* MakeRenderingProcess(CEffectType*) {
  auto* process = new RenderingProcess;
  // Stem channels follow one another from 3 on. With formats {1, 3}, which hold 2 and 4 channels,
  // the first stem starts at 3 and the second at 5.
  std::int32_t channel = 3;
  for (std::int32_t format : g_stemFormats) {
    process->AddAuxOutputStem(new CAOSInfo(format, channel, "Aux", 1));
    channel += StemFormatChannels(format);
  }
  return process;
}

// A type of the given kind and layout with one process, and its adaptor.
class AdaptorTest : public ModelHostFixture {
 protected:
  // The order matters: the adaptor holds pointers to the process and its arrays, so it goes before
  // the processes are released. The base class comes last because it takes away the component
  // callback, and the adaptor still has ports to remove from the service.
  void TearDown() override {
    adaptor.reset();
    if (type) type->ReleaseProcesses();
    g_stemFormats.clear();
    ModelHostFixture::TearDown();
  }

  // Makes a type of class Type with one process and leaves both in the fixture. A test that calls
  // it again first drops the adaptor and releases the old processes, since the old type is
  // destroyed here.
  template <class Type>
  void MakeType(std::int32_t inputFormat, std::int32_t outputFormat, std::initializer_list<std::int32_t> gestalts) {
    auto* made = new Type(kType, FourCC("Prod"), 4096);
    // Two names separated by a line break; the adaptor is expected to take the first, "Adaptor
    // Stereo".
    made->SetName("Adaptor Stereo\nAdaptor");
    made->DefineStemFormats(inputFormat, outputFormat, 0);
    for (std::int32_t selector : gestalts) made->AddGestalt(selector);
    made->SetProcessFactory(&MakeRenderingProcess);
    type.reset(made);
    std::int32_t index = 0;
    ASSERT_EQ(type->NewProcess(&index), 0);
    // The cast holds because the factory set above makes nothing but RenderingProcess objects.
    process = static_cast<RenderingProcess*>(type->FindProcessByIndex(index));
    ASSERT_NE(process, nullptr);
  }
  // A null routine leaves the choice of render routine to the type; any other is used as given.
  // Needs MakeType first, for the process and its index.
  void MakeAdaptor(PlugInRenderRoutine routine = nullptr) {
    const SAdaptorSpecRecord record{0, FourCC("Prod"), kType, kGroupContext,
                                    static_cast<std::uintptr_t>(process->GetProcessIndex())};
    // Capturing starts before the adaptor exists, so that the worker, port numbers, routine and
    // render record it hands over are all caught.
    service.BeginCapture();
    adaptor = std::make_unique<CAdaptorPlugIn>(record, process, process->inputs, process->outputs, routine);
    ASSERT_EQ(adaptor->DescribeToHost(), 0);
    capture = service.Capture();
    ASSERT_NE(capture.renderRecord, nullptr);
    // Record() casts an untyped pointer, so the size is checked here before a test reads fields
    // through it.
    ASSERT_EQ(capture.renderRecordSize, static_cast<std::int32_t>(sizeof(SRenderRecord)));
  }
  const SRenderRecord& Record() const { return *static_cast<const SRenderRecord*>(capture.renderRecord); }

  std::unique_ptr<CEffectType> type;
  // Not owned here: it is looked up in the type's processes and set anew by each MakeType.
  RenderingProcess* process = nullptr;
  std::unique_ptr<CAdaptorPlugIn> adaptor;
  rtashost::WorkerCapture capture;
};

}  // namespace

// The library works out its offsets at run time, while the other tests read the same memory as an
// SRenderRecord. If one field moved on one side only, Record() would return a neighbouring field's
// bytes.
TEST_F(AdaptorTest, TheRenderRecordHasTheHostsLayout) {
  S_RTASP_CustomDataAdmin data;
  EXPECT_EQ(data.GetSize(), static_cast<std::int32_t>(sizeof(SRenderRecord)));
  EXPECT_EQ(data.ProcessOffset(), static_cast<std::int32_t>(offsetof(SRenderRecord, process)));
  EXPECT_EQ(data.InputsOffset(), static_cast<std::int32_t>(offsetof(SRenderRecord, inputs)));
  EXPECT_EQ(data.OutputsOffset(), static_cast<std::int32_t>(offsetof(SRenderRecord, outputs)));
  EXPECT_EQ(data.InputCountOffset(), static_cast<std::int32_t>(offsetof(SRenderRecord, inputCount)));
  EXPECT_EQ(data.OutputCountOffset(), static_cast<std::int32_t>(offsetof(SRenderRecord, outputCount)));
  EXPECT_EQ(data.SideChainOffset(), static_cast<std::int32_t>(offsetof(SRenderRecord, sideChain)));
  EXPECT_EQ(data.HostQuantumOffset(), static_cast<std::int32_t>(offsetof(SRenderRecord, hostQuantum)));
}

// Stereo in plus gestalt 5 gives three input ports, yet inputCount stays 2: the side chain is left
// out of the count and found through sideChain, which holds its port number 3, counted from 1.
TEST_F(AdaptorTest, ASideChainIsTheLastInputPortWithItsOwnNumber) {
  MakeType<CEffectTypeAS>(1, 1, {5});
  MakeAdaptor();
  EXPECT_EQ(capture.inputNumbers, (Numbers{1, 2, 3}));
  EXPECT_EQ(capture.outputNumbers, (Numbers{1, 2}));
  EXPECT_EQ(capture.routine, &CAdaptorPlugIn::DefaultRender);
  EXPECT_EQ(Record().process, static_cast<CProcess*>(process));
  EXPECT_EQ(Record().inputs, process->inputs);
  EXPECT_EQ(Record().outputs, process->outputs);
  EXPECT_EQ(Record().inputCount, 2);
  EXPECT_EQ(Record().outputCount, 2);
  EXPECT_EQ(Record().sideChain, 3);
  EXPECT_EQ(Record().hostQuantum, 0);
  EXPECT_STREQ(adaptor->GetName(), "Adaptor Stereo");
  EXPECT_EQ(service.Misuse(), 0);

  // The plug-in's own description carries the set-up record's five words.
  const rtashost::Description* described = nullptr;
  // Several objects describe themselves to the service, so the match is on the adaptor's address
  // as a CPlugIn, the base pointer it registers with, and on a first word of 1. The last match
  // wins.
  for (const auto& d : service.Descriptions())
    if (d.object == static_cast<CPlugIn*>(adaptor.get()) && d.words.size() > 1 && d.words[0] == 1) described = &d;
  ASSERT_NE(described, nullptr);
  EXPECT_EQ(described->words[2], FourCC("Prod"));
  EXPECT_EQ(described->words[3], kType);
  EXPECT_EQ(described->words[4], kGroupContext);
  EXPECT_EQ(described->words[5], static_cast<std::uintptr_t>(process->GetProcessIndex()));
}

// The counts are main channels plus stem channels. Stereo with stems of 2 and 4 gives 2 + 2 + 4 =
// 8 on each side; mono to stereo is first raised to 2 inputs, so a stem of 2 makes 4.
TEST_F(AdaptorTest, AuxStemChannelsCountOnBothSides) {
  const struct {
    const char* name;
    std::int32_t inputFormat;
    std::int32_t outputFormat;
    std::vector<std::int32_t> stems;
    std::int32_t inputCount;
    std::int32_t outputCount;
  } cases[] = {
      {"stereo with stems of 2 and 4", 1, 1, {1, 3}, 8, 8},
      // Mono in, stereo out: an input for every output, and the record counts them all.
      {"mono to stereo", 0, 1, {}, 2, 2},
      {"mono to stereo with a stem", 0, 1, {1}, 4, 4},
      // More channels than the connection arrays hold: the counts stop at the arrays.
      {"beyond the arrays", 1, 1, {10, 10, 10, 10, 10, 10, 10}, 48, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass takes down the previous one in the same order as TearDown, and the stems are set
    // before MakeType because the factory reads them there.
    adaptor.reset();
    if (type) type->ReleaseProcesses();
    g_stemFormats = c.stems;
    MakeType<CEffectTypeAS>(c.inputFormat, c.outputFormat, {41});
    MakeAdaptor();
    EXPECT_EQ(static_cast<std::int32_t>(capture.inputNumbers.size()), c.inputCount);
    EXPECT_EQ(static_cast<std::int32_t>(capture.outputNumbers.size()), c.outputCount);
    EXPECT_EQ(Record().inputCount, c.inputCount);
    EXPECT_EQ(Record().outputCount, c.outputCount);
  }
}

// The process does have a stem of two channels, but without gestalt 41 the type does not announce
// it, so the counts stay at 2 rather than 4.
TEST_F(AdaptorTest, StemsCountOnlyWhereTheTypeAnnouncesThem) {
  g_stemFormats = {1};
  MakeType<CEffectTypeAS>(1, 1, {});
  MakeAdaptor();
  EXPECT_EQ(Record().inputCount, 2);
  EXPECT_EQ(Record().outputCount, 2);
}

TEST_F(AdaptorTest, TheRoutineComesFromTheCallerOrTheType) {
  // An RTAS type announcing aux outputs also answers gestalt 38: missing connections are
  // skipped.
  MakeType<CEffectTypeRTAS>(1, 1, {41});
  MakeAdaptor();
  EXPECT_EQ(capture.routine, &CAdaptorPlugIn::DefaultRenderSkippingMissing);
  adaptor.reset();
  // The same type that has just led to the skipping routine now gets DefaultRender, which shows
  // that the caller's routine takes precedence.
  MakeAdaptor(&CAdaptorPlugIn::DefaultRender);
  EXPECT_EQ(capture.routine, &CAdaptorPlugIn::DefaultRender);
}

TEST_F(AdaptorTest, HostQuantumNeedsTheTypeAndTheEngine) {
  rtashost::Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  engine.Reset();
  MakeType<CEffectTypeAS>(1, 1, {48});
  const struct {
    bool engineOffers;
    std::int32_t expected;
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    if (c.engineOffers) {
      engine.SetGestalt(FourCC("vqta"), 0, 1);
    } else {
      engine.RemoveGestalt(FourCC("vqta"));
    }
    // The adaptor is made again in each pass so that its record is filled under the engine's
    // current answer; type and process stay the same, leaving the engine as the only difference.
    adaptor.reset();
    MakeAdaptor();
    EXPECT_EQ(Record().hostQuantum, c.expected) << c.engineOffers;
  }
}

TEST_F(AdaptorTest, ATypeThatCannotNameItselfGivesTheUnknownName) {
  TestEffectProcess orphan;
  // The old text shows that the buffer is really overwritten and not just left alone.
  char name[256] = "old";
  GetTypeNameOrUnknown(&orphan, name);
  EXPECT_STREQ(name, "<unknown>");
}

TEST_F(AdaptorTest, GoingAwayRemovesThePortsAndDescribesItselfOnceMore) {
  MakeType<CEffectTypeAS>(1, 1, {5});
  // Counted after the type is made and before the adaptor, so only the adaptor's own registrations
  // have to disappear.
  const std::int32_t before = service.RegisteredCount();
  MakeAdaptor();
  void* worker = capture.worker;
  const std::size_t described = service.Descriptions().size();
  adaptor.reset();
  EXPECT_EQ(service.RegisteredCount(), before);
  EXPECT_EQ(service.KindOf(worker), 0);
  EXPECT_GT(service.Descriptions().size(), described);
  EXPECT_EQ(service.Misuse(), 0);
}

namespace {

// One block's host side: connection records the process's arrays point to, buffers, the
// instance block with its slots and the render context.
struct HostBlock {
  static constexpr std::int32_t kSamples = 64;

  // Sample k of input slot i is i * 100 + k, so a value tells its slot and position: slot 1,
  // sample 31 is 131 and renders as 262. Outputs start at -9, a value the doubling never yields
  // here, which marks samples nobody wrote.
  HostBlock(std::int32_t inputSlots, std::int32_t outputSlots)
      : inputBuffers(static_cast<std::size_t>(inputSlots), std::vector<float>(kSamples)),
        outputBuffers(static_cast<std::size_t>(outputSlots), std::vector<float>(kSamples, -9.0f)),
        places(static_cast<std::size_t>(inputSlots + outputSlots)),
        connections(kMaxConnections * 2) {
    for (std::int32_t i = 0; i < inputSlots; ++i) {
      for (std::int32_t k = 0; k < kSamples; ++k) inputBuffers[i][k] = static_cast<float>(i * 100 + k);
      places[i] = inputBuffers[i].data();
    }
    for (std::int32_t j = 0; j < outputSlots; ++j) places[inputSlots + j] = outputBuffers[j].data();
    block = {0, 0, 0};
    // A slot holds the address of a place, not of a buffer, so a routine can point an output at
    // another buffer by writing the place. Inputs come first, then outputs. As the block keeps
    // addresses into this object, places must not be resized nor the object copied.
    for (float*& place : places) block.push_back(reinterpret_cast<std::uintptr_t>(&place));
    context.silentBuffer = silence;
    context.renderArgument = 5;
    // 16 differs from both the fixed quantum of 32 and the buffer size of 64, so the number of
    // samples written tells which length a routine used. The render argument of 5 likewise differs
    // from the 0 that DefaultRender passes.
    context.sampleCount = 16;
    context.currentBufferSize = kSamples;
  }
  // Sets only the first entries and leaves later ones as they were; a process used with an earlier
  // HostBlock needs its arrays cleared first. Output records sit in the second half of
  // connections, apart from the inputs.
  void Connect(RenderingProcess& process, std::int32_t inputs, std::int32_t outputs) {
    for (std::int32_t i = 0; i < inputs; ++i) process.inputs[i] = reinterpret_cast<std::intptr_t>(&connections[i]);
    for (std::int32_t j = 0; j < outputs; ++j)
      process.outputs[j] = reinterpret_cast<std::intptr_t>(&connections[kMaxConnections + j]);
  }
  SConnectionRecord& Input(std::int32_t place) { return connections[place]; }
  SConnectionRecord& Output(std::int32_t place) { return connections[kMaxConnections + place]; }
  void Render(const rtashost::WorkerCapture& capture) {
    // Set on each call, so the block follows whichever adaptor was captured last.
    block[kInstanceBlockRenderRecord] = reinterpret_cast<std::uintptr_t>(capture.renderRecord);
    capture.routine(block.data(), &context);
  }

  std::vector<std::vector<float>> inputBuffers;
  std::vector<std::vector<float>> outputBuffers;
  std::vector<float*> places;
  std::vector<SConnectionRecord> connections;
  std::vector<std::uintptr_t> block;
  float silence[kSamples] = {};
  SRenderContext context{};
};

}  // namespace

TEST_F(AdaptorTest, DefaultRenderBindsEveryConnectionAndRendersThirtyTwoSamples) {
  MakeType<CEffectTypeAS>(1, 1, {5});
  MakeAdaptor();
  HostBlock host(3, 2);
  host.Connect(*process, 3, 2);
  host.Render(capture);
  EXPECT_EQ(process->requests, 1);
  EXPECT_EQ(process->lastArgument, 0);
  for (std::int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(host.Input(i).buffer, host.inputBuffers[i].data()) << i;
    EXPECT_EQ(host.Input(i).sampleCount, kFixedRenderQuantum) << i;
    EXPECT_EQ(host.Output(i).buffer, host.outputBuffers[i].data()) << i;
    EXPECT_EQ(host.Output(i).sampleCount, 0) << i;
  }
  // The side chain, connection 3, reads the last input slot.
  EXPECT_EQ(host.Input(2).buffer, host.inputBuffers[2].data());
  EXPECT_EQ(host.Input(2).sampleCount, kFixedRenderQuantum);
  EXPECT_EQ(host.outputBuffers[1][31], 2.0f * (100 + 31));
  // Sample 31 is the last of the 32 rendered; the next still holds the fill value.
  EXPECT_EQ(host.outputBuffers[1][32], -9.0f);
  // With three input slots, place 3 is the first output: it still points to its own buffer, not to
  // silence.
  EXPECT_EQ(host.places[3], host.outputBuffers[0].data());
}

TEST_F(AdaptorTest, DefaultRenderSilencesWhatItCannotRender) {
  MakeType<CEffectTypeAS>(1, 1, {});
  MakeAdaptor();
  const struct {
    const char* name;
    std::int32_t connectedInputs;
    std::int32_t answer;
    bool throws;
    std::int32_t requests;
  } cases[] = {
      {"missing input", 1, 0, false, 0},
      {"failed request", 2, -3, false, 1},
      {"throwing request", 2, 0, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostBlock host(2, 2);
    // The process outlives each pass's HostBlock, so entries left from an earlier pass would point
    // to destroyed records and make a missing input look connected.
    std::fill(std::begin(process->inputs), std::end(process->inputs), 0);
    host.Connect(*process, c.connectedInputs, 2);
    process->requests = 0;
    process->answer = c.answer;
    process->throws = c.throws;
    host.Render(capture);
    EXPECT_EQ(process->requests, c.requests);
    // Silence is given by pointing the output places at the context's silent buffer, so what a
    // failed request wrote to the old buffers is not heard.
    EXPECT_EQ(host.places[2], host.silence);
    EXPECT_EQ(host.places[3], host.silence);
  }
}

TEST_F(AdaptorTest, TheHostsSampleCountOnlyWithHostQuantum) {
  rtashost::Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  engine.Reset();
  engine.SetGestalt(FourCC("vqta"), 0, 1);
  MakeType<CEffectTypeAS>(1, 1, {48});
  MakeAdaptor();
  HostBlock host(2, 2);
  host.Connect(*process, 2, 2);
  host.Render(capture);
  EXPECT_EQ(host.Input(0).sampleCount, 16);
  EXPECT_EQ(host.outputBuffers[0][15], 2.0f * 15);
  EXPECT_EQ(host.outputBuffers[0][16], -9.0f);
}

TEST_F(AdaptorTest, SkippingRenderPassesOverMissingConnections) {
  MakeType<CEffectTypeRTAS>(1, 1, {41});
  MakeAdaptor();
  ASSERT_EQ(capture.routine, &CAdaptorPlugIn::DefaultRenderSkippingMissing);
  HostBlock host(2, 2);
  host.Connect(*process, 2, 2);
  // Only the first input goes missing. The second still pairs with its own slot, so output 1
  // starts at 2 * 100 and does not shift down to slot 0.
  process->inputs[0] = 0;
  host.Render(capture);
  EXPECT_EQ(process->requests, 1);
  EXPECT_EQ(process->lastArgument, 5);
  EXPECT_EQ(host.Input(1).buffer, host.inputBuffers[1].data());
  EXPECT_EQ(host.Output(0).sampleCount, kFixedRenderQuantum);
  EXPECT_EQ(host.Output(1).sampleCount, kFixedRenderQuantum);
  EXPECT_EQ(host.outputBuffers[1][0], 2.0f * 100);
  EXPECT_EQ(host.places[2], host.outputBuffers[0].data());

  // Without the first output nothing is asked and the block is silent.
  process->outputs[0] = 0;
  host.Render(capture);
  // Still 1 from the block before: the second render made no request, although the second output
  // was connected.
  EXPECT_EQ(process->requests, 1);
  EXPECT_EQ(host.places[2], host.silence);
  EXPECT_EQ(host.places[3], host.silence);
}

TEST_F(AdaptorTest, AnUnfilledSlotReadsSilence) {
  MakeType<CEffectTypeAS>(1, 1, {});
  MakeAdaptor();
  HostBlock host(2, 2);
  host.Connect(*process, 2, 2);
  // Two kinds of unfilled slot: input 1 has a place that holds null, while input 0 loses the
  // address of its place altogether. Both must read silence, and the request is still made.
  host.places[1] = nullptr;
  host.block[kInstanceBlockFirstSlot] = 0;
  host.Render(capture);
  EXPECT_EQ(host.Input(0).buffer, host.silence);
  EXPECT_EQ(host.Input(1).buffer, host.silence);
  EXPECT_EQ(process->requests, 1);
}

// A host that cancels its audio thread while the process's request waits: the thread unwinds
// to its end (the process does not abort), and the next block renders as before.
TEST_F(AdaptorTest, AThreadCancelledInsideTheRequestUnwindsAndTheNextBlockRenders) {
  const struct {
    const char* name;
    bool realTime;
    PlugInRenderRoutine routine;
  } cases[] = {{"default render", false, &CAdaptorPlugIn::DefaultRender},
               {"skipping render", true, &CAdaptorPlugIn::DefaultRenderSkippingMissing}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.realTime)
      MakeType<CEffectTypeRTAS>(1, 1, {41});
    else
      MakeType<CEffectTypeAS>(1, 1, {});
    MakeAdaptor();
    ASSERT_EQ(capture.routine, c.routine);
    HostBlock host(2, 2);
    host.Connect(*process, 2, 2);
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe), 0);
    // Set before the thread starts, so its request is sure to block in the read; the pipe stays
    // empty, which leaves cancellation as the way out.
    process->waitFrom = pipe[0];

    // pthread_create passes a single pointer, so host and capture travel together. The struct
    // lives on this stack and must last until the join.
    struct Job {
      HostBlock* host;
      rtashost::WorkerCapture* capture;
    } job{&host, &capture};
    pthread_t audio;
    ASSERT_EQ(pthread_create(
                  &audio, nullptr,
                  [](void* argument) -> void* {
                    auto* j = static_cast<Job*>(argument);
                    j->host->Render(*j->capture);
                    return nullptr;
                  },
                  &job),
              0);
    // The deadline is only a safety net.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!process->waiting.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(process->waiting.load());
    ASSERT_EQ(pthread_cancel(audio), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(audio, &result), 0);
    // A normal return would give null. With glibc, cancellation unwinds like an exception and the
    // process aborts if a handler swallows it, so the routine must contain a request's own
    // exceptions yet let this one through.
    EXPECT_EQ(result, PTHREAD_CANCELED);
    ::close(pipe[0]);
    ::close(pipe[1]);

    // The pipe is closed by now, so the next request must not read from it.
    process->waitFrom = -1;
    process->waiting.store(false);
    process->requests = 0;
    std::fill(host.outputBuffers[1].begin(), host.outputBuffers[1].end(), -9.0f);
    // The same adaptor and render record are used again, this time on the test's thread, to show
    // that the abandoned block left nothing behind that stops the next one.
    host.Render(capture);
    EXPECT_EQ(process->requests, 1);
    EXPECT_EQ(host.outputBuffers[1][0], 2.0f * 100);
    adaptor.reset();
    type->ReleaseProcesses();
  }
}
