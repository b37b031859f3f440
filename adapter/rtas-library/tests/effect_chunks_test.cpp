// The effect process's chunks: the registered list with the controls-state chunk 'elck',
// its bytes, restoring and comparing, and chunks that must change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/PascalText.h"
#include "ControlValues.h"
#include "support/ErrorCode.h"
#include "support/TestEffect.h"

namespace {

// Checks what a CEffectProcess answers about its chunks: the ids it lists, the exact bytes of the
// 'elck' chunk, and what restoring or comparing one does to the controls. The restore tests take a
// chunk from one Initialised process with ChunkOf and pass the bytes through AsChunk to a second.
// Source and target share nothing but those bytes. Two tests build their own control set, calling
// Uninitialize, AddControl and Initialize in that order.
constexpr std::uint32_t kElck = FourCC("elck");

// An initialised process with gain at its bottom (0.0), frequency at its top (20000.0) and
// mode 3.
struct Initialised : TestEffectProcess {
  // Without controls the constructor stops after Initialize, because there is no gain or frequency
  // to set.
  explicit Initialised(bool withControls = true) : TestEffectProcess(withControls) {
    Initialize();
    if (!withControls) return;
    ApplyControlValue(kGain, kControlValueMin);
    ApplyControlValue(kFrequency, kControlValueMax);
  }
  // Pairs with the constructor's Initialize, so a test that calls Uninitialize itself must call
  // Initialize again.
  ~Initialised() override { Uninitialize(); }
};

std::vector<std::uint8_t> ChunkOf(CEffectProcess& process) {
  std::int32_t size = 0;
  EXPECT_EQ(process.GetChunkSize(kElck, &size), 0);
  // The 0xEE filling makes a byte that GetChunk leaves unwritten stand out from the zeros the
  // format contains.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0xEE);
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
  chunk->chunkID = kElck;
  EXPECT_EQ(process.GetChunk(kElck, chunk), 0);
  return bytes;
}

// Views the vector's bytes in place: writes go into the vector, and the pointer is good only until
// the vector is resized or destroyed.
SFicPlugInChunk* AsChunk(std::vector<std::uint8_t>& bytes) { return reinterpret_cast<SFicPlugInChunk*>(bytes.data()); }

// A control of neither form.
class OtherControl : public CPluginControl {
 public:
  std::uint32_t GetID() const override { return FourCC("othr"); }
  std::int32_t GetDefaultValue() const override { return 0; }
  std::int32_t GetNumSteps() const override { return 2; }
  std::int32_t ValueFromText(const char*) const override { return 0; }
  bool IsValidTextCharacter(char) const override { return false; }
  void GetNameOfLength(char* buffer, std::int32_t, std::uint32_t) const override { buffer[0] = 0; }
  std::int32_t Routine82() const override { return 0; }
  std::int32_t Routine89() const override { return 0; }
  std::int32_t Routine88() const override { return 0; }
  void GetValueText(char* buffer, std::int32_t, std::int32_t) const override { buffer[0] = 0; }
  std::uint8_t GetFlags() const override { return 0; }
};

}  // namespace

TEST(EffectChunks, ListsTheRegisteredChunksWithTheControlsStateFirst) {
  Initialised process;
  process.RegisterChunk(FourCC("extr"), "Extra State", 12);
  // Both registrations of the id count: 'elck' plus two of 'extr' make 3. The lookups below
  // differ, though: the name comes from the second entry, the size from the first.
  process.RegisterChunk(FourCC("extr"), "Second Name", 20);
  std::int32_t count = 0;
  EXPECT_EQ(process.GetNumChunks(&count), 0);
  EXPECT_EQ(count, 3);
  std::uint32_t id = 0;
  EXPECT_EQ(process.GetChunkID(1, &id), 0);
  EXPECT_EQ(id, kElck);
  EXPECT_EQ(process.GetChunkID(2, &id), 0);
  EXPECT_EQ(id, FourCC("extr"));
  EXPECT_EQ(process.GetChunkID(4, &id), -7157);
  std::uint8_t name[256] = {};
  EXPECT_EQ(process.GetChunkName(kElck, name), 0);
  EXPECT_EQ(PascalText(name), "Complete Controls State");
  EXPECT_EQ(process.GetChunkName(FourCC("extr"), name), 0);
  EXPECT_EQ(PascalText(name), "Second Name");
  // A length byte of 3 and its text. For an unknown id GetChunkName returns 0 and leaves the
  // buffer alone, while GetChunkSize returns -7157.
  std::uint8_t untouched[4] = {3, 'a', 'b', 'c'};
  EXPECT_EQ(process.GetChunkName(FourCC("none"), untouched), 0);
  EXPECT_EQ(untouched[0], 3);
  std::int32_t size = 0;
  EXPECT_EQ(process.GetChunkSize(FourCC("extr"), &size), 0);
  // The 56-byte header is added to the registered 12: 56 + 12 = 68. The second registration's 20
  // would give 76.
  EXPECT_EQ(size, 68);
  std::int32_t unknownSize = 5;
  EXPECT_EQ(process.GetChunkSize(FourCC("none"), &unknownSize), -7157);
  // Other chunks are the deriving process's to write and read.
  std::vector<std::uint8_t> bytes(80, 0);
  EXPECT_EQ(process.GetChunk(FourCC("extr"), AsChunk(bytes)), -7157);
  EXPECT_EQ(process.SetChunk(FourCC("extr"), AsChunk(bytes)), 0);
}

TEST(EffectChunks, HidesTheControlsStateWhenNoControlIsSaved) {
  // Two ways to have nothing to save: no controls at all, or a lone bypass, which the controls
  // state leaves out. In both, 'extr' moves up to position 1.
  for (bool bypassOnly : {false, true}) {
    Initialised process(false);
    if (bypassOnly) {
      process.Uninitialize();
      process.AddControl(new CPluginControl_OnOff(FourCC("byps"), "Bypass", 0, 0, nullptr, nullptr));
      process.SetMasterBypassControl(1);
      process.Initialize();
    }
    process.RegisterChunk(FourCC("extr"), "Extra State", 12);
    std::int32_t count = 0;
    EXPECT_EQ(process.GetNumChunks(&count), 0);
    EXPECT_EQ(count, 1) << bypassOnly;
    std::uint32_t id = 0;
    EXPECT_EQ(process.GetChunkID(1, &id), 0);
    EXPECT_EQ(id, FourCC("extr")) << bypassOnly;
    EXPECT_EQ(process.GetChunkID(2, &id), -7157);
  }
}

TEST(EffectChunks, WritesTheControlsStateBytes) {
  Initialised process;
  std::vector<std::uint8_t> bytes = ChunkOf(process);
  // 56 header bytes, 4 marker bytes, two continuous entries of 16 and one discrete entry of 12.
  // The test stops on a wrong size because begin() + 56 below needs those bytes.
  ASSERT_EQ(bytes.size(), 104u);
  // An entry is an 8-byte tag ('d_' or 'l_', the id, two zeros) and a value. Byte orders differ:
  // 20000.0 is 0x40D3880000000000 stored low byte first, while the step 3 is stored high byte
  // first.
  const std::uint8_t expectedData[] = {
      0x01, 0x01, 0x01, 0x01,                         // marker
      'd',  '_',  'g',  'a',  'i', 'n',  0,    0,     // gain
      0,    0,    0,    0,    0,   0,    0,    0,     // 0.0
      'd',  '_',  'f',  'r',  'e', 'q',  0,    0,     // freq
      0,    0,    0,    0,    0,   0x88, 0xD3, 0x40,  // 20000.0
      'l',  '_',  'm',  'o',  'd', 'e',  0,    0,     // mode
      0,    0,    0,    3,                            // 3
  };
  std::int32_t size = 0;
  std::memcpy(&size, bytes.data(), 4);
  EXPECT_EQ(size, 104);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 56, bytes.end()),
            std::vector<std::uint8_t>(std::begin(expectedData), std::end(expectedData)));
  // n continuous and m discrete saved controls: 56 + 4 + 16n + 12m.
  Initialised bare(false);
  // The list hides 'elck' here, yet its size is still answered: with n and m both 0 it is 56 + 4 =
  // 60.
  std::int32_t bareSize = 0;
  EXPECT_EQ(bare.GetChunkSize(kElck, &bareSize), 0);
  EXPECT_EQ(bareSize, 60);
}

TEST(EffectChunks, RestoresAndComparesTheSavedControls) {
  Initialised source;
  source.ApplyControlValue(TestEffectProcess::kMode, source.ModeValue(7));
  source.SetBypassed(0, 1);
  std::vector<std::uint8_t> bytes = ChunkOf(source);

  Initialised target;
  target.ApplyControlValue(TestEffectProcess::kGain, kControlValueMax);
  target.SetBypassed(0, 0);
  // 9 is neither answer, so the 0 below shows that CompareChunk wrote its result.
  std::uint8_t equal = 9;
  EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0);
  EXPECT_EQ(equal, 0);
  EXPECT_EQ(target.SetChunk(kElck, AsChunk(bytes)), 0);
  for (std::int32_t control : {TestEffectProcess::kGain, TestEffectProcess::kFrequency, TestEffectProcess::kMode})
    EXPECT_EQ(target.Value(control), source.Value(control)) << control;
  // The bypass is neither saved nor restored.
  std::uint8_t bypassed = 1;
  target.GetBypassed(0, &bypassed);
  EXPECT_EQ(bypassed, 0);
  EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0);
  EXPECT_EQ(equal, 1);
  target.SetBypassed(0, 1);
  EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0);
  EXPECT_EQ(equal, 1);
  // A difference the value text does not show is no difference.
  target.ApplyControlValue(TestEffectProcess::kFrequency, kControlValueMax - 1);
  EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0);
  EXPECT_EQ(equal, 1);
  // A discrete value compares by its step.
  target.ApplyControlValue(TestEffectProcess::kMode, target.ModeValue(7) + 1);
  EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0);
  EXPECT_EQ(equal, 1);
  target.ApplyControlValue(TestEffectProcess::kMode, target.ModeValue(6));
  EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0);
  EXPECT_EQ(equal, 0);

  // Chunks of other ids compare equal.
  AsChunk(bytes)->chunkID = FourCC("extr");
  // Mode is still 6 against the chunk's 7, which compared unequal just before, so the changed id
  // alone settles the answer.
  EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0);
  EXPECT_EQ(equal, 1);
}

TEST(EffectChunks, RestoresOnlyTheControlsTheChunkHolds) {
  Initialised source(false);
  source.Uninitialize();
  // Mode is the source's only control and so its control 1, while the target has it among others.
  // The value finds its way by the tag 'l_mode', not by position.
  source.AddControl(new CPluginControl_Discrete(FourCC("mode"), "Mode", -12, 12, 3, 0));
  source.Initialize();
  source.ApplyControlValue(1, static_cast<CPluginControl_Discrete*>(source.GetControl(1))->FromInt(-5));
  std::vector<std::uint8_t> bytes = ChunkOf(source);

  Initialised target;
  const std::int32_t gain = target.Value(TestEffectProcess::kGain);
  const std::int32_t frequency = target.Value(TestEffectProcess::kFrequency);
  EXPECT_EQ(target.SetChunk(kElck, AsChunk(bytes)), 0);
  EXPECT_EQ(target.Value(TestEffectProcess::kMode), source.Value(1));
  EXPECT_EQ(target.Value(TestEffectProcess::kGain), gain);
  EXPECT_EQ(target.Value(TestEffectProcess::kFrequency), frequency);
  std::uint8_t equal = 0;
  EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0);
  // Gain and frequency have no entry in the chunk, so they cannot count as differences.
  EXPECT_EQ(equal, 1);
}

TEST(EffectChunks, AppliesOneControlDirectlyOrThroughTheHost) {
  Initialised source;
  source.ApplyControlValue(TestEffectProcess::kMode, source.ModeValue(-2));
  std::vector<std::uint8_t> bytes = ChunkOf(source);
  Initialised target;
  target.AddControl(new OtherControl);
  // Has to come first: ApplyControlFromState takes its values from the state parsed here.
  ASSERT_EQ(target.ParseControlsState(AsChunk(bytes)), 0);
  EXPECT_EQ(target.ApplyControlFromState(TestEffectProcess::kMode, true), 0);
  EXPECT_EQ(target.Value(TestEffectProcess::kMode), source.Value(TestEffectProcess::kMode));
  // Bypass has no entry in the state, and that is no error.
  EXPECT_EQ(target.ApplyControlFromState(TestEffectProcess::kBypass, false), 0);
  // Failures arrive in two ways: -7401 is returned, while -7300 for control 6 reaches the test
  // through CodeOf.
  EXPECT_EQ(target.ApplyControlFromState(5, false), -7401);
  EXPECT_EQ(CodeOf([&] { target.ApplyControlFromState(6, false); }), -7300);
}

// Chunks from documents may be damaged: none of these may change a control or read past
// what its size field allows.
TEST(EffectChunks, DamagedChunksChangeNothing) {
  Initialised source;
  // Gain and frequency are equal in source and target, so mode 11 against the target's 3 is what
  // would reveal an applied chunk.
  source.ApplyControlValue(TestEffectProcess::kMode, source.ModeValue(11));
  const std::vector<std::uint8_t> good = ChunkOf(source);
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Changes only the size field at offset 0. The vector keeps its 104 bytes, so a read past the
  // stated size would still find intact entries.
  auto setSize = [](std::vector<std::uint8_t>& bytes, std::int32_t size) { std::memcpy(bytes.data(), &size, 4); };
  // The damage touches the size, the marker at 56 or gain's tag at 60, and mode's entry at 92
  // stays intact. Mode must not change either, so one bad tag ends the reading of the entries
  // after it. A size of 56 + 4 + 8 + 4 = 72 covers gain's tag and half of its double.
  const Case cases[] = {
      {"no marker", [](std::vector<std::uint8_t>& b) { b[56] = 0; }},
      {"size below the header and marker", [&](std::vector<std::uint8_t>& b) { setSize(b, 59); }},
      {"negative size", [&](std::vector<std::uint8_t>& b) { setSize(b, -4); }},
      {"first double cut short", [&](std::vector<std::uint8_t>& b) { setSize(b, 56 + 4 + 8 + 4); }},
      {"one-character tag", [](std::vector<std::uint8_t>& b) { std::memcpy(&b[60], "d\0\0\0\0\0\0\0", 8); }},
      {"unknown tag", [](std::vector<std::uint8_t>& b) { b[60] = 'q'; }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    Initialised target;
    const std::int32_t before[] = {target.Value(1), target.Value(2), target.Value(3), target.Value(4)};
    EXPECT_EQ(target.SetChunk(kElck, AsChunk(bytes)), 0) << c.name;
    const std::int32_t after[] = {target.Value(1), target.Value(2), target.Value(3), target.Value(4)};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after))) << c.name;
    std::uint8_t equal = 0;
    EXPECT_EQ(target.CompareChunk(AsChunk(bytes), &equal), 0) << c.name;
    // With nothing readable there is nothing that differs, so the answer is 1 although the modes
    // are not the same.
    EXPECT_EQ(equal, 1) << c.name;
  }
}
