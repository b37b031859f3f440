// The platform's headers first: the toolkit defines TRUE and FALSE as macros.
#include "win/computer_name.h"
#include "win/dialog_proc.h"
#include "win/registered_message.h"
#include "win/clock.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/net_share.h"
#include "win/system_library.h"
#include "win/volume.h"

#include "OpticalHandler.h"
#include "OwnerMark.h"
#include "testing/EjectTiming.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

namespace pelremote {

namespace {

namespace fs = std::filesystem;

// The drive roots the system lists, in its order; false when it cannot list them.
bool LogicalDrives(std::vector<std::string>* roots) {
  char buffer[1024];
  win::SetLastError(win::ERROR_SUCCESS);
  const win::DWORD length = win::GetLogicalDriveStrings(sizeof(buffer), buffer);
  // 0 is also the length of an empty list, which is not a failure.
  if ((length == 0 && win::GetLastError() != win::ERROR_SUCCESS) || length > sizeof(buffer)) return false;
  for (const char* root = buffer; *root != '\0';) {
    roots->emplace_back(root);
    root += roots->back().size() + 1;
  }
  return true;
}

bool IsCdrom(const std::string& root) { return win::GetDriveType(root.c_str()) == win::DRIVE_CDROM; }

constexpr const wchar_t* kShareName = OpticalHandler::kShareName;
constexpr win::DWORD kSharePermissions = win::ACCESS_READ | win::ACCESS_EXEC;
constexpr win::DWORD kShareMaxUsers = 4;

constexpr int kLockAttempts = 20;
win::DWORD lockRetryMs = optical_testing::kDefaultLockRetryMs;

// Drive roots are native folders named after their drive letter.
std::string DriveLetter(const wxString& root) { return fs::path(root.utf8_string()).parent_path().filename().string(); }

// The device the system shares a drive root under: its letter followed by ":\".
std::wstring ShareDevice(const wxString& root) { return wxString::FromUTF8(DriveLetter(root) + ":\\").ToStdWstring(); }

bool VolumeControl(win::HANDLE volume, win::DWORD code, const void* in = nullptr, win::DWORD inSize = 0) {
  win::DWORD returned = 0;
  return win::DeviceIoControl(volume, code, in, inSize, nullptr, 0, &returned, nullptr) != 0;
}

wxString ErrorText(win::DWORD code) { return wxString::FromUTF8(win::ErrorText(code)); }

// Deletes the share; one that is already gone counts as deleted.
bool DeleteShare() {
  const win::NET_API_STATUS status = win::NetShareDel(nullptr, kShareName, 0);
  if (status == win::NERR_Success || status == win::NERR_NetNameNotFound) return true;
  wxLogError(_("Cannot unshare CD/DVD drive. Error: %s"), ErrorText(status));
  return false;
}

// The share of the fixed name as the system keeps it, and whose it is.
struct ShareOwner {
  bool exists = false;
  bool mine = false;       // marked by this process
  bool liveOther = false;  // marked by another program of ours that is still running
  wxString path;
};

ShareOwner ReadShare() {
  ShareOwner owner;
  win::BYTE* buffer = nullptr;
  if (win::NetShareGetInfo(nullptr, kShareName, 2, &buffer) != win::NERR_Success) return owner;
  const auto* info = reinterpret_cast<const win::SHARE_INFO_2*>(buffer);
  const wxString remark = info->shi2_remark ? wxString(info->shi2_remark) : wxString();
  owner.exists = true;
  owner.path = info->shi2_path ? wxString(info->shi2_path) : wxString();
  owner.mine = OwnerMark::IsMine(remark, OpticalHandler::kShareRemark);
  owner.liveOther =
      !owner.mine && OwnerMark::Matches(remark, OpticalHandler::kShareRemark) && OwnerMark::OwnerAlive(remark);
  win::NetApiBufferFree(buffer);
  return owner;
}

// The shell's question to the foreground window when a disc arrives; registered on first use.
win::UINT QueryCancelAutoPlay() {
  static const win::UINT message = win::RegisterWindowMessage("QueryCancelAutoPlay");
  return message;
}

// The dialog procedure the AutoPlay procedure replaced; one window is hooked at a time.
win::LONG_PTR previousDialogProc = 0;

win::INT_PTR AutoPlayProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == QueryCancelAutoPlay()) {
    win::SetWindowLongPtr(hwnd, win::DWLP_MSGRESULT, 1);
    return 1;
  }
  if (previousDialogProc == 0) return 1;
  return reinterpret_cast<win::DLGPROC>(previousDialogProc)(hwnd, message, wParam, lParam);
}

}  // namespace

namespace optical_testing {

void SetLockRetryInterval(win::DWORD ms) { lockRetryMs = ms; }

}  // namespace optical_testing

OpticalHandler::~OpticalHandler() {
  if (IsShared()) DeleteShare();
}

wxString OpticalHandler::FindDrive(const wxString& relativePath) {
  std::vector<std::string> roots;
  if (!LogicalDrives(&roots)) {
    wxLogSysError("Cannot locate CD/DVD drive");
    return wxString();
  }
  std::vector<std::string> optical;
  for (const std::string& root : roots) {
    if (IsCdrom(root)) optical.push_back(root);
  }
  if (optical.empty()) {
    wxLogError("Cannot find a CD/DVD drive.");
    return wxString();
  }
  // A disc asked for goes into the first drive; what is in it now is no disc root.
  driveToAsk_ = wxString::FromUTF8(optical.front());
  if (relativePath.empty()) return wxString();
  // Names from install data are written with "\"; the roots are native folders.
  wxString relative = relativePath;
  relative.Replace("\\", "/");
  const std::string rest = relative.utf8_string();
  std::error_code error;
  for (const std::string& root : optical) {
    if (fs::is_directory(root, error) && fs::exists(fs::path(root) / rest, error)) {
      discRoot_ = wxString::FromUTF8(root);
      return discRoot_;
    }
  }
  return wxString();
}

bool OpticalHandler::IsOnOpticalDrive(const wxString& path) {
  char root[1024];
  if (!win::GetVolumePathName(path.utf8_string().c_str(), root, sizeof(root))) return false;
  return IsCdrom(root);
}

bool OpticalHandler::HasDisc() {
  // Asked every few seconds by the disc timer: without a disc root there is no box to
  // show, only a note for whoever debugs.
  if (discRoot_.empty()) {
    wxLogDebug("ERROR: No disc specified");
    return false;
  }
  std::error_code error;
  const fs::path root = fs::path(discRoot_.utf8_string());
  return fs::is_directory(root, error) && fs::directory_iterator(root, error) != fs::directory_iterator();
}

bool OpticalHandler::Eject() {
  // Only a disc this program shared: any other disc is the user's business.
  const wxString root = sharedRoot_;
  if (root.empty()) return false;
  const std::string device = "\\\\.\\" + DriveLetter(root) + ":";
  const win::HANDLE volume =
      win::CreateFile(device.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                      win::OPEN_EXISTING, 0, nullptr);
  if (volume == win::INVALID_HANDLE_VALUE) return false;
  // The unit may still be letting go of the disc after the share is gone.
  bool locked = false;
  for (int attempt = 0; attempt < kLockAttempts && !locked; ++attempt) {
    locked = VolumeControl(volume, win::FSCTL_LOCK_VOLUME);
    if (!locked) win::Sleep(lockRetryMs);
  }
  bool ejected = false;
  if (locked && VolumeControl(volume, win::FSCTL_DISMOUNT_VOLUME)) {
    const win::PREVENT_MEDIA_REMOVAL allow{0};
    VolumeControl(volume, win::IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof(allow));
    ejected = VolumeControl(volume, win::IOCTL_STORAGE_EJECT_MEDIA);
  }
  const bool closed = win::CloseHandle(volume) != 0;
  return ejected && closed;
}

bool OpticalHandler::IsShared() const {
  if (sharedRoot_.empty()) return false;
  // The share name is fixed: after an Unshare another copy may hold it, on any drive.
  const ShareOwner share = ReadShare();
  return share.exists && share.mine && share.path.IsSameAs(wxString(ShareDevice(sharedRoot_)), false);
}

wxString OpticalHandler::GetVolumeName() {
  if (sharedRoot_.empty()) return wxString();
  char label[261];
  if (!win::GetVolumeInformation(sharedRoot_.utf8_string().c_str(), label, sizeof(label), nullptr, nullptr, nullptr,
                                 nullptr, 0)) {
    wxLogSysError("Cannot determine volume name");
    return wxString();
  }
  return wxString::FromUTF8(label);
}

bool OpticalHandler::Share(const wxString& path) {
  if (!IsOnOpticalDrive(path)) return false;
  if (IsShared()) return true;
  sharedRoot_.clear();
  char rootBuffer[1024];
  if (!win::GetVolumePathName(path.utf8_string().c_str(), rootBuffer, sizeof(rootBuffer))) return false;
  const wxString root = wxString::FromUTF8(rootBuffer);
  std::wstring device = ShareDevice(root);

  // Another running copy's share stays: deleting or reusing it would cut its unit off.
  // Any other share of that name is made again under this process's mark (on the drive
  // it was on, when that is this one), so that another copy can tell it is in use.
  const ShareOwner existing = ReadShare();
  if (existing.exists) {
    if (existing.mine && existing.path.IsSameAs(wxString(device), false)) {
      sharedRoot_ = root;
      return true;
    }
    if (existing.liveOther) {
      wxLogError("%s", kAnotherCopySharing);
      return false;
    }
    if (!DeleteShare()) return false;
  }

  std::wstring name = kShareName;
  std::wstring remark = OwnerMark::Append(kShareRemark).ToStdWstring();
  win::SHARE_INFO_2 info{};
  info.shi2_netname = name.data();
  info.shi2_type = win::STYPE_DISKTREE;
  info.shi2_remark = remark.data();
  info.shi2_permissions = kSharePermissions;
  info.shi2_max_uses = kShareMaxUsers;
  info.shi2_path = device.data();
  info.shi2_passwd = nullptr;
  win::DWORD parmErr = 0;
  const win::NET_API_STATUS status = win::NetShareAdd(nullptr, 2, reinterpret_cast<const win::BYTE*>(&info), &parmErr);
  // A duplicate is another copy that shared at the same moment, unless it is ours.
  if (status == win::NERR_DuplicateShare && !ReadShare().mine) {
    wxLogError("%s", kAnotherCopySharing);
    return false;
  }
  if (status != win::NERR_Success && status != win::NERR_DuplicateShare) {
    wxLogError("Disk sharing error: %s (%x/%u)", ErrorText(status), status, parmErr);
    return false;
  }
  sharedRoot_ = root;
  return true;
}

bool OpticalHandler::Unshare() { return !IsShared() || DeleteShare(); }

bool OpticalHandler::ShareInUse() {
  if (!IsShared()) return false;
  win::BYTE* buffer = nullptr;
  const win::NET_API_STATUS status = win::NetShareGetInfo(nullptr, kShareName, 2, &buffer);
  if (status != win::NERR_Success) {
    wxLogError("Internal error: NetShareGetInfo error %s (0x%x)", ErrorText(status), status);
    return false;
  }
  const bool inUse = reinterpret_cast<const win::SHARE_INFO_2*>(buffer)->shi2_current_uses != 0;
  win::NetApiBufferFree(buffer);
  return inUse;
}

void OpticalHandler::SuppressAutoPlay(win::HWND window) {
  // A second hook would keep the AutoPlay procedure as the one to hand messages on to,
  // which then calls itself for ever.
  if (hooked_) RestoreAutoPlay();
  QueryCancelAutoPlay();
  hooked_ = window;
  previousDialogProc = win::SetWindowLongPtr(window, win::DWLP_DLGPROC,
                                             reinterpret_cast<win::LONG_PTR>(static_cast<win::DLGPROC>(AutoPlayProc)));
}

void OpticalHandler::RestoreAutoPlay() {
  if (hooked_) win::SetWindowLongPtr(hooked_, win::DWLP_DLGPROC, previousDialogProc);
  hooked_ = nullptr;
  previousDialogProc = 0;
}

bool OpticalHandler::GetShareUNC(wxString* unc, wxString* rest, const PelorinDescription& unit, const wxString& path,
                                 const wxString& fallbackHost) {
  if (!IsShared()) return false;
  // Units before 1.8 reach a PC of version 6 or later by its computer name.
  wxString host = fallbackHost;
  win::OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof(version);
  const wxString unitVersion = unit.GetVersion();
  if (win::GetVersionEx(&version) && version.dwMajorVersion >= 6 && unitVersion.StartsWith("1") &&
      !unitVersion.StartsWith("1.8")) {
    char name[129];
    win::DWORD size = sizeof(name);
    if (win::GetComputerName(name, &size)) host = wxString::FromUTF8(name);
  }
  *unc = wxString::Format("\\\\%s\\%s", host, wxString(kShareName));
  return path.StartsWith(sharedRoot_, rest);
}

}  // namespace pelremote
