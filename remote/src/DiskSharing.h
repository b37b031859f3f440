#pragma once
// Opens a unit's disk share in the file manager, or raises the file-manager window
// that already shows it, and waits for that window like the viewer launcher.
#include <wx/string.h>

#include "PelorinDescription.h"

class wxWindow;

namespace pelremote {

class CleanupProcess;

class DiskSharingInterface {
 public:
  virtual ~DiskSharingInterface() = default;
  // 0: an open window was raised; 1: the file manager was started; 2: failure.
  virtual int Open(PelorinDescription description) = 0;
  virtual void Cancel() = 0;
  // 1 while the file manager's window has not appeared; 2 once the file manager ended
  // without showing it (asked once, then 0); else 0.
  virtual int IsPending() = 0;
};

class DiskSharing : public DiskSharingInterface {
 public:
  explicit DiskSharing(wxWindow* owner, const wxString& fileManager = FileManager())
      : owner_(owner), fileManager_(fileManager) {}
  ~DiskSharing() override;
  DiskSharing(const DiskSharing&) = delete;
  DiskSharing& operator=(const DiskSharing&) = delete;

  int Open(PelorinDescription description) override;
  void Cancel() override;
  int IsPending() override;

  // host\"drive: the text the file manager is given after "\\".
  static wxString SharePathText(const PelorinDescription& description);
  // The file manager: the "explorer" program beside this one.
  static wxString FileManager();

 private:
  wxWindow* owner_;
  wxString fileManager_;
  CleanupProcess* process_ = nullptr;
  wxString expected_;
  // The file manager ended while its window was awaited.
  bool ended_ = false;
};

}  // namespace pelremote
