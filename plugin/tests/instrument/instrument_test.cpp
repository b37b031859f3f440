// The instrument build: what the host sees, its program defaults and parameter
// scales, and instances that share a unit channel without claiming it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "QuorvinClient.h"
#include "TestHost.h"
#include "test_support.h"

namespace {

using quorvintest::Address;
using quorvintest::MakePlugin;

// Asks the effect for a text through the dispatcher. The buffer starts zeroed, so an opcode that
// writes nothing gives an empty string, and the return copies the text before the buffer goes.
std::string Text(AEffect* effect, VstInt32 opcode, VstInt32 index = 0) {
  char text[256] = {};
  effect->dispatcher(effect, opcode, index, 0, text, 0.0f);
  return text;
}

// Runs a shell command and returns what it printed on standard output; a caller that wants the
// error output too adds 2>&1. A pipe that cannot be opened gives an empty text, and the exit
// status is not reported, so callers judge by the text alone.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  return text;
}

TEST(InstrumentTest, IdentityAsTheHostSeesIt) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  AEffect* effect = plugin->getAeffect();
  // CCONST packs the first character into the highest byte: 0x51, 0x56, 0x49, 0x32, the id
  // 0x51564932 that the testbed host lists below.
  EXPECT_EQ(effect->uniqueID, CCONST('Q', 'V', 'I', '2'));
  EXPECT_EQ(effect->numInputs, 0);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->numParams, 3);
  // Masked, so that other flags, such as the one for the editor, do not matter here.
  EXPECT_EQ(effect->flags & (effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth),
            effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
  EXPECT_EQ(Text(effect, effGetEffectName), "Quorvin Instrument");
  EXPECT_EQ(Text(effect, effGetVendorString), "Oramel Research, Inc.");
  EXPECT_EQ(Text(effect, effGetProductString), "Quorvin VST Instrument by Oramel Research");
  EXPECT_EQ(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f), 1000);
  // The answer is yes although the effect reports no inputs.
  EXPECT_EQ(effect->dispatcher(effect, effCanDo, 0, 0, const_cast<char*>("2in2out"), 0.0f), 1);

  VstPinProperties pin{};
  for (VstInt32 index : {0, 1, 2})
    EXPECT_EQ(effect->dispatcher(effect, effGetInputProperties, index, 0, &pin, 0.0f), 0);
  for (VstInt32 index : {0, 1}) {
    // Asserted because pin is reused: after a refused call the checks below would read what an
    // earlier call left in it.
    ASSERT_EQ(effect->dispatcher(effect, effGetOutputProperties, index, 0, &pin, 0.0f), 1);
    EXPECT_STREQ(pin.label, "Quorvin Instrument Output");
    EXPECT_STREQ(pin.shortLabel, "Quorvin");
    // Active (1) and stereo (2) together.
    EXPECT_EQ(pin.flags, 3);
    EXPECT_EQ(pin.arrangementType, 1);
  }
  // Index 2 is the first past the two outputs.
  EXPECT_EQ(effect->dispatcher(effect, effGetOutputProperties, 2, 0, &pin, 0.0f), 0);
  EXPECT_EQ(Text(effect, effGetParamName, 0), "Send MIDI to");
  EXPECT_EQ(Text(effect, effGetParamName, 1), "to control");
}

TEST(InstrumentTest, NewInstanceSendsToTheEntireUnitAndItsSource) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  plugin->setManualAddress(Address("127.0.97.1"));
  plugin->selectUnit(-1);
  EXPECT_EQ(plugin->getRouting(), 19);
  EXPECT_EQ(plugin->getMidiTarget(), 0);
  // A parameter reads back as the middle of its step: 19.5 / 20 = 0.975 for routing 19, 0.5 / 5 =
  // 0.1 for target 0. A value in the middle survives rounding when the host sets it again.
  EXPECT_FLOAT_EQ(plugin->getParameter(0), 19.5f / 20);
  EXPECT_FLOAT_EQ(plugin->getParameter(1), 0.5f / 5);
}

// The values the host sets, then the routing and target they must select.
struct ParameterCase {
  float routingValue, targetValue;
  int routing, target;
};

void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.routingValue << ", " << c.targetValue; }

class InstrumentParameterTest : public testing::TestWithParam<ParameterCase> {};

TEST_P(InstrumentParameterTest, CoversEveryDestinationAndTarget) {
  const ParameterCase& c = GetParam();
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  plugin->setManualAddress(Address("127.0.97.2"));
  plugin->selectUnit(-1);
  plugin->setParameter(1, 0.9f);  // away from the case's target, so that setting it is a change
  plugin->setParameter(0, c.routingValue);
  plugin->setParameter(1, c.targetValue);
  EXPECT_EQ(plugin->getRouting(), c.routing);
  EXPECT_EQ(plugin->getMidiTarget(), c.target);
  // What is read back is the step's middle, not the value set: 0.96 and 1.0 both select routing 19
  // and both read 0.975.
  EXPECT_FLOAT_EQ(plugin->getParameter(0), (static_cast<float>(c.routing) + 0.5f) / 20);
  EXPECT_FLOAT_EQ(plugin->getParameter(1), (static_cast<float>(c.target) + 0.5f) / 5);
}

// The scales cut down to a whole step: 0.26 * 20 = 5.2 gives 5, 0.5 * 5 = 2.5 gives 2. Values at
// or past the ends are held in range: 1.0 gives 19 and not 20, -0.5 gives 0. 0.9f lies just under
// 0.9; its product with 20 rounds to 18 in float, but would be cut to 17 in double.
INSTANTIATE_TEST_SUITE_P(Table, InstrumentParameterTest,
                         testing::Values(ParameterCase{0.96f, 0.1f, 19, 0}, ParameterCase{1.0f, 0.0f, 19, 0},
                                         ParameterCase{-0.5f, -1.0f, 0, 0}, ParameterCase{0.26f, 0.5f, 5, 2},
                                         ParameterCase{0.9f, 0.99f, 18, 4}));

TEST(InstrumentTest, TwoInstrumentsOnOneChannelAreNeverBusy) {
  const std::uint32_t unit = Address("127.0.97.3");
  auto first = MakePlugin();
  auto second = MakePlugin();
  ASSERT_TRUE(first && second);
  for (Quorvin* plugin : {first.get(), second.get()}) {
    plugin->setManualAddress(unit);
    plugin->selectUnit(-1);
    plugin->setRouting(3);
  }
  // A second loop, so that both instances are already on channel 3 when either is asked.
  for (Quorvin* plugin : {first.get(), second.get()}) {
    EXPECT_FALSE(plugin->isChannelBusy());
    EXPECT_TRUE(plugin->isChannelFree(3));
  }
  // A program that lands on the same channel claims nothing either.
  ProgramRecord record = first->workingRecord();
  // True loads the record as a single program, not a bank. The result is the number of bytes
  // taken; if the program were refused, the checks after it would prove nothing.
  ASSERT_EQ(second->setChunk(&record, 120, true), 120);
  second->resolveUnit();
  EXPECT_FALSE(first->isChannelBusy());
  EXPECT_FALSE(second->isChannelBusy());
}

// In a process of its own, as a host scans it: found by its own soname lookups,
// listed with the instrument flag and its own parameter texts.
TEST(InstrumentTest, TheModuleLoadsInTheTestbedHost) {
  // The error output is merged in, so a module that fails to load shows its reason in the failed
  // match.
  const std::string listing = Output(testsupport::BinDir() + "/pelorin-vst-host " + testsupport::BinDir() +
                                     "/QuorvinInstrument.so --list --block 256 2>&1");
  EXPECT_THAT(listing, testing::HasSubstr("id 0x51564932, version 1, 0 inputs, 2 outputs"));
  // 0x131 is instrument 0x100, program chunks 0x20, replacing 0x10 and editor 0x01.
  EXPECT_THAT(listing, testing::HasSubstr("3 parameters, 128 programs, flags 0x131"));
  EXPECT_THAT(listing, testing::HasSubstr("effect \"Quorvin Instrument\""));
  EXPECT_THAT(listing, testing::HasSubstr("parameter 0: \"Send MIDI to\" = Entire"));
  EXPECT_THAT(listing, testing::HasSubstr("parameter 1: \"to control\" = Source"));
}

// Each module names itself in its version record.
TEST(InstrumentTest, EachModuleCarriesItsOwnVersionRecord) {
  struct Case {
    const char* module;
    const char* record;
  };
  for (const Case& c : {Case{"QuorvinFX.so", "ProductName=Quorvin FX\nFileDescription=Quorvin FX Plug-In\n"},
                        Case{"QuorvinInstrument.so",
                             "ProductName=Quorvin Instrument\nFileDescription=Quorvin VST Instrument Plug-In\n"}}) {
    // The module is searched as raw bytes; a std::string keeps its length, so zero bytes in the
    // binary do not end the search.
    const std::string bytes = testsupport::ReadFile(testsupport::BinDir() + "/" + c.module);
    ASSERT_FALSE(bytes.empty()) << c.module;
    // One search for the whole run, so the names and versions must stand next to each other in
    // this order.
    EXPECT_NE(bytes.find(std::string(c.record) + "FileVersion=1.3.2009.817\nProductVersion=1.3.20090817\n"),
              std::string::npos)
        << c.module;
  }
}

// The instrument never streams audio nor claims a channel, so the module does not
// even import the client's calls for that.
TEST(InstrumentTest, TheModuleImportsNoAudioSendingOrChannelClaims) {
  // Lists the dynamic symbols the module needs from elsewhere, with C++ names made readable so
  // that they can be matched as written in the source.
  const std::string imports =
      Output("nm -D --undefined-only --demangle " + testsupport::BinDir() + "/QuorvinInstrument.so");
  // This must hold first: with an empty listing, say because nm did not run, the three checks for
  // absent names would pass by themselves.
  ASSERT_THAT(imports, testing::HasSubstr("QuorvinClient::SendMidi"));
  EXPECT_THAT(imports, testing::Not(testing::HasSubstr("QuorvinClient::SendAudio")));
  EXPECT_THAT(imports, testing::Not(testing::HasSubstr("QuorvinClient::ChannelAvailable")));
  EXPECT_THAT(imports, testing::Not(testing::HasSubstr("QuorvinClient::UpdateChannelBusy")));
}

}  // namespace
