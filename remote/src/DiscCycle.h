#pragma once
// The Forvane dialog's watch over an installation on the unit: the share mount with a
// temporary account, and the disc timer (id 2468) that follows the unit through each
// disc it asks for (in use, released and ejected, next disc mounted) until it leaves
// utility mode. The dialog owns one, routes its timer event to OnDiscTimer and answers
// the installer's questions about it. GUI thread only.
#include <wx/string.h>
#include <wx/timer.h>

#include <functional>

class wxEvtHandler;

namespace pelremote {

class PelorinDescription;
class PluginInstaller;

class DiscCycle {
 public:
  static constexpr int kTimerId = 2468;
  static constexpr int kTimerMs = 2000;
  // Ticks that pass before the unit is first asked whether its installation ended.
  static constexpr int kQuietTicks = 5;

  enum DiscState { kInUse = 0, kEject = 1, kWaitForDisc = 2, kMounted = 3, kWatchOnly = 4 };

  // The timer's events go to `timerOwner`; `setStatus` writes the dialog's status line.
  DiscCycle(wxEvtHandler* timerOwner, PluginInstaller& installer, std::function<void(const wxString&)> setStatus);
  DiscCycle(const DiscCycle&) = delete;
  DiscCycle& operator=(const DiscCycle&) = delete;

  // Has the unit mount the share: as a guest on systems before version 6, else with an
  // account made for this one request, deleted as soon as the unit has answered.
  bool MountShareOnUnit(const PelorinDescription& unit, const wxString& sharePath, const wxString& volumeLabel,
                        wxString& drive);
  void StartDiscTimer(bool ejectAtEnd);
  void StopDiscTimer();
  bool IsRunning() const { return timer_.IsRunning(); }
  // One tick of the disc timer.
  void OnDiscTimer();

  // Removes what a cycle that never finished (the program ended mid-cycle) left behind:
  // its temporary accounts and its disc share (connected or not), unless a running
  // instance marked them as its own; an unmarked share of an earlier version goes only
  // when nobody uses it. Run at start-up.
  static void RemoveLeftovers();

  int GetState() const { return state_; }
  bool IsShareSeen() const { return shareSeen_; }
  bool IsEjectAtEnd() const { return ejectAtEnd_; }

 private:
  void EndOfInstallation();

  wxTimer timer_;
  PluginInstaller& installer_;
  std::function<void(const wxString&)> setStatus_;
  int state_ = kWatchOnly;
  bool shareSeen_ = false;
  int countdown_ = 0;
  bool ejectAtEnd_ = false;
};

}  // namespace pelremote
