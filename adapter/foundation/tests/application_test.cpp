/*
 * Checks library start-up, program paths, alerts, the folder chooser, fonts, cursors and pooled
 * texts against a headless window layer. That layer counts initialisations and live objects,
 * records the prompts and choosers shown, and can be given scripted answers. Much of the state
 * lasts for the whole process: the class records, the application name, the shared cursors and the
 * text pool. The tests therefore compare counts with a value taken at their start, and reset
 * histories or drain the pool before relying on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <vector>
#include <string>
#include <thread>

#include "FoundationLibrary.h"
#include "SPoint.h"
#include "VApplication.h"
#include "VClass.h"
#include "VColour.h"
#include "VCriticalSection.h"
#include "VFont.h"
#include "VMouseCursor.h"
#include "VString.h"
#include "VText.h"
#include "win/cursor.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/module.h"
#include "win/ole.h"
#include "win/prompt.h"
#include "win/testing/gdi.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"
#include "win/window.h"

using namespace VFoundation;

namespace {

// Texts already waiting in the pool would hide what a test releases: use them up first
// and give them back afterwards.
class DrainedTextPool {
 public:
  // CreateInstance takes from the pool while it holds something, so each call lowers the count
  // until the loop ends.
  DrainedTextPool() {
    while (VText::PooledCount() > 0) m_taken.push_back(VText::CreateInstance());
  }
  // Each text is held once, so releasing it puts it back into the pool.
  ~DrainedTextPool() {
    for (VText* text : m_taken) text->Release();
  }

 private:
  std::vector<VText*> m_taken;
};

}  // namespace

TEST(ApplicationTest, InitializeLibraryCountsEveryCallAndStartsOnce) {
  VFoundation::InitializeLibrary();
  // Another test in the same process may have started the library already, so the expected number
  // of OLE starts depends on this answer.
  const bool first = !VApplication::IsLibraryInitialized();
  const std::int32_t calls = VApplication::InitializeLibraryCallCount();
  const long ole = win::headless::OleInitCount();

  EXPECT_TRUE(VApplication::InitializeLibrary());
  EXPECT_TRUE(VApplication::IsLibraryInitialized());
  EXPECT_EQ(win::headless::OleInitCount() - ole, first ? 1 : 0);
  // Start-up has to leave these classes findable by name and able to create instances, which is
  // what loading objects by class name depends on.
  for (const char* name : {"VText", "VFont", "VMouseCursor"}) {
    VClass* record = VClass::FindClass(name);
    ASSERT_NE(record, nullptr) << name;
    EXPECT_EQ(record->GetParent(), VObject::StaticClass()) << name;
    EXPECT_NE(record->GetFactory(), nullptr) << name;
  }
  EXPECT_NE(VText::PoolLock(), nullptr);

  // The second call still raises the call count, hence calls + 2, but must neither start OLE again
  // nor register a class twice.
  const std::int32_t registered = VClass::RegisteredCount();
  EXPECT_TRUE(VApplication::InitializeLibrary());
  EXPECT_EQ(VApplication::InitializeLibraryCallCount(), calls + 2);
  EXPECT_EQ(win::headless::OleInitCount() - ole, first ? 1 : 0);
  EXPECT_EQ(VClass::RegisteredCount(), registered);
}

// The only test that names the application: the paths are empty until it does. (Only a
// repeated run in one process finds them named already.)
TEST(ApplicationTest, ModulePathIsTheRunningProgramOnceTheNameIsSet) {
  // Static, so that it outlasts a repeated run in one process, where the paths are already filled
  // and the first checks would fail.
  static bool s_named = false;
  if (!s_named) {
    EXPECT_STREQ(VApplication::GetModulePath()->CString(), "");
    EXPECT_STREQ(VApplication::GetExecutableName()->CString(), "");
    // Compares pointers: before the naming, the path is the shared empty string itself and not
    // merely an empty one.
    EXPECT_EQ(VApplication::GetModulePath(), VString::EmptyString());
    s_named = true;
  }

  VApplication::SetApplicationName("Tolvane.exe", "Brantis");
  // On Linux this link leads to the running program. The expected path and name come from it, not
  // from the name passed to SetApplicationName.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(VApplication::GetModulePath()->CString(), program.string());
  EXPECT_EQ(VApplication::GetExecutableName()->CString(), program.filename().string());

  // A second naming keeps the same strings.
  VString* path = VApplication::GetModulePath();
  VApplication::SetApplicationName("Sondrel.exe", "Brantis");
  // The same pointer as well as the same text: code that kept the string from the first naming can
  // go on using it.
  EXPECT_EQ(VApplication::GetModulePath(), path);
  EXPECT_EQ(path->CString(), program.string());
}

TEST(ApplicationTest, InstanceHandleIsKept) {
  win::HINSTANCE program = win::GetModuleHandle(nullptr);
  VApplication::SetInstanceHandle(program);
  EXPECT_EQ(VApplication::GetInstanceHandle(), program);
  // Null is stored like any other handle, which also clears the handle for the tests that follow.
  VApplication::SetInstanceHandle(nullptr);
  EXPECT_EQ(VApplication::GetInstanceHandle(), nullptr);
}

TEST(ApplicationTest, AlertIsOwnedByTheMainWindowOnceThereIsOne) {
  win::prompts::Reset();
  // Without a main window the alert must still appear, only with no owner.
  VApplication::SetMainWindow(nullptr);
  // An alert also goes to the error stream; capturing it lets the test check the text and keeps
  // the test output quiet.
  testing::internal::CaptureStderr();
  VApplication::Alert("Failed to open %s (%i)", "main window", 3);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Alert: Failed to open main window (3)"), std::string::npos);

  // EDIT is a class the window system provides, so the test needs no window class of its own.
  win::HWND window =
      win::CreateWindowEx(0, "EDIT", "", win::WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  VApplication::SetMainWindow(window);
  EXPECT_EQ(VApplication::GetMainWindow(), window);
  // Far longer than an alert can show: of the 3000 characters the first 1023 are expected, and the
  // rest is cut off without harm.
  const std::string huge(3000, 'x');
  testing::internal::CaptureStderr();
  VApplication::Alert("%s", huge.c_str());
  testing::internal::GetCapturedStderr();
  // Unset before the window is destroyed, so no later alert is given a dead owner.
  VApplication::SetMainWindow(nullptr);
  win::DestroyWindow(window);

  auto shown = win::prompts::History();
  // Asserted first because the lines below index both entries.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].owner, nullptr);
  EXPECT_EQ(shown[0].caption, "Alert");
  EXPECT_EQ(shown[0].text, "Failed to open main window (3)");
  EXPECT_EQ(shown[0].type, win::MB_OK);
  EXPECT_EQ(shown[1].owner, window);
  EXPECT_EQ(shown[1].text, huge.substr(0, 1023));
  win::prompts::Reset();
}

TEST(ApplicationTest, FolderChooserGivesThePathOrEmptyOnCancel) {
  win::headless::ResetChoosers();
  const long com = win::headless::ComInitCount();
  // 403 characters in all, well beyond the usual 260 of a Windows path, so a chooser working with
  // a fixed buffer of that size would cut it. The closing slash has to survive too.
  const std::string longPath = "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
  // Three answers for four calls: the empty one plays a cancelled dialog, and the fourth call
  // finds no answer left. Both must give an empty string.
  win::headless::ScriptChooserAnswers({"/srv/plug-ins", "", longPath});
  // Never used as a real window; it only has to turn up unchanged in the history.
  win::HWND owner = reinterpret_cast<win::HWND>(0x1234);

  testing::internal::CaptureStderr();
  VString chosen = VApplication::BrowseForFolder("Please choose a folder", owner);
  VString cancelled = VApplication::BrowseForFolder("Please choose a folder", nullptr);
  VString whole = VApplication::BrowseForFolder("Please choose a folder", nullptr);
  VString unscripted = VApplication::BrowseForFolder(nullptr, nullptr);
  testing::internal::GetCapturedStderr();

  EXPECT_STREQ(chosen.CString(), "/srv/plug-ins");
  EXPECT_STREQ(cancelled.CString(), "");
  EXPECT_EQ(whole.CString(), longPath);
  EXPECT_STREQ(unscripted.CString(), "");
  // COM is initialised on the first use in the process, never again.
  EXPECT_LE(win::headless::ComInitCount() - com, 1);

  auto shown = win::headless::ChooserHistory();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].kind, win::headless::ChooserKind::Folder);
  EXPECT_EQ(shown[0].owner, owner);
  EXPECT_EQ(shown[0].title, "Please choose a folder");
  win::headless::ResetChoosers();
}

TEST(ApplicationTest, DefaultFontIsFourteenHighFiveWideSwissNormal) {
  // Taken before the first font is made, so fonts held elsewhere in the process do not disturb the
  // counts.
  const long live = win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Font).live;
  {
    auto* font = new VFont();
    // Constructing a font makes no system font yet; Create does that.
    EXPECT_EQ(font->GetHandle(), nullptr);
    EXPECT_EQ(font->GetKind(), 13);
    // A width of -1 asks for one derived from the height, here 5 for a height of 14.
    ASSERT_TRUE(font->Create(14, -1));
    win::LOGFONT lf{};
    ASSERT_EQ(win::GetObject(font->GetHandle(), sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, 14);
    EXPECT_EQ(lf.lfWidth, 5);
    EXPECT_EQ(lf.lfWeight, win::FW_NORMAL);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfCharSet, win::ANSI_CHARSET);
    EXPECT_EQ(lf.lfOutPrecision, win::OUT_STRING_PRECIS);
    EXPECT_EQ(lf.lfClipPrecision, 1);  // character clipping
    EXPECT_EQ(lf.lfQuality, 2);        // proof quality
    EXPECT_EQ(lf.lfPitchAndFamily, win::FF_SWISS | win::DEFAULT_PITCH);
    EXPECT_STREQ(lf.lfFaceName, "");

    // A second Create replaces the font and frees the first.
    ASSERT_TRUE(font->Create(20, 9));
    ASSERT_EQ(win::GetObject(font->GetHandle(), sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_EQ(lf.lfWidth, 9);
    // Two fonts were created but only one more is live, so the second Create freed the first.
    EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Font).live, live + 1);
    font->Release();
  }
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Font).live, live);
}

TEST(ApplicationTest, DefaultWidthTable) {
  struct Case {
    std::int32_t height;
    std::int32_t width;
  } cases[] = {{14, 5}, {13, 4}, {28, 10}, {0, 0}, {1, 0}, {-14, -5}, {2000000000, 714285714}};
  for (const Case& c : cases) {
    VFont font;
    ASSERT_TRUE(font.Create(c.height, -1)) << c.height;
    win::LOGFONT lf{};
    win::GetObject(font.GetHandle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfWidth, c.width) << c.height;
  }
}

// Types 7 and 8 are valid and have a shared cursor object, but it carries no system handle. Types
// outside 0 to 8 give null.
TEST(ApplicationTest, SharedCursorsAreMadeOncePerType) {
  struct Case {
    std::int32_t type;
    const char* system;
  } cases[] = {{0, win::IDC_ARROW},    {1, win::IDC_WAIT},   {2, win::IDC_HAND},
               {3, win::IDC_SIZENS},   {4, win::IDC_SIZEWE}, {5, win::IDC_IBEAM},
               {6, win::IDC_SIZENWSE}, {7, nullptr},         {8, nullptr}};
  for (const Case& c : cases) {
    VMouseCursor* first = VMouseCursor::CursorOfType(c.type);
    ASSERT_NE(first, nullptr) << c.type;
    // The same pointer has to come back, since callers share one cursor per type.
    EXPECT_EQ(VMouseCursor::CursorOfType(c.type), first) << c.type;
    // LoadCursor without a module gives the system's shared cursor, so equal handles mean the same
    // cursor.
    EXPECT_EQ(first->GetHandle(), c.system ? win::LoadCursor(nullptr, c.system) : nullptr) << c.type;
  }
  EXPECT_NE(VMouseCursor::CursorOfType(0), VMouseCursor::CursorOfType(1));
  for (std::int32_t type : {-1, 9, 1000}) EXPECT_EQ(VMouseCursor::CursorOfType(type), nullptr) << type;
}

TEST(ApplicationTest, SetCurrentMakesTheCursorCurrent) {
  // A null cursor is refused, unlike a cursor object without a handle, which is accepted further
  // down.
  EXPECT_FALSE(VMouseCursor::SetCurrent(nullptr));
  ASSERT_TRUE(VMouseCursor::SetCurrent(VMouseCursor::CursorOfType(VMouseCursor::kSizeWestEast)));
  // The system's number for the west-east sizing cursor; the arrow below is 32512.
  EXPECT_EQ(win::headless::CurrentCursorId(), 32644u);
  ASSERT_TRUE(VMouseCursor::SetCurrent(VMouseCursor::CursorOfType(VMouseCursor::kArrow)));
  EXPECT_EQ(win::headless::CurrentCursorId(), 32512u);
  // A handle-less cursor leaves none current: the program sets its own.
  ASSERT_TRUE(VMouseCursor::SetCurrent(VMouseCursor::CursorOfType(7)));
  EXPECT_EQ(win::GetCursor(), nullptr);
}

TEST(ApplicationTest, PositionIsThePointerOnScreen) {
  ASSERT_TRUE(win::SetCursorPos(321, 123));
  // Starts with values the pointer does not have, so a coordinate left unwritten shows up.
  SPoint point{-5, -5};
  SPoint& answered = VMouseCursor::GetPosition(point);
  // The result is the caller's own point and not a temporary, so calls can be chained on it.
  EXPECT_EQ(&answered, &point);
  EXPECT_EQ(point.x, 321);
  EXPECT_EQ(point.y, 123);
}

TEST(ApplicationTest, ReleasedTextComesBackFromThePoolAsLeft) {
  VText::StaticClass();
  // With the pool empty, the counts of 0 and 1 below are exact and the next text created must be
  // the one just released.
  DrainedTextPool drained;
  VClass* record = VText::StaticClass();

  VText* text = VText::CreateInstance();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetString(), nullptr);
  EXPECT_STREQ(text->GetText(), "");
  EXPECT_EQ(text->GetColour().GetRed(), 0);
  EXPECT_EQ(text->GetColour().GetAlpha(), 255);
  EXPECT_EQ(text->GetAttachedObject(), nullptr);

  VColour red(255, 0, 0, 255, "warning");
  text->SetColour(red);
  text->SetText("Gain");
  auto* attached = new VColour();
  text->SetAttachedObject(attached);
  // One reference belongs to the test and one to the text. After the test gives up its own, the
  // text alone keeps the object alive.
  EXPECT_EQ(attached->RetainCount(), 2);
  attached->Release();

  const std::int32_t live = record->GetLiveCount();
  // A pooled text keeps one reference and is not destroyed, so Release answers 1 and the live
  // count of the class stays the same.
  EXPECT_EQ(text->Release(), 1);
  EXPECT_EQ(VText::PooledCount(), 1);
  EXPECT_EQ(record->GetLiveCount(), live);

  VText* again = VText::CreateInstance();
  EXPECT_EQ(again, text);
  EXPECT_EQ(again->RetainCount(), 1);
  EXPECT_EQ(VText::PooledCount(), 0);
  // Nothing is reset on the way through the pool: string, colour and attached object are those of
  // the last user. Whoever takes a text has to set each property it relies on.
  EXPECT_STREQ(again->GetText(), "Gain");
  EXPECT_EQ(again->GetColour().GetRed(), 255);
  EXPECT_STREQ(again->GetColour().GetName(), "warning");
  EXPECT_EQ(again->GetAttachedObject(), attached);

  // A text with another reference is not pooled.
  again->Retain();
  // Here the 1 means that another holder remains, while above it meant that the text went into the
  // pool. The pool count tells the two apart.
  EXPECT_EQ(again->Release(), 1);
  EXPECT_EQ(VText::PooledCount(), 0);
  again->Release();
  EXPECT_EQ(VText::PooledCount(), 1);

  // The factory of the record is the pooled one.
  VObject* made = record->CreateInstance();
  EXPECT_EQ(made, text);
  made->Release();
}

TEST(ApplicationTest, SetStringCopiesTheText) {
  VText* text = VText::CreateInstance();
  VString source("Level");
  text->SetString(source);
  source.SetString("changed");
  EXPECT_STREQ(text->GetText(), "Level");
  VString* owned = text->GetString();
  // Passing a text its own string must not lose the content, as clearing before copying would.
  text->SetString(*owned);  // its own string
  EXPECT_STREQ(text->GetText(), "Level");
  text->SetText(nullptr);
  EXPECT_STREQ(text->GetText(), "");
  // Null empties the string but keeps the string object, so a pointer obtained earlier stays
  // valid.
  EXPECT_EQ(text->GetString(), owned);
  text->Release();
}

// Release must not wait for the pool: when another thread holds its lock, the text is destroyed
// instead of pooled.
TEST(ApplicationTest, TextReleasedWhileThePoolIsBusyIsDestroyed) {
  VText::StaticClass();
  DrainedTextPool drained;
  VClass* record = VText::StaticClass();
  VText* text = VText::CreateInstance();
  const std::int32_t live = record->GetLiveCount();

  // The two latches fix the order: held says that the lock is taken, and released keeps it taken
  // until Release has returned.
  std::latch held(1);
  std::latch released(1);
  // The lock is held on a second thread, because a critical section lets the thread that owns it
  // enter again.
  std::thread holder([&] {
    VText::PoolLock()->Lock();
    held.count_down();
    released.wait();
    VText::PoolLock()->Unlock();
  });
  held.wait();
  // Zero means the text is gone. If Release waited for the lock, the test would hang here, since
  // the holder lets go only after the next line.
  EXPECT_EQ(text->Release(), 0);
  released.count_down();
  holder.join();

  // One fewer live text and an empty pool together show that it was destroyed and not kept
  // somewhere.
  EXPECT_EQ(record->GetLiveCount(), live - 1);
  EXPECT_EQ(VText::PooledCount(), 0);
}
