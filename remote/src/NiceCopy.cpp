// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/shell_copy.h"
#include "win/unc.h"

#include "NiceCopy.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <string>

#include "OwnerHandle.h"
#include "Prompts.h"

namespace pelremote {

namespace {

// A path list for the shell's copy: one entry, ended by a second NUL.
std::string OneEntryList(const wxString& path) {
  std::string list = path.ToStdString(wxConvUTF8);
  list.push_back('\0');
  list.push_back('\0');
  return list;
}

}  // namespace

wxString NiceCopy::Destination(const PelorinDescription& description, const wxString& folder) {
  return wxString::Format("\\\\%s\\%s\\%s\\", description.GetHost(), description.GetDriveName(), folder);
}

int NiceCopy::Copy(const PelorinDescription& description, const wxString& source, const wxString& folder,
                   bool confirmOverwrite, bool askFolder, bool confirmFolderCreation) {
  wxString destination = Destination(description, folder);
  if (askFolder) {
    // The chooser shows local folders: start it where the share's folder lies here.
    const wxString start = wxString::FromUTF8(win::UncToLocalPath(destination.ToStdString(wxConvUTF8)).c_str());
    const wxString chosen = Prompts::Current().chooseFolder(
        owner_, wxString::Format(wxGetTranslation("Please choose the directory to copy '%s' into"), source), start);
    if (chosen.empty()) return -1;
    destination = chosen;
  }
  if (source.EndsWith(".xml")) {
    // The chooser answers a folder without a trailing separator: join with one.
    if (!destination.EndsWith("\\") && !destination.EndsWith("/")) destination += "/";
    destination += source.AfterLast('/');
  }

  const std::string from = OneEntryList(source);
  const std::string to = OneEntryList(destination);
  // The shell's questions come back to this program's dialogs over the owner.
  const OwnerHandle owner(owner_);
  win::SHFILEOPSTRUCT operation{};
  operation.hwnd = owner.Get();
  operation.wFunc = win::FO_COPY;
  operation.pFrom = from.c_str();
  operation.pTo = to.c_str();
  operation.fFlags = 0;
  if (!confirmOverwrite) operation.fFlags |= win::FOF_NOCONFIRMATION;
  if (!confirmFolderCreation) operation.fFlags |= win::FOF_NOCONFIRMMKDIR;
  const int result = win::SHFileOperation(&operation);
  const int cause = errno;
  // Stopped in a question: nothing to report, but the file is not there, so no success.
  if (operation.fAnyOperationsAborted) return -1;
  if (result == 0) return 0;
  errno = cause;
  wxLogSysError("Cannot copy file to pelorin");
  return -1;
}

}  // namespace pelremote
