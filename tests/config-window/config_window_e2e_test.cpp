// The configuration window as a user drives it: detection and wrapping on a click with the
// real probe, renaming in the cell editor, the Wrap combo cell, scrolling, and clicks that
// arrive while a run is in progress. Pictures of the window before and after a scan are
// written beside this program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CVstWrapperPluginMaker.h"
#include "CVstWrapperTableHelper.h"
#include "ConfigTestSupport.h"
#include "ConfigWindow.h"
#include "CtrlComboBox.h"
#include "CtrlPopUpMenu.h"
#include "CtrlSlider.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "ProgramFolder.h"
#include "SettingsRegistry.h"
#include "test_support.h"
#include "win/input.h"
#include "win/prompt.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"

namespace fs = std::filesystem;
using configtest::ConfigWindow;

namespace {

// Drives the configuration window with headless mouse, keyboard and window messages, then checks
// the results in the window's database, in the records reloaded from the registry and in the
// wrapper files on disk. The fixture prepares the folders and the search path. A test stores its
// records before it makes its ConfigWindow, since the window reads them on opening, and links
// plug-in variants before a detection run looks for them. Some tests queue input or a close
// message ahead of a run, so that the run's own message pump receives it.
std::string ProgramDirectory() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

class ConfigWindowScenario : public testing::Test {
 protected:
  void SetUp() override {
    programs_ = configtest::StageProgramFolder({"Sondrel"});
    OverrideProgramFolder(programs_);
    plugins_ = configtest::MakePluginFolder();
    scan_ = testsupport::WinRoot() + "/scan";
    fs::create_directories(scan_);
    // The window's detection runs over its search paths.
    WriteSettingString(kSearchPathsKey, "SearchPath_0", scan_);
    // Scripted answers and the prompt history are shared by the whole process; a test that expects
    // an empty history needs them cleared first.
    win::prompts::Reset();
  }
  // The override is not part of the fixture object, so without this call it would outlast the test
  // that set it.
  void TearDown() override { OverrideProgramFolder(""); }
  // Takes the original name, not the display name: after a rename the wrapper is still looked up
  // under the original one.
  std::string Wrapper(const std::string& name) const { return CVstWrapperPluginMaker::WrapperPath(plugins_, name); }
  // Records saved before the window reads the database, wrapped when they ask for it.
  static void Store(const std::vector<CVstPluginInfo>& records) {
    for (const CVstPluginInfo& r : records) {
      r.Save();
      // The constructor does the wrapping; the object itself is not used afterwards.
      if (r.doWrapping) CVstWrapperPluginMaker maker(r);
    }
  }
  // A valid two-in, two-out effect that asks to be wrapped. Both names start out equal, and a
  // rename changes only friendlyName. The identifier is the same for all records made here, so
  // they differ by name and path alone.
  static CVstPluginInfo Effect(const std::string& name) {
    CVstPluginInfo r;
    r.isValidPlugin = 1;
    r.originalName = r.friendlyName = name;
    r.vendorName = "Acme";
    r.pathOnDisk = "/plugins/" + name + ".so";
    r.doWrapping = 1;
    r.uniqueIdentifier = 4242;
    r.numInputs = r.numOutputs = 2;
    return r;
  }
  static int PreparingLines(const ConfigWindow& w) {
    int n = 0;
    // rfind with position 0 matches only at the start of a line, and the comparison adds 0 or 1.
    // Detection announces its scan with such a line, so the count tells how many runs were
    // started.
    for (const std::string& line : w.Messages()) n += line.rfind("Preparing to scan", 0) == 0;
    return n;
  }

  RunOptions options_;
  std::string programs_, plugins_, scan_;
};

TEST_F(ConfigWindowScenario, DetectAndWrapOnAClickRecordsColoursAndWrapsTheValidPlugIns) {
  // Two plug-ins that load and one that crashes in its entry point, which has to be recorded as
  // invalid without ending the scan.
  for (const char* variant : {"gain", "instrument", "crash_main"}) configtest::LinkVariant(scan_, variant);
  ConfigWindow w(options_);
  ASSERT_TRUE(
      win::headless::WriteSnapshotPng(w.ui->GetMainWindow(), ProgramDirectory() + "/tolvane_window_before_scan.png"));
  // The run is over when this returns; the snapshot and all checks below rely on that.
  w.ClickButton(CVstWrapperUI::kDetectButton);
  ASSERT_TRUE(
      win::headless::WriteSnapshotPng(w.ui->GetMainWindow(), ProgramDirectory() + "/tolvane_window_after_scan.png"));

  EXPECT_TRUE(w.HasMessage("Beginning detection of VST plug-ins."));
  EXPECT_TRUE(w.HasMessage("Preparing to scan 3 candidate plug-ins."));
  EXPECT_TRUE(w.HasMessage("Detection completed."));
  ASSERT_EQ(w.ui->Database().size(), 3u);
  struct Expected {
    const char* file;
    int valid;
    unsigned colour;  // COLORREF
  };
  // Blue for a wrapped effect, green for an instrument, grey for a plug-in that failed.
  const Expected expected[] = {{"gain.so", 1, win::RGB(0, 0, 215)},
                               {"instrument.so", 1, win::RGB(0, 180, 34)},
                               {"crash_main.so", 0, win::RGB(120, 120, 120)}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.file);
    // Looked up by path, so the test does not depend on the order in which the folder was read.
    // The pointer refers into the window's database and holds only while that list is unchanged.
    const CVstPluginInfo* found = nullptr;
    for (const CVstPluginInfo& r : w.ui->Database())
      if (r.pathOnDisk == scan_ + "/" + e.file) found = &r;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->isValidPlugin, e.valid);
    EXPECT_EQ(CVstWrapperTableHelper::RowColour(*found).ToCOLORREF(), e.colour);
    // The crashing plug-in gets a record but no wrapper file.
    EXPECT_EQ(fs::exists(Wrapper(found->originalName)), e.valid == 1);
    EXPECT_EQ(configtest::LoadRecord(found->originalName).pathOnDisk, found->pathOnDisk) << "in the registry";
  }
  // The rows are drawn: each row's colour appears in its line of the table.
  const auto picture = w.Picture();
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const VFoundation::VColour colour =
        CVstWrapperTableHelper::RowColour(w.ui->Database()[static_cast<std::size_t>(row)]);
    const win::COLORREF ref = colour.ToCOLORREF();
    // COLORREF keeps red in the low byte, the picture keeps it in the high one, so red and blue
    // change places. The instrument's green, RGB(0, 180, 34), is 0x22B400 as a COLORREF and
    // 0x00B422 in the picture.
    const std::uint32_t rgb = ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    bool seen = false;
    // One pixel of exactly the row's colour is enough; the search covers 136 columns and the 13
    // lines around the row's middle.
    for (int x = 12; x < 148 && !seen; ++x)
      for (int y = ConfigWindow::RowY(row) - 6; y <= ConfigWindow::RowY(row) + 6 && !seen; ++y)
        seen = picture.At(x, y) == rgb;
    EXPECT_TRUE(seen);
  }
  EXPECT_EQ(w.ui->GetTable()->GetSelectedRow(), 2) << "the last row examined stays selected";
}

TEST_F(ConfigWindowScenario, ClicksDuringARunStartNoSecondRunAndAQuitWaitsForItsEnd) {
  for (const char* variant : {"gain", "instrument"}) configtest::LinkVariant(scan_, variant);
  ConfigWindow w(options_);
  // All due at once: the first release starts the run, whose message pump then sees a
  // double click on the same button, a Tools click and a click on Quit.
  const win::POINT detect = w.Screen(ConfigWindow::ButtonPoint(CVstWrapperUI::kDetectButton).x,
                                     ConfigWindow::ButtonPoint(CVstWrapperUI::kDetectButton).y);
  const win::POINT tools = w.Screen(ConfigWindow::ButtonPoint(CVstWrapperUI::kToolsButton).x,
                                    ConfigWindow::ButtonPoint(CVstWrapperUI::kToolsButton).y);
  const win::POINT quit = w.Screen(ConfigWindow::ButtonPoint(CVstWrapperUI::kQuitButton).x,
                                   ConfigWindow::ButtonPoint(CVstWrapperUI::kQuitButton).y);
  // If the Tools click got through, it would choose Remove All and the scripted Yes would confirm
  // it. The empty histories and the two remaining records below therefore show that it was
  // ignored.
  win::headless::SetMenuChooser(win::headless::ChooseId(CVstWrapperUI::kRemoveAll));
  win::prompts::ScriptAnswers({win::IDYES});
  using win::headless::Button;
  win::headless::MoveTo(detect.x, detect.y);
  // The first click starts the run; the other two are the double click that must not start
  // another.
  for (int i = 0; i < 3; ++i) {
    win::headless::Press(Button::Left);
    win::headless::Release(Button::Left);
  }
  for (const win::POINT& p : {tools, quit}) {
    win::headless::MoveTo(p.x, p.y);
    win::headless::Press(Button::Left);
    win::headless::Release(Button::Left);
  }
  // The input above is still waiting at this point. This pump delivers the first release, and the
  // run it starts meets the rest in its own pump.
  win::headless::RunUntilIdle();

  EXPECT_EQ(PreparingLines(w), 1) << "one run";
  EXPECT_TRUE(w.HasMessage("Detection completed."));
  EXPECT_TRUE(win::headless::MenuHistory().empty()) << "no Tools menu inside the run";
  EXPECT_TRUE(win::prompts::History().empty());
  EXPECT_EQ(w.ui->Database().size(), 2u) << "nothing removed under the run";
  // The wrapper is named after the effect name that the instrument variant reports.
  EXPECT_TRUE(fs::exists(Wrapper("TestSynth")));
  // The quit came during the run and was carried out after it.
  EXPECT_FALSE(w.ui->IsOpen());
  win::MSG msg{};
  // The filter lets through WM_QUIT alone, and PM_REMOVE takes it off the queue, where it could
  // end a later test's message loop.
  EXPECT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE));
}

// Notes whether the window was still open when each line arrived.
class WatchedWindow : public CVstWrapperUI {
 public:
  using CVstWrapperUI::CVstWrapperUI;
  // The state is noted before the line is passed on, one entry per line. Lines added while the
  // base class is being constructed are not noted, because the override is not in force yet.
  void AddMessage(const std::string& line) override {
    openAtLine.push_back(IsOpen());
    CVstWrapperUI::AddMessage(line);
  }
  std::vector<bool> openAtLine;
};

TEST_F(ConfigWindowScenario, ACellClickDuringARunOpensNoEditor) {
  // Gives the table a row 0 before the run, so that there is a name cell to press.
  Store({Effect("Delay")});
  configtest::LinkVariant(scan_, "gain");
  configtest::LinkVariant(scan_, "instrument");
  ConfigWindow w(options_);
  // Due at once: the run starts on the release, its pump then sees the press on a name
  // cell, which would edit the list the run is appending to.
  const win::POINT detect = w.Screen(ConfigWindow::ButtonPoint(CVstWrapperUI::kDetectButton).x,
                                     ConfigWindow::ButtonPoint(CVstWrapperUI::kDetectButton).y);
  const win::POINT cell = w.Screen(ConfigWindow::ColumnX(CVstWrapperTableHelper::kDisplayName), ConfigWindow::RowY(0));
  using win::headless::Button;
  win::headless::MoveTo(detect.x, detect.y);
  win::headless::Press(Button::Left);
  win::headless::Release(Button::Left);
  win::headless::MoveTo(cell.x, cell.y);
  win::headless::Press(Button::Left);
  win::headless::Release(Button::Left);
  // Had the press opened an editor, this text and the Return would have renamed the record; the
  // checks look for that in the editor state, the list and the registry.
  win::headless::Type("Oops");
  win::headless::Key(win::VK_RETURN, "\r");
  ConfigWindow::Settle();
  EXPECT_TRUE(w.HasMessage("Detection completed."));
  EXPECT_FALSE(w.ui->GetTableHelper()->TextBox()->IsEditing());
  for (const CVstPluginInfo& r : w.ui->Database()) EXPECT_NE(r.friendlyName, "Oops");
  EXPECT_EQ(configtest::LoadRecord("Delay").friendlyName, "Delay");
}

TEST_F(ConfigWindowScenario, AWindowCloseDuringARunWaitsForItsEnd) {
  configtest::LinkVariant(scan_, "gain");
  configtest::LinkVariant(scan_, "instrument");
  WatchedWindow* watched = nullptr;
  ConfigWindow w(options_, [&](const VFoundation::SRect& rect, const char* title, RunOptions& options) {
    // Hands the window to the helper and keeps a pointer of the derived type, the only way to
    // reach openAtLine later. The lambda writes to watched by reference, so watched must be
    // declared before w.
    return watched = new WatchedWindow(rect, title, options);
  });
  // Posted before the run: its pump takes it between two plug-ins.
  win::PostMessage(w.ui->GetMainWindow(), win::WM_CLOSE, 0, 0);
  // Called directly, because a click would need messages pumped first, and that could deliver the
  // close before the run has begun.
  w.ui->DetectAndWrap();
  EXPECT_TRUE(w.HasMessage("Detection completed."));
  EXPECT_EQ(w.ui->Database().size(), 2u);
  // back() on an empty vector is undefined, so this check has to be fatal.
  ASSERT_FALSE(watched->openAtLine.empty());
  EXPECT_TRUE(watched->openAtLine.back()) << "open until the run's last line";
  EXPECT_FALSE(w.ui->IsOpen()) << "closed after the run";
}

TEST_F(ConfigWindowScenario, RenamingInTheCellEditorRewritesTheWrapperOnce) {
  Store({Effect("Delay")});
  // Built from the original name, so the same path stays right after the rename.
  const std::string companion = Wrapper("Delay") + ".rsr";
  ASSERT_TRUE(fs::exists(companion));
  ConfigWindow w(options_);
  const int x = ConfigWindow::ColumnX(CVstWrapperTableHelper::kDisplayName);
  const int y = ConfigWindow::RowY(0);
  w.SingleClick(x, y);
  // The editor is found through the focus; the class check makes sure that the position and the
  // later IsWindow test concern a real edit field.
  win::HWND field = win::GetFocus();
  char name[16] = {};
  win::GetClassName(field, name, sizeof name);
  ASSERT_STREQ(name, "EDIT");
  win::RECT rect{};
  win::GetWindowRect(field, &rect);
  const win::POINT cell = w.Screen(10, 283 + 15 + 1);
  EXPECT_EQ(rect.left, cell.x);
  EXPECT_EQ(rect.top, cell.y) << "over the cell, one pixel down";
  EXPECT_EQ(rect.right - rect.left, 140);
  // The outcome is "Foo" and not "DelayFoo": typing replaces the name that was there.
  w.Type("Foo");
  w.Key(win::VK_RETURN, "\r");
  EXPECT_FALSE(win::IsWindow(field)) << "the field is gone";
  EXPECT_EQ(w.ui->Database()[0].friendlyName, "Foo");
  EXPECT_EQ(configtest::LoadRecord("Delay").friendlyName, "Foo") << "saved under its original name";
  EXPECT_NE(testsupport::ReadFile(companion).find("Foo"), std::string::npos) << "wrapper rewritten";

  // Escape keeps the name; one character changes nothing; typing stops at 40 characters.
  const struct {
    const char* name;
    std::string typed;
    int vk;
    const char* key;
    std::string kept;
  } cases[] = {{"escape", "Bar", win::VK_ESCAPE, "\x1b", "Foo"},
               {"one character", "Z", win::VK_RETURN, "\r", "Foo"},
               {"41 characters", std::string(41, 'n'), win::VK_RETURN, "\r", std::string(40, 'n')}};
  // The cases share one record and run in order. The first two expect the "Foo" left by the rename
  // above, so the one that changes the name has to come last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.SingleClick(x, y);
    ASSERT_TRUE(w.ui->GetTableHelper()->TextBox()->IsEditing());
    w.Type(c.typed.c_str());
    w.Key(c.vk, c.key);
    EXPECT_EQ(w.ui->Database()[0].friendlyName, c.kept);
    EXPECT_EQ(configtest::LoadRecord("Delay").friendlyName, c.kept);
  }
}

TEST_F(ConfigWindowScenario, TheWrapComboCellTurnsWrappingOffAndOn) {
  Store({Effect("Delay")});
  ConfigWindow w(options_);
  CVstWrapperTableHelper* helper = w.ui->GetTableHelper();
  VCtrl::CtrlComboBox* combo = helper->ComboBox(CVstWrapperTableHelper::kWrap);
  const int x = ConfigWindow::ColumnX(CVstWrapperTableHelper::kWrap);
  // One press, drag and release on the Wrap cell of row 0: item 0 or 1 picks that entry, a
  // negative item releases where the button went down. ASSERT inside a lambda needs a void return
  // and leaves only the lambda, not the test.
  auto choose = [&](int item) {
    const win::POINT p = w.Screen(x, ConfigWindow::RowY(0));
    // Waits just longer than the double-click time, so that the press is not taken as the second
    // half of a double click with the previous call's.
    win::headless::MoveTo(p.x, p.y, win::GetDoubleClickTime() + 1);
    win::headless::Press(win::headless::Button::Left);
    ConfigWindow::Settle();
    ASSERT_NE(combo->GetMenu()->GetParent(), nullptr) << "the list is open while the button is down";
    if (item >= 0) {
      const VFoundation::SRect list = combo->GetMenu()->GetAbsoluteRect();
      // Entries are 12 pixels high and start 2 below the list's top; 5 more lands inside the
      // entry. Item 1 is thus aimed at 19 pixels down.
      const win::POINT to = w.Screen(list.origin.x + 10, list.origin.y + 2 + item * 12 + 5);
      win::headless::MoveTo(to.x, to.y, 20);
    }
    win::headless::Release(win::headless::Button::Left, 20);
    ConfigWindow::Settle();
  };
  // The entry's index becomes the value of doWrapping: 0 removes the wrapper and its companion
  // file, 1 makes the wrapper again.
  choose(0);
  EXPECT_EQ(w.ui->Database()[0].doWrapping, 0);
  EXPECT_FALSE(fs::exists(Wrapper("Delay")));
  EXPECT_FALSE(fs::exists(Wrapper("Delay") + ".rsr"));
  EXPECT_EQ(configtest::LoadRecord("Delay").doWrapping, 0);
  // Black marks a valid plug-in that is not wrapped.
  EXPECT_EQ(CVstWrapperTableHelper::RowColour(w.ui->Database()[0]).ToCOLORREF(), win::RGB(0, 0, 0));
  // A press and release without moving commits the unchanged value again.
  choose(-1);
  EXPECT_EQ(w.ui->Database()[0].doWrapping, 0);
  // A closed list has no parent, the reverse of the check made while the button is down.
  EXPECT_EQ(combo->GetMenu()->GetParent(), nullptr);
  choose(1);
  EXPECT_EQ(w.ui->Database()[0].doWrapping, 1);
  EXPECT_TRUE(fs::exists(Wrapper("Delay")));
  EXPECT_EQ(CVstWrapperTableHelper::RowColour(w.ui->Database()[0]).ToCOLORREF(), win::RGB(0, 0, 215));
  // The Type combo: Instrument turns the row green and rewrites the wrapper as one.
  const int typeX = ConfigWindow::ColumnX(CVstWrapperTableHelper::kType);
  const win::POINT p = w.Screen(typeX, ConfigWindow::RowY(0));
  // The same gesture as choose, written out because choose is tied to the Wrap column and its
  // combo.
  win::headless::MoveTo(p.x, p.y, win::GetDoubleClickTime() + 1);
  win::headless::Press(win::headless::Button::Left);
  ConfigWindow::Settle();
  const VFoundation::SRect list = helper->ComboBox(CVstWrapperTableHelper::kType)->GetMenu()->GetAbsoluteRect();
  // Item 1 again: 2 + 12 + 5 pixels below the top of the list.
  const win::POINT to = w.Screen(list.origin.x + 10, list.origin.y + 2 + 12 + 5);
  win::headless::MoveTo(to.x, to.y, 20);
  win::headless::Release(win::headless::Button::Left, 20);
  ConfigWindow::Settle();
  EXPECT_EQ(w.ui->Database()[0].pluginCategory, 1);
  EXPECT_EQ(CVstWrapperTableHelper::RowColour(w.ui->Database()[0]).ToCOLORREF(), win::RGB(0, 180, 34));
  EXPECT_NE(testsupport::ReadFile(Wrapper("Delay")).find("PLUGIN_TYPE:Synthesizer"), std::string::npos);
}

TEST_F(ConfigWindowScenario, ThirtyRecordsScrollByWheelAndPage) {
  std::vector<CVstPluginInfo> records;
  for (int i = 0; i < 30; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "Plug %02d", i);
    CVstPluginInfo r = Effect(name);
    // Store then only saves the records and writes no wrapper files, which scrolling does not
    // need.
    r.doWrapping = 0;
    records.push_back(r);
  }
  Store(records);
  ConfigWindow w(options_);
  VCtrl::CtrlTableView* table = w.ui->GetTable();
  EXPECT_TRUE(table->GetVerticalSlider()->IsVisible());
  EXPECT_EQ(table->GetVisibleRows(), 12);
  EXPECT_FLOAT_EQ(table->VisibleFraction(), 12.0f / 30.0f);
  // The wheel goes to the focus window: a click in the table first.
  w.SingleClick(ConfigWindow::ColumnX(CVstWrapperTableHelper::kFile), ConfigWindow::RowY(0));
  // A negative delta turns the wheel towards the user, which scrolls down.
  win::headless::Wheel(-win::WHEEL_DELTA);
  ConfigWindow::Settle();
  // One notch moves the slider by 0.05. With 30 - 12 = 18 rows out of view that is 0.9 of a row,
  // and the first row stays 0; the second notch makes it 1.8, and the first row becomes 1, the
  // fraction being dropped.
  EXPECT_NEAR(table->GetVerticalSlider()->GetFloatValue(), 0.05f, 1e-6);
  EXPECT_EQ(table->GetFirstVisibleRow(), 0);
  win::headless::Wheel(-win::WHEEL_DELTA);
  ConfigWindow::Settle();
  EXPECT_EQ(table->GetFirstVisibleRow(), 1);
  // Back to the top, then a page down from the first page.
  w.Key(win::VK_HOME);
  // Fatal, because the row expected after the page down holds only when starting from the top.
  ASSERT_EQ(table->GetFirstVisibleRow(), 0);
  w.Key(win::VK_NEXT);
  EXPECT_EQ(table->GetSelectedRow(), 22);
}

}  // namespace
