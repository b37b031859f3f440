// Unit selection, routing, the MIDI target and the audio switch.
#include <cstring>

#include "Quorvin.h"
#include "QuorvinClient.h"
#include "QuorvinServerList.h"
#include "UnitAddressText.h"

namespace {

constexpr int kStateNoUnitKnown = 0;
constexpr int kStateNoUnitSelected = 1;
constexpr int kStateSecondUnitError = 2;
constexpr int kStateFirstUnitError = 3;
constexpr int kStateReady = 4;

// The order of the tests decides which state shows: with both error flags set the result is 3, the
// first error. A valid manual address passes the first test even when the list is empty, so such a
// unit can be ready without any announced one.
int ConnectionStateOf(const UnitStateValue& unit, bool unitsKnown) {
  if (!unitsKnown && !unit.manualAddressValid) return kStateNoUnitKnown;
  if (unit.unitIndex == kUnitIndexNone) return kStateNoUnitSelected;
  if (unit.unitErrorFirst) return kStateFirstUnitError;
  if (unit.unitErrorSecond) return kStateSecondUnitError;
  return kStateReady;
}

}  // namespace

bool Quorvin::unitsKnown() const { return QuorvinServerList::GetNumberOfServers() != 0; }

// Builds one complete value from the working record and publishes it, so the audio path reads
// settings without the state lock. Whatever changes the record, the error flags or the manual
// address must call this afterwards, or processing goes on with the old settings.
void Quorvin::publishSettings() {
  StreamSettingsValue value;
  value.unitAddress = working_.unitAddress;
  value.unitAddressValid = working_.unitAddressValid != 0;
  value.routing = working_.routing;
  value.midiTarget = working_.midiTarget;
  value.audioEnabled = working_.audioEnabled != 0;
  // Worked out from the record and flags as they are now, since unitState_ is published only
  // further down and still holds the previous change.
  value.ready = ConnectionStateOf(PublishedUnitState::valueOf(working_, unitErrorFirst_, unitErrorSecond_),
                                  unitsKnown()) == kStateReady;
  // A parameter set on another thread reaches the audio path before its side effects run.
  const unsigned pending = pendingParameters_.load();
  // Bit 0 stands for the routing, bit 1 for the MIDI target and bit 2 for the audio switch. The
  // waiting values override only what is published; the working record is left alone here.
  if (pending & 1u) value.routing = static_cast<std::uint8_t>(RoutingFromParameter(kBuild, pendingValues_[0]));
  if (pending & 2u) {
    int target = TargetFromParameter(kBuild, pendingValues_[1]);
    // The same floor as in setMidiTarget, so that a waiting parameter and the finished change give
    // the same target.
    if (target == 0 && kBuild.minParameterTarget > 0) target = 1;
    value.midiTarget = static_cast<std::uint8_t>(target);
  }
  if (pending & 4u) value.audioEnabled = pendingValues_[2] >= 0.5f;
  // Read before publishing, or the comparison at the end would find the new address on both sides
  // and the client would not be told.
  const std::uint32_t before = settings_.load().address();
  settings_.publish(value);
  // After the settings: whoever sees the unit change finds its address too.
  unitState_.publish(working_, unitErrorFirst_, unitErrorSecond_);
  // The client readies the new unit's socket here, off the audio thread.
  if (value.address() != before) QuorvinClient::InstanceChanged(this);
}

// --- Queries ---

const char* Quorvin::getUnitName() const { return unitState_.unitName(); }

QUORVIN_AUDIO_PATH std::uint32_t Quorvin::getUnitAddress() const { return settings_.address(); }

std::uint32_t Quorvin::getNumUnits() const { return QuorvinServerList::GetNumberOfServers(); }

int Quorvin::getConnectionState() const { return ConnectionStateOf(unitState_.load(), unitsKnown()); }

int Quorvin::getRouting() const {
  // The state and the routing of one change.
  const UnitStateValue unit = unitState_.load();
  // Callers get kRoutingNotReady in place of the stored routing until the unit is ready, which
  // keeps patch reads and sends from starting too early.
  return ConnectionStateOf(unit, unitsKnown()) == kStateReady ? unit.routing : kRoutingNotReady;
}

int Quorvin::getMidiTarget() const { return unitState_.load().midiTarget; }

QUORVIN_AUDIO_PATH bool Quorvin::getAudioEnabled() const { return settings_.audioEnabled(); }

int Quorvin::getUnitIndex() const { return unitState_.load().unitIndex; }

QUORVIN_AUDIO_PATH int Quorvin::getAudioChannel() const { return settings_.audioChannel(); }

bool Quorvin::isChannelFree(int channel) const {
  if constexpr (!kBuild.claimsChannel) {
    return true;
  } else {
    const StreamSettingsValue value = settings_.load();
    // Answered from this instance's own state, without asking the others: false only for the
    // channel it is routed to while that channel isn't marked busy. Its own channel counts as free
    // once it is marked busy.
    return value.channelBusy || !IsChannelRouting(channel) || channel != value.routing;
  }
}

// --- Channel claims ---

void Quorvin::checkChannelBusy() {
  if constexpr (kBuild.claimsChannel) {
    // Only channels are claimed: off a channel nothing may hold this instance's audio back.
    if (!IsChannelRouting(working_.routing)) {
      settings_.setChannelBusy(false);
      return;
    }
    // This reads the published state, so publishSettings must have run first. While the unit isn't
    // ready the busy flag keeps its value.
    const int routing = getRouting();
    if (!IsChannelRouting(routing)) return;
    settings_.setChannelBusy(
        !QuorvinClient::ChannelAvailable(working_.unitAddressValid ? working_.unitAddress : 0, routing, this));
  }
}

void Quorvin::updateChannelBusy() {
  if constexpr (kBuild.claimsChannel) {
    // Runs on whichever thread changed another instance: atomics only.
    const StreamSettingsValue value = settings_.load();
    // The routing comes from the published settings, not from the working record, which belongs to
    // the state lock.
    if (!IsChannelRouting(value.routing)) return;
    const bool busy = !QuorvinClient::ChannelAvailable(value.address(), value.routing, this);
    if (settings_.setChannelBusy(busy)) requestRefresh(kRefreshControls);
  }
}

// --- Changes ---

void Quorvin::selectUnit(int index) {
  auto lock = lockState();
  forgetAwayUnit();
  const bool listed = index >= 0 && static_cast<std::uint32_t>(index) < QuorvinServerList::GetNumberOfServers();
  // Choosing an unlisted entry drops the name. changeUnit by itself only marks it invalid and
  // keeps its text, as when the list runs empty, so that the unit can be found again by it.
  if (!listed) std::memset(working_.unitName, 0, sizeof working_.unitName);
  changeUnit(index);
}

// Takes a list index, the manual entry or none, and rewrites the record's name, address and index
// together. The order at the end matters: the settings are published before the channel check,
// which reads them, and patches are loaded only when the address or its validity has changed.
void Quorvin::changeUnit(int index) {
  auto lock = lockState();
  resetDropoutState();
  const std::uint32_t oldAddress = working_.unitAddress;
  const std::uint8_t oldValid = working_.unitAddressValid;

  if (index >= 0 && static_cast<std::uint32_t>(index) < QuorvinServerList::GetNumberOfServers()) {
    const auto listIndex = static_cast<std::int16_t>(index);
    QuorvinServerList::GetServerName(listIndex, working_.unitName, static_cast<std::int16_t>(kUnitNameBytes));
    working_.unitName[kUnitNameBytes - 1] = 0;
    working_.unitNameValid = 1;
    if (QuorvinServerList::Resolved(listIndex)) {
      working_.unitAddress = QuorvinServerList::GetServerIP(listIndex);
      working_.unitAddressValid = 1;
    } else {
      // A listed unit not yet resolved is selected by name alone. The old address stays in the
      // record, so unitAddressValid must be checked before it is used.
      working_.unitAddressValid = 0;
    }
    namedUnitAddress_ = working_.unitAddressValid ? working_.unitAddress : 0;
    working_.unitIndex = static_cast<std::int8_t>(index);
  } else if (index == kUnitIndexManual && working_.manualAddressValid) {
    working_.unitNameValid = 0;
    working_.unitAddressValid = 1;
    working_.unitAddress = working_.manualAddress;
    working_.unitIndex = kUnitIndexManual;
    namedUnitAddress_ = 0;
  } else {
    // Reached for none, for an index past the list and for the manual entry without a valid
    // address. The index is stored even so, with no address to go with it.
    working_.unitNameValid = 0;
    working_.unitAddressValid = 0;
    working_.unitIndex = static_cast<std::int8_t>(index);
  }
  if (working_.unitIndex != kUnitIndexNone) forgetAwayUnit();
  publishSettings();
  checkChannelBusy();
  requestRefresh(kRefreshUnitMenu | kRefreshControls);
  // Moving from a list entry to the manual entry with the same valid address ends here: the unit
  // is the same, so its patches needn't be read again.
  if (working_.unitAddressValid == oldValid && working_.unitAddress == oldAddress) return;
  if (working_.unitAddressValid || working_.unitNameValid) {
    loadCurrentPatches();
  } else {
    // Without a unit there is nothing to read, and the stored multi and single must
    // survive for resolveUnit to send them again when the unit comes back.
    requestRefresh(kRefreshPatchMenus);
  }
}

// Finds the stored selection again after a program change or a list change. A valid manual
// selection stays as it is; otherwise the name is looked up, since its index may have moved. If
// nothing matches, the selection becomes none but the name's text remains for the next try.
void Quorvin::resolveUnit() {
  auto lock = lockState();
  const std::uint32_t oldAddress = working_.unitAddress;
  const std::uint8_t oldValid = working_.unitAddressValid;
  bool found = working_.manualAddressValid && working_.unitIndex == kUnitIndexManual;

  // The unit's name at another address than it had is a namesake: the person may choose it.
  if (const int index = found ? -1 : findNamedUnit(); index >= 0) {
    working_.unitAddress = QuorvinServerList::GetServerIP(static_cast<std::int16_t>(index));
    working_.unitAddressValid = 1;
    working_.unitNameValid = 1;
    working_.unitIndex = static_cast<std::int8_t>(index);
    namedUnitAddress_ = working_.unitAddress;
    found = true;
  }
  if (!found) {
    working_.unitNameValid = 0;
    working_.unitAddressValid = 0;
    working_.unitIndex = kUnitIndexNone;
  }
  settleResolvedUnit(found, oldAddress, oldValid);
}

void Quorvin::settleResolvedUnit(bool found, std::uint32_t oldAddress, std::uint8_t oldValid) {
  if (found) forgetAwayUnit();
  // Publishing comes before the channel check and before getRouting below: both go by the
  // published state and would otherwise judge the previous unit.
  publishSettings();
  checkChannelBusy();

  if (found) {
    bool sent = false;
    // A multi is sent only when all three of its numbers are stored; a single kNoPatch among them
    // skips it. The single below keeps the same rule and also needs a channel routing.
    if (working_.multiMsb != kNoPatch && working_.multiLsb != kNoPatch && working_.multiProgram != kNoPatch) {
      sendMulti(working_.multiMsb, working_.multiLsb, working_.multiProgram);
      sent = true;
    }
    const int routing = getRouting();
    if (IsChannelRouting(routing) && working_.singleMsb != kNoPatch && working_.singleLsb != kNoPatch &&
        working_.singleProgram != kNoPatch) {
      sendSingle(routing, working_.singleMsb, working_.singleLsb, working_.singleProgram);
      sent = true;
    }
    if (working_.unitAddressValid != oldValid || working_.unitAddress != oldAddress) {
      if (sent) {
        // The cache holds what was sent once the unit has it: read it after the sends.
        const std::uint32_t unit = getUnitAddress();
        postExchange([] {},
                     [this, unit] {
                       // The selection may have changed by the time this runs; reading then would
                       // be on behalf of a unit that is no longer the one the sends went to.
                       if (unit == getUnitAddress()) loadCurrentPatches();
                     });
      } else {
        loadCurrentPatches();
      }
    }
  }
  requestRefresh(kRefreshAll);
}

void Quorvin::onServerListChanged() {
  auto lock = lockState();
  // From now on the list brings a listed unit back by its name, when it lists it.
  if (awayUnit_ == AwayUnit::kListedName) forgetAwayUnit();
  const bool listed = unitsKnown();
  // The automatic choice works once: it clears autoSelect, so later list changes go to
  // resolveUnit. An empty list arms it, and the first list with a unit in it then selects entry 0.
  if (working_.autoSelect && autoSelectArmed_ && listed) {
    working_.autoSelect = 0;
    autoSelectArmed_ = false;
    changeUnit(0);
  } else if (!listed) {
    autoSelectArmed_ = true;
    // A unit given by its address never came from the list: the last announced unit
    // leaving says nothing about it.
    if (!(working_.manualAddressValid && working_.unitIndex == kUnitIndexManual)) changeUnit(kUnitIndexNone);
  } else {
    resolveUnit();
  }
}

// Only raises a flag, so the caller neither waits for the state lock nor runs the selection work
// of onServerListChanged.
void Quorvin::serverListChanged() { serverListChanged_ = true; }

void Quorvin::setManualAddress(std::uint32_t address) {
  auto lock = lockState();
  working_.manualAddress = address;
  working_.manualAddressValid = 1;
  // The address is stored, not selected: changeUnit copies it to unitAddress when the manual entry
  // is chosen. Publishing is still needed, as a valid manual address alone moves the state from no
  // unit known to no unit selected when the list is empty.
  publishSettings();
}

bool Quorvin::setManualAddressText(const char* text) {
  std::uint32_t address = 0;
  if (!ParseUnitAddress(text, &address)) return false;
  setManualAddress(address);
  return true;
}

void Quorvin::clearManualAddress() {
  auto lock = lockState();
  working_.manualAddress = 0;
  working_.manualAddressValid = 0;
  // With an empty list the state falls back to no unit known, so the stream stops being ready even
  // if the manual entry was selected.
  publishSettings();
}

void Quorvin::setRouting(int routing) {
  auto lock = lockState();
  // Compared with what getRouting reports, not with the record: while the unit isn't ready, even
  // the routing already stored passes this test and is stored again.
  if (routing == getRouting()) return;
  resetDropoutState();
  if (routing >= 0 && routing < kRoutingNotReady) {
    if constexpr (kBuild.claimsChannel) {
      // Set before the routing is published: sendBlock holds audio back by this flag, and a block
      // could otherwise go out on a channel another instance has.
      settings_.setChannelBusy(IsChannelRouting(routing) &&
                               !QuorvinClient::ChannelAvailable(getUnitAddress(), routing, this));
    }
    working_.routing = static_cast<std::uint8_t>(routing);
    publishSettings();
    // The others are told after publishing, so that they check their channels against the new
    // routing.
    if constexpr (kBuild.claimsChannel) QuorvinClient::UpdateChannelBusy(this);
  }
  // Asked again because the unit may not be ready: the routing is then stored, but no patch is
  // read.
  const int now = getRouting();
  if (IsChannelRouting(now)) {
    readCurrentSingle(now);
  } else if (now != kRoutingNotReady) {
    readCurrentMulti();
  }
  requestRefresh(kRefreshControls | kRefreshPatchMenus);
}

void Quorvin::setMidiTarget(int target) {
  auto lock = lockState();
  // Raised before the comparison, so that 0 on a build with a higher minimum counts as no change
  // when the target is already 1.
  if (target == 0 && kBuild.minParameterTarget > 0) target = 1;
  if (target == working_.midiTarget) return;
  working_.midiTarget = static_cast<std::uint8_t>(target);
  publishSettings();
  requestRefresh(kRefreshControls);
}

void Quorvin::setAudioEnabled(bool enabled) {
  auto lock = lockState();
  if (enabled == (working_.audioEnabled != 0)) return;
  resetDropoutState();
  // A block half collected under the old setting is dropped and the buffers are cleared, so the
  // new setting starts with a whole block.
  if (coalesce_) requestCollectRestart();
  working_.audioEnabled = enabled ? 1 : 0;
  publishSettings();
  requestRefresh(kRefreshControls);
}

void Quorvin::setErrorFlags(bool first, bool second) {
  const bool changed = first != unitErrorFirst_ || second != unitErrorSecond_;
  if (first != unitErrorFirst_) requestRefresh(kRefreshControls);
  if (second != unitErrorSecond_) requestRefresh(kRefreshControls);
  unitErrorFirst_ = first;
  unitErrorSecond_ = second;
  // Either flag takes ready away, and processReplacing plays silence while it is gone; publishing
  // is what carries the flags there.
  if (changed) publishSettings();
}
