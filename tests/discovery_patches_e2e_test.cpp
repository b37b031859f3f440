// Discovery with patches through a real Avahi daemon: only inside the test network
// namespace, whose private D-Bus scripts/test names in PELORIN_TEST_DBUS. Simulated
// units on pel1's pool addresses (10.213.0.10-29) are advertised; the process's
// streaming client resolves them, loads each one's patches into the cache, and sends
// selections to the right unit, whose answers the cache then follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PelorinPatches.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "QuorvinServerList.h"
#include "sim/SimUnit.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using simunit::PatchSelection;
using testsupport::WaitUntil;

// Resolving through the daemon takes about a second; this is the limit.
constexpr auto kDiscoveryDeadline = 30s;

// A registered plug-in instance that only counts how often it was told of a new list.
class ListWatchingInstance final : public QuorvinInstance {
 public:
  std::atomic<int> told{0};

  void serverListChanged() override { ++told; }
  void applyProgram(const ProgramRecord*) override {}
  void onIdleTimer() override {}
  const char* getUnitName() const override { return nullptr; }
  std::uint32_t getUnitAddress() const override { return 0; }
  std::uint32_t getNumUnits() const override { return 0; }
  int getConnectionState() const override { return 0; }
  int getRouting() const override { return 0; }
  void setRouting(int) override {}
  int getMidiTarget() const override { return 0; }
  void setMidiTarget(int) override {}
  bool getAudioEnabled() const override { return false; }
  void setAudioEnabled(bool) override {}
  int getUnitIndex() const override { return -1; }
  void selectUnit(int) override {}
  bool isSuspended() const override { return true; }
  bool getBufferSizeMismatch() const override { return false; }
  void setBufferSizeMismatch(bool) override {}
  bool getSampleRateMismatch() const override { return false; }
  void setSampleRateMismatch(bool) override {}
  void resolveUnit() override {}
  std::uint32_t getBufferCount() const override { return 0; }
  int getAudioChannel() const override { return 0; }
  int getBufferFrames() const override { return 0; }
  AudioPacket* getReceiveSlot(int) override { return nullptr; }
  std::uint32_t getLatency() const override { return 0; }
  void setLatency(std::uint32_t) override {}
  void setBufferLatency(std::uint32_t) override {}
  void resetDropoutState() override {}
  bool isChannelFree(int) const override { return true; }
  void updateChannelBusy() override {}
  void setReceiveBufferShortfall(std::uint32_t) override {}
  void setSendBufferShortfall(std::uint32_t) override {}
};

// The list index of the unit with that exact name; -1 when it is not listed.
int FindUnit(const std::string& name) {
  for (std::int16_t i = 0; static_cast<std::uint32_t>(i) < QuorvinServerList::GetNumberOfServers(); ++i) {
    char buffer[65] = {};
    QuorvinServerList::GetServerName(i, buffer, 64);
    if (name == buffer) return i;
  }
  return -1;
}

std::vector<int> CachedMulti(std::uint32_t unit) {
  std::uint8_t msb = 0, lsb = 0, program = 0;
  PelorinPatches::GetMulti(unit, &msb, &lsb, &program);
  return {msb, lsb, program};
}

std::vector<int> CachedSingle(std::uint32_t unit, int channel) {
  std::uint8_t msb = 0, lsb = 0, program = 0;
  PelorinPatches::GetSingle(unit, channel, &msb, &lsb, &program);
  return {msb, lsb, program};
}

std::vector<int> Values(const PatchSelection& selection) { return {selection.msb, selection.lsb, selection.program}; }

// Result and loaded flag of one check.
std::vector<int> MultiLoaded(std::uint32_t unit) {
  bool loaded = false;
  const bool result = PelorinPatches::CheckMultiLoaded(&loaded, unit);
  return {result, loaded};
}

std::vector<int> SingleLoaded(std::uint32_t unit, int channel) {
  bool loaded = false;
  const bool result = PelorinPatches::CheckSingleLoaded(&loaded, unit, channel);
  return {result, loaded};
}

// Bank names as the cache answers them, multis then singles.
std::vector<std::string> CachedBankNames(std::uint32_t unit) {
  std::vector<std::string> names;
  char name[64];
  std::uint8_t msb = 0, lsb = 0;
  for (int i = 0; i < PelorinPatches::GetMultiBankCount(unit); ++i) {
    if (PelorinPatches::GetMultiBank(unit, i, &msb, &lsb, name, sizeof name)) names.emplace_back(name);
  }
  for (int i = 0; i < PelorinPatches::GetSingleBankCount(unit); ++i) {
    if (PelorinPatches::GetSingleBank(unit, i, &msb, &lsb, name, sizeof name)) names.emplace_back(name);
  }
  return names;
}

// Two multi banks and three single banks, as a unit fresh from the factory.
simunit::PatchServiceConfig StudioPatches() {
  simunit::PatchServiceConfig config;
  config.banks = {
      {"Studio Multis", 0, 0, {{"Grand Stage", 0}, {"Strings Split", 1}}},
      {"Studio Multis 2", 0, 1, {{"Layered Pad", 64}}},
      {"Studio Keys", 1, 0, {{"Rhodes", 0}, {"Wurli", 1}}},
      {"Studio Bass", 1, 1, {{"Fretless", 5}}},
      {"Studio Drums", 1, 2, {{"Brush Kit", 127}}},
  };
  config.multi = {0, 1, 64};
  config.singles[0] = {1, 0, 1};
  config.singles[15] = {1, 2, 127};
  return config;
}

// Another unit with banks of its own.
simunit::PatchServiceConfig StagePatches() {
  simunit::PatchServiceConfig config;
  config.banks = {
      {"Stage Multis", 0, 0, {{"Organ Split", 3}}},
      {"Stage Leads", 1, 0, {{"Saw Lead", 10}, {"Square Lead", 11}}},
  };
  config.multi = {0, 0, 3};
  config.singles[15] = {1, 0, 11};
  return config;
}

class DiscoveryPatchesE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::UseRealDnssd().empty()) return;
    // The process's streaming client starts browsing with its first instance.
    QuorvinClient::AddInstance(&instance_);
    registered_ = true;
  }

  void TearDown() override {
    if (!registered_) return;
    QuorvinClient::RemoveInstance(&instance_);
    // The units go before the turn does, and only once the daemon has forgotten them:
    // a record it still held would resolve, in the next test, to an address that
    // test may use for a unit of its own.
    for (const auto& unit : units_) unit->Stop();
    for (const auto& unit : units_) {
      EXPECT_TRUE(WaitUntil([&] { return FindUnit(unit->Name()) < 0; }, kDiscoveryDeadline))
          << "\"" << unit->Name() << "\" was never removed";
    }
    // As the plug-in does with its last instance; no unit is loaded after this.
    QuorvinServerList::StopRendezvous();
    units_.clear();
  }

  // An advertised unit named "<label> <pid>" on a pool address of pel1.
  simunit::SimUnit* StartUnit(const std::string& address, const std::string& label,
                              simunit::PatchServiceConfig patches) {
    simunit::UnitConfig config;
    config.address = address;
    config.name = label + " " + std::to_string(getpid());
    config.advertise = true;
    config.patches = std::move(patches);
    auto unit = std::make_unique<simunit::SimUnit>(std::move(config));
    std::string why;
    if (!unit->Start(&why)) {
      ADD_FAILURE() << "cannot start a unit on " << address << " (scripts/test gives pel1 10.213.0.10-29): " << why;
      return nullptr;
    }
    units_.push_back(std::move(unit));
    return units_.back().get();
  }

  // Waits until the unit is listed and the last read of its load, channel 15's
  // single, is in the cache.
  void WaitLoaded(simunit::SimUnit& unit) {
    ASSERT_TRUE(WaitUntil([&] { return FindUnit(unit.Name()) >= 0; }, kDiscoveryDeadline))
        << "\"" << unit.Name() << "\" was never resolved";
    const std::vector<int> last = Values(unit.Patches().CurrentSingle(15));
    ASSERT_TRUE(WaitUntil([&] { return CachedSingle(unit.AddressValue(), 15) == last; }, kDiscoveryDeadline))
        << "the patches of \"" << unit.Name() << "\" were never loaded";
  }

  ListWatchingInstance instance_;
  bool registered_ = false;
  std::vector<std::unique_ptr<simunit::SimUnit>> units_;
};

// One full load: a Ping before each of GetMultisAndSingles, GetMulti and the 16 GetSingle.
void ExpectLoadedOnce(const simunit::SimUnit& unit) {
  const auto& patches = unit.Patches();
  EXPECT_EQ(patches.Count("Quorvin::Ping"), 18u) << unit.Name();
  EXPECT_EQ(patches.Count("Quorvin::GetMultisAndSingles"), 1u) << unit.Name();
  EXPECT_EQ(patches.Count("Quorvin::GetMulti"), 1u) << unit.Name();
  EXPECT_EQ(patches.Count("Quorvin::GetSingle"), 16u) << unit.Name();
  EXPECT_EQ(patches.Requests().size(), 36u) << unit.Name();
}

TEST_F(DiscoveryPatchesE2E, EachResolvedUnitLoadsItsOwnPatchesOnce) {
  const int toldBefore = instance_.told;
  simunit::SimUnit* studio = StartUnit("10.213.0.10", "Studio Rack", StudioPatches());
  ASSERT_TRUE(studio);
  const std::uint32_t studioAddress = studio->AddressValue();
  WaitLoaded(*studio);
  ExpectLoadedOnce(*studio);
  EXPECT_TRUE(WaitUntil([&] { return instance_.told > toldBefore; }, 10s)) << "the instance was never told";

  EXPECT_EQ(CachedBankNames(studioAddress), (std::vector<std::string>{"Studio Multis", "Studio Multis 2", "Studio Keys",
                                                                      "Studio Bass", "Studio Drums"}));
  char name[64];
  ASSERT_TRUE(PelorinPatches::GetMultiPatch(studioAddress, 1, 64, name, sizeof name));
  EXPECT_STREQ(name, "Layered Pad");
  ASSERT_TRUE(PelorinPatches::GetSinglePatch(studioAddress, 2, 127, name, sizeof name));
  EXPECT_STREQ(name, "Brush Kit");
  EXPECT_EQ(CachedMulti(studioAddress), (std::vector<int>{0, 1, 64}));
  EXPECT_EQ(CachedSingle(studioAddress, 0), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(CachedSingle(studioAddress, 7), (std::vector<int>{255, 255, 255}));

  // A second unit with other banks gets an entry of its own; the first is not asked again.
  simunit::SimUnit* stage = StartUnit("10.213.0.11", "Stage Rack", StagePatches());
  ASSERT_TRUE(stage);
  const std::uint32_t stageAddress = stage->AddressValue();
  WaitLoaded(*stage);
  ExpectLoadedOnce(*stage);
  ExpectLoadedOnce(*studio);
  EXPECT_EQ(CachedBankNames(stageAddress), (std::vector<std::string>{"Stage Multis", "Stage Leads"}));
  ASSERT_TRUE(PelorinPatches::GetSinglePatch(stageAddress, 0, 11, name, sizeof name));
  EXPECT_STREQ(name, "Square Lead");
  EXPECT_FALSE(PelorinPatches::GetSinglePatch(stageAddress, 0, 5, name, sizeof name));
  EXPECT_EQ(CachedMulti(stageAddress), (std::vector<int>{0, 0, 3}));
  EXPECT_EQ(PelorinPatches::GetMultiBankCount(studioAddress), 2);
  EXPECT_EQ(CachedMulti(studioAddress), (std::vector<int>{0, 1, 64}));
  EXPECT_EQ(QuorvinServerList::GetServerIP(static_cast<std::int16_t>(FindUnit(studio->Name()))), studioAddress);
  EXPECT_EQ(QuorvinServerList::GetServerIP(static_cast<std::int16_t>(FindUnit(stage->Name()))), stageAddress);

  // A unit that leaves the list leaves the cache; the other keeps its entry as it was.
  const std::string studioName = studio->Name();
  studio->Stop();
  ASSERT_TRUE(WaitUntil([&] { return FindUnit(studioName) < 0; }, kDiscoveryDeadline)) << "never removed";
  EXPECT_TRUE(WaitUntil([&] { return PelorinPatches::GetMultiBankCount(studioAddress) == 0; }, 10s));
  EXPECT_EQ(CachedMulti(studioAddress), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(CachedBankNames(stageAddress), (std::vector<std::string>{"Stage Multis", "Stage Leads"}));
  ExpectLoadedOnce(*stage);
}

TEST_F(DiscoveryPatchesE2E, SelectionsReachTheirUnitAndAreConfirmedAfterItsApplyDelay) {
  constexpr auto kApplyDelay = 1500ms;
  simunit::PatchServiceConfig studioPatches = StudioPatches();
  studioPatches.applyDelay = kApplyDelay;
  simunit::PatchServiceConfig stagePatches = StagePatches();
  stagePatches.applyDelay = kApplyDelay;
  simunit::SimUnit* studio = StartUnit("10.213.0.12", "Studio Rack", std::move(studioPatches));
  simunit::SimUnit* stage = StartUnit("10.213.0.13", "Stage Rack", std::move(stagePatches));
  ASSERT_TRUE(studio && stage);
  WaitLoaded(*studio);
  WaitLoaded(*stage);
  const std::uint32_t studioAddress = studio->AddressValue();
  const std::uint32_t stageAddress = stage->AddressValue();
  auto& studioUnit = studio->Patches();
  auto& stageUnit = stage->Patches();

  // A multi goes to its unit only and is held unconfirmed until the unit reports it.
  auto sentAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(PelorinPatches::SetMulti(studioAddress, 0, 0, 1));
  ASSERT_EQ(studioUnit.Count("Quorvin::SetMulti"), 1u);
  EXPECT_EQ(studioUnit.Requests().back().arguments, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(stageUnit.Count("Quorvin::SetMulti"), 0u);
  EXPECT_EQ(CachedMulti(studioAddress), (std::vector<int>{0, 0, 1}));
  // The unit's panel changes a single meanwhile; the confirmation brings it along.
  studioUnit.SetSingle(4, {1, 1, 5});
  const std::vector<int> firstCheck = MultiLoaded(studioAddress);
  // Only a check that ended before the delay ran out is sure to see the old multi.
  if (std::chrono::steady_clock::now() - sentAt < kApplyDelay) {
    EXPECT_EQ(firstCheck, (std::vector<int>{1, 0}));
  }
  ASSERT_TRUE(WaitUntil(
      [&] {
        return MultiLoaded(studioAddress) == std::vector<int>{1, 1};
      },
      kDiscoveryDeadline, 50ms))
      << "the multi was never confirmed";
  EXPECT_GE(std::chrono::steady_clock::now() - sentAt, kApplyDelay);
  EXPECT_EQ(Values(studioUnit.CurrentMulti()), (std::vector<int>{0, 0, 1}));
  // The confirmation re-read the 16 singles once, after the 16 of the load.
  EXPECT_EQ(studioUnit.Count("Quorvin::GetSingle"), 32u);
  EXPECT_EQ(CachedSingle(studioAddress, 4), (std::vector<int>{1, 1, 5}));
  EXPECT_EQ(CachedSingle(studioAddress, 15), (std::vector<int>{1, 2, 127}));
  const std::size_t studioCalls = studioUnit.Requests().size();
  EXPECT_EQ(SingleLoaded(studioAddress, 4), (std::vector<int>{1, 1}));
  EXPECT_EQ(MultiLoaded(studioAddress), (std::vector<int>{1, 1}));
  EXPECT_EQ(studioUnit.Requests().size(), studioCalls) << "a confirmed selection is not asked for again";

  // A single goes to the other unit only.
  sentAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(PelorinPatches::SetSingle(stageAddress, 3, 1, 0, 10));
  ASSERT_EQ(stageUnit.Count("Quorvin::SetSingle"), 1u);
  EXPECT_EQ(stageUnit.Requests().back().arguments, (std::vector<int>{3, 1, 0, 10}));
  EXPECT_EQ(studioUnit.Count("Quorvin::SetSingle"), 0u);
  EXPECT_EQ(CachedSingle(stageAddress, 3), (std::vector<int>{1, 0, 10}));
  EXPECT_EQ(CachedSingle(studioAddress, 3), (std::vector<int>{255, 255, 255}));
  const std::vector<int> firstSingleCheck = SingleLoaded(stageAddress, 3);
  if (std::chrono::steady_clock::now() - sentAt < kApplyDelay) {
    EXPECT_EQ(firstSingleCheck, (std::vector<int>{1, 0}));
  }
  ASSERT_TRUE(WaitUntil(
      [&] {
        return SingleLoaded(stageAddress, 3) == std::vector<int>{1, 1};
      },
      kDiscoveryDeadline, 50ms))
      << "the single was never confirmed";
  EXPECT_GE(std::chrono::steady_clock::now() - sentAt, kApplyDelay);
  EXPECT_EQ(Values(stageUnit.CurrentSingle(3)), (std::vector<int>{1, 0, 10}));
  // A single leaves the multi and the other channels as they were.
  EXPECT_EQ(MultiLoaded(stageAddress), (std::vector<int>{1, 1}));
  EXPECT_EQ(CachedMulti(stageAddress), (std::vector<int>{0, 0, 3}));
  EXPECT_EQ(stageUnit.Count("Quorvin::GetMulti"), 1u);
  EXPECT_EQ(CachedMulti(studioAddress), (std::vector<int>{0, 0, 1}));
}

}  // namespace
