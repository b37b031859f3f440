// Starting the remote-control program for the editor's unit, and finding it when the
// system does not know where it is.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "DebugMessage.h"
#include "QuorvinEditor.h"
#include "vstgui/CFrame.h"
#include "win/dialogs.h"
#include "win/error.h"
#include "win/paths.h"
#include "win/process.h"
#include "win/prompt.h"
#include "win/registry.h"
#include "win/show_command.h"

#define LOG(function, ...) PrettyDebugMessage(__FILE_NAME__, function, __LINE__, __VA_ARGS__)

namespace {

constexpr const char* kLaunchTitle = "Launch Pelorin Remote";
constexpr const char* kAppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\pelremote.exe";

win::INT_PTR ShellOpen(win::HWND owner, const char* file, const char* parameters) {
  return reinterpret_cast<win::INT_PTR>(
      win::ShellExecute(owner, "open", file, parameters, nullptr, win::SW_SHOWNORMAL));
}

void SetText(win::HKEY key, const char* name, const std::string& value) {
  if (win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                         static_cast<win::DWORD>(value.size() + 1)) != 0)
    LOG("QuorvinEditor::LaunchRemote", "Cannot write the App Paths value \"%s\".\n", name ? name : "");
}

// The system remembers where the program is, for the next launch by name.
void RememberProgram(const char* path) {
  win::HKEY key = nullptr;
  if (win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kAppPathsKey, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != 0) {
    LOG("QuorvinEditor::LaunchRemote", "Cannot create the App Paths key.\n");
    return;
  }
  const std::string chosen(path);
  const std::size_t slash = chosen.rfind('/');
  SetText(key, nullptr, chosen);
  SetText(key, "Path", slash == std::string::npos ? std::string() : chosen.substr(0, slash));
  win::RegCloseKey(key);
}

}  // namespace

void QuorvinEditor::launchRemote(const char*, const char* addressText) {
  const win::HWND owner = frame ? frame->getSystemWindow() : nullptr;
  win::INT_PTR answer = ShellOpen(owner, "pelremote", addressText);
  if (answer == win::SE_ERR_FNF) {
    if (win::MessageBox(owner,
                        "Pelorin Remote Control is not properly installed and cannot be found.\nWould you like to "
                        "search for it?",
                        kLaunchTitle, win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
      return;
    // A buffer of the platform's path length: a long but valid path is never cut.
    char path[PATH_MAX] = "PelorinRemoteControl";
    const std::string folder = win::KnownFolder(win::KnownFolderId::ProgramFiles) + "/Oramel Research/Pelorin";
    win::OPENFILENAME dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = "Applications (*.exe)\0*.exe\0\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrInitialDir = folder.c_str();
    dialog.Flags = win::OFN_PATHMUSTEXIST | win::OFN_FILEMUSTEXIST;
    if (win::GetOpenFileName(&dialog)) {
      answer = ShellOpen(owner, path, addressText);
      if (answer > 32) RememberProgram(path);
    }
  }
  if (answer >= 1 && answer <= 32) {
    char reason[256] = {};
    win::FormatMessage(win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<win::DWORD>(answer), 0, reason, sizeof reason, nullptr);
    char message[512];
    std::snprintf(message, sizeof message, "Error: %s (0x%x)", reason, static_cast<unsigned>(answer));
    win::MessageBox(owner, message, kLaunchTitle, win::MB_OK);
  }
}
