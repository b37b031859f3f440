// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/error.h"
#include "win/net_api.h"
#include "win/net_share.h"
#include "win/net_user.h"
#include "win/system_library.h"

#include "DiscCycle.h"

#include <sys/random.h>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "PelorinDescription.h"
#include "PelorinXMLRPC.h"
#include "PluginInstaller.h"
#include "Prompts.h"
#include "RemoteMessages.h"

namespace pelremote {

namespace {

constexpr int kAccountLifetimeSeconds = 60;

// A number below `bound` from the system's cryptographic source, without modulo bias;
// false when the source fails.
bool RandomBelow(unsigned bound, unsigned* value) {
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    std::uint32_t draw = 0;
    const ssize_t got = getrandom(&draw, sizeof(draw), 0);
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
    if (!RandomBelow(3, &kind) || !RandomBelow(kind == 0 ? 10 : 26, &pick)) return false;
    const wchar_t base = kind == 0 ? L'0' : kind == 1 ? L'a' : L'A';
    password->push_back(static_cast<wchar_t>(base + pick));
  }
  return true;
}

bool MakeUserName(std::wstring* name) {
  unsigned a = 0, b = 0;
  if (!RandomBelow(10, &a) || !RandomBelow(10, &b)) return false;
  *name = L"Pelorin" + std::to_wstring(a) + std::to_wstring(b);
  return true;
}

bool AccountExists(const std::wstring& name) {
  const wxString wanted(name);
  win::DWORD index = 0;
  for (;;) {
    win::DWORD count = 0;
    void* buffer = nullptr;
    const win::NET_API_STATUS status =
        win::NetQueryDisplayInformation(nullptr, 1, index, 100, win::MAX_PREFERRED_LENGTH, &count, &buffer);
    if (status != win::NERR_Success && status != win::ERROR_MORE_DATA) return false;
    const auto* users = static_cast<const win::NET_DISPLAY_USER*>(buffer);
    bool found = false;
    for (win::DWORD i = 0; i < count && !found; ++i) {
      found = wanted.IsSameAs(wxString(users[i].usri1_name), false);
      index = users[i].usri1_next_index;
    }
    if (buffer) win::NetApiBufferFree(buffer);
    if (found) return true;
    if (status != win::ERROR_MORE_DATA || count == 0) return false;
  }
}

// The account is gone on every way out of the mount.
class TemporaryAccount {
 public:
  ~TemporaryAccount() {
    if (!name_.empty()) win::NetUserDel(nullptr, name_.c_str());
    password_.assign(password_.size(), L'\0');
  }
  bool Create();
  const std::wstring& Name() const { return name_; }
  const std::wstring& Password() const { return password_; }

 private:
  std::wstring name_;
  std::wstring password_;
};

bool TemporaryAccount::Create() {
  if (!MakePassword(&password_)) return false;
  std::wstring name;
  bool free = false;
  for (int draw = 0; draw < DiscCycle::kMaxNameDraws && !free; ++draw) {
    if (!MakeUserName(&name)) return false;
    free = !AccountExists(name);
  }
  if (!free) return false;
  win::USER_INFO_1 add{};
  add.usri1_name = name.data();
  add.usri1_password = password_.data();
  add.usri1_priv = win::USER_PRIV_USER;
  add.usri1_flags = win::UF_SCRIPT;
  win::DWORD parmErr = 0;
  if (win::NetUserAdd(nullptr, 1, reinterpret_cast<const win::BYTE*>(&add), &parmErr) != win::NERR_Success)
    return false;
  name_ = name;
  // A guest that expires soon, in case it is ever left behind.
  win::BYTE* buffer = nullptr;
  if (win::NetUserGetInfo(nullptr, name_.c_str(), 2, &buffer) != win::NERR_Success) return false;
  auto* info = reinterpret_cast<win::USER_INFO_2*>(buffer);
  info->usri2_priv = win::USER_PRIV_GUEST;
  info->usri2_acct_expires = static_cast<win::DWORD>(std::time(nullptr) + kAccountLifetimeSeconds);
  const bool set = win::NetUserSetInfo(nullptr, name_.c_str(), 2, buffer, &parmErr) == win::NERR_Success;
  win::NetApiBufferFree(buffer);
  return set;
}

// The major and minor number of a version text; a part that is no number reads as 0.
void MajorMinor(const wxString& version, long* major, long* minor) {
  if (!version.BeforeFirst('.').ToLong(major)) *major = 0;
  if (!version.AfterFirst('.').BeforeFirst('.').ToLong(minor)) *minor = 0;
}

bool busyTick = false;

constexpr wchar_t kShareName[] = L"PELORIN_REMOTE";
constexpr wchar_t kShareRemark[] = L"Shared by PelorinRemote";

// An account this program made for a mount: "Pelorin" and two digits, a guest, expiring
// within the lifetime it is given.
bool IsTemporaryAccount(const wxString& name, std::time_t now) {
  if (name.length() != 9 || !name.Left(7).IsSameAs("Pelorin", false) || !wxIsdigit(name[7]) || !wxIsdigit(name[8]))
    return false;
  win::BYTE* buffer = nullptr;
  if (win::NetUserGetInfo(nullptr, name.wc_str(), 2, &buffer) != win::NERR_Success) return false;
  const auto* info = reinterpret_cast<const win::USER_INFO_2*>(buffer);
  const bool temporary = info->usri2_priv == win::USER_PRIV_GUEST && info->usri2_acct_expires != win::TIMEQ_FOREVER &&
                         static_cast<std::time_t>(info->usri2_acct_expires) <= now + kAccountLifetimeSeconds;
  win::NetApiBufferFree(buffer);
  return temporary;
}

}  // namespace

DiscCycle::DiscCycle(wxEvtHandler* timerOwner, PluginInstaller& installer,
                     std::function<void(const wxString&)> setStatus)
    : timer_(timerOwner, kTimerId), installer_(installer), setStatus_(std::move(setStatus)) {}

bool DiscCycle::MountShareOnUnit(const PelorinDescription& unit, const wxString& sharePath, const wxString& volumeLabel,
                                 wxString& drive) {
  win::OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof(version);
  PelorinXMLRPC client;
  if (win::GetVersionEx(&version) && version.dwMajorVersion < 6)
    return client.MountShare(unit, sharePath, "guest", volumeLabel, drive);

  TemporaryAccount account;
  if (!account.Create()) {
    MessageRequest request;
    request.text = RemoteMessages::Get().cannotAccessComputer;
    request.caption = RemoteMessages::Get().forvane;
    request.style = wxOK | wxCENTRE;
    Prompts::Current().message(request);
    return false;
  }
  long major = 0, minor = 0;
  MajorMinor(unit.GetVersion(), &major, &minor);
  // Units before 1.8 are told to use no security, as a separate option.
  wxString options = major == 1 && minor < 8 ? "sec=none," : "";
  options += "username=" + wxString(account.Name()) + ",password=" + wxString(account.Password());
  const bool mounted = client.MountShare(unit, sharePath, options, volumeLabel, drive);
  options.assign(options.length(), ' ');
  return mounted;
}

void DiscCycle::StartDiscTimer(bool ejectAtEnd) {
  ejectAtEnd_ = ejectAtEnd;
  countdown_ = kQuietTicks;
  state_ = ejectAtEnd ? kMounted : kWatchOnly;
  timer_.Start(kTimerMs, wxTIMER_CONTINUOUS);
}

void DiscCycle::StopDiscTimer() { timer_.Stop(); }

void DiscCycle::EndOfInstallation() {
  const RemoteMessages& m = RemoteMessages::Get();
  timer_.Stop();
  const wxString host = installer_.GetHost();
  PelorinXMLRPC client;
  bool inUse = false;
  if (client.ShareInUse(host, "x", inUse)) {
    shareSeen_ = true;
    bool released = false;
    if (!inUse && !client.UnmountShare(host, "x", released))
      wxLogError("Pelorin did not release the disk (%s)", client.GetLastError());
  } else {
    wxLogError("Pelorin did not release the disk (%s)", client.GetLastError());
  }
  setStatus_(m.ejecting);
  OpticalHandlerInterface& optical = installer_.GetOpticalHandler();
  if (ejectAtEnd_ && optical.HasDisc()) optical.Eject();
  setStatus_(wxString());
}

void DiscCycle::RemoveLeftovers() {
  std::vector<wxString> names;
  win::DWORD index = 0;
  for (;;) {
    win::DWORD count = 0;
    void* buffer = nullptr;
    const win::NET_API_STATUS status =
        win::NetQueryDisplayInformation(nullptr, 1, index, 100, win::MAX_PREFERRED_LENGTH, &count, &buffer);
    if (status != win::NERR_Success && status != win::ERROR_MORE_DATA) break;
    const auto* users = static_cast<const win::NET_DISPLAY_USER*>(buffer);
    for (win::DWORD i = 0; i < count; ++i) {
      names.emplace_back(users[i].usri1_name);
      index = users[i].usri1_next_index;
    }
    if (buffer) win::NetApiBufferFree(buffer);
    if (status != win::ERROR_MORE_DATA || count == 0) break;
  }
  const std::time_t now = std::time(nullptr);
  for (const wxString& name : names) {
    if (IsTemporaryAccount(name, now)) win::NetUserDel(nullptr, name.wc_str());
  }

  win::BYTE* buffer = nullptr;
  if (win::NetShareGetInfo(nullptr, kShareName, 2, &buffer) != win::NERR_Success) return;
  const auto* share = reinterpret_cast<const win::SHARE_INFO_2*>(buffer);
  const bool ours = share->shi2_current_uses == 0 && share->shi2_remark && wxString(share->shi2_remark) == kShareRemark;
  win::NetApiBufferFree(buffer);
  if (ours) win::NetShareDel(nullptr, kShareName, 0);
}

void DiscCycle::OnDiscTimer() {
  // Unit calls and message boxes dispatch events: a tick inside a tick does nothing.
  if (busyTick) return;
  busyTick = true;
  const RemoteMessages& m = RemoteMessages::Get();
  const wxString host = installer_.GetHost();
  bool poll = true;
  if (countdown_ > 0) {
    --countdown_;
    poll = false;
  }
  if (poll) {
    PelorinXMLRPC client;
    bool utilityMode = true;
    if (client.IsUtilityMode(host, utilityMode) && !utilityMode) {
      EndOfInstallation();
      busyTick = false;
      return;
    }
  }
  OpticalHandlerInterface& optical = installer_.GetOpticalHandler();
  switch (state_) {
    case kInUse: {
      setStatus_(m.discInUse);
      PelorinXMLRPC client;
      bool inUse = false;
      if (client.ShareInUse(host, "x", inUse)) {
        shareSeen_ = true;
        if (!inUse) {
          bool released = false;
          PelorinXMLRPC().UnmountShare(host, "x", released);
          setStatus_(m.checkingDisc);
          state_ = kEject;
        }
      }
      break;
    }
    case kEject:
      shareSeen_ = false;
      setStatus_(m.ejecting);
      optical.Eject();
      state_ = kWaitForDisc;
      break;
    case kWaitForDisc:
      setStatus_(m.readyForNextDisc);
      if (optical.HasDisc()) {
        const wxString label = optical.GetVolumeName();
        wxString drive;
        if (MountShareOnUnit(installer_, installer_.GetDiscSharePath(), label, drive) && !drive.empty())
          state_ = kMounted;
      }
      break;
    case kMounted: {
      setStatus_(m.discReady);
      PelorinXMLRPC client;
      bool inUse = false;
      if (client.ShareInUse(host, "x", inUse) && inUse) {
        shareSeen_ = true;
        state_ = kInUse;
      }
      break;
    }
    default:
      break;
  }
  busyTick = false;
}

}  // namespace pelremote
