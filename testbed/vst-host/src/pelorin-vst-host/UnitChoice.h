#pragma once
// How the command-line host points a streaming plug-in (Quorvin FX or Quorvin
// Instrument) at a unit, as a person does: through the plug-in's own program, whose
// preset chunk holds the unit it streams to and the address typed into its editor.
#include <cstdint>
#include <optional>
#include <string>

#include "ProgramRecord.h"
#include "VstHost.h"

namespace vsthost {

// The current program, when the plug-in's preset is a streaming plug-in's record.
std::optional<ProgramRecord> CurrentProgram(VstHost& host);

// Puts `address` into the plug-in's current program as its manual address and chooses
// it. False with the reason when the plug-in is not a streaming one or refuses.
bool ChooseUnit(VstHost& host, std::uint32_t address, std::string& error);

// Idles the plug-in (its idle call and the platform's queue, as a host with an open
// project does) until its current program names a unit it found, at most `seconds`.
// The unit's address, or 0 with the reason; 0 with no reason when a stop signal ended the
// wait.
std::uint32_t WaitForUnit(VstHost& host, double seconds, std::string& error);

std::string AddressText(std::uint32_t address);

}  // namespace vsthost
