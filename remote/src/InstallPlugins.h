#pragma once
// The Forvane dialog: the store's pages in a browser window over a status line, for one
// unit. It checks the unit before anything else, shows the store page for the unit's
// and the program's versions, and turns every file the store hands over into a run of
// its installer object. It owns the disc cycle of an installation from a CD/DVD, whose
// timer it routes. Closing it lets go of the disc first (the user may choose to stay),
// then destroys it and tells the main window.
#include <wx/dialog.h>

#include "DiscCycle.h"
#include "OwnerHandle.h"
#include "PluginInstaller.h"
#include "PluginInstallerOwner.h"
#include "StorePage.h"

class wxBoxSizer;
class wxStatusBar;

namespace pelremote {

class TavistoWindow;

wxDECLARE_EVENT(wxEVT_INSTALLPLUGINS_START, wxCommandEvent);
// Carries the "file" URL of a file the store handed over.
wxDECLARE_EVENT(wxEVT_INSTALLPLUGINS_FILE, wxCommandEvent);

class InstallPlugins : public wxDialog {
 public:
  static constexpr long kStyle =
      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER;
  using CloseNotification = void (*)(void* userData);

  InstallPlugins(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = kStyle);
  // Destroyed without its close (its parent went first, or the program ends): lets go of
  // a disc it still shares, telling the unit, without asking.
  ~InstallPlugins() override;

  void SetCloseNotification(CloseNotification notification, void* userData);
  void Start(const PelorinDescription& unit);
  // A non-empty text shows in the status line's first field after two spaces.
  void SetStatus(const wxString& text);
  wxString GetStoreHost() const;

  TavistoWindow* Browser() const { return browser_; }
  wxStatusBar* StatusBar() const { return statusBar_; }
  PluginInstaller& Installer() { return installer_; }
  DiscCycle& Disc() { return disc_; }

  void OnStart(wxCommandEvent& event);
  void OnDownloadedFile(wxCommandEvent& event);
  void OnDiscTimer(wxTimerEvent& event);
  void OnDocumentComplete(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

 private:
  // What the installer object asks of this dialog.
  class Owner : public PluginInstallerOwner {
   public:
    explicit Owner(InstallPlugins& dialog) : dialog_(dialog) {}
    wxWindow* GetWindow() override { return &dialog_; }
    win::HWND GetHandle() override { return dialog_.handle_.Get(); }
    void SetStatus(const wxString& text) override { dialog_.SetStatus(text); }
    wxString GetStoreHost() override { return dialog_.GetStoreHost(); }
    bool MountShareOnUnit(const PelorinDescription& unit, const wxString& sharePath, const wxString& volumeLabel,
                          wxString& drive) override {
      return dialog_.disc_.MountShareOnUnit(unit, sharePath, volumeLabel, drive);
    }
    void StartDiscTimer(bool ejectAtEnd) override { dialog_.disc_.StartDiscTimer(ejectAtEnd); }
    bool IsDiscTimerRunning() override { return dialog_.disc_.IsRunning(); }
    bool IsShareSeen() override { return dialog_.disc_.IsShareSeen(); }
    bool IsEjectAtEnd() override { return dialog_.disc_.IsEjectAtEnd(); }

   private:
    InstallPlugins& dialog_;
  };

  // Marks the dialog at work for the life of a handler that calls the unit, downloads
  // or asks: a close requested inside it waits until the outermost one returns.
  class Work {
   public:
    explicit Work(InstallPlugins& dialog);
    ~Work();

   private:
    InstallPlugins& dialog_;
  };

  void CreateControls();
  void Tell(const wxString& text, const wxString& caption);

  TavistoWindow* browser_ = nullptr;
  wxStatusBar* statusBar_ = nullptr;
  wxBoxSizer* sizer_ = nullptr;
  CloseNotification closeNotification_ = nullptr;
  void* closeUserData_ = nullptr;
  int working_ = 0;
  bool closePending_ = false;
  bool released_ = false;
  StorePage storePage_;
  PluginInstaller installer_;
  Owner owner_{*this};
  OwnerHandle handle_{this};
  DiscCycle disc_{this, installer_, [this](const wxString& text) { SetStatus(text); }};
};

}  // namespace pelremote
