/*
 * Reads and rewrites the plug-in's program through its preset chunk to choose a unit or learn
 * which one it chose. CurrentProgram() is the gate for both ways: ChooseUnit() changes the record
 * it returns and hands it back, while WaitForUnit() reads it again and again as it idles the
 * plug-in.
 */
#include "UnitChoice.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "ProgramRecord.h"
#include "StopSignal.h"

namespace vsthost {

std::optional<ProgramRecord> CurrentProgram(VstHost& host) {
  const std::vector<unsigned char> chunk = host.getChunk(true);
  // The size is tested first, so the version is not read from a chunk that is empty or too short.
  if (chunk.size() != kProgramRecordBytes || ReadRecordVersion(chunk.data()) != kProgramRecordVersion)
    return std::nullopt;
  ProgramRecord record;
  std::memcpy(&record, chunk.data(), sizeof record);
  return record;
}

namespace {

constexpr const char* kNotStreaming = "the plug-in does not stream to units (its preset is not a Quorvin program)";

}  // namespace

std::string AddressText(std::uint32_t address) {
  // The highest byte is printed first, so the address must be in host order.
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xffu) + "." +
         std::to_string((address >> 8) & 0xffu) + "." + std::to_string(address & 0xffu);
}

bool ChooseUnit(VstHost& host, std::uint32_t address, std::string& error) {
  // Starting from the current record keeps the program's other settings as they are.
  std::optional<ProgramRecord> record = CurrentProgram(host);
  if (!record) {
    error = std::string("--unit: ") + kNotStreaming;
    return false;
  }
  record->manualAddress = address;
  record->manualAddressValid = 1;
  record->unitAddress = address;
  record->unitAddressValid = 1;
  // The name in the record may belong to the unit chosen before, so it is marked as not valid for
  // this address.
  record->unitNameValid = 0;
  record->unitIndex = kUnitIndexManual;
  record->autoSelect = 0;
  std::vector<unsigned char> chunk(sizeof *record);
  std::memcpy(chunk.data(), &*record, sizeof *record);
  if (host.setChunk(chunk, true) == 0) {
    error = "--unit: the plug-in refused the program that names " + AddressText(address);
    return false;
  }
  return true;
}

std::uint32_t WaitForUnit(VstHost& host, double seconds, std::string& error) {
  if (!CurrentProgram(host)) {
    error = std::string("--wait-for-unit: ") + kNotStreaming;
    return 0;
  }
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    const std::optional<ProgramRecord> record = CurrentProgram(host);
    // Looked at before the stop signal and the deadline, so a wait of 0 seconds still finds a unit
    // already chosen.
    if (record && record->unitAddressValid && record->unitAddress != 0) return record->unitAddress;
    // Ctrl-C ends the wait at once, with no reason of its own: the stop is told by the caller.
    if (testbedcli::StopSignal::received() != 0) {
      error.clear();
      return 0;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    // The plug-in gets its idle time only from this loop while the host waits. The deadline is
    // tested once a round, so the wait can run over by about one round.
    host.dispatch(effIdle);
    host.pump(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  char waited[32];
  std::snprintf(waited, sizeof waited, "%g", seconds);
  error = std::string("no unit found on the network within ") + waited +
          " s: is a unit announced over DNS-SD (pelorin-sim-unit --advertise) and avahi-daemon running?";
  return 0;
}

}  // namespace vsthost
