/*
 * Implements the local-account calls over one table of text records, and checks a name and
 * password against it. Each Net call first refuses other servers, unsupported levels and missing
 * pointers, then opens the table, tests its status and looks up or edits records; calls that
 * change something end with Save and return its result. Passwords are turned into salted hashes
 * before the table is opened, and only the hash goes into a record. Query results leave in one
 * NetBuffer, whose strings must be taken in the order they were put in. The hash cost is the only
 * value kept in memory between calls.
 */
#include "win/net_user.h"

#include <crypt.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "hook_resets.h"
#include "net_buffer.h"
#include "state_table.h"
#include "win/error.h"
#include "win/testing/net_user.h"

namespace win {

namespace {

using detail::NarrowText;
using detail::StateRecord;
using detail::StateTable;

constexpr const char* kAccountFolder = "net";
constexpr const char* kAccountTable = "accounts";
// Only the owning user may read or write the table, since its records hold password hashes.
constexpr mode_t kAccountTableMode = 0600;
constexpr const char* kForbiddenInAccountName = "\"/\\[]:;|=,+*?<>@";
constexpr DWORD kMaxDisplayEntries = 100;
// yescrypt, the system's own password hash.
constexpr const char* kHashPrefix = "$y$";
// yescrypt's cost for new hashes; 0 is the library's default, which only tests lower.
std::atomic<unsigned long> g_hashCost{0};

// A password held only as long as it is needed and wiped when it goes.
class Secret {
 public:
  explicit Secret(LPCWSTR text) : text_(NarrowText(text)) {}
  explicit Secret(std::string text) : text_(std::move(text)) {}
  // A plain memset just before the memory is released may be dropped as a dead store;
  // explicit_bzero is not. Nothing changes the text after construction, so its size still covers
  // the whole password.
  ~Secret() { explicit_bzero(text_.data(), text_.size()); }
  // With copying deleted, a password cannot be duplicated by accident, and helpers have to take it
  // by reference.
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The work area of crypt_r can keep data derived from the password, so it is wiped before it is
// freed. It is large, which is why its users allocate it on the heap.
struct CryptScratch {
  crypt_data data{};
  ~CryptScratch() { explicit_bzero(&data, sizeof data); }
};

// A fresh salted hash of the password, empty when the hashing library fails.
std::string HashPassword(const Secret& password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes passed in, the library takes them from the system, so two accounts with
  // the same password get different hashes.
  if (!crypt_gensalt_rn(kHashPrefix, g_hashCost.load(), nullptr, 0, salt, sizeof salt)) return {};
  auto scratch = std::make_unique<CryptScratch>();
  const char* hash = crypt_r(password.Text().c_str(), salt, &scratch->data);
  // Failure shows as null or as a string that starts with an asterisk; such a string must not be
  // stored as a hash.
  if (!hash || hash[0] == '*') return {};
  // The pointer leads into scratch, so the returned string has to be built here, before scratch is
  // wiped.
  return hash;
}

// The stored hash doubles as the setting for crypt_r: it starts with the method, cost and salt, so
// the right password reproduces the same string. Hashes made at another cost therefore still
// match.
bool PasswordMatches(const Secret& password, const std::string& stored) {
  if (stored.empty()) return false;
  auto scratch = std::make_unique<CryptScratch>();
  const char* hash = crypt_r(password.Text().c_str(), stored.c_str(), &scratch->data);
  // The lengths must agree before the loop, which indexes both strings up to the stored size.
  if (!hash || std::strlen(hash) != stored.size()) return false;
  unsigned char diff = 0;  // every byte compared, whatever the first difference
  for (std::size_t i = 0; i < stored.size(); ++i) diff |= static_cast<unsigned char>(hash[i] ^ stored[i]);
  return diff == 0;
}

// The limit counts wide units, not UTF-8 bytes. A null or empty name fails on its length of 0.
bool IsValidName(LPCWSTR text) {
  std::string name = NarrowText(text);
  std::size_t length = text ? std::wcslen(text) : 0;
  return length > 0 && length <= UNLEN && name != "." && name != ".." && detail::IsStorableText(name) &&
         name.find_first_of(kForbiddenInAccountName) == std::string::npos;
}

// Checked on the wide text itself, so that no narrow copy of the password is left behind.
bool IsValidPassword(LPCWSTR text) {
  // Null passes: NetUserAdd then hashes an empty password, while NetUserSetInfo keeps the stored
  // hash.
  if (!text) return true;
  std::size_t length = 0;
  for (; text[length]; ++length) {
    if (text[length] < 0x20 || text[length] == 0x7F) return false;
  }
  return length <= PWLEN;
}

bool IsValidText(LPCWSTR text) { return detail::IsStorableText(NarrowText(text)); }

// Seconds since 1970 in 32 bits, the scale on which password_set and expires are compared.
DWORD Now() { return static_cast<DWORD>(std::time(nullptr)); }

// The field number of the first invalid field shared by both levels, 0 when all are valid.
DWORD InvalidCommonField(LPCWSTR password, DWORD priv, DWORD maxPriv, LPCWSTR homeDir, LPCWSTR comment,
                         LPCWSTR scriptPath) {
  if (!IsValidPassword(password)) return USER_PASSWORD_PARMNUM;
  // With USER_PRIV_USER as the maximum only that exact level passes, so NetUserAdd refuses guests
  // as well as administrators. With USER_PRIV_ADMIN every level up to it passes.
  if (priv > maxPriv || (maxPriv == USER_PRIV_USER && priv != USER_PRIV_USER)) return USER_PRIV_PARMNUM;
  if (!IsValidText(homeDir)) return USER_HOME_DIR_PARMNUM;
  if (!IsValidText(comment)) return USER_COMMENT_PARMNUM;
  if (!IsValidText(scriptPath)) return USER_SCRIPT_PATH_PARMNUM;
  return 0;
}

// The caller may pass no parmErr and still gets the same status.
NET_API_STATUS Refuse(DWORD field, DWORD* parmErr) {
  if (parmErr) *parmErr = field;
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

NET_API_STATUS NetUserAdd(LPCWSTR serverName, DWORD level, const BYTE* buffer, DWORD* parmErr) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
  if (!buffer) return ERROR_INVALID_PARAMETER;
  // Levels 1 and 2 begin with the same fields; level 2 adds the expiry and the full name.
  const auto& info = *reinterpret_cast<const USER_INFO_1*>(buffer);
  // Stays null for level 1, whose buffer ends before the level 2 fields, so these must be read
  // through this pointer only after testing it.
  const auto* more = level == 2 ? reinterpret_cast<const USER_INFO_2*>(buffer) : nullptr;
  if (!IsValidName(info.usri1_name)) return Refuse(USER_NAME_PARMNUM, parmErr);
  if (DWORD field = InvalidCommonField(info.usri1_password, info.usri1_priv, USER_PRIV_USER, info.usri1_home_dir,
                                       info.usri1_comment, info.usri1_script_path))
    return Refuse(field, parmErr);
  if (more && !IsValidText(more->usri2_full_name)) return Refuse(USER_FULL_NAME_PARMNUM, parmErr);
  Secret password(info.usri1_password);
  // Hashing is slow by design, so it runs before the table is opened.
  std::string hash = HashPassword(password);
  if (hash.empty()) return ERROR_NOT_SUPPORTED;
  StateTable table(kAccountFolder, kAccountTable, kAccountTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  std::string name = NarrowText(info.usri1_name);
  if (table.Find(name) != table.Records().end()) return NERR_UserExists;
  // Numbers are stored as decimal text and read back with NumberField. Level 1 carries no expiry,
  // so such an account gets TIMEQ_FOREVER, which the logon check exempts from expiring.
  table.Records().push_back({{"name", name},
                             {"hash", hash},
                             {"password_set", std::to_string(Now())},
                             {"priv", std::to_string(info.usri1_priv)},
                             {"flags", std::to_string(info.usri1_flags)},
                             {"expires", std::to_string(more ? more->usri2_acct_expires : TIMEQ_FOREVER)},
                             {"home_dir", NarrowText(info.usri1_home_dir)},
                             {"comment", NarrowText(info.usri1_comment)},
                             {"script_path", NarrowText(info.usri1_script_path)},
                             {"full_name", more ? NarrowText(more->usri2_full_name) : ""}});
  return table.Save();
}

NET_API_STATUS NetUserGetInfo(LPCWSTR serverName, LPCWSTR userName, DWORD level, BYTE** buffer) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (level != 2) return ERROR_INVALID_LEVEL;
  if (!buffer || !userName) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  StateTable table(kAccountFolder, kAccountTable, kAccountTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  auto it = table.Find(NarrowText(userName));
  if (it == table.Records().end()) return NERR_UserNotFound;
  const StateRecord& record = *it;
  // The order of these nine texts is a contract with the NextText calls below; a text added or
  // moved here must be added or moved there too. The four empty ones fill fields that the table
  // does not keep.
  detail::NetBuffer out(
      1, sizeof(USER_INFO_2),
      {detail::TextField(record, "name"), detail::TextField(record, "home_dir"), detail::TextField(record, "comment"),
       detail::TextField(record, "script_path"), detail::TextField(record, "full_name"), "", "", "", ""});
  if (!out.Data()) return ERROR_NOT_ENOUGH_MEMORY;
  auto* info = reinterpret_cast<USER_INFO_2*>(out.Record(0));
  info->usri2_name = out.NextText();
  info->usri2_password = nullptr;
  DWORD set = detail::NumberField(record, "password_set");
  // The age is in seconds and stays at 0 if the clock was set back, where the unsigned subtraction
  // would wrap to a huge number.
  info->usri2_password_age = Now() > set ? Now() - set : 0;
  info->usri2_priv = detail::NumberField(record, "priv");
  info->usri2_home_dir = out.NextText();
  info->usri2_comment = out.NextText();
  info->usri2_flags = detail::NumberField(record, "flags");
  info->usri2_script_path = out.NextText();
  info->usri2_full_name = out.NextText();
  info->usri2_usr_comment = out.NextText();
  info->usri2_parms = out.NextText();
  info->usri2_workstations = out.NextText();
  info->usri2_logon_server = out.NextText();
  info->usri2_acct_expires = detail::NumberField(record, "expires");
  info->usri2_max_storage = 0xFFFFFFFF;
  info->usri2_logon_hours = nullptr;
  *buffer = out.Data();
  return NERR_Success;
}

NET_API_STATUS NetUserSetInfo(LPCWSTR serverName, LPCWSTR userName, DWORD level, const BYTE* buffer, DWORD* parmErr) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (level != 2) return ERROR_INVALID_LEVEL;
  if (!buffer || !userName) return ERROR_INVALID_PARAMETER;
  const auto& info = *reinterpret_cast<const USER_INFO_2*>(buffer);
  // The name may be left null or repeated in another case, but an account cannot be renamed here.
  if (info.usri2_name && !detail::SameNameIgnoringCase(NarrowText(info.usri2_name), NarrowText(userName)))
    return Refuse(USER_NAME_PARMNUM, parmErr);
  if (DWORD field = InvalidCommonField(info.usri2_password, info.usri2_priv, USER_PRIV_ADMIN, info.usri2_home_dir,
                                       info.usri2_comment, info.usri2_script_path))
    return Refuse(field, parmErr);
  if (!IsValidText(info.usri2_full_name)) return Refuse(USER_FULL_NAME_PARMNUM, parmErr);
  // Stays empty when no password is given, which later means that the stored hash is kept.
  // NetUserGetInfo returns a null password, so its result can be edited and passed back without
  // touching the password.
  std::string hash;
  if (info.usri2_password) {
    Secret password(info.usri2_password);
    hash = HashPassword(password);
    if (hash.empty()) return ERROR_NOT_SUPPORTED;
  }
  StateTable table(kAccountFolder, kAccountTable, kAccountTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  auto it = table.Find(NarrowText(userName));
  if (it == table.Records().end()) return NERR_UserNotFound;
  StateRecord& record = *it;
  if (!hash.empty()) {
    // Hash and time change together, so that the password age restarts with the new password.
    record["hash"] = hash;
    record["password_set"] = std::to_string(Now());
  }
  // From here every field is overwritten, so a null text clears the stored one instead of leaving
  // it alone.
  record["priv"] = std::to_string(info.usri2_priv);
  record["flags"] = std::to_string(info.usri2_flags);
  record["expires"] = std::to_string(info.usri2_acct_expires);
  record["home_dir"] = NarrowText(info.usri2_home_dir);
  record["comment"] = NarrowText(info.usri2_comment);
  record["script_path"] = NarrowText(info.usri2_script_path);
  record["full_name"] = NarrowText(info.usri2_full_name);
  return table.Save();
}

NET_API_STATUS NetUserDel(LPCWSTR serverName, LPCWSTR userName) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (!userName) return ERROR_INVALID_PARAMETER;
  StateTable table(kAccountFolder, kAccountTable, kAccountTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  auto it = table.Find(NarrowText(userName));
  if (it == table.Records().end()) return NERR_UserNotFound;
  table.Records().erase(it);
  return table.Save();
}

NET_API_STATUS NetQueryDisplayInformation(LPCWSTR serverName, DWORD level, DWORD index, DWORD entriesRequested,
                                          DWORD /*preferredMaximumLength*/, DWORD* returnedEntryCount,
                                          void** sortedBuffer) {
  if (!detail::IsLocalServer(serverName)) return ERROR_NOT_SUPPORTED;
  if (level != 1) return ERROR_INVALID_LEVEL;
  if (!returnedEntryCount || !sortedBuffer) return ERROR_INVALID_PARAMETER;
  *returnedEntryCount = 0;
  *sortedBuffer = nullptr;
  StateTable table(kAccountFolder, kAccountTable, kAccountTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  // Sorting works on a copy, which leaves the table's own order as it is. The index counts
  // positions in this sorted list.
  std::vector<StateRecord> records = table.Records();
  std::sort(records.begin(), records.end(), [](const StateRecord& a, const StateRecord& b) {
    return strcasecmp(detail::TextField(a, "name").c_str(), detail::TextField(b, "name").c_str()) < 0;
  });
  // Clamping the start keeps the subtraction below from wrapping; an index past the end gives
  // success with no entries and a null buffer.
  std::size_t first = std::min<std::size_t>(index, records.size());
  // With 250 accounts, index 0 and 500 requested, count is 100 and the call returns
  // ERROR_MORE_DATA. Index 200 then leaves 50, and the call returns success.
  std::size_t count = std::min<std::size_t>({records.size() - first, entriesRequested, kMaxDisplayEntries});
  if (count == 0) return NERR_Success;
  // Three texts per record, in the same order as the NextText calls in the loop below.
  std::vector<std::string> texts;
  for (std::size_t i = first; i < first + count; ++i) {
    texts.push_back(detail::TextField(records[i], "name"));
    texts.push_back(detail::TextField(records[i], "comment"));
    texts.push_back(detail::TextField(records[i], "full_name"));
  }
  detail::NetBuffer out(count, sizeof(NET_DISPLAY_USER), texts);
  if (!out.Data()) return ERROR_NOT_ENOUGH_MEMORY;
  for (std::size_t i = 0; i < count; ++i) {
    auto* entry = reinterpret_cast<NET_DISPLAY_USER*>(out.Record(i));
    entry->usri1_name = out.NextText();
    entry->usri1_comment = out.NextText();
    entry->usri1_flags = detail::NumberField(records[first + i], "flags");
    entry->usri1_full_name = out.NextText();
    // The id comes from the sorted position and is not stored: the first account gets 1000.
    entry->usri1_user_id = static_cast<DWORD>(first + i + 1000);
    // Passing the last entry's value as the next index continues the listing: after entries 0 to
    // 99 it is 100.
    entry->usri1_next_index = static_cast<DWORD>(first + i + 1);
  }
  *returnedEntryCount = static_cast<DWORD>(count);
  *sortedBuffer = out.Data();
  return first + count < records.size() ? ERROR_MORE_DATA : NERR_Success;
}

namespace testing {

DWORD CheckAccountCredentials(const std::string& userName, const std::string& password) {
  Secret given(password);
  StateTable table(kAccountFolder, kAccountTable, kAccountTableMode);
  if (table.Status() != ERROR_SUCCESS) return table.Status();
  auto it = table.Find(userName);
  // An unknown name and a wrong password give the same error, and the account's state is looked at
  // only after the password has matched.
  if (it == table.Records().end() || !PasswordMatches(given, detail::TextField(*it, "hash")))
    return ERROR_LOGON_FAILURE;
  if (detail::NumberField(*it, "flags") & UF_ACCOUNTDISABLE) return ERROR_ACCOUNT_DISABLED;
  if (detail::NumberField(*it, "priv") != USER_PRIV_GUEST) return ERROR_ACCOUNT_RESTRICTION;
  DWORD expires = detail::NumberField(*it, "expires");
  // The account is already expired in the very second stored in expires.
  if (expires != TIMEQ_FOREVER && Now() >= expires) return ERROR_ACCOUNT_EXPIRED;
  return ERROR_SUCCESS;
}

bool SetPasswordHashCost(unsigned long cost) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // Making a trial salt lets the library judge the cost; if it refuses, the current cost stays in
  // force.
  if (!crypt_gensalt_rn(kHashPrefix, cost, nullptr, 0, salt, sizeof salt)) return false;
  g_hashCost.store(cost);
  return true;
}

}  // namespace testing

namespace detail {

void ResetPasswordHashCost() { g_hashCost.store(0); }

}  // namespace detail

}  // namespace win
