#pragma once
// The plug-in's state as an Ardour session file keeps it: the chunk of its programs,
// base64 in an element <chunk program="0"> of the plug-in's processor.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ardourtest {

// Makes the first program of the first chunk at or after `from` stream to the unit at
// `address` (host order) as its manual address, on `routing`, as the plug-in saves such a
// program; false when there is no such chunk or its first program is not a current record.
bool ChooseManualUnit(std::string& xml, std::uint32_t address, std::uint8_t routing, std::size_t from = 0);

}  // namespace ardourtest
