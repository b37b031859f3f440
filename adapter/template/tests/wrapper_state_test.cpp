// The wrapper's state: the plug-in's chunk or every program's parameters.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <future>
#include <thread>
#include <vector>

#include "ByteOrder.h"
#include "support/WrapperTestSupport.h"
#include "win/clock.h"
#include "win/testing/clock.h"

namespace {

// The buffer is sized by GetStateSize and then cut to the count SaveState returns, so a refused
// save comes back as an empty vector and a test's size check measures the bytes really written.
std::vector<unsigned char> Save(CPluginWrapper& wrapper) {
  std::vector<unsigned char> state(static_cast<std::size_t>(wrapper.GetStateSize(nullptr)));
  int written = wrapper.SaveState(state.data(), static_cast<int>(state.size()));
  state.resize(static_cast<std::size_t>(written));
  return state;
}

struct WrapperState : testing::Test {
  // Runs before the test body, so the clock is switched before a test constructs its wrapper.
  void SetUp() override { win::headless::UseVirtualClock(true); }
};

TEST_F(WrapperState, ChunkFormIsTheChunkThenMarkerAndProgram) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("instrument").c_str()));
  wrapper.Dispatcher(effSetProgram, 0, 2, nullptr, 0.0f);
  // A 1000-byte chunk plus the 8-byte trailer that is compared below.
  EXPECT_EQ(wrapper.GetStateSize(nullptr), 1008);
  auto state = Save(wrapper);
  ASSERT_EQ(state.size(), 1008u);
  // The trailer is two big-endian words: the marker 0x2001, then the current program, here the 2
  // set through effSetProgram.
  EXPECT_EQ(std::vector<unsigned char>(state.end() - 8, state.end()),
            (std::vector<unsigned char>{0, 0, 0x20, 0x01, 0, 0, 0, 2}));
  // Too small a destination gets nothing at all.
  std::vector<unsigned char> small(1007, 0xAA);
  // 1007 is one byte under the needed size, so this tests the boundary itself. The 0xAA fill makes
  // a partial write visible.
  EXPECT_EQ(wrapper.SaveState(small.data(), 1007), 0);
  EXPECT_EQ(small[0], 0xAA);

  // No effSetProgram is sent to this second instance, so reading program 2 back shows that the
  // trailer was applied.
  CPluginWrapper other;
  ASSERT_TRUE(other.Load(VariantPath("instrument").c_str()));
  other.LoadState(state.data(), static_cast<int>(state.size()));
  EXPECT_EQ(other.Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 2);
}

TEST_F(WrapperState, ParameterFormRoundTripsEveryProgram) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  // 2 parameters x 3 programs.
  EXPECT_EQ(wrapper.GetStateSize(nullptr), (4 * 2 + 64) * 3 + 16);
  // Each program gets its own value, about 0.1, 0.2 and 0.3, so a record restored into the wrong
  // slot fails the comparison below.
  for (int program = 0; program < 3; ++program) {
    wrapper.Dispatcher(effSetProgram, 0, program, nullptr, 0.0f);
    wrapper.SetParameterDirect(0, 0.1f * (program + 1));
  }
  // Program 1 is neither the first nor the last, so a save that stepped through the programs and
  // stayed at either end would fail the effGetProgram check after it.
  wrapper.Dispatcher(effSetProgram, 0, 1, nullptr, 0.0f);
  auto state = Save(wrapper);
  // Each record is a 64-byte name and two 4-byte values, 72 bytes. Three of them make 216, and the
  // 8-byte header and 8-byte trailer bring it to 232.
  ASSERT_EQ(state.size(), 232u);
  EXPECT_EQ(wrapper.Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 1);

  CPluginWrapper other;
  ASSERT_TRUE(other.Load(VariantPath("accumulating").c_str()));
  other.LoadState(state.data(), static_cast<int>(state.size()));
  EXPECT_EQ(other.Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 1);
  for (int program = 0; program < 3; ++program) {
    other.Dispatcher(effSetProgram, 0, program, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(other.GetParameterDirect(0), 0.1f * (program + 1)) << program;
  }
  EXPECT_STREQ(other.GetProgramName(2), "Silent");
}

// Its parameters in one record, with no name and no program asked about: the plug-in throws
// for a program it does not have.
TEST_F(WrapperState, APlugInWithoutProgramsKeepsItsParametersInOneRecord) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("no_programs").c_str()));
  // 1 parameter x 1 record.
  EXPECT_EQ(wrapper.GetStateSize(nullptr), (4 * 1 + 64) * 1 + 16);
  wrapper.SetParameterDirect(0, 0.25f);
  auto state = Save(wrapper);
  ASSERT_EQ(state.size(), 84u);
  // The header's second word counts records, so it is 1 even for a plug-in with no programs. Byte
  // 8, checked next, is the first byte of the record's name, and zero there means an empty name.
  EXPECT_EQ(GetBigEndian32(state.data() + 4), 1u);
  EXPECT_EQ(state[8], 0);

  CPluginWrapper other;
  ASSERT_TRUE(other.Load(VariantPath("no_programs").c_str()));
  other.LoadState(state.data(), static_cast<int>(state.size()));
  // 0.25 has an exact binary form, so plain equality holds after the round trip.
  EXPECT_EQ(other.GetParameterDirect(0), 0.25f);
}

TEST_F(WrapperState, DamagedOrHostileStatesChangeNothing) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  // This value has to survive every load below. One wrapper takes all the states in turn, so harm
  // done by an early one would still show later.
  wrapper.SetParameterDirect(0, 0.5f);
  // Appends one record's worth of 64 zero bytes and then the trailer, so an 8-byte head becomes an
  // 80-byte state: header, one empty name, no values, trailer.
  auto make = [](std::vector<unsigned char> head, std::vector<unsigned char> trailer) {
    head.resize(head.size() + 64, 0);
    head.insert(head.end(), trailer.begin(), trailer.end());
    return head;
  };
  const std::vector<unsigned char> bigTrailer{0, 0, 0x20, 0x01, 0, 0, 0, 0};
  // The second state's count, 0x40000000, times 4 bytes is 2^32, which is 0 in 32-bit arithmetic.
  // A length worked out in 32 bits would make the record 64 bytes and fit these 80 bytes exactly,
  // so this case tests the width of that calculation.
  const std::vector<std::vector<unsigned char>> states = {
      make({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}, bigTrailer),          // negative parameter count
      make({0x40, 0, 0, 0, 0, 0, 0, 1}, bigTrailer),                   // records longer than the data
      make({0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0x30, 0x01, 0, 0, 0, 0}),  // unknown marker
      {0, 0, 0x20, 0x01, 0, 0, 0, 0},                                  // too short
  };
  for (const auto& state : states) {
    wrapper.LoadState(state.data(), static_cast<int>(state.size()));
    // Puts the read on program 0 whatever the load did to the selection.
    wrapper.Dispatcher(effSetProgram, 0, 0, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(wrapper.GetParameterDirect(0), 0.5f);
  }
}

// A parameter-form state of `params` values for each of `programs` programs; program i is
// named "S<i>" and its value j is 0.1 x (i + 1) + 0.01 x j.
std::vector<unsigned char> ParameterState(int params, int programs, int current) {
  std::vector<unsigned char> state(8, 0);
  // Writes one word with the highest byte first. It only overwrites, so the vector must already
  // have been grown past at + 3.
  auto put = [&](std::size_t at, std::uint32_t word) {
    for (int b = 0; b < 4; ++b) state[at + b] = static_cast<unsigned char>(word >> (24 - 8 * b));
  };
  put(0, static_cast<std::uint32_t>(params));
  put(4, static_cast<std::uint32_t>(programs));
  for (int i = 0; i < programs; ++i) {
    // The record's start is taken before the vector grows. The name fills the first 64 bytes and
    // value j lies at at + 64 + 4 x j.
    std::size_t at = state.size();
    state.resize(at + 64 + 4 * static_cast<std::size_t>(params), 0);
    state[at] = 'S';
    // A single digit is written, so the names stay readable for up to ten programs.
    state[at + 1] = static_cast<unsigned char>('0' + i);
    for (int j = 0; j < params; ++j) {
      float value = 0.1f * (i + 1) + 0.01f * j;
      std::uint32_t bits;
      // The float's bits are copied into an integer so that put can store them in big-endian order
      // whatever the machine's own order is.
      std::memcpy(&bits, &value, 4);
      put(at + 64 + 4 * j, bits);
    }
  }
  std::size_t at = state.size();
  state.resize(at + 8);
  put(at, 0x2001);
  put(at + 4, static_cast<std::uint32_t>(current));
  return state;
}

TEST_F(WrapperState, StatesOfAnotherShapeRestoreTheCommonPart) {
  struct Case {
    int params;
    int programs;
    int programsRestored;  // of the plug-in's 3
    int valuesRestored;    // of its 2
  };
  // Covers more and fewer values and programs than the plug-in has. {2, 5} drops two surplus
  // programs, {2, 1} leaves programs 1 and 2 alone, and {0, 3} restores names without values.
  const Case cases[] = {{3, 3, 3, 2}, {1, 3, 3, 1}, {2, 5, 3, 2}, {2, 1, 1, 2}, {0, 3, 3, 0}};
  for (const Case& c : cases) {
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
    for (int i = 0; i < 3; ++i) {
      wrapper.Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
      // ParameterState yields at most 0.51 for the programs and values used here, so a 0.9 read
      // back later means the load did not touch that value.
      wrapper.SetParameterDirect(0, 0.9f);
      wrapper.SetParameterDirect(1, 0.9f);
    }
    auto state = ParameterState(c.params, c.programs, 0);
    wrapper.LoadState(state.data(), static_cast<int>(state.size()));
    // The gain is kept per program, the mute switch once for all of them.
    for (int i = 0; i < 3; ++i) {
      wrapper.Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
      const bool restored = i < c.programsRestored;
      const float gain = restored && c.valuesRestored > 0 ? 0.1f * (i + 1) : 0.9f;
      EXPECT_FLOAT_EQ(wrapper.GetParameterDirect(0), gain) << c.params << "x" << c.programs << " " << i;
      if (restored) {
        EXPECT_EQ(std::string(wrapper.GetProgramName(i)), "S" + std::to_string(i)) << c.params << "x" << c.programs;
      }
    }
    // Being shared, the mute value ends as the one from the last program restored: 0.1 x 3 + 0.01
    // = 0.31 for three programs, 0.11 for one. A state with fewer than two values leaves it at
    // 0.9.
    const float mute = c.valuesRestored > 1 ? 0.1f * c.programsRestored + 0.01f : 0.9f;
    EXPECT_FLOAT_EQ(wrapper.GetParameterDirect(1), mute) << c.params << "x" << c.programs;
  }
}

TEST_F(WrapperState, OlderLittleEndianStatesAreRead) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  // One parameter and one program, with the lowest byte of each word first.
  std::vector<unsigned char> state{1, 0, 0, 0, 1, 0, 0, 0};
  state.resize(8 + 64, 0);
  state[8] = 'P';
  float value = 0.75f;
  unsigned char bytes[4];
  // memcpy keeps the machine's own byte order, which the test counts on being little-endian.
  std::memcpy(bytes, &value, 4);
  state.insert(state.end(), bytes, bytes + 4);
  // Here the marker is 0x2000 where the big-endian form has 0x2001. The program number is 2
  // although the state holds a single record, so the number is valid by the plug-in's program
  // count and not by the state's.
  state.insert(state.end(), {0, 0x20, 0, 0, 2, 0, 0, 0});
  wrapper.LoadState(state.data(), static_cast<int>(state.size()));
  EXPECT_EQ(wrapper.Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 2);
  EXPECT_STREQ(wrapper.GetProgramName(0), "P");
  wrapper.Dispatcher(effSetProgram, 0, 0, nullptr, 0.0f);
  EXPECT_FLOAT_EQ(wrapper.GetParameterDirect(0), 0.75f);
}

TEST_F(WrapperState, ListedPluginsTakeAChunkOnlyWhenItStartsWithTwo) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("exception_id").c_str()));
  EXPECT_EQ(wrapper.GetUniqueID(), 0x37304155);
  auto state = Save(wrapper);
  ASSERT_EQ(state.size(), 1008u);
  // The count is taken after the save, and the checks compare against it, so only effSetChunk
  // calls made by the loads matter.
  int chunksBefore = TraceOf(wrapper)->Count(effSetChunk);
  wrapper.LoadState(state.data(), static_cast<int>(state.size()));
  // Its chunk starts with its magic, not 2: read as parameters (none here), not as a chunk.
  EXPECT_EQ(TraceOf(wrapper)->Count(effSetChunk), chunksBefore);
  // The first word becomes 2 in little-endian order while the other bytes, trailer included, stay
  // as saved. Only that word can therefore account for the different outcome.
  state[0] = 2;
  state[1] = state[2] = state[3] = 0;
  wrapper.LoadState(state.data(), static_cast<int>(state.size()));
  EXPECT_EQ(TraceOf(wrapper)->Count(effSetChunk), chunksBefore + 1);
}

TEST_F(WrapperState, AProgramNumberThePluginLacksKeepsItsCurrentProgram) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  wrapper.Dispatcher(effSetProgram, 0, 1, nullptr, 0.0f);
  auto saved = Save(wrapper);
  // Must hold before the patching below, because end() - 4 would lie in front of an empty vector.
  ASSERT_EQ(saved.size(), 232u);
  // As signed numbers these are -3, 3 and the largest int. 3 is the first number past the
  // plug-in's programs 0 to 2.
  for (const std::vector<unsigned char>& number :
       std::vector<std::vector<unsigned char>>{{0xFF, 0xFF, 0xFF, 0xFD}, {0, 0, 0, 3}, {0x7F, 0xFF, 0xFF, 0xFF}}) {
    auto state = saved;
    std::copy(number.begin(), number.end(), state.end() - 4);
    wrapper.LoadState(state.data(), static_cast<int>(state.size()));
    // The wrapper's own number and the plug-in's answer are checked separately, since either could
    // move without the other.
    EXPECT_EQ(wrapper.GetCurrentProgram(), 1);
    EXPECT_EQ(wrapper.Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 1);
  }
}

TEST_F(WrapperState, SavingKeepsTheProgramItReadsAsCurrent) {
  // One variant saves its chunk and the other its parameters, so both forms of state are covered.
  for (const char* variant : {"instrument", "accumulating"}) {
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath(variant).c_str()));
    // The plug-in switched programs without the wrapper's knowledge (its own editor).
    wrapper.Dispatcher(effSetProgram, 0, 2, nullptr, 0.0f);
    auto state = Save(wrapper);
    ASSERT_GT(state.size(), 8u) << variant;
    // The program number ends the trailer in big-endian order, so the last byte is its low byte.
    EXPECT_EQ(state.back(), 2) << variant;
    EXPECT_EQ(wrapper.GetCurrentProgram(), 2) << variant;
  }
}

TEST_F(WrapperState, WithoutAPlugInNothingIsSaved) {
  for (bool loadedOnce : {false, true}) {
    CPluginWrapper wrapper;
    if (loadedOnce) {
      ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
      ASSERT_TRUE(wrapper.Unload());
    }
    // 8 is the size of the trailer alone. The buffer below has 16 bytes, so the 0 returned by
    // SaveState cannot come from a lack of room.
    EXPECT_EQ(wrapper.GetStateSize(nullptr), 8) << loadedOnce;
    std::vector<unsigned char> state(16, 0xAA);
    EXPECT_EQ(wrapper.SaveState(state.data(), static_cast<int>(state.size())), 0) << loadedOnce;
    EXPECT_EQ(state, std::vector<unsigned char>(16, 0xAA)) << loadedOnce;
  }
}

// Hands control to a test hook from inside a block, after the wrapper has let it in.
struct HookedWrapper : CPluginWrapper {
  void ProcessAccumulating(float** inputs, float** outputs, int frames) override {
    // Once only; moved out first, so the hook never runs from a cleared holder.
    auto hook = std::move(duringBlock);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly and
    // the next block finds no hook.
    duringBlock = nullptr;
    if (hook) hook();
    CPluginWrapper::ProcessAccumulating(inputs, outputs, frames);
  }
  std::function<void()> duringBlock;
};

TEST_F(WrapperState, SavingWaitsForABlockInProgress) {
  HookedWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  wrapper.SetSampleRate(44100.0f);
  wrapper.SetBlockSize(64);
  wrapper.Resume();
  std::vector<unsigned char> state(static_cast<std::size_t>(wrapper.GetStateSize(nullptr)));
  // Declared outside the hook because a future from std::async waits for its task when destroyed.
  // Inside the hook it would wait for a save that is itself waiting for this block to end. Being
  // declared after wrapper and state, it is also destroyed before them, so the task never outlives
  // what it refers to.
  std::future<int> saving;
  bool savedDuringBlock = false;
  wrapper.duringBlock = [&] {
    saving =
        std::async(std::launch::async, [&] { return wrapper.SaveState(state.data(), static_cast<int>(state.size())); });
    // Switching programs under a running block would render it with other programs' values.
    savedDuringBlock = saving.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
  };
  std::vector<float> left(64, 0.5f), right(64, 0.5f);
  float* channels[2] = {left.data(), right.data()};
  // Runs the hook on this thread inside the block. Once the call returns the save can go on, and
  // the wait below is bounded so that a save which stays stuck fails the test.
  wrapper.ProcessBlock(channels, 64, nullptr);
  ASSERT_TRUE(saving.valid());
  ASSERT_EQ(saving.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(savedDuringBlock);
  EXPECT_EQ(saving.get(), 232);
}

}  // namespace
