// The platform headers come before the toolkit's, whose GTK headers define TRUE and FALSE.
#include "win/paths.h"
#include "win/program_trust.h"
#include "win/registry.h"

#include "OpenEditor.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sstream.h>

#include <cstring>
#include <string>

#include "CleanupProcess.h"
#include "FindAndRaiseWindow.h"
#include "PelorinXMLRPC.h"
#include "ProgramOnPath.h"
#include "RemoteMessages.h"
#include "RemoteSettings.h"
#include "UnitAddressRules.h"
#include "VersionNumber.h"

namespace pelremote {

namespace {

constexpr win::DWORD kMaxRegistryText = 260;

bool ExcludedHistoryName(const wxString& name) {
  static const char* const excluded[] = {"host", "port", "password", "password_ext", "username_ext"};
  for (const char* e : excluded)
    if (name.CmpNoCase(e) == 0) return true;
  return false;
}

void CopyHistory(wxFileConfig& config, const wxString& host) {
  const std::string path = std::string(OpenEditor::kHistoryKey) + host.ToStdString(wxConvUTF8);
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, path.c_str(), 0, win::KEY_READ, &key) != 0) return;
  for (win::DWORD index = 0;; ++index) {
    char name[kMaxRegistryText + 1] = {};
    win::BYTE data[kMaxRegistryText + 1] = {};
    win::DWORD nameSize = kMaxRegistryText;
    win::DWORD dataSize = kMaxRegistryText;
    win::DWORD type = 0;
    if (win::RegEnumValue(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != 0) break;
    const wxString valueName = wxString::FromUTF8(name, nameSize);
    if (ExcludedHistoryName(valueName)) continue;
    const wxString entry = "/options/" + valueName;
    bool written = true;
    if (type == win::REG_DWORD && dataSize == 4) {
      std::int32_t number = 0;
      std::memcpy(&number, data, 4);
      written = config.Write(entry, static_cast<long>(number));
    } else if (type == win::REG_SZ) {
      const std::size_t length = strnlen(reinterpret_cast<const char*>(data), dataSize);
      written = config.Write(entry, wxString::FromUTF8(reinterpret_cast<const char*>(data), length));
    } else {
      continue;
    }
    if (!written) break;
  }
  win::RegCloseKey(key);
}

// Created private to the user: the file holds the viewer password.
wxString WriteTemporaryConfiguration(const std::string& bytes) {
  std::string path = (wxFileName::GetTempDir() + "/pelremoteXXXXXX").ToStdString(wxConvUTF8);
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return wxString();
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  const bool ok = written == bytes.size() && ::close(fd) == 0;
  if (!ok) {
    ::unlink(path.c_str());
    return wxString();
  }
  return wxString::FromUTF8(path.c_str());
}

// The viewer password as the 8 bytes a Linux viewer's password file holds (the same
// stored form); empty when the text is not 16 hexadecimal digits.
std::string ViewerPasswordBytes(const wxString& text) {
  std::string bytes;
  if (text.length() != 16) return bytes;
  for (std::size_t i = 0; i < 16; i += 2) {
    unsigned long value = 0;
    if (!text.Mid(i, 2).ToULong(&value, 16) || !wxIsxdigit(text[i]) || !wxIsxdigit(text[i + 1])) return {};
    bytes += static_cast<char>(value);
  }
  return bytes;
}

}  // namespace

OpenEditor::~OpenEditor() {
  if (process_) process_->Watch(nullptr);
  RemoveConfiguration();
}

int OpenEditor::DisplayForVersion(const wxString& host, wxString version) {
  if (version.empty()) {
    PelorinXMLRPC client;
    wxString model;
    if (!client.GetVersionInfo(host, version, model)) return -1;
  }
  // Up to 1.7 the editor is on display 1; compared field by field as numbers.
  return CompareVersions(version.ToStdString(), "1.7.99999999") <= 0 ? 1 : 0;
}

wxString OpenEditor::FindViewer() {
  wxString path;
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kAppPathsKey, 0, win::KEY_READ, &key) == 0) {
    char data[kMaxRegistryText + 1] = {};
    win::DWORD size = kMaxRegistryText;
    win::DWORD type = 0;
    if (win::RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<win::BYTE*>(data), &size) == 0 &&
        (type == win::REG_SZ || type == win::REG_EXPAND_SZ))
      path = wxString::FromUTF8(data, strnlen(data, size));
    win::RegCloseKey(key);
  }
  if (path.EndsWith("\"")) path.RemoveLast();
  if (path.StartsWith("\"")) path.Remove(0, 1);
  if (path.empty())
    path = wxString::FromUTF8(win::KnownFolder(win::KnownFolderId::ProgramFiles).c_str()) +
           wxGetTranslation("/Oramel Research/Pelorin/vncviewer");
  // A relative path would be found in whatever folder the program was started from; one
  // another user could change is passed over for the one on PATH.
  if (!wxIsAbsolutePath(path) || !wxFileExists(path) || !win::WhyNotTrusted(path.utf8_string()).empty())
    return wxString();
  return path;
}

wxString OpenEditor::FindViewerOnPath() { return ProgramOnPath(kViewerName); }

wxString OpenEditor::BuildConfiguration(const wxString& host, const wxString& port, bool scaled) {
  wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  CopyHistory(config, host);
  config.Write("/connection/host", host);
  config.Write("/connection/port", port);
  wxString existing;
  if (!config.Read("/connection/password", &existing) || existing.empty())
    config.Write("/connection/password", RemoteSettings::ViewerPassword());
  config.Write("/options/fitwindow", scaled);
  config.Write("/options/quality", wxString("0xffffffff"));
  config.Write("/options/preferred_encoding", wxString("0x5"));
  wxStringOutputStream out;
  config.Save(out);
  return out.GetString();
}

int OpenEditor::Open(PelorinDescription description, bool scaled) {
  const RemoteMessages& messages = RemoteMessages::Get();
  const auto [host, typedDisplay] = SplitDisplay(description.GetHost());
  int display = 0;
  if (!typedDisplay.empty()) {
    display = typedDisplay.Last().GetValue() - '0';
  } else {
    display = DisplayForVersion(host, description.GetVersion());
    if (display == -1) display = 1;
  }
  const wxString port = wxString::Format("590%d", display);
  const wxString title = wxString::Format(messages.viewerTitle, host);
  if (FindAndRaiseWindow(title, true, false)) return 0;

  failure_.clear();
  // No chooser for a program this system does not have: the person learns what is missing.
  // Where the registry names none, the viewer a Linux system has on PATH.
  wxString viewer = FindViewer();
  const bool linuxViewer = viewer.empty();
  if (linuxViewer) viewer = FindViewerOnPath();
  if (viewer.empty()) {
    failure_ = wxGetTranslation(
        "The Pelorin Remote Viewer is not installed on this computer (no vncviewer). Install Debian's "
        "tigervnc-viewer, then press Open Viewer again.");
    return 2;
  }

  // A new launch replaces the last: its viewer has had its configuration by now.
  if (process_) process_->Watch(nullptr);
  process_ = nullptr;
  RemoveConfiguration();

  std::vector<std::string> argv{viewer.ToStdString(wxConvUTF8)};
  if (linuxViewer) {
    // Linux viewers take the unit as host::port and the password as a file of its stored
    // form; they have no configuration file of this kind.
    const std::string password = ViewerPasswordBytes(RemoteSettings::ViewerPassword());
    if (!password.empty()) configFile_ = WriteTemporaryConfiguration(password);
    if (!configFile_.empty()) {
      argv.push_back("-passwd");
      argv.push_back(configFile_.ToStdString(wxConvUTF8));
    }
    argv.push_back((host + "::" + port).ToStdString(wxConvUTF8));
  } else {
    configFile_ = WriteTemporaryConfiguration(BuildConfiguration(host, port, scaled).ToStdString(wxConvUTF8));
    if (!configFile_.empty()) {
      argv.push_back("-config");
      argv.push_back(configFile_.ToStdString(wxConvUTF8));
    }
  }
  ended_ = false;
  title_ = title;
  if (!CleanupProcess::Launch(argv, &process_, [this](int) {
        RemoveConfiguration();
        if (!title_.empty()) ended_ = true;
      })) {
    title_.clear();
    RemoveConfiguration();
    failure_ = wxString::Format(wxGetTranslation("The Pelorin Remote Viewer (%s) could not be started."), viewer);
    return 2;
  }
  return 1;
}

void OpenEditor::Cancel() {
  if (process_) CleanupProcess::Kill(process_);
  title_.clear();
  ended_ = false;
  RemoveConfiguration();
}

int OpenEditor::IsPending() {
  if (title_.empty()) return 0;
  // A Linux viewer titles its window itself: a window of its process counts as well.
  if (!FindAndRaiseWindow(title_, false, false) && !(process_ && HasWindowOfProcess(process_->Id()))) {
    if (!ended_) return 1;
    title_.clear();
    return 2;
  }
  title_.clear();
  RemoveConfiguration();
  return 0;
}

void OpenEditor::RemoveConfiguration() {
  if (configFile_.empty()) return;
  wxRemoveFile(configFile_);
  configFile_.clear();
}

}  // namespace pelremote
