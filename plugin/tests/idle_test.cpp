// The one-second idle work: unit checks, patch confirmation and unit-list changes,
// under the virtual clock in a host that pumps, and from the fallback thread in a
// host that never does.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <ostream>
#include <string>
#include <vector>

#include "CycleFrames.h"
#include "QuorvinClient.h"
#include "QuorvinServerList.h"
#include "TestHost.h"
#include "sim/SimUnit.h"
#include "testing/AllocateUnitAddress.h"
#include "testing/ExchangeWorkerProbe.h"
#include "testing/IdleSchedulerProbe.h"
#include "vst/PluginEntry.h"
#include "win/clock.h"
#include "win/dnssd.h"
#include "win/message.h"
#include "win/testing/clock.h"
#include "win/testing/dnssd.h"
#include "win/window.h"

namespace {

using quorvintest::kWait;
using quorvintest::WaitUntil;

std::int64_t Second() { return static_cast<std::int64_t>(win::GetTickCount64() / 1000); }

// The exchanges the plug-in started have run; their outcome is applied at its next tick.
void Settle() { ASSERT_TRUE(ExchangeWorkerProbe::WaitSettled(kWait)); }

// One second of virtual time, with the exchanges its tick started.
void PumpSecond() {
  win::PumpMessages(1000);
  Settle();
}

class IdleTest : public testing::Test {
 protected:
  // A unit found through discovery, its patches loaded into the cache.
  void StartListedUnit(simunit::UnitConfig config = {}) {
    // The client's discovery handler, which loads the patches, comes with the client.
    QuorvinClient::NumInstances();
    config.address = simunit::AllocateUnitAddress();
    config.name = "Unit A";
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
    ASSERT_EQ(QuorvinServerList::GetNumberOfServers(), 0u);
    win::dnssd::script::Announce("Unit A", unit_->AddressValue());
    // The client loads the new unit's patches before it reports the change.
    ASSERT_TRUE(WaitUntil([&] { return unit_->Patches().Count("Quorvin::GetSingle") >= 16; }));
  }

  // Pumps one second of virtual time at a time; the seconds at which count() grew.
  template <typename Count>
  std::vector<std::int64_t> PumpSeconds(int seconds, Count count) {
    std::vector<std::int64_t> grew;
    std::size_t last = count();
    for (int i = 0; i < seconds; ++i) {
      PumpSecond();
      const std::size_t now = count();
      if (now != last) grew.push_back(Second());
      last = now;
    }
    return grew;
  }

  std::unique_ptr<simunit::SimUnit> unit_;
};

TEST_F(IdleTest, UnitIsCheckedEveryElevenSecondsAcrossTheMillisecondWrap) {
  win::headless::UseVirtualClock(true);
  // Just below the wrap of the 32-bit millisecond tick.
  win::headless::SetVirtualTime((std::uint64_t{1} << 32) - 20000);
  StartListedUnit();
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->getUnitIndex(), 0);

  const auto pings = [&] { return unit_->Patches().Count("Quorvin::Ping"); };
  const std::vector<std::int64_t> checks = PumpSeconds(60, pings);
  ASSERT_GE(checks.size(), 4u);
  for (std::size_t i = 1; i < checks.size(); ++i) {
    EXPECT_GE(checks[i] - checks[i - 1], 11) << i;
    EXPECT_LE(checks[i] - checks[i - 1], 12) << i;
  }
  EXPECT_EQ(plugin->unitFailures(), 0);
}

TEST_F(IdleTest, UnitThatStopsAnsweringIsDroppedAfterMoreThanFiveChecks) {
  win::headless::UseVirtualClock(true);
  StartListedUnit();
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->getConnectionState(), 4);
  unit_->Patches().Stop();
  for (int i = 0; i < 60 && plugin->getUnitIndex() == 0; ++i) PumpSecond();
  EXPECT_EQ(plugin->getUnitIndex(), 0);
  EXPECT_EQ(plugin->unitFailures(), 5);
  for (int i = 0; i < 15 && plugin->getUnitIndex() == 0; ++i) PumpSecond();
  EXPECT_EQ(plugin->getUnitIndex(), -2);
  EXPECT_EQ(plugin->getConnectionState(), 1);
  EXPECT_EQ(plugin->getUnitAddress(), 0u);
}

TEST_F(IdleTest, DroppedUnitKeepsTheStoredPatchesAndGetsThemAgainWhenFound) {
  win::headless::UseVirtualClock(true);
  StartListedUnit();
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ProgramRecord record = MakeInitRecord(2, 1);
  std::snprintf(record.unitName, sizeof record.unitName, "%s", "Unit A");
  record.unitIndex = 0;
  record.multiMsb = 0;
  record.multiLsb = 2;
  record.multiProgram = 1;
  record.singleMsb = 1;
  record.singleLsb = 0;
  record.singleProgram = 4;
  ASSERT_EQ(plugin->setChunk(&record, 120, true), 120);
  ASSERT_EQ(plugin->getRouting(), 2);
  Settle();
  ASSERT_EQ(unit_->Patches().Count("Quorvin::SetMulti"), 1u);
  ASSERT_EQ(unit_->Patches().Count("Quorvin::SetSingle"), 1u);

  const auto expectStored = [&](const char* when) {
    const ProgramRecord& working = plugin->workingRecord();
    EXPECT_EQ(working.multiMsb, 0) << when;
    EXPECT_EQ(working.multiLsb, 2) << when;
    EXPECT_EQ(working.multiProgram, 1) << when;
    EXPECT_EQ(working.singleMsb, 1) << when;
    EXPECT_EQ(working.singleLsb, 0) << when;
    EXPECT_EQ(working.singleProgram, 4) << when;
  };
  unit_->Patches().Stop();
  for (int i = 0; i < 80 && plugin->getUnitIndex() == 0; ++i) PumpSecond();
  ASSERT_EQ(plugin->getUnitIndex(), -2);
  expectStored("after the drop");
  for (int i = 0; i < 5; ++i) PumpSecond();
  expectStored("while the unit is away");

  // The unit comes back as if from a restart that forgot its setup.
  unit_->Patches().SetMulti({});
  unit_->Patches().SetSingle(2, {});
  std::string why;
  ASSERT_TRUE(unit_->Patches().Start(unit_->AddressValue(), &why)) << why;
  plugin->serverListChanged();
  PumpSecond();
  ASSERT_EQ(plugin->getUnitIndex(), 0);
  EXPECT_EQ(unit_->Patches().Count("Quorvin::SetMulti"), 2u);
  EXPECT_EQ(unit_->Patches().Count("Quorvin::SetSingle"), 2u);
  EXPECT_EQ(unit_->Patches().CurrentMulti(), (simunit::PatchSelection{0, 2, 1}));
  EXPECT_EQ(unit_->Patches().CurrentSingle(2), (simunit::PatchSelection{1, 0, 4}));
  expectStored("after the return");
}

TEST_F(IdleTest, PatchConfirmationWaitsSeventeenSecondsAfterABankChoiceThenRunsEveryThree) {
  win::headless::UseVirtualClock(true);
  simunit::UnitConfig config;
  config.patches.banks = {{"Multis", 0, 2, {{"First", 0}, {"Second", 1}}}, {"Singles", 1, 0, {{"Lone", 0}}}};
  // The unit keeps reporting its old multi, so every confirmation asks it again.
  config.patches.applyDelay = std::chrono::hours(1);
  StartListedUnit(config);
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->getMultiBankCount(), 1);

  plugin->selectMultiBank(0);
  const std::int64_t chosen = Second();
  EXPECT_EQ(plugin->workingRecord().multiMsb, 0);
  EXPECT_EQ(plugin->workingRecord().multiLsb, 2);
  plugin->selectMultiPatch(1);
  Settle();
  EXPECT_EQ(unit_->Patches().Count("Quorvin::SetMulti"), 1u);

  const auto reads = [&] { return unit_->Patches().Count("Quorvin::GetMulti"); };
  const std::vector<std::int64_t> checks = PumpSeconds(30, reads);
  ASSERT_GE(checks.size(), 2u);
  EXPECT_GT(checks[0] - chosen, 17);
  EXPECT_LE(checks[0] - chosen, 19);
  for (std::size_t i = 1; i < checks.size(); ++i) EXPECT_EQ(checks[i] - checks[i - 1], 3) << i;

  // Choosing the bank already chosen holds nothing back.
  plugin->selectMultiBank(0);
  const std::vector<std::int64_t> later = PumpSeconds(4, reads);
  EXPECT_FALSE(later.empty());
}

TEST_F(IdleTest, LostUnitIsDeselectedAndTheFirstReturningOneIsPickedOnlyWithAutoSelect) {
  win::headless::UseVirtualClock(true);
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  const std::uint32_t address = quorvintest::Address("127.0.98.7");
  win::dnssd::script::Announce("Far", address);
  ASSERT_TRUE(WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 1; }));
  ASSERT_TRUE(WaitUntil([&] {
    PumpSecond();
    return plugin->getUnitIndex() == 0;
  }));
  EXPECT_EQ(plugin->getUnitAddress(), address);
  EXPECT_EQ(plugin->workingRecord().autoSelect, 0);

  win::dnssd::script::Withdraw("Far");
  ASSERT_TRUE(WaitUntil([&] {
    PumpSecond();
    return plugin->getUnitIndex() == -2;
  }));
  EXPECT_TRUE(plugin->autoSelectArmed());
  // autoSelect was used up: a unit that comes back is found by name only.
  win::dnssd::script::Announce("Other", quorvintest::Address("127.0.98.8"));
  ASSERT_TRUE(WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 1; }));
  for (int i = 0; i < 3; ++i) PumpSecond();
  EXPECT_EQ(plugin->getUnitIndex(), -2);
  win::dnssd::script::Announce("Far", address);
  ASSERT_TRUE(WaitUntil([&] {
    PumpSecond();
    return plugin->getUnitIndex() == 1;
  }));
  EXPECT_EQ(plugin->getUnitAddress(), address);
}

// A unit given by its address stays chosen when the last announced unit leaves the list.
TEST_F(IdleTest, AUnitGivenByAddressOutlivesTheListEmptying) {
  win::headless::UseVirtualClock(true);
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  win::dnssd::script::Announce("Far", quorvintest::Address("127.0.98.7"));
  ASSERT_TRUE(WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 1; }));
  ASSERT_TRUE(WaitUntil([&] {
    PumpSecond();
    return plugin->getUnitIndex() == 0;
  }));
  const std::uint32_t given = quorvintest::Address("127.0.98.9");
  plugin->setManualAddress(given);
  plugin->selectUnit(-1);
  ASSERT_EQ(plugin->getUnitAddress(), given);

  win::dnssd::script::Withdraw("Far");
  ASSERT_TRUE(WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 0; }));
  for (int i = 0; i < 3; ++i) PumpSecond();
  EXPECT_EQ(plugin->getUnitIndex(), -1);
  EXPECT_EQ(plugin->getUnitAddress(), given);
}

TEST_F(IdleTest, LoadedProgramFindsItsUnitByNameAndSendsItsPatchesAgain) {
  StartListedUnit();
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ProgramRecord record = MakeInitRecord(2, 1);
  std::snprintf(record.unitName, sizeof record.unitName, "%s", "Unit A");
  record.unitIndex = 5;
  record.multiMsb = 0;
  record.multiLsb = 2;
  record.multiProgram = 1;
  record.singleMsb = 1;
  record.singleLsb = 0;
  record.singleProgram = 0;
  ASSERT_EQ(plugin->setChunk(&record, 120, true), 120);
  EXPECT_EQ(plugin->getUnitIndex(), 0);
  EXPECT_EQ(plugin->getUnitAddress(), unit_->AddressValue());
  Settle();
  EXPECT_EQ(unit_->Patches().Count("Quorvin::SetMulti"), 1u);
  ASSERT_EQ(unit_->Patches().Count("Quorvin::SetSingle"), 1u);
  const auto requests = unit_->Patches().Requests();
  for (const auto& request : requests) {
    if (request.method == "Quorvin::SetSingle") {
      EXPECT_EQ(request.arguments, (std::vector<int>{2, 1, 0, 0}));
    }
  }

  // The same program again: stored, applied again, sent again.
  plugin->setProgram(0);
  Settle();
  EXPECT_EQ(unit_->Patches().Count("Quorvin::SetMulti"), 2u);

  // A name the list does not hold leaves the program without a unit.
  std::snprintf(record.unitName, sizeof record.unitName, "%s", "Unit B");
  ASSERT_EQ(plugin->setChunk(&record, 120, true), 120);
  EXPECT_EQ(plugin->getUnitIndex(), -2);
  EXPECT_EQ(plugin->getUnitAddress(), 0u);
}

// A unit the checks let go of (a reboot of more than a minute) is chosen again once it
// answers, with the patches it forgot sent to it again: a unit given by address is asked
// at every tick, a listed one at the address it had while the list shows its name there.
struct Comeback {
  const char* name;
  bool listed;
  enum How { kPatchServiceBack, kBackWhileTheListChanged } how;
};

std::ostream& operator<<(std::ostream& out, const Comeback& comeback) { return out << comeback.name; }

class UnitAwayTest : public IdleTest {
 protected:
  // A unit given by address, not listed.
  void StartGivenUnit() {
    QuorvinClient::NumInstances();
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }

  // A program on the unit with a multi and a single chosen.
  void LoadProgramOnTheUnit(Quorvin& plugin, bool listed) {
    ProgramRecord record = MakeInitRecord(2, 1);
    if (listed) {
      std::snprintf(record.unitName, sizeof record.unitName, "%s", "Unit A");
      record.unitIndex = 0;
    } else {
      record.unitIndex = kUnitIndexManual;
      record.unitAddress = unit_->AddressValue();
      record.unitAddressValid = 1;
      record.manualAddress = unit_->AddressValue();
      record.manualAddressValid = 1;
    }
    record.multiMsb = 0;
    record.multiLsb = 2;
    record.multiProgram = 1;
    ASSERT_EQ(plugin.setChunk(&record, 120, true), 120);
    ASSERT_EQ(plugin.getUnitAddress(), unit_->AddressValue());
  }

  // On the virtual clock, a plug-in playing a program on a unit listed as "Unit A" or
  // given by address, that has run a few seconds of checks; null on a failure.
  std::unique_ptr<Quorvin> PluginOnTheUnit(bool listed) {
    win::headless::UseVirtualClock(true);
    if (listed) {
      StartListedUnit();
    } else {
      StartGivenUnit();
    }
    if (HasFatalFailure()) return nullptr;
    auto plugin = quorvintest::MakePlugin();
    if (!plugin) return nullptr;
    LoadProgramOnTheUnit(*plugin, listed);
    if (HasFatalFailure()) return nullptr;
    // Patch checks now and then, so that a given address is in the patch cache.
    for (int i = 0; i < 4; ++i) PumpSecond();
    return plugin;
  }

  // Pumps whole seconds until `done` holds; the seconds it took, or -1 after `most`.
  static int SecondsUntil(int most, const std::function<bool()>& done) {
    for (int second = 0; second <= most; ++second) {
      if (done()) return second;
      PumpSecond();
    }
    return -1;
  }

  static void LetTheChecksDropIt(Quorvin& plugin) {
    ASSERT_GE(SecondsUntil(80, [&] { return plugin.getUnitIndex() == kUnitIndexNone; }), 0);
    EXPECT_EQ(plugin.getUnitAddress(), 0u);
  }
};

class ComebackTest : public UnitAwayTest, public testing::WithParamInterface<Comeback> {};

TEST_P(ComebackTest, UnitTheChecksLetGoOfIsChosenAgainWhenItAnswers) {
  const Comeback& comeback = GetParam();
  auto plugin = PluginOnTheUnit(comeback.listed);
  ASSERT_TRUE(plugin);
  const int index = plugin->getUnitIndex();

  unit_->Patches().Stop();
  LetTheChecksDropIt(*plugin);
  if (HasFatalFailure()) return;
  // Not chosen while it does not answer.
  for (int i = 0; i < 5; ++i) PumpSecond();
  EXPECT_EQ(plugin->getUnitIndex(), kUnitIndexNone);

  const simunit::SimUnit* back = unit_.get();
  std::string why;
  switch (comeback.how) {
    case Comeback::kBackWhileTheListChanged:
      // Another unit found meanwhile: the patch cache keeps only listed units.
      win::dnssd::script::Announce("Other", quorvintest::Address("127.0.98.9"));
      ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));
      PumpSecond();
      ASSERT_EQ(plugin->getUnitIndex(), kUnitIndexNone);
      [[fallthrough]];
    case Comeback::kPatchServiceBack:
      ASSERT_TRUE(unit_->Patches().Start(unit_->AddressValue(), &why)) << why;
      break;
  }
  const std::size_t multisSent = back->Patches().Count("Quorvin::SetMulti");
  EXPECT_GE(SecondsUntil(3, [&] { return plugin->getUnitAddress() == back->AddressValue(); }), 0) << "not chosen again";
  EXPECT_EQ(plugin->getUnitIndex(), index);
  EXPECT_EQ(plugin->getConnectionState(), 4);
  Settle();
  EXPECT_EQ(back->Patches().Count("Quorvin::SetMulti"), multisSent + 1);
  EXPECT_EQ(plugin->unitFailures(), 0);

  // Checked as any chosen unit again: let go of again when it goes again.
  back = nullptr;
  unit_->Patches().Stop();
  LetTheChecksDropIt(*plugin);
}

INSTANTIATE_TEST_SUITE_P(Units, ComebackTest,
                         testing::Values(Comeback{"GivenAddress", false, Comeback::kPatchServiceBack},
                                         Comeback{"GivenAddressWhileTheListChanged", false,
                                                  Comeback::kBackWhileTheListChanged},
                                         Comeback{"ListedName", true, Comeback::kPatchServiceBack}),
                         [](const testing::TestParamInfo<Comeback>& info) { return std::string(info.param.name); });

// While a listed unit is away, another announces its name at its own address: the namesake
// is not chosen by itself, and the unit menu names it with its address. Then either the
// unit is announced again where it was, and comes back by itself, or the person chooses the
// namesake.
struct Namesake {
  const char* name;
  bool personChoosesIt;
};

std::ostream& operator<<(std::ostream& out, const Namesake& row) { return out << row.name; }

class NamesakeTest : public UnitAwayTest, public testing::WithParamInterface<Namesake> {};

TEST_P(NamesakeTest, IsChosenOnlyByThePerson) {
  auto plugin = PluginOnTheUnit(true);
  ASSERT_TRUE(plugin);
  const int index = plugin->getUnitIndex();
  unit_->Patches().Stop();
  LetTheChecksDropIt(*plugin);
  if (HasFatalFailure()) return;

  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  simunit::SimUnit namesake(config);
  std::string why;
  ASSERT_TRUE(namesake.Start(&why)) << why;
  win::dnssd::script::Announce("Unit A", namesake.AddressValue());
  ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));
  for (int i = 0; i < 5; ++i) PumpSecond();
  EXPECT_EQ(plugin->getUnitIndex(), kUnitIndexNone);
  EXPECT_EQ(plugin->getUnitAddress(), 0u);
  EXPECT_EQ(namesake.Patches().Count("Quorvin::SetMulti"), 0u);
  EXPECT_EQ(plugin->namesakeAddress(static_cast<std::int16_t>(index)), namesake.AddressValue());

  const simunit::SimUnit* chosen = unit_.get();
  if (GetParam().personChoosesIt) {
    plugin->selectUnit(index);
    chosen = &namesake;
  } else {
    ASSERT_TRUE(unit_->Patches().Start(unit_->AddressValue(), &why)) << why;
    win::dnssd::script::Announce("Unit A", unit_->AddressValue());
    ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));
  }
  EXPECT_GE(SecondsUntil(3, [&] { return plugin->getUnitAddress() == chosen->AddressValue(); }), 0);
  EXPECT_EQ(plugin->getUnitIndex(), index);
  // Chosen, it is the unit: its entry reads as its name alone again.
  EXPECT_EQ(plugin->namesakeAddress(static_cast<std::int16_t>(index)), 0u);
}

INSTANTIATE_TEST_SUITE_P(Units, NamesakeTest,
                         testing::Values(Namesake{"TheUnitAnnouncedWhereItWas", false},
                                         Namesake{"ThePersonChoosesTheNamesake", true}),
                         [](const testing::TestParamInfo<Namesake>& info) { return std::string(info.param.name); });

// What the person chose while the unit was away, or instead of it, holds: the unit that
// comes back (answers again, and is listed again) is not chosen behind their back.
struct PersonsChoice {
  const char* name;
  bool listed;
  bool awayFirst;
  enum Choice { kNoUnit, kAnotherListedUnit, kAnotherAddress } choice;
};

std::ostream& operator<<(std::ostream& out, const PersonsChoice& choice) { return out << choice.name; }

class PersonsChoiceTest : public UnitAwayTest, public testing::WithParamInterface<PersonsChoice> {};

TEST_P(PersonsChoiceTest, HoldsWhenTheUnitComesBack) {
  const PersonsChoice& person = GetParam();
  auto plugin = PluginOnTheUnit(person.listed);
  ASSERT_TRUE(plugin);
  if (person.awayFirst) {
    unit_->Patches().Stop();
    LetTheChecksDropIt(*plugin);
    if (HasFatalFailure()) return;
  }

  const std::uint32_t other = quorvintest::Address("127.0.98.10");
  int index = kUnitIndexNone;
  std::uint32_t address = 0;
  switch (person.choice) {
    case PersonsChoice::kNoUnit:
      plugin->selectUnit(kUnitIndexNone);
      break;
    case PersonsChoice::kAnotherListedUnit:
      win::dnssd::script::Announce("Unit B", other);
      ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));
      PumpSecond();
      index = static_cast<int>(QuorvinServerList::GetNumberOfServers()) - 1;
      address = other;
      plugin->selectUnit(index);
      break;
    case PersonsChoice::kAnotherAddress:
      plugin->setManualAddress(other);
      plugin->selectUnit(kUnitIndexManual);
      index = kUnitIndexManual;
      address = other;
      break;
  }
  ASSERT_EQ(plugin->getUnitIndex(), index);

  std::string why;
  if (person.awayFirst) {
    ASSERT_TRUE(unit_->Patches().Start(unit_->AddressValue(), &why)) << why;
  }
  win::dnssd::script::Announce("Unit A", unit_->AddressValue());
  ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));
  for (int i = 0; i < 5; ++i) PumpSecond();
  EXPECT_EQ(plugin->getUnitIndex(), index);
  EXPECT_EQ(plugin->getUnitAddress(), address);
}

INSTANTIATE_TEST_SUITE_P(
    Units, PersonsChoiceTest,
    testing::Values(PersonsChoice{"ListedAwayThenNoUnit", true, true, PersonsChoice::kNoUnit},
                    PersonsChoice{"ListedAwayThenAnotherListedUnit", true, true, PersonsChoice::kAnotherListedUnit},
                    PersonsChoice{"ListedAwayThenAnotherAddress", true, true, PersonsChoice::kAnotherAddress},
                    PersonsChoice{"ListedPresentThenNoUnit", true, false, PersonsChoice::kNoUnit},
                    PersonsChoice{"GivenAwayThenNoUnit", false, true, PersonsChoice::kNoUnit},
                    PersonsChoice{"GivenAwayThenAnotherAddress", false, true, PersonsChoice::kAnotherAddress}),
    [](const testing::TestParamInfo<PersonsChoice>& info) { return std::string(info.param.name); });

// A unit that accepted the unit check's exchange and does not finish it: every call a
// host makes returns while the unit still holds the exchange, whether the host pumps
// (the tick runs inside its idle call) or never does (the module's own thread runs
// it); the check counts as failed once the unit vanishes.
struct SlowUnit {
  const char* name;
  simunit::PatchReply reply;
  bool hostPumps;
};

std::ostream& operator<<(std::ostream& out, const SlowUnit& unit) { return out << unit.name; }

class SlowUnitTest : public IdleTest, public testing::WithParamInterface<SlowUnit> {};

TEST_P(SlowUnitTest, EveryHostCallReturnsWhileTheUnitHoldsTheExchange) {
  win::headless::UseVirtualClock(true);
  StartListedUnit();
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->getUnitIndex(), 0);
  AEffect* effect = plugin->getAeffect();
  const auto dispatch = [effect](VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
  };
  dispatch(effSetBlockSize, 0, 64);
  dispatch(effMainsChanged, 0, 1);

  // The next tick checks the unit; the unit takes the request and holds it.
  const std::size_t pings = unit_->Patches().Count("Quorvin::Ping");
  unit_->Patches().Script("Quorvin::Ping", GetParam().reply);
  win::headless::AdvanceClock(11000);
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (GetParam().hostPumps) dispatch(effIdle);
        return unit_->Patches().Count("Quorvin::Ping") > pings;
      },
      std::chrono::seconds(30)));

  quorvintest::Block block(64, 0.25f);
  float* inputs[2] = {block.left.data(), block.right.data()};
  float* outputs[2] = {block.outLeft.data(), block.outRight.data()};
  effect->processReplacing(effect, inputs, outputs, 64);
  dispatch(effIdle);
  dispatch(effEditIdle);
  effect->setParameter(effect, 1, 0.9f);
  EXPECT_EQ(effect->getParameter(effect, 1), (3 + 0.5f) / 4);
  char text[256] = {};
  dispatch(effGetParamDisplay, 1, 0, text);
  EXPECT_STREQ(text, "FX C");
  dispatch(effGetProgramName, 0, 0, text);
  EXPECT_STREQ(text, "Prog 1");
  void* chunk = nullptr;
  const VstIntPtr size = dispatch(effGetChunk, 1, 0, &chunk);
  ASSERT_EQ(size, 120);
  std::vector<unsigned char> preset(static_cast<const unsigned char*>(chunk),
                                    static_cast<const unsigned char*>(chunk) + size);
  EXPECT_EQ(dispatch(effSetChunk, 1, size, preset.data()), size);
  dispatch(effSetProgram, 0, 0);
  EXPECT_EQ(plugin->getUnitIndex(), 0);

  // All of that while the unit still holds the check.
  EXPECT_GE(ExchangeWorkerProbe::InProgress(), 1u);
  EXPECT_EQ(plugin->unitFailures(), 0);

  unit_->Patches().Stop();
  Settle();
  dispatch(effIdle);
  EXPECT_EQ(plugin->unitFailures(), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, SlowUnitTest,
                         testing::Values(SlowUnit{"StallInAHostThatPumps", simunit::PatchReply::Stall(), true},
                                         SlowUnit{"StallInAHostThatNeverPumps", simunit::PatchReply::Stall(), false},
                                         SlowUnit{"DripInAHostThatPumps",
                                                  simunit::PatchReply::Drip("<?xml version=\"1.0\" ?><methodResponse/>",
                                                                            std::chrono::seconds(1)),
                                                  true},
                                         SlowUnit{"DripInAHostThatNeverPumps",
                                                  simunit::PatchReply::Drip("<?xml version=\"1.0\" ?><methodResponse/>",
                                                                            std::chrono::seconds(1)),
                                                  false}),
                         [](const testing::TestParamInfo<SlowUnit>& info) { return std::string(info.param.name); });

// An exchange reads the unit on the exchange thread and is applied later, at an idle
// call: a choice the user made in between wins over what it read.
TEST_F(IdleTest, ChoiceMadeWhileAnExchangeIsOutWinsOverWhatItRead) {
  win::headless::UseVirtualClock(true);
  simunit::UnitConfig config;
  config.patches.banks = {{"Multis A", 0, 2, {{"First", 0}}}, {"Multis B", 0, 3, {{"Other", 0}}}};
  config.patches.multi = {0, 2, 0};
  StartListedUnit(config);
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->workingRecord().multiLsb, 2);

  plugin->checkPatchesLoaded();
  Settle();
  plugin->selectMultiBank(1);
  plugin->runDeferredWork();
  EXPECT_EQ(plugin->workingRecord().multiMsb, 0);
  EXPECT_EQ(plugin->workingRecord().multiLsb, 3);
  EXPECT_EQ(plugin->workingRecord().multiProgram, 255);

  // A failed check of a unit the user has since let go counts against no unit.
  // (The tick's own steps start the check; only an idle call or the next tick applies it.)
  unit_->Patches().Stop();
  win::headless::AdvanceClock(11000);
  plugin->onIdleTimer();
  plugin->selectUnit(-2);
  Settle();
  plugin->runDeferredWork();
  EXPECT_EQ(plugin->unitFailures(), 0);
}

// Closing instances never waits for a unit, and an answer that comes after its
// instance has gone is dropped, not handed to the freed instance or to a newer one.
TEST_F(IdleTest, ClosingWhileTheUnitHoldsAnExchangeNeitherWaitsNorHearsTheAnswer) {
  win::headless::UseVirtualClock(true);
  StartListedUnit();
  auto first = quorvintest::MakePlugin();
  ASSERT_TRUE(first);
  const std::size_t pings = unit_->Patches().Count("Quorvin::Ping");
  unit_->Patches().Script("Quorvin::Ping", simunit::PatchReply::Stall());
  win::headless::AdvanceClock(11000);
  ASSERT_TRUE(WaitUntil(
      [&] {
        first->dispatcher(effIdle, 0, 0, nullptr, 0.0f);
        return unit_->Patches().Count("Quorvin::Ping") > pings;
      },
      std::chrono::seconds(30)));

  // The last instance closes while the unit holds its check; a new one comes while
  // the exchange thread is still in it.
  first.reset();
  EXPECT_GE(ExchangeWorkerProbe::InProgress(), 1u);
  auto second = quorvintest::MakePlugin();
  ASSERT_TRUE(second);
  unit_->Patches().Stop();
  Settle();
  // Under the sanitizer, an answer handed to the new instance would reach the freed one.
  second->runDeferredWork();

  // With every instance gone the thread ends; the next instance gets one again.
  second.reset();
  auto third = quorvintest::MakePlugin();
  ASSERT_TRUE(third);
  third->checkPatchesLoaded();
  Settle();
}

// A host window whose message closes the plug-in, handled inside the plug-in's own
// idle call: the close takes effect once that call has returned, never under it.
struct ClosingWindow {
  static constexpr win::UINT kClose = win::WM_APP + 1;
  static inline AEffect* effect = nullptr;
  static inline VstIntPtr closeAnswer = 0;
  static inline int instancesAfterClose = -1;

  static win::LRESULT Procedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message != kClose) return win::DefWindowProc(hwnd, message, wParam, lParam);
    closeAnswer = effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    instancesAfterClose = static_cast<int>(QuorvinClient::NumInstances());
    return 0;
  }
};

TEST(IdleReentryTest, HostWindowThatClosesThePluginDuringIdleClosesItAfterTheCall) {
  win::WNDCLASS windowClass{};
  windowClass.lpfnWndProc = &ClosingWindow::Procedure;
  windowClass.lpszClassName = "ClosingHostWindow";
  ASSERT_NE(win::RegisterClass(&windowClass), 0);
  win::HWND window =
      win::CreateWindowEx(0, "ClosingHostWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);

  for (const VstInt32 opcode : {effIdle, effEditIdle}) {
    SCOPED_TRACE(opcode);
    const std::uint32_t before = QuorvinClient::NumInstances();
    auto plugin = quorvintest::MakePlugin();
    ASSERT_TRUE(plugin);
    // The host owns the plug-in now: effClose deletes it.
    ClosingWindow::effect = plugin.release()->getAeffect();
    ClosingWindow::instancesAfterClose = -1;
    ASSERT_TRUE(win::PostMessage(window, ClosingWindow::kClose, 0, 0));
    ClosingWindow::effect->dispatcher(ClosingWindow::effect, opcode, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(ClosingWindow::closeAnswer, 1);
    EXPECT_EQ(ClosingWindow::instancesAfterClose, static_cast<int>(before + 1)) << "closed under the idle call";
    EXPECT_EQ(QuorvinClient::NumInstances(), before) << "not closed after it";
  }
  win::DestroyWindow(window);
}

TEST(IdleFallbackTest, HostThatNeverPumpsStillGetsTheUnitPicked) {
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->getUnitIndex(), -2);
  const std::uint32_t address = quorvintest::Address("127.0.97.3");
  win::dnssd::script::Announce("Quiet", address);
  // No pump on this thread: the module's own thread runs the overdue tick, and the
  // getters read what it published while it runs.
  ASSERT_TRUE(WaitUntil([&] { return plugin->getUnitIndex() == 0; }, kWait));
  EXPECT_EQ(plugin->getUnitAddress(), address);
  EXPECT_EQ(plugin->getConnectionState(), 4);
  char name[kUnitNameBytes];
  EXPECT_TRUE(plugin->readUnitName(name));
  EXPECT_STREQ(name, "Quiet");
}

// The editor's pop-up menus and its idle hold an instance's state lock and pump the
// queue, which runs the timer's tick there; meanwhile the fallback thread may be
// running overdue ticks. Neither may wait for the other.
TEST(IdleFallbackTest, TimerTickUnderAHeldStateLockNeverWaitsForTheFallbackThread) {
  auto held = quorvintest::MakePlugin();
  ASSERT_TRUE(held);

  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(doneMutex);
    if (doneChanged.wait_for(lock, 4 * kWait, [&] { return done; })) return;
    std::fprintf(stderr, "the GUI thread's tick and the fallback thread wait for each other\n");
    std::_Exit(1);
  });
  {
    auto state = held->lockState();
    // Once the instance is overdue, the fallback thread's tick of it waits for this lock.
    EXPECT_TRUE(WaitUntil([&] { return IdleSchedulerProbe::TickRunningElsewhere(held.get()); }, 2 * kWait));
    // Its timer is long due: the tick runs here, inside the pump.
    const auto before = held->lastIdleTick();
    EXPECT_TRUE(WaitUntil(
        [&] {
          win::PumpMessages(0);
          return held->lastIdleTick() != before;
        },
        kWait));
  }
  {
    std::lock_guard lock(doneMutex);
    done = true;
  }
  doneChanged.notify_all();
  watchdog.join();
}

// A host whose callback throws on every thread but the GUI thread.
std::thread::id g_guiThread;
std::atomic<bool> g_threwOffTheGuiThread{false};

VstIntPtr ThrowingOffTheGuiThread(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
  if (opcode == audioMasterIOChanged && std::this_thread::get_id() != g_guiThread) {
    g_threwOffTheGuiThread = true;
    throw std::runtime_error("the host refused the call");
  }
  return quorvintest::HostCallback(effect, opcode, index, value, ptr, opt);
}

TEST(IdleFallbackTest, ATickThatThrowsOnTheFallbackThreadIsLoggedAndTheThreadGoesOn) {
  g_guiThread = std::this_thread::get_id();
  auto plugin = std::make_unique<Quorvin>(&ThrowingOffTheGuiThread);
  ASSERT_FALSE(constructionFailed());
  plugin->setSampleRate(static_cast<float>(quorvintest::kSampleRate));
  plugin->setManualAddress(quorvintest::Address("127.0.97.4"));
  plugin->selectUnit(-1);
  plugin->setBlockSize(64);
  plugin->resume();
  // A host that shows it processes half of what it announced leaves the new delay for
  // the next tick to report (from the start of a block after the one in progress).
  for (int n = 0; n < CycleFrames::kCyclesToLearn + 2 * 64 / 32; ++n) {
    quorvintest::Block block(32);
    block.Process(*plugin, 32);
  }
  // No pump on this thread: the fallback thread's tick reports it, and the host throws.
  ASSERT_TRUE(WaitUntil([] { return g_threwOffTheGuiThread.load(); }, 2 * kWait));
  const auto failedTick = plugin->lastIdleTick();
  EXPECT_TRUE(WaitUntil([&] { return plugin->lastIdleTick() != failedTick; }, 2 * kWait));
}

}  // namespace
