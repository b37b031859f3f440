// Patch selection: the unit's multis and singles as the patch cache knows them.
#include <array>
#include <memory>

#include "PelorinPatches.h"
#include "Quorvin.h"

namespace {

// Keeps the working record's multi and single in step with the selected unit. Lookups and reads go
// to PelorinPatches under the unit's address, while sends and load confirmations are posted
// through postExchange. A choice changes the record first: a bank alone is only recorded, and a
// program is sent once its bank is found. Later the idle tick runs checkPatchesLoaded, which
// rereads the record from PelorinPatches unless the choice changed meanwhile.
constexpr int kMaxProgram = 127;

// What the unit said when asked whether it loaded the chosen multi and single.
struct PatchConfirmation {
  // The two call results start false, so a question that was never asked counts as unanswered.
  bool multi = false;
  bool multiLoaded = false;
  bool single = false;
  bool singleLoaded = false;
};

// The record's multi and single, to tell whether they changed.
struct PatchChoice {
  // Arrays, so that one == compares MSB, LSB and program together.
  std::array<std::uint8_t, 3> multi;
  std::array<std::uint8_t, 3> single;
  static PatchChoice Of(const ProgramRecord& record) {
    return {{record.multiMsb, record.multiLsb, record.multiProgram},
            {record.singleMsb, record.singleLsb, record.singleProgram}};
  }
};

}  // namespace

// Address 0 means no unit: the count is then 0, so the index searches below end at once with -1.
int Quorvin::getMultiBankCount() const {
  const std::uint32_t unit = getUnitAddress();
  return unit ? PelorinPatches::GetMultiBankCount(unit) : 0;
}

int Quorvin::getSingleBankCount() const {
  const std::uint32_t unit = getUnitAddress();
  return unit ? PelorinPatches::GetSingleBankCount(unit) : 0;
}

bool Quorvin::getMultiBank(int bank, std::uint8_t* msb, std::uint8_t* lsb, char* name, unsigned length) const {
  const std::uint32_t unit = getUnitAddress();
  return unit && PelorinPatches::GetMultiBank(unit, bank, msb, lsb, name, length);
}

bool Quorvin::getSingleBank(int bank, std::uint8_t* msb, std::uint8_t* lsb, char* name, unsigned length) const {
  const std::uint32_t unit = getUnitAddress();
  return unit && PelorinPatches::GetSingleBank(unit, bank, msb, lsb, name, length);
}

bool Quorvin::getMultiPatchName(int bank, int patch, char* name, unsigned length) const {
  const std::uint32_t unit = getUnitAddress();
  return unit && PelorinPatches::GetMultiPatch(unit, bank, patch, name, length);
}

bool Quorvin::getSinglePatchName(int bank, int patch, char* name, unsigned length) const {
  const std::uint32_t unit = getUnitAddress();
  return unit && PelorinPatches::GetSinglePatch(unit, bank, patch, name, length);
}

// The record holds bank bytes, not a menu position, so the position is searched for each time.
// Returns -1 when no bank carries both bytes.
int Quorvin::findMultiBankIndex() const {
  const int count = getMultiBankCount();
  for (int i = 0; i < count; ++i) {
    std::uint8_t msb = 0, lsb = 0;
    // Filled by the lookup but not used here; only the bytes decide.
    char name[1024];
    if (getMultiBank(i, &msb, &lsb, name, sizeof name) && msb == working_.multiMsb && lsb == working_.multiLsb) {
      return i;
    }
  }
  return -1;
}

int Quorvin::findSingleBankIndex() const {
  const int count = getSingleBankCount();
  for (int i = 0; i < count; ++i) {
    std::uint8_t msb = 0, lsb = 0;
    char name[1024];
    if (getSingleBank(i, &msb, &lsb, name, sizeof name) && msb == working_.singleMsb && lsb == working_.singleLsb) {
      return i;
    }
  }
  return -1;
}

void Quorvin::readCurrentMulti() {
  // Cleared first, so that a read which fills nothing in leaves "no patch" rather than the
  // previous unit's multi.
  working_.multiMsb = working_.multiLsb = working_.multiProgram = kNoPatch;
  PelorinPatches::GetMulti(getUnitAddress(), &working_.multiMsb, &working_.multiLsb, &working_.multiProgram);
}

void Quorvin::readCurrentSingle(int channel) {
  working_.singleMsb = working_.singleLsb = working_.singleProgram = kNoPatch;
  PelorinPatches::GetSingle(getUnitAddress(), channel, &working_.singleMsb, &working_.singleLsb,
                            &working_.singleProgram);
}

void Quorvin::loadCurrentPatches() {
  auto lock = lockState();
  working_.singleMsb = working_.singleLsb = working_.singleProgram = kNoPatch;
  readCurrentMulti();
  const int routing = getRouting();
  // Singles belong to the channels 0 to 15; with a higher routing there is no one channel to read.
  if (routing > 15) {
    working_.singleMsb = working_.singleLsb = working_.singleProgram = kNoPatch;
  } else {
    readCurrentSingle(routing);
  }
  requestRefresh(kRefreshPatchMenus);
}

// The unit's answer is not used: the next confirmation reads what it really loaded.
void Quorvin::sendMulti(std::uint8_t msb, std::uint8_t lsb, std::uint8_t program) {
  const std::uint32_t unit = getUnitAddress();
  // The unit's address is copied now, so a unit selected before the exchange runs does not receive
  // this multi.
  postExchange([unit, msb, lsb, program] { PelorinPatches::SetMulti(unit, msb, lsb, program); }, {});
}

void Quorvin::sendSingle(int channel, std::uint8_t msb, std::uint8_t lsb, std::uint8_t program) {
  const std::uint32_t unit = getUnitAddress();
  postExchange([unit, channel, msb, lsb, program] { PelorinPatches::SetSingle(unit, channel, msb, lsb, program); }, {});
}

void Quorvin::selectMultiBank(int bank) {
  auto lock = lockState();
  bool changed = false;
  // -1 clears the choice. Another index outside the bank list leaves `changed` false and the
  // record as it was.
  if (bank == -1) {
    changed = working_.multiMsb != kNoPatch || working_.multiLsb != kNoPatch;
    working_.multiMsb = working_.multiLsb = working_.multiProgram = kNoPatch;
  } else if (bank >= 0 && bank < getMultiBankCount()) {
    std::uint8_t msb = 0, lsb = 0;
    char name[1024];
    // Leaves before the record is touched, so a failed lookup keeps the old bank.
    if (!getMultiBank(bank, &msb, &lsb, name, sizeof name)) return;
    changed = msb != working_.multiMsb || lsb != working_.multiLsb;
    working_.multiMsb = msb;
    working_.multiLsb = lsb;
    // The old program belonged to the old bank. Nothing is sent until selectMultiPatch names a new
    // one.
    working_.multiProgram = kNoPatch;
  }
  if (!changed) return;
  requestRefresh(kRefreshMultiPatchMenu);
  // Give the unit time to load before the next confirmation.
  nextPatchCheck_ = idleClockSeconds() + 15;
}

void Quorvin::selectMultiPatch(int program) {
  auto lock = lockState();
  // -1 is allowed and means no program: it is stored as 255 and nothing is sent.
  if (program < -1 || program > kMaxProgram) return;
  working_.multiProgram = static_cast<std::uint8_t>(program);
  if (program < 0) return;
  const int bank = findMultiBankIndex();
  std::uint8_t msb = 0, lsb = 0;
  char name[1024];
  // The program stays recorded even when its bank is not found, but the unit is sent nothing.
  if (bank < 0 || !getMultiBank(bank, &msb, &lsb, name, sizeof name)) return;
  sendMulti(msb, lsb, static_cast<std::uint8_t>(program));
  // A multi changes the singles of the unit's channels.
  const int routing = getRouting();
  if (IsChannelRouting(routing)) {
    readCurrentSingle(routing);
    requestRefresh(kRefreshSingleBankMenu | kRefreshSinglePatchMenu);
  }
}

void Quorvin::selectSingleBank(int bank) {
  auto lock = lockState();
  if (!IsChannelRouting(getRouting())) return;
  bool changed = false;
  if (bank == -1) {
    changed = working_.singleMsb != kNoPatch || working_.singleLsb != kNoPatch;
    working_.singleMsb = working_.singleLsb = working_.singleProgram = kNoPatch;
  } else if (bank >= 0 && bank < getSingleBankCount()) {
    std::uint8_t msb = 0, lsb = 0;
    char name[1024];
    if (!getSingleBank(bank, &msb, &lsb, name, sizeof name)) return;
    changed = msb != working_.singleMsb || lsb != working_.singleLsb;
    working_.singleMsb = msb;
    working_.singleLsb = lsb;
    working_.singleProgram = kNoPatch;
  }
  if (!changed) return;
  requestRefresh(kRefreshSinglePatchMenu);
  // The time lies ahead on purpose. A bank chosen at second 100 sets 115, and onIdleTimer wants
  // more than 2 seconds beyond that, so the next check starts at 118 at the earliest.
  nextPatchCheck_ = idleClockSeconds() + 15;
}

void Quorvin::selectSinglePatch(int program) {
  auto lock = lockState();
  const int routing = getRouting();
  if (!IsChannelRouting(routing)) return;
  if (program < -1 || program > kMaxProgram) return;
  working_.singleProgram = static_cast<std::uint8_t>(program);
  if (program < 0) return;
  const int bank = findSingleBankIndex();
  std::uint8_t msb = 0, lsb = 0;
  char name[1024];
  if (bank < 0 || !getSingleBank(bank, &msb, &lsb, name, sizeof name)) return;
  // For a channel routing the routing number is itself the channel.
  sendSingle(routing, msb, lsb, static_cast<std::uint8_t>(program));
}

// Works in two halves: the first lambda asks the unit and touches only `found`, the second runs
// from applyExchangeResults under the state lock and may change the record. The shared `found`
// carries the answers between them.
void Quorvin::checkPatchesLoaded() {
  auto lock = lockState();
  const std::uint32_t unit = getUnitAddress();
  const int routing = getRouting();
  auto found = std::make_shared<PatchConfirmation>();
  ++patchChecksRunning_;
  postExchange(
      [unit, routing, found] {
        found->multi = PelorinPatches::CheckMultiLoaded(&found->multiLoaded, unit);
        // Without a channel the question is skipped, and `single` stays false.
        if (routing <= 15) found->single = PelorinPatches::CheckSingleLoaded(&found->singleLoaded, unit, routing);
      },
      [this, unit, routing, before = PatchChoice::Of(working_), found] {
        // Before every early return: onIdleTimer starts no further check until this count is back
        // at 0.
        --patchChecksRunning_;
        // A choice made, or a unit or channel changed, while the unit was asked wins
        // over what the confirmation read.
        if (unit != getUnitAddress() || routing != getRouting()) return;
        const PatchChoice now = PatchChoice::Of(working_);
        // `before` was taken when the question was posted. If program 4 was recorded then and 5 is
        // chosen meanwhile, the two differ and the 5 is not overwritten.
        if (found->multi && found->multiLoaded && now.multi == before.multi) {
          readCurrentMulti();
          // The check recurs every few seconds, so the menus are refreshed only when the reread
          // multi differs.
          if (PatchChoice::Of(working_).multi != now.multi) {
            requestRefresh(kRefreshMultiBankMenu | kRefreshMultiPatchMenu);
          }
        }
        if (routing > 15) return;
        // Judged apart from the multi, so a multi chosen meanwhile does not stop the single from
        // being reread.
        if (found->single && found->singleLoaded && now.single == before.single) {
          readCurrentSingle(routing);
          if (PatchChoice::Of(working_).single != now.single) {
            requestRefresh(kRefreshSingleBankMenu | kRefreshSinglePatchMenu);
          }
        }
      });
}
