/*
 * Keeps the list of shared folders in a stored table and adds, reads, deletes and looks up its
 * entries. No list is held between calls: each one checks its arguments, opens its own StateTable,
 * tests the table's status and only then touches the records. Calls that change something end with
 * Save and return its result, so a failed write reaches the caller. The functions in the testing
 * namespace move a share's use count through the same table.
 */
#include "win/net_share.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "net_buffer.h"
#include "state_table.h"
#include "win/error.h"
#include "win/testing/net_share.h"

namespace win {

namespace {

using detail::NarrowText;
using detail::StateRecord;
using detail::StateTable;

constexpr const char* kShareFolder = "net";
constexpr const char* kShareTable = "shares";
// The owner may write the table and everyone may read it.
constexpr mode_t kShareTableMode = 0644;
constexpr const char* kForbiddenInShareName = "\"/\\[]:|<>+=;,?*";

// Counts wide characters, not UTF-8 bytes, and takes null as empty.
std::size_t WideLength(LPCWSTR text) { return text ? std::wcslen(text) : 0; }

// The field number of the first invalid field, 0 when all are valid.
DWORD InvalidField(const SHARE_INFO_2& info) {
  // The checks run in a fixed order, so with several bad fields the first one tested is reported:
  // a bad name hides a bad path.
  std::string name = NarrowText(info.shi2_netname);
  std::size_t nameLength = WideLength(info.shi2_netname);
  if (nameLength == 0 || nameLength > NNLEN || !detail::IsStorableText(name) ||
      name.find_first_of(kForbiddenInShareName) != std::string::npos)
    return SHARE_NETNAME_PARMNUM;
  // Plain disk shares are the only type accepted, so a type with extra flag bits is refused too.
  if (info.shi2_type != STYPE_DISKTREE) return SHARE_TYPE_PARMNUM;
  if (WideLength(info.shi2_remark) > MAXCOMMENTSZ || !detail::IsStorableText(NarrowText(info.shi2_remark)))
    return SHARE_REMARK_PARMNUM;
  // Fails on any bit outside ACCESS_ALL; no permission bits at all is valid.
  if (info.shi2_permissions & ~ACCESS_ALL) return SHARE_PERMISSIONS_PARMNUM;
  std::string path = NarrowText(info.shi2_path);
  if (path.empty() || !detail::IsStorableText(path)) return SHARE_PATH_PARMNUM;
  return 0;
}

// "E:", "E:\" and "e:\" name one device: compared ignoring case and trailing separators.
std::string DeviceKey(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  // A lone separator is kept, so "/" does not become an empty key. Case is left to the comparison
  // in NetShareCheck.
  return path;
}

}  // namespace

NET_API_STATUS NetShareAdd(LPCWSTR serverName, DWORD level, const BYTE* buffer, DWORD* parmErr) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (level != 2) return ERROR_INVALID_LEVEL;
  if (!buffer) return ERROR_INVALID_PARAMETER;
  // The cast relies on the level check above: level 2 is what promises a SHARE_INFO_2.
  const auto& info = *reinterpret_cast<const SHARE_INFO_2*>(buffer);
  if (DWORD field = InvalidField(info)) {
    // Written only when a field is at fault; on other errors the caller's value stays untouched.
    if (parmErr) *parmErr = field;
    return ERROR_INVALID_PARAMETER;
  }
  StateTable table(kShareFolder, kShareTable, kShareTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  std::string name = NarrowText(info.shi2_netname);
  if (table.Find(name) != table.Records().end()) return NERR_DuplicateShare;
  // Numbers are stored as decimal text and the use count starts at 0. The password is not stored.
  table.Records().push_back({{"name", name},
                             {"type", std::to_string(info.shi2_type)},
                             {"remark", NarrowText(info.shi2_remark)},
                             {"permissions", std::to_string(info.shi2_permissions)},
                             {"max_uses", std::to_string(info.shi2_max_uses)},
                             {"current_uses", "0"},
                             {"path", NarrowText(info.shi2_path)}});
  return table.Save();
}

// On success the caller owns the buffer and releases it with NetApiBufferFree. It is set to null
// before the table is opened, so a failure from there on leaves null.
NET_API_STATUS NetShareGetInfo(LPCWSTR serverName, LPCWSTR netName, DWORD level, BYTE** buffer) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (level != 2) return ERROR_INVALID_LEVEL;
  if (!buffer || !netName) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  StateTable table(kShareFolder, kShareTable, kShareTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  auto it = table.Find(NarrowText(netName));
  if (it == table.Records().end()) return NERR_NetNameNotFound;
  const StateRecord& record = *it;
  // The texts must be listed in the order of the NextText calls below: name, remark, path.
  // Changing one side alone would put a text into the wrong field.
  detail::NetBuffer out(
      1, sizeof(SHARE_INFO_2),
      {detail::TextField(record, "name"), detail::TextField(record, "remark"), detail::TextField(record, "path")});
  // Checked before the first write, since Record and NextText work inside this block.
  if (!out.Data()) return ERROR_NOT_ENOUGH_MEMORY;
  auto* info = reinterpret_cast<SHARE_INFO_2*>(out.Record(0));
  info->shi2_netname = out.NextText();
  info->shi2_type = detail::NumberField(record, "type");
  info->shi2_remark = out.NextText();
  info->shi2_permissions = detail::NumberField(record, "permissions");
  info->shi2_max_uses = detail::NumberField(record, "max_uses");
  info->shi2_current_uses = detail::NumberField(record, "current_uses");
  info->shi2_path = out.NextText();
  // Nothing is stored for the password, so none can be given back.
  info->shi2_passwd = nullptr;
  *buffer = out.Data();
  return NERR_Success;
}

NET_API_STATUS NetShareDel(LPCWSTR serverName, LPCWSTR netName, DWORD /*reserved*/) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (!netName) return ERROR_INVALID_PARAMETER;
  StateTable table(kShareFolder, kShareTable, kShareTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  auto it = table.Find(NarrowText(netName));
  if (it == table.Records().end()) return NERR_NetNameNotFound;
  // The use count is not consulted, so a share with open connections is removed as well.
  table.Records().erase(it);
  return table.Save();
}

NET_API_STATUS NetShareCheck(LPCWSTR serverName, LPCWSTR device, DWORD* type) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (!device || !type) return ERROR_INVALID_PARAMETER;
  // Both sides go through DeviceKey, so a query for "e:\" finds a share stored with the path "E:".
  std::string wanted = DeviceKey(NarrowText(device));
  StateTable table(kShareFolder, kShareTable, kShareTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  // Several shares may have the same path; the first one in the table decides the type.
  for (const StateRecord& record : table.Records()) {
    if (detail::SameNameIgnoringCase(DeviceKey(detail::TextField(record, "path")), wanted)) {
      *type = detail::NumberField(record, "type");
      return NERR_Success;
    }
  }
  return NERR_DeviceNotShared;
}

namespace testing {

namespace {

// Adds `delta` to the share's current-use count within [0, its maximum].
NET_API_STATUS ChangeUses(const std::string& netName, int delta) {
  StateTable table(kShareFolder, kShareTable, kShareTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  auto it = table.Find(netName);
  if (it == table.Records().end()) return NERR_NetNameNotFound;
  // Only the sign of delta counts: the use count moves by one in either direction.
  DWORD uses = detail::NumberField(*it, "current_uses");
  DWORD max = detail::NumberField(*it, "max_uses");
  // With a maximum of 2, a third connection is refused; an unlimited share never refuses.
  if (delta > 0 && max != SHI_USES_UNLIMITED && uses >= max) return ERROR_NOT_ENOUGH_QUOTA;
  // The count is unsigned, so going below 0 would wrap to a huge number.
  if (delta < 0 && uses == 0) return ERROR_INVALID_PARAMETER;
  (*it)["current_uses"] = std::to_string(delta > 0 ? uses + 1 : uses - 1);
  return table.Save();
}

}  // namespace

NET_API_STATUS OpenShareConnection(const std::string& netName) { return ChangeUses(netName, 1); }

NET_API_STATUS CloseShareConnection(const std::string& netName) { return ChangeUses(netName, -1); }

}  // namespace testing

}  // namespace win
