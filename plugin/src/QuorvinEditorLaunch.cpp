// Starting the remote-control program for the editor's unit, or saying in the window why
// it did not start.
#include <cstdio>

#include "DebugMessage.h"
#include "QuorvinEditor.h"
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

}  // namespace

void QuorvinEditor::launchRemote(const char*, const char* addressText) {
  const win::HWND owner = frame ? frame->getSystemWindow() : nullptr;
  const win::INT_PTR answer = ShellOpen(owner, "pelremote", addressText);
  if (answer > 32) return;
  // Said in the window, which holds nothing up: a box or a chooser here would hold the
  // host's idle of every editor until answered.
  char message[512];
  if (answer == win::SE_ERR_FNF || answer == win::SE_ERR_PNF) {
    std::snprintf(message, sizeof message, "Pelorin Remote Control is not installed on this computer.");
  } else {
    char reason[256] = {};
    win::FormatMessage(win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<win::DWORD>(answer), 0, reason, sizeof reason, nullptr);
    std::snprintf(message, sizeof message, "Pelorin Remote Control could not be started: %s", reason);
  }
  LOG("QuorvinEditor::launchRemote", "%s\n", message);
  showNotice(message);
}
