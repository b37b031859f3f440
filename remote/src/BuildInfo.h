#pragma once
// The program's version: "1.4" and the date it was built on.

namespace pelremote {

inline constexpr const char* kProgramVersion = "1.4";
// Eight digits, year month day.
const char* BuildDate();

}  // namespace pelremote
