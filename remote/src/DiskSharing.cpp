/*
 * Shows a unit's disk share by raising a window that already has it or by running the desktop's
 * opener on an smb address. Open starts the opener, IsPending then tells on each call how the wait
 * stands, and Cancel drops it. They share expected_, the window text being awaited: while it is
 * empty no wait is on and the end of an opener is ignored.
 */
#include "DiskSharing.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include "CleanupProcess.h"
#include "FindAndRaiseWindow.h"
#include "ProgramOnPath.h"
#include "Prompts.h"
#include "RemoteMessages.h"
#include "UnitAddressRules.h"

namespace pelremote {

namespace {

// Bytes outside an address's unreserved characters as %XX.
wxString UrlEscaped(const wxString& text) {
  wxString out;
  for (const char c : text.utf8_string()) {
    const auto byte = static_cast<unsigned char>(c);
    // The test against 0x80 keeps the bytes of multi-byte characters out whatever the locale says,
    // so é becomes %C3%A9. A space becomes %20 and a slash %2F, which keeps the drive name one
    // part of the path.
    if (wxIsalnum(byte) && byte < 0x80)
      out += c;
    else if (byte == '-' || byte == '.' || byte == '_' || byte == '~')
      out += c;
    else
      out += wxString::Format("%%%02X", byte);
  }
  return out;
}

}  // namespace

DiskSharing::~DiskSharing() {
  // The child may outlive this object, and its end call holds this; without the reset it would
  // write into a destroyed object.
  if (process_) process_->Watch(nullptr);
}

// A typed ":<display digit>" names the unit's editor screen, not a part of its share.
wxString DiskSharing::SharePathText(const PelorinDescription& description) {
  return SplitDisplay(description.GetHost()).first + "\\\"" + description.GetDriveName();
}

wxString DiskSharing::ShareUrl(const PelorinDescription& description) {
  return "smb://" + SplitDisplay(description.GetHost()).first + "/" + UrlEscaped(description.GetDriveName());
}

wxString DiskSharing::ShareShown(const PelorinDescription& description) {
  return "smb://" + SplitDisplay(description.GetHost()).first + "/" + description.GetDriveName();
}

DiskSharing::Opener DiskSharing::FindOpener() {
  if (const wxString xdg = ProgramOnPath("xdg-open"); !xdg.empty()) return {xdg, {}, "xdg-open"};
  if (const wxString gio = ProgramOnPath("gio"); !gio.empty()) return {gio, {"open"}, "gio open"};
  return {};
}

int DiskSharing::Open(PelorinDescription description) {
  const wxString share = SharePathText(description);
  failure_.clear();
  if (FindAndRaiseWindow(share, true, true)) return 0;
  shown_ = ShareShown(description);
  const Opener opener = FindOpener();
  if (opener.program.empty()) {
    failure_ = wxString::Format(wxGetTranslation("Pelorin's hard drive (%s) cannot be opened: there is no xdg-open "
                                                 "or gio here. Install Debian's xdg-utils, then press Show Drive "
                                                 "again."),
                                shown_);
    return 2;
  }
  // An earlier opener may still be running. It is left to run but no longer watched, or its end
  // would be taken for that of the new one.
  if (process_) process_->Watch(nullptr);
  process_ = nullptr;
  ended_ = false;
  openerName_ = opener.name;
  // One argument for the address, whatever the unit's name holds: no shell sees it.
  std::vector<std::string> argv{opener.program.utf8_string()};
  argv.insert(argv.end(), opener.words.begin(), opener.words.end());
  argv.push_back(ShareUrl(description).utf8_string());
  // Set before the launch because the child can end before Launch returns. Set any later, onEnd
  // would drop the status and IsPending could go on answering 1.
  expected_ = share;
  const auto onEnd = [this](int status) {
    if (expected_.empty()) return;
    ended_ = true;
    status_ = status;
  };
  while (!CleanupProcess::Launch(argv, &process_, onEnd)) {
    const wxString question =
        wxString::Format(wxGetTranslation("Startup failed - %s won't start. Try again?"), opener.name);
    if (Prompts::Current().askYesNo(owner_, question, RemoteMessages::Get().appName)) continue;
    expected_.clear();
    failure_ = wxString::Format(wxGetTranslation("Pelorin's hard drive (%s) could not be opened: %s could not be "
                                                 "started."),
                                shown_, opener.name);
    return 2;
  }
  return 1;
}

void DiskSharing::Cancel() {
  if (process_) CleanupProcess::Kill(process_);
  expected_.clear();
  ended_ = false;
}

int DiskSharing::IsPending() {
  if (expected_.empty()) return 0;
  // Looked for before the opener's end is weighed, so a window showing the share counts as success
  // whatever the status.
  if (FindAndRaiseWindow(expected_, false, true)) {
    expected_.clear();
    return 0;
  }
  if (!ended_) return 1;
  // Cleared before the result is given, so status 4 yields 2 on this call and 0 on the next.
  expected_.clear();
  ended_ = false;
  // The opener ends once it has handed the share to the desktop's file manager.
  if (status_ == 0) return 0;
  failure_ = wxString::Format(wxGetTranslation("Pelorin's hard drive (%s) could not be opened: %s ended with status "
                                               "%d. Check that Pelorin is on the network and that Debian's "
                                               "gvfs-backends is installed."),
                              shown_, openerName_, status_);
  return 2;
}

}  // namespace pelremote
