/*
 * Sets up the PC side of a share test through the Windows network calls: a read-only disk share,
 * its current use count, and local accounts with a chosen privilege and expiry.
 */
#include "testing/PcShares.h"

#include "win/net_share.h"
#include "win/net_user.h"

namespace simunit {

namespace {

// Widens char by char without decoding, so it suits ASCII text only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

bool AddPcShare(const std::wstring& name, const std::wstring& path) {
  // The structure takes pointers to writable text, so copies are made that outlive the call.
  std::wstring netName = name;
  std::wstring folder = path;
  win::SHARE_INFO_2 info{};
  info.shi2_netname = netName.data();
  info.shi2_type = win::STYPE_DISKTREE;
  info.shi2_permissions = win::ACCESS_READ | win::ACCESS_EXEC;
  info.shi2_max_uses = 4;
  info.shi2_path = folder.data();
  win::DWORD parmErr = 0;
  return win::NetShareAdd(nullptr, 2, reinterpret_cast<const win::BYTE*>(&info), &parmErr) == win::NERR_Success;
}

// Returns -1 when the share cannot be queried, which keeps that apart from a share with 0 uses.
int PcShareUses(const std::wstring& name) {
  win::BYTE* buffer = nullptr;
  if (win::NetShareGetInfo(nullptr, name.c_str(), 2, &buffer) != win::NERR_Success) return -1;
  const int uses = static_cast<int>(reinterpret_cast<const win::SHARE_INFO_2*>(buffer)->shi2_current_uses);
  win::NetApiBufferFree(buffer);
  return uses;
}

bool AddPcAccount(const std::string& name, const std::string& password, unsigned privilege, std::time_t expires) {
  std::wstring user = Wide(name);
  std::wstring secret = Wide(password);
  win::USER_INFO_1 add{};
  add.usri1_name = user.data();
  add.usri1_password = secret.data();
  // Level 1 has no expiry field, so the account starts as a plain user and gets its real privilege
  // and expiry at level 2 below.
  add.usri1_priv = win::USER_PRIV_USER;
  add.usri1_flags = win::UF_SCRIPT;
  win::DWORD parmErr = 0;
  if (win::NetUserAdd(nullptr, 1, reinterpret_cast<const win::BYTE*>(&add), &parmErr) != win::NERR_Success)
    return false;
  win::BYTE* buffer = nullptr;
  if (win::NetUserGetInfo(nullptr, user.c_str(), 2, &buffer) != win::NERR_Success) return false;
  auto* info = reinterpret_cast<win::USER_INFO_2*>(buffer);
  info->usri2_priv = privilege;
  info->usri2_acct_expires = static_cast<win::DWORD>(expires);
  const bool set = win::NetUserSetInfo(nullptr, user.c_str(), 2, buffer, &parmErr) == win::NERR_Success;
  win::NetApiBufferFree(buffer);
  return set;
}

}  // namespace simunit
