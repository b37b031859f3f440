#pragma once
// The server side of the account stand-in: what the simulated unit asks when it mounts a
// share with an account's name and password.
#include <string>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// ERROR_SUCCESS when the account exists, the password matches its hash, the account is
// not disabled, its privilege is guest and its expiry lies ahead; else
// ERROR_LOGON_FAILURE (no such account or a wrong password), ERROR_ACCOUNT_DISABLED,
// ERROR_ACCOUNT_RESTRICTION (not a guest) or ERROR_ACCOUNT_EXPIRED.
DWORD CheckAccountCredentials(const std::string& userName, const std::string& password);

}  // namespace testing
}  // namespace win
