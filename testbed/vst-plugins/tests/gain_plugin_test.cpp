// The gain test plug-in, loaded as a module through the testbed host: exports, entry,
// dispatcher answers, audio, programs and chunks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "ChunkFile.h"
#include "Renderer.h"
#include "SignalGenerator.h"
#include "VstHost.h"
#include "test_support.h"

namespace {

using namespace vsthost;

// Loads the gain module through VstHost and compares what it answers with fixed expectations. The
// two module tests look at the exported symbols and at a refused load; the fixture tests get a
// module that SetUp has loaded and opened and that TearDown unloads. Program, gain and names live
// in the plug-in object, so the order of calls inside a test matters, while each test begins with
// a host of its own.
std::string GainPath() { return testsupport::BinDir() + "/vst_gain.so"; }

// The defined dynamic symbols of a module, as the loader sees them.
std::set<std::string> ExportedSymbols(const std::string& path) {
  // Each line of nm's listing gives address, type and name; a line without all three is skipped.
  // If the command cannot be started or prints nothing, the set is empty and the comparison with
  // the two expected names fails.
  std::set<std::string> names;
  std::string command = "nm -D --defined-only '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

struct GainPlugin : testing::Test {
  void SetUp() override {
    // A fatal failure here skips the test body, so no test works on a module that did not load;
    // TearDown still runs.
    ASSERT_TRUE(host.load(GainPath())) << host.error();
    host.open();
  }
  void TearDown() override {
    host.unload();
    // Asked after the unload, so that the check also covers what the plug-in does while it is
    // being closed.
    EXPECT_THAT(host.guardDamage(), testing::IsEmpty());
  }
  VstHost host;
};

TEST(GainModule, ExportsExactlyTheTwoEntries) {
  EXPECT_EQ(ExportedSymbols(GainPath()), (std::set<std::string>{"main", "VSTPluginMain"}));
}

TEST(GainModule, AHostAnsweringVersionZeroGetsNoEffect) {
  HostSettings old;
  // The version has to be in the settings before load, because the entry point asks the host for
  // it and returns null on zero.
  old.version = 0;
  VstHost host(old);
  EXPECT_FALSE(host.load(GainPath()));
  EXPECT_THAT(host.error(), testing::HasSubstr("returned no effect"));
}

TEST_F(GainPlugin, IsFoundThroughMainAndDescribesItself) {
  EXPECT_EQ(host.entryName(), "main");
  AEffect* e = host.effect();
  EXPECT_EQ(e->uniqueID, CCONST('P', 'g', 'G', 'n'));
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  // Compared as a whole and not bit by bit, so an extra flag, such as one for an editor or a
  // synth, fails too.
  EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsProgramChunks);
  EXPECT_EQ(host.fetchText(effGetEffectName), "Pelorin Test Gain");
  EXPECT_EQ(host.fetchText(effGetVendorString), "Pelorin Testbed");
  auto params = host.parameters();
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].name, "Gain");
  EXPECT_EQ(params[0].label, "x");
  EXPECT_EQ(params[0].display, "1.00");
  EXPECT_THAT(host.programs(), testing::ElementsAre("Unity", "Half", "Silent"));
}

TEST_F(GainPlugin, DispatcherAnswers) {
  struct Case {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    VstIntPtr expected;
  };
  // The rows run in order on one plug-in, and the program rows build on each other: with programs
  // 0 to 2, selecting 3 or -1 leaves program 0 current, and selecting 2 takes effect.
  const Case cases[] = {
      {effIdentify, 0, 0, CCONST('N', 'v', 'E', 'f')},
      {effGetVstVersion, 0, 0, 2400},
      {effGetPlugCategory, 0, 0, kPlugCategUnknown},
      {effGetVendorVersion, 0, 0, 1000},
      {effCanBeAutomated, 0, 0, 1},
      {effGetNumMidiInputChannels, 0, 0, 0},
      {effGetCurrentMidiProgram, 0, 0, -1},
      {effEditOpen, 0, 0, 0},
      {effEditGetRect, 0, 0, 0},
      {effEditKeyDown, 'a', 0, 0},
      {effGetTailSize, 0, 0, 0},
      {effSetProgram, 0, 3, 0},
      {effGetProgram, 0, 0, 0},
      {effSetProgram, 0, -1, 0},
      {effGetProgram, 0, 0, 0},
      {effSetProgram, 0, 2, 0},
      {effGetProgram, 0, 0, 2},
      {effGetProgramNameIndexed, 5, -1, 0},
      {99, 0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(host.dispatch(c.opcode, c.index, c.value), c.expected) << "opcode " << c.opcode;
}

TEST_F(GainPlugin, AudioIsInputTimesGain) {
  host.dispatch(effSetProgram, 0, 1);  // "Half"
  host.resume();
  EXPECT_TRUE(host.callsOf(audioMasterWantMidi).empty()) << "an effect that takes no MIDI asks for none";
  AudioData input = SignalGenerator::generate(Signal::Ramp, 2, 1000, 44100);
  // 1000 is no multiple of 256: three whole blocks cover 768 frames and 232 remain, so the loop
  // below also checks the short end.
  AudioData output = Renderer::render(host, input, 256);
  ASSERT_EQ(output.channels.size(), 2u);
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < input.frames(); ++i)
      ASSERT_FLOAT_EQ(output.channels[c][i], input.channels[c][i] * 0.5f);

  // Changes the gain of the current program, so "Half" now multiplies by 0.25.
  host.effect()->setParameter(host.effect(), 0, 0.25f);
  host.queueMidi(0x90, 60, 100);  // the gain ignores MIDI; delivery must not disturb the audio
  output = Renderer::render(host, input, 100);
  EXPECT_FLOAT_EQ(output.channels[1][999], input.channels[1][999] * 0.25f);
  host.suspend();
}

TEST_F(GainPlugin, ChunksRoundTrip) {
  // Program 2 gets a gain and a name that differ from its defaults, so that a restored chunk can
  // be told from a fresh plug-in.
  host.dispatch(effSetProgram, 0, 2);
  host.effect()->setParameter(host.effect(), 0, 0.75f);
  char name[] = "Mine";
  host.dispatch(effSetProgramName, 0, 0, name);
  std::vector<unsigned char> bank = host.getChunk(false);
  std::vector<unsigned char> preset = host.getChunk(true);
  ASSERT_FALSE(bank.empty());
  // A preset holds one program after the head, a bank all three.
  ASSERT_LT(preset.size(), bank.size());

  // Moves both the gain and the current program away from the saved state; the bank has to bring
  // back program 2 as well as its 0.75.
  host.effect()->setParameter(host.effect(), 0, 0.1f);
  host.dispatch(effSetProgram, 0, 0);
  EXPECT_EQ(host.setChunk(bank, false), 1);
  EXPECT_EQ(host.dispatch(effGetProgram), 2);
  EXPECT_FLOAT_EQ(host.effect()->getParameter(host.effect(), 0), 0.75f);
  EXPECT_THAT(host.programs(), testing::ElementsAre("Unity", "Half", "Mine"));

  // A preset lands in the current program.
  host.dispatch(effSetProgram, 0, 0);
  // The preset was taken from program 2 but goes into program 0, whose gain turns from 1.0 to
  // 0.75.
  EXPECT_EQ(host.setChunk(preset, true), 1);
  EXPECT_FLOAT_EQ(host.effect()->getParameter(host.effect(), 0), 0.75f);

  // Damaged chunks change nothing.
  std::vector<unsigned char> cut(bank.begin(), bank.end() - 1);
  std::vector<unsigned char> wrongKind = preset;
  // Both chunks carry 0.75, so a gain still at 0.3 shows that neither was applied, not even in
  // part.
  host.effect()->setParameter(host.effect(), 0, 0.3f);
  EXPECT_EQ(host.setChunk(cut, false), 0);
  EXPECT_EQ(host.setChunk(wrongKind, false), 0);
  EXPECT_EQ(host.setChunk({}, false), 0);
  EXPECT_FLOAT_EQ(host.effect()->getParameter(host.effect(), 0), 0.3f);
}

TEST_F(GainPlugin, ChunkFilesSaveAndRestore) {
  std::string path = testsupport::WinRoot() + "/gain.chunk";
  std::string error;
  host.effect()->setParameter(host.effect(), 0, 0.6f);
  ASSERT_TRUE(ChunkFile::save(host, path, false, error)) << error;
  // Overwrites the saved 0.6, so that reading 0.6 again can only come from the file.
  host.effect()->setParameter(host.effect(), 0, 0.2f);
  ASSERT_TRUE(ChunkFile::restore(host, path, false, error)) << error;
  EXPECT_FLOAT_EQ(host.effect()->getParameter(host.effect(), 0), 0.6f);
  EXPECT_FALSE(ChunkFile::restore(host, path + ".missing", false, error));
}

}  // namespace
