#pragma once
// The installer object of the Forvane dialog: the unit being installed to, and the runs
// the store hands over (action documents, install-data documents, plain installer
// files). A run copies files to the unit's share, downloads fixer files, shares the
// CD/DVD drive when the installer is on a disc, and starts the unit's "forvane.sh".
// Every name that reaches the unit's command is quoted for the shell that runs it.
// GUI thread only; unit calls and message boxes dispatch events while they wait.
#include <wx/string.h>

#include "OpticalHandler.h"
#include "PelorinDescription.h"

class wxWindow;

namespace pelremote {

class PluginInstallerOwner;

class PluginInstaller : public PelorinDescription {
 public:
  // Results of CheckUnit.
  enum UnitCheck { kNoUnit = 0, kUnreachable = 1, kInUtilityMode = 2, kReady = 3 };

  PluginInstaller() = default;
  PluginInstaller(const PluginInstaller&) = delete;
  PluginInstaller& operator=(const PluginInstaller&) = delete;

  // Takes the owner and a copy of the unit, and clears the status line.
  void SetOwner(PluginInstallerOwner* owner, const PelorinDescription& unit);
  int CheckUnit();
  // True only when the unit answered that it is in utility mode.
  bool QueryUtilityMode();
  // Through the main window, when the main window opened the dialog.
  void OpenUnitEditor();
  // True when the file was an action document (whatever its action did).
  bool RunAction(const wxString& path);
  void RunInstallData(const wxString& path);
  // The file's path on the unit ("c:\My Documents\di\<name>"), or empty.
  wxString CopyInstaller(const wxString& localPath, bool askReplace, bool confirmFolderCreation);
  bool DownloadFixer(const wxString& url, const wxString& targetFolder, wxWindow* parent, bool askReplace);
  // The chosen path; empty when cancelled.
  wxString ChooseInstallerFile(const wxString& product, const wxString& fileName, bool onDisc);
  bool StartInstaller(const wxString& installerPath, const wxString& dataPath, bool onDisc);
  bool StartValidation(const wxString& dataPath, const wxString& product);
  void CopyFiles(const wxString& to, const wxString& from, bool onDisc, bool chooseFolder, bool askReplace,
                 bool confirmFolderCreation, bool wholeDisc);

  // The full path of `expectedPath` on the disc in the CD/DVD drive, asking for the
  // right disc until it is in; empty when the user cancels.
  wxString AskForDisc(const wxString& expectedPath, wxWindow* parent);
  // Shares the drive holding the installer; the path becomes the part after the drive's
  // root, as the unit names it.
  bool ShareDisc(wxString& installerPath);
  // Lets go of the disc as the dialog closes; false when the user chooses to stay. A close
  // that cannot be refused (the program ends) asks nothing and lets go as if forced.
  bool ReleaseDisc(bool mayRefuse = true);
  // True while this run's disc share is in place.
  bool HoldsDisc() const { return optical_.IsShared(); }

  const wxString& GetPCAddress() const { return pcAddress_; }
  const wxString& GetDiscSharePath() const { return discSharePath_; }
  OpticalHandlerInterface& GetOpticalHandler() { return optical_; }

 private:
  wxWindow* Window() const;
  void SetStatus(const wxString& text);
  bool RunForvane(const wxString& command, const wxString& status);

  wxString pcAddress_;
  wxString discSharePath_;
  PluginInstallerOwner* owner_ = nullptr;
  OpticalHandler optical_;
  wxString unitDrive_;
};

}  // namespace pelremote
