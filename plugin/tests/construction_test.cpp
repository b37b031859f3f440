// Host recognition, the environment switches, the identity the host sees and the
// first unit of a new instance.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ProcessSwitches.h"
#include "QuorvinClient.h"
#include "QuorvinServerList.h"
#include "TestHost.h"
#include "test_support.h"
#include "win/dnssd.h"
#include "win/testing/dnssd.h"

namespace {

using quorvintest::Host;
using quorvintest::MakePlugin;

// One host name and what an instance built under it must choose. The time mode is compared as a
// bare number, so renumbering the modes in the plug-in means changing this table too.
struct ProductCase {
  const char* product;
  int timeMode;
  bool coalescing;
};

// GoogleTest finds this by argument-dependent lookup and prints the product name when a case
// fails; without it the parameter would show up as raw bytes.
void PrintTo(const ProductCase& c, std::ostream* out) { *out << '"' << c.product << '"'; }

class HostProductTest : public testing::TestWithParam<ProductCase> {};

TEST_P(HostProductTest, PicksTimeModeAndCoalescing) {
  // The name has to be in place before MakePlugin(), since the checks read what the new instance
  // settled on from it.
  Host().product = GetParam().product;
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->timeMode(), GetParam().timeMode);
  EXPECT_EQ(plugin->coalescing(), GetParam().coalescing);
}

// Near misses pin down how names are matched. "Live 11" gives mode 1 and "live" mode 2, but "LIVE"
// gives 0, so case matters there. For the coalescing host it does not: "rendaro2" and "RENDARO2"
// both match, while a trailing space or a missing "2" does not.
INSTANTIATE_TEST_SUITE_P(Table, HostProductTest,
                         testing::Values(ProductCase{"Live 11", 1, false}, ProductCase{"live", 2, false},
                                         ProductCase{"logic pro", 1, false}, ProductCase{"Logic", 0, false},
                                         ProductCase{"LIVE", 0, false}, ProductCase{"rendaro2", 0, true},
                                         ProductCase{"RENDARO2", 0, true}, ProductCase{"Rendaro2 ", 0, false},
                                         ProductCase{"Rendaro", 0, false}, ProductCase{"", 0, false}));

// One environment variable with its value, and the state of all three switches afterwards, so that
// a variable acting on the wrong switch shows up as well.
struct SwitchCase {
  const char* variable;
  const char* value;
  const char* product;
  bool processLock;
  bool coalescing;
  bool traceMidi;
};

// Prints the setting the way a shell would take it, followed by the host name, because the
// coalescing result depends on both.
void PrintTo(const SwitchCase& c, std::ostream* out) {
  *out << c.variable << "=\"" << c.value << "\" product " << c.product;
}

class SwitchTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, ReadsTheSwitchAsTheHostLoadsThePlugin) {
  const SwitchCase& c = GetParam();
  // Set before the instance is made, which is when the value has to take effect; the last argument
  // lets it replace a value inherited from the shell.
  setenv(c.variable, c.value, 1);
  Host().product = c.product;
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(Switches().processLock.load(), c.processLock);
  EXPECT_EQ(plugin->coalescing(), c.coalescing);
  EXPECT_EQ(Switches().traceMidi.load(), c.traceMidi);
  // The environment belongs to the whole process, so a variable left set would reach the instances
  // of later cases.
  unsetenv(c.variable);
}

// The variables don't read their values alike. "no" still disables the processing lock and only
// "0" is shown to leave it on, whereas tracing ignores "yes" and starts with "1". The coalescing
// rows name Rendaro2 because host "x" doesn't coalesce anyway, so the variable's effect would not
// show.
INSTANTIATE_TEST_SUITE_P(Table, SwitchTest,
                         testing::Values(SwitchCase{"QUORVIN_DISABLE_PROCESS_LOCK", "0", "x", true, false, false},
                                         SwitchCase{"QUORVIN_DISABLE_PROCESS_LOCK", "no", "x", false, false, false},
                                         SwitchCase{"QUORVIN_DISABLE_PROCESS_LOCK", "", "x", false, false, false},
                                         SwitchCase{"QUORVIN_NO_COALESCE_BUFFERS", "1", "Rendaro2", true, false, false},
                                         SwitchCase{"QUORVIN_NO_COALESCE_BUFFERS", "0", "Rendaro2", true, true, false},
                                         SwitchCase{"QUORVIN_TRACE_MIDI", "yes", "x", true, false, false},
                                         SwitchCase{"QUORVIN_TRACE_MIDI", "1", "x", true, false, true}));

TEST(ConstructionTest, WithoutUnitsTheInstanceWaitsToPickTheFirstOne) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->getConnectionState(), 0);
  EXPECT_EQ(plugin->getUnitIndex(), -2);
  EXPECT_EQ(plugin->workingRecord().autoSelect, 1);
  EXPECT_EQ(plugin->getRouting(), 20);
  EXPECT_NE(plugin->idleTimerId(), 0u);
  // The count covers the whole process, so this holds only while no instance from another test is
  // still alive.
  EXPECT_EQ(QuorvinClient::NumInstances(), 1u);
  // The initial delay is reported with the frame's block size until the host sets one.
  EXPECT_EQ(Host().Delays(), (std::vector<VstInt32>{8 * 1024}));
}

TEST(ConstructionTest, WithKnownUnitsTheInstanceTakesTheFirst) {
  const std::uint32_t address = quorvintest::Address("127.0.99.1");
  // The list is shared by the process; it must start empty for "Unit A" to land at index 0, which
  // the checks below expect.
  ASSERT_EQ(QuorvinServerList::GetNumberOfServers(), 0u);
  win::dnssd::script::Announce("Unit A", address);
  // The announcement may reach the list later, so the test waits for it; an instance made too
  // early would find no unit and keep waiting for one.
  ASSERT_TRUE(quorvintest::WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 1; }));
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->getUnitIndex(), 0);
  EXPECT_EQ(plugin->workingRecord().autoSelect, 0);
  EXPECT_STREQ(plugin->getUnitName(), "Unit A");
  EXPECT_EQ(plugin->getUnitAddress(), address);
  EXPECT_EQ(plugin->getConnectionState(), 4);
  EXPECT_EQ(plugin->getRouting(), 0);
}

// Asks for a string as a host does, through the dispatcher. The buffer starts zeroed, so an opcode
// that writes nothing yields an empty string instead of stray bytes.
std::string Text(AEffect* effect, VstInt32 opcode) {
  char text[256] = {};
  effect->dispatcher(effect, opcode, 0, 0, text, 0.0f);
  return text;
}

TEST(ConstructionTest, IdentityAsTheHostSeesIt) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  AEffect* effect = plugin->getAeffect();
  EXPECT_EQ(effect->uniqueID, CCONST('Q', 'V', 'F', 'X'));
  EXPECT_EQ(effect->numPrograms, 128);
  EXPECT_EQ(effect->numParams, 3);
  EXPECT_EQ(effect->numInputs, 2);
  EXPECT_EQ(effect->numOutputs, 2);
  // The synth bit is in the mask but not in the expected value, so it must be clear; flags outside
  // the mask are not checked.
  EXPECT_EQ(effect->flags & (effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth | effFlagsHasEditor),
            effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor);
  EXPECT_EQ(Text(effect, effGetEffectName), "Quorvin FX");
  EXPECT_EQ(Text(effect, effGetVendorString), "Oramel Research, Inc.");
  EXPECT_EQ(Text(effect, effGetProductString), "Quorvin VST Effect by Oramel Research");
  EXPECT_EQ(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f), 1000);

  for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "2in2out"}) {
    EXPECT_EQ(effect->dispatcher(effect, effCanDo, 0, 0, const_cast<char*>(yes), 0.0f), 1) << yes;
  }
  // In VST 2 a plug-in answers 1 for yes, -1 for no and 0 for don't know, so this expects a firm
  // refusal, not just a missing answer.
  EXPECT_EQ(effect->dispatcher(effect, effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent"), 0.0f), -1);

  VstPinProperties pin{};
  ASSERT_EQ(effect->dispatcher(effect, effGetInputProperties, 1, 0, &pin, 0.0f), 1);
  EXPECT_STREQ(pin.label, "Quorvin Effect Input");
  EXPECT_STREQ(pin.shortLabel, "Quorvin");
  EXPECT_EQ(pin.flags, 3);
  EXPECT_EQ(pin.arrangementType, 1);
  ASSERT_EQ(effect->dispatcher(effect, effGetOutputProperties, 0, 0, &pin, 0.0f), 1);
  EXPECT_STREQ(pin.label, "Quorvin Effect Output");
  // With two channels the valid pin indexes are 0 and 1; one past the end and a negative index
  // must both be refused with 0.
  EXPECT_EQ(effect->dispatcher(effect, effGetOutputProperties, 2, 0, &pin, 0.0f), 0);
  EXPECT_EQ(effect->dispatcher(effect, effGetInputProperties, -1, 0, &pin, 0.0f), 0);
  // Without an editor the wheel goes nowhere.
  EXPECT_EQ(effect->dispatcher(effect, effVendorSpecific, CCONST('s', 't', 'C', 'A'), CCONST('W', 'h', 'e', 'e'),
                               nullptr, 1.0f),
            0);
}

// The module is loaded by the host program in a process of its own: it must find the
// client library by soname next to itself.
TEST(ConstructionTest, TheModuleLoadsInTheTestbedHost) {
  // Standard error is merged into the listing, so a loader message appears in the failure text
  // below.
  const std::string command =
      testsupport::BinDir() + "/pelorin-vst-host " + testsupport::BinDir() + "/QuorvinFX.so --list --block 256 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string listing;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.append(buffer, n);
  // pclose() waits for the host and returns its exit status. The output is read to its end first,
  // as a child blocked on a full pipe would never exit.
  EXPECT_EQ(pclose(pipe), 0) << listing;
  // The four characters 'Q', 'V', 'F', 'X' packed into one integer: 0x51, 0x56, 0x46, 0x58.
  EXPECT_THAT(listing, testing::HasSubstr("id 0x51564658"));
  // 0x31 is the editor bit 0x01 plus replacing 0x10 plus program chunks 0x20.
  EXPECT_THAT(listing, testing::HasSubstr("3 parameters, 128 programs, flags 0x31"));
  EXPECT_THAT(listing, testing::HasSubstr("effect \"Quorvin FX\", vendor \"Oramel Research, Inc.\""));
  EXPECT_THAT(listing, testing::HasSubstr("parameter 0: \"Send Data to\" = Chan  1"));
  // Programs are indexed from 0 but named from 1, so the last of 128 has index 127.
  EXPECT_THAT(listing, testing::HasSubstr("program 127: \"Prog 128\""));
}

TEST(ConstructionTest, ResumeReportsTheDelayAndAsksForMidi) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  plugin->setBlockSize(256);
  plugin->resume();
  plugin->resume();
  EXPECT_FALSE(plugin->isSuspended());
  // The first report, 8 * 1024, dates from construction. The block size change and the two resumes
  // then account for three reports of 8 * 256 = 2048 frames, so the delay is sent again even when
  // it hasn't changed.
  EXPECT_EQ(Host().Delays(), (std::vector<VstInt32>{8 * 1024, 8 * 256, 8 * 256, 8 * 256}));
  // One request per resume: a second resume without a suspend in between still asks again.
  EXPECT_EQ(Host().Calls(audioMasterWantMidi).size(), 2u);
  plugin->suspend();
  EXPECT_TRUE(plugin->isSuspended());
}

}  // namespace
