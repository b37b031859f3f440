#pragma once
// The surroundings of an installation run without the Forvane window: a unit with its
// disk share, an owner that records the status line and keeps the disc cycle (its timer
// ticks only when the test says so), scripted message boxes and file choosers, and a
// recorder of the error log.
#include "win/window.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/log.h>

#include "DiscCycle.h"
#include "PluginInstaller.h"
#include "PluginInstallerOwner.h"
#include "Prompts.h"
#include "sim/SimUnit.h"

namespace remotetest {

class RecordingOwner : public pelremote::PluginInstallerOwner {
 public:
  explicit RecordingOwner(pelremote::PluginInstaller& installer);
  ~RecordingOwner() override;

  wxWindow* GetWindow() override { return window; }
  win::HWND GetHandle() override { return handle; }
  void SetStatus(const wxString& text) override { statuses.push_back(text); }
  wxString GetStoreHost() override { return storeHost; }
  bool MountShareOnUnit(const pelremote::PelorinDescription& unit, const wxString& sharePath,
                        const wxString& volumeLabel, wxString& drive) override {
    return cycle.MountShareOnUnit(unit, sharePath, volumeLabel, drive);
  }
  void StartDiscTimer(bool ejectAtEnd) override { cycle.StartDiscTimer(ejectAtEnd); }
  bool IsDiscTimerRunning() override { return cycle.IsRunning(); }
  bool IsShareSeen() override { return cycle.IsShareSeen(); }
  bool IsEjectAtEnd() override { return cycle.IsEjectAtEnd(); }

  wxWindow* window = nullptr;
  wxString storeHost = "store.test";
  std::vector<wxString> statuses;
  // Receives the timer's events and does nothing with them.
  wxEvtHandler timerTarget;
  int toolkitWindow = 0;
  win::HWND handle = nullptr;
  pelremote::DiscCycle cycle;
};

class LogRecorder : public wxLog {
 public:
  std::vector<wxString> texts;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Message) texts.push_back(text);
  }
};

// One scripted answer to a message box whose text contains `contains`; `before` runs
// while the box is up (the user acting on the PC).
struct BoxAnswer {
  std::string contains;
  int answer;
  std::function<void()> before{};
};

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The console toolkit; window tests start the GUI toolkit and answer false without a display.
  virtual bool StartToolkit();
  // Starts the unit; its share "Studio HD" is a folder of the test.
  void StartUnit(const std::string& version = "1.8.20090115");
  // A file on the PC with `bytes`; answers its path.
  std::string PcFile(const std::string& name, const std::string& bytes);
  std::string OnShare(const std::string& relative) const { return share_ + "/" + relative; }
  simunit::ControlService& Control() { return unit_->Control(); }

  simunit::UnitConfig config_;
  std::unique_ptr<simunit::SimUnit> unit_;
  std::string share_;
  pelremote::PluginInstaller installer_;
  std::unique_ptr<RecordingOwner> owner_;
  pelremote::Prompts saved_;
  std::deque<BoxAnswer> boxes_;
  std::vector<pelremote::MessageRequest> asked_;
  wxString chosenFile_;
  std::vector<wxString> chooserTitles_, chooserExtensions_, chooserFilters_;
  LogRecorder log_;
  wxLog* previous_ = nullptr;
  bool ready_ = false;
};

}  // namespace remotetest
