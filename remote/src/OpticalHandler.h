#pragma once
// Finds the PC's CD/DVD drive that holds an installer, and tells whether a disc is in,
// for the Forvane installation. Drives and volumes come from the platform layer.
// GUI thread only.
#include <wx/string.h>

namespace pelremote {

class OpticalHandlerInterface {
 public:
  virtual ~OpticalHandlerInterface() = default;
  // The root of the first CD/DVD drive that holds `relativePath` (a file or folder; "\"
  // or "/" separated), remembered as the disc root; empty when none does or the path is empty.
  virtual wxString FindDrive(const wxString& relativePath) = 0;
  // True when the path lies on a CD/DVD drive.
  virtual bool IsOnOpticalDrive(const wxString& path) = 0;
  // Two operations that have no work here and report true.
  virtual bool Reserved1() = 0;
  virtual bool Reserved2() = 0;
  // True when the disc root found last is a folder with at least one entry.
  virtual bool HasDisc() = 0;
};

class OpticalHandler : public OpticalHandlerInterface {
 public:
  OpticalHandler() = default;
  OpticalHandler(const OpticalHandler&) = delete;
  OpticalHandler& operator=(const OpticalHandler&) = delete;

  wxString FindDrive(const wxString& relativePath) override;
  bool IsOnOpticalDrive(const wxString& path) override;
  bool Reserved1() override { return true; }
  bool Reserved2() override { return true; }
  bool HasDisc() override;

 private:
  wxString discRoot_;
};

}  // namespace pelremote
