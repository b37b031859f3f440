// The editor in a real Linux host: the host hands over an X window of its own and only
// ever calls effEditIdle. Under Xvfb (scripts/test names it in PELORIN_TEST_DISPLAY);
// without a display those tests skip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "VstHost.h"
#include "X11EditorWindow.h"
#include "test_support.h"
#include "win/driver.h"
#include "win/testing/headless.h"
#include "win/testing/input.h"
#include "win/testing/x11.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "x11_person.h"

namespace {

using namespace vsthost;

// Only a safety net: on a busy machine the X server may take seconds.
constexpr auto kDeadline = std::chrono::seconds(60);

// A plug-in whose editor a click changes: where its control lies in the editor, and the
// parameter and value the click leads to.
struct EditorCase {
  const char* plugin;
  int x, y;
  VstInt32 parameter;
  float before, after;
  // A streaming plug-in's switch shows its state only with a unit chosen.
  bool chooseUnit = false;
};

// A streaming plug-in's program that streams to a unit by its manual address: the
// big-endian version word, then the little-endian record. Nothing answers there; the
// editor shows the unit as chosen all the same.
std::vector<unsigned char> ManualUnitProgram() {
  std::vector<unsigned char> bytes(120, 0);
  const unsigned char version[] = {0x00, 0x01, 0x00, 0x01};
  std::copy(std::begin(version), std::end(version), bytes.begin());
  const unsigned char address[] = {40, 96, 0, 127};  // 127.0.96.40
  std::copy(std::begin(address), std::end(address), bytes.begin() + 92);
  // Address valid, unit index -1 (the manual address), routing 0, target 1, audio on,
  // no automatic choice, no patches.
  const unsigned char fields[] = {0, 1, 0xFF, 0, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(fields), std::end(fields), bytes.begin() + 96);
  std::copy(std::begin(address), std::end(address), bytes.begin() + 112);
  bytes[116] = 1;  // manual address valid
  return bytes;
}

void PrintTo(const EditorCase& row, std::ostream* out) { *out << row.plugin; }

// The test plug-in's on/off button lies at (70, 50)-(130, 70) and switches "Mute".
const EditorCase kEditors[] = {
    {"vst_gui_editor.so", 100, 60, 1, 0.0f, 1.0f},
    // The streaming plug-ins' audio switch turns their "Audio" parameter off.
    {"QuorvinFX.so", 477, 489, 2, 1.0f, 0.0f, true},
    {"QuorvinInstrument.so", 477, 489, 2, 1.0f, 0.0f, true},
};

// The host's error handler, in place before the plug-in first talks to X as in a host
// that sets it up at start: it must hear of its own errors only, never of the editor's.
std::atomic<int> g_hostErrors{0};

int CountHostError(::Display*, XErrorEvent*) {
  ++g_hostErrors;
  return 0;
}

// A text field of a plug-in's editor (where it lies), what a person types into it, and
// the parameter and value that leads to.
struct TypingCase {
  const char* plugin;
  int x, y;
  std::vector<KeySym> keys;
  VstInt32 parameter;
  float before, after;
};

void PrintTo(const TypingCase& row, std::ostream* out) { *out << row.plugin; }

// The test plug-in's field lies at (40, 85)-(160, 105) and takes "Gain" as a number.
const TypingCase kTypings[] = {
    {"vst_gui_editor.so", 100, 95, {XK_0, XK_period, XK_2, XK_5, XK_Return}, 0, 1.0f, 0.25f},
};

// The plug-in file name without its extension and underscores, as a test name.
std::string CaseName(const std::string& plugin) {
  std::string out;
  for (char c : plugin.substr(0, plugin.find('.')))
    if (c != '_') out += c;
  return out;
}

class XDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("PELORIN_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
    // The turn lasts as long as the process: taken once, however many tests it runs.
    static std::string why;
    static const bool turn = testsupport::TakeDisplayTurn(display, &why);
    ASSERT_TRUE(turn) << why;
    // The environment of a desktop session: the layer finds the display as the host did.
    setenv("DISPLAY", display, 1);
    unsetenv("PELORIN_X11_DISPLAY");
    unsetenv("PELORIN_WINDOW_DRIVER");
    name_ = display;
    person_ = XOpenDisplay(display);
    ASSERT_NE(person_, nullptr);
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(CountHostError); });
  }
  void TearDown() override {
    if (person_) XCloseDisplay(person_);
  }

  // Loads and opens the editor in a host window at (100, 100).
  void OpenEditor(VstHost& host, X11EditorWindow& window, const EditorCase& row) {
    ASSERT_TRUE(host.load(testsupport::BinDir() + "/" + row.plugin)) << host.error();
    host.open();
    if (row.chooseUnit) {
      ASSERT_EQ(host.setChunk(ManualUnitProgram(), true), 120);
    }
    ASSERT_TRUE(window.connected()) << window.error();
    ASSERT_TRUE(window.open(100, 100)) << window.error();
  }

  // Frames until the host's window shows what the layer composed for it.
  bool Shown(X11EditorWindow& window) {
    return window.runUntil(
        [&] {
          win::HWND inside = win::testing::ForeignParentWindow(window.window());
          if (!inside) return false;
          win::headless::Picture model = win::headless::Snapshot(inside);
          return model.width == window.width() && model.height == window.height() && window.capture() == model.pixels;
        },
        kDeadline);
  }

  // A person's click at a screen point from another connection: pressed until the code
  // has seen the button down, then let go.
  void Click(int x, int y) { testsupport::PersonClick(person_, x, y, kDeadline); }

  // Keys as a person types them, to whichever window has the keyboard focus.
  void Type(const std::vector<KeySym>& keys) {
    for (KeySym key : keys) {
      const KeyCode code = XKeysymToKeycode(person_, key);
      XTestFakeKeyEvent(person_, code, True, CurrentTime);
      XTestFakeKeyEvent(person_, code, False, CurrentTime);
    }
    XFlush(person_);
  }

  // The window with the keyboard focus as the X server has it.
  ::Window FocusNow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(person_, &focus, &revert);
    return focus;
  }

  // Whether `window` lies inside `host` (a focus of None or PointerRoot does not).
  bool Inside(::Window window, ::Window host) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    while (window != None && window != PointerRoot && window != host) {
      if (!XQueryTree(person_, window, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      if (parent == root) return false;
      window = parent;
    }
    return window == host;
  }

  std::string name_;
  ::Display* person_ = nullptr;
};

class OutsideHostX11 : public XDisplayTest, public ::testing::WithParamInterface<EditorCase> {};
class OutsideHostX11Keys : public XDisplayTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(OutsideHostX11, TheEditorOpensInTheHostsWindowAndTakesAClick) {
  const EditorCase& row = GetParam();
  VstHost host;
  X11EditorWindow window(host, name_.c_str());
  OpenEditor(host, window, row);
  if (HasFatalFailure()) return;
  // The size the editor reports is the window's, and the editor fills it.
  ERect rect = host.editorRect();
  EXPECT_EQ(window.width(), rect.right - rect.left);
  EXPECT_EQ(window.height(), rect.bottom - rect.top);
  ASSERT_TRUE(window.runFrames(5, kDeadline));
  ASSERT_TRUE(Shown(window));
  const std::vector<std::uint32_t> beforeClick = window.capture();
  EXPECT_EQ(host.effect()->getParameter(host.effect(), row.parameter), row.before);

  // The person's hand runs beside the host: a control may hold the host's thread in
  // its loop until the button comes up.
  std::thread person([&] { Click(window.screenX() + row.x, window.screenY() + row.y); });
  const bool changed = window.runUntil(
      [&] { return host.effect()->getParameter(host.effect(), row.parameter) == row.after; }, kDeadline);
  person.join();
  ASSERT_TRUE(changed);
  bool automated = false;
  for (const HostCall& call : host.callsOf(audioMasterAutomate))
    automated = automated || (call.index == row.parameter && call.opt == row.after);
  EXPECT_TRUE(automated);

  // The new state shows, and a picture of it stays beside the test programs.
  ASSERT_TRUE(window.runUntil([&] { return window.capture() != beforeClick; }, kDeadline));
  ASSERT_TRUE(Shown(window));
  const std::string name = std::string(row.plugin).substr(0, std::string(row.plugin).find('.'));
  EXPECT_TRUE(window.savePng(testsupport::BinDir() + "/outside_host_" + name + ".png"));

  // Closed, nothing of the editor is left in the host's window or in the layer.
  window.closeEditor();
  EXPECT_TRUE(window.runUntil([&] { return window.childWindows() == 0; }, kDeadline));
  EXPECT_EQ(win::testing::ForeignParentWindow(window.window()), nullptr);
  EXPECT_EQ(g_hostErrors.load(), 0);
}

// A window the plug-in is handed that is no window (any more): the editor stays closed.
TEST_P(OutsideHostX11, AWindowThatIsGoneIsRefused) {
  const EditorCase& row = GetParam();
  VstHost host;
  ASSERT_TRUE(host.load(testsupport::BinDir() + "/" + row.plugin)) << host.error();
  host.open();
  const long windowsBefore = win::headless::LiveWindows();
  const ::Window gone = XCreateSimpleWindow(person_, DefaultRootWindow(person_), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(person_, gone);
  XSync(person_, False);
  EXPECT_FALSE(host.openEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(gone))));
  host.idleEditor();
  EXPECT_EQ(win::headless::LiveWindows(), windowsBefore);
  EXPECT_EQ(g_hostErrors.load(), 0);
}

// Hosts may destroy their window before they close the editor, with idle calls between
// or none. Nothing crashes, the host's error handler hears nothing of it, the layer
// keeps nothing, and the editor opens again in a new window.
TEST_P(OutsideHostX11, TheHostDestroysItsWindowBeforeClosingTheEditor) {
  const EditorCase& row = GetParam();
  for (bool idleBetween : {true, false}) {
    SCOPED_TRACE(idleBetween ? "idle calls before the close" : "closed at once");
    VstHost host;
    X11EditorWindow window(host, name_.c_str());
    OpenEditor(host, window, row);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Shown(window));
    const unsigned long gone = window.window();
    window.destroyWindow();
    if (idleBetween) {
      EXPECT_TRUE(window.runUntil([&] { return win::testing::ForeignParentWindow(gone) == nullptr; }, kDeadline));
    }
    window.closeEditor();
    EXPECT_EQ(win::testing::ForeignParentWindow(gone), nullptr);

    // Whatever the layer's connection still had to hear of the old window, it hears
    // while the new one is shown.
    X11EditorWindow again(host, name_.c_str());
    ASSERT_TRUE(again.open(120, 120)) << again.error();
    EXPECT_TRUE(Shown(again));
    again.closeEditor();
    EXPECT_TRUE(again.runUntil([&] { return again.childWindows() == 0; }, kDeadline));
    EXPECT_EQ(g_hostErrors.load(), 0);
  }
}

// The layer handles the errors of its own connection only: the host's error handler
// still hears of its own.
TEST_P(OutsideHostX11, TheHostsErrorHandlerStillHearsItsOwnErrors) {
  const EditorCase& row = GetParam();
  VstHost host;
  X11EditorWindow window(host, name_.c_str());
  OpenEditor(host, window, row);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Shown(window));
  const int before = g_hostErrors.load();
  const ::Window gone = XCreateSimpleWindow(person_, DefaultRootWindow(person_), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(person_, gone);
  XMapWindow(person_, gone);
  XSync(person_, False);
  EXPECT_EQ(g_hostErrors.load(), before + 1);
}

// The command-line host in that mode, for a person to try a plug-in's editor.
TEST_P(OutsideHostX11, TheHostProgramOpensTheEditorInItsOwnWindow) {
  const std::string command = testsupport::BinDir() + "/pelorin-vst-host " + testsupport::BinDir() + "/" +
                              GetParam().plugin + " --x11-editor 0 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("editor open in X window"), std::string::npos) << output;
  EXPECT_NE(output.find("editor time is up"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Editors, OutsideHostX11, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<EditorCase>& info) { return CaseName(info.param.plugin); });

// The editor's part of a picture of a window `width` pixels wide: its top-left
// `rect`-sized corner.
std::vector<std::uint32_t> EditorPart(const std::vector<std::uint32_t>& pixels, int width, const ERect& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  std::vector<std::uint32_t> part;
  if (width < w || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(h)) return part;
  for (int row = 0; row < h; ++row) {
    const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(row) * width;
    part.insert(part.end(), start, start + w);
  }
  return part;
}

// The same editor as a host like the ones people use runs it (a thread of its own, a
// window shown only after effEditOpen, a toolbar frame that follows the plug-in's window
// a few pixels larger, no Expose of its own) looks as it does in the plain host: at once,
// after a click, and still after a long idle, at its own size, sending nothing while
// nothing changes.
class ToolbarHostX11 : public XDisplayTest, public ::testing::WithParamInterface<EditorCase> {
 protected:
  // What the plain host shows of the editor before and after the click.
  void PlainPictures(const EditorCase& row, std::vector<std::uint32_t>* before, std::vector<std::uint32_t>* after) {
    VstHost host;
    X11EditorWindow window(host, name_.c_str());
    OpenEditor(host, window, row);
    if (HasFatalFailure()) return;
    // The screen matches the model before the editor has drawn at all: a few idles
    // first, so that the picture is the editor's.
    ASSERT_TRUE(window.runFrames(5, kDeadline));
    ASSERT_TRUE(Shown(window));
    *before = window.capture();
    std::thread person([&] { Click(window.screenX() + row.x, window.screenY() + row.y); });
    const bool changed = window.runUntil(
        [&] { return host.effect()->getParameter(host.effect(), row.parameter) == row.after; }, kDeadline);
    person.join();
    ASSERT_TRUE(changed);
    // The new picture, once the editor has drawn it.
    ASSERT_TRUE(window.runUntil([&] { return window.capture() != *before; }, kDeadline))
        << "the click changes nothing the plain host shows";
    ASSERT_TRUE(Shown(window));
    *after = window.capture();
  }
};

TEST_P(ToolbarHostX11, TheEditorDrawsKeepsItsSizeAndShowsEveryChange) {
  const EditorCase& row = GetParam();
  std::vector<std::uint32_t> before, after;
  PlainPictures(row, &before, &after);
  if (HasFatalFailure()) return;

  VstHost host;
  ASSERT_TRUE(host.load(testsupport::BinDir() + "/" + row.plugin)) << host.error();
  host.open();
  if (row.chooseUnit) {
    ASSERT_EQ(host.setChunk(ManualUnitProgram(), true), 120);
  }
  X11EditorWindow window(host, name_.c_str(), HostManners::Toolbar());
  ASSERT_TRUE(window.connected()) << window.error();
  ASSERT_TRUE(window.open(100, 100)) << window.error();
  const ERect rect = host.editorRect();
  const int editorWidth = rect.right - rect.left, editorHeight = rect.bottom - rect.top;
  const auto shows = [&](const std::vector<std::uint32_t>& picture) {
    return EditorPart(window.capture(), window.windowSize().width, rect) == picture;
  };
  // Drawn without an Expose from the host.
  EXPECT_TRUE(window.runUntil([&] { return shows(before); }, kDeadline)) << "the editor never showed";
  const X11EditorWindow::Size editor{editorWidth, editorHeight};
  const X11EditorWindow::Size hosting{editorWidth, editorHeight + HostManners::Toolbar().slack};
  EXPECT_EQ(window.editorSize(), editor);
  EXPECT_EQ(window.windowSize(), hosting);

  // A quick click, as a person makes it: the host's idle sees press and release at once.
  XTestFakeMotionEvent(person_, -1, window.screenX() + row.x, window.screenY() + row.y, CurrentTime);
  XTestFakeButtonEvent(person_, 1, True, CurrentTime);
  XTestFakeButtonEvent(person_, 1, False, CurrentTime);
  XFlush(person_);
  ASSERT_TRUE(window.runUntil([&] { return host.effect()->getParameter(host.effect(), row.parameter) == row.after; },
                              kDeadline));
  EXPECT_TRUE(window.runUntil([&] { return shows(after); }, kDeadline)) << "the click never showed";

  // A long idle with nothing happening (20 s at the host's pace): nothing moves, grows or
  // is sent.
  const int follows = window.follows();
  const std::uint64_t sent = win::testing::X11PixelsPut();
  ASSERT_TRUE(window.runFrames(480, std::chrono::minutes(2)));
  EXPECT_EQ(win::testing::X11PixelsPut(), sent);
  EXPECT_EQ(window.follows(), follows);
  EXPECT_EQ(window.editorSize(), editor);
  EXPECT_EQ(window.windowSize(), hosting);
  EXPECT_TRUE(shows(after));
  EXPECT_TRUE(window.savePng(testsupport::BinDir() + "/toolbar_host_" + CaseName(row.plugin) + ".png"));

  window.closeEditor();
  EXPECT_TRUE(window.runUntil([&] { return window.childWindows() == 0; }, kDeadline));
  EXPECT_EQ(g_hostErrors.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editors, ToolbarHostX11, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<EditorCase>& info) { return CaseName(info.param.plugin); });

// Keys reach a text field of the editor while the host only idles it; the host has its
// keyboard focus back once the field closes.
TEST_P(OutsideHostX11Keys, TypedTextReachesTheEditorAndTheHostGetsItsFocusBack) {
  const TypingCase& row = GetParam();
  VstHost host;
  X11EditorWindow window(host, name_.c_str());
  ASSERT_TRUE(host.load(testsupport::BinDir() + "/" + row.plugin)) << host.error();
  host.open();
  ASSERT_TRUE(window.open(100, 100)) << window.error();
  ASSERT_TRUE(Shown(window));
  EXPECT_EQ(host.effect()->getParameter(host.effect(), row.parameter), row.before);
  const ::Window focusBefore = FocusNow();

  std::thread person([&] {
    Click(window.screenX() + row.x, window.screenY() + row.y);
    // The field is open once the editor holds the keyboard focus.
    testsupport::WaitUntil([&] { return Inside(FocusNow(), window.window()); }, kDeadline,
                           std::chrono::milliseconds(2));
    Type(row.keys);
  });
  const bool changed = window.runUntil(
      [&] { return host.effect()->getParameter(host.effect(), row.parameter) == row.after; }, kDeadline);
  person.join();
  EXPECT_TRUE(changed);
  EXPECT_TRUE(window.runUntil([&] { return FocusNow() == focusBefore; }, kDeadline));
  window.closeEditor();
  EXPECT_EQ(g_hostErrors.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editors, OutsideHostX11Keys, ::testing::ValuesIn(kTypings),
                         [](const ::testing::TestParamInfo<TypingCase>& info) { return CaseName(info.param.plugin); });

// A desktop session without a display: the editor stays closed, nothing crashes and
// the layer keeps its headless driver.
TEST(OutsideHostWithoutDisplay, OpeningTheEditorFailsCleanly) {
  unsetenv("DISPLAY");
  unsetenv("PELORIN_X11_DISPLAY");
  unsetenv("PELORIN_WINDOW_DRIVER");
  VstHost host;
  ASSERT_TRUE(host.load(testsupport::BinDir() + "/" + kEditors[0].plugin)) << host.error();
  host.open();
  const long windowsBefore = win::headless::LiveWindows();
  EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{0x1200007})), 0);
  host.dispatch(effEditIdle);
  host.dispatch(effEditClose);
  EXPECT_EQ(win::headless::LiveWindows(), windowsBefore);
  EXPECT_EQ(win::CurrentWindowDriver(), win::WindowDriver::Headless);
}

}  // namespace
