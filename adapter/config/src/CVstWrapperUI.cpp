/*
 * Runs the main window: it builds the controls, turns button presses, menu choices and table edits
 * into detection, wrapping and removal, and keeps the list, the saved records and the wrapper
 * files in step. Every change to a record takes the same path: the record in the database is
 * altered, a CVstWrapperPluginMaker built from it updates the files, and the record is saved. Long
 * operations hold a BusyScope, because messages can still arrive while they run; meanwhile new
 * commands are refused and a request to close is remembered and carried out when the last scope
 * ends. BuildContent has to run before the lists and the table can show anything, and the methods
 * that draw into them do nothing until then.
 */
#include "CVstWrapperUI.h"

#include "CVstWrapperPluginMaker.h"
#include "CVstWrapperTableHelper.h"
#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlEvent.h"
#include "CtrlListBox.h"
#include "CtrlListBoxStyle.h"
#include "CtrlRoot.h"
#include "CtrlSliderStyle.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "FileKinds.h"
#include "MessageBoxes.h"
#include "PelorinVersion.h"
#include "ProbeFindings.h"
#include "ProbeRunner.h"
#include "VApplication.h"
#include "VColour.h"
#include "VImage.h"
#include "win/input.h"
#include "win/menu.h"
#include "win/message.h"

using VCtrl::CtrlButton;
using VCtrl::CtrlButtonStyle;
using VCtrl::CtrlListBox;
using VCtrl::CtrlListBoxStyle;
using VCtrl::CtrlSliderStyle;
using VCtrl::CtrlTableView;
using VCtrl::CtrlTableViewStyle;
using VFoundation::SRect;
using VFoundation::VColour;
using VFoundation::VImage;

namespace {

constexpr std::int32_t kBackgroundImage = 4001;
constexpr std::int32_t kSliderWidth = 14;

// One push button: its identifier, place, caption and the resource numbers of its raised and
// pressed pictures.
struct ButtonLayout {
  std::int32_t id;
  SRect rect;
  const char* text;
  std::int32_t upImage;
  std::int32_t downImage;
};

// Each rectangle is an origin followed by a size. The identifier less kDetectButton is the
// button's index in m_buttons.
constexpr ButtonLayout kButtons[] = {
    {CVstWrapperUI::kDetectButton, {{9, 25}, {333, 20}}, "Detect and wrap VST plug-ins...", 4008, 4006},
    {CVstWrapperUI::kAddPathButton, {{398, 61}, {19, 13}}, "+", 4004, 4002},
    {CVstWrapperUI::kRemovePathButton, {{419, 61}, {19, 13}}, "-", 4005, 4003},
    {CVstWrapperUI::kToolsButton, {{778, 25}, {91, 20}}, "Tools >", 4009, 4007},
    {CVstWrapperUI::kQuitButton, {{355, 489}, {139, 18}}, "Quit", 4011, 4010},
};

// The three areas are laid out to fit each other: the search paths end at 10 + 432 = 442, 5 pixels
// before the messages at 447; both end at 75 + 188 = 263, above the table at 283, which ends at
// 486, just above the Quit button at 489.
constexpr SRect kSearchPathListRect{{10, 75}, {432, 188}};
constexpr SRect kMessageListRect{{447, 75}, {432, 188}};
constexpr SRect kTableRect{{10, 283}, {869, 203}};

// The position plus one is the menu command, so the order here must agree with the cases in
// ShowToolsMenu.
constexpr const char* kToolsItems[] = {"Detect new VST plug-ins", "Re-detect and wrap selected VST plug-in",
                                       "Remove all wrappers"};

// A new image of the program's "TARGA" resource; an absent one stays empty.
VImage* LoadImage(std::int32_t id) {
  auto* image = new VImage();
  image->LoadTargaResource(id);
  return image;
}

}  // namespace

// Marks the window as busy for the length of a block. It counts rather than sets a flag, so a
// nested scope does not end the busy state early. The outermost one carries out a postponed close,
// which may destroy the window; it should be declared first in its block, so that it is the last
// local to go and nothing after it touches the controls.
class CVstWrapperUI::BusyScope {
 public:
  explicit BusyScope(CVstWrapperUI& window) : m_window(window) { ++m_window.m_busy; }
  ~BusyScope() {
    if (--m_window.m_busy == 0) m_window.CloseWhenIdle();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  CVstWrapperUI& m_window;
};

// The helper only stores the reference it gets here. Detection is initialized in the body, once
// all members exist.
CVstWrapperUI::CVstWrapperUI(const SRect& rect, const char* title, RunOptions& options)
    : VApplicationFrame(rect, title), m_detection(options, this), m_helper(new CVstWrapperTableHelper(*this)) {
  SetFrameFlag(1);
  m_detection.Initialize();
}

CVstWrapperUI::~CVstWrapperUI() {
  // The window goes first, so that no message reaches the controls or the helper below.
  Destroy();
  // The controls may be null when BuildContent never ran. The table goes before the helper, which
  // is its data source and delegate.
  if (m_table) m_table->Release();
  if (m_searchPathList) m_searchPathList->Release();
  if (m_messageList) m_messageList->Release();
  for (CtrlButton* button : m_buttons)
    if (button) button->Release();
  delete m_helper;
}

// Null for an identifier outside the button range.
CtrlButton* CVstWrapperUI::GetButton(std::int32_t id) const {
  if (id < kDetectButton || id > kQuitButton) return nullptr;
  return m_buttons[id - kDetectButton];
}

// Creates every control and fills the lists. Images and styles are reference counted: once an
// object has been handed to its user, the local reference is released, and the user's own keeps it
// alive. The window's references to the buttons, lists and table are kept until the destructor.
void CVstWrapperUI::BuildContent() {
  VCtrl::CtrlRoot* root = GetRootCtrl();
  VImage* background = LoadImage(kBackgroundImage);
  root->SetBackgroundImage(background);
  background->Release();

  for (const ButtonLayout& layout : kButtons) {
    VImage* up = LoadImage(layout.upImage);
    VImage* down = LoadImage(layout.downImage);
    auto* style = new CtrlButtonStyle(up, down, nullptr, nullptr, VCtrl::kButtonMomentary);
    up->Release();
    down->Release();
    auto* button = new CtrlButton(style);
    style->Release();
    button->SetText(layout.text);
    button->Create(layout.id, layout.rect, root, this);
    m_buttons[layout.id - kDetectButton] = button;
  }

  auto* sliderStyle = new CtrlSliderStyle(VColour(0, 0, 0, 255), VColour(90, 90, 90, 255), 32);
  sliderStyle->SetFillColour(VColour(225, 225, 225, 255));
  auto* listStyle = new CtrlListBoxStyle(sliderStyle, 0);
  m_searchPathList = new CtrlListBox(listStyle);
  m_searchPathList->SetSliderWidth(kSliderWidth);
  m_searchPathList->Create(0, kSearchPathListRect, root, this);
  m_messageList = new CtrlListBox(listStyle);
  m_messageList->SetSliderWidth(kSliderWidth);
  m_messageList->Create(0, kMessageListRect, root, this);
  // Released only now because both lists are made with this one style.
  listStyle->Release();

  auto* tableStyle = new CtrlTableViewStyle(240);
  tableStyle->SetSliderStyle(sliderStyle);
  tableStyle->SetColour(VCtrl::kTableEvenRows, VColour(240, 240, 255, 255));
  tableStyle->SetColour(VCtrl::kTableOddRows, VColour(220, 225, 255, 255));
  // The list style and the table style share this slider style, so its release has to wait until
  // the table style has it as well.
  sliderStyle->Release();
  m_table = new CtrlTableView(tableStyle);
  tableStyle->Release();
  m_table->SetSliderThickness(kSliderWidth);
  // The table gets its columns, then their editors and identifiers, then its data source, all
  // before it is created and a first row is selected.
  m_helper->AddColumns(m_table);
  m_helper->SetupColumns();
  m_table->SetDataSource(m_helper);
  m_table->SetDelegate(m_helper);
  m_table->Create(0, kTableRect, root, this);
  m_table->SelectRow(0);

  // The lists exist from here on; an AddMessage call before this method would have been dropped
  // without a trace.
  ListSearchPaths();
  AddMessage(std::string("Welcome to Rendaro Adapter ") + pelorin::kVersion + ".");
  AddMessage("Please quit any host applications before you attempt");
  AddMessage("to detect and / or wrap your VSTs!");
}

// Swallows a close while an operation runs and notes it instead, since the default handling could
// destroy the window under that operation. CloseWhenIdle takes it up at the end. All other
// messages go to the base class.
bool CVstWrapperUI::HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::WM_CLOSE && IsBusy()) {
    m_closeRequested = true;
    return true;
  }
  return VApplicationFrame::HandleMessage(message, wParam, lParam);
}

// Entry point for the buttons. Only activations with a source count; the lists and the table were
// created with identifier 0.
std::int32_t CVstWrapperUI::OnEvent(VCtrl::CtrlEvent* event) {
  if (!event || event->type != VCtrl::kEventActivated || !event->source) return 0;
  // Inside a running operation a second one would work on the same lists, and a quit
  // would destroy them: the quit waits for the operation's end, the rest is ignored.
  if (IsBusy()) {
    if (event->source->GetId() == kQuitButton) m_closeRequested = true;
    return 0;
  }
  switch (event->source->GetId()) {
    case kDetectButton:
      DetectAndWrap();
      break;
    case kAddPathButton:
      AddSearchPath();
      break;
    case kRemovePathButton:
      RemoveSearchPath();
      break;
    case kToolsButton:
      ShowToolsMenu();
      break;
    case kQuitButton:
      Quit();
      break;
    default:
      break;
  }
  return 0;
}

// Shows the menu at the pointer and waits for a choice. With TPM_RETURNCMD the call returns the
// chosen command itself instead of posting it, and 0 when the menu is dismissed; that is why the
// commands start at 1 and 0 falls to the default case.
void CVstWrapperUI::ShowToolsMenu() {
  win::HMENU menu = win::CreatePopupMenu();
  for (std::size_t i = 0; i < std::size(kToolsItems); ++i) win::AppendMenu(menu, win::MF_STRING, i + 1, kToolsItems[i]);
  win::POINT at{};
  win::GetCursorPos(&at);
  const int chosen = static_cast<int>(win::TrackPopupMenu(menu, win::TPM_RETURNCMD | win::TPM_NONOTIFY, at.x, at.y, 0,
                                                          win::GetForegroundWindow(), nullptr));
  win::DestroyMenu(menu);
  switch (chosen) {
    case kDetectNew:
      DetectPlugins(0);
      break;
    case kRedetectSelected:
      RedetectSelected();
      break;
    case kRemoveAll:
      RemoveAllWrappers();
      break;
    default:
      break;
  }
}

// Asks for a folder and appends it, then saves the list and shows it again. When the list already
// holds kMaxSearchPaths entries nothing is added and no message appears.
void CVstWrapperUI::AddSearchPath() {
  const VFoundation::VString chosen = VApplication::BrowseForFolder("Please choose a folder", GetMainWindow());
  const std::string path = chosen.CString();
  // A cancel gives the empty path; the file-system root is no plug-in folder.
  if (path.empty() || path == "/") return;
  if (!IsFolder(path)) {
    AlertBox("The folder " + path + " does not exist; it was not added to the search paths.");
    return;
  }
  if (static_cast<int>(SearchPaths().size()) >= PluginDetection::kMaxSearchPaths) return;
  SearchPaths().push_back(path);
  SaveSearchPaths();
  ListSearchPaths();
}

// The selected line serves directly as the index into the paths, which holds because
// ListSearchPaths writes them in the same order. With no line selected nothing is erased; the list
// is just saved and shown again.
void CVstWrapperUI::RemoveSearchPath() {
  if (!m_searchPathList) return;
  const std::int32_t line = m_searchPathList->GetSelectedIndex();
  if (line >= 0 && line < static_cast<std::int32_t>(SearchPaths().size()))
    SearchPaths().erase(SearchPaths().begin() + line);
  SaveSearchPaths();
  ListSearchPaths();
}

void CVstWrapperUI::SaveSearchPaths() { m_detection.SaveSearchPaths(); }

void CVstWrapperUI::DetectAndWrap() { DetectPlugins(1); }

// Both the main button (flag 1) and the "Detect new" menu item (flag 0) end here. The scope is
// opened before the run and closes after the redraw, so a postponed quit cannot destroy the table
// first.
void CVstWrapperUI::DetectPlugins(int wrapFlag) {
  BusyScope busy(*this);
  m_detection.DetectPlugins(wrapFlag);
  RedrawTable();
}

void CVstWrapperUI::AddMessage(const std::string& line) {
  if (!m_messageList) return;
  m_messageList->AddItem(line.c_str());
  m_messageList->Invalidate();
}

// Rebuilds the shown list from the stored paths, which keeps line numbers and path indexes equal.
void CVstWrapperUI::ListSearchPaths() {
  if (!m_searchPathList) return;
  m_searchPathList->RemoveAll();
  for (const std::string& path : SearchPaths()) m_searchPathList->AddItem(path.c_str());
  m_searchPathList->Invalidate();
}

// Shows progress after one plug-in: the newest record, the last in the list, is selected. An
// interactive run also handles waiting messages here, so the window repaints and can note a quit;
// the busy checks in OnEvent, HandleMessage and the table helper keep those messages from starting
// other work.
void CVstWrapperUI::CandidateDone(bool interactive) {
  if (!m_table) return;
  m_table->UpdateSlider(false);
  m_table->SelectRow(static_cast<std::int32_t>(Database().size()) - 1);
  m_table->Invalidate();
  if (interactive) PumpWaitingMessages();
}

// Handles what is already in the queue and returns when it is empty, without waiting for more.
void CVstWrapperUI::PumpWaitingMessages() {
  win::MSG msg{};
  // PM_REMOVE takes a WM_QUIT out of the queue as well, so it has to be posted again with its exit
  // code.
  while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
    if (msg.message == win::WM_QUIT) {
      // The program's loop ends on it, not this pump.
      win::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
}

void CVstWrapperUI::RedrawTable() {
  if (!m_table) return;
  m_table->UpdateSlider(false);
  m_table->Invalidate();
}

// Null for a row outside the list. The pointer goes stale when the database grows or shrinks, so
// it is fetched anew for each change and not kept.
CVstPluginInfo* CVstWrapperUI::RecordAt(std::int32_t row) {
  if (row < 0 || row >= static_cast<std::int32_t>(Database().size())) return nullptr;
  return &Database()[static_cast<std::size_t>(row)];
}

// Common end of every setter. The row must be valid, as the result of RecordAt is used unchecked;
// the setters test it first. Constructing the maker does the whole work of updating the wrapper
// files, so the object is not used afterwards.
void CVstWrapperUI::RecordChanged(std::int32_t row) {
  RedrawTable();
  const CVstPluginInfo& record = *RecordAt(row);
  CVstWrapperPluginMaker maker(record);
  record.Save();
}

// Turning wrapping off is allowed for any record; only turning it on needs a plug-in that loaded.
void CVstWrapperUI::SetDoWrapping(std::int32_t row, std::int32_t value) {
  CVstPluginInfo* record = RecordAt(row);
  if (!record) return;
  // A wrapper of a plug-in that did not load could only fail in the host.
  if (value && !record->isValidPlugin) {
    AddMessage(record->friendlyName + " did not load, so it cannot be wrapped;");
    AddMessage("re-detect it (Tools >) once it loads.");
    return;
  }
  record->doWrapping = value;
  RecordChanged(row);
}

void CVstWrapperUI::SetCanMono(std::int32_t row, std::int32_t value) {
  if (CVstPluginInfo* record = RecordAt(row)) {
    record->canMono = value;
    RecordChanged(row);
  }
}

void CVstWrapperUI::SetMidiFx(std::int32_t row, std::int32_t value) {
  if (CVstPluginInfo* record = RecordAt(row)) {
    record->isMidiFx = value;
    RecordChanged(row);
  }
}

void CVstWrapperUI::SetForceValidation(std::int32_t row, std::int32_t value) {
  if (CVstPluginInfo* record = RecordAt(row)) {
    record->forceValidation = value;
    RecordChanged(row);
  }
}

// 1 means instrument and 0 effect, as in the item order of the type box.
void CVstWrapperUI::SetCategory(std::int32_t row, std::int32_t value) {
  if (CVstPluginInfo* record = RecordAt(row)) {
    record->pluginCategory = value;
    RecordChanged(row);
  }
}

// Asks for at least two characters. A UTF-8 continuation byte has the form 10xxxxxx, so masking
// with 0xC0 gives 0x80 and it is skipped: "é" is two bytes (C3 A9) but one character and is
// refused, while "Zé" is three bytes and two characters and passes.
bool CVstWrapperUI::AcceptableName(const std::string& text) {
  // Characters, not bytes: UTF-8 continuation bytes do not count.
  std::size_t characters = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++characters;
  return characters >= 2;
}

// A name that is too short is dropped without a message; the record keeps its old one, and neither
// the wrapper nor the saved record is touched.
void CVstWrapperUI::SetFriendlyName(std::int32_t row, const std::string& text) {
  CVstPluginInfo* record = RecordAt(row);
  if (!record || !AcceptableName(text)) return;
  record->friendlyName = text;
  RecordChanged(row);
}

void CVstWrapperUI::SetVendorName(std::int32_t row, const std::string& text) {
  CVstPluginInfo* record = RecordAt(row);
  if (!record || !AcceptableName(text)) return;
  record->vendorName = text;
  RecordChanged(row);
}

// Probes one plug-in again and wraps it if it loads. All work is done on a copy, which replaces
// the record in the list only at the end, so the table shows the old state until the outcome is
// settled.
void CVstWrapperUI::RedetectSelected() {
  if (Database().empty() || !m_table) return;
  BusyScope busy(*this);
  // The table lets a row below the last record be selected: that means the last record.
  std::int32_t row = m_table->GetSelectedRow();
  const std::int32_t last = static_cast<std::int32_t>(Database().size()) - 1;
  // Brings the row into the list: with 10 records, row 14 becomes 9 and -1 becomes 0. The list is
  // known not to be empty here.
  if (row > last) row = last;
  if (row < 0) row = 0;
  if (!ProbeProgramPresent()) {
    AlertBox(MissingProbeMessage());
    return;
  }
  AddMessage("Re-detecting the selected plug-in:");
  CVstPluginInfo copy = Database()[static_cast<std::size_t>(row)];
  // Path and name are set aside because loading the findings can overwrite both in the copy; they
  // are needed below to check the findings and to restore the name.
  const std::string path = copy.pathOnDisk;
  const std::string selectedName = copy.originalName;
  AddMessage(copy.friendlyName);
  AddMessage("...");
  const bool noStream = !m_detection.Options().singleFile.empty();
  const int probeCode = RunProbe(path, kRedetectProbeTimeoutMs, noStream);
  AddMessage("...");
  // Asked for because something changed that the file does not show (a library it needs,
  // say): later runs take these findings, not the earlier ones.
  CVstPluginInfo found;
  found.Load(true);
  ProbeFindings::Remember(path, noStream, probeCode, found);
  copy.Load(true);
  // Findings for some other path are not this plug-in's.
  if (copy.pathOnDisk != path) copy.isValidPlugin = 0;
  // A plug-in without an identifier is treated as one that did not load.
  if (copy.uniqueIdentifier == 0) copy.isValidPlugin = 0;
  if (copy.isValidPlugin) {
    AddMessage("The plug-in was succesfully detected!");
    // Set before the maker runs below, which writes wrapper files only for a record that asks for
    // wrapping. Choosing this command therefore wraps a plug-in that was not wrapped before.
    copy.doWrapping = 1;
    if (copy.isSynth) copy.pluginCategory = 1;
    copy.originalName = selectedName;
  } else {
    AddMessage("The plug-in could not be loaded!");
    PluginDetection::MarkInvalid(copy, path);
    // The record stays the selected one: a name made from the file may be another
    // record's (two copies of one plug-in in two folders), which it must not overwrite.
    copy.originalName = selectedName;
    // Its wrapper could only fail in the host.
    CVstWrapperPluginMaker remover(copy);
  }
  if (copy.vendorName.size() < 2) copy.vendorName = "(unknown)";
  // Only for a plug-in that loaded; the failure branch has already run its own maker. It comes
  // after the vendor name is filled in, so the wrapper is made from the finished record.
  if (copy.isValidPlugin) CVstWrapperPluginMaker maker(copy);
  copy.Save();
  // The list may not have changed meanwhile: nothing else runs while this one does.
  Database()[static_cast<std::size_t>(row)] = copy;
  RedrawTable();
  AddMessage("Done.");
}

// Removes the wrapper of every record, and on a Yes the records too. The busy scope is opened
// before the question, because messages still reach the window while the box is up.
void CVstWrapperUI::RemoveAllWrappers() {
  BusyScope busy(*this);
  const bool reset = AskYesNo("Remove All Wrappers", "Reset the wrapper database?");
  // After a No the records stay, saying what is on disk: no wrapper, now and after a restart.
  for (CVstPluginInfo& record : Database()) {
    // Cleared first: the maker then deletes the wrapper files and writes no new ones.
    record.doWrapping = 0;
    CVstWrapperPluginMaker maker(record);
    if (reset)
      record.Remove();
    else
      record.Save();
  }
  // The list is emptied after the loop, since each record is needed to find its own wrapper files
  // and saved entry.
  if (reset) Database().clear();
  if (m_table) {
    m_table->UpdateSlider(true);
    m_table->SelectRow(0);
    m_table->Invalidate();
  }
}

// Destroys the window at once when idle; otherwise leaves the request for the end of the running
// operation.
void CVstWrapperUI::Quit() {
  if (IsBusy()) {
    m_closeRequested = true;
    return;
  }
  Destroy();
}

// Called when the last BusyScope ends, with the count already at zero, so Quit goes on to destroy
// the window instead of postponing again. The request is cleared first so that it is acted on
// once.
void CVstWrapperUI::CloseWhenIdle() {
  if (!m_closeRequested) return;
  m_closeRequested = false;
  Quit();
}
