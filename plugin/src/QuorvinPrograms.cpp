// Programs and chunks: the table of 128 records and the working record.
#include <cstdio>
#include <cstring>

#include "Quorvin.h"
#include "QuorvinClient.h"

namespace {

// Names go out cut to the 24-byte program-name field, always terminated.
void CopyName(char* to, const char* name) {
  // The precision bounds the read as well as the write: at most 23 bytes of the source are looked
  // at, so a name that fills its field without a terminator is not read past them.
  if (to) std::snprintf(to, kProgramNameBytes, "%.*s", static_cast<int>(kProgramNameBytes - 1), name);
}

}  // namespace

void Quorvin::buildPrograms() {
  // Each slot starts as the same init record, so only the name tells them apart, counted from 1:
  // slot 0 is "Prog 1", slot 127 is "Prog 128".
  const ProgramRecord init = MakeInitRecord(kBuild.initRouting, kBuild.initMidiTarget);
  working_ = init;
  programs_ = std::make_unique<ProgramRecord[]>(kNumPrograms);
  for (int i = 0; i < kNumPrograms; ++i) {
    ProgramRecord& record = programs_[static_cast<std::size_t>(i)];
    record = init;
    std::snprintf(record.name, sizeof record.name, "Prog %d", i + 1);
  }
  working_ = programs_[0];
  // Only a new instance picks the first unit it finds, not a stored program.
  working_.autoSelect = 1;
  publishProgramNames();
  unitState_.publish(working_, unitErrorFirst_, unitErrorSecond_);
}

void Quorvin::publishProgramNames() {
  for (int i = 0; i < kNumPrograms; ++i) {
    // The current slot's entry in the table may be older than the working record, which takes the
    // edits and is stored back only by setProgram and by a bank getChunk.
    programNames_.publish(i, i == curProgram ? working_.name : programs_[static_cast<std::size_t>(i)].name);
  }
  programNames_.setCurrent(curProgram);
}

void Quorvin::setProgram(VstInt32 program) {
  if (program < 0 || program >= kNumPrograms) return;
  auto lock = lockState();
  // The edits go back to their slot before curProgram moves, or they would be lost. curProgram in
  // turn must move before applyProgram, which publishes the working name under it.
  programs_[static_cast<std::size_t>(curProgram)] = working_;
  curProgram = program;
  applyProgram(&programs_[static_cast<std::size_t>(program)]);
}

void Quorvin::setProgramName(char* name) {
  if (!name) return;
  auto lock = lockState();
  std::snprintf(working_.name, sizeof working_.name, "%.*s", static_cast<int>(kProgramNameBytes - 1), name);
  programNames_.publish(curProgram, working_.name);
}

// The getters read what was published: they never wait for the state lock.
void Quorvin::getProgramName(char* name) {
  char published[kProgramNameBytes];
  programNames_.read(programNames_.current(), published);
  CopyName(name, published);
}

bool Quorvin::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
  if (index < 0 || index >= kNumPrograms) return false;
  char published[kProgramNameBytes];
  programNames_.read(index, published);
  CopyName(text, published);
  return true;
}

VstInt32 Quorvin::getChunk(void** data, bool isPreset) {
  if (!data) return 0;
  auto lock = lockState();
  if (isPreset) {
    // The host gets a pointer to a copy the instance owns, so later edits of the working record
    // don't reach it. The next preset request overwrites it.
    presetChunk_ = working_;
    *data = &presetChunk_;
    return static_cast<VstInt32>(kProgramRecordBytes);
  }
  // The bank is handed out as the table itself, so the current slot must first take the working
  // record's edits.
  programs_[static_cast<std::size_t>(curProgram)] = working_;
  *data = programs_.get();
  return static_cast<VstInt32>(kBankBytes);
}

VstInt32 Quorvin::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  // The version read below needs the first four bytes. A chunk is then taken only if version and
  // exact size agree; otherwise 0 is returned and no record has changed.
  if (!data || byteSize < 4) return 0;
  const std::size_t size = static_cast<std::size_t>(byteSize);
  const std::uint32_t version = ReadRecordVersion(data);
  const ProgramRecord init = MakeInitRecord(kBuild.initRouting, kBuild.initMidiTarget);
  auto lock = lockState();

  if (isPreset) {
    ProgramRecord record;
    if (version == kProgramRecordOldVersion && size == kProgramRecordOldBytes) {
      record = UpgradeOldRecord(data, init);
    } else if (version == kProgramRecordVersion && size == kProgramRecordBytes) {
      std::memcpy(&record, data, kProgramRecordBytes);
    } else {
      return 0;
    }
    applyProgram(&record);
    return byteSize;
  }

  const auto* bytes = static_cast<const unsigned char*>(data);
  if (version == kProgramRecordOldVersion && size == kOldBankBytes) {
    for (int i = 0; i < kNumPrograms; ++i) {
      programs_[static_cast<std::size_t>(i)] =
          UpgradeOldRecord(bytes + static_cast<std::size_t>(i) * kProgramRecordOldBytes, init);
    }
  } else if (version == kProgramRecordVersion && size == kBankBytes) {
    std::memcpy(static_cast<void*>(programs_.get()), data, kBankBytes);
  } else {
    return 0;
  }
  // Copied bytes may hold names without a terminator, and every name is published below.
  for (int i = 0; i < kNumPrograms; ++i) TerminateRecordNames(programs_[static_cast<std::size_t>(i)]);
  // The working record is replaced without being stored first: the loaded bank wins over unsaved
  // edits. The program number stays as it was.
  applyProgram(&programs_[static_cast<std::size_t>(curProgram)]);
  return byteSize;
}

void Quorvin::applyProgram(const ProgramRecord* record) {
  if (!record) return;
  auto lock = lockState();
  // Callers pass a table slot or a local record; memmove would also bear the working record
  // itself.
  std::memmove(static_cast<void*>(&working_), record, sizeof working_);
  TerminateRecordNames(working_);
  // A stored unit is found by its name wherever it is now.
  namedUnitAddress_ = 0;
  publishProgramNames();
  publishSettings();
  if constexpr (kBuild.claimsChannel) QuorvinClient::UpdateChannelBusy(this);
  resolveUnit();
}
