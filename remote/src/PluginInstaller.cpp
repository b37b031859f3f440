// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/error_mode.h"

#include "PluginInstaller.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/uri.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ActionDocument.h"
#include "DownloadFolder.h"
#include "DownloadedFiles.h"
#include "HTTPFetch.h"
#include "InstallData.h"
#include "MainFrame.h"
#include "NiceCopy.h"
#include "PelorinXMLRPC.h"
#include "PluginInstallerOwner.h"
#include "Prompts.h"
#include "RemoteMessages.h"
#include "SafeFileName.h"

namespace pelremote {

namespace {

namespace fs = std::filesystem;

// The folder on the unit that receives installers and documents, as its scripts see it.
constexpr char kUnitFolder[] = "My Documents\\di";
// The same folder as kUnitFolder with its drive: copies are addressed without the drive, while the
// unit's commands name the file with it. The two must change together, or a command would name a
// file that the copy put elsewhere.
constexpr char kUnitFolderPath[] = "c:\\My Documents\\di";

int AskInstaller(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
  MessageRequest request;
  request.parent = parent;
  request.text = text;
  request.caption = caption;
  request.style = style;
  return Prompts::Current().message(request);
}

// The unit runs its script under a POSIX shell: inside single quotes only the quote
// itself needs care, and names from the web must not end the quoting early.
wxString ShellQuote(const wxString& text) {
  // Each quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s', which the shell reads as one word.
  wxString quoted = text;
  quoted.Replace("'", "'\\''");
  return "'" + quoted + "'";
}

// True for line breaks, tabs and the other codes below 0x20, and for 0x7F. Quoting does not help
// against these, so callers refuse the whole name instead of repairing it.
bool HasControlCharacter(const wxString& text) {
  for (const wxUniChar c : text) {
    if (c.GetValue() < 0x20 || c.GetValue() == 0x7F) return true;
  }
  return false;
}

bool Exists(const wxString& path) {
  // With the error code given, a path that cannot be examined counts as absent instead of
  // throwing.
  std::error_code error;
  return fs::exists(fs::path(path.utf8_string()), error);
}

// Names on a disc are written with "\"; drive roots are native folders.
wxString OnRoot(const wxString& root, const wxString& relative) {
  // Root and name are joined without a separator, so the root must bring its own final "/".
  // Swapping the slashes keeps the length, which CopyFiles relies on to cut the name off again.
  wxString native = relative;
  native.Replace("\\", "/");
  return root + native;
}

// Whether `path`, read lexically, lies inside the folder `root` ("a/../.." climbs out).
bool IsBelow(const wxString& root, const wxString& path) {
  if (root.empty()) return false;
  const fs::path base = fs::path(root.utf8_string()).lexically_normal();
  const fs::path relative = fs::path(path.utf8_string()).lexically_normal().lexically_relative(base);
  // For the root "/media/cd/", the path "/media/cd/a/../../x" normalises to "/media/x" and is
  // "../x" relative to the root, so it is refused. The root itself gives "." and is refused too.
  return !relative.empty() && *relative.begin() != ".." && relative.is_relative() && relative != ".";
}

// The fixer's file name from its URL: after the query's last "=" (the whole query
// without one), else the path's last part; only a bare name inside the folder counts.
wxString FixerFileName(const wxString& url) {
  const wxURI uri(url);
  wxString name;
  if (uri.HasQuery()) {
    const wxString query = uri.GetQuery();
    // "get?id=5&file=fix.exe" gives "fix.exe"; "get?fix.exe" gives the same through the whole
    // query.
    name = query.Contains("=") ? query.AfterLast('=') : query;
  } else {
    name = uri.GetPath().AfterLast('/');
  }
  // Decoding comes before the cut, because an escaped separator only shows afterwards:
  // "..%5Cfix.exe" becomes "..\fix.exe" and then "fix.exe".
  name = wxURI::Unescape(name).AfterLast('/').AfterLast('\\');
  if (name.empty() || name == "." || name == ".." || HasControlCharacter(name)) return wxString();
  return name;
}

}  // namespace

void PluginInstaller::SetOwner(PluginInstallerOwner* owner, const PelorinDescription& unit) {
  owner_ = owner;
  // Only the description part of this object is overwritten. GetHost and the copies that are
  // passed *this then refer to the new unit, while the disc's state stays as it was.
  static_cast<PelorinDescription&>(*this) = unit;
  SetStatus(wxString());
}

wxWindow* PluginInstaller::Window() const { return owner_ ? owner_->GetWindow() : nullptr; }

void PluginInstaller::SetStatus(const wxString& text) {
  if (owner_) owner_->SetStatus(text);
}

// Asks the unit for its mode before anything is installed, and tells the person itself when the
// unit cannot be reached or is busy, so callers need only act on the code returned.
int PluginInstaller::CheckUnit() {
  const wxString host = GetHost();
  if (host.empty()) return kNoUnit;
  PelorinXMLRPC client;
  bool utilityMode = false;
  if (!client.IsUtilityMode(host, utilityMode)) {
    wxLogError(RemoteMessages::Get().cannotCommunicate, host, client.GetLastErrorForPerson());
    return kUnreachable;
  }
  // The address by which this PC just reached the unit. ShareDisc later builds the share's path
  // with it, so a disc install relies on this check having got through first.
  pcAddress_ = client.GetLocalAddress().IPAddress();
  if (!utilityMode) return kReady;
  // Whatever the unit is installing may be reading a disc from this PC.
  if (owner_) owner_->StartDiscTimer(true);
  const RemoteMessages& m = RemoteMessages::Get();
  // The answer only decides whether the editor opens; the unit is reported as in utility mode
  // either way.
  if (AskInstaller(Window(), m.alreadyUtilityMode, m.forvane, wxYES_NO | wxICON_QUESTION) == wxID_YES) OpenUnitEditor();
  return kInUtilityMode;
}

// False means either "not in utility mode" or "no answer"; only the logged error tells the two
// apart.
bool PluginInstaller::QueryUtilityMode() {
  PelorinXMLRPC client;
  bool utilityMode = false;
  if (!client.IsUtilityMode(GetHost(), utilityMode)) {
    wxLogError(RemoteMessages::Get().cannotCommunicate, GetHost(), client.GetLastErrorForPerson());
    return false;
  }
  return utilityMode;
}

void PluginInstaller::OpenUnitEditor() {
  wxWindow* dialog = Window();
  // Does nothing without an owner, or when the window's parent is not a MainFrame: the cast of a
  // null or foreign window gives null.
  if (auto* frame = dynamic_cast<MainFrame*>(dialog ? dialog->GetParent() : nullptr)) frame->OpenViewerFor(*this);
}

// The result says whether the file was a readable action document, not whether its action worked.
// A cancelled copy, a missing unit and an unknown action all return true, since the person has had
// their answer here.
bool PluginInstaller::RunAction(const wxString& path) {
  if (wxFileName(path).GetExt().Lower() != "xml") return false;
  ActionDocument document;
  if (!document.Load(path)) return false;
  const RemoteMessages& m = RemoteMessages::Get();
  const wxString action = document.GetAction();
  if (action == "nice-copy") {
    if (GetHost().empty()) {
      AskInstaller(Window(), m.selectPelorin, "Message", wxOK | wxCENTRE);
    } else {
      // Only the exact text "1" switches a flag on; "true" or "yes" leaves it off.
      auto flag = [&](const char* name) { return document.GetParam(name) == "1"; };
      CopyFiles(document.GetParam("to"), document.GetParam("from"), flag("optical"), flag("override-to"),
                flag("ask-replace"), flag("confirmFolderCreation"), flag("copyEntireDisc"));
    }
  } else if (action == "open-editor") {
    if (!GetHost().empty()) {
      OpenUnitEditor();
    } else {
      AskInstaller(Window(), m.noPelorinSelected, m.forvane, wxOK | wxICON_INFORMATION);
    }
  } else {
    AskInstaller(Window(), wxString::Format(m.outOfDate, action), m.forvane, wxOK | wxICON_ERROR);
  }
  return true;
}

void PluginInstaller::CopyFiles(const wxString& to, const wxString& from, bool onDisc, bool chooseFolder,
                                bool askReplace, bool confirmFolderCreation, bool wholeDisc) {
  if (to.empty() || from.empty()) return;
  const RemoteMessages& m = RemoteMessages::Get();
  wxString source = from;
  // The page names the source: only what the store gave this run, or the disc, may go.
  bool allowed = false;
  if (onDisc) {
    source = AskForDisc(from, Window());
    if (source.empty()) return;
    // AskForDisc returns the root followed by the name at its full length, so cutting that length
    // leaves the root: "/media/cd/docs/a.pdf" (20 characters) without "docs\a.pdf" (10) is
    // "/media/cd/".
    const wxString root = source.Left(source.length() - from.length());
    // The name may climb out with ".." and still exist, so finding the file is not enough. The
    // test must come before the source is turned into the whole-disc pattern, because it judges
    // the name that was asked for.
    allowed = IsBelow(root, source);
    // The drive's root: the found path without the name asked for.
    if (wholeDisc) source = root + "*";
  } else {
    allowed = DownloadedFiles::Contains(source);
  }
  if (!allowed) {
    AskInstaller(Window(), wxString::Format(m.copyRefused, source), m.forvane, wxOK | wxICON_ERROR);
    return;
  }
  // Copy takes askReplace before chooseFolder, the reverse of this method's own order. Both are
  // bool, so a swap would compile unnoticed.
  NiceCopy(Window()).Copy(*this, source, to, askReplace, chooseFolder, confirmFolderCreation);
}

// Takes either a bare installer or an XML document that describes an install or a validation. The
// steps are: settle on the installer, bring the fixers to the unit, copy the document, copy or
// share the installer, then start it. goOn guards the document's preparation and result the later
// steps, so a failure skips the rest but still reaches the clean-up at the end.
void PluginInstaller::RunInstallData(const wxString& path) {
  const RemoteMessages& m = RemoteMessages::Get();
  SetStatus(m.settingUp);
  // Paired with RestoreAutoPlay below. There is no return in between, and a new one would leave
  // AutoPlay suppressed.
  optical_.SuppressAutoPlay(owner_ ? owner_->GetHandle() : nullptr);

  wxString installerPath, dataPath, product;
  bool validate = false, onDisc = false, noInstallerFile = false, result = false, started = false;
  bool goOn = true;
  if (wxFileName(path).GetExt().Lower() != "xml") {
    installerPath = path;
    // Whatever the store hands over runs on the unit: the user says so first.
    result = !path.empty() && AskInstaller(Window(), wxString::Format(m.startDownloadedInstaller, path), m.forvane,
                                           wxYES_NO | wxICON_QUESTION) == wxID_YES;
  } else {
    InstallData document;
    if (!document.Load(path)) {
      goOn = false;
    } else {
      product = document.GetProduct();
      if (document.HasInstall()) {
        const wxString fileName = document.GetInstallerFileName();
        // An install without a file name is valid: choosing, copying and sharing are skipped, and
        // StartInstaller receives an empty path.
        noInstallerFile = fileName.empty();
        // Without a file name there is nothing on a disc to share.
        onDisc = document.IsDiscInstaller() && !noInstallerFile;
        if (!noInstallerFile) {
          installerPath = ChooseInstallerFile(product, fileName, onDisc);
          // An empty path means that the person gave up choosing, so neither fixers nor the
          // document are sent.
          goOn = !installerPath.empty();
        }
      } else if (document.HasValidate()) {
        validate = true;
      } else {
        goOn = false;
      }
    }
    if (goOn) {
      SetStatus(m.downloadingExtra + (owner_ ? owner_->GetStoreHost() : wxString()) + "...");
      // The first fixer that fails ends the loop and with it the install; entries without a URL
      // are passed over.
      for (int i = 0; i < document.GetFixerCount() && goOn; ++i) {
        wxString target;
        const wxString url = document.GetFixer(i, target);
        if (!url.empty()) goOn = DownloadFixer(url, target, Window(), true);
      }
    }
    if (goOn) {
      SetStatus(m.copyingInstaller);
      // The document goes over after its fixers and before the installer. The result is its path
      // on the unit, later given to the script as --data.
      dataPath = CopyInstaller(path, false, false);
      result = !dataPath.empty();
    }
  }

  bool shareFailed = false;
  if (result && !validate && !noInstallerFile) {
    if (!onDisc) {
      SetStatus(m.copyingInstaller);
      // From here installerPath no longer names a local file: it becomes the path on the unit, or,
      // through ShareDisc, the path inside the share.
      installerPath = CopyInstaller(installerPath, true, true);
    } else {
      SetStatus(m.sharingDrive);
      shareFailed = !ShareDisc(installerPath);
    }
    result = !shareFailed && !installerPath.empty();
  }
  if (result && !validate) {
    SetStatus(m.startingInstaller);
    started = StartInstaller(installerPath, dataPath, onDisc);
  }
  if (result && validate) {
    SetStatus(m.startingValidation);
    if (owner_) owner_->StartDiscTimer(false);
    started = StartValidation(dataPath, product);
  }

  optical_.RestoreAutoPlay();
  if (started) {
    SetStatus(m.installerStarted);
  } else {
    // Only a failed start takes the share down here. After a successful one the unit may still be
    // reading the disc, and ReleaseDisc ends the share later.
    optical_.Unshare();
    SetStatus(wxString());
  }
}

// Returns the file's path on the unit, or an empty string when the copy failed: "/tmp/setup.exe"
// becomes "c:\My Documents\di\setup.exe". The folder is never offered for choice, as the path
// returned would then be wrong.
wxString PluginInstaller::CopyInstaller(const wxString& localPath, bool askReplace, bool confirmFolderCreation) {
  if (NiceCopy(Window()).Copy(*this, localPath, kUnitFolder, askReplace, false, confirmFolderCreation) < 0)
    return wxString();
  return wxString::Format("%s\\%s", kUnitFolderPath, wxFileName(localPath).GetFullName());
}

// Fetches one fixer into this run's download folder and copies it to the unit's c: drive. True
// means that it reached the unit; the ways to fail in this method are logged, apart from a failed
// fetch, which just returns false.
bool PluginInstaller::DownloadFixer(const wxString& url, const wxString& targetFolder, wxWindow* parent,
                                    bool askReplace) {
  const RemoteMessages& m = RemoteMessages::Get();
  const wxString name = FixerFileName(url);
  if (name.empty()) {
    wxLogError(m.errorWriting, url);
    return false;
  }
  // Only this run's own folder: in the shared one anybody may have put something at
  // the name first.
  const wxString downloads = DownloadFolder::Path();
  if (downloads.empty()) {
    wxLogError(m.errorWriting, wxString::FromUTF8(std::strerror(errno)));
    return false;
  }
  wxString localFile = JoinPath(downloads, name);
  bool download = true;
  // Only this run can have put a file there, so "already downloaded" means by this run.
  if (DownloadedFiles::Contains(localFile)) {
    // Answering No does not cancel: the copy already fetched is sent to the unit.
    download = AskInstaller(nullptr, wxString::Format(m.fixerDownloaded, name), m.forvane, wxYES_NO) == wxID_YES;
  }
  if (download) {
    HTTPFetch fetch;
    if (!fetch.Get(url, wxString(), wxString(), true)) return false;
    // The path that SaveAs reports replaces the one derived from the URL, so the check and the
    // copy below follow the file actually saved.
    localFile = fetch.SaveAs(downloads, false);
    if (localFile.empty()) {
      wxLogError(m.errorWriting, wxString::FromUTF8(std::strerror(errno)));
      return false;
    }
  }
  // Whatever else stands at the name now, it goes to the unit only as this run saved it.
  if (!DownloadedFiles::Contains(localFile)) {
    wxLogError(m.errorWriting, localFile);
    return false;
  }

  const wxString target = targetFolder.empty() ? wxString(kUnitFolderPath) : targetFolder;
  // Fixers go to the unit's system drive; its letter is written either way.
  const bool onC = target.length() >= 2 && target[1] == ':' && (target[0] == 'c' || target[0] == 'C');
  if (!onC) {
    wxLogError(_("Fixers may only be on c:; path '%s'"), target);
    return false;
  }
  // Drops the drive, as NiceCopy is given unit paths without one: "c:\My Documents\di" becomes
  // "\My Documents\di".
  const wxString onUnit = target.Mid(2);
  if (NiceCopy(parent).Copy(*this, localFile, onUnit, askReplace, false, true) < 0) {
    wxString destination = target;
    if (!destination.EndsWith("\\")) destination += "\\";
    wxLogError(m.errorWriting, destination + wxFileName(localFile).GetFullName());
    return false;
  }
  return true;
}

wxString PluginInstaller::ChooseInstallerFile(const wxString& product, const wxString& fileName, bool onDisc) {
  const RemoteMessages& m = RemoteMessages::Get();
  if (onDisc) {
    const wxString root = optical_.FindDrive(fileName);
    // A named file is waited for on a disc; the file dialog below serves only the case without a
    // name.
    if (!fileName.empty()) return AskForDisc(fileName, Window());
    return Prompts::Current().chooseFile(nullptr, m.findInstaller, root, wxString(), ".exe", m.installerFilter);
  }
  if (fileName.empty())
    return Prompts::Current().chooseFile(nullptr, m.findInstaller, wxString(), wxString(), ".exe", m.installerFilter);
  // The wanted file's own extension leads the filter: "setup.msi" offers "*.msi" first, then all
  // files.
  const wxString extension = wxFileName(fileName).GetExt();
  return Prompts::Current().chooseFile(
      nullptr, wxString::Format(m.findInstallerFor, product), wxString(), fileName, extension,
      wxString::Format(_("Installer File (*.%s)|*.%s|All (*.*)|*.*"), extension, extension));
}

bool PluginInstaller::RunForvane(const wxString& command, const wxString& status) {
  PelorinXMLRPC client;
  if (!client.RunUtility(GetHost(), command, status)) {
    wxLogError(RemoteMessages::Get().unableToRunForvane, client.GetLastErrorForPerson());
    return false;
  }
  return true;
}

// Mounts the shared disc on the unit if needed, builds the script's command line and sends it. The
// paths must already be those the unit sees, as CopyInstaller and ShareDisc leave them.
bool PluginInstaller::StartInstaller(const wxString& installerPath, const wxString& dataPath, bool onDisc) {
  const RemoteMessages& m = RemoteMessages::Get();
  if (onDisc) {
    const wxString label = optical_.GetVolumeName();
    // An empty drive is the only sign of a failed mount, so a letter left from an earlier install
    // must go first. Without an owner nothing is mounted and the start fails here.
    unitDrive_.clear();
    if (owner_) owner_->MountShareOnUnit(*this, discSharePath_, label, unitDrive_);
    if (unitDrive_.empty()) {
      AskInstaller(Window(), m.cannotAccessComputer, "Message", wxOK | wxCENTRE);
      return false;
    }
  }
  // A line break would end the command early on the unit, whatever the quoting.
  if (HasControlCharacter(installerPath) || HasControlCharacter(dataPath) || HasControlCharacter(unitDrive_)) {
    wxLogError(m.unableToRunForvane, _("a file name holds a control character"));
    return false;
  }
  wxString command = "forvane.sh";
  if (!dataPath.empty()) command += " --data=" + ShellQuote(dataPath);
  wxString status;
  if (!installerPath.empty()) {
    // A path inside the share has no drive yet and gets the one the unit mounted: "e" and
    // "setup\a.exe" give "e:\setup\a.exe". A path that has a drive is passed on unchanged.
    if (onDisc && (installerPath.length() < 2 || installerPath[1] != ':')) {
      command += " " + ShellQuote(unitDrive_ + ":\\" + installerPath);
    } else {
      command += " " + ShellQuote(installerPath);
    }
  } else {
    command += " \"c:/My Documents/di/dummy\"";
    status = "Installation in progress";
  }
  // The editor and the timer follow only once the call has succeeded, so a failed start leaves
  // neither behind.
  if (!RunForvane(command, status)) return false;
  OpenUnitEditor();
  // The flag is true only when the installer itself is read from the shared disc.
  if (owner_) owner_->StartDiscTimer(onDisc && !installerPath.empty());
  return true;
}

bool PluginInstaller::StartValidation(const wxString& dataPath, const wxString& product) {
  const RemoteMessages& m = RemoteMessages::Get();
  // The product is sent as the call's status text, so a document without one cannot be validated.
  if (dataPath.empty() || product.empty()) return false;
  if (HasControlCharacter(dataPath)) {
    wxLogError(m.unableToRunForvane, _("a file name holds a control character"));
    return false;
  }
  if (!RunForvane("forvane.sh --data=" + ShellQuote(dataPath), product)) return false;
  // The validation has already been started, so Cancel only keeps the editor closed and the result
  // stays true.
  if (AskInstaller(Window(), m.validateWindow, m.forvane, wxOK | wxCANCEL | wxICON_INFORMATION) == wxID_OK)
    OpenUnitEditor();
  return true;
}

// Looks for the file on a disc and asks again until it is found or the person cancels, which gives
// an empty string. Each round searches the drives anew, so a disc put into another drive is found
// as well.
wxString PluginInstaller::AskForDisc(const wxString& expectedPath, wxWindow* parent) {
  const RemoteMessages& m = RemoteMessages::Get();
  for (;;) {
    wxString root = optical_.FindDrive(expectedPath);
    if (root.empty()) root = optical_.GetDriveToAsk();
    const wxString candidate = OnRoot(root, expectedPath);
    bool wrongDisc = false;
    {
      // Keeps the system from raising its own error box for a drive without a disc. The mode must
      // be put back on each way out, including the early return, and before the question below is
      // shown.
      const win::UINT previous = win::SetErrorMode(win::SEM_FAILCRITICALERRORS);
      std::error_code error;
      if (!root.empty() && fs::is_directory(fs::path(root.utf8_string()), error)) {
        if (Exists(candidate)) {
          win::SetErrorMode(previous);
          return candidate;
        }
        // A root that holds anything but the expected file is the wrong disc. An empty folder, or
        // one that cannot be read, counts as no disc, so the person is asked to insert one and
        // nothing is ejected.
        wrongDisc = fs::directory_iterator(fs::path(root.utf8_string()), error) != fs::directory_iterator();
      }
      win::SetErrorMode(previous);
    }
    wxString text;
    if (wrongDisc) {
      optical_.Eject();
      text = wxString::Format(m.wrongDisc, root, expectedPath);
    } else {
      text = wxString::Format(m.insertDisc, expectedPath, root);
    }
    if (AskInstaller(parent, text, m.forvane, wxOK | wxCANCEL | wxICON_ERROR) != wxID_OK) return wxString();
  }
}

// Shares the disc and splits the installer's path in two: discSharePath_ is what StartInstaller
// has the unit mount, and installerPath becomes the rest below it. If the second step fails the
// share still stands, and RunInstallData's Unshare removes it.
bool PluginInstaller::ShareDisc(wxString& installerPath) {
  if (!optical_.Share(installerPath)) return false;
  wxString rest;
  if (!optical_.GetShareUNC(&discSharePath_, &rest, *this, installerPath, pcAddress_)) return false;
  // The unit names the file on its drive with "\".
  rest.Replace("/", "\\");
  installerPath = rest;
  return true;
}

// Returns false only when the person declines to interrupt a running install; then nothing has
// been released and the caller must not go on closing. With mayRefuse false the question is
// skipped and a running install is cut off.
bool PluginInstaller::ReleaseDisc(bool mayRefuse) {
  const RemoteMessages& m = RemoteMessages::Get();
  bool forced = false;
  if (owner_ && owner_->IsDiscTimerRunning()) {
    if (mayRefuse && AskInstaller(nullptr, m.forceQuit, m.forvane, wxYES_NO | wxICON_QUESTION) != wxID_YES)
      return false;
    forced = true;
  }
  // A forced quit lets go of the share on the unit first, so that the share does not
  // vanish from under a mounted unit.
  if (forced || !(owner_ && owner_->IsShareSeen())) {
    PelorinXMLRPC client;
    bool released = false;
    // The outcome is not looked at: a unit that does not answer must not keep this PC from ending
    // its own share below.
    client.UnmountShare(GetHost(), "x", released);
    if (owner_ && owner_->IsEjectAtEnd() && optical_.HasDisc()) optical_.Eject();
  }
  optical_.Unshare();
  return true;
}

}  // namespace pelremote
