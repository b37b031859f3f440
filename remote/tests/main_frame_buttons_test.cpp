// The main window as a person meets it, under Xvfb, with the product's own launchers and
// discovery: with no unit on the network, with a simulated unit announced, and with no
// DNS-SD daemon to ask. Every button ends in a result or a reason the window shows, and
// the button column keeps each label whole at every state (read from the screen's pixels).
// Each state's picture is saved for a person (remotetest::ScreenshotDir()).
// The platform headers come before the toolkit's, whose GTK headers define TRUE and FALSE.
#include "win/dnssd.h"
#include "win/registry.h"
#include "win/testing/dnssd.h"
#include "win/web_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <arpa/inet.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FindAndRaiseWindow.h"
#include "MainFrame.h"
#include "OpenEditor.h"
#include "PelorinXMLRPC.h"
#include "Prompts.h"
#include "RemoteSettings.h"
#include "sim/SimUnit.h"
#include "support/LogTextRecorder.h"
#include "support/ProgramsOnPath.h"
#include "support/WxTestSupport.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

using namespace pelremote;
using namespace std::chrono_literals;

namespace {

constexpr auto kEventWait = 60s;  // a safety net only: each wait ends on what it waits for
const wxString kScanning = "Scanning for Devices...";

enum class Network { kNoUnit, kUnit, kNoDaemon };

const char* NetworkName(Network n) {
  switch (n) {
    case Network::kNoUnit:
      return "no unit";
    case Network::kUnit:
      return "a unit";
    case Network::kNoDaemon:
      return "no daemon";
  }
  return "";
}

// A launcher that starts nothing and waits for ever: the progress row stays shown.
class EndlessViewer : public OpenEditorInterface {
 public:
  int Open(PelorinDescription, bool) override { return 1; }
  void Cancel() override {}
  int IsPending() override { return 1; }
};

class MainFrameButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    // The desktop's opener is a stand-in; no viewer unless a case puts one there.
    OnPath({{"xdg-open", "pelremote-fake-opener"}});
    setenv("PELREMOTE_FAKE_OPENER_LIFETIME", "30", 1);
    previousAssert_ = wxSetAssertHandler(&MainFrameButtonsTest::CountAssert);
    asserts_ = 0;
    saved_ = Prompts::Current();
    Prompts::Current().askYesNo = [this](wxWindow*, const wxString& text, const wxString&) {
      asked_.push_back(text);
      return true;
    };
    Prompts::Current().chooseFile = [this](wxWindow*, const wxString& title, const wxString&, const wxString&,
                                           const wxString&, const wxString&) {
      asked_.push_back(title);
      return wxString();
    };
  }
  void TearDown() override {
    if (!IsSkipped()) {
      wxSetAssertHandler(previousAssert_);
      // Whatever a case did, no toolkit check stopped a person with its dialog.
      EXPECT_EQ(asserts_, 0) << "toolkit assertions: " << lastAssert_;
    }
    unsetenv("PELREMOTE_FAKE_VIEWER_MODE");
    unsetenv("PELREMOTE_FAKE_VIEWER_TITLE");
    Prompts::Current() = saved_;
    if (frame_ && !wxTheApp->IsScheduledForDestruction(frame_)) frame_->Destroy();
    remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 10s);
    win::dnssd::UseDriver(win::dnssd::Driver::kScripted);
    path_.reset();
  }

  // Only these stand-ins on PATH, under these names.
  void OnPath(std::initializer_list<std::pair<std::string, std::string>> programs) {
    path_.reset();
    path_ = std::make_unique<remotetest::ProgramsOnPath>(programs);
  }
  static void CountAssert(const wxString& file, int line, const wxString&, const wxString& condition,
                          const wxString& message) {
    ++asserts_;
    lastAssert_ = (file + ":" + wxString::Format("%d", line) + " " + condition + " " + message).utf8_string();
  }
  // Where every button of the window lies on the screen, and the window's size.
  std::vector<wxRect> ButtonPlaces() {
    std::vector<wxRect> places{wxRect(frame_->GetScreenPosition(), frame_->GetSize())};
    for (const int id : {ID_ABOUT, ID_HELP, ID_FORVANE, ID_SHOW_DRIVE, ID_OPEN_VIEWER})
      places.push_back(Button(id)->GetScreenRect());
    return places;
  }

  // Starts the network of the case, then the window on it.
  void Start(Network network) {
    if (network == Network::kNoDaemon) win::dnssd::UseDriver(win::dnssd::Driver::kAvahi);
    if (network == Network::kUnit) {
      simunit::UnitConfig config;
      config.address = simunit::AllocateUnitAddress();
      unit_ = std::make_unique<simunit::SimUnit>(config);
      std::string why;
      ASSERT_TRUE(unit_->Start(&why)) << why;
      in_addr a{};
      inet_pton(AF_INET, unit_->Address().c_str(), &a);
      win::dnssd::script::Announce("Studio", ntohl(a.s_addr));
    }
    frame_ = new MainFrame(nullptr, ID_FRAME, "Oramel Remote Control");
    frame_->Show();
    if (network == Network::kUnit) {
      ASSERT_TRUE(remotetest::PumpUntil([&] { return Combo()->GetValue() == "Studio"; }, kEventWait))
          << "the announced unit never became ready";
    }
  }
  // Closes the window and takes the case's network down; false when the window stays.
  bool EndCase() {
    frame_->Destroy();
    const bool gone = remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, kEventWait);
    frame_ = nullptr;
    win::dnssd::UseDriver(win::dnssd::Driver::kScripted);
    if (unit_) win::dnssd::script::Withdraw("Studio");
    unit_.reset();
    return gone;
  }
  // Announces a unit on the scripted network, as the unit itself would.
  static void Announce(const std::string& name, const std::string& address) {
    in_addr a{};
    inet_pton(AF_INET, address.c_str(), &a);
    win::dnssd::script::Announce(name.c_str(), ntohl(a.s_addr));
  }
  bool Listed(const std::string& name) { return Combo()->FindString(name, true) != wxNOT_FOUND; }
  std::unique_ptr<simunit::SimUnit> StartUnit() {
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    auto unit = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    EXPECT_TRUE(unit->Start(&why)) << why;
    return unit;
  }
  // An address where nothing answers, typed into the box as a person would.
  void TypeAbsentAddress() {
    absent_ = simunit::AllocateUnitAddress();
    Combo()->SetValue(absent_);
  }
  wxComboBox* Combo() { return frame_->DeviceCombo(); }
  wxButton* Button(int id) { return dynamic_cast<wxButton*>(wxWindow::FindWindowById(id, frame_)); }
  wxString Status() {
    auto* status = dynamic_cast<wxStaticText*>(wxWindow::FindWindowById(ID_STATUS, frame_));
    // Wrapped to the window's width: read as one line.
    wxString text = status && status->IsShown() ? status->GetLabel() : wxString();
    text.Replace("\n", " ");
    return text;
  }
  bool Searching() { return frame_->Gauge()->IsShown(); }
  void Click(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(Button(id));
    Button(id)->GetEventHandler()->ProcessEvent(event);
  }
  // Starts the window on `network` (with an address where nothing answers typed in the box
  // when no unit is listed), keeps it open after a launch and presses `id`; the reason the
  // window then shows.
  wxString PressAndAwaitReason(Network network, int id) {
    Start(network);
    if (network != Network::kUnit) TypeAbsentAddress();
    dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(ID_KEEP_OPEN, frame_))->SetValue(true);
    EXPECT_TRUE(Button(id)->IsEnabled());
    Click(id);
    return AwaitReason();
  }
  // Waits until the window shows a reason (or the safety net ends the wait).
  wxString AwaitReason() {
    remotetest::PumpUntil([&] { return !Searching() && !Status().empty(); }, kEventWait);
    return Status();
  }
  std::string Shot(const std::string& name) {
    frame_->Raise();
    frame_->Refresh();
    frame_->Update();
    remotetest::PumpUntil([] { return false; }, 1000ms);
    return remotetest::SaveScreenshot(frame_, "main_frame_" + name);
  }

  static inline int asserts_ = 0;
  static inline std::string lastAssert_;
  wxAssertHandler_t previousAssert_ = nullptr;
  std::unique_ptr<remotetest::ProgramsOnPath> path_;
  Prompts saved_;
  std::vector<wxString> asked_;
  std::unique_ptr<simunit::SimUnit> unit_;
  std::string absent_;
  MainFrame* frame_ = nullptr;
};

// The box stops saying it scans: it names what it found, or says why nothing was found.
TEST_F(MainFrameButtonsTest, ScanningEndsWithAUnitOrAReason) {
  const struct {
    Network network;
    const char* reasonHas;  // null: a unit is listed instead
    const char* shot;
  } cases[] = {
      {Network::kNoUnit, "No Pelorin", "no_unit"},
      {Network::kUnit, nullptr, "unit"},
      {Network::kNoDaemon, "DNS-SD", "no_daemon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(NetworkName(c.network));
    Start(c.network);
    if (c.reasonHas) {
      EXPECT_TRUE(AwaitReason().Contains(c.reasonHas)) << Status();
      EXPECT_NE(Combo()->GetValue(), kScanning);
    } else {
      EXPECT_EQ(Combo()->GetValue(), "Studio");
    }
    Shot(std::string("scan_") + c.shot);
    ASSERT_TRUE(EndCase());
  }
}

// Show Drive on a unit whose drive cannot be opened, and on a typed address where no unit
// answers: the wait ends and the window says why.
TEST_F(MainFrameButtonsTest, ShowDriveEndsWithAReason) {
  // Without an opener the window names what to install.
  OnPath({});
  EXPECT_TRUE(PressAndAwaitReason(Network::kNoUnit, ID_SHOW_DRIVE).Contains("xdg-utils")) << Status();
  Shot("no_opener");
  ASSERT_TRUE(EndCase());
  OnPath({{"xdg-open", "pelremote-fake-opener"}});
  for (const Network network : {Network::kUnit, Network::kNoUnit, Network::kNoDaemon}) {
    SCOPED_TRACE(NetworkName(network));
    const wxString reason = PressAndAwaitReason(network, ID_SHOW_DRIVE);
    EXPECT_TRUE(reason.Contains("hard drive (smb://")) << reason;
    // The stand-in cannot open a share the unit does not have.
    EXPECT_TRUE(reason.Contains("xdg-open ended with status 4")) << reason;
    if (network == Network::kUnit) Shot("drive_failed");
    EXPECT_TRUE(Combo()->IsEnabled());
    ASSERT_TRUE(EndCase());
  }
}

// With no viewer on this system the window says so, in the product's words, and offers no
// chooser; it never calls the program itself badly installed.
TEST_F(MainFrameButtonsTest, OpenViewerWithoutAViewerSaysSo) {
  for (const Network network : {Network::kUnit, Network::kNoUnit, Network::kNoDaemon}) {
    SCOPED_TRACE(NetworkName(network));
    const wxString reason = PressAndAwaitReason(network, ID_OPEN_VIEWER);
    EXPECT_TRUE(reason.Contains("Pelorin Remote Viewer is not installed on this computer")) << reason;
    EXPECT_TRUE(asked_.empty()) << asked_.front();
    if (network == Network::kUnit) Shot("no_viewer");
    ASSERT_TRUE(EndCase());
  }
}

// The cases of one network each: a case waits for the window's own timers (the list's
// poll, the launch's progress), so the networks run side by side as entries of their own.
class MainFrameButtonsOnNetworkTest : public MainFrameButtonsTest, public ::testing::WithParamInterface<Network> {};

// With a viewer on this system, Open Viewer starts it and the wait ends when its window
// shows; Help and Forvane open their windows; About shows the about box.
TEST_P(MainFrameButtonsOnNetworkTest, TheOtherButtonsOpenTheirWindows) {
  ASSERT_EQ(win::RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "scripted"), 0);
  OnPath({{"vncviewer", "pelremote-fake-viewer"}});
  const auto shown = [](const wxString& title) {
    for (wxWindow* w : wxTopLevelWindows)
      if (w->IsShown() && w->GetLabel() == title) return true;
    return false;
  };
  // What the windows report through the log is read here, not shown as message boxes.
  remotetest::LogTextRecorder log;
  wxLog* previous = wxLog::SetActiveTarget(&log);
  const Network network = GetParam();
  Start(network);
  if (network != Network::kUnit) TypeAbsentAddress();
  const wxString host = network == Network::kUnit ? wxString(unit_->Address()) : wxString(absent_);
  dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(ID_KEEP_OPEN, frame_))->SetValue(true);

  Click(ID_OPEN_VIEWER);
  // The viewer is a program of its own: its window is looked for on the display.
  EXPECT_TRUE(remotetest::PumpUntil([&] { return FindAndRaiseWindow("Pelorin Remote Viewer - " + host, false, false); },
                                    kEventWait));
  EXPECT_TRUE(remotetest::PumpUntil([&] { return !Searching(); }, kEventWait));
  EXPECT_TRUE(asked_.empty());

  Click(ID_HELP);
  EXPECT_TRUE(remotetest::PumpUntil([&] { return shown("Oramel Remote Control - Help"); }, kEventWait));
  Click(ID_FORVANE);
  EXPECT_TRUE(remotetest::PumpUntil([&] { return shown("Oramel Remote Control - Forvane"); }, kEventWait));

  bool aboutShown = false;
  wxTheApp->CallAfter([&] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal() && w->GetLabel() == "About") {
        aboutShown = true;
        dialog->EndModal(wxID_OK);
      }
  });
  Click(ID_ABOUT);
  EXPECT_TRUE(aboutShown);
  ASSERT_TRUE(EndCase());
  wxLog::SetActiveTarget(previous);
  // Whatever went wrong is said in the product's words, never by an internal name.
  for (const wxString& text : log.texts) {
    EXPECT_FALSE(text.Contains("PelorinXMLRPC")) << text;
    EXPECT_FALSE(text.Contains("forvane://")) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Networks, MainFrameButtonsOnNetworkTest,
                         ::testing::Values(Network::kUnit, Network::kNoUnit, Network::kNoDaemon),
                         [](const ::testing::TestParamInfo<Network>& info) {
                           switch (info.param) {
                             case Network::kNoUnit:
                               return "NoUnit";
                             case Network::kUnit:
                               return "Unit";
                             case Network::kNoDaemon:
                               return "NoDaemon";
                           }
                           return "";
                         });

// A host given on the command line (handed over as the program does) is in the box at once
// and used by the buttons; the unit of that address is selected by its name once ready.
TEST_F(MainFrameButtonsTest, TheHostOnTheCommandLineIsSelectedAndUsed) {
  for (const Network network : {Network::kUnit, Network::kNoUnit, Network::kNoDaemon}) {
    SCOPED_TRACE(NetworkName(network));
    if (network == Network::kUnit) {
      // Ready only after the host was handed over, as at the program's start.
      Start(Network::kNoUnit);
      simunit::UnitConfig config;
      config.address = simunit::AllocateUnitAddress();
      unit_ = std::make_unique<simunit::SimUnit>(config);
      ASSERT_TRUE(unit_->Start());
      frame_->SetPreselect(unit_->Address());
      EXPECT_EQ(Combo()->GetValue(), unit_->Address());
      in_addr a{};
      inet_pton(AF_INET, unit_->Address().c_str(), &a);
      win::dnssd::script::Announce("Studio", ntohl(a.s_addr));
      EXPECT_TRUE(remotetest::PumpUntil([&] { return Combo()->GetValue() == "Studio"; }, kEventWait));
      EXPECT_EQ(Combo()->GetStrings(), wxArrayString(1, "Studio"));
    } else {
      Start(network);
      absent_ = simunit::AllocateUnitAddress();
      frame_->SetPreselect(absent_);
      EXPECT_EQ(Combo()->GetValue(), absent_);
      ASSERT_TRUE(Button(ID_OPEN_VIEWER)->IsEnabled());
      Click(ID_OPEN_VIEWER);
      EXPECT_TRUE(AwaitReason().Contains("Pelorin Remote Viewer")) << Status();
    }
    ASSERT_TRUE(EndCase());
  }
}

// Addresses a connection to would fail at once (multicast, broadcast), typed or given on
// the command line: no unit can have them, so the window says so and starts nothing; the
// toolkit's checks never stop the program.
TEST_F(MainFrameButtonsTest, AnAddressNoUnitCanHaveEndsWithAReason) {
  OnPath({{"vncviewer", "pelremote-fake-viewer"}});
  setenv("PELREMOTE_FAKE_VIEWER_MODE", "exit", 1);
  const struct {
    const char* address;
    bool commandLine;
  } cases[] = {{"224.0.0.1", false}, {"255.255.255.255", false}, {"224.0.0.1", true}, {"255.255.255.255", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + (c.commandLine ? " (command line)" : " (typed)"));
    Start(Network::kNoUnit);
    if (c.commandLine)
      frame_->SetPreselect(c.address);
    else
      Combo()->SetValue(c.address);
    dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(ID_KEEP_OPEN, frame_))->SetValue(true);
    ASSERT_TRUE(Button(ID_OPEN_VIEWER)->IsEnabled());
    Click(ID_OPEN_VIEWER);
    const wxString reason = AwaitReason();
    EXPECT_TRUE(reason.Contains(wxString("\"") + c.address + "\" cannot be a Pelorin's address")) << reason;
    if (c.commandLine && std::string(c.address) == "224.0.0.1") Shot("fails_at_once");
    EXPECT_EQ(asserts_, 0) << lastAssert_;
    ASSERT_TRUE(EndCase());
  }
}

// A viewer that titles its window itself (as Linux viewers do): its window ends the wait.
TEST_F(MainFrameButtonsTest, AViewerWithATitleOfItsOwnEndsTheWait) {
  OnPath({{"vncviewer", "pelremote-fake-viewer"}});
  setenv("PELREMOTE_FAKE_VIEWER_TITLE", "TigerVNC", 1);
  Start(Network::kNoUnit);
  TypeAbsentAddress();
  dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(ID_KEEP_OPEN, frame_))->SetValue(true);
  Click(ID_OPEN_VIEWER);
  ASSERT_TRUE(Searching());
  EXPECT_TRUE(remotetest::PumpUntil([&] { return !Searching(); }, kEventWait));
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(FindAndRaiseWindow("TigerVNC", false, false));
  // The viewer goes with the case, reaped by the program as when a person closes it.
  const std::string record = testsupport::ReadFile(testsupport::WinRoot() + "/fake_viewer.txt");
  const long viewer = record.rfind("pid=", 0) == 0 ? std::stol(record.substr(4)) : 0;
  ASSERT_GT(viewer, 0) << record;
  ::kill(static_cast<pid_t>(viewer), SIGTERM);
  EXPECT_TRUE(
      remotetest::PumpUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(viewer)); }, kEventWait));
}

// A peer on the network announces itself under the dotted address of the person's unit
// ("Studio"). Whether that address came from the command line (as the plug-in gives it) or
// was typed, whichever unit is ready first, and also when the person picks the peer's entry
// (which reads as the address), every button goes to that address, never to the peer. The
// window keeps what the person chose, and its next start selects that unit again.
enum class Given { kNothing, kCommandLine, kTyped, kPeersEntryPicked };

struct GivenAddressRow {
  const char* name;
  Given given;
  bool peerFirst;
  bool unitAnnounced;
  bool boxShowsName;  // else the address stays in the box
};

// One entry a row: each waits for the list's polls and three launches.
class MainFrameGivenAddressTest : public MainFrameButtonsTest, public ::testing::WithParamInterface<GivenAddressRow> {};

TEST_P(MainFrameGivenAddressTest, AGivenAddressIsThatAddress) {
  ASSERT_EQ(win::RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "scripted"), 0);
  OnPath({{"vncviewer", "pelremote-fake-viewer"}, {"xdg-open", "pelremote-fake-opener"}});
  remotetest::LogTextRecorder log;
  wxLog* previous = wxLog::SetActiveTarget(&log);
  const GivenAddressRow& c = GetParam();
  const std::string viewerRecord = testsupport::WinRoot() + "/fake_viewer.txt";
  const std::string openerRecord = testsupport::WinRoot() + "/fake_opener.txt";
  auto studio = StartUnit();
  auto peer = StartUnit();
  const std::string address = studio->Address();
  Start(Network::kNoUnit);
  if (c.given == Given::kCommandLine) frame_->SetPreselect(address);
  const auto announce = [&](bool thePeer) {
    if (thePeer) {
      Announce(address, peer->Address());
      ASSERT_TRUE(remotetest::PumpUntil([&] { return Listed(address); }, kEventWait));
    } else if (c.unitAnnounced) {
      Announce("Studio", address);
      ASSERT_TRUE(remotetest::PumpUntil([&] { return Listed("Studio"); }, kEventWait));
    }
  };
  announce(c.peerFirst);
  announce(!c.peerFirst);
  if (c.given == Given::kTyped) Combo()->SetValue(address);
  if (c.given == Given::kPeersEntryPicked) {
    Combo()->SetSelection(Combo()->FindString(address, true));
    wxCommandEvent picked(wxEVT_COMBOBOX, ID_DEVICE);
    picked.SetEventObject(Combo());
    Combo()->GetEventHandler()->ProcessEvent(picked);
  }
  EXPECT_EQ(Combo()->GetValue().utf8_string(), c.boxShowsName ? "Studio" : address);
  Shot(std::string("given_address_") + c.name);
  dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(ID_KEEP_OPEN, frame_))->SetValue(true);

  std::remove(viewerRecord.c_str());
  Click(ID_OPEN_VIEWER);
  EXPECT_TRUE(remotetest::PumpUntil([&] { return std::filesystem::exists(viewerRecord) && !Searching(); }, kEventWait));
  const std::string viewer = testsupport::ReadFile(viewerRecord);
  EXPECT_NE(viewer.find("arg=" + address + "::590"), std::string::npos) << viewer;
  EXPECT_EQ(viewer.find(peer->Address()), std::string::npos) << viewer;

  std::remove(openerRecord.c_str());
  Click(ID_SHOW_DRIVE);
  EXPECT_TRUE(remotetest::PumpUntil([&] { return std::filesystem::exists(openerRecord) && !Searching(); }, kEventWait));
  const std::string opener = testsupport::ReadFile(openerRecord);
  EXPECT_NE(opener.find("smb://" + address + "/"), std::string::npos) << opener;
  EXPECT_EQ(opener.find(peer->Address()), std::string::npos) << opener;

  // Forvane's first act is to ask the unit whether it is installing already.
  Click(ID_FORVANE);
  EXPECT_TRUE(remotetest::PumpUntil([&] { return studio->Control().Count("Pelorin::IsUtilityMode") > 0; }, kEventWait));
  EXPECT_EQ(peer->Control().Count("Pelorin::IsUtilityMode"), 0u);
  EXPECT_EQ(peer->Control().Calls().size(), peer->Control().Count("Pelorin::GetVersionInfo"));

  // Closed, the window keeps the unit as the box names it. The Forvane dialog may still
  // be busy with its start: the person closes again, as at a window that stayed.
  wxWindow* const closing = frame_;
  ASSERT_TRUE(remotetest::PumpUntil(
      [&] {
        if (!wxTopLevelWindows.Find(closing)) return true;
        if (!closing->IsBeingDeleted()) closing->Close(false);
        return false;
      },
      kEventWait));
  frame_ = nullptr;
  EXPECT_EQ(RemoteSettings::ReadString("Pelorin").value_or("").utf8_string(), c.boxShowsName ? "Studio" : address);
  win::dnssd::script::Withdraw(address.c_str());
  win::dnssd::script::Withdraw("Studio");
  wxLog::SetActiveTarget(previous);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MainFrameGivenAddressTest,
    ::testing::Values(GivenAddressRow{"CommandLineThePeerReadyFirst", Given::kCommandLine, true, true, true},
                      GivenAddressRow{"CommandLineOnlyThePeerAnnounced", Given::kCommandLine, true, false, false},
                      GivenAddressRow{"TypedOverTheUnitsName", Given::kTyped, false, true, false},
                      GivenAddressRow{"ThePeersEntryPicked", Given::kPeersEntryPicked, false, true, false},
                      GivenAddressRow{"NothingGivenThePeersEntryListedFirst", Given::kNothing, true, true, false}),
    [](const ::testing::TestParamInfo<GivenAddressRow>& info) { return std::string(info.param.name); });

// The next start, with the peer ready first again: the unit at the kept address is chosen.
TEST_F(MainFrameButtonsTest, TheNextStartChoosesTheUnitAtTheKeptAddress) {
  auto studio = StartUnit();
  auto peer = StartUnit();
  RemoteSettings::WriteString("Pelorin", studio->Address());
  Start(Network::kNoUnit);
  Announce(studio->Address(), peer->Address());
  ASSERT_TRUE(remotetest::PumpUntil([&] { return Listed(studio->Address()); }, kEventWait));
  Announce("Studio", studio->Address());
  ASSERT_TRUE(remotetest::PumpUntil([&] { return Listed("Studio"); }, kEventWait));
  EXPECT_EQ(Combo()->GetValue().utf8_string(), "Studio");
  EXPECT_EQ(frame_->GetPreselect().utf8_string(), "");
  win::dnssd::script::Withdraw(studio->Address().c_str());
  ASSERT_TRUE(EndCase());
}

// Ten units that accept and never answer are announced ahead of the person's: the window
// lists the person's unit at the first poll, with no silent unit asked twice and while each
// still keeps its call waiting. The polls' wait is made far longer than the safety net,
// so a poll that asked the units in turn would never come to the person's unit in time.
TEST_F(MainFrameButtonsTest, SilentUnitsHoldUpNoListing) {
  std::vector<std::unique_ptr<simunit::SimUnit>> silent;
  for (int i = 0; i < 10; ++i) {
    silent.push_back(StartUnit());
    silent.back()->Control().Script("", simunit::ControlReply::Stall(), 0);
  }
  unit_ = StartUnit();
  PelorinXMLRPC::Timeouts().pollWait = 10min;
  Start(Network::kNoUnit);
  for (std::size_t i = 0; i < silent.size(); ++i) Announce("Silent " + std::to_string(i), silent[i]->Address());
  Announce("Studio", unit_->Address());

  // Both the watch and the safety net run inside the poll's wait, and end the poll.
  bool listed = false;
  bool netPassed = false;
  std::vector<std::size_t> asked;
  const auto endPoll = [&] {
    frame_->Units().StopInfoTimer();
    PelorinXMLRPC::AbandonCalls();
  };
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!Listed("Studio")) return;
    watch.Stop();
    listed = true;
    for (const auto& unit : silent) asked.push_back(unit->Control().Count("Pelorin::GetVersionInfo"));
    endPoll();
  });
  wxTimer net;
  net.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    netPassed = true;
    endPoll();
  });
  watch.Start(10);
  net.StartOnce(static_cast<int>(std::chrono::milliseconds(kEventWait).count()));
  remotetest::PumpUntil([&] { return listed || netPassed; }, kEventWait + 30s);
  watch.Stop();
  net.Stop();
  EXPECT_TRUE(listed) << "the answering unit was not listed while the silent ones were asked";
  // The poll takes units from both ends of the list, so some silent ones may not have been
  // asked yet; none was asked twice before the answering unit was listed.
  EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](std::size_t count) { return count <= 1; }))
      << testing::PrintToString(asked);
  Shot("silent_units");
  for (std::size_t i = 0; i < silent.size(); ++i) win::dnssd::script::Withdraw(("Silent " + std::to_string(i)).c_str());
  ASSERT_TRUE(EndCase());
  PelorinXMLRPC::Timeouts() = {};
}

// What the box says while it has no unit is a hint, not text: a person who clicks into it
// and types an address gets that address alone, whether the box still scans, found nothing,
// or has no daemon to ask.
TEST_F(MainFrameButtonsTest, TheBoxsHintIsNoText) {
  const struct {
    const char* what;
    Network network;
    bool scanEnded;
    const char* hint;
  } cases[] = {
      {"scanning", Network::kNoUnit, false, "Scanning for Devices..."},
      {"nothing_found", Network::kNoUnit, true, "No Pelorin found"},
      {"no_daemon", Network::kNoDaemon, false, "Type an IP address"},
  };
  const std::string typed = "127.0.0.3";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.network);
    if (c.scanEnded) AwaitReason();
    EXPECT_EQ(Combo()->GetHint().utf8_string(), c.hint);
    EXPECT_EQ(Combo()->GetValue().utf8_string(), "");
    EXPECT_FALSE(Button(ID_OPEN_VIEWER)->IsEnabled());
    // The pointer away from the box, whose tip would cover the window in the picture.
    wxUIActionSimulator person;
    person.MouseMove(0, 0);
    Shot(std::string("hint_") + c.what);
    // A click a third into the box, where the hint's words are, then the address typed.
    frame_->Raise();
    const wxRect box = Combo()->GetScreenRect();
    person.MouseMove(box.x + box.width / 3, box.y + box.height / 2);
    person.MouseClick();
    EXPECT_TRUE(
        remotetest::PumpUntil([&] { return Combo()->HasFocus() || wxWindow::FindFocus() == Combo(); }, kEventWait));
    person.Text(typed.c_str());
    EXPECT_TRUE(remotetest::PumpUntil([&] { return Combo()->GetValue().Contains(typed); }, kEventWait));
    EXPECT_EQ(Combo()->GetValue().utf8_string(), typed);
    EXPECT_TRUE(Button(ID_OPEN_VIEWER)->IsEnabled());
    Shot(std::string("hint_") + c.what + "_typed");
    ASSERT_TRUE(EndCase());
  }
}

// With an address given on the command line the scan's end does not ask for one; a reason
// appears without moving a button, and goes when what it said no longer holds.
TEST_F(MainFrameButtonsTest, ReasonsFitTheStateAndMoveNoButton) {
  Start(Network::kNoUnit);
  TypeAbsentAddress();
  frame_->SetPreselect(absent_);
  const std::vector<wxRect> before = ButtonPlaces();
  const wxString scan = AwaitReason();
  EXPECT_TRUE(scan.Contains("The buttons use the address in the box, " + absent_)) << scan;
  EXPECT_FALSE(scan.Contains("type its IP address")) << scan;
  Shot("scan_with_address");
  EXPECT_EQ(ButtonPlaces(), before);

  Combo()->SetValue("no unit here!");
  Click(ID_OPEN_VIEWER);
  EXPECT_TRUE(Status().Contains("is not a Pelorin on the list")) << Status();
  EXPECT_EQ(ButtonPlaces(), before);
  // A name no computer has: said so, not that it is merely missing from the list.
  Combo()->SetValue("studio-b.invalid");
  Click(ID_OPEN_VIEWER);
  EXPECT_TRUE(Status().Contains("nor the name of a computer on the network")) << Status();
  EXPECT_EQ(ButtonPlaces(), before);
  // Another text in the box: what was said of the last one goes.
  Combo()->SetValue(absent_);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(ButtonPlaces(), before);
}

// The columns of a button's face that hold its label, read from a picture of the screen.
struct Ink {
  int first = -1;
  int last = -1;
};

Ink LabelInk(const wxImage& shot, const wxRect& box, int inset) {
  Ink ink;
  for (int x = box.x + inset; x < box.GetRight() - inset; ++x) {
    for (int y = box.y + inset; y < box.GetBottom() - inset; ++y) {
      const int light = (30 * shot.GetRed(x, y) + 59 * shot.GetGreen(x, y) + 11 * shot.GetBlue(x, y)) / 100;
      if (light >= 170) continue;
      if (ink.first < 0) ink.first = x;
      ink.last = x;
      break;
    }
  }
  return ink;
}

// Each button of the column shows its whole label inside its face in every state of the
// window: no unit, a unit chosen, a launch being waited for, a reason shown.
TEST_F(MainFrameButtonsTest, TheButtonsKeepTheirLabelsWholeInEveryState) {
  const struct {
    const char* state;
    Network network;
    bool searching;
  } cases[] = {
      {"no_unit", Network::kNoUnit, false},
      {"unit", Network::kUnit, false},
      {"searching", Network::kUnit, true},
      {"reason", Network::kNoDaemon, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    Start(c.network);
    if (c.searching) {
      frame_->SetLaunchers(std::make_unique<EndlessViewer>(), nullptr);
      Click(ID_OPEN_VIEWER);
      ASSERT_TRUE(Searching());
    }
    if (c.network == Network::kNoDaemon) AwaitReason();
    const std::string path = Shot(c.state);
    const wxImage shot(path, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(shot.IsOk()) << path;
    const wxPoint origin = frame_->GetScreenPosition();
    for (const int id : {ID_ABOUT, ID_HELP, ID_FORVANE, ID_SHOW_DRIVE, ID_OPEN_VIEWER}) {
      wxButton* button = Button(id);
      if (!button->IsShown()) continue;
      const wxString label = wxStripMenuCodes(button->GetLabel());
      SCOPED_TRACE(label.utf8_string());
      wxRect box = button->GetScreenRect();
      box.Offset(-origin.x, -origin.y);
      ASSERT_TRUE(wxRect(shot.GetSize()).Contains(box)) << path;
      const int inset = 3;
      const Ink ink = LabelInk(shot, box, inset);
      const int wanted = button->GetTextExtent(label).GetWidth();
      ASSERT_GE(ink.first, 0) << "no label drawn; " << path;
      // Cut text runs into the face's edges and is narrower than the label.
      EXPECT_GT(ink.first, box.x + inset) << path;
      EXPECT_LT(ink.last, box.GetRight() - inset - 1) << path;
      EXPECT_GE(ink.last - ink.first + 1, wanted * 9 / 10)
          << "drawn " << ink.last - ink.first + 1 << " of " << wanted << " px; " << path;
    }
    ASSERT_TRUE(EndCase());
  }
}

}  // namespace
