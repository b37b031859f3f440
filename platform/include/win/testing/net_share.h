#pragma once
// The server side of the share stand-in: the simulated unit opens a connection to a
// share when it mounts it and closes it when it lets go, which is what the current-use
// count of NetShareGetInfo reports.
#include <string>

#include "win/api.h"
#include "win/net_api.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// NERR_NetNameNotFound for an unknown share; ERROR_NOT_ENOUGH_QUOTA (nothing counted)
// when the share already has its maximum of users.
NET_API_STATUS OpenShareConnection(const std::string& netName);
// NERR_NetNameNotFound for an unknown share; ERROR_INVALID_PARAMETER when it has no
// connection.
NET_API_STATUS CloseShareConnection(const std::string& netName);

}  // namespace testing
}  // namespace win
