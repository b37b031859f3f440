// The editor in a real Linux host: the host hands over an X window of its own and only
// ever calls effEditIdle. Under Xvfb (scripts/test names it in PELORIN_TEST_DISPLAY);
// without a display those tests skip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProcess.h"
#include "VstHost.h"
#include "WavFile.h"
#include "X11EditorWindow.h"
#include "test_support.h"
#include "win/driver.h"
#include "win/registry.h"
#include "win/testing/headless.h"
#include "win/testing/input.h"
#include "win/testing/clock.h"
#include "win/testing/dnssd.h"
#include "win/testing/menus.h"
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

// --- The host's manners and the streaming editor's menus ---

// Where the streaming plug-in's controls lie in its editor (their middles).
constexpr int kUnitMenuX = 113, kUnitMenuY = 389;
constexpr int kLatencyMenuX = 113, kLatencyMenuY = 433;
// The manual-address box: its text field, its OK button and the line that says why a
// text was refused.
constexpr int kAddressFieldX = 374, kAddressFieldY = 260;
constexpr int kAddressOkX = 441, kAddressOkY = 301;
constexpr int kAddressErrorLeft = 271, kAddressErrorTop = 270, kAddressErrorRight = 479, kAddressErrorBottom = 289;
// Popup menu items are 20 pixels high and separators 8, from 2 pixels below the top.
constexpr int kMenuItemHeight = 20, kMenuSeparatorHeight = 8;

enum class Manner { Plain, Toolbar, OneThread };

struct MannerCase {
  const char* name;
  Manner manner;
};

void PrintTo(const MannerCase& row, std::ostream* out) { *out << row.name; }

const MannerCase kManners[] = {
    {"Plain", Manner::Plain}, {"Toolbar", Manner::Toolbar}, {"OneThread", Manner::OneThread}};

// A host's audio thread: blocks of `frames` one after another at the pace of the audio
// clock, from the start until the end of its life.
class AudioRun {
 public:
  AudioRun(VstHost& host, VstInt32 frames) : host_(host), frames_(frames) {
    host_.resume();
    thread_ = std::thread([this] {
      const std::vector<float> silence(static_cast<std::size_t>(frames_), 0.0f);
      const std::vector<const float*> inputs{silence.data(), silence.data()};
      std::vector<std::vector<float>> outputs;
      const auto period = std::chrono::microseconds(frames_ * 1000000LL / 44100);
      auto next = std::chrono::steady_clock::now();
      while (!stop_) {
        host_.processBlock(inputs, outputs, frames_);
        ++blocks_;
        next += period;
        std::this_thread::sleep_until(next);
      }
    });
  }
  ~AudioRun() {
    stop_ = true;
    thread_.join();
  }
  AudioRun(const AudioRun&) = delete;
  AudioRun& operator=(const AudioRun&) = delete;

  long blocks() const { return blocks_; }

 private:
  VstHost& host_;
  VstInt32 frames_;
  std::atomic<bool> stop_{false};
  std::atomic<long> blocks_{0};
  std::thread thread_;
};

// The entry texts the latency menu should show for blocks of `frames` at 44.1 kHz.
std::vector<std::string> LatencyTexts(int frames) {
  std::vector<std::string> texts;
  for (int i = 1; i <= 8; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%d Samples (%.2f msec.)", 2 * i * frames, 2.0 * i * frames / 44100.0 * 1000.0);
    texts.push_back(text);
  }
  return texts;
}

class EditorMenusX11 : public XDisplayTest, public ::testing::WithParamInterface<MannerCase> {
 protected:
  HostManners Manners() {
    switch (GetParam().manner) {
      case Manner::Toolbar:
        return HostManners::Toolbar();
      case Manner::OneThread:
        if (!thread_) thread_ = std::make_shared<EditorThread>(std::chrono::milliseconds(20));
        return HostManners::OneThread(thread_);
      case Manner::Plain:
        break;
    }
    return HostManners::Plain();
  }

  // The effect, given `program` when there is one, its editor open in `window` at (x, y).
  void OpenStreamingEditor(VstHost& host, X11EditorWindow& window, const std::vector<unsigned char>& program, int x,
                           int y) {
    ASSERT_TRUE(host.load(testsupport::BinDir() + "/QuorvinFX.so")) << host.error();
    host.open();
    if (!program.empty()) {
      ASSERT_EQ(host.setChunk(program, true), static_cast<VstIntPtr>(program.size()));
    }
    ASSERT_TRUE(window.connected()) << window.error();
    ASSERT_TRUE(window.open(x, y)) << window.error();
    ASSERT_TRUE(window.runFrames(5, kDeadline));
  }

  // A click as quick as a person's, at a point of the editor.
  void QuickClick(X11EditorWindow& window, int x, int y) {
    XTestFakeMotionEvent(person_, -1, window.screenX() + x, window.screenY() + y, CurrentTime);
    XTestFakeButtonEvent(person_, 1, True, CurrentTime);
    XTestFakeButtonEvent(person_, 1, False, CurrentTime);
    XFlush(person_);
  }

  void PressKey(KeySym key) {
    const KeyCode code = XKeysymToKeycode(person_, key);
    XTestFakeKeyEvent(person_, code, True, CurrentTime);
    XTestFakeKeyEvent(person_, code, False, CurrentTime);
    XFlush(person_);
  }

  // Clicks a menu box of the editor and waits for its popup.
  std::optional<win::testing::PopupMenuShown> OpenMenu(X11EditorWindow& window, int x, int y) {
    QuickClick(window, x, y);
    if (!window.runUntil([] { return win::testing::ShownPopupMenu().has_value(); }, kDeadline)) return std::nullopt;
    return win::testing::ShownPopupMenu();
  }

  // A click on entry `index` of the open popup.
  void PickEntry(const win::testing::PopupMenuShown& menu, int index) {
    int y = menu.at.y + 2;
    for (int i = 0; i < index; ++i)
      y += menu.texts[static_cast<std::size_t>(i)].empty() ? kMenuSeparatorHeight : kMenuItemHeight;
    XTestFakeMotionEvent(person_, -1, menu.at.x + 40, y + kMenuItemHeight / 2, CurrentTime);
    XTestFakeButtonEvent(person_, 1, True, CurrentTime);
    XTestFakeButtonEvent(person_, 1, False, CurrentTime);
    XFlush(person_);
  }

  std::string Picture(const std::string& what) {
    return testsupport::BinDir() + "/" + what + "_" + GetParam().name + ".png";
  }

  std::shared_ptr<EditorThread> thread_;
};

// The host's chunk, asked for on its GUI thread when it has one of its own, as a host saves
// a session: the plug-in's editor changes what it returns there.
std::vector<unsigned char> ChunkOf(VstHost& host, EditorThread* gui) {
  if (!gui) return host.getChunk(true);
  std::vector<unsigned char> chunk;
  gui->run([&] { chunk = host.getChunk(true); });
  return chunk;
}

// The chunk's unit fields: index, and name when valid.
std::int8_t ChunkUnitIndex(VstHost& host, EditorThread* gui = nullptr) {
  const std::vector<unsigned char> chunk = ChunkOf(host, gui);
  return chunk.size() > 98 ? static_cast<std::int8_t>(chunk[98]) : std::int8_t{-3};
}

std::string ChunkUnitName(VstHost& host, EditorThread* gui = nullptr) {
  const std::vector<unsigned char> chunk = ChunkOf(host, gui);
  if (chunk.size() < 97 || !chunk[96]) return "";
  return std::string(reinterpret_cast<const char*>(chunk.data() + 28),
                     strnlen(reinterpret_cast<const char*>(chunk.data() + 28), 64));
}

std::uint32_t ChunkManualAddress(VstHost& host, EditorThread* gui = nullptr) {
  const std::vector<unsigned char> chunk = ChunkOf(host, gui);
  if (chunk.size() < 117 || !chunk[116]) return 0;
  return chunk[112] | chunk[113] << 8 | chunk[114] << 16 | static_cast<std::uint32_t>(chunk[115]) << 24;
}

// The host announces 1024 frames a block and processes 256: the latency entries are made
// of the frames processed, and the one picked is the delay the host is told.
TEST_P(EditorMenusX11, LatencyEntriesAreTheFramesProcessed) {
  VstHost host;
  host.settings().blockSize = 1024;
  X11EditorWindow window(host, name_.c_str(), Manners());
  OpenStreamingEditor(host, window, ManualUnitProgram(), 100, 100);
  if (HasFatalFailure()) return;
  const VstInt32 delayTold = host.effect()->initialDelay;
  AudioRun audio(host, 256);
  // The plug-in learns the frames processed from some cycles of them, and tells the host
  // the delay they make; the editor hears of them at the same idle. The host reads the delay
  // when told (the plug-in's own idle thread may set it while this one looks).
  const auto toldLast = [&] {
    const std::vector<VstInt32> delays = host.reportedDelays();
    return delays.empty() ? delayTold : delays.back();
  };
  ASSERT_TRUE(window.runUntil([&] { return toldLast() == delayTold / 4; }, kDeadline))
      << "the delay told stayed " << toldLast();
  ASSERT_TRUE(window.runFrames(1, kDeadline));
  const auto menu = OpenMenu(window, kLatencyMenuX, kLatencyMenuY);
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(menu->texts, LatencyTexts(256));
  EXPECT_TRUE(window.runFrames(3, kDeadline));
  EXPECT_TRUE(window.saveScreenPng(Picture("editor_latency_menu"), 40, 180));
  // An entry other than the latency the process has now (its client keeps it).
  const std::size_t told = host.reportedDelays().size();
  const int entry = !told || host.reportedDelays().back() != 6 * 256 ? 2 : 1;
  PickEntry(*menu, entry);
  EXPECT_TRUE(window.runUntil(
      [&] {
        const std::vector<VstInt32> delays = host.reportedDelays();
        return delays.size() > told && delays.back() == (2 * entry + 2) * 256;
      },
      kDeadline))
      << "the delay told to the host is the entry's";
  EXPECT_FALSE(win::testing::PopupMenuOpen()) << ::testing::PrintToString(win::testing::ShownPopupMenu()->texts);
}

// An instance without a unit that answers: the unit checks run every 11 s and drop the
// unit, with the menu open. The unit a person then picks is taken.
TEST_P(EditorMenusX11, AUnitPickedInAMenuHeldOpenAcrossUnitChecksTakes) {
  win::dnssd::script::Announce("Unit A", 0x7F006029u);  // 127.0.96.41
  win::dnssd::script::Announce("Unit B", 0x7F00602Au);  // 127.0.96.42
  VstHost host;
  X11EditorWindow window(host, name_.c_str(), Manners());
  OpenStreamingEditor(host, window, {}, 100, 100);
  if (HasFatalFailure()) return;
  // A new instance picks the first unit found.
  ASSERT_TRUE(window.runUntil([&] { return ChunkUnitName(host, thread_.get()) == "Unit A"; }, kDeadline));
  const auto menu = OpenMenu(window, kUnitMenuX, kUnitMenuY);
  ASSERT_TRUE(menu.has_value());
  const std::vector<std::string> listed{"No Pelorin Selected", "Manual IP Address...", "", "Unit A", "Unit B"};
  ASSERT_EQ(menu->texts, listed);
  EXPECT_TRUE(window.saveScreenPng(Picture("editor_unit_menu"), 40, 120));
  // A minute and a half with the menu open: unit checks fail and drop the unit.
  win::headless::UseVirtualClock(true);
  for (int check = 0; check < 8; ++check) {
    win::headless::AdvanceClock(12000);
    ASSERT_TRUE(window.runFrames(5, kDeadline));
  }
  win::headless::UseVirtualClock(false);
  ASSERT_TRUE(win::testing::PopupMenuOpen()) << "the menu stays open meanwhile";
  PickEntry(*menu, 4);
  EXPECT_TRUE(window.runUntil(
      [&] { return ChunkUnitName(host, thread_.get()) == "Unit B" && ChunkUnitIndex(host, thread_.get()) == 1; },
      kDeadline))
      << "the unit picked is " << ChunkUnitName(host, thread_.get());
}

// The manual-address box as a person uses it: a refused text stays with the reason under
// it, and a click on OK while the field is still being edited takes the typed address.
TEST_P(EditorMenusX11, TheAddressBoxSaysWhyAndOkTakesTheTypedAddress) {
  VstHost host;
  X11EditorWindow window(host, name_.c_str(), Manners());
  OpenStreamingEditor(host, window, ManualUnitProgram(), 100, 100);
  if (HasFatalFailure()) return;
  const int width = window.width();
  const auto at = [&](const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels.size() > static_cast<std::size_t>(y * width + x) ? pixels[static_cast<std::size_t>(y * width + x)]
                                                                   : 0u;
  };
  // The editor has drawn where the box will show.
  std::vector<std::uint32_t> before;
  ASSERT_TRUE(window.runUntil(
      [&] {
        before = window.capture();
        return at(before, kAddressFieldX, kAddressFieldY) != 0u &&
               at(before, kAddressFieldX, kAddressFieldY) != 0xFF00FFu;
      },
      kDeadline));
  const auto menu = OpenMenu(window, kUnitMenuX, kUnitMenuY);
  ASSERT_TRUE(menu.has_value());
  ASSERT_EQ(menu->texts.at(1), "Manual IP Address...");
  PickEntry(*menu, 1);
  ASSERT_TRUE(window.runUntil(
      [&] {
        return at(window.capture(), kAddressFieldX, kAddressFieldY) != at(before, kAddressFieldX, kAddressFieldY);
      },
      kDeadline))
      << "the box never showed";

  // Typed into the open field, ended by a click on OK.
  const auto typeAndOk = [&](const std::vector<KeySym>& keys) {
    std::atomic<bool> typed{false};
    std::thread person([&] {
      Click(window.screenX() + kAddressFieldX, window.screenY() + kAddressFieldY);
      testsupport::WaitUntil([&] { return Inside(FocusNow(), window.window()); }, kDeadline,
                             std::chrono::milliseconds(2));
      Type(keys);
      typed = true;
    });
    EXPECT_TRUE(window.runUntil([&] { return typed.load(); }, kDeadline));
    person.join();
    // Every key has reached the field before the click.
    EXPECT_TRUE(window.runFrames(5, kDeadline));
    QuickClick(window, kAddressOkX, kAddressOkY);
  };
  std::vector<KeySym> refused{XK_n, XK_o, XK_t, XK_period, XK_a, XK_n, XK_period, XK_i, XK_p};
  typeAndOk(refused);
  // The reason shows in red under the field.
  const auto reasonShown = [&] {
    const std::vector<std::uint32_t> pixels = window.capture();
    for (int y = kAddressErrorTop; y < kAddressErrorBottom; ++y)
      for (int x = kAddressErrorLeft; x < kAddressErrorRight; ++x)
        if (at(pixels, x, y) == 0xB00000u) return true;
    return false;
  };
  ASSERT_TRUE(window.runUntil(reasonShown, kDeadline)) << "a refused text says nothing";
  EXPECT_TRUE(window.saveScreenPng(Picture("editor_address_refused"), 0, 0));
  EXPECT_EQ(ChunkManualAddress(host, thread_.get()), 0x7F006028u) << "nothing is stored";

  std::vector<KeySym> accepted(refused.size(), XK_BackSpace);
  for (KeySym key : {XK_1, XK_2, XK_7, XK_period, XK_0, XK_period, XK_9, XK_6, XK_period, XK_5, XK_0})
    accepted.push_back(key);
  typeAndOk(accepted);
  EXPECT_TRUE(window.runUntil(
      [&] {
        return ChunkManualAddress(host, thread_.get()) == 0x7F006032u && ChunkUnitIndex(host, thread_.get()) == -1;
      },
      kDeadline))
      << "the address stored is " << std::hex << ChunkManualAddress(host, thread_.get());
  EXPECT_TRUE(window.runUntil([&] { return !reasonShown(); }, kDeadline));
}

INSTANTIATE_TEST_SUITE_P(Manners, EditorMenusX11, ::testing::ValuesIn(kManners),
                         [](const ::testing::TestParamInfo<MannerCase>& info) { return std::string(info.param.name); });

// --- The editor's launch of the remote-control program, as a person installs it ---

// What lies under the program's name in one place.
enum class Placed { Nothing, Program, Folder, PlainFile };

// Where the program is on this system, and what the editor then does. Each program
// that runs writes the name of its place and then its arguments.
struct LaunchCase {
  const char* name;
  Placed beside;      // "PelorinRemoteControl" in the plug-in's folder
  Placed onPath;      // "pelremote" in a folder on PATH
  Placed working;     // "pelremote" in the host's working folder
  Placed registered;  // what the App Paths entry names
  bool unitChosen;
  const char* arguments;  // what the program writes; null: not started, a notice instead
};

void PrintTo(const LaunchCase& row, std::ostream* out) { *out << row.name; }

constexpr Placed kNo = Placed::Nothing, kRuns = Placed::Program;
const LaunchCase kLaunches[] = {
    {"Beside", kRuns, kNo, kNo, kNo, true, "vst 127.0.96.40\n"},
    {"OnPath", kNo, kRuns, kNo, kNo, true, "path 127.0.96.40\n"},
    {"NoUnitChosen", kRuns, kNo, kNo, kNo, false, "vst\n"},
    {"Absent", kNo, kNo, kNo, kNo, true, nullptr},
    {"BesideBeforePath", kRuns, kRuns, kNo, kNo, true, "vst 127.0.96.40\n"},
    {"RegisteredFirst", kRuns, kRuns, kNo, kRuns, true, "registered 127.0.96.40\n"},
    {"WorkingFolderNever", kNo, kNo, kRuns, kNo, true, nullptr},
    {"WorkingFolderBeforePath", kNo, kRuns, kRuns, kNo, true, "path 127.0.96.40\n"},
    {"FolderInWorkingFolder", kRuns, kNo, Placed::Folder, kNo, true, "vst 127.0.96.40\n"},
    {"FolderOnPath", kRuns, Placed::Folder, kNo, kNo, true, "vst 127.0.96.40\n"},
    {"RegisteredFolder", kRuns, kNo, kNo, Placed::Folder, true, "vst 127.0.96.40\n"},
    {"RegisteredCannotRun", kNo, kRuns, kNo, Placed::PlainFile, true, "path 127.0.96.40\n"},
    {"BesideCannotRun", Placed::PlainFile, kRuns, kNo, kNo, true, "path 127.0.96.40\n"},
};

// The launch button's middle, and a place of the editor where no control lies.
constexpr int kLaunchX = 113, kLaunchY = 104;
constexpr int kNowhereX = 40, kNowhereY = 470;
constexpr std::uint32_t kNoticeBack = 0xFFF7D6u;

// The plug-in as a person copies it into a VST folder, with what it loads; the build's
// folder, which holds the real program, is not beside it.
void CopyPluginInto(const std::string& folder) {
  std::filesystem::create_directories(folder);
  for (const char* file : {"QuorvinFX.so", "libQuorvinClientLib.so.1", "libpelorin-platform.so.1"})
    std::filesystem::copy_file(testsupport::BinDir() + "/" + file, folder + "/" + file);
}

// A stand-in for the program that writes `place` and the arguments it was started with
// to `arguments`.
void WriteProgram(const std::string& file, const std::string& place, const std::string& arguments) {
  std::ofstream(file) << "#!/bin/sh\necho " << place << " \"$@\" > \"" << arguments << ".part\" && /bin/mv \""
                      << arguments << ".part\" \"" << arguments << "\"\n";
  chmod(file.c_str(), 0755);
}

class EditorLaunchX11 : public XDisplayTest, public ::testing::WithParamInterface<LaunchCase> {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string tmp = std::getenv("TMPDIR");
    plugins_ = tmp + "/vst";
    path_ = tmp + "/path";
    working_ = tmp + "/session";
    registered_ = tmp + "/registered";
    CopyPluginInto(plugins_);
    for (const std::string& folder : {path_, working_, registered_}) std::filesystem::create_directories(folder);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", path_.c_str(), 1);
    // The pointer away from where the window will open: the last case's click left it on
    // the launch button.
    XTestFakeMotionEvent(person_, -1, 0, 0, CurrentTime);
    XSync(person_, False);
    // The host runs in a folder of the person's sessions, which anything may have filled.
    savedWorking_ = std::filesystem::current_path().string();
    std::filesystem::current_path(working_);
  }
  void TearDown() override {
    if (!savedWorking_.empty()) std::filesystem::current_path(savedWorking_);
    setenv("PATH", savedPath_.c_str(), 1);
    XDisplayTest::TearDown();
  }
  // Puts `what` under `file`; a program says `place` when it runs.
  void Place(Placed what, const std::string& file, const std::string& place) {
    switch (what) {
      case Placed::Nothing:
        return;
      case Placed::Program:
        WriteProgram(file, place, arguments_);
        return;
      case Placed::Folder:
        std::filesystem::create_directories(file);
        return;
      case Placed::PlainFile:
        WriteProgram(file, place, arguments_);
        chmod(file.c_str(), 0644);
        return;
    }
  }
  void Register(const std::string& program) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\pelremote.exe", 0, nullptr,
                                  0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    ASSERT_EQ(win::RegSetValueEx(key, nullptr, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(program.c_str()),
                                 static_cast<win::DWORD>(program.size() + 1)),
              0);
    win::RegCloseKey(key);
  }
  bool NoticeShown(X11EditorWindow& window) {
    const std::vector<std::uint32_t> pixels = window.capture();
    const int width = window.width();
    for (int y = 118; y < 200; ++y)
      for (int x = 10; x < 740; ++x)
        if (static_cast<std::size_t>(y * width + x) < pixels.size() &&
            pixels[static_cast<std::size_t>(y * width + x)] == kNoticeBack)
          return true;
    return false;
  }

  std::string plugins_, path_, working_, registered_, savedPath_, savedWorking_;
  std::string arguments_ = std::string(std::getenv("TMPDIR")) + "/arguments";
};

TEST_P(EditorLaunchX11, TheRemoteProgramIsFoundWhereAPersonHasIt) {
  const LaunchCase& row = GetParam();
  Place(row.beside, plugins_ + "/PelorinRemoteControl", "vst");
  Place(row.onPath, path_ + "/pelremote", "path");
  Place(row.working, working_ + "/pelremote", "session");
  Place(row.registered, registered_ + "/PelorinRemoteControl", "registered");
  if (row.registered != Placed::Nothing) Register(registered_ + "/PelorinRemoteControl");
  VstHost host;
  X11EditorWindow window(host, name_.c_str());
  ASSERT_TRUE(host.load(plugins_ + "/QuorvinFX.so")) << host.error();
  host.open();
  if (row.unitChosen) {
    ASSERT_EQ(host.setChunk(ManualUnitProgram(), true), 120);
  }
  ASSERT_TRUE(window.connected()) << window.error();
  ASSERT_TRUE(window.open(100, 100)) << window.error();
  ASSERT_TRUE(window.runFrames(5, kDeadline));
  ASSERT_TRUE(Shown(window));

  std::thread person([&] { Click(window.screenX() + kLaunchX, window.screenY() + kLaunchY); });
  bool done = false;
  if (row.arguments) {
    done = window.runUntil([&] { return std::filesystem::exists(arguments_); }, kDeadline);
  } else {
    done = window.runUntil([&] { return NoticeShown(window) || std::filesystem::exists(arguments_); }, kDeadline);
  }
  person.join();
  ASSERT_TRUE(done) << (row.arguments ? "the program was not started" : "no notice");
  if (row.arguments) {
    EXPECT_EQ(testsupport::ReadFile(arguments_), row.arguments);
    EXPECT_FALSE(NoticeShown(window));
    return;
  }
  ASSERT_FALSE(std::filesystem::exists(arguments_)) << "started: " << testsupport::ReadFile(arguments_);
  EXPECT_TRUE(window.savePng(testsupport::BinDir() + "/editor_remote_absent_notice.png"));
  // A click where no control lies takes the notice away, as a passing message goes.
  std::thread again([&] { Click(window.screenX() + kNowhereX, window.screenY() + kNowhereY); });
  const bool gone = window.runUntil([&] { return !NoticeShown(window); }, kDeadline);
  again.join();
  EXPECT_TRUE(gone);
  EXPECT_TRUE(window.savePng(testsupport::BinDir() + "/editor_remote_notice_gone.png"));
  EXPECT_EQ(g_hostErrors.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Places, EditorLaunchX11, ::testing::ValuesIn(kLaunches),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

// Two editors idled from the host's one thread: while a menu of one is open, the other
// is idled on, and the menu still closes when the person lets it go.
class OneThreadHostX11 : public XDisplayTest {};

TEST_F(OneThreadHostX11, AnOpenMenuLetsTheOtherEditorsIdleRun) {
  auto thread = std::make_shared<EditorThread>(std::chrono::milliseconds(20));
  VstHost first, second;
  X11EditorWindow one(first, name_.c_str(), HostManners::OneThread(thread));
  X11EditorWindow other(second, name_.c_str(), HostManners::OneThread(thread));
  for (auto [host, window, x] : {std::tuple{&first, &one, 40}, std::tuple{&second, &other, 500}}) {
    ASSERT_TRUE(host->load(testsupport::BinDir() + "/QuorvinFX.so")) << host->error();
    host->open();
    ASSERT_EQ(host->setChunk(ManualUnitProgram(), true), 120);
    ASSERT_TRUE(window->open(x, 100)) << window->error();
  }
  ASSERT_TRUE(thread->runFrames(5, kDeadline));
  XTestFakeMotionEvent(person_, -1, one.screenX() + 113, one.screenY() + 389, CurrentTime);
  XTestFakeButtonEvent(person_, 1, True, CurrentTime);
  XTestFakeButtonEvent(person_, 1, False, CurrentTime);
  XFlush(person_);
  ASSERT_TRUE(thread->runUntil([] { return win::testing::PopupMenuOpen(); }, kDeadline));
  const std::uint64_t idled = other.idles();
  EXPECT_TRUE(thread->runUntil([&] { return other.idles() >= idled + 20; }, kDeadline))
      << "the other editor was idled " << other.idles() - idled << " times";
  EXPECT_TRUE(win::testing::PopupMenuOpen());
  const KeyCode escape = XKeysymToKeycode(person_, XK_Escape);
  XTestFakeKeyEvent(person_, escape, True, CurrentTime);
  XTestFakeKeyEvent(person_, escape, False, CurrentTime);
  XFlush(person_);
  EXPECT_TRUE(thread->runUntil([] { return !win::testing::PopupMenuOpen(); }, kDeadline));
  EXPECT_EQ(ChunkUnitIndex(first, thread.get()), -1) << "a menu let go chooses nothing";
  EXPECT_EQ(g_hostErrors.load(), 0);
}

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

// The command-line host's editor window as a person uses it.
class HostProgramX11 : public XDisplayTest {
 protected:
  // The editor's window the host program says it opened; 0 when it said none.
  static ::Window EditorWindowOf(const std::string& output) {
    std::smatch opened;
    if (!std::regex_search(output, opened, std::regex("editor open in X window 0x([0-9a-f]+)"))) return 0;
    return std::stoul(opened[1], nullptr, 16);
  }

  // A stopped run's output file holds the frames it says it processed.
  static void ExpectTheFileHoldsWhatWasProcessed(const std::string& output, const std::string& file) {
    std::smatch processed;
    ASSERT_TRUE(
        std::regex_search(output, processed, std::regex("processed (\\d+) frames? in blocks of 512, then stopped")))
        << output;
    AudioData written;
    std::string error;
    ASSERT_TRUE(WavFile::read(file, written, error)) << error;
    EXPECT_EQ(written.frames(), std::stoul(processed[1]));
  }

  // What a window manager sends when the person clicks the window's close button.
  void CloseAsAPerson(::Window window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(person_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(person_, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(person_, window, False, NoEventMask, &close);
    XFlush(person_);
  }
};

// The person closes the window while the audio plays: the run ends at once with what it
// processed, not when the audio would have ended.
TEST_F(HostProgramX11, ClosingTheWindowWhileAudioPlaysEndsTheRunAtOnce) {
  const std::string out = testsupport::WinRoot() + "/out.wav";
  testsupport::ProgramProcess host("pelorin-vst-host",
                                   {testsupport::BinDir() + "/vst_gui_editor.so", "--x11-editor", "3600", "--signal",
                                    "sine", "--frames", "16777216", "--out", out},
                                   testsupport::WinRoot() + "/host.out");
  ASSERT_TRUE(host.WaitForOutput("running 16777216 frames", kDeadline)) << host.Output();
  const ::Window window = EditorWindowOf(host.Output());
  ASSERT_NE(window, 0u) << host.Output();
  CloseAsAPerson(window);
  EXPECT_EQ(host.Wait(kDeadline), 0) << host.Output();
  const std::string output = host.Output();
  EXPECT_THAT(output, ::testing::HasSubstr("editor window closed: the audio stops"));
  ExpectTheFileHoldsWhatWasProcessed(output, out);
}

// Whether `window` is still one of the screen's top-level windows.
bool OnTheScreen(Display* display, ::Window window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
  const bool found = std::find(children, children + count, window) != children + count;
  if (children) XFree(children);
  return found;
}

// The editor's time is up while the audio plays on: its window goes rather than stay
// frozen on the screen, and Ctrl-C or SIGTERM still ends the run with its summary, the
// file of what it processed and the shell's status for the signal.
TEST_F(HostProgramX11, AStopSignalAfterTheEditorsTimeEndsTheRun) {
  const struct {
    int signal;
    const char* name;
  } rows[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string out = testsupport::WinRoot() + "/out-" + row.name + ".wav";
    testsupport::ProgramProcess host("pelorin-vst-host",
                                     {testsupport::BinDir() + "/vst_gui_editor.so", "--x11-editor", "0", "--signal",
                                      "sine", "--frames", "16777216", "--out", out},
                                     testsupport::WinRoot() + "/host-" + row.name + ".out");
    ASSERT_TRUE(host.WaitForOutput("editor time is up", kDeadline)) << host.Output();
    const ::Window window = EditorWindowOf(host.Output());
    ASSERT_NE(window, 0u) << host.Output();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !OnTheScreen(person_, window); }, kDeadline));
    host.Signal(row.signal);
    EXPECT_EQ(host.Wait(kDeadline), 128 + row.signal) << host.Output();
    const std::string output = host.Output();
    EXPECT_THAT(output, ::testing::HasSubstr(std::string("pelorin-vst-host: stopped by ") + row.name));
    ExpectTheFileHoldsWhatWasProcessed(output, out);
  }
}

// The person opens the remote-control program from the editor and then quits the host:
// the program stays, as every program the person started does.
TEST_F(HostProgramX11, TheRemoteProgramOutlivesTheHostThatStartedIt) {
  // The program comes to this process when its host ends, to be reaped here.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string plugins = testsupport::WinRoot() + "/vst";
  CopyPluginInto(plugins);
  const std::string pidFile = testsupport::WinRoot() + "/remote.pid";
  const std::string program = plugins + "/PelorinRemoteControl";
  std::ofstream(program) << "#!/bin/sh\necho $$ > \"" << pidFile << ".part\" && /bin/mv \"" << pidFile << ".part\" \""
                         << pidFile << "\"\nexec /bin/sleep 600\n";
  chmod(program.c_str(), 0755);
  testsupport::ProgramProcess host("pelorin-vst-host", {plugins + "/QuorvinFX.so", "--x11-editor", "3600"},
                                   testsupport::WinRoot() + "/host.out");
  ASSERT_TRUE(host.WaitForOutput("editor open in X window", kDeadline)) << host.Output();
  const ::Window window = EditorWindowOf(host.Output());
  ASSERT_NE(window, 0u) << host.Output();
  int left = 0, top = 0;
  ::Window ignored = 0;
  ASSERT_TRUE(XTranslateCoordinates(person_, window, DefaultRootWindow(person_), 0, 0, &left, &top, &ignored));

  // A click on the launch button, press and release at once as a quick person's: the
  // host's editor reads both.
  XTestFakeMotionEvent(person_, -1, left + kLaunchX, top + kLaunchY, CurrentTime);
  XTestFakeButtonEvent(person_, 1, True, CurrentTime);
  XTestFakeButtonEvent(person_, 1, False, CurrentTime);
  XFlush(person_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(pidFile); }, kDeadline)) << host.Output();
  const pid_t remote = std::stoi(testsupport::ReadFile(pidFile));
  // Nothing of the case is left running, however it ends.
  struct Reaped {
    pid_t pid;
    ~Reaped() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } const reaped{remote};
  // "S" while it sleeps; a process once killed never sleeps again.
  const auto state = [remote] {
    const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(remote) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? std::string() : stat.substr(end + 2, 1);
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return state() == "S"; }, kDeadline)) << state();

  // The person closes the host's window, which ends the host.
  CloseAsAPerson(window);
  EXPECT_EQ(host.Wait(kDeadline), 0) << host.Output();

  // The host has ended and its children are ours; a death signal would have reached the
  // program before the host's end did.
  EXPECT_EQ(state(), "S") << "the program died with its host";
  EXPECT_EQ(getsid(remote), remote) << "the program shares the host's session and its terminal";
}

// LSP's editors answer their size only once they are open: the host asks again then, and
// shows the window at that size.
TEST_F(HostProgramX11, AnEditorThatKnowsItsSizeOnlyWhenOpenIsShown) {
  const std::string plugin = "/usr/lib/vst/lsp-plugins/compressor-stereo.so";
  ASSERT_TRUE(std::filesystem::exists(plugin)) << "scripts/setup installs lsp-plugins-vst";
  testsupport::ProgramProcess host("pelorin-vst-host", {plugin, "--x11-editor", "0"},
                                   testsupport::WinRoot() + "/host.out");
  EXPECT_EQ(host.Wait(kDeadline), 0) << host.Output();
  const std::string output = host.Output();
  std::smatch opened;
  ASSERT_TRUE(std::regex_search(output, opened, std::regex("editor open in X window 0x[0-9a-f]+, (\\d+)x(\\d+)")))
      << output;
  EXPECT_GT(std::stoi(opened[1]), 1);
  EXPECT_GT(std::stoi(opened[2]), 1);
}

}  // namespace
