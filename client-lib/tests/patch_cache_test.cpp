// The patch cache and the PelorinPatches exports against the simulated unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PatchCache.h"
#include "PelorinPatches.h"
#include "QuorvinXMLRPC.h"
#include "support/PatchTestUnit.h"

using namespace std::chrono_literals;
using simunit::PatchReply;
using simunit::PatchSelection;

namespace {

// Every test starts from this patch set: two multi banks (MSB 0) and three single banks (MSB 1),
// one of them empty. Expected counts, indexes and names throughout the tests come from here, so a
// changed bank means changed expectations.
simunit::PatchServiceConfig TwoMultiAndThreeSingleBanks() {
  simunit::PatchServiceConfig config;
  config.banks = {
      {"Multis A", 0, 0, {{"Grand", 0}, {"Pad", 5}}},
      {"Multis B", 0, 1, {{"Brass", 127}}},
      {"Singles A", 1, 0, {{"Bass", 7}}},
      {"Singles B", 1, 1, {}},
      {"Singles C", 1, 2, {{"Choir", 3}}},
  };
  // The selections name filled slots: multi 0:0:5 is "Pad", channel 2 plays "Bass" and channel 15
  // "Choir". The other channels are given no single.
  config.multi = {0, 0, 5};
  config.singles[2] = {1, 0, 7};
  config.singles[15] = {1, 2, 3};
  return config;
}

// The bytes start at zero, so the 255s of kNone can only come from the getter having written them.
// Its return value is dropped here.
std::vector<int> Multi(std::uint32_t unit) {
  std::uint8_t msb = 0, lsb = 0, program = 0;
  PelorinPatches::GetMulti(unit, &msb, &lsb, &program);
  return {msb, lsb, program};
}

std::vector<int> Single(std::uint32_t unit, int channel) {
  std::uint8_t msb = 0, lsb = 0, program = 0;
  PelorinPatches::GetSingle(unit, channel, &msb, &lsb, &program);
  return {msb, lsb, program};
}

// Gives {result, loaded}: the first is 0 when the unit cannot be asked, the second is 1 only once
// the selection is confirmed. The flag starts as true, so a check that forgot to write it would
// show up as a 1 where 0 is expected.
std::vector<int> Loaded(bool (*check)(bool*, std::uint32_t), std::uint32_t unit) {
  bool loaded = true;
  const bool result = check(&loaded, unit);
  return {result, loaded};
}

// The same pair for one channel's single, with the flag again starting as true.
std::vector<int> SingleLoaded(std::uint32_t unit, int channel) {
  bool loaded = true;
  const bool result = PelorinPatches::CheckSingleLoaded(&loaded, unit, channel);
  return {result, loaded};
}

// What the getters write for an unknown unit, a selection that was never read or a channel out of
// range.
const std::vector<int> kNone{255, 255, 255};

// Waits, up to a deadline, until the unit's state satisfies done.
template <class Done>
bool UnitReports(Done done) {
  // The condition is tested before the clock, so a state already reached returns at once. With the
  // 800 ms apply delay the tests use, the loop ends after about 40 polls, far inside the 5 s.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The patch cache and the exchange limits are shared by the whole process, so each test has to
// start by resetting both. The unit is started but not yet cached: a test loads it itself, through
// UpdatePatches or RefreshPatchCaches.
class PatchCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Undoes the short read timeout that another test may have set.
    QuorvinXMLRPC::SetLimits({});
    // An empty list drops every entry a previous test left behind.
    RefreshPatchCaches({});
    unit_ = StartPatchUnit(TwoMultiAndThreeSingleBanks());
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a null
    // unit_.
    ASSERT_TRUE(unit_);
    address_ = unit_->AddressValue();
  }
  simunit::PatchService& Patches() { return unit_->Patches(); }
  // Counts every request the unit received, pings included. Tests compare it before and after a
  // call to prove that the call stayed off the network.
  std::size_t Calls() const { return unit_->Patches().Requests().size(); }

  std::unique_ptr<simunit::SimUnit> unit_;
  std::uint32_t address_ = 0;
};

TEST_F(PatchCacheTest, UpdateLoadsBanksAndSelections) {
  PelorinPatches::UpdatePatches(address_);
  // A full update makes 18 calls besides the pings: one for the banks, one for the multi and 16
  // for the singles. With one ping for each of them that gives 36.
  EXPECT_EQ(Patches().Count("Quorvin::Ping"), 18u);
  EXPECT_EQ(Calls(), 36u);
  EXPECT_EQ(Patches().Count("Quorvin::GetSingle"), 16u);

  ASSERT_EQ(PelorinPatches::GetMultiBankCount(address_), 2);
  ASSERT_EQ(PelorinPatches::GetSingleBankCount(address_), 3);
  char name[32];
  std::uint8_t msb = 9, lsb = 9;
  // Banks are read by their index in the list, patches by their slot number: "Brass" is the only
  // patch of its bank yet sits at 127, and 126 is empty.
  ASSERT_TRUE(PelorinPatches::GetSingleBank(address_, 2, &msb, &lsb, name, sizeof name));
  EXPECT_STREQ(name, "Singles C");
  EXPECT_EQ(msb, 1);
  EXPECT_EQ(lsb, 2);
  ASSERT_TRUE(PelorinPatches::GetMultiPatch(address_, 1, 127, name, sizeof name));
  EXPECT_STREQ(name, "Brass");
  EXPECT_FALSE(PelorinPatches::GetMultiPatch(address_, 1, 126, name, sizeof name));
  EXPECT_EQ(Multi(address_), (std::vector<int>{0, 0, 5}));
  EXPECT_EQ(Single(address_, 2), (std::vector<int>{1, 0, 7}));
  EXPECT_EQ(Single(address_, 15), (std::vector<int>{1, 2, 3}));
  // A channel without a selection reads as 255s, but having been read it still counts as loaded,
  // as channel 9 shows below.
  EXPECT_EQ(Single(address_, 0), kNone);
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 1}));
  EXPECT_EQ(SingleLoaded(address_, 9), (std::vector<int>{1, 1}));
}

TEST_F(PatchCacheTest, UpdateStopsAtTheFirstFailure) {
  Patches().Script("Quorvin::GetMulti", PatchReply::Stall(0ms), 0);
  QuorvinXMLRPC::ExchangeLimits limits;
  // This is 0.2 s, after which the stalled GetMulti ends with the -101 expected in the log.
  limits.readTimeoutMicroseconds = 200'000;
  QuorvinXMLRPC::SetLimits(limits);
  const std::string log = LogOf([&] { PelorinPatches::UpdatePatches(address_); });
  EXPECT_NE(log.find("PelorinPatches::UpdatePatches["), std::string::npos) << log;
  EXPECT_NE(log.find("GetMulti failed (-101)"), std::string::npos) << log;
  // The order is banks, multi, singles, so a failed multi leaves the banks usable and no single
  // asked for.
  EXPECT_EQ(Patches().Count("Quorvin::GetSingle"), 0u);
  // The banks did load.
  EXPECT_EQ(PelorinPatches::GetMultiBankCount(address_), 2);
  EXPECT_EQ(Multi(address_), kNone);
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 0}));

  Patches().ClearScripts();
  // A single fault hits channel 0. The count of 1 below shows that the update does not go on to
  // the other 15 channels.
  Patches().Script("Quorvin::GetSingle", PatchReply::Fault(4), 1);
  const std::string second = LogOf([&] { PelorinPatches::UpdatePatches(address_); });
  EXPECT_NE(second.find("GetSingle failed (4)"), std::string::npos) << second;
  EXPECT_EQ(Patches().Count("Quorvin::GetSingle"), 1u);
  EXPECT_EQ(Multi(address_), (std::vector<int>{0, 0, 5}));
  EXPECT_EQ(SingleLoaded(address_, 0), (std::vector<int>{1, 0}));
}

TEST_F(PatchCacheTest, RefreshDropsGoneUnitsAndLoadsNewAndUnloadedOnes) {
  auto late = StartPatchUnit(TwoMultiAndThreeSingleBanks());
  ASSERT_TRUE(late);
  const std::uint32_t lateAddress = late->AddressValue();
  // The late unit's patch service is not up yet when it is first listed.
  late->Patches().Stop();
  // The late unit gets an entry even though it cannot be loaded, and that entry stays marked as
  // not loaded for the next refresh.
  RefreshPatchCaches({address_, lateAddress});
  EXPECT_EQ(PelorinPatches::GetMultiBankCount(address_), 2);
  EXPECT_EQ(PelorinPatches::GetMultiBankCount(lateAddress), 0);
  const std::size_t firstLoad = Calls();

  std::string why;
  ASSERT_TRUE(late->Patches().Start(lateAddress, &why)) << why;
  // The order of the list is reversed: entries are matched by address, not by position.
  RefreshPatchCaches({lateAddress, address_});
  // Only the entry that never loaded was loaded again.
  EXPECT_EQ(Calls(), firstLoad);
  EXPECT_EQ(PelorinPatches::GetMultiBankCount(lateAddress), 2);
  EXPECT_EQ(late->Patches().Count("Quorvin::GetMultisAndSingles"), 1u);

  // The list is the complete set of units, so leaving one out removes it. CheckServer then fails
  // although that unit is still running.
  RefreshPatchCaches({lateAddress});
  EXPECT_EQ(PelorinPatches::GetMultiBankCount(address_), 0);
  EXPECT_FALSE(PelorinPatches::CheckServer(address_));
  RefreshPatchCaches({});
  EXPECT_EQ(PelorinPatches::GetMultiBankCount(lateAddress), 0);
  EXPECT_EQ(Multi(lateAddress), kNone);
}

TEST_F(PatchCacheTest, MultiSelectionIsConfirmedOnceTheUnitReportsIt) {
  RefreshPatchCaches({address_});
  // The unit accepts a selection at once but reports it only 0.8 s later, which leaves time to
  // observe the unconfirmed state.
  Patches().SetApplyDelay(800ms);
  ASSERT_TRUE(PelorinPatches::SetMulti(address_, 0, 1, 127));
  const auto set = Patches().Requests().back();
  EXPECT_EQ(set.method, "Quorvin::SetMulti");
  EXPECT_EQ(set.arguments, (std::vector<int>{0, 1, 127}));
  // The cache shows the requested multi right away, before the unit reports it.
  EXPECT_EQ(Multi(address_), (std::vector<int>{0, 1, 127}));
  // Every selection is unconfirmed now; a single the unit already reports confirms at once.
  EXPECT_EQ(SingleLoaded(address_, 2), (std::vector<int>{1, 1}));

  // Still the old multi at the unit.
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 0}));
  ASSERT_TRUE(UnitReports([&] { return Patches().CurrentMulti() == PatchSelection{0, 1, 127}; }));
  // The multi brought other singles along.
  Patches().SetSingle(2, {1, 1, 0});
  const std::size_t singlesBefore = Patches().Count("Quorvin::GetSingle");
  // The check that sees the multi confirmed also reads all 16 singles again within the same call,
  // which is how channel 2 gets its new address.
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 1}));
  EXPECT_EQ(Patches().Count("Quorvin::GetSingle"), singlesBefore + 16);
  EXPECT_EQ(Single(address_, 2), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(SingleLoaded(address_, 2), (std::vector<int>{1, 1}));
  // Confirmed: no further network calls.
  const std::size_t calls = Calls();
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 1}));
  EXPECT_EQ(Calls(), calls);
}

TEST_F(PatchCacheTest, FailedSingleReadsAfterAMultiForgetTheRest) {
  RefreshPatchCaches({address_});
  ASSERT_TRUE(PelorinPatches::SetMulti(address_, 0, 0, 0));
  // Channels 0-4 read (after a short pause each), channel 5 fails.
  for (int i = 0; i < 5; ++i) Patches().Script("Quorvin::GetSingle", PatchReply::Stall(1ms), 1);
  // Scripted replies are used up in order: five short pauses for channels 0 to 4, then this fault
  // for channel 5.
  Patches().Script("Quorvin::GetSingle", PatchReply::Fault(9), 1);
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 1}));
  EXPECT_EQ(SingleLoaded(address_, 0), (std::vector<int>{1, 1}));
  EXPECT_EQ(SingleLoaded(address_, 4), (std::vector<int>{1, 1}));
  EXPECT_EQ(SingleLoaded(address_, 5), (std::vector<int>{1, 0}));
  // Channels 6 to 15 were not read after the fault. The unit still has 1:2:3 on this channel, so a
  // new read would match; the 0 shows that the check does not retry a forgotten channel, unlike
  // one waiting for confirmation.
  EXPECT_EQ(SingleLoaded(address_, 15), (std::vector<int>{1, 0}));
  // They keep their cached address.
  EXPECT_EQ(Single(address_, 15), (std::vector<int>{1, 2, 3}));
}

TEST_F(PatchCacheTest, SingleSelectionAndAUnitThatStoppedAnswering) {
  RefreshPatchCaches({address_});
  Patches().SetApplyDelay(800ms);
  ASSERT_TRUE(PelorinPatches::SetSingle(address_, 7, 1, 0, 7));
  // The first 7 is the channel, the last one the program: the order is channel, MSB, LSB, program.
  EXPECT_EQ(Patches().Requests().back().arguments, (std::vector<int>{7, 1, 0, 7}));
  EXPECT_EQ(SingleLoaded(address_, 7), (std::vector<int>{1, 0}));
  // The multi is untouched by a single.
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 1}));
  ASSERT_TRUE(UnitReports([&] { return Patches().CurrentSingle(7) == PatchSelection{1, 0, 7}; }));
  EXPECT_EQ(SingleLoaded(address_, 7), (std::vector<int>{1, 1}));

  // The unit will not report this multi while the test runs.
  Patches().SetApplyDelay(60s);
  ASSERT_TRUE(PelorinPatches::SetMulti(address_, 0, 1, 127));
  Patches().Stop();
  // With the unit gone the check itself fails, and it clears the flag as well.
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{0, 0}));
  // Channel 7 was confirmed above, but SetMulti made every single unconfirmed again, so this check
  // needs the unit too.
  EXPECT_EQ(SingleLoaded(address_, 7), (std::vector<int>{0, 0}));
  EXPECT_FALSE(PelorinPatches::SetMulti(address_, 0, 0, 0));
  // Still unconfirmed once the unit is back.
  std::string why;
  ASSERT_TRUE(Patches().Start(address_, &why)) << why;
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 0}));
}

TEST_F(PatchCacheTest, ArgumentsOutOfRangeTouchNothing) {
  RefreshPatchCaches({address_});
  const std::size_t calls = Calls();
  char name[8];
  // The marker bytes show below that a refused call leaves the name buffer alone.
  std::memset(name, '#', sizeof name);
  std::uint8_t msb = 1, lsb = 1, program = 1;
  EXPECT_FALSE(PelorinPatches::GetMultiPatch(address_, 0, 128, name, sizeof name));
  EXPECT_FALSE(PelorinPatches::GetMultiPatch(address_, 0, -1, name, sizeof name));
  // Index 2 is one past the two multi banks, as index 3 below is one past the three single banks.
  EXPECT_FALSE(PelorinPatches::GetMultiPatch(address_, 2, 0, name, sizeof name));
  EXPECT_FALSE(PelorinPatches::GetSingleBank(address_, -1, &msb, &lsb, name, sizeof name));
  EXPECT_FALSE(PelorinPatches::GetSingleBank(address_, 3, &msb, &lsb, name, sizeof name));
  EXPECT_EQ(std::string(name, sizeof name), "########");
  // The values next to the valid 0-15 on either side, and one far beyond it.
  for (const int channel : {-1, 16, 1 << 30}) {
    SCOPED_TRACE(channel);
    EXPECT_FALSE(PelorinPatches::GetSingle(address_, channel, &msb, &lsb, &program));
    // Unlike the name buffer, these outputs are overwritten on refusal, with 255s in place of the
    // ones they held.
    EXPECT_EQ((std::vector<int>{msb, lsb, program}), kNone);
    EXPECT_FALSE(PelorinPatches::SetSingle(address_, channel, 1, 0, 7));
    EXPECT_EQ(SingleLoaded(address_, channel), (std::vector<int>{0, 0}));
  }
  // Refusal comes before any network traffic, so not even a ping was sent.
  EXPECT_EQ(Calls(), calls);
}

TEST_F(PatchCacheTest, NamesAreCutToTheBufferAndTerminated) {
  RefreshPatchCaches({address_});
  char name[8];
  std::memset(name, '#', sizeof name);
  std::uint8_t msb, lsb;
  // A size of 5 leaves room for four characters and the terminator. The call still succeeds, and
  // the three bytes past the size keep their marker.
  ASSERT_TRUE(PelorinPatches::GetMultiBank(address_, 1, &msb, &lsb, name, 5));
  // The length is given because the literal contains a NUL, at which the string would otherwise
  // end after "Mult".
  EXPECT_EQ(std::string(name, sizeof name), std::string("Mult\0###", 8));
  // With size 0 not even a terminator is written: the 'M' of the previous call is still there.
  ASSERT_TRUE(PelorinPatches::GetMultiBank(address_, 1, &msb, &lsb, name, 0));
  EXPECT_EQ(name[0], 'M');
}

// The banks as the plug-in reads them, multis first: "msb:lsb:name", then " slot=name"
// for every filled slot.
std::vector<std::string> CachedBanks(std::uint32_t unit) {
  std::vector<std::string> banks;
  // The parameters are generic so that one body serves both the multi and the single exports.
  const auto read = [&](int count, auto getBank, auto getPatch) {
    for (int index = 0; index < count; ++index) {
      // Larger than the longest name the cache keeps, so any cut seen in the result was made by
      // the cache and not by this buffer.
      char name[4096];
      std::uint8_t msb = 0, lsb = 0;
      if (!getBank(unit, index, &msb, &lsb, name, sizeof name)) continue;
      // The bank's name is copied into the string here, before the patch loop reuses the buffer.
      std::string bank = std::to_string(msb) + ':' + std::to_string(lsb) + ':' + name;
      for (int slot = 0; slot < 128; ++slot)
        if (getPatch(unit, index, slot, name, sizeof name)) bank += ' ' + std::to_string(slot) + '=' + name;
      banks.push_back(bank);
    }
  };
  read(PelorinPatches::GetMultiBankCount(unit), PelorinPatches::GetMultiBank, PelorinPatches::GetMultiPatch);
  read(PelorinPatches::GetSingleBankCount(unit), PelorinPatches::GetSingleBank, PelorinPatches::GetSinglePatch);
  return banks;
}

// Searching on from at + 1 would also count overlapping matches, "aa" twice in "aaa"; the log
// texts looked for here cannot overlap themselves.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every address of MSB 0-1 and LSB 0-127 `rounds` times over, each round in a shuffled
// LSB order, named after its round; and what the cache keeps of them: round 0, in order.
std::pair<std::vector<simunit::SimBank>, std::vector<std::string>> Flood(int rounds) {
  std::vector<simunit::SimBank> sent;
  std::vector<std::string> kept;
  for (int round = 0; round < rounds; ++round)
    for (int msb = 0; msb < 2; ++msb)
      for (int step = 0; step < 128; ++step) {
        // 37 is odd and so shares no factor with 128, which makes the 128 steps hit every LSB
        // exactly once. Round 0 goes 0, 37, 74, 111, 20 and so on; round 1 starts at 1, 38.
        const int lsb = (step * 37 + round) % 128;
        // The one patch sits in the slot numbered like the LSB, so a bank stored under a wrong
        // address would also show the wrong slot.
        sent.push_back({"round " + std::to_string(round), msb, lsb, {{"p", lsb}}});
        if (round == 0)
          kept.push_back(std::to_string(msb) + ':' + std::to_string(lsb) + ":round 0 " + std::to_string(lsb) + "=p");
      }
  return {sent, kept};
}

TEST_F(PatchCacheTest, OnlyAddressableFirstSeenBanksAreKept) {
  // Eight rounds of 256 addresses are 2048 banks, of which 256 are kept and 1792 count as
  // duplicates.
  const auto [flood, floodKept] = Flood(8);
  const std::string longName(5000, 'n');
  // A cached name holds at most 1023 characters, 1024 bytes with its terminator.
  const std::string cutName(1023, 'n');
  struct Case {
    const char* what;
    std::vector<simunit::SimBank> banks;
    std::vector<std::string> cached;
    std::size_t badBanks;    // "Parsing error -102 - ignoring bank" lines
    std::size_t duplicates;  // the count the duplicates line gives; no line for 0
  };
  // Expected lists have multis first, each kind in the order sent. In the second case 300 cut to a
  // byte would be 44, so an M300 narrowed before its range check would take the place of M44. In
  // the third, "Second", "Third" and "Again" are the three duplicates; a bank with the same LSB
  // but another MSB is not one.
  const std::vector<Case> cases = {
      {"a well-behaved unit",
       TwoMultiAndThreeSingleBanks().banks,
       {"0:0:Multis A 0=Grand 5=Pad", "0:1:Multis B 127=Brass", "1:0:Singles A 7=Bass", "1:1:Singles B",
        "1:2:Singles C 3=Choir"},
       0,
       0},
      {"addresses outside MSB 0-1 and LSB 0-127",
       {{"M128", 0, 128, {}},
        {"S-1", 1, -1, {}},
        {"M300", 0, 300, {}},
        {"S255", 1, 255, {}},
        {"Top", 0, 127, {{"x", 1}}},
        {"MSB2", 2, 0, {}},
        {"MSB-1", -1, 0, {}},
        {"Low", 1, 0, {}},
        {"M44", 0, 44, {}}},
       {"0:127:Top 1=x", "0:44:M44", "1:0:Low"},
       6,
       0},
      {"duplicates: the first of an address stays",
       {{"First", 0, 3, {{"a", 0}}},
        {"Single", 1, 3, {}},
        {"Second", 0, 3, {{"b", 1}}},
        {"Two", 0, 2, {}},
        {"Again", 1, 3, {{"c", 2}}},
        {"Third", 0, 3, {}}},
       {"0:3:First 0=a", "0:2:Two", "1:3:Single"},
       0,
       3},
      {"eight times every address", flood, floodKept, 0, flood.size() - floodKept.size()},
      {"names longer than a plug-in reads",
       {{longName, 0, 0, {{longName, 9}}}},
       {"0:0:" + cutName + " 9=" + cutName},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Patches().SetBanks(c.banks);
    // Each case loads into the same entry, so the comparison below also shows that nothing of the
    // previous case's banks remains.
    const std::string log = LogOf([&] { PelorinPatches::UpdatePatches(address_); });
    EXPECT_EQ(CachedBanks(address_), c.cached);
    EXPECT_EQ(Occurrences(log, "Parsing error -102 - ignoring bank"), c.badBanks) << log;
    const std::string duplicates = std::to_string(c.duplicates) + " duplicate banks ignored";
    // Duplicates are summed up in one line however many there are, while each bad bank gets a line
    // of its own.
    EXPECT_EQ(Occurrences(log, " duplicate banks ignored"), c.duplicates ? 1u : 0u) << log;
    if (c.duplicates) {
      EXPECT_NE(log.find(duplicates), std::string::npos) << log;
    }
  }
}

TEST_F(PatchCacheTest, UnknownUnits) {
  const std::uint32_t stranger = SilentAddress();
  EXPECT_EQ(Multi(stranger), kNone);
  EXPECT_EQ(Single(stranger, 3), kNone);
  EXPECT_EQ(PelorinPatches::GetMultiBankCount(stranger), 0);
  // Reading from an unknown unit must not create an entry for it.
  EXPECT_FALSE(PatchCache::Instance().Contains(stranger));
  // The unit itself answers, but is not cached.
  EXPECT_FALSE(PelorinPatches::CheckServer(address_));
  EXPECT_FALSE(PelorinPatches::SetMulti(address_, 0, 0, 0));
  // CheckServer and SetMulti were refused because there is no entry, without asking the unit.
  EXPECT_EQ(Calls(), 0u);
  // A check creates an empty entry, which the next refresh still loads.
  EXPECT_EQ(Loaded(PelorinPatches::CheckMultiLoaded, address_), (std::vector<int>{1, 0}));
  EXPECT_TRUE(PelorinPatches::CheckServer(address_));
  // An entry that exists but was never loaded is treated like a new one, so the banks arrive now.
  RefreshPatchCaches({address_});
  EXPECT_EQ(PelorinPatches::GetSingleBankCount(address_), 3);
}

}  // namespace
