// The platform's headers first: the toolkit defines TRUE and FALSE as macros.
#include "win/error.h"
#include "win/volume.h"

#include "OpticalHandler.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

}  // namespace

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

}  // namespace pelremote
