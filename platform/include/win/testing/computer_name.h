#pragma once
// The computer name GetComputerName reports, set for every process on this $WIN_ROOT.
#include <string>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// Sets the name; an empty name goes back to the host's. False for a name longer than
// MAX_COMPUTERNAME_LENGTH or holding a control character, a space or one of "/\*?:|<>.
bool SetComputerNameOverride(const std::string& name);

}  // namespace testing
}  // namespace win
