/*
 * Runs the system's open and save dialogs and turns the answer into a path text. Both build a
 * double-NUL-ended filter and a request that points into the caller's locals, then block in the
 * system call. The open dialog can also route folder changes through a hook to a callback. The
 * save dialog completes the extension first and asks about overwriting second, looping until the
 * user agrees, cancels or picks a name too long to complete.
 */
#include "FileDialogs.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "ShowAlert.h"
#include "win/dialogs.h"
#include "win/message.h"
#include "win/window.h"

namespace {

// The dialogs' file name field.
constexpr win::DWORD kNameField = 255;

// "description", "*" + extension, then every file; pairs of NUL-ended texts, a final NUL.
std::string Filter(const char* description, const char* extension) {
  // Each NUL goes in through push_back because append stops at one. "Preset" and ".fxp" give
  // "Preset", "*.fxp", "All Files (*.*)", "*.*", each NUL-ended, then the closing NUL.
  std::string filter;
  filter.append(description ? description : "").push_back('\0');
  filter.append("*").append(extension ? extension : "").push_back('\0');
  filter.append("All Files (*.*)").push_back('\0');
  filter.append("*.*").push_back('\0');
  filter.push_back('\0');
  return filter;
}

// The request keeps bare pointers to `filter`, `name` and `title`, so all three must outlive the
// dialog call. `name` needs room for at least kNameField characters.
win::OPENFILENAME Request(const std::string& filter, char* name, const char* title) {
  win::OPENFILENAME request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = win::GetForegroundWindow();
  request.lpstrFilter = filter.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = name;
  request.nMaxFile = kNameField;
  request.lpstrTitle = title;
  request.Flags = win::OFN_EXPLORER | win::OFN_LONGNAMES | win::OFN_ENABLESIZING;
  return request;
}

// The folder path the dialog gives, like the path texts: 260 characters.
constexpr int kFolderField = 260;

// Passes every folder change to the callback the request carries.
win::UINT_PTR FolderHook(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM lParam) {
  // Returning 0 on every path leaves the message to the dialog's own handling.
  if (message != win::WM_NOTIFY || !lParam) return 0;
  const auto* notify = reinterpret_cast<const win::OFNOTIFY*>(lParam);
  if (notify->hdr.code != win::CDN_FOLDERCHANGE || !notify->lpOFN) return 0;
  const auto* callback = reinterpret_cast<const FolderCallback*>(notify->lpOFN->lCustData);
  char folder[kFolderField] = {};
  // An Explorer-style hook gets a child of the real dialog, so the folder query must go to the
  // parent. A result of 0 or less means no path was delivered.
  if (!callback || win::SendMessage(win::GetParent(dialog), win::CDM_GETFOLDERPATH, kFolderField,
                                    reinterpret_cast<win::LPARAM>(folder)) <= 0)
    return 0;
  (*callback)(folder);
  return 0;
}

bool Exists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0;
}

}  // namespace

bool AppendMissingExtension(const char* extension, PathText* name) {
  if (!name) return false;
  if (!extension || !*extension) return true;
  const std::size_t length = std::strlen(name->text);
  const std::size_t suffix = std::strlen(extension);
  // The length test comes first, since a name shorter than the extension would put the compare
  // before the start of the text.
  if (length >= suffix && strcasecmp(name->text + length - suffix, extension) == 0) return true;
  // Built aside so that a name too long to extend leaves `name` as it was.
  PathText longer;
  if (!longer.Assign((std::string(name->text) + extension).c_str())) return false;
  *name = longer;
  return true;
}

bool ShowOpenDialog(const char* description, const char* extension, PathText* path,
                    const FolderCallback& folderChanged) {
  if (!path) return false;
  const std::string filter = Filter(description, extension);
  char name[kNameField + 1] = {};
  win::OPENFILENAME request = Request(filter, name, "Load...");
  if (folderChanged) {
    request.Flags |= win::OFN_ENABLEHOOK;
    request.lpfnHook = reinterpret_cast<void*>(&FolderHook);
    // Only the address travels with the request; the callback stays alive because the dialog
    // returns before this function does.
    request.lCustData = reinterpret_cast<win::LPARAM>(&folderChanged);
  }
  if (!win::GetOpenFileName(&request)) return false;
  path->Assign(name);
  return true;
}

bool ShowSaveDialog(const char* initialFolder, const char* description, const char* extension, PathText* path) {
  if (!path) return false;
  const std::string filter = Filter(description, extension);
  for (;;) {
    char name[kNameField + 1] = {};
    win::OPENFILENAME request = Request(filter, name, "Save As...");
    request.lpstrInitialDir = initialFolder;
    if (!win::GetSaveFileName(&request)) return false;
    PathText chosen(name);
    // A name the field cannot hold with its extension would name another file.
    if (!AppendMissingExtension(extension, &chosen)) return false;
    if (Exists(chosen.text) && !ShowQuestion("Save As...", "The file already exists. Overwrite?")) continue;
    *path = chosen;
    return true;
  }
}
