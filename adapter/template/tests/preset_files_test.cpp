// VST program (.fxp) and bank (.fxb) files: the published layout, and refusal of files
// that are foreign or damaged before they change anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "support/WrapperTestSupport.h"
#include "win/testing/prompts.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Saves plug-in state into temporary streams, checks or alters the bytes, loads them into another
// wrapper and compares the programs as the plug-in itself reports them. The words are big-endian.
// In a program record the byte size is at 4, the form's magic at 8, the plug-in's ID at 16, the
// count at 24, the name at 28 and the content at 56; a bank has 128 reserved bytes from 28 and its
// content at 156. A refused file must raise one alert and change nothing. The alerts are compared
// literally, so these texts and the wrapper's have to change together.
constexpr char kNotAPreset1[] = "The effect file you tried to load is not a valid VST Preset file (#1).";
constexpr char kNotAPreset2[] = "The effect file you tried to load is not a valid VST Preset file (#2).";
constexpr char kNotABank[] = "The effect file you tried to load is not a valid VST Bank file.";
constexpr char kNotForThisPlugin[] = "The effect file you tried to load is not for this plug-in.";
constexpr char kIncomplete[] = "The effect file you tried to load is incomplete.";

// A stream opened in byte mode, as the callers open files.
struct Stream {
  // The rewind puts the reader at the first byte, and C also requires a reposition or flush
  // between writing and reading the same stream. Closing the file removes it.
  explicit Stream(const Bytes& bytes = {}) : file(std::tmpfile()) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  ~Stream() { std::fclose(file); }
  Bytes All() {
    // Flushed and rewound first, so the whole file is read wherever the last write ended. The
    // position is at the end afterwards.
    std::fflush(file);
    std::rewind(file);
    Bytes bytes;
    // An int, because a char could not tell the byte 0xFF from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
  }
  std::FILE* file;
};

// There is no bounds check here or in the two helpers below; the caller makes sure that the bytes
// exist, usually by asserting the file's size first.
std::uint32_t WordAt(const Bytes& bytes, std::size_t at) { return GetBigEndian32(bytes.data() + at); }
std::string TextAt(const Bytes& bytes, std::size_t at, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + at), size);
}
void PutWord(Bytes& bytes, std::size_t at, std::uint32_t value) { PutBigEndian32(bytes.data() + at, value); }

Bytes SaveProgram(CPluginWrapper& wrapper) {
  Stream stream;
  // Nothing here reports a failed save. It shows as an empty or short result, so callers check the
  // size where it matters.
  wrapper.SaveProgramFile(stream.file);
  return stream.All();
}

Bytes SaveBank(CPluginWrapper& wrapper) {
  Stream stream;
  // Expected here, so a failed save marks the calling test as failed, but the test goes on with
  // whatever was written.
  EXPECT_TRUE(wrapper.SaveBankFile(stream.file));
  return stream.All();
}

bool LoadProgram(CPluginWrapper& wrapper, const Bytes& bytes) {
  Stream stream(bytes);
  return wrapper.LoadProgramFile(stream.file);
}

bool LoadBank(CPluginWrapper& wrapper, const Bytes& bytes) {
  Stream stream(bytes);
  return wrapper.LoadBankFile(stream.file);
}

// Every program's gain and name, through the plug-in itself.
std::vector<std::string> ProgramsOf(CPluginWrapper& wrapper) {
  std::vector<std::string> programs;
  // Reading a program means selecting it, so the current one is remembered and selected again at
  // the end. Without that, taking a snapshot would change what a following save or load works on.
  VstIntPtr current = wrapper.Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f);
  // Three is the number of programs in the variants this is used with.
  for (int i = 0; i < 3; ++i) {
    wrapper.Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
    char name[kVstMaxProgNameLen + 1] = {};
    wrapper.Dispatcher(effGetProgramName, 0, 0, name, 0.0f);
    // The gains are exact in binary, so they survive a save and load to the last bit and the texts
    // can be compared: 0.375 becomes "0.375000".
    programs.push_back(std::string(name) + "=" + std::to_string(wrapper.GetParameterDirect(0)));
  }
  wrapper.Dispatcher(effSetProgram, 0, current, nullptr, 0.0f);
  return programs;
}

struct PresetFiles : testing::Test {
  // The history is shared by the process, so alerts left by an earlier test would otherwise be
  // counted here.
  void SetUp() override { win::prompts::Reset(); }

  // Loads a test plug-in with its programs renamed and regained, so that a file differs
  // from a fresh plug-in's factory programs.
  static void Customise(CPluginWrapper& wrapper) {
    // Gives "Mine 0" to "Mine 2" with gains 0.25, 0.375 and 0.5. Program 1, with 0.375, ends up
    // current and is what a program file then holds.
    for (int i = 0; i < 3; ++i) {
      wrapper.Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
      char name[] = "Mine 0";
      name[5] = static_cast<char>('0' + i);
      wrapper.Dispatcher(effSetProgramName, 0, 0, name, 0.0f);
      wrapper.SetParameterDirect(0, 0.25f + 0.125f * i);
    }
    // The plug-in switches programs and tells its host, as its own editor would.
    wrapper.Dispatcher(effSetProgram, 0, 1, nullptr, 0.0f);
    // The dispatcher calls above go straight to the plug-in. This notice is what makes the wrapper
    // look again, so that its own idea of the current program follows.
    CPluginWrapper::AMCallback(EffectOf(wrapper), audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    // A failed assertion leaves this helper only; the calling test carries on.
    ASSERT_EQ(wrapper.GetCurrentProgram(), 1);
  }

  static std::vector<std::string> Alerts() {
    std::vector<std::string> texts;
    // Collects what was shown since the last reset, in order, and checks the caption on the way.
    for (const auto& box : win::prompts::History()) {
      EXPECT_EQ(box.caption, "Alert");
      texts.push_back(box.text);
    }
    return texts;
  }
};

TEST_F(PresetFiles, ParameterProgramHasThePublishedLayout) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  Customise(wrapper);
  Bytes file = SaveProgram(wrapper);
  // Two parameters: 56 + 4 x 2 bytes, of which the byte size counts all but the first 8.
  ASSERT_EQ(file.size(), 64u);
  EXPECT_EQ(TextAt(file, 0, 4), "CcnK");
  // The byte size leaves out the magic and itself: 64 - 8 = 56.
  EXPECT_EQ(WordAt(file, 4), 56u);
  EXPECT_EQ(TextAt(file, 8, 4), "FxCk");
  EXPECT_EQ(WordAt(file, 12), 1u);
  EXPECT_EQ(WordAt(file, 16), static_cast<std::uint32_t>(wrapper.GetUniqueID()));
  EXPECT_EQ(WordAt(file, 20), 1u);
  EXPECT_EQ(WordAt(file, 24), 2u);
  // The name fills a fixed field of 28 bytes: six letters and 22 zeros.
  EXPECT_EQ(TextAt(file, 28, 28), std::string("Mine 1") + std::string(22, '\0'));
  float gain = 0.375f;
  std::uint32_t bits;
  // Copies the bit pattern and not the number: 0.375 is 0x3EC00000, which the file holds as a
  // big-endian word like the others.
  std::memcpy(&bits, &gain, 4);
  EXPECT_EQ(WordAt(file, 56), bits);

  CPluginWrapper other;
  ASSERT_TRUE(other.Load(VariantPath("accumulating").c_str()));
  ASSERT_TRUE(LoadProgram(other, file));
  // The file came from program 1 but lands in program 0, the current one of the fresh plug-in. A
  // program file does not say where it belongs.
  EXPECT_EQ(ProgramsOf(other)[0], "Mine 1=" + std::to_string(0.375f));
  // The wrapper's list of names has to follow the load as well, not just the plug-in.
  EXPECT_STREQ(other.GetProgramName(0), "Mine 1");
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(PresetFiles, ChunkProgramCarriesTheSingleProgramChunk) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("instrument").c_str()));
  Customise(wrapper);
  Bytes file = SaveProgram(wrapper);
  ASSERT_GE(file.size(), 60u);
  EXPECT_EQ(TextAt(file, 8, 4), "FPCh");
  // A word at 56 gives the length of the chunk, which starts at 60. The byte size is again 8 less
  // than the file: 60 + n - 8 = 52 + n.
  const std::uint32_t chunkSize = WordAt(file, 56);
  EXPECT_EQ(file.size(), 60u + chunkSize);
  EXPECT_EQ(WordAt(file, 4), 52u + chunkSize);

  CPluginWrapper other;
  ASSERT_TRUE(other.Load(VariantPath("instrument").c_str()));
  // Selected in the plug-in without telling the wrapper; the load still has to reach program 2 and
  // leave program 0 as it was.
  other.Dispatcher(effSetProgram, 0, 2, nullptr, 0.0f);
  ASSERT_TRUE(LoadProgram(other, file));
  // The plug-in took it as one program, into its current one.
  EXPECT_EQ(ProgramsOf(other)[2], "Mine 1=" + std::to_string(0.375f));
  EXPECT_EQ(ProgramsOf(other)[0], "Unity=" + std::to_string(1.0f));
}

TEST_F(PresetFiles, ChunkMagicIntoAParameterPluginReadsParameters) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  Customise(wrapper);
  Bytes file = SaveProgram(wrapper);
  // Only the magic changes; the body remains two parameter values. The plug-in's own kind, not the
  // magic, decides how the body is read, so the file still loads.
  std::memcpy(file.data() + 8, "FPCh", 4);
  CPluginWrapper other;
  ASSERT_TRUE(other.Load(VariantPath("accumulating").c_str()));
  ASSERT_TRUE(LoadProgram(other, file));
  EXPECT_EQ(ProgramsOf(other)[0], "Mine 1=" + std::to_string(0.375f));
}

TEST_F(PresetFiles, BanksRoundTripInBothForms) {
  struct Case {
    const char* variant;
    std::size_t size;
    std::uint32_t byteSize;
  };
  // Parameters: 156 + 3 programs x (56 + 4 x 2). Chunk: 156 + 4 + the 1000-byte bank chunk.
  for (const Case& c : {Case{"accumulating", 348, 340}, Case{"instrument", 1160, 1152}}) {
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath(c.variant).c_str()));
    Customise(wrapper);
    Bytes file = SaveBank(wrapper);
    ASSERT_EQ(file.size(), c.size) << c.variant;
    EXPECT_EQ(TextAt(file, 0, 4), "CcnK") << c.variant;
    // Again the file less its first 8 bytes: 348 - 8 = 340 and 1160 - 8 = 1152.
    EXPECT_EQ(WordAt(file, 4), c.byteSize) << c.variant;
    EXPECT_EQ(TextAt(file, 8, 4), "FxBk") << c.variant;
    EXPECT_EQ(WordAt(file, 24), 3u) << c.variant;
    EXPECT_EQ(Bytes(file.begin() + 28, file.begin() + 156), Bytes(128, 0)) << c.variant;
    // The current program is selected again after the walk.
    EXPECT_EQ(wrapper.Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 1) << c.variant;

    CPluginWrapper other;
    ASSERT_TRUE(other.Load(VariantPath(c.variant).c_str()));
    ASSERT_TRUE(LoadBank(other, file)) << c.variant;
    EXPECT_EQ(ProgramsOf(other), ProgramsOf(wrapper)) << c.variant;
    EXPECT_STREQ(other.GetProgramName(2), "Mine 2") << c.variant;
    EXPECT_TRUE(Alerts().empty()) << c.variant;
  }
}

TEST_F(PresetFiles, ForeignOrDamagedFilesAreRefusedAndChangeNothing) {
  CPluginWrapper source;
  ASSERT_TRUE(source.Load(VariantPath("accumulating").c_str()));
  Customise(source);
  const Bytes program = SaveProgram(source);
  const Bytes bank = SaveBank(source);
  // Takes the bytes by value, so each case alters its own copy and the saved originals stay intact
  // for the next.
  auto with = [](Bytes bytes, std::size_t at, std::uint32_t word) {
    PutWord(bytes, at, word);
    return bytes;
  };
  auto cut = [](const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); };
  struct Case {
    const char* what;
    bool bank;
    Bytes file;
    const char* alert;
  };
  // The saved records are 64 bytes each. In the bank, 156 + 64 + 16 is the ID of the second
  // program and 156 + 128 the magic of the third, so good programs come before the bad one and
  // must not be applied. The count 0x7FFFFFFF times 4 bytes overflows 32 bits, and 0xFFFFFFFF is
  // -1 when read as signed; both have to be refused before any size is worked out from them.
  const std::vector<Case> cases = {
      {"program: wrong record magic", false, with(program, 0, 0x43636E4C), kNotAPreset1},
      {"program: empty", false, {}, kNotAPreset1},
      {"program: bank magic", false, with(program, 8, 0x46784266), kNotAPreset2},
      {"program: another plug-in's id", false, with(program, 16, 0x12345678), kNotForThisPlugin},
      {"program: cut in the values", false, cut(program, program.size() - 2), kIncomplete},
      {"program: cut in the name", false, cut(program, 40), kIncomplete},
      {"program: more values than the file holds", false, with(program, 24, 0x7FFFFFFF), kIncomplete},
      {"program: negative count", false, with(program, 24, 0xFFFFFFFF), kIncomplete},
      {"bank: wrong record magic", true, with(bank, 0, 0), kNotABank},
      {"bank: another plug-in's id", true, with(bank, 16, 0x12345678), kNotForThisPlugin},
      {"bank: cut in the reserved bytes", true, cut(bank, 100), kIncomplete},
      {"bank: cut in the last program", true, cut(bank, bank.size() - 1), kIncomplete},
      {"bank: a program of another plug-in", true, with(bank, 156 + 64 + 16, 0x12345678), kNotForThisPlugin},
      {"bank: a program with bad magic", true, with(bank, 156 + 128, 0), kNotAPreset1},
  };
  for (const Case& c : cases) {
    // A fresh plug-in for each case, so that a change let through by one could not hide in the
    // next.
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
    const auto before = ProgramsOf(wrapper);
    win::prompts::Reset();
    EXPECT_FALSE(c.bank ? LoadBank(wrapper, c.file) : LoadProgram(wrapper, c.file)) << c.what;
    // Comparing the whole list demands exactly one alert, so a bad program inside a bank may not
    // add a second one for the bank.
    EXPECT_EQ(Alerts(), std::vector<std::string>{c.alert}) << c.what;
    EXPECT_EQ(ProgramsOf(wrapper), before) << c.what;
    EXPECT_STREQ(wrapper.GetProgramName(0), "Unity") << c.what;
  }
}

TEST_F(PresetFiles, ChunkSizesBeyondTheFileAreRefused) {
  CPluginWrapper source;
  ASSERT_TRUE(source.Load(VariantPath("instrument").c_str()));
  Bytes program = SaveProgram(source);
  Bytes bank = SaveBank(source);
  // The largest signed value, the smallest and -1. Adding a header size to these could wrap round
  // to something that seems to fit, and a negative length could pass a check for "too long".
  for (std::uint32_t size : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    PutWord(program, 56, size);
    PutWord(bank, 156, size);
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath("instrument").c_str()));
    // Counted before the attempts, so that the comparison below shows that the plug-in was offered
    // no chunk, whatever loading it did.
    const int chunksBefore = TraceOf(wrapper)->Count(effSetChunk);
    win::prompts::Reset();
    EXPECT_FALSE(LoadProgram(wrapper, program)) << size;
    EXPECT_FALSE(LoadBank(wrapper, bank)) << size;
    EXPECT_EQ(Alerts(), (std::vector<std::string>{kIncomplete, kIncomplete})) << size;
    EXPECT_EQ(TraceOf(wrapper)->Count(effSetChunk), chunksBefore) << size;
  }
}

TEST_F(PresetFiles, ABankWithMoreProgramsThanThePluginRestoresWhatItHas) {
  CPluginWrapper source;
  ASSERT_TRUE(source.Load(VariantPath("accumulating").c_str()));
  Customise(source);
  Bytes bank = SaveBank(source);
  // The header now claims 1000 programs while three records follow. The plug-in has three, so the
  // other 997 are not looked for; a record missing among the first three would make the file
  // incomplete, as in the cut bank above.
  PutWord(bank, 24, 1000);
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
  ASSERT_TRUE(LoadBank(wrapper, bank));
  EXPECT_EQ(ProgramsOf(wrapper), ProgramsOf(source));
  EXPECT_TRUE(Alerts().empty());
}

// A plug-in that throws when asked about a program it does not have: with none, its files
// carry its parameters, and it is asked about no program at all.
TEST_F(PresetFiles, APlugInWithoutProgramsIsAskedAboutNone) {
  CPluginWrapper source;
  ASSERT_TRUE(source.Load(VariantPath("no_programs").c_str()));
  // Set in the plug-in directly, so the notice on the next line tells the wrapper that something
  // changed before it saves.
  source.SetParameterDirect(0, 0.25f);
  CPluginWrapper::AMCallback(EffectOf(source), audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
  const Bytes program = SaveProgram(source);
  ASSERT_FALSE(program.empty());
  const Bytes bank = SaveBank(source);
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("no_programs").c_str()));
  EXPECT_TRUE(LoadBank(wrapper, bank));
  ASSERT_TRUE(LoadProgram(wrapper, program));
  // The value made the trip although no program was there to carry it.
  EXPECT_EQ(wrapper.GetParameterDirect(0), 0.25f);
  EXPECT_STREQ(wrapper.GetProgramName(0), "");
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(PresetFiles, NullStreamsAndMissingPluginsDoNothing) {
  CPluginWrapper loaded;
  ASSERT_TRUE(loaded.Load(VariantPath("accumulating").c_str()));
  CPluginWrapper empty;
  // A null stream is refused with a plug-in and without one, so callers can pass on the result of
  // a failed open.
  for (CPluginWrapper* wrapper : {&loaded, &empty}) {
    EXPECT_FALSE(wrapper->LoadProgramFile(nullptr));
    EXPECT_FALSE(wrapper->LoadBankFile(nullptr));
    EXPECT_FALSE(wrapper->SaveBankFile(nullptr));
    wrapper->SaveProgramFile(nullptr);
  }
  Stream stream;
  empty.SaveProgramFile(stream.file);
  EXPECT_FALSE(empty.SaveBankFile(stream.file));
  // Without a plug-in not even a header is written, so no half-made file is left in the stream.
  EXPECT_TRUE(stream.All().empty());
  EXPECT_TRUE(Alerts().empty());
}

}  // namespace
