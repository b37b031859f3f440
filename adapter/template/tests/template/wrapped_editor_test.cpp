// A wrapped plug-in's editor as a person meets it in an RTAS host: Tolvane wraps the
// plug-in with the built template, the testbed host loads the wrapper, makes a process and
// opens its plug-in window the way a host does (the view's size first, then its graphics
// port), on the headless driver and, with a test display, on the X11 driver. A click in the
// editor reaches the plug-in and the host's control; closing the window leaves nothing.
// Debian's plug-ins, written for other Linux hosts, open their editors inside the host's
// X window on the X11 driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ConfigTestSupport.h"
#include "ControlValues.h"
#include "RenderHost.h"
#include "RtasHostDriver.h"
#include "StructureService.h"
#include "TestPluginTrace.h"
#include "support/DirectPlugIn.h"
#include "test_support.h"
#include "win/driver.h"
#include "win/embedded_window.h"
#include "win/gdi.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "win/testing/input.h"
#include "win/testing/x11.h"
#include "win/window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "x11_person.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kRate = 48000;
constexpr int kFrames = 64;
// The plug-in's "Mute" is its second parameter: the host's control after bypass and gain.
constexpr std::int32_t kMuteParameter = 1;
constexpr std::int32_t kMuteControl = 2 + kMuteParameter;
// The toolkit editor of the test plug-in: 200 by 120, its mute button at (70, 50)-(130, 70).
constexpr int kEditorWidth = 200;
constexpr int kEditorHeight = 120;
constexpr int kButtonX = 100;
constexpr int kButtonY = 60;
// The colour of the editor's frame, around its controls.
constexpr std::uint32_t kFrameGrey = 0x7F7F7F;
// Where the host puts its plug-in window on the screen.
constexpr int kLeft = 60;
constexpr int kTop = 40;
// Only a safety net: on a busy machine the X server may take seconds to show a window.
constexpr auto kDeadline = std::chrono::seconds(60);
constexpr const char* kHostClass = "RtasHostPlugInWindow";
constexpr const char* kDebianFolder = "/usr/lib/vst";
// An editor drawn from pictures shows many colours; an empty window one.
constexpr int kDrawnColours = 16;
// The host's own colour, so that whatever the plug-in leaves unpainted shows.
constexpr win::COLORREF kHostColour = win::RGB(255, 0, 255);

enum class Driver { Headless, X11 };

std::string DriverName(Driver driver) { return driver == Driver::X11 ? "x11" : "headless"; }

void PrintTo(Driver driver, std::ostream* out) { *out << DriverName(driver); }

float Input(std::int32_t channel, int frame) {
  return static_cast<float>(frame % 50 + 1) / 64.0f + static_cast<float>(channel) / 4.0f;
}

// The host's plug-in window: a top-level window of the view's size and a graphics port
// whose record leads to it.
class HostWindow {
 public:
  HostWindow(int width, int height) {
    window_ = win::CreateWindowEx(0, kHostClass, "Plug-In", win::WS_POPUP | win::WS_VISIBLE, kLeft, kTop, width, height,
                                  nullptr, nullptr, nullptr, nullptr);
    record_.window = window_;
    recordPointer_ = &record_;
    SHostWindowRecord** handle = &recordPointer_;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&port_) + offsetof(OpaqueGrafPtr, windowRecord), &handle,
                sizeof handle);
  }
  ~HostWindow() {
    if (win::IsWindow(window_)) win::DestroyWindow(window_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  win::HWND Window() const { return window_; }
  OpaqueGrafPtr* Port() { return &port_; }

 private:
  win::HWND window_ = nullptr;
  SHostWindowRecord record_{};
  SHostWindowRecord* recordPointer_ = nullptr;
  OpaqueGrafPtr port_{};
};

bool Same(const win::headless::Picture& a, const win::headless::Picture& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

win::LRESULT HostProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Colours in a picture, up to `enough`.
int Colours(const win::headless::Picture& picture, int enough = 64) {
  std::vector<std::uint32_t> seen;
  for (std::uint32_t pixel : picture.pixels) {
    if (std::find(seen.begin(), seen.end(), pixel) == seen.end()) seen.push_back(pixel);
    if (static_cast<int>(seen.size()) >= enough) break;
  }
  return static_cast<int>(seen.size());
}

// What an outside plug-in's GL stack allocates while its editor runs, that stack keeps in
// its own static data, which goes when the plug-in is unloaded: the leak check at exit
// would take it for a leak of ours. This thread's allocations are not tracked while one
// of these lives.
class OutsideGlStackAllocations {
 public:
#if defined(__SANITIZE_ADDRESS__)
  OutsideGlStackAllocations() { __lsan_disable(); }
  ~OutsideGlStackAllocations() { __lsan_enable(); }
  OutsideGlStackAllocations(const OutsideGlStackAllocations&) = delete;
  OutsideGlStackAllocations& operator=(const OutsideGlStackAllocations&) = delete;
#endif
};

bool AllHostColour(const win::headless::Picture& picture) {
  for (std::uint32_t pixel : picture.pixels)
    if (pixel != kHostColour) return false;
  return !picture.pixels.empty();
}

win::RECT RectInParent(win::HWND window, win::HWND parent) {
  win::RECT rect{};
  win::GetWindowRect(window, &rect);
  win::MapWindowPoints(nullptr, parent, reinterpret_cast<win::POINT*>(&rect), 2);
  return rect;
}

std::size_t ResizeMessages(const rtashost::Engine& engine) {
  std::size_t count = 0;
  for (const auto& record : engine.Dispatched())
    if (record.size() == 38 && std::memcmp(record.data() + 4, "VTES", 4) == 0) ++count;
  return count;
}

class WrappedEditor : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    std::string why;
    if (GetParam() == Driver::Headless) {
      ASSERT_TRUE(win::SelectWindowDriver(win::WindowDriver::Headless, nullptr, &why)) << why;
    } else {
      const char* display = std::getenv("PELORIN_TEST_DISPLAY");
      if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
      // The turn lasts as long as the process: taken once, however many tests it runs.
      static std::string turnWhy;
      static const bool turn = testsupport::TakeDisplayTurn(display, &turnWhy);
      ASSERT_TRUE(turn) << turnWhy;
      ASSERT_TRUE(win::SelectWindowDriver(win::WindowDriver::X11, display, &why)) << why;
      person_ = XOpenDisplay(display);
      ASSERT_NE(person_, nullptr);
      rootChildren_ = RootChildren();
    }
    rtashost::StructureService::Instance().Reset();
    ASSERT_TRUE(engine_.Load(rtashost::EngineFolder()));
    engine_.Reset();
    // An engine that renders in the host's own block size.
    engine_.SetGestalt(FourCC("vqta"), 0, 1);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = &HostProc;
    wc.hbrBackground = win::CreateSolidBrush(kHostColour);
    wc.lpszClassName = kHostClass;
    ASSERT_NE(win::RegisterClass(&wc), 0);
  }
  void TearDown() override {
    render_.reset();
    if (made_) {
      EXPECT_EQ(copy_.DeleteProcess(type_, index_), 0);
    }
    if (opened_) {
      EXPECT_EQ(engine_.CloseCopy(copyNumber_), 0);
    }
    win::UnregisterClass(kHostClass, nullptr);
    if (person_) XCloseDisplay(person_);
  }

  // Tolvane run as the installer runs it on a folder holding the plug-in at `path`, for
  // its vendor; answers the wrapper it wrote.
  std::string Wrap(const std::string& path) {
    std::string vendor, name;
    {
      DirectPlugIn plugIn(path);
      EXPECT_NE(plugIn.Effect(), nullptr);
      if (!plugIn.Effect()) return {};
      vendor = plugIn.Vendor();
      name = plugIn.EffectName();
    }
    const std::string programs = configtest::StageProgramFolder({"Tolvane", "Sondrel"});
    for (const char* file : {"template.dpm", "template.dpm.rsr"})
      fs::copy_file(testsupport::BinDir() + "/" + file, programs + "/" + file, fs::copy_options::overwrite_existing);
    const std::string folder = configtest::MakePluginFolder();
    const std::string scan = testsupport::WinRoot() + "/scan";
    fs::create_directories(scan);
    fs::create_symlink(path, scan + "/" + fs::path(path).filename().string());
    auto result = configtest::RunProgram(programs + "/Tolvane",
                                         {"-auto", "-nosplash", "-vendor:" + vendor, "-path:" + scan}, 120);
    EXPECT_EQ(result.status, 0) << result.errorOutput;
    return folder + "/VW" + name + ".dpm";
  }

  // Loads the wrapper as a host does, makes a stereo process of it and wires the process
  // to a render host.
  void MakeProcess(const std::string& wrapper) {
    ASSERT_TRUE(fs::exists(wrapper)) << wrapper;
    ASSERT_TRUE(copy_.Load(wrapper)) << win::LastModuleErrorText();
    copyNumber_ = engine_.RegisteredCopies() - 1;
    ASSERT_EQ(engine_.OpenCopy(copyNumber_), 0);
    opened_ = true;
    ASSERT_EQ(copy_.PrepareForProcesses(kRate), 0);
    type_ = copy_.FindEffectType(2, 2);
    ASSERT_NE(type_, 0u);
    rtashost::StructureService& service = rtashost::StructureService::Instance();
    service.BeginCapture();
    ASSERT_EQ(copy_.NewProcess(type_, &index_), 0);
    made_ = true;
    render_ = std::make_unique<rtashost::RenderHost>(service.Capture());
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      ASSERT_EQ(copy_.Call(30, {static_cast<std::intptr_t>(type_), index_, s + 1, render_->InputConnection(s)}), 0);
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      ASSERT_EQ(copy_.Call(31, {static_cast<std::intptr_t>(type_), index_, s + 1, render_->OutputConnection(s)}), 0);
    render_->SetBlockSize(kFrames);
  }

  // Renders one block of the input ramp on this thread; answers whether any output sounds.
  bool RenderBlock() {
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      for (int i = 0; i < kFrames; ++i) render_->InputBuffer(s)[i] = Input(s, i);
    render_->RenderBlock();
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      for (int i = 0; i < kFrames; ++i)
        if (render_->OutputBuffer(s)[i] != 0.0f) return true;
    return false;
  }

  std::int32_t ControlValue(std::int32_t control) {
    std::int32_t value = -1;
    EXPECT_EQ(copy_.GetControlValue(type_, index_, control, &value), 0);
    return value;
  }

  // Pumps the host's queue, as its main loop does, until `done` or the deadline.
  static bool IdleUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      win::PumpMessages(20);
    }
    return true;
  }

  // The plug-in's editor as it draws itself, opened directly in a plain window of its size
  // with "Mute" at `mute`.
  win::headless::Picture EditorAsDrawn(const std::string& path, float mute) {
    DirectPlugIn plugIn(path);
    plugIn.Effect()->setParameter(plugIn.Effect(), kMuteParameter, mute);
    win::HWND window = win::CreateWindowEx(0, kHostClass, "Editor", win::WS_POPUP | win::WS_VISIBLE, kLeft, kTop,
                                           kEditorWidth, kEditorHeight, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(plugIn.Dispatch(effEditOpen, 0, 0, window), 1);
    win::headless::Picture picture;
    EXPECT_TRUE(IdleUntil([&] {
      plugIn.Dispatch(effEditIdle, 0, 0);
      picture = win::headless::Snapshot(window);
      return picture.width == kEditorWidth && picture.At(5, 5) == kFrameGrey;
    }));
    plugIn.Dispatch(effEditClose, 0, 0);
    win::DestroyWindow(window);
    return picture;
  }

  // Whether the host's window shows `expected` over its whole client area and, on the X11
  // driver, the display shows the window as the layer composed it.
  bool Shows(win::HWND host, const std::function<bool(const win::headless::Picture&)>& expected) {
    const win::headless::Picture model = win::headless::Snapshot(host);
    return expected(model) && (!person_ || OnScreen(model));
  }

  // What the person sees of the editor: headless, the host's window as the layer composes
  // it; on the X11 driver, the screen inside the real window at the editor window's place,
  // where the plug-in draws in a window of its own.
  bool ShowsEditor(win::HWND host, win::HWND editor,
                   const std::function<bool(const win::headless::Picture&)>& expected) {
    if (!person_) return expected(win::headless::Snapshot(host));
    return expected(ScreenInside(win::EmbedXWindow(editor)));
  }

  // The screen's pixels where the X window stands; empty when it is not on the screen.
  win::headless::Picture ScreenInside(unsigned long window) {
    win::headless::Picture picture;
    XWindowAttributes a{};
    ::Window child = 0;
    int x = 0, y = 0;
    XSync(person_, False);
    if (!window || !XGetWindowAttributes(person_, window, &a) || a.map_state != IsViewable ||
        !XTranslateCoordinates(person_, window, DefaultRootWindow(person_), 0, 0, &x, &y, &child))
      return picture;
    XImage* image = XGetImage(person_, DefaultRootWindow(person_), x, y, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = a.width;
    picture.height = a.height;
    for (int row = 0; row < a.height; ++row)
      for (int column = 0; column < a.width; ++column)
        picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
    XDestroyImage(image);
    return picture;
  }

  // The X windows inside `window`, as the person's connection sees them.
  std::vector<::Window> XChildren(::Window window) {
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    XSync(person_, False);
    std::vector<::Window> children;
    if (XQueryTree(person_, window, &root, &parent, &list, &count)) children.assign(list, list + count);
    if (list) XFree(list);
    return children;
  }

  ::Window XParent(::Window window) {
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    XQueryTree(person_, window, &root, &parent, &list, &count);
    if (list) XFree(list);
    return parent;
  }

  // On the X11 driver, the plug-in's parent is a real X window at the editor window's
  // place, inside the host window's X window, which stands where the host put it: answers
  // the host's X window (0 headless).
  ::Window ExpectEmbeddedInTheHost(win::HWND editor, int width, int height) {
    if (!person_) return 0;
    const unsigned long embedded = win::EmbedXWindow(editor);
    EXPECT_NE(embedded, 0u);
    if (!embedded) return 0;
    const ::Window hostWindow = XParent(embedded);
    EXPECT_EQ(XParent(hostWindow), DefaultRootWindow(person_));
    ::Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(person_, hostWindow, DefaultRootWindow(person_), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, kLeft);
    EXPECT_EQ(y, kTop);
    XWindowAttributes a{};
    XGetWindowAttributes(person_, embedded, &a);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, width);
    EXPECT_EQ(a.height, height);
    return hostWindow;
  }

  bool OnScreen(const win::headless::Picture& model) {
    return testsupport::ScreenDifferences(person_, kLeft, kTop, model) == 0;
  }

  // A person's click at a screen point, beside the host's main loop: scripted on the
  // headless driver; through XTest from the person's own connection on the X11 driver,
  // held until the code has seen the button down.
  std::thread Click(int x, int y) {
    if (!person_) {
      win::headless::Click(x, y);
      return {};
    }
    return std::thread([this, x, y] { testsupport::PersonClick(person_, x, y, kDeadline); });
  }

  // Windows on the display's root, as the person's connection sees them.
  int RootChildren() {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XSync(person_, False);
    if (!XQueryTree(person_, DefaultRootWindow(person_), &root, &parent, &children, &count)) return -1;
    if (children) XFree(children);
    return static_cast<int>(count);
  }

  // Once the host's window is gone, the display holds no more windows than before the test.
  void ExpectNothingLeftOnTheDisplay() {
    if (person_) {
      EXPECT_TRUE(IdleUntil([&] { return RootChildren() == rootChildren_; }));
    }
  }

  std::string Png(const std::string& what) const {
    return testsupport::BinDir() + "/wrapped_" + what + "_" + DriverName(GetParam()) + ".png";
  }

  ::Display* person_ = nullptr;
  int rootChildren_ = 0;
  rtashost::Engine engine_;
  rtashost::PluginCopy copy_;
  std::int32_t copyNumber_ = 0;
  bool opened_ = false;
  std::uint32_t type_ = 0;
  std::int32_t index_ = 0;
  bool made_ = false;
  std::unique_ptr<rtashost::RenderHost> render_;
};

TEST_P(WrappedEditor, TheEditorOpensInTheHostsWindowAndAClickReachesThePlugInAndTheHost) {
  const std::string plugIn = configtest::VariantPath("gui_editor");
  // What the plug-in's editor draws of itself, before and after its mute button is pressed.
  const win::headless::Picture unmuted = EditorAsDrawn(plugIn, 0.0f);
  const win::headless::Picture muted = EditorAsDrawn(plugIn, 1.0f);
  ASSERT_FALSE(Same(unmuted, muted));

  MakeProcess(Wrap(plugIn));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(win::PumpUntil([&] { return RenderBlock(); }, 30000));
  const std::int32_t unmutedValue = ControlValue(kMuteControl);

  // The host sizes its plug-in window by the view, then hands over its port.
  Rect view{};
  ASSERT_EQ(copy_.GetViewRect(type_, index_, &view), 0);
  EXPECT_EQ(view.top, 0);
  EXPECT_EQ(view.left, 0);
  EXPECT_EQ(view.bottom, kEditorHeight);
  EXPECT_EQ(view.right, kEditorWidth);
  HostWindow host(view.right, view.bottom);
  ASSERT_NE(host.Window(), nullptr);
  const long windows = win::headless::LiveWindows();
  const std::size_t resizes = ResizeMessages(engine_);
  ASSERT_EQ(copy_.SetViewPort(type_, index_, host.Port()), 0);
  EXPECT_GT(ResizeMessages(engine_), resizes);

  // The editor window fills the host's window at the plug-in's size, and shows what the
  // plug-in draws.
  win::HWND editor = win::GetWindow(host.Window(), win::GW_CHILD);
  ASSERT_NE(editor, nullptr);
  char text[64] = {};
  win::GetClassName(editor, text, sizeof text);
  EXPECT_STREQ(text, "CPluginWrapperWindowClass2");
  const win::RECT rect = RectInParent(editor, host.Window());
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, kEditorWidth);
  EXPECT_EQ(rect.bottom, kEditorHeight);
  const ::Window hostWindow = ExpectEmbeddedInTheHost(editor, kEditorWidth, kEditorHeight);
  if (person_) {
    // The plug-in's windows stand in a top-level of the layer for the real window; it
    // stands where that is on the screen, so that the plug-in's own screen points hold.
    win::RECT inside{};
    EXPECT_TRUE(win::GetWindowRect(win::testing::ForeignParentWindow(win::EmbedXWindow(editor)), &inside));
    EXPECT_EQ(inside.left, kLeft);
    EXPECT_EQ(inside.top, kTop);
  }
  EXPECT_TRUE(
      IdleUntil([&] { return ShowsEditor(host.Window(), editor, [&](const auto& p) { return Same(p, unmuted); }); }));
  EXPECT_TRUE(win::headless::WriteSnapshotPng(host.Window(), Png("editor")));

  // A click on the mute button: the plug-in mutes, and the host's control follows through
  // the plug-in's automation.
  std::thread person = Click(kLeft + kButtonX, kTop + kButtonY);
  const std::int32_t mutedValue = ControlValueFromDouble(1.0, 0.0, 1.0);
  const bool followed = IdleUntil([&] { return ControlValue(kMuteControl) == mutedValue; });
  if (person.joinable()) person.join();
  ASSERT_TRUE(followed) << "the host's control stayed at " << ControlValue(kMuteControl);
  EXPECT_NE(unmutedValue, mutedValue);
  EXPECT_FALSE(RenderBlock());
  EXPECT_TRUE(
      IdleUntil([&] { return ShowsEditor(host.Window(), editor, [&](const auto& p) { return Same(p, muted); }); }));
  EXPECT_TRUE(win::headless::WriteSnapshotPng(host.Window(), Png("editor_muted")));

  // The host closes its plug-in window: nothing of the editor stays.
  ASSERT_EQ(copy_.SetViewPort(type_, index_, nullptr), 0);
  EXPECT_EQ(win::GetWindow(host.Window(), win::GW_CHILD), nullptr);
  EXPECT_FALSE(win::IsWindow(editor));
  EXPECT_EQ(win::headless::LiveWindows(), windows);
  EXPECT_TRUE(IdleUntil([&] { return Shows(host.Window(), AllHostColour); }));
  if (person_) {
    EXPECT_TRUE(IdleUntil([&] { return XChildren(hostWindow).empty(); }));
  }

  // Opened again, the editor shows the plug-in as it is now; closed again, it leaves nothing.
  ASSERT_EQ(copy_.SetViewPort(type_, index_, host.Port()), 0);
  editor = win::GetWindow(host.Window(), win::GW_CHILD);
  EXPECT_TRUE(
      IdleUntil([&] { return ShowsEditor(host.Window(), editor, [&](const auto& p) { return Same(p, muted); }); }));
  ASSERT_EQ(copy_.SetViewPort(type_, index_, nullptr), 0);
  EXPECT_EQ(win::headless::LiveWindows(), windows);
  EXPECT_TRUE(IdleUntil([&] { return Shows(host.Window(), AllHostColour); }));
  if (person_) {
    EXPECT_TRUE(IdleUntil([&] { return XChildren(hostWindow).empty(); }));
  }
  win::DestroyWindow(host.Window());
  ExpectNothingLeftOnTheDisplay();
}

TEST_P(WrappedEditor, APlugInWithoutAnEditorShowsAnEmptyPanel) {
  const std::string plugIn = configtest::VariantPath("gain");
  MakeProcess(Wrap(plugIn));
  if (HasFatalFailure()) return;
  // The same module as the wrapped one: its trace is the wrapped plug-in's.
  DirectPlugIn direct(plugIn);
  auto* trace = reinterpret_cast<TestPluginTrace*>(direct.Dispatch(effVendorSpecific, kTestTraceIndex, 0));
  ASSERT_NE(trace, nullptr);
  const int rows = direct.Effect()->numParams;

  Rect view{};
  ASSERT_EQ(copy_.GetViewRect(type_, index_, &view), 0);
  EXPECT_EQ(view.bottom, 23 * rows);
  EXPECT_EQ(view.right, 425);
  HostWindow host(view.right, view.bottom);
  ASSERT_NE(host.Window(), nullptr);
  const long windows = win::headless::LiveWindows();
  ASSERT_EQ(copy_.SetViewPort(type_, index_, host.Port()), 0);
  win::HWND panel = win::GetWindow(host.Window(), win::GW_CHILD);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(panel));
  const win::RECT rect = RectInParent(panel, host.Window());
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 425);
  EXPECT_EQ(rect.bottom, 23 * rows);
  EXPECT_EQ(trace->Count(effEditOpen), 0);
  // The panel draws nothing of its own: whatever the layer composes, the display shows.
  EXPECT_TRUE(IdleUntil([&] { return Shows(host.Window(), [](const auto&) { return true; }); }));
  EXPECT_TRUE(win::headless::WriteSnapshotPng(host.Window(), Png("empty_panel")));

  ASSERT_EQ(copy_.SetViewPort(type_, index_, nullptr), 0);
  EXPECT_EQ(win::GetWindow(host.Window(), win::GW_CHILD), nullptr);
  EXPECT_EQ(win::headless::LiveWindows(), windows);
  EXPECT_TRUE(IdleUntil([&] { return Shows(host.Window(), AllHostColour); }));
  win::DestroyWindow(host.Window());
  ExpectNothingLeftOnTheDisplay();
}

INSTANTIATE_TEST_SUITE_P(Drivers, WrappedEditor, ::testing::Values(Driver::Headless, Driver::X11),
                         [](const ::testing::TestParamInfo<Driver>& info) { return DriverName(info.param); });

// Plug-ins no one here wrote, built for other Linux hosts: their editors take the parent
// they are handed for an X window id and draw in it over their own X connection, found
// through DISPLAY. On the X11 driver the editor opens inside the host's X window. (Without
// a display such a plug-in cannot open its editor whatever it is handed.)
class WrappedOutsideEditor : public WrappedEditor {
 protected:
  void OpenItsEditor(const std::string& file) {
    const std::string path = std::string(kDebianFolder) + "/" + file;
    ASSERT_TRUE(fs::exists(path)) << "install dpf-plugins-vst";
    ASSERT_EQ(setenv("DISPLAY", std::getenv("PELORIN_TEST_DISPLAY"), 1), 0);
    MakeProcess(Wrap(path));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(win::PumpUntil([&] { return RenderBlock(); }, 30000));
    [[maybe_unused]] const OutsideGlStackAllocations untracked;

    Rect view{};
    ASSERT_EQ(copy_.GetViewRect(type_, index_, &view), 0);
    ASSERT_GT(view.right, 0);
    ASSERT_GT(view.bottom, 0);
    HostWindow host(view.right, view.bottom);
    ASSERT_NE(host.Window(), nullptr);
    const long windows = win::headless::LiveWindows();
    ASSERT_EQ(copy_.SetViewPort(type_, index_, host.Port()), 0);
    win::HWND editor = win::GetWindow(host.Window(), win::GW_CHILD);
    ASSERT_NE(editor, nullptr);
    const ::Window hostWindow = ExpectEmbeddedInTheHost(editor, view.right, view.bottom);
    const unsigned long embedded = win::EmbedXWindow(editor);

    // The plug-in's own window inside, at the size it reported, with something drawn.
    ::Window plugInWindow = 0;
    EXPECT_TRUE(IdleUntil([&] {
      const std::vector<::Window> inside = XChildren(embedded);
      plugInWindow = inside.empty() ? 0 : inside.front();
      return !ScreenInside(plugInWindow).pixels.empty();
    }));
    ASSERT_NE(plugInWindow, 0u);
    XWindowAttributes a{};
    XGetWindowAttributes(person_, plugInWindow, &a);
    EXPECT_EQ(a.width, view.right);
    EXPECT_EQ(a.height, view.bottom);
    EXPECT_TRUE(IdleUntil([&] { return Colours(ScreenInside(plugInWindow)) >= kDrawnColours; }));

    // Closed, nothing of the plug-in's is left in the host's window or on the display, and
    // the host renders on.
    ASSERT_EQ(copy_.SetViewPort(type_, index_, nullptr), 0);
    EXPECT_FALSE(win::IsWindow(editor));
    EXPECT_EQ(win::headless::LiveWindows(), windows);
    EXPECT_TRUE(IdleUntil([&] { return XChildren(hostWindow).empty(); }));
    EXPECT_TRUE(RenderBlock());
    win::DestroyWindow(host.Window());
    ExpectNothingLeftOnTheDisplay();
  }
};

TEST_P(WrappedOutsideEditor, MVerbsEditorOpensInTheHostsXWindow) { OpenItsEditor("MVerb-vst.so"); }

TEST_P(WrappedOutsideEditor, ThreeBandEqsEditorOpensInTheHostsXWindow) { OpenItsEditor("3BandEQ-vst.so"); }

INSTANTIATE_TEST_SUITE_P(Drivers, WrappedOutsideEditor, ::testing::Values(Driver::X11),
                         [](const ::testing::TestParamInfo<Driver>& info) { return DriverName(info.param); });

}  // namespace
