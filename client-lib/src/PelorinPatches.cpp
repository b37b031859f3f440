// The PelorinPatches exports: answers from the patch cache, selections and loads
// through the patch protocol. The cache is only locked around reading or installing,
// never while a unit is asked.
#include "PelorinPatches.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DebugMessage.h"
#include "PatchCache.h"
#include "QuorvinXMLRPC.h"

namespace PelorinPatches {
namespace {

constexpr int kMultiState = 0;

bool ValidChannel(std::int32_t channel) { return channel >= 0 && channel < UnitPatches::kChannels; }

// Channel 0 maps to 1 and channel 15 to 16, the last load state; 0 is the multi's.
int SingleState(std::int32_t channel) { return 1 + channel; }

// Cuts the text to length - 1 bytes and ends it with a zero: with a length of 4, "Piano" becomes
// "Pia". Without the check for a zero length, length - 1 would wrap around to the largest unsigned
// value and the copy would no longer be bounded.
void CopyName(const std::string& text, char* buffer, unsigned length) {
  if (!buffer || length == 0) return;
  const std::size_t count = std::min<std::size_t>(text.size(), length - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
}

void Store(const PatchAddress& address, std::uint8_t* msb, std::uint8_t* lsb, std::uint8_t* program) {
  if (msb) *msb = address.msb;
  if (lsb) *lsb = address.lsb;
  if (program) *program = address.program;
}

void LogFailure(const char* function, int line, const char* call, int result) {
  PrettyDebugMessage("PelorinPatches", function, line, "%s failed (%d)", call, result);
}

// The member pointer picks the multi or the single list, so both kinds share one lookup. A unit
// that is not cached counts 0, just as one whose list is empty.
int BankCount(std::uint32_t unit, BankList UnitPatches::*banks) {
  int count = 0;
  PatchCache::Instance().Read(unit,
                              [&](const UnitPatches& patches) { count = static_cast<int>((patches.*banks).size()); });
  return count;
}

bool GetBank(std::uint32_t unit, BankList UnitPatches::*banks, std::int32_t index, std::uint8_t* msb, std::uint8_t* lsb,
             char* name, unsigned length) {
  // Read's own result would not do here: it is true for any cached unit, even when the index is
  // out of range and the lambda returned early. On false the outputs are left untouched.
  bool found = false;
  PatchCache::Instance().Read(unit, [&](const UnitPatches& patches) {
    const BankList& list = patches.*banks;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    const Bank& bank = list[static_cast<std::size_t>(index)];
    if (msb) *msb = bank.Msb();
    if (lsb) *lsb = bank.Lsb();
    // Copied while the lock is held, because a refresh may replace the list that bank refers to as
    // soon as it is released.
    CopyName(bank.Name(), name, length);
    found = true;
  });
  return found;
}

bool GetPatch(std::uint32_t unit, BankList UnitPatches::*banks, std::int32_t bankIndex, std::int32_t patchIndex,
              char* name, unsigned length) {
  bool found = false;
  PatchCache::Instance().Read(unit, [&](const UnitPatches& patches) {
    const BankList& list = patches.*banks;
    if (bankIndex < 0 || static_cast<std::size_t>(bankIndex) >= list.size()) return;
    // Null for a patch index outside 0 to 127 as well as for an empty slot, so callers cannot tell
    // the two apart.
    const Patch* patch = list[static_cast<std::size_t>(bankIndex)].GetPatch(patchIndex);
    if (!patch) return;
    CopyName(patch->name, name, length);
    found = true;
  });
  return found;
}

// Reads the current singles of channels 0-15 in order, each confirmed on success,
// until the unit stops answering. A failed read is logged and ends the walk; with
// forgetRest that channel and every later one go back to unknown.
void ReadSingles(std::uint32_t unit, const char* function, bool forgetRest) {
  PatchCache& cache = PatchCache::Instance();
  for (std::int32_t channel = 0; channel < UnitPatches::kChannels; ++channel) {
    // Pings before each channel, so a full walk makes 32 calls to the unit. A failed ping, or a
    // unit no longer cached, ends the walk without a log line and leaves the remaining states as
    // they are, whatever forgetRest says.
    if (!CheckServer(unit)) return;
    PatchAddress single;
    const int result = QuorvinXMLRPC::GetSingle(unit, channel, single.msb, single.lsb, single.program);
    if (result != QuorvinXMLRPC::kOk) {
      LogFailure(function, __LINE__, "GetSingle", result);
      if (forgetRest)
        cache.Change(unit, false, [&](UnitPatches& patches) {
          // A read that fails at channel 5 sets states 6 to 16 to unknown; channels 0 to 4 stay
          // confirmed. The cached addresses are kept, only their states change.
          for (std::int32_t rest = channel; rest < UnitPatches::kChannels; ++rest)
            patches.loadStates[SingleState(rest)] = UnitPatches::kUnknown;
        });
      return;
    }
    // Must not create the entry: the lock was free during the read, and a unit dropped meanwhile
    // would come back with a single but no banks.
    const bool stored = cache.Change(unit, false, [&](UnitPatches& patches) {
      patches.currentSingles[channel] = single;
      patches.loadStates[SingleState(channel)] = UnitPatches::kConfirmed;
    });
    // The unit left the list meanwhile.
    if (!stored) return;
  }
}

// The selection a load state stands for: the multi, or one channel's single.
PatchAddress& SelectionOf(UnitPatches& patches, int stateIndex) {
  // Undoes SingleState: state 1 is channel 0. The index is not checked, so it has to be 0 to 16.
  return stateIndex == kMultiState ? patches.currentMulti : patches.currentSingles[stateIndex - 1];
}

// The selection's load state and cached address, creating the unit's entry.
std::int32_t StateOf(std::uint32_t unit, int stateIndex, PatchAddress& cached) {
  std::int32_t state = UnitPatches::kUnknown;
  // State and address are taken under one lock, so they belong to the same selection. A unit not
  // cached before reads as unknown, and its new entry is one the next refresh loads if the unit is
  // listed.
  PatchCache::Instance().Change(unit, true, [&](UnitPatches& patches) {
    state = patches.loadStates[stateIndex];
    cached = SelectionOf(patches, stateIndex);
  });
  return state;
}

// Asks the unit which selection it holds now.
int ReadSelection(std::uint32_t unit, int stateIndex, PatchAddress& reported) {
  if (stateIndex == kMultiState) return QuorvinXMLRPC::GetMulti(unit, reported.msb, reported.lsb, reported.program);
  return QuorvinXMLRPC::GetSingle(unit, stateIndex - 1, reported.msb, reported.lsb, reported.program);
}

// The body of CheckMultiLoaded and CheckSingleLoaded: a selection that was only sent is
// confirmed once the unit reports it. `confirmedNow` tells whether this call confirmed it.
bool CheckLoaded(const char* function, bool* loaded, std::uint32_t unit, int stateIndex, bool& confirmedNow) {
  // The return value says whether the question could be answered, and *loaded whether the
  // selection is confirmed, so true with *loaded false is a normal answer. Only a selection in
  // state kSet costs calls to the unit; unknown and confirmed are answered from the cache.
  PatchAddress cached;
  switch (StateOf(unit, stateIndex, cached)) {
    case UnitPatches::kUnknown:
      return true;
    case UnitPatches::kConfirmed:
      if (loaded) *loaded = true;
      return true;
    case UnitPatches::kSet:
      break;
    default:
      return false;
  }
  if (!CheckServer(unit)) return false;
  PatchAddress reported;
  const int result = ReadSelection(unit, stateIndex, reported);
  if (result != QuorvinXMLRPC::kOk) {
    LogFailure(function, __LINE__, stateIndex == kMultiState ? "GetMulti" : "GetSingle", result);
    return false;
  }
  // The unit still reports another selection, say program 4 where 5 was sent. The state stays
  // kSet, so the next call asks again.
  if (reported != cached) return true;
  PatchCache::Instance().Change(unit, false, [&](UnitPatches& patches) {
    // Another selection may have been sent while the unit was asked.
    if (SelectionOf(patches, stateIndex) != reported) return;
    patches.loadStates[stateIndex] = UnitPatches::kConfirmed;
    confirmedNow = true;
  });
  // Stays false when the entry has gone or its selection changed during the read; the caller then
  // gets true with *loaded false.
  if (confirmedNow && loaded) *loaded = true;
  return true;
}

}  // namespace

bool CheckServer(std::uint32_t unit) {
  // The cache is looked up first, so a unit that is not cached fails without a network call.
  return PatchCache::Instance().Contains(unit) && QuorvinXMLRPC::Ping(unit) == QuorvinXMLRPC::kOk;
}

int GetMultiBankCount(std::uint32_t unit) { return BankCount(unit, &UnitPatches::multiBanks); }

int GetSingleBankCount(std::uint32_t unit) { return BankCount(unit, &UnitPatches::singleBanks); }

bool GetMultiBank(std::uint32_t unit, std::int32_t bankIndex, std::uint8_t* msb, std::uint8_t* lsb, char* name,
                  unsigned length) {
  return GetBank(unit, &UnitPatches::multiBanks, bankIndex, msb, lsb, name, length);
}

bool GetSingleBank(std::uint32_t unit, std::int32_t bankIndex, std::uint8_t* msb, std::uint8_t* lsb, char* name,
                   unsigned length) {
  return GetBank(unit, &UnitPatches::singleBanks, bankIndex, msb, lsb, name, length);
}

bool GetMultiPatch(std::uint32_t unit, std::int32_t bankIndex, std::int32_t patchIndex, char* name, unsigned length) {
  return GetPatch(unit, &UnitPatches::multiBanks, bankIndex, patchIndex, name, length);
}

bool GetSinglePatch(std::uint32_t unit, std::int32_t bankIndex, std::int32_t patchIndex, char* name, unsigned length) {
  return GetPatch(unit, &UnitPatches::singleBanks, bankIndex, patchIndex, name, length);
}

bool GetMulti(std::uint32_t unit, std::uint8_t* msb, std::uint8_t* lsb, std::uint8_t* program) {
  PatchAddress address;
  const bool cached =
      PatchCache::Instance().Read(unit, [&](const UnitPatches& patches) { address = patches.currentMulti; });
  // Writes a local copy after the lock is released. For a unit that is not cached the copy still
  // holds its defaults, so the outputs become 255 rather than staying untouched.
  Store(address, msb, lsb, program);
  return cached;
}

bool GetSingle(std::uint32_t unit, std::int32_t channel, std::uint8_t* msb, std::uint8_t* lsb, std::uint8_t* program) {
  PatchAddress address;
  bool cached = false;
  // Keeps a bad channel from indexing the array; it is answered like an uncached unit, with false
  // and 255 in each output.
  if (ValidChannel(channel))
    cached = PatchCache::Instance().Read(
        unit, [&](const UnitPatches& patches) { address = patches.currentSingles[channel]; });
  Store(address, msb, lsb, program);
  return cached;
}

void UpdatePatches(std::uint32_t unit) {
  constexpr const char* kFunction = "PelorinPatches::UpdatePatches";
  PatchCache& cache = PatchCache::Instance();
  // The reset comes first for two reasons: CheckServer refuses a unit without an entry, and if the
  // load then fails the entry is left with loaded false, so KeepOnly lists it again.
  cache.Change(unit, true, [](UnitPatches& patches) { patches = UnitPatches{}; });

  if (CheckServer(unit)) {
    BankList multiBanks;
    BankList singleBanks;
    const int result = QuorvinXMLRPC::GetMultisAndSingles(unit, multiBanks, singleBanks);
    if (result != QuorvinXMLRPC::kOk) {
      LogFailure(kFunction, __LINE__, "GetMultisAndSingles", result);
      return;
    }
    // The lists were fetched into locals without the lock, and are moved in together with the flag
    // so that no reader sees one without the other. From here on the unit counts as loaded, even
    // if reading the multi or the singles fails below.
    const bool stored = cache.Change(unit, false, [&](UnitPatches& patches) {
      patches.multiBanks = std::move(multiBanks);
      patches.singleBanks = std::move(singleBanks);
      patches.loaded = true;
    });
    if (!stored) return;
  }

  if (CheckServer(unit)) {
    PatchAddress multi;
    const int result = QuorvinXMLRPC::GetMulti(unit, multi.msb, multi.lsb, multi.program);
    if (result != QuorvinXMLRPC::kOk) {
      LogFailure(kFunction, __LINE__, "GetMulti", result);
      return;
    }
    const bool stored = cache.Change(unit, false, [&](UnitPatches& patches) {
      patches.currentMulti = multi;
      patches.loadStates[kMultiState] = UnitPatches::kConfirmed;
    });
    if (!stored) return;
  }

  // Nothing needs forgetting: after the reset, channels not reached are unknown already, and one
  // set by SetSingle meanwhile keeps its kSet.
  ReadSingles(unit, kFunction, false);
}

bool SetMulti(std::uint32_t unit, std::uint8_t msb, std::uint8_t lsb, std::uint8_t program) {
  if (!CheckServer(unit)) return false;
  // The unit confirms a selection only by reporting it later, so the answer is not used.
  QuorvinXMLRPC::SetMulti(unit, msb, lsb, program);
  // May create the entry again if the unit was dropped after the check. True therefore means that
  // the unit answered the ping and the selection was noted, not that the unit took it.
  PatchCache::Instance().Change(unit, true, [&](UnitPatches& patches) {
    patches.currentMulti = PatchAddress{msb, lsb, program};
    // Marks all 17 states, not just the multi's, since a new multi replaces the singles too. The
    // cached single addresses remain those from before until ReadSingles fetches the new ones.
    patches.loadStates.fill(UnitPatches::kSet);
  });
  return true;
}

bool SetSingle(std::uint32_t unit, std::int32_t channel, std::uint8_t msb, std::uint8_t lsb, std::uint8_t program) {
  if (!ValidChannel(channel) || !CheckServer(unit)) return false;
  QuorvinXMLRPC::SetSingle(unit, channel, msb, lsb, program);
  PatchCache::Instance().Change(unit, true, [&](UnitPatches& patches) {
    patches.currentSingles[channel] = PatchAddress{msb, lsb, program};
    // Only this channel goes back to unconfirmed; the multi and the other channels keep their
    // states.
    patches.loadStates[SingleState(channel)] = UnitPatches::kSet;
  });
  return true;
}

bool CheckMultiLoaded(bool* loaded, std::uint32_t unit) {
  constexpr const char* kFunction = "PelorinPatches::CheckMultiLoaded";
  if (loaded) *loaded = false;
  bool confirmed = false;
  if (!CheckLoaded(kFunction, loaded, unit, kMultiState, confirmed)) return false;
  // A multi brings its own singles: read them again.
  if (confirmed) ReadSingles(unit, kFunction, true);
  return true;
}

bool CheckSingleLoaded(bool* loaded, std::uint32_t unit, std::int32_t channel) {
  if (loaded) *loaded = false;
  if (!ValidChannel(channel)) return false;
  bool confirmed = false;
  // The confirmation flag is dropped here, because a confirmed single brings nothing further to
  // read.
  return CheckLoaded("PelorinPatches::CheckSingleLoaded", loaded, unit, SingleState(channel), confirmed);
}

}  // namespace PelorinPatches
