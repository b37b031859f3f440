#pragma once
// Opens a unit's editor in the remote-desktop viewer: raises the viewer window of
// that unit when one is open, else starts the viewer with a temporary configuration
// for the unit and waits for its window.
#include <wx/string.h>

#include "PelorinDescription.h"

namespace pelremote {

class CleanupProcess;

class OpenEditorInterface {
 public:
  virtual ~OpenEditorInterface() = default;
  // 0: an open viewer window was raised; 1: the viewer was started; 2: failure.
  virtual int Open(PelorinDescription description, bool scaled) = 0;
  virtual void Cancel() = 0;
  // 1 while the started viewer's window has not appeared; 2 once the viewer ended
  // without showing it (asked once, then 0); else 0.
  virtual int IsPending() = 0;
  virtual void Unused() {}
  // Why the last Open failed, in the person's words; empty when it did not fail or a
  // message was shown already.
  virtual wxString Failure() const { return wxString(); }
};

class OpenEditor : public OpenEditorInterface {
 public:
  static constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\vncviewer.exe";
  static constexpr const char* kHistoryKey = "SOFTWARE\\ORL\\VncViewer\\History\\";

  OpenEditor() = default;
  ~OpenEditor() override;
  OpenEditor(const OpenEditor&) = delete;
  OpenEditor& operator=(const OpenEditor&) = delete;

  int Open(PelorinDescription description, bool scaled) override;
  void Cancel() override;
  int IsPending() override;
  wxString Failure() const override { return failure_; }

  // 1 up to 1.7, 0 after, -1 when the version cannot be learnt.
  static int DisplayForVersion(const wxString& host, wxString version);
  // The viewer program: its App Paths entry, else the default install folder; empty
  // when neither names an existing file.
  static wxString FindViewer();
  // The viewer a Linux system has: the first "vncviewer" on PATH; empty when none.
  static wxString FindViewerOnPath();
  static constexpr const char* kViewerName = "vncviewer";
  // The configuration the viewer gets, in the toolkit's file-configuration format.
  static wxString BuildConfiguration(const wxString& host, const wxString& port, bool scaled);

  // The temporary configuration of the last launch, until it is removed.
  const wxString& ConfigurationFile() const { return configFile_; }

 private:
  void RemoveConfiguration();

  CleanupProcess* process_ = nullptr;
  wxString title_;
  wxString configFile_;
  wxString failure_;
  // The viewer ended while its window was awaited.
  bool ended_ = false;
};

}  // namespace pelremote
