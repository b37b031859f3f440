// The real-time effect process: its connection table, side input and aux stems, port
// answers, bypass flag, custom text, and the render callback with the host's instance block.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionHelpers.h"
#include "support/TestRtasEffect.h"

namespace {

using RtasFixture = EffectTypeFixture<CEffectTypeRTAS, TestRtasProcess>;

// A distinct non-zero connection value per case.
std::intptr_t Value(std::int32_t n) { return 0x1000 + n; }

// The first four operations only return an answer code. The last three also write a flag byte,
// which the test checks separately.
enum class Op { kConnectIn, kConnectOut, kDisconnectIn, kDisconnectOut, kInConnected, kOutConnected, kOutEnabled };

// One row of the table: the call to make, the state before it, and what must come back. The index
// counts from 1 as the host's does, and value matters only to the two connect operations.
struct ConnectionCase {
  const char* name;
  Op op;
  std::int32_t index;
  bool occupied;  // the place holds a connection before the call
  std::intptr_t value;
  std::int32_t answer;
  std::int32_t flag;  // -1: not a query
};

// GoogleTest prints the parameter of a failing case through this operator, so the report shows the
// row's name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ConnectionCase& c) { return out << c.name; }

// Turns a row into the matching process call. The flag is passed on only to the three queries, so
// for the other operations it keeps whatever the caller put there.
std::int32_t Perform(TestRtasProcess& process, const ConnectionCase& c, std::uint8_t* flag) {
  switch (c.op) {
    case Op::kConnectIn:
      return process.ConnectInput(c.index, c.value);
    case Op::kConnectOut:
      return process.ConnectOutput(c.index, c.value);
    case Op::kDisconnectIn:
      return process.DisconnectInput(c.index);
    case Op::kDisconnectOut:
      return process.DisconnectOutput(c.index);
    case Op::kInConnected:
      return process.IsInputConnected(c.index, flag);
    case Op::kOutConnected:
      return process.IsOutputConnected(c.index, flag);
    case Op::kOutEnabled:
      return process.IsOutputEnabled(c.index, flag);
  }
  // Each enumerator returns inside the switch, so this is reached only with a value outside the
  // enum.
  return 0;
}

// Chooses the table used for setup and read-back. Whatever is not listed here, kOutEnabled
// included, counts as an output operation.
bool IsInputOp(Op op) { return op == Op::kConnectIn || op == Op::kDisconnectIn || op == Op::kInConnected; }

class RtasConnections : public testing::TestWithParam<ConnectionCase> {};

// Every row gets a new process, so no connection carries over from one case to the next.
TEST_P(RtasConnections, AnswerAsTheHostExpects) {
  const ConnectionCase& c = GetParam();
  RtasFixture fixture(1, 1, false);
  TestRtasProcess* process = fixture.New();
  ASSERT_NE(process, nullptr);
  if (c.occupied) {
    // The place is filled through the public connect call with a value no row uses, 0x1063, so a
    // leftover connection cannot be mistaken for the row's own.
    ASSERT_EQ(IsInputOp(c.op) ? process->ConnectInput(c.index, Value(99)) : process->ConnectOutput(c.index, Value(99)),
              0);
  }
  // The marker 0xEE shows whether a query wrote its flag at all. Rows refused with -7106 expect it
  // to be still there.
  std::uint8_t flag = 0xEE;
  EXPECT_EQ(Perform(*process, c, &flag), c.answer);
  if (c.flag >= 0) {
    EXPECT_EQ(flag, c.flag);
  }
  // Only connects and disconnects that succeeded are read back. A refused call is judged by its
  // answer code alone.
  if (c.flag < 0 && c.answer == 0) {
    const std::intptr_t expected =
        (c.op == Op::kDisconnectIn || c.op == Op::kDisconnectOut) ? 0 : (c.value != 0 ? c.value : 0);
    // The index counts from 1 and the stored place from 0, hence the subtraction. Connecting input
    // 48 is checked at place 47.
    EXPECT_EQ(IsInputOp(c.op) ? process->GetInputConnection(c.index - 1) : process->GetOutputConnection(c.index - 1),
              expected);
  }
}

// The rows probe both sides of the valid range 1 to 48. Connecting 0 to a taken place is no
// conflict but clears it. Connecting another value gives -7100 for inputs and -7101 for outputs.
// The enabled query differs from the rest: for index 49 it answers 0 with a cleared flag, where
// the connected query answers -7106.
INSTANTIATE_TEST_SUITE_P(
    Table, RtasConnections,
    testing::Values(ConnectionCase{"connect input 1", Op::kConnectIn, 1, false, Value(1), 0, -1},
                    ConnectionCase{"connect input 48", Op::kConnectIn, 48, false, Value(2), 0, -1},
                    ConnectionCase{"connect input 0", Op::kConnectIn, 0, false, Value(3), -7106, -1},
                    ConnectionCase{"connect input 49", Op::kConnectIn, 49, false, Value(4), -7106, -1},
                    ConnectionCase{"connect taken input", Op::kConnectIn, 2, true, Value(5), -7100, -1},
                    ConnectionCase{"connect 0 onto taken input", Op::kConnectIn, 2, true, 0, 0, -1},
                    ConnectionCase{"connect taken output", Op::kConnectOut, 2, true, Value(6), -7101, -1},
                    ConnectionCase{"connect 0 onto taken output", Op::kConnectOut, 2, true, 0, 0, -1},
                    ConnectionCase{"connect output -1", Op::kConnectOut, -1, false, Value(7), -7106, -1},
                    ConnectionCase{"disconnect empty input", Op::kDisconnectIn, 3, false, 0, -7107, -1},
                    ConnectionCase{"disconnect input", Op::kDisconnectIn, 3, true, 0, 0, -1},
                    ConnectionCase{"disconnect input 0", Op::kDisconnectIn, 0, false, 0, -7106, -1},
                    ConnectionCase{"disconnect empty output", Op::kDisconnectOut, 3, false, 0, -7107, -1},
                    ConnectionCase{"disconnect output 49", Op::kDisconnectOut, 49, false, 0, -7106, -1},
                    ConnectionCase{"input connected", Op::kInConnected, 4, true, 0, 0, 1},
                    ConnectionCase{"input not connected", Op::kInConnected, 4, false, 0, 0, 0},
                    ConnectionCase{"input 49 connected", Op::kInConnected, 49, false, 0, -7106, 0xEE},
                    ConnectionCase{"output connected", Op::kOutConnected, 48, true, 0, 0, 1},
                    ConnectionCase{"output 0 connected", Op::kOutConnected, 0, false, 0, -7106, 0xEE},
                    ConnectionCase{"empty output enabled", Op::kOutEnabled, 5, false, 0, 0, 1},
                    ConnectionCase{"taken output not enabled", Op::kOutEnabled, 5, true, 0, 0, 0},
                    ConnectionCase{"output 49 not enabled", Op::kOutEnabled, 49, false, 0, 0, 0}));

// Connects use places 1 to 48 and reads use 0 to 47. A read outside the table gives 0, the same as
// an empty place, so it cannot serve as a range check.
TEST(RtasEffectProcess, StoredConnectionsByPlace) {
  RtasFixture fixture(1, 1, false);
  TestRtasProcess* process = fixture.New();
  ASSERT_EQ(process->ConnectInput(48, Value(1)), 0);
  ASSERT_EQ(process->ConnectOutput(1, Value(2)), 0);
  EXPECT_EQ(process->GetInputConnection(47), Value(1));
  EXPECT_EQ(process->GetInputConnection(48), 0);
  EXPECT_EQ(process->GetInputConnection(-1), 0);
  EXPECT_EQ(process->GetOutputConnection(0), Value(2));
  EXPECT_EQ(process->GetOutputConnection(48), 0);
}

TEST(RtasEffectProcess, SideInputFlagIsSetBeforeTheStore) {
  RtasFixture fixture(1, 1, true);
  TestRtasProcess* process = fixture.New();
  // The side input comes right after the two main inputs, so its index is 3.
  ASSERT_EQ(process->GetSideInputIndex(), 3);
  ASSERT_EQ(process->ConnectInput(3, Value(1)), 0);
  EXPECT_TRUE(process->IsSideInputConnected());
  ASSERT_EQ(process->DisconnectInput(3), 0);
  EXPECT_FALSE(process->IsSideInputConnected());
  // A failing store leaves the flag set.
  ASSERT_EQ(process->ConnectInput(3, Value(2)), 0);
  // This clears the flag but leaves the connection stored. The next connect therefore fails as
  // taken, and a raised flag afterwards can only come from that failed call.
  process->SideInputDisconnected();
  EXPECT_EQ(process->ConnectInput(3, Value(3)), -7100);
  EXPECT_TRUE(process->IsSideInputConnected());
  // The channel is the side input's place counted from 0, one less than its index of 3.
  EXPECT_EQ(process->GetSideInputChannel(), 2);
}

// A process without a side input reports index 0 for it, and 0 is also an index a caller may pass.
// A bare comparison of the two would match and raise the flag, so this pins that the call is
// refused with the flag still down.
TEST(RtasEffectProcess, WithoutSideInputIndexZeroTouchesNoFlag) {
  RtasFixture fixture(1, 1, false);
  TestRtasProcess* process = fixture.New();
  ASSERT_EQ(process->GetSideInputIndex(), 0);
  EXPECT_EQ(process->ConnectInput(0, Value(1)), -7106);
  EXPECT_FALSE(process->IsSideInputConnected());
}

TEST(RtasEffectProcess, AuxStemIndexesSkipTheTakenAndEmptyChecks) {
  RtasFixture fixture(1, 1, false);
  TestRtasProcess* process = fixture.New();
  process->AddStem(3);   // outputs 3, 4
  // This stem ends exactly on output 48, the last place of the table, so output 49 below is the
  // first place past it.
  process->AddStem(47);  // and 47, 48
  ASSERT_EQ(process->ConnectOutput(3, Value(1)), 0);
  // Connecting a taken aux output replaces the stored value, where a main output would answer
  // -7101.
  EXPECT_EQ(process->ConnectOutput(3, Value(2)), 0);
  EXPECT_EQ(process->GetOutputConnection(2), Value(2));
  std::uint8_t flag = 0;
  EXPECT_EQ(process->IsOutputEnabled(3, &flag), 0);
  // An aux output is enabled and connected at once. For a main output in the table above, being
  // taken makes the enabled flag 0.
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(process->IsOutputConnected(3, &flag), 0);
  EXPECT_EQ(flag, 1);
  // Output 4 was never connected. As part of a stem it still disconnects with 0, where an empty
  // main output answers -7107.
  EXPECT_EQ(process->DisconnectOutput(4), 0);
  EXPECT_EQ(process->DisconnectOutput(3), 0);
  EXPECT_EQ(process->GetOutputConnection(2), 0);
  // The main outputs keep their checks; aux places past the table are refused.
  ASSERT_EQ(process->ConnectOutput(1, Value(3)), 0);
  EXPECT_EQ(process->ConnectOutput(1, Value(4)), -7101);
  EXPECT_EQ(process->ConnectOutput(49, Value(5)), -7106);
  EXPECT_EQ(process->DisconnectOutput(49), -7106);
}

TEST(RtasEffectProcess, PortAnswers) {
  RtasFixture fixture(1, 1, false);
  TestRtasProcess* process = fixture.New();
  // The 77 marks a field the query must leave as it found it. The remaining fields start at zero
  // so that each value written shows.
  SPortRecord port{77, 0, 0, 0, 0.0f};
  EXPECT_EQ(process->GetInputPortInfo(0, 0, &port), 0);
  EXPECT_EQ(port.unknown, 77);
  EXPECT_EQ(port.a, 1);
  EXPECT_EQ(port.b, 2);
  EXPECT_EQ(port.c, 1);
  EXPECT_EQ(port.sampleRate, 44100.0f);
  EXPECT_EQ(process->GetOutputPortInfo(0, 0, &port), 0);
  // Each record differs from the accepted 1, 2, 1, 44100 in one field only, so each refusal can be
  // traced to that field.
  const SPortRecord bad[] = {
      {0, 2, 2, 1, 44100.0f}, {0, 1, 1, 1, 44100.0f}, {0, 1, 2, 2, 44100.0f}, {0, 1, 2, 1, 0.0f}};
  // The loop works on a copy, because the query takes a writable record. The byte comparison
  // proves that a refusal writes nothing.
  for (SPortRecord record : bad) {
    const SPortRecord before = record;
    EXPECT_EQ(process->GetOutputPortInfo(0, 0, &record), -7104);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  }
  EXPECT_EQ(process->GetOutputPortInfo(0, 0, nullptr), -7104);
  // It starts at 5 so that the expected 0 must have been written by the call.
  std::int16_t delay = 5;
  EXPECT_EQ(process->GetDelaySamples(&delay), 0);
  EXPECT_EQ(delay, 0);
}

// The flag is kept up to date when a control value is applied, and the host's own query is read
// after each step to show that the two agree. The threshold is 0: a value of 0 or 1 is bypassed
// and -1 is not.
TEST(RtasEffectProcess, BypassFlagFollowsTheBypassControlWithTheHostsThreshold) {
  RtasFixture fixture(1, 1, false);
  TestRtasProcess* process = fixture.New();
  EXPECT_FALSE(process->IsBypassed());
  const struct {
    std::int32_t value;
    bool bypassed;
  } cases[] = {
      {CEffectProcess::kBypassOn, true}, {-1, false}, {0, true}, {CEffectProcess::kBypassOff, false}, {1, true}};
  for (const auto& c : cases) {
    ASSERT_EQ(process->ApplyControlValue(kTestBypass, c.value), 0);
    EXPECT_EQ(process->IsBypassed(), c.bypassed) << c.value;
    std::uint8_t hostView = 0;
    process->GetBypassed(0, &hostView);
    EXPECT_EQ(hostView != 0, c.bypassed) << c.value;
  }
  // Another control leaves it alone; the value itself is applied.
  ASSERT_EQ(process->ApplyControlValue(kTestGain, 0), 0);
  // The last row left the process bypassed, so a gain change that touched the flag by clearing it
  // would show here.
  EXPECT_TRUE(process->IsBypassed());
  EXPECT_EQ(process->GetControl(kTestGain)->GetValue(), 0);
  // Through the host's bypass routine.
  ASSERT_EQ(process->SetBypassed(0, 0), 0);
  EXPECT_FALSE(process->IsBypassed());
}

TEST(RtasEffectProcess, CustomTextForKeyFive) {
  RtasFixture fixture(1, 1, false);
  TestRtasProcess* process = fixture.New();
  // The first byte is the length, 5, and the characters follow without a terminator.
  std::uint8_t text[256] = {5, 'h', 'e', 'l', 'l', 'o'};
  // The default leaves the text as it is.
  EXPECT_EQ(process->GetCustomString(5, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "hello");
  process->customText = {"Custom"};
  EXPECT_EQ(process->GetCustomString(5, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Custom");
  // A text longer than the buffer is cut to 255 characters.
  process->customText = {std::string(400, 'x')};
  EXPECT_EQ(process->GetCustomString(5, text), 0);
  // The length is a single byte, so 255 is the longest text it can describe.
  EXPECT_EQ(text[0], 255);
  // Other keys are the effect process's.
  process->AddCustomString(7, "seven");
  EXPECT_EQ(process->GetCustomString(7, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "seven");
}

// The adaptor carries a record through which the render callback finds its process and
// connections. The record holds addresses and not copies, so connections made later are visible
// through it.
TEST(RtasEffectProcess, ItsTypeGivesItAnAdaptorThatRendersThroughTheCallback) {
  RtasFixture fixture(1, 1, true);
  TestRtasProcess* process = fixture.New();
  ASSERT_NE(process, nullptr);
  CAdaptorPlugIn* adaptor = process->GetAdaptorPlugIn();
  ASSERT_NE(adaptor, nullptr);
  EXPECT_EQ(adaptor->GetWorker().GetRoutine(), &CEffectProcessRTAS::RenderCallback);
  // The render record points at this process and its own connection arrays.
  S_RTASP_CustomDataAdmin& record = adaptor->GetCustomData();
  // The cast matters because the record stores the address as a CProcess pointer, and the callback
  // must read it back as that same type.
  EXPECT_EQ(record.GetPointer(record.ProcessOffset()), static_cast<CProcess*>(process));
  EXPECT_EQ(record.GetPointer(record.InputsOffset()), process->GetInputConnections());
  EXPECT_EQ(record.GetPointer(record.OutputsOffset()), process->GetOutputConnections());
  // The counts cover main channels only. The side chain is given apart, as index 3 counted from 1.
  EXPECT_EQ(record.GetLong(record.InputCountOffset()), 2);
  EXPECT_EQ(record.GetLong(record.OutputCountOffset()), 2);
  EXPECT_EQ(record.GetLong(record.SideChainOffset()), 3);
  // Uninitialising deletes it: the host renders the instance no more.
  EXPECT_EQ(process->Uninitialize(), 0);
  // This differs from the offline process, whose adaptor survives until destruction. The adaptor
  // pointer and record taken above must not be used after this point.
  EXPECT_EQ(process->GetAdaptorPlugIn(), nullptr);
}

// This is the same 32 samples that the callback renders per call while the host quantum is off.
TEST(RtasEffectProcess, QuantumWithoutEngineIs32) { EXPECT_EQ(CEffectProcessRTAS::GetMaximumRTASQuantum(), 32); }

// A host instance block around one process: connection records with their own buffers.
struct HostBlock {
  // Builds the memory a host would pass to the callback. The slots hold the main inputs, then the
  // side chain if there is one, then the outputs. With 2 inputs, a side chain and 2 outputs, slots
  // 0 and 1 are inputs, 2 is the side chain, and 3 and 4 are outputs.
  HostBlock(TestRtasProcess* process, std::int32_t inputs, std::int32_t outputs, std::int32_t side, bool hostQuantum)
      : record{static_cast<CProcess*>(process),
               process->GetInputConnections(),
               process->GetOutputConnections(),
               inputs,
               outputs,
               side,
               hostQuantum ? 1 : 0} {
    // Any non-zero side index adds exactly one slot; the index itself is only passed on in the
    // record.
    const std::int32_t slots = inputs + (side ? 1 : 0) + outputs;
    // The vectors get their final size before any address is taken. Resizing them later would
    // leave the block pointing at freed memory.
    connections.resize(static_cast<std::size_t>(slots));
    buffers.assign(static_cast<std::size_t>(slots), std::vector<float>(4096, 0.0f));
    block.assign(kInstanceBlockFirstSlot + static_cast<std::size_t>(slots), 0);
    // The block stores the address of this object's own record, so a copied HostBlock would still
    // point into the original.
    block[kInstanceBlockRenderRecord] = reinterpret_cast<std::uintptr_t>(&record);
    for (std::int32_t s = 0; s < slots; ++s) {
      connections[static_cast<std::size_t>(s)].buffer = buffers[static_cast<std::size_t>(s)].data();
      block[kInstanceBlockFirstSlot + static_cast<std::size_t>(s)] =
          reinterpret_cast<std::uintptr_t>(&connections[static_cast<std::size_t>(s)]);
    }
    silence.assign(4096, 0.0f);
    context.silentBuffer = silence.data();
  }
  // Calls the static callback directly, as the host does, with only the block and the context.
  void Render() { CEffectProcessRTAS::RenderCallback(block.data(), &context); }
  // Takes a slot number and not a channel number: the first output of a block with 2 inputs and a
  // side chain is slot 3.
  std::vector<float>& Buffer(std::int32_t slot) { return buffers[static_cast<std::size_t>(slot)]; }

  // Tests change this between renders to reach the edge cases. The block points at it, so a change
  // takes effect with the next Render.
  SRenderRecord record;
  std::vector<SConnectionRecord> connections;
  std::vector<std::vector<float>> buffers;
  std::vector<std::uintptr_t> block;
  std::vector<float> silence;
  SRenderContext context{};
};

TEST(RtasRenderCallback, RendersThirtyTwoSamplesUnlessTheHostQuantumIsOn) {
  RtasFixture fixture(0, 0, false);
  TestRtasProcess* process = fixture.New();
  for (bool quantum : {false, true}) {
    // A new block for each pass gives an output buffer of zeros, so samples from the first pass
    // cannot satisfy the second.
    HostBlock host(process, 1, 1, 0, quantum);
    host.context.sampleCount = 512;
    // The ramp runs past the 512 samples asked for, so a render that went too far would leave a
    // non-zero value behind the end.
    for (std::int32_t i = 0; i < 1024; ++i) host.Buffer(0)[static_cast<std::size_t>(i)] = static_cast<float>(i);
    host.Render();
    const std::int32_t expected = quantum ? 512 : 32;
    EXPECT_EQ(process->lastSamples, expected);
    // The test process doubles its input, so the last sample is 62 for a run of 32 and 1022 for a
    // run of 512. The sample after it must still be zero.
    EXPECT_EQ(host.Buffer(1)[static_cast<std::size_t>(expected - 1)], 2.0f * static_cast<float>(expected - 1));
    EXPECT_EQ(host.Buffer(1)[static_cast<std::size_t>(expected)], 0.0f);
    // The process keeps the addresses of the block and context, not copies. Both belong to this
    // pass of the loop, so they can only be compared inside it.
    EXPECT_EQ(process->GetInstanceRecord(), host.block.data());
    EXPECT_EQ(process->GetRenderContext(), &host.context);
  }
}

TEST(RtasRenderCallback, UnconnectedSideChainReadsSilence) {
  RtasFixture fixture(1, 1, true);
  TestRtasProcess* process = fixture.New();
  // No sample count is set, because with the host quantum off the callback renders 32 samples
  // regardless.
  HostBlock host(process, 2, 2, 3, false);
  host.Render();
  // Comparing addresses shows that the process works directly on the host's buffers. The side
  // chain arrives as the input after the main ones, at place 2.
  EXPECT_EQ(process->lastInputs[0], host.Buffer(0).data());
  EXPECT_EQ(process->lastInputs[2], host.Buffer(2).data());
  EXPECT_EQ(process->lastOutputs[0], host.Buffer(3).data());
  EXPECT_EQ(process->lastOutputs[1], host.Buffer(4).data());
  host.block[kInstanceBlockFirstSlot + 2] = 0;  // the side chain's slot
  host.Render();
  EXPECT_EQ(process->lastInputs[2], host.silence.data());
  // A connection record without a buffer reads silence too.
  host.block[kInstanceBlockFirstSlot + 2] = reinterpret_cast<std::uintptr_t>(&host.connections[2]);
  host.connections[2].buffer = nullptr;
  host.Render();
  EXPECT_EQ(process->lastInputs[2], host.silence.data());
  EXPECT_EQ(process->renders, 3);
}

TEST(RtasRenderCallback, MissingBuffersGetScratchBuffers) {
  RtasFixture fixture(0, 0, false);
  TestRtasProcess* process = fixture.New();
  HostBlock host(process, 1, 1, 0, false);
  host.block[kInstanceBlockFirstSlot] = 0;      // no input
  host.block[kInstanceBlockFirstSlot + 1] = 0;  // no output
  host.context.silentBuffer = nullptr;          // and no silence from the host
  host.Render();
  ASSERT_EQ(process->renders, 1);
  ASSERT_NE(process->lastInputs[0], nullptr);
  ASSERT_NE(process->lastOutputs[0], nullptr);
  // The two must be separate buffers, or writing the output would overwrite the silent input.
  EXPECT_NE(process->lastInputs[0], process->lastOutputs[0]);
  for (std::int32_t i = 0; i < 32; ++i) EXPECT_EQ(process->lastInputs[0][i], 0.0f);
  // A block larger than the scratch buffers while one is needed is skipped, as is an
  // empty one.
  host.record.hostQuantum = 1;
  host.context.sampleCount = CEffectProcessRTAS::kScratchSamples + 1;
  host.Render();
  host.context.sampleCount = 0;
  host.Render();
  // The one render counted is the first; neither the oversized nor the empty block reached the
  // process.
  EXPECT_EQ(process->renders, 1);
}

TEST(RtasRenderCallback, CountsBeyondTheArraysAreClamped) {
  RtasFixture fixture(0, 0, false);
  TestRtasProcess* process = fixture.New();
  // The block holds exactly the 49 inputs and 50 outputs a render may use; the record
  // claims far more. Under the address sanitizer any read past the block fails.
  HostBlock host(process, 48, 50, 49, false);
  // The input count also decides where the outputs begin, so an unclamped value would move every
  // output slot past the end of the block.
  host.record.inputCount = 100000;
  host.record.outputCount = 100000;
  host.Render();
  EXPECT_EQ(process->renders, 1);
  EXPECT_EQ(process->lastInputs[48], host.Buffer(48).data());
  // Output 49 is in slot 98, after the 49 input slots, which is the last word of the block.
  EXPECT_EQ(process->lastOutputs[49], host.Buffer(98).data());
}

TEST(RtasRenderCallback, AThrowingRenderIsSwallowed) {
  RtasFixture fixture(0, 0, false);
  TestRtasProcess* process = fixture.New();
  HostBlock host(process, 1, 1, 0, false);
  // The 9 marks the output, so the test can see that nothing writes to it once the render has
  // thrown.
  host.Buffer(1)[0] = 9.0f;
  process->throwInRender = true;
  host.Render();
  // The render was entered and counted before it threw, so the exception really passed through the
  // callback.
  EXPECT_EQ(process->renders, 1);
  EXPECT_EQ(host.Buffer(1)[0], 9.0f);
}

TEST(RtasRenderCallback, BlocksWithoutRecordOrProcessAreIgnored) {
  RtasFixture fixture(0, 0, false);
  TestRtasProcess* process = fixture.New();
  HostBlock host(process, 1, 1, 0, false);
  CEffectProcessRTAS::RenderCallback(nullptr, &host.context);
  CEffectProcessRTAS::RenderCallback(host.block.data(), nullptr);
  // The steps build on each other: first the record loses its process, then the block loses its
  // record. The other order would never reach the check on the process.
  host.record.process = nullptr;
  host.Render();
  host.block[kInstanceBlockRenderRecord] = 0;
  host.Render();
  EXPECT_EQ(process->renders, 0);
}

TEST(RtasRenderCallback, ARecordNamingAnotherKindOfEffectProcessRendersNothing) {
  RtasFixture fixture(0, 0, false);
  TestRtasProcess* process = fixture.New();
  EffectTypeFixture<CEffectTypeAS, TestSuiteProcess> suite(0, 0, false);
  TestSuiteProcess* offline = suite.New();
  ASSERT_NE(offline, nullptr);
  HostBlock host(process, 1, 1, 0, false);
  // The record holds a plain CProcess pointer, so an offline process fits in it as well. The
  // callback must find out which kind it has before rendering.
  host.record.process = static_cast<CProcess*>(offline);
  host.Buffer(1)[0] = 9.0f;
  host.Render();
  EXPECT_EQ(process->renders, 0);
  EXPECT_EQ(host.Buffer(1)[0], 9.0f);
  // GetRealTimeProcess tells the two kinds apart: the offline process answers null and the
  // real-time one answers itself.
  EXPECT_EQ(offline->GetRealTimeProcess(), nullptr);
  EXPECT_EQ(process->GetRealTimeProcess(), process);
}

}  // namespace
