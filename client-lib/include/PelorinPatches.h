#pragma once
// The patches of the units: bank lists and current selections, answered from the
// process-wide patch cache, and patch selection sent to a unit. Units are IPv4
// addresses in host byte order; a unit is cached once the cache has an entry for it.
// Names are copied into the caller's buffer cut to length - 1 characters and always
// terminated. A channel outside 0-15 answers false or 255s and changes nothing.
// The functions that talk to the unit block; call them from the GUI side only.
#include <cstdint>

#include "QuorvinExport.h"

namespace PelorinPatches {

// True when the unit is cached and answers the patch protocol's Ping.
QUORVIN_EXPORT bool CheckServer(std::uint32_t unit);

// Number of multi or single banks; 0 when not cached.
QUORVIN_EXPORT int GetMultiBankCount(std::uint32_t unit);
QUORVIN_EXPORT int GetSingleBankCount(std::uint32_t unit);

// The bank's MSB, LSB and name; false when not cached or bankIndex is outside the list.
QUORVIN_EXPORT bool GetMultiBank(std::uint32_t unit, std::int32_t bankIndex, std::uint8_t* msb, std::uint8_t* lsb,
                                 char* name, unsigned length);
QUORVIN_EXPORT bool GetSingleBank(std::uint32_t unit, std::int32_t bankIndex, std::uint8_t* msb, std::uint8_t* lsb,
                                  char* name, unsigned length);

// The patch's name; false when not cached, either index is out of range or the slot is empty.
QUORVIN_EXPORT bool GetMultiPatch(std::uint32_t unit, std::int32_t bankIndex, std::int32_t patchIndex, char* name,
                                  unsigned length);
QUORVIN_EXPORT bool GetSinglePatch(std::uint32_t unit, std::int32_t bankIndex, std::int32_t patchIndex, char* name,
                                   unsigned length);

// The cached current multi or single; 255s, and false, when not cached. Creates no entry.
QUORVIN_EXPORT bool GetMulti(std::uint32_t unit, std::uint8_t* msb, std::uint8_t* lsb, std::uint8_t* program);
QUORVIN_EXPORT bool GetSingle(std::uint32_t unit, std::int32_t channel, std::uint8_t* msb, std::uint8_t* lsb,
                              std::uint8_t* program);

// Resets the unit's entry, creating it when needed, and loads the banks, the current
// multi and the 16 current singles from the unit.
QUORVIN_EXPORT void UpdatePatches(std::uint32_t unit);

// Sends the selection to the unit and marks it unconfirmed (a multi marks all 17
// selections); false when CheckServer fails.
QUORVIN_EXPORT bool SetMulti(std::uint32_t unit, std::uint8_t msb, std::uint8_t lsb, std::uint8_t program);
QUORVIN_EXPORT bool SetSingle(std::uint32_t unit, std::int32_t channel, std::uint8_t msb, std::uint8_t lsb,
                              std::uint8_t program);

// Whether the unit reports the selection this client set. True with loaded false
// while nothing is known or the unit still reports another one; false when the
// unit cannot be asked. Confirming a multi re-reads the 16 singles.
QUORVIN_EXPORT bool CheckMultiLoaded(bool* loaded, std::uint32_t unit);
QUORVIN_EXPORT bool CheckSingleLoaded(bool* loaded, std::uint32_t unit, std::int32_t channel);

}  // namespace PelorinPatches
