// The main window under Xvfb: unit arrival and removal, the buttons, the launch
// watch, the settings, and the refusal of a nested control call.
// The platform headers come before the toolkit's, whose GTK headers define TRUE and FALSE.
#include "win/registry.h"
#include "win/web_browser.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/timer.h>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DiskSharing.h"
#include "HelpDeskBrowser.h"
#include "MainFrame.h"
#include "OpenEditor.h"
#include "PelorinXMLRPC.h"
#include "RemoteSettings.h"
#include "sim/SimUnit.h"
#include "support/LogTextRecorder.h"
#include "support/WxTestSupport.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

using namespace pelremote;
using namespace std::chrono_literals;

namespace {

struct LaunchScript {
  int openResult = 1;
  int pendingTicks = 0;  // IsPending answers 1 this many times after a start, then 0; -1: for ever
  int opens = 0;
  int cancels = 0;
  int pendingLeft = 0;
};

class StubViewer : public OpenEditorInterface {
 public:
  explicit StubViewer(LaunchScript& s) : s_(s) {}
  int Open(PelorinDescription, bool) override {
    ++s_.opens;
    if (s_.openResult == 1) s_.pendingLeft = s_.pendingTicks;
    return s_.openResult;
  }
  void Cancel() override {
    ++s_.cancels;
    s_.pendingLeft = 0;
  }
  int IsPending() override {
    if (s_.pendingLeft < 0) return 1;
    if (s_.pendingLeft == 0) return 0;
    --s_.pendingLeft;
    return 1;
  }

 private:
  LaunchScript& s_;
};

class StubDrive : public DiskSharingInterface {
 public:
  int Open(PelorinDescription) override { return 2; }
  void Cancel() override {}
  int IsPending() override { return 0; }
};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    PelorinXMLRPC::Timeouts() = {};
  }
  void TearDown() override {
    if (frame_ && !Closing()) frame_->Destroy();
    remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5s);
    PelorinXMLRPC::Timeouts() = {};
  }
  void MakeFrame() {
    frame_ = new MainFrame(nullptr, ID_FRAME, "Oramel Remote Control");
    frame_->SetLaunchers(std::make_unique<StubViewer>(script_), std::make_unique<StubDrive>());
    frame_->Show();
  }
  template <typename T>
  T* Find(int id) {
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, frame_));
  }
  bool Closing() { return frame_ && wxTheApp->IsScheduledForDestruction(frame_); }

  // From the event loop: starts the test's own timer, polls the unit list once, then runs
  // until the frame is gone or `limitMs` passed. Whether the poll ran.
  bool PollUntilClosed(wxGUIEventLoop& loop, wxTimer& starting, int limitMs) {
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (wxTopLevelWindows.empty()) loop.Exit();
    });
    wxTimer deadline;
    deadline.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    bool polled = false;
    wxTheApp->CallAfter([&] {
      starting.Start(10);
      frame_->Units().PollInfo();
      polled = true;
      watch.Start(10);
    });
    deadline.StartOnce(limitMs);
    loop.Run();
    return polled;
  }
  wxWindow* Default() { return frame_->GetDefaultItem(); }
  std::vector<wxString> Entries() {
    std::vector<wxString> items;
    for (unsigned i = 0; i < frame_->DeviceCombo()->GetCount(); ++i)
      items.push_back(frame_->DeviceCombo()->GetString(i));
    return items;
  }
  void Tick() {
    wxTimer timer;
    wxTimerEvent event(timer);
    frame_->OnProgressTimer(event);
  }
  void Click(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(Find<wxButton>(id));
    Find<wxButton>(id)->GetEventHandler()->ProcessEvent(event);
  }
  // Announces a unit as discovery would and lets the list poll it.
  void Resolve(const std::string& name, const std::string& address) {
    in_addr a{};
    inet_pton(AF_INET, address.c_str(), &a);
    frame_->OnUnitResolved(name, a.s_addr);
  }
  void Arrive(const std::string& name, const std::string& address) {
    Resolve(name, address);
    frame_->Units().PollInfo();
  }
  std::unique_ptr<simunit::SimUnit> StartUnit(const std::string& model = "Pelorin") {
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    config.control.model = model;
    auto unit = std::make_unique<simunit::SimUnit>(config);
    EXPECT_TRUE(unit->Start());
    return unit;
  }

  LaunchScript script_;
  MainFrame* frame_ = nullptr;
};

TEST_F(MainFrameTest, UnitsAppearWhenReadyAndLeaveWhenRemoved) {
  MakeFrame();
  ASSERT_TRUE(frame_->Created());
  // What the box waits for is its hint: no entry, no text.
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(frame_->DeviceCombo()->GetHint().utf8_string(), "Scanning for Devices...");
  EXPECT_EQ(frame_->DeviceCombo()->GetValue().utf8_string(), "");
  EXPECT_FALSE(Find<wxButton>(ID_OPEN_VIEWER)->IsEnabled());
  EXPECT_FALSE(Find<wxButton>(ID_SHOW_DRIVE)->IsEnabled());
  EXPECT_FALSE(Find<wxButton>(ID_FORVANE)->IsEnabled());
  EXPECT_EQ(Default(), Find<wxButton>(ID_HELP));
  EXPECT_EQ(frame_->GetDeviceText(), "");

  auto studio = StartUnit();
  auto stage = StartUnit();
  const std::string ghost = simunit::AllocateUnitAddress();
  Arrive("Ghost", ghost);
  EXPECT_TRUE(Entries().empty());
  Arrive("Studio", studio->Address());
  EXPECT_EQ(Entries(), std::vector<wxString>{"Studio"});
  EXPECT_EQ(frame_->DeviceCombo()->GetValue(), "Studio");
  EXPECT_TRUE(Find<wxButton>(ID_OPEN_VIEWER)->IsEnabled());
  EXPECT_EQ(Default(), Find<wxButton>(ID_OPEN_VIEWER));
  Arrive("Stage", stage->Address());
  EXPECT_EQ(Entries(), (std::vector<wxString>{"Studio", "Stage"}));
  EXPECT_EQ(frame_->DeviceCombo()->GetValue(), "Studio");

  // The silent unit was asked at every poll; removed, it is asked no more.
  const auto polls = [&] { return frame_->Units().Snapshot().size(); };
  EXPECT_EQ(polls(), 3u);
  frame_->HandleUnitRemoved("Ghost");
  EXPECT_EQ(polls(), 2u);
  // Names are exact: "studio" is not "Studio".
  frame_->HandleUnitRemoved("studio");
  EXPECT_EQ(Entries(), (std::vector<wxString>{"Studio", "Stage"}));
  frame_->HandleUnitRemoved("Studio");
  EXPECT_EQ(Entries(), std::vector<wxString>{"Stage"});
  EXPECT_EQ(frame_->DeviceCombo()->GetSelection(), 0);
  frame_->HandleUnitRemoved("Stage");
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(frame_->DeviceCombo()->GetValue().utf8_string(), "");
  EXPECT_EQ(frame_->DeviceCombo()->GetHint().utf8_string(), "Scanning for Devices...");
  EXPECT_FALSE(Find<wxButton>(ID_OPEN_VIEWER)->IsEnabled());
  EXPECT_EQ(Default(), Find<wxButton>(ID_HELP));
  EXPECT_TRUE(frame_->Units().Snapshot().empty());
}

TEST_F(MainFrameTest, ARemovalFromTheDiscoveryThreadWaitsForTheGuiThread) {
  MakeFrame();
  auto studio = StartUnit();
  Arrive("Studio", studio->Address());
  std::thread([&] { frame_->OnUnitRemoved("Studio"); }).join();
  EXPECT_EQ(Entries(), std::vector<wxString>{"Studio"});
  EXPECT_TRUE(remotetest::PumpUntil([&] { return Entries().empty(); }, 5s));
}

TEST_F(MainFrameTest, ThePreselectedUnitIsChosenWhenItBecomesReady) {
  MakeFrame();
  auto studio = StartUnit();
  auto stage = StartUnit();
  frame_->SetPreselect(stage->Address());
  // The host is in the box from the start; the placeholder is no choice once a unit is listed.
  EXPECT_EQ(frame_->DeviceCombo()->GetValue(), stage->Address());
  Arrive("Studio", studio->Address());
  EXPECT_EQ(frame_->DeviceCombo()->GetValue(), stage->Address());
  EXPECT_EQ(Entries(), std::vector<wxString>{"Studio"});
  EXPECT_EQ(frame_->GetPreselect(), stage->Address());
  Arrive("Stage", stage->Address());
  EXPECT_EQ(frame_->DeviceCombo()->GetValue(), "Stage");
  EXPECT_EQ(frame_->GetPreselect(), "");
}

TEST_F(MainFrameTest, TheSmallBoxHidesDriveAndForvane) {
  MakeFrame();
  auto box = StartUnit("x-ORAMELBOX-y");
  auto plain = StartUnit("Pelorin");
  Arrive("Box", box->Address());
  EXPECT_FALSE(Find<wxButton>(ID_SHOW_DRIVE)->IsShown());
  EXPECT_FALSE(Find<wxButton>(ID_FORVANE)->IsShown());
  EXPECT_TRUE(frame_->SmallBox());
  Arrive("Plain", plain->Address());
  frame_->DeviceCombo()->SetSelection(1);
  frame_->UpdateControls();
  EXPECT_TRUE(Find<wxButton>(ID_SHOW_DRIVE)->IsShown());
  EXPECT_FALSE(frame_->SmallBox());
  // Typed text: no unit, so not the small box; the buttons are enabled.
  frame_->DeviceCombo()->SetValue("10.0.0.99");
  frame_->UpdateControls();
  EXPECT_TRUE(Find<wxButton>(ID_OPEN_VIEWER)->IsEnabled());
  EXPECT_FALSE(frame_->SmallBox());
}

TEST_F(MainFrameTest, TheLaunchWatch) {
  struct Case {
    const char* what;
    int openResult;
    int pendingTicks;
    bool keepOpen;
    int ticks;           // ticks given
    bool progressShown;  // right after the click
    bool closes;
    int cancels;
  };
  const Case cases[] = {
      {"found at the second tick", 1, 1, false, 2, true, true, 0},
      {"found, keep open", 1, 1, true, 2, true, false, 0},
      {"never found: gives up after 5", 1, -1, false, 4, true, false, 1},
      {"raised an open window", 0, 0, false, 0, false, false, 0},
      {"failed launch keeps the window", 2, 0, false, 0, false, false, 0},
  };
  auto unit = StartUnit();
  for (const Case& c : cases) {
    script_ = {};
    script_.openResult = c.openResult;
    script_.pendingTicks = c.pendingTicks;
    MakeFrame();
    Arrive("Studio", unit->Address());
    Find<wxCheckBox>(ID_KEEP_OPEN)->SetValue(c.keepOpen);
    Click(ID_OPEN_VIEWER);
    EXPECT_EQ(script_.opens, 1) << c.what;
    EXPECT_EQ(frame_->Gauge()->IsShown(), c.progressShown) << c.what;
    if (c.progressShown) {
      EXPECT_EQ(frame_->Gauge()->GetRange(), 5) << c.what;
      EXPECT_EQ(frame_->Gauge()->GetValue(), 1) << c.what;
      EXPECT_FALSE(frame_->DeviceCombo()->IsEnabled()) << c.what;
    }
    for (int i = 0; i < c.ticks && !Closing(); ++i) Tick();
    if (c.pendingTicks < 0) {
      EXPECT_EQ(frame_->Gauge()->GetValue(), 5) << c.what;
      EXPECT_TRUE(frame_->Gauge()->IsShown()) << c.what;
      Tick();
    }
    EXPECT_EQ(Closing(), c.closes) << c.what;
    EXPECT_EQ(script_.cancels, c.cancels) << c.what;
    if (!c.closes) {
      EXPECT_FALSE(frame_->Gauge()->IsShown()) << c.what;
      EXPECT_TRUE(frame_->DeviceCombo()->IsEnabled()) << c.what;
      frame_->Destroy();
    }
    ASSERT_TRUE(remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5s)) << c.what;
    frame_ = nullptr;
  }
}

TEST_F(MainFrameTest, SettingsAreReadAtStartAndWrittenOnClose) {
  // The machine-wide key is the fallback for reading.
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, RemoteSettings::kKey, 0, nullptr, 0, win::KEY_WRITE, nullptr,
                                &key, nullptr),
            0);
  const std::uint32_t one = 1;
  win::RegSetValueEx(key, "UseIP", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&one), 4);
  win::RegSetValueEx(key, "StayOpen", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&one), 4);
  win::RegCloseKey(key);
  RemoteSettings::WriteString("Pelorin", "Studio");
  RemoteSettings::WriteInt("RemoteSize", 1);

  MakeFrame();
  EXPECT_EQ(Find<wxChoice>(ID_LOCATE_BY)->GetStringSelection(), "IP Address");
  EXPECT_EQ(Find<wxChoice>(ID_EDITOR_OPENS)->GetStringSelection(), "Scaled to Fit");
  EXPECT_TRUE(Find<wxCheckBox>(ID_KEEP_OPEN)->GetValue());
  EXPECT_EQ(frame_->GetPreselect(), "Studio");

  auto unit = StartUnit();
  Arrive("Studio", unit->Address());
  EXPECT_EQ(frame_->DeviceCombo()->GetValue(), "Studio");
  Find<wxCheckBox>(ID_KEEP_OPEN)->SetValue(false);
  Find<wxChoice>(ID_EDITOR_OPENS)->SetSelection(0);
  // Typed text that is no entry stores an empty unit.
  frame_->DeviceCombo()->SetValue("10.1.2.3");
  frame_->Close(false);
  ASSERT_TRUE(Closing());
  EXPECT_EQ(RemoteSettings::ReadBool("StayOpen"), false);
  EXPECT_EQ(RemoteSettings::ReadInt("RemoteSize"), 0);
  EXPECT_EQ(RemoteSettings::ReadInt("UseIP"), 1);
  EXPECT_EQ(RemoteSettings::ReadString("Pelorin"), wxString());
  EXPECT_EQ(RemoteSettings::ReadBool("LastUnitWasOramelBox"), false);
}

TEST_F(MainFrameTest, AScreenshotForAPerson) {
  MakeFrame();
  auto unit = StartUnit();
  Arrive("Studio", unit->Address());
  frame_->Raise();
  frame_->Refresh();
  frame_->Update();
  remotetest::PumpUntil([] { return false; }, 1000ms);
  EXPECT_TRUE(Find<wxButton>(ID_OPEN_VIEWER)->IsEnabled());
  EXPECT_EQ(frame_->DeviceCombo()->GetValue(), "Studio");
  const std::string path = remotetest::SaveScreenshot(frame_, "main_frame");
  EXPECT_TRUE(wxFileExists(path)) << path;
}

// A control call started while another waits is refused, and the unit never sees
// two connections at once.
TEST_F(MainFrameTest, ANestedControlCallIsRefused) {
  auto unit = StartUnit();
  unit->Control().Script("Pelorin::GetVersionInfo", simunit::ControlReply::Stall(1500ms));
  const wxString host = unit->Address();
  wxString innerError;
  bool outerOk = false;
  wxGUIEventLoop loop;
  wxTimer inner;
  inner.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    PelorinXMLRPC nested;
    bool flag = false;
    nested.IsUtilityMode(host, flag);
    innerError = nested.GetLastError();
  });
  wxTimer deadline;
  deadline.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
  wxTheApp->CallAfter([&] {
    inner.StartOnce(300);
    PelorinXMLRPC outer;
    wxString version, model;
    outerOk = outer.GetVersionInfo(host, version, model);
    loop.Exit();
  });
  deadline.StartOnce(10000);
  loop.Run();
  EXPECT_TRUE(outerOk);
  EXPECT_EQ(innerError, "PelorinXMLRPC: XMLRPC already running");
  EXPECT_EQ(unit->Control().Count("Pelorin::IsUtilityMode"), 0u);
  EXPECT_EQ(unit->Control().MostConcurrent(), 1u);
}

// A close asked for while a version call waits goes ahead once the call has ended, and
// the poll asks no further unit: one that discovery reports after the close is not asked.
// The unit holds its answer until the close was asked.
TEST_F(MainFrameTest, ACloseAskedForDuringACallGoesAheadOnceTheCallHasEnded) {
  MakeFrame();
  auto holder = StartUnit();
  auto next = StartUnit();
  holder->Control().Script("Pelorin::GetVersionInfo", simunit::ControlReply::Stall());
  Resolve("Holder", holder->Address());

  wxGUIEventLoop loop;
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (holder->Control().Count("Pelorin::GetVersionInfo") == 0) return;
    closer.Stop();
    frame_->Close(false);
    Resolve("Next", next->Address());
    holder->Control().Stop();
  });
  EXPECT_TRUE(PollUntilClosed(loop, closer, 15000));
  EXPECT_TRUE(wxTopLevelWindows.empty());
  if (wxTopLevelWindows.empty()) frame_ = nullptr;
  EXPECT_EQ(next->Control().Count("Pelorin::GetVersionInfo"), 0u);
}

// While the poll waits for a unit that accepts and never answers, the person's calls to
// another unit go ahead at once, timers keep firing, and a close goes ahead without
// waiting for the silent unit: its poll is abandoned. The poll's wait is made far longer
// than the test's deadline, so only an abandoned poll lets the frame go in time.
TEST_F(MainFrameTest, ASilentUnitHoldsUpNeitherAPersonsCallsNorTheClose) {
  MakeFrame();
  auto good = StartUnit();
  auto silent = StartUnit();
  silent->Control().Script("", simunit::ControlReply::Stall(), 0);
  Arrive("Good", good->Address());
  PelorinXMLRPC::Timeouts().pollWait = 10min;
  Resolve("Silent", silent->Address());

  wxGUIEventLoop loop;
  int ticksDuringThePoll = 0;
  std::vector<std::string> errors;
  bool calling = false;
  wxTimer person;
  person.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (calling || silent->Control().Count("Pelorin::GetVersionInfo") == 0) return;
    ++ticksDuringThePoll;
    if (errors.size() < 3) {
      calling = true;
      PelorinXMLRPC client;
      bool utility = true;
      errors.push_back(client.IsUtilityMode(good->Address(), utility) ? "" : client.GetLastError().ToStdString());
      calling = false;
      return;
    }
    person.Stop();
    frame_->Close(false);
  });
  EXPECT_TRUE(PollUntilClosed(loop, person, 30000));
  EXPECT_EQ(errors, (std::vector<std::string>{"", "", ""}));
  EXPECT_GE(ticksDuringThePoll, 4);
  EXPECT_EQ(good->Control().Count("Pelorin::IsUtilityMode"), 3u);
  EXPECT_TRUE(wxTopLevelWindows.empty());
  if (wxTopLevelWindows.empty()) frame_ = nullptr;
}

// A close asked for while a person's call waits for a unit that accepts and never answers
// gives the call up: the frame goes without waiting for the unit, and the call that was
// given up on shows no error. The call's own waits are longer than the test's deadline.
TEST_F(MainFrameTest, ACloseGivesUpAPersonsCallToASilentUnit) {
  MakeFrame();
  auto silent = StartUnit();
  silent->Control().Script("", simunit::ControlReply::Stall(), 0);
  PelorinXMLRPC::Timeouts().responseWaitSeconds = 60;
  remotetest::LogTextRecorder log;
  wxLog* previous = wxLog::SetActiveTarget(&log);

  wxGUIEventLoop loop;
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (silent->Control().Count("Pelorin::IsUtilityMode") == 0) return;
    closer.Stop();
    frame_->Close(false);
  });
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (wxTopLevelWindows.empty()) loop.Exit();
  });
  wxTimer deadline;
  deadline.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
  bool answered = true;
  bool returned = false;
  wxTheApp->CallAfter([&] {
    closer.Start(10);
    PelorinXMLRPC client;
    bool utility = false;
    answered = client.IsUtilityMode(silent->Address(), utility);
    if (!answered) wxLogError("Pelorin did not answer (%s)", client.GetLastError());
    returned = true;
    watch.Start(10);
  });
  deadline.StartOnce(20000);
  loop.Run();
  EXPECT_TRUE(returned);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(wxTopLevelWindows.empty());
  if (wxTopLevelWindows.empty()) frame_ = nullptr;
  const std::vector<wxString> whileClosing = log.texts;
  // Logging is back for whatever comes after the close.
  wxLogError("after");
  const std::vector<wxString> after = log.texts;
  wxLog::SetActiveTarget(previous);
  EXPECT_TRUE(whileClosing.empty());
  EXPECT_EQ(after, std::vector<wxString>{"after"});
}

// Counts the frame's tries to close again after a close that had to wait.
class CloseRetries : public wxEventFilter {
 public:
  CloseRetries() { wxEvtHandler::AddFilter(this); }
  ~CloseRetries() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_TIMER && event.GetId() == ID_CLOSE_RETRY_TIMER) ++count;
    return Event_Skip;
  }
  int count = 0;
};

// A close that waited for a call does not take the frame away under a dialog shown
// after the call; it goes ahead once the dialog is gone.
TEST_F(MainFrameTest, AWaitingCloseLetsADialogShownAfterTheCallEndFirst) {
  MakeFrame();
  auto holder = StartUnit();
  holder->Control().Script("Pelorin::GetVersionInfo", simunit::ControlReply::Stall());
  Resolve("Holder", holder->Address());

  CloseRetries retries;
  wxGUIEventLoop loop;
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (holder->Control().Count("Pelorin::GetVersionInfo") == 0) return;
    closer.Stop();
    frame_->Close(false);
    holder->Control().Stop();
  });
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (wxTopLevelWindows.empty()) loop.Exit();
  });
  wxTimer deadline;
  deadline.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
  bool openUnderTheDialog = false;
  wxTheApp->CallAfter([&] {
    closer.Start(10);
    frame_->Units().PollInfo();
    // Out of the way of the display's other tests, which read pixels near the top left.
    wxDialog dialog(nullptr, wxID_ANY, "After the call", wxPoint(1000, 800), wxSize(120, 80),
                    wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT);
    wxTimer ender;
    ender.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      const bool going = !wxTopLevelWindows.Find(frame_) || wxTheApp->IsScheduledForDestruction(frame_);
      if (retries.count < 2 && !going) return;
      ender.Stop();
      openUnderTheDialog = !going;
      dialog.EndModal(wxID_OK);
    });
    retries.count = 0;
    ender.Start(10);
    dialog.ShowModal();
    watch.Start(10);
  });
  deadline.StartOnce(15000);
  loop.Run();
  EXPECT_TRUE(openUnderTheDialog);
  EXPECT_TRUE(wxTopLevelWindows.empty());
  if (wxTopLevelWindows.empty()) frame_ = nullptr;
}

}  // namespace

// Each press of Help opens a new help window on the local help page.
TEST_F(MainFrameTest, HelpOpensANewHelpWindowAtEachPress) {
  ASSERT_EQ(win::RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "scripted"), 0);
  MakeFrame();
  Click(ID_HELP);
  Click(ID_HELP);
  std::vector<HelpDeskBrowser*> helps;
  for (wxWindow* child : frame_->GetChildren())
    if (auto* help = dynamic_cast<HelpDeskBrowser*>(child)) helps.push_back(help);
  ASSERT_EQ(helps.size(), 2u);
  for (HelpDeskBrowser* help : helps) {
    EXPECT_EQ(help->GetId(), 10000);
    EXPECT_EQ(help->GetTitle(), "Oramel Remote Control - Help");
    EXPECT_TRUE(help->IsShown());
  }
}

// As the program finds the system, the administrator check tries the program's folder:
// Forvane is refused where nothing can be written.
TEST_F(MainFrameTest, TheAdministratorCheckTriesTheProgramsFolder) {
  MakeFrame();
  const std::string folder = testsupport::BinDir();
  const struct {
    const char* name;
    bool readOnly;
    bool allowed;
  } cases[] = {{"writable", false, true}, {"read-only", true, false}};
  for (const auto& c : cases) {
    std::string unavailable;
    bool allowed = !c.allowed;
    // Read-only for one thread only, in a mount namespace of its own that ends with it:
    // even an administrator cannot write there, and no other process or thread sees it.
    std::thread([&] {
      const auto fail = [&](const char* what) { unavailable = std::string(what) + ": " + std::strerror(errno); };
      if (c.readOnly) {
        if (::unshare(CLONE_NEWNS) != 0) return fail("no mount namespace");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("no private mounts");
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
          return fail("no read-only folder");
      }
      allowed = frame_->CheckAdminAccess();
    }).join();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    EXPECT_EQ(allowed, c.allowed) << c.name;
  }
}
