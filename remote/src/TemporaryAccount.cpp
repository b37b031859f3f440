// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/error.h"
#include "win/net_api.h"
#include "win/net_user.h"

#include "TemporaryAccount.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include <wx/wxcrt.h>

#include "OwnerMark.h"

namespace pelremote {

namespace {

// A number below `bound` from the system's cryptographic source, without modulo bias;
// false when the source fails.
bool RandomBelow(unsigned bound, unsigned* value) {
  // The largest multiple of bound that fits, so every remainder has equally many draws. For bound
  // 10 it is 4294967290, and the six draws from there up are thrown away. A bound of zero would
  // divide by zero.
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    std::uint32_t draw = 0;
    const ssize_t got = getrandom(&draw, sizeof(draw), 0);
    // A signal is no failure, so the draw is repeated; any other error or a short read gives up.
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof(draw))) return false;
    if (draw < limit) {
      *value = draw % bound;
      return true;
    }
  }
}

// Eight letters and digits; no character that would break the mount options.
bool MakePassword(std::wstring* password) {
  password->clear();
  for (int i = 0; i < 8; ++i) {
    unsigned kind = 0, pick = 0;
    // The first draw picks digit, small or capital letter, the second the place in that range:
    // kind 1 and pick 4 give 'e'.
    if (!RandomBelow(3, &kind) || !RandomBelow(kind == 0 ? 10 : 26, &pick)) return false;
    const wchar_t base = kind == 0 ? L'0' : kind == 1 ? L'a' : L'A';
    password->push_back(static_cast<wchar_t>(base + pick));
  }
  return true;
}

// Only a hundred names can come out, so the caller has to check for one already taken.
bool MakeUserName(std::wstring* name) {
  unsigned a = 0, b = 0;
  if (!RandomBelow(10, &a) || !RandomBelow(10, &b)) return false;
  *name = L"Pelorin" + std::to_wstring(a) + std::to_wstring(b);
  return true;
}

// Compares without regard to case. AccountNames may return a partial list, so false means only
// that the name was not among those read.
bool AccountExists(const std::wstring& name) {
  const wxString wanted(name);
  for (const wxString& account : TemporaryAccount::AccountNames())
    if (wanted.IsSameAs(account, false)) return true;
  return false;
}

// Reckoned afresh at each call, so Enable starts the minute again rather than keeping what Add
// left of it.
win::DWORD Expiry() { return static_cast<win::DWORD>(std::time(nullptr) + TemporaryAccount::kLifetimeSeconds); }

}  // namespace

// An empty name_ means no account was made, and nothing is deleted.
TemporaryAccount::~TemporaryAccount() {
  if (!name_.empty()) win::NetUserDel(nullptr, name_.c_str());
  password_.assign(password_.size(), L'\0');
}

bool TemporaryAccount::Create() { return Add() && Enable(); }

bool TemporaryAccount::Add() {
  if (!MakePassword(&password_)) return false;
  std::wstring name;
  bool free = false;
  // Each draw is independent and may repeat an earlier name; the limit ends the search when every
  // name is taken.
  for (int draw = 0; draw < kMaxNameDraws && !free; ++draw) {
    if (!MakeUserName(&name)) return false;
    free = !AccountExists(name);
  }
  if (!free) return false;
  // Made with user privilege, as an account must be, but disabled and expiring: nobody
  // can log on with it yet, and it lapses by itself if this program dies now.
  std::wstring comment = OwnerMark::Append(kComment).ToStdWstring();
  // The record only borrows the strings' buffers, so name, comment and password_ must stay
  // unchanged until NetUserAdd returns.
  win::USER_INFO_2 add{};
  add.usri2_name = name.data();
  add.usri2_password = password_.data();
  add.usri2_priv = win::USER_PRIV_USER;
  add.usri2_flags = win::UF_SCRIPT | win::UF_ACCOUNTDISABLE;
  add.usri2_comment = comment.data();
  add.usri2_acct_expires = Expiry();
  win::DWORD parmErr = 0;
  if (win::NetUserAdd(nullptr, 2, reinterpret_cast<const win::BYTE*>(&add), &parmErr) != win::NERR_Success)
    return false;
  // Set only after the account exists: the destructor deletes whatever name_ holds, and after a
  // failed add that could be somebody else's account.
  name_ = name;
  return true;
}

bool TemporaryAccount::Enable() {
  if (name_.empty()) return false;
  win::BYTE* buffer = nullptr;
  // The whole record is read, changed in three fields and written back, so that the other settings
  // made by Add, the comment among them, are kept.
  if (win::NetUserGetInfo(nullptr, name_.c_str(), 2, &buffer) != win::NERR_Success) return false;
  auto* info = reinterpret_cast<win::USER_INFO_2*>(buffer);
  info->usri2_priv = win::USER_PRIV_GUEST;
  info->usri2_flags &= ~win::UF_ACCOUNTDISABLE;
  info->usri2_acct_expires = Expiry();
  win::DWORD parmErr = 0;
  const bool set = win::NetUserSetInfo(nullptr, name_.c_str(), 2, buffer, &parmErr) == win::NERR_Success;
  // info points into this buffer, so it is freed only after the changed record has been written.
  win::NetApiBufferFree(buffer);
  return set;
}

std::vector<wxString> TemporaryAccount::AccountNames() {
  std::vector<wxString> names;
  win::DWORD index = 0;
  for (;;) {
    win::DWORD count = 0;
    void* buffer = nullptr;
    const win::NET_API_STATUS status =
        win::NetQueryDisplayInformation(nullptr, 1, index, 100, win::MAX_PREFERRED_LENGTH, &count, &buffer);
    // A failed page ends the listing, and the names gathered so far are still returned.
    if (status != win::NERR_Success && status != win::ERROR_MORE_DATA) break;
    const auto* users = static_cast<const win::NET_DISPLAY_USER*>(buffer);
    for (win::DWORD i = 0; i < count; ++i) {
      names.emplace_back(users[i].usri1_name);
      // The last entry's index is where the next page starts.
      index = users[i].usri1_next_index;
    }
    if (buffer) win::NetApiBufferFree(buffer);
    // A page without entries would leave index where it was, and the loop would ask for the same
    // page forever.
    if (status != win::ERROR_MORE_DATA || count == 0) break;
  }
  return names;
}

// The name's form is tested first, so other accounts are never queried.
bool TemporaryAccount::LooksTemporary(const wxString& name, std::time_t now, wxString* comment) {
  if (name.length() != 9 || !name.Left(7).IsSameAs("Pelorin", false) || !wxIsdigit(name[7]) || !wxIsdigit(name[8]))
    return false;
  win::BYTE* buffer = nullptr;
  if (win::NetUserGetInfo(nullptr, name.wc_str(), 2, &buffer) != win::NERR_Success) return false;
  const auto* info = reinterpret_cast<const win::USER_INFO_2*>(buffer);
  const bool restricted = info->usri2_priv == win::USER_PRIV_GUEST || (info->usri2_flags & win::UF_ACCOUNTDISABLE);
  // With now at 1000 an expiry up to 1060 passes, and so does one already past, as a crash leaves
  // behind.
  const bool temporary = restricted && info->usri2_acct_expires != win::TIMEQ_FOREVER &&
                         static_cast<std::time_t>(info->usri2_acct_expires) <= now + kLifetimeSeconds;
  // Filled whenever the account could be read, even if the answer is false, and copied before the
  // buffer it comes from is freed.
  if (comment) *comment = info->usri2_comment ? wxString(info->usri2_comment) : wxString();
  win::NetApiBufferFree(buffer);
  return temporary;
}

}  // namespace pelremote
