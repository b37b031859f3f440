#pragma once
// What the installer object asks of the Forvane dialog it works for: the window its
// message boxes and copies belong to, the status line, the dialog's store host, and the
// dialog's share mount and disc timer.
#include <wx/string.h>

#include "win/window.h"

class wxWindow;

namespace pelremote {

class PelorinDescription;

class PluginInstallerOwner {
 public:
  virtual ~PluginInstallerOwner() = default;
  // The dialog: parent of the installer's message boxes and owner of its copies; its
  // own parent is the main window when the main window opened it.
  virtual wxWindow* GetWindow() = 0;
  // The dialog's platform handle, whose dialog procedure keeps AutoPlay away.
  virtual win::HWND GetHandle() = 0;
  // An empty text clears the status line.
  virtual void SetStatus(const wxString& text) = 0;
  // The store web server's host (with its port, if any).
  virtual wxString GetStoreHost() = 0;
  // Has the unit mount the disc share; true with the unit's drive name for it.
  virtual bool MountShareOnUnit(const PelorinDescription& unit, const wxString& sharePath, const wxString& volumeLabel,
                                wxString& drive) = 0;
  virtual void StartDiscTimer(bool ejectAtEnd) = 0;
  virtual bool IsDiscTimerRunning() = 0;
  // Whether the unit has been seen using the disc share, and whether the last disc is
  // ejected when the installation ends.
  virtual bool IsShareSeen() = 0;
  virtual bool IsEjectAtEnd() = 0;
};

}  // namespace pelremote
