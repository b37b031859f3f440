// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/error.h"
#include "win/net_api.h"
#include "win/net_share.h"
#include "win/net_user.h"
#include "win/system_library.h"

#include "DiscCycle.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

#include <ctime>
#include <string>
#include <vector>

#include "OpticalHandler.h"
#include "OwnerMark.h"
#include "PelorinDescription.h"
#include "PelorinXMLRPC.h"
#include "PluginInstaller.h"
#include "Prompts.h"
#include "RemoteMessages.h"
#include "TemporaryAccount.h"

namespace pelremote {

namespace {

// The major and minor number of a version text; a part that is no number reads as 0.
void MajorMinor(const wxString& version, long* major, long* minor) {
  if (!version.BeforeFirst('.').ToLong(major)) *major = 0;
  if (!version.AfterFirst('.').BeforeFirst('.').ToLong(minor)) *minor = 0;
}

bool busyTick = false;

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
      wxLogError("Pelorin did not release the disk (%s)", client.GetLastErrorForPerson());
  } else {
    wxLogError("Pelorin did not release the disk (%s)", client.GetLastErrorForPerson());
  }
  setStatus_(m.ejecting);
  OpticalHandlerInterface& optical = installer_.GetOpticalHandler();
  if (ejectAtEnd_ && optical.HasDisc()) optical.Eject();
  setStatus_(wxString());
}

void DiscCycle::RemoveLeftovers() {
  const std::vector<wxString> names = TemporaryAccount::AccountNames();
  // What a running instance (another, or this one) marked as its own stays.
  const std::time_t now = std::time(nullptr);
  for (const wxString& name : names) {
    wxString comment;
    if (!TemporaryAccount::LooksTemporary(name, now, &comment)) continue;
    if (OwnerMark::Matches(comment, TemporaryAccount::kComment) && OwnerMark::OwnerAlive(comment)) continue;
    win::NetUserDel(nullptr, name.wc_str());
  }

  win::BYTE* buffer = nullptr;
  if (win::NetShareGetInfo(nullptr, OpticalHandler::kShareName, 2, &buffer) != win::NERR_Success) return;
  const auto* share = reinterpret_cast<const win::SHARE_INFO_2*>(buffer);
  const wxString remark = share->shi2_remark ? wxString(share->shi2_remark) : wxString();
  // A marked owner that is gone (or whose id another process now has) leaves the disc
  // open to whoever holds a connection: it goes whatever is connected. An unmarked share
  // of an earlier version may be a running copy's: it goes only when nobody uses it.
  const bool marked = remark != OpticalHandler::kShareRemark;
  const bool leftover = OwnerMark::Matches(remark, OpticalHandler::kShareRemark) && !OwnerMark::OwnerAlive(remark) &&
                        (marked || share->shi2_current_uses == 0);
  win::NetApiBufferFree(buffer);
  if (leftover) win::NetShareDel(nullptr, OpticalHandler::kShareName, 0);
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
