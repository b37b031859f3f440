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

// The yescrypt cost of the passwords this process hashes from now on (1 to 11; 0 the
// library's default, which the product keeps): a test that makes hundreds of accounts
// takes the cheapest. False, the cost unchanged, for one the hash does not take.
bool SetPasswordHashCost(unsigned long cost);

}  // namespace testing
}  // namespace win
