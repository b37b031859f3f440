#pragma once
// Opens a unit's disk share with the desktop's own opener (xdg-open, else gio), or raises
// the file-manager window that already shows it, and waits for the opener like the viewer
// launcher waits for the viewer.
#include <wx/string.h>

#include <string>
#include <vector>

#include "PelorinDescription.h"

class wxWindow;

namespace pelremote {

class CleanupProcess;

class DiskSharingInterface {
 public:
  virtual ~DiskSharingInterface() = default;
  // 0: an open window was raised; 1: the opener was started; 2: failure.
  virtual int Open(PelorinDescription description) = 0;
  virtual void Cancel() = 0;
  // 1 while the opener runs and no window shows the share; 2 once the opener ended
  // without handing the share over (asked once, then 0); else 0.
  virtual int IsPending() = 0;
  // Why the last Open or wait failed, in the person's words; empty when it did not.
  virtual wxString Failure() const { return wxString(); }
};

class DiskSharing : public DiskSharingInterface {
 public:
  // The desktop's opener: the program and the words before the address.
  struct Opener {
    wxString program;
    std::vector<std::string> words;
    // The name a person knows it by ("xdg-open", "gio open").
    wxString name;
  };

  explicit DiskSharing(wxWindow* owner) : owner_(owner) {}
  ~DiskSharing() override;
  DiskSharing(const DiskSharing&) = delete;
  DiskSharing& operator=(const DiskSharing&) = delete;

  int Open(PelorinDescription description) override;
  void Cancel() override;
  int IsPending() override;
  wxString Failure() const override { return failure_; }

  // host\"drive: the text a file-manager window of the share is looked for by.
  static wxString SharePathText(const PelorinDescription& description);
  // smb://host/drive, the drive name escaped as an address needs it.
  static wxString ShareUrl(const PelorinDescription& description);
  // The same as a person reads it, unescaped.
  static wxString ShareShown(const PelorinDescription& description);
  // xdg-open on PATH, else gio; an empty program when neither is there.
  static Opener FindOpener();

 private:
  wxWindow* owner_;
  CleanupProcess* process_ = nullptr;
  wxString expected_;
  wxString shown_;
  wxString openerName_;
  wxString failure_;
  // The opener ended while the share was awaited, with that status.
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace pelremote
