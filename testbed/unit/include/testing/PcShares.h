#pragma once
// The PC's side of a mount, as the remote-control program leaves it: a share in the
// PC's share table and a temporary account the unit may log on with.
#include <ctime>
#include <string>

namespace simunit {

// A disk share of the PC named `name` on `path` (such as L"E:\\"), for up to 4 users.
bool AddPcShare(const std::wstring& name, const std::wstring& path);
// The share's current connections; -1 when there is no such share.
int PcShareUses(const std::wstring& name);

// An account of the PC with `privilege` that expires at `expires`.
bool AddPcAccount(const std::string& name, const std::string& password, unsigned privilege, std::time_t expires);

}  // namespace simunit
