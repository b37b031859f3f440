// Starting the remote-control program for the editor's unit, or saying in the window why
// it did not start.
#include <cstdio>
#include <string>

#include "DebugMessage.h"
#include "QuorvinEditor.h"
#include "RemoteProgram.h"
#include "vstgui/CFrame.h"
#include "win/error.h"
#include "win/process.h"
#include "win/show_command.h"

#define LOG(function, ...) PrettyDebugMessage(__FILE_NAME__, function, __LINE__, __VA_ARGS__)

namespace {

win::INT_PTR ShellOpen(win::HWND owner, const char* file, const char* parameters) {
  return reinterpret_cast<win::INT_PTR>(
      win::ShellExecute(owner, "open", file, parameters, nullptr, win::SW_SHOWNORMAL));
}

bool NotFound(win::INT_PTR answer) { return answer == win::SE_ERR_FNF || answer == win::SE_ERR_PNF; }

}  // namespace

void QuorvinEditor::launchRemote(const char*, const char* addressText) {
  const win::HWND owner = frame ? frame->getSystemWindow() : nullptr;
  // The registered program first; then where a build or a copy into a VST folder leaves
  // it, and PATH, under either of its names; never the host's working folder.
  const std::vector<std::string> folders = RemoteProgram::FoldersBesideModules();
  std::string passedOver;
  const std::string found = RemoteProgram::Find(folders, &passedOver);
  const win::INT_PTR answer = found.empty() ? win::SE_ERR_FNF : ShellOpen(owner, found.c_str(), addressText);
  if (answer > 32) return;
  // Said in the window, which holds nothing up: a box or a chooser here would hold the
  // host's idle of every editor until answered.
  std::string message;
  if (found.empty() && !passedOver.empty()) {
    message =
        "Pelorin Remote Control was not started: where it was found, another user could have put it\n"
        "there or changed it:\n" +
        passedOver + "Install it where only you or root can change it.";
  } else if (NotFound(answer)) {
    // What brings the program first: the places it was looked in can be many lines.
    message = "Pelorin Remote Control is not installed on this computer.\n" +
              RemoteProgram::HowToGet(RemoteProgram::ClientLibraryFolder()) +
              "\nIt was looked for as PelorinRemoteControl or pelremote in\n" + RemoteProgram::Places(folders) + ".";
  } else {
    char reason[256] = {};
    win::FormatMessage(win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<win::DWORD>(answer), 0, reason, sizeof reason, nullptr);
    message = std::string("Pelorin Remote Control could not be started: ") + reason;
  }
  LOG("QuorvinEditor::launchRemote", "%s\n", message.c_str());
  showNotice(message.c_str());
}
