/*
 * Answers the computer name from a stored override if there is one, otherwise from the host name
 * cut and upper-cased to fit. The override is one record in a state table, which the testing
 * setter writes and an empty name removes. Since each query reads the table anew, a change applies
 * from the next call.
 */
#include "win/computer_name.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hook_resets.h"
#include "state_table.h"
#include "win/error.h"
#include "win/paths.h"
#include "win/testing/computer_name.h"

namespace win {

namespace {

constexpr const char* kIdentityFolder = "machine";
constexpr const char* kIdentityTable = "identity";
constexpr const char* kEntry = "computer-name";
constexpr const char* kForbidden = " \"/\\*?:|<>";

bool HostComputerName(std::string* name) {
  char host[256] = {};
  // One byte is held back and stays zero, so a cut host name is still terminated.
  if (::gethostname(host, sizeof host - 1) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  // Keeps the part before the first dot: "box.lan" becomes "BOX".
  name->assign(host, std::strcspn(host, "."));
  if (name->size() > MAX_COMPUTERNAME_LENGTH) name->resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : *name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return true;
}

bool ReadOverride(std::string* name) {
  detail::StateTable table(kIdentityFolder, kIdentityTable, 0644);
  auto it = table.Find(kEntry);
  if (it == table.Records().end()) return false;
  *name = (*it)["value"];
  return true;
}

}  // namespace

BOOL GetComputerName(char* buffer, DWORD* size) {
  // A null buffer is accepted with size 0, which asks for the size needed.
  if (!size || (!buffer && *size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  if (!ReadOverride(&name) && !HostComputerName(&name)) return FALSE;
  // For "BOX" a short buffer reports 4, with the terminator; success reports 3, without it.
  if (*size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

namespace testing {

bool SetComputerNameOverride(const std::string& name) {
  if (name.size() > MAX_COMPUTERNAME_LENGTH || !detail::IsStorableText(name) ||
      name.find_first_of(kForbidden) != std::string::npos)
    return false;
  detail::StateTable table(kIdentityFolder, kIdentityTable, 0644);
  if (table.Status() != ERROR_SUCCESS) return false;
  auto it = table.Find(kEntry);
  // The old record goes first, so a new name replaces it.
  if (it != table.Records().end()) table.Records().erase(it);
  if (!name.empty()) table.Records().push_back({{"name", kEntry}, {"value", name}});
  return table.Save() == ERROR_SUCCESS;
}

}  // namespace testing

namespace detail {

void ResetComputerName() {
  // Nothing stored, nothing to undo: a reset writes no machine state of its own.
  if (::access((WinRoot() + "/" + kIdentityFolder + "/" + kIdentityTable).c_str(), F_OK) != 0) return;
  testing::SetComputerNameOverride("");
}

}  // namespace detail

}  // namespace win
