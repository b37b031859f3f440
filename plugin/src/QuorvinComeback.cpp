// A unit the checks let go of is chosen again once it answers: a unit rebooted during a
// session needs nothing from the person.
#include <cstring>
#include <memory>

#include "PelorinPatches.h"
#include "Quorvin.h"
#include "QuorvinServerList.h"

void Quorvin::letUnitGo() {
  auto lock = lockState();
  if (working_.unitIndex == kUnitIndexManual && working_.manualAddressValid) {
    awayUnit_ = AwayUnit::kGivenAddress;
    awayAddress_ = working_.manualAddress;
  } else if (working_.unitIndex >= 0 && working_.unitNameValid) {
    awayUnit_ = AwayUnit::kListedName;
  } else {
    awayUnit_ = AwayUnit::kNone;
  }
  ++absences_;
  // The count was this unit's: the next unit chosen, this one again by the list
  // included, gets its own five checks.
  unitFailures_ = 0;
  changeUnit(kUnitIndexNone);
}

std::uint32_t Quorvin::awayUnitAddress() const {
  if (awayUnit_ == AwayUnit::kGivenAddress) return awayAddress_;
  if (awayUnit_ != AwayUnit::kListedName) return 0;
  // Only where it was: whoever else announces its name meanwhile is not asked.
  const int index = findNamedUnit();
  return index < 0 ? 0 : QuorvinServerList::GetServerIP(static_cast<std::int16_t>(index));
}

int Quorvin::findNamedUnit() const {
  const std::uint32_t count = QuorvinServerList::GetNumberOfServers();
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto listIndex = static_cast<std::int16_t>(i);
    if (!QuorvinServerList::Resolved(listIndex)) continue;
    char name[kUnitNameBytes] = {};
    QuorvinServerList::GetServerName(listIndex, name, static_cast<std::int16_t>(sizeof name));
    if (std::strncmp(name, working_.unitName, kUnitNameBytes) != 0) continue;
    if (namedUnitAddress_ == 0 || QuorvinServerList::GetServerIP(listIndex) == namedUnitAddress_)
      return static_cast<int>(i);
  }
  return -1;
}

std::uint32_t Quorvin::namesakeAddress(std::int16_t listIndex) {
  auto lock = lockState();
  if (namedUnitAddress_ == 0 || working_.unitName[0] == 0 || !QuorvinServerList::Resolved(listIndex)) return 0;
  char name[kUnitNameBytes] = {};
  QuorvinServerList::GetServerName(listIndex, name, static_cast<std::int16_t>(sizeof name));
  if (std::strncmp(name, working_.unitName, kUnitNameBytes) != 0) return 0;
  const std::uint32_t address = QuorvinServerList::GetServerIP(listIndex);
  return address == namedUnitAddress_ ? 0 : address;
}

void Quorvin::startAwayCheck() {
  const std::uint32_t unit = awayUnitAddress();
  if (unit == 0) return;
  auto answered = std::make_shared<bool>(false);
  ++unitChecksRunning_;
  postExchange(
      [unit, answered] {
        // The check asks only units the patch cache holds, and a change of the unit list
        // drops an address it does not list: such a unit is read again.
        std::uint8_t msb = 0, lsb = 0, program = 0;
        if (!PelorinPatches::GetMulti(unit, &msb, &lsb, &program)) PelorinPatches::UpdatePatches(unit);
        *answered = PelorinPatches::CheckServer(unit);
      },
      [this, absence = absences_, answered] { finishAwayCheck(absence, *answered); });
}

void Quorvin::finishAwayCheck(std::uint64_t absence, bool answered) {
  --unitChecksRunning_;
  // Meanwhile a unit may have been chosen, or another let go of.
  if (!answered || absence != absences_ || awayUnit_ == AwayUnit::kNone || getUnitAddress() != 0) return;
  bringBackAwayUnit();
}

void Quorvin::bringBackAwayUnit() {
  const std::uint32_t oldAddress = working_.unitAddress;
  const std::uint8_t oldValid = working_.unitAddressValid;
  bool found = false;
  if (awayUnit_ == AwayUnit::kGivenAddress) {
    // The address the person gives now, if it is still the one that went away.
    if (!working_.manualAddressValid || working_.manualAddress != awayAddress_) {
      forgetAwayUnit();
      return;
    }
    working_.unitNameValid = 0;
    working_.unitAddressValid = 1;
    working_.unitAddress = awayAddress_;
    working_.unitIndex = kUnitIndexManual;
    found = true;
  }
  resetDropoutState();
  setErrorFlags(false, false);
  lastUnitCheck_ = idleClockSeconds();
  // The unit forgot its setup in a restart: the stored multi and single go to it again.
  if (found) {
    settleResolvedUnit(true, oldAddress, oldValid);
  } else {
    resolveUnit();
  }
}
