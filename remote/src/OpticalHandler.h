#pragma once
// Finds the PC's CD/DVD drive that holds an installer, tells whether a disc is in, and
// shares that drive's disc with the unit, for the Forvane installation. Drives, volumes
// and shares come from the platform layer. GUI thread only.
#include <wx/string.h>

#include "PelorinDescription.h"
#include "win/window.h"

namespace pelremote {

class OpticalHandlerInterface {
 public:
  virtual ~OpticalHandlerInterface() = default;
  // The root of the first CD/DVD drive that holds `relativePath` (a file or folder; "\"
  // or "/" separated), remembered as the disc root; empty when none does or the path is
  // empty, and the disc root stays as it was.
  virtual wxString FindDrive(const wxString& relativePath) = 0;
  // True when the path lies on a CD/DVD drive.
  virtual bool IsOnOpticalDrive(const wxString& path) = 0;
  // Two operations that have no work here and report true.
  virtual bool Reserved1() = 0;
  virtual bool Reserved2() = 0;
  // Locks, dismounts and ejects the disc this program shared (nothing without a share),
  // retrying the lock for about 10 seconds while it is in use; true only when the disc
  // came out.
  virtual bool Eject() = 0;
  // True when the disc root found last is a folder with at least one entry.
  virtual bool HasDisc() = 0;
  // The label of the shared disc; empty without a share or when it cannot be read.
  virtual wxString GetVolumeName() = 0;
  // Shares the root of the CD/DVD drive that holds `path` as "PELORIN_REMOTE". False,
  // leaving it alone, while another running copy of the program holds that share.
  virtual bool Share(const wxString& path) = 0;
  // Removes the share; the shared root stays remembered for ejecting.
  virtual bool Unshare() = 0;
  // True while someone is connected to the share.
  virtual bool ShareInUse() = 0;
  // Puts a procedure in the dialog procedure slot of `window` that cancels the shell's
  // AutoPlay for a disc inserted while it is there, handing every other message to the
  // procedure it replaced. One window at a time: hooking another first restores the last.
  virtual void SuppressAutoPlay(win::HWND window) = 0;
  // Puts the replaced procedure back.
  virtual void RestoreAutoPlay() = 0;
  // Without a share: false, outputs untouched. Otherwise `unc` is the share's name as
  // `unit` reaches it, and the answer is whether `path` lies below the shared root, whose
  // remainder then goes to `rest`.
  virtual bool GetShareUNC(wxString* unc, wxString* rest, const PelorinDescription& unit, const wxString& path,
                           const wxString& fallbackHost) = 0;
};

class OpticalHandler : public OpticalHandlerInterface {
 public:
  static constexpr const wchar_t* kShareName = L"PELORIN_REMOTE";
  // The share's remark, followed by this process's mark (OwnerMark).
  static constexpr const wchar_t* kShareRemark = L"Shared by PelorinRemote";
  // Why Share fails while another running copy holds the share the unit mounts.
  static constexpr const char* kAnotherCopySharing =
      "Another copy of PelorinRemote is sharing a CD/DVD drive with Pelorin. "
      "Finish or close the installation in that copy, then try again.";

  OpticalHandler() = default;
  // A disc still shared is unshared: the share must not outlive the program.
  ~OpticalHandler() override;
  OpticalHandler(const OpticalHandler&) = delete;
  OpticalHandler& operator=(const OpticalHandler&) = delete;

  wxString FindDrive(const wxString& relativePath) override;
  bool IsOnOpticalDrive(const wxString& path) override;
  bool Reserved1() override { return true; }
  bool Reserved2() override { return true; }
  bool Eject() override;
  bool HasDisc() override;
  wxString GetVolumeName() override;
  bool Share(const wxString& path) override;
  bool Unshare() override;
  bool ShareInUse() override;
  void SuppressAutoPlay(win::HWND window) override;
  void RestoreAutoPlay() override;
  // The drive root FindDrive remembered last; empty before.
  const wxString& GetDiscRoot() const { return discRoot_; }
  // The first CD/DVD drive FindDrive saw: where a prompt asks for the disc to go.
  const wxString& GetDriveToAsk() const { return driveToAsk_; }
  bool GetShareUNC(wxString* unc, wxString* rest, const PelorinDescription& unit, const wxString& path,
                   const wxString& fallbackHost) override;
  // True while the drive this handler shared is shared under this process's mark.
  bool IsShared() const;

 private:
  win::HWND hooked_ = nullptr;  // the window whose dialog procedure was replaced
  wxString sharedRoot_;         // the drive root as a native folder, empty until shared
  wxString discRoot_;
  wxString driveToAsk_;
};

}  // namespace pelremote
