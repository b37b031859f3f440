#include "FileDialogs.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "ShowAlert.h"
#include "win/dialogs.h"
#include "win/window.h"

namespace {

// The dialogs' file name field.
constexpr win::DWORD kNameField = 255;

// "description", "*" + extension, then every file; pairs of NUL-ended texts, a final NUL.
std::string Filter(const char* description, const char* extension) {
  std::string filter;
  filter.append(description ? description : "").push_back('\0');
  filter.append("*").append(extension ? extension : "").push_back('\0');
  filter.append("All Files (*.*)").push_back('\0');
  filter.append("*.*").push_back('\0');
  filter.push_back('\0');
  return filter;
}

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
  if (length >= suffix && strcasecmp(name->text + length - suffix, extension) == 0) return true;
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
  if (!win::GetOpenFileName(&request)) return false;
  path->Assign(name);
  // The layer's dialogs take a whole path, so the folder is known once they close.
  if (folderChanged) {
    std::string folder(name);
    const std::size_t slash = folder.rfind('/');
    folder.resize(slash == std::string::npos ? 0 : slash);
    folderChanged(folder.c_str());
  }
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
