// The effect test plug-in's audio side as the host learns it: the structure service
// captures the worker and render record an instance's adaptor describes during routine 19,
// connections go through routines 30 to 33, and the captured routine renders blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RtasHostDriver.h"
#include "StructureService.h"
#include "effect_plugin.h"
#include "test_support.h"

using rtashost::Engine;
using rtashost::PluginCopy;
using rtashost::StructureService;

namespace {

using Numbers = std::vector<std::int32_t>;

class EffectAdaptor : public ::testing::Test {
 protected:
  void SetUp() override {
    service.Reset();
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_effect_plugin.so")) << win::LastModuleErrorText();
    ASSERT_EQ(engine.OpenCopy(0), 0);
    ASSERT_EQ(copy.SelectType(3), 0);
    ASSERT_EQ(copy.Call(14, {reinterpret_cast<std::intptr_t>(StructureService::Callback())}), 0);
  }
  void TearDown() override {
    engine.CloseCopy(0);
    EXPECT_EQ(service.Misuse(), 0);
  }

  // Creates an instance and answers what its adaptor described.
  rtashost::WorkerCapture New(std::uint32_t type, std::int32_t* index) {
    service.BeginCapture();
    EXPECT_EQ(copy.NewProcess(type, index), 0);
    return service.Capture();
  }
  std::int32_t Connect(std::uint32_t selector, std::uint32_t type, std::int32_t index, std::int32_t place,
                       void* connection) {
    return static_cast<std::int32_t>(copy.Call(
        selector, {static_cast<std::intptr_t>(type), index, place, reinterpret_cast<std::intptr_t>(connection)}));
  }
  std::int32_t Disconnect(std::uint32_t selector, std::uint32_t type, std::int32_t index, std::int32_t place) {
    return static_cast<std::int32_t>(copy.Call(selector, {static_cast<std::intptr_t>(type), index, place}));
  }
  // Renders one block with every output connected and no input: the routine that skips
  // missing connections binds the outputs, the other stops at the first input.
  bool SkipsMissing(const rtashost::WorkerCapture& capture, std::uint32_t type, std::int32_t index) {
    const std::size_t outputs = capture.outputNumbers.size();
    std::vector<SConnectionRecord> records(outputs, SConnectionRecord{nullptr, -1, 0, 0});
    std::vector<float> buffer(32 * outputs);
    std::vector<float*> places(capture.inputNumbers.size(), nullptr);
    for (std::size_t j = 0; j < outputs; ++j) {
      places.push_back(buffer.data() + 32 * j);
      EXPECT_EQ(Connect(31, type, index, static_cast<std::int32_t>(j + 1), &records[j]), 0);
    }
    std::vector<std::uintptr_t> block = {0, 0, reinterpret_cast<std::uintptr_t>(capture.renderRecord)};
    for (float*& place : places) block.push_back(reinterpret_cast<std::uintptr_t>(&place));
    float silence[32] = {};
    SRenderContext context{silence, 0, 32, 32, 0};
    capture.routine(block.data(), &context);
    for (std::size_t j = 0; j < outputs; ++j) Disconnect(33, type, index, static_cast<std::int32_t>(j + 1));
    return records[0].sampleCount == 32;
  }

  StructureService& service = StructureService::Instance();
  Engine engine;
  PluginCopy copy;
};

}  // namespace

TEST_F(EffectAdaptor, EachInstanceDescribesItsPortsWorkerAndRenderRecord) {
  const struct {
    std::uint32_t type;
    bool skipsMissing;
    Numbers inputs;
    Numbers outputs;
    std::int32_t inputCount;
    std::int32_t sideChain;
  } cases[] = {
      // Stereo with the side input as connection 3.
      {kStereoType, false, {1, 2, 3}, {1, 2}, 2, 3},
      {kMonoType, false, {1}, {1}, 1, 0},
      // Mono to stereo announces aux outputs: its stem's two channels join both sides, and
      // the inputs grow to the outputs.
      {kMonoToStereoType, true, {1, 2, 3, 4}, {1, 2, 3, 4}, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::int32_t index = 0;
    const rtashost::WorkerCapture capture = New(c.type, &index);
    ASSERT_NE(capture.routine, nullptr);
    EXPECT_EQ(capture.inputNumbers, c.inputs);
    EXPECT_EQ(capture.outputNumbers, c.outputs);
    ASSERT_NE(capture.renderRecord, nullptr);
    const auto& record = *static_cast<const SRenderRecord*>(capture.renderRecord);
    EXPECT_NE(record.process, nullptr);
    EXPECT_EQ(record.inputCount, c.inputCount);
    EXPECT_EQ(record.outputCount, static_cast<std::int32_t>(c.outputs.size()));
    EXPECT_EQ(record.sideChain, c.sideChain);
    EXPECT_EQ(record.hostQuantum, 0);
    EXPECT_EQ(SkipsMissing(capture, c.type, index), c.skipsMissing);

    // Deleting the instance takes its adaptor and everything it registered.
    EXPECT_NE(service.KindOf(capture.worker), 0);
    EXPECT_EQ(copy.DeleteProcess(c.type, index), 0);
    EXPECT_EQ(service.KindOf(capture.worker), 0);
    EXPECT_EQ(service.RegisteredCount(), 0);
  }
}

TEST_F(EffectAdaptor, ConnectionsAreCheckedByPlace) {
  std::int32_t index = 0;
  New(kStereoType, &index);
  SConnectionRecord first{}, second{};
  EXPECT_EQ(Connect(30, kStereoType, index, 1, &first), 0);
  EXPECT_EQ(Connect(30, kStereoType, index, 1, &second), -7100);
  EXPECT_EQ(Connect(31, kStereoType, index, 2, &first), 0);
  EXPECT_EQ(Connect(31, kStereoType, index, 2, &second), -7101);
  EXPECT_EQ(Connect(30, kStereoType, index, 49, &first), -7106);
  EXPECT_EQ(Connect(31, kStereoType, index, 0, &first), -7106);
  EXPECT_EQ(Disconnect(32, kStereoType, index, 2), -7107);
  EXPECT_EQ(Disconnect(33, kStereoType, index, 2), 0);
  EXPECT_EQ(Disconnect(33, kStereoType, index, 2), -7107);
  std::uint8_t connected = 9;
  EXPECT_EQ(
      copy.Call(27, {static_cast<std::intptr_t>(kStereoType), index, 1, reinterpret_cast<std::intptr_t>(&connected)}),
      0);
  EXPECT_EQ(connected, 1);
}

TEST_F(EffectAdaptor, TheCapturedRoutineRendersBlocksWithTheGain) {
  std::int32_t index = 0;
  const rtashost::WorkerCapture capture = New(kStereoType, &index);
  ASSERT_NE(capture.routine, nullptr);
  constexpr std::int32_t kSamples = 64;
  std::vector<float> in[3], out[2];
  float* places[5];
  for (int i = 0; i < 3; ++i) {
    in[i].assign(kSamples, 0.0f);
    for (int k = 0; k < kSamples; ++k) in[i][k] = static_cast<float>(i + 1) * 0.25f;
    places[i] = in[i].data();
  }
  for (int j = 0; j < 2; ++j) {
    out[j].assign(kSamples, -1.0f);
    places[3 + j] = out[j].data();
  }
  SConnectionRecord inputs[3] = {}, outputs[2] = {};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Connect(30, kStereoType, index, i + 1, &inputs[i]), 0);
  for (int j = 0; j < 2; ++j) ASSERT_EQ(Connect(31, kStereoType, index, j + 1, &outputs[j]), 0);
  std::vector<std::uintptr_t> block = {0, 0, reinterpret_cast<std::uintptr_t>(capture.renderRecord)};
  for (float*& place : places) block.push_back(reinterpret_cast<std::uintptr_t>(&place));
  float silence[kSamples] = {};
  SRenderContext context{silence, 0, kSamples, kSamples, 0};

  capture.routine(block.data(), &context);
  // The gain's default is 0.5; 32 samples a block without the host's quantum.
  EXPECT_EQ(out[0][0], 0.125f);
  EXPECT_EQ(out[1][31], 0.25f);
  EXPECT_EQ(out[1][32], -1.0f);
  EXPECT_EQ(inputs[2].buffer, in[2].data());  // the side input

  // With an input gone the block is silent.
  ASSERT_EQ(Disconnect(32, kStereoType, index, 1), 0);
  capture.routine(block.data(), &context);
  EXPECT_EQ(places[3], silence);
  EXPECT_EQ(places[4], silence);
  EXPECT_EQ(copy.DeleteProcess(kStereoType, index), 0);
}
