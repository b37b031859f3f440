// The hosted plug-in's editor in the host's window, through the process's view operations
// and the host object's editor operations, on the headless driver and, with a test display,
// on the X11 driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "CPluginWrapper.h"
#include "CTemplateNoUIProcess.h"
#include "RtasHostDriver.h"
#include "support/RecordingListener.h"
#include "support/TemplateFieldsForTests.h"
#include "support/WrapperTestSupport.h"
#include "win/driver.h"
#include "win/embedded_window.h"
#include "win/message.h"
#include "win/window.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>

namespace {

constexpr int kHostWidth = 640;
constexpr int kHostHeight = 480;
// Only a safety net: on a busy machine the X server may take seconds.
constexpr win::DWORD kXDeadlineMs = 60000;

// The host's window and a port record that leads to it.
struct HostWindow {
  HostWindow() {
    window = win::CreateWindowEx(0, "STATIC", "Host", win::WS_POPUP | win::WS_VISIBLE, 10, 10, kHostWidth, kHostHeight,
                                 nullptr, nullptr, nullptr, nullptr);
    record.window = window;
    recordPointer = &record;
    SHostWindowRecord** handle = &recordPointer;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&port) + offsetof(OpaqueGrafPtr, windowRecord), &handle, sizeof handle);
  }
  ~HostWindow() {
    if (win::IsWindow(window)) win::DestroyWindow(window);
  }
  win::HWND window = nullptr;
  SHostWindowRecord record{};
  SHostWindowRecord* recordPointer = nullptr;
  OpaqueGrafPtr port{};
};

std::unique_ptr<CTemplateNoUIProcess> MakeProcess(const std::string& variant) {
  SetTemplateField(TemplateField::kPath, VariantPath(variant));
  auto process = std::make_unique<CTemplateNoUIProcess>(2, 2);
  process->Initialize();
  return process;
}

CPluginWrapper& Wrapper(CTemplateNoUIProcess& process) { return *static_cast<CPluginWrapper*>(process.GetWrapper()); }

// The editor window: the one child of the host's window.
win::HWND EditorWindow(win::HWND host) { return win::GetWindow(host, win::GW_CHILD); }

win::RECT WindowRect(win::HWND window, win::HWND parent) {
  win::RECT rect{};
  win::GetWindowRect(window, &rect);
  win::MapWindowPoints(nullptr, parent, reinterpret_cast<win::POINT*>(&rect), 2);
  return rect;
}

// The parent the plug-in gets: on the X11 driver the X id of the real window at the editor
// window's place, as Linux hosts hand over; headless, the editor window itself.
void* ParentHandedOver(win::HWND editor) {
  if (win::CurrentWindowDriver() != win::WindowDriver::X11) return editor;
  const unsigned long embedded = win::EmbedXWindow(editor);
  EXPECT_NE(embedded, 0u);
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(embedded));
}

std::size_t ResizeMessages(const rtashost::Engine& engine) {
  std::size_t count = 0;
  for (const auto& record : engine.Dispatched())
    if (record.size() == 38 && record[4] == 'V' && record[5] == 'T' && record[6] == 'E' && record[7] == 'S') ++count;
  return count;
}

// Opens and closes the editor through the view port; run on either driver.
void OpenInTheHostsWindow() {
  rtashost::Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  auto process = MakeProcess("editor");
  TestPluginTrace* trace = TraceOf(Wrapper(*process));
  HostWindow host;
  ASSERT_NE(host.window, nullptr);

  EXPECT_EQ(process->SetViewPort(&host.port), 0);
  win::HWND editor = EditorWindow(host.window);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(trace->editorParent, ParentHandedOver(editor));
  char text[64] = {};
  win::GetClassName(editor, text, sizeof text);
  EXPECT_STREQ(text, "CPluginWrapperWindowClass2");
  win::GetWindowText(editor, text, sizeof text);
  EXPECT_STREQ(text, "PluginWindow");
  EXPECT_TRUE(win::IsWindowVisible(editor));
  // The plug-in's 300 by 200 at the bottom of the host's window.
  win::RECT rect = WindowRect(editor, host.window);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, kHostHeight - 200);
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  Rect view{};
  EXPECT_EQ(process->GetViewRect(&view), 0);
  EXPECT_EQ(view.top, 0);
  EXPECT_EQ(view.left, 0);
  EXPECT_EQ(view.bottom, 200);
  EXPECT_EQ(view.right, 300);
  // The size is asked before the window exists: a temporary open and close first. The
  // host hears of the size from the plug-in's request in each open, and from the open.
  EXPECT_EQ(trace->Count(effEditOpen), 2);
  EXPECT_EQ(trace->Count(effEditClose), 1);
  EXPECT_EQ(ResizeMessages(engine), 3u);

  // The same port again opens nothing.
  EXPECT_EQ(process->SetViewPort(&host.port), 0);
  EXPECT_EQ(trace->Count(effEditOpen), 2);
  EXPECT_EQ(ResizeMessages(engine), 3u);

  EXPECT_EQ(process->SetViewPort(nullptr), 0);
  EXPECT_EQ(trace->Count(effEditClose), 2);
  EXPECT_FALSE(win::IsWindow(editor));
  EXPECT_EQ(EditorWindow(host.window), nullptr);
}

}  // namespace

TEST(EditorHosting, OpensInThePortsWindowAndClosesWithIt) { OpenInTheHostsWindow(); }

TEST(EditorHosting, OpensInThePortsWindowOnX11) {
  const char* display = std::getenv("PELORIN_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
  std::string why;
  ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
  ASSERT_TRUE(win::SelectWindowDriver(win::WindowDriver::X11, display, &why)) << why;
  OpenInTheHostsWindow();
}

// The size asked before the host's window exists: the plug-in opens once in a temporary
// window of ours, a real parent, which is gone afterwards; run on either driver.
void SizeInATemporaryWindow() {
  auto process = MakeProcess("editor");
  TestPluginTrace* trace = TraceOf(Wrapper(*process));
  Rect view{};
  EXPECT_EQ(process->GetViewRect(&view), 0);
  EXPECT_EQ(view.bottom, 200);
  EXPECT_EQ(view.right, 300);
  EXPECT_EQ(trace->Count(effEditOpen), 1);
  EXPECT_EQ(trace->Count(effEditClose), 1);
  ASSERT_NE(trace->editorParent, nullptr);
  // On the X11 driver the parent is the X id of a real window, as Linux hosts hand over.
  EXPECT_EQ(trace->editorParentWasWindow, win::CurrentWindowDriver() != win::WindowDriver::X11);
  EXPECT_FALSE(win::IsWindow(static_cast<win::HWND>(trace->editorParent)));
}

TEST(EditorHosting, SizeBeforeTheWindowOpensTheEditorOnceInATemporaryWindow) { SizeInATemporaryWindow(); }

TEST(EditorHosting, SizeBeforeTheWindowOpensTheEditorInARealWindowOnX11) {
  const char* display = std::getenv("PELORIN_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
  std::string why;
  ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
  ASSERT_TRUE(win::SelectWindowDriver(win::WindowDriver::X11, display, &why)) << why;
  SizeInATemporaryWindow();
}

TEST(EditorHosting, AParentThatIsNoWindowOpensNothing) {
  CPluginWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("editor").c_str()));
  HostWindow host;
  win::HWND gone = host.window;
  win::DestroyWindow(gone);
  for (win::HWND parent : {static_cast<win::HWND>(nullptr), gone}) {
    EXPECT_FALSE(wrapper.OpenEditor(parent, 0, 0));
    EXPECT_EQ(TraceOf(wrapper)->Count(effEditOpen), 0);
  }
  // A real parent afterwards opens the editor.
  HostWindow other;
  EXPECT_TRUE(wrapper.OpenEditor(other.window, 0, 0));
  EXPECT_EQ(TraceOf(wrapper)->Count(effEditOpen), 1);
  EXPECT_NE(TraceOf(wrapper)->editorParent, nullptr);
  wrapper.CloseEditor();
}

TEST(EditorHosting, PlugInsWithoutAnEditorGetAnEmptyPanelByParameterCount) {
  const struct {
    int params;
    int height;
  } rows[] = {{1, 23}, {10, 230}, {2000, 32767}};
  auto process = MakeProcess("gain");
  AEffect* effect = EffectOf(Wrapper(*process));
  const int own = effect->numParams;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.params);
    effect->numParams = row.params;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(Wrapper(*process).GetEditorSize(&width, &height));
    EXPECT_EQ(width, 425);
    EXPECT_EQ(height, row.height);
  }
  effect->numParams = own;
  HostWindow host;
  EXPECT_EQ(process->SetViewPort(&host.port), 0);
  win::HWND editor = EditorWindow(host.window);
  ASSERT_NE(editor, nullptr);
  win::RECT rect = WindowRect(editor, host.window);
  EXPECT_EQ(rect.top, kHostHeight - 23);
  EXPECT_EQ(rect.right - rect.left, 425);
  EXPECT_EQ(rect.bottom - rect.top, 23);
  EXPECT_EQ(TraceOf(Wrapper(*process))->Count(effEditOpen), 0);
}

TEST(EditorHosting, ResizeRequestsKeepTheWindowAtLeastAPanelWide) {
  CPluginWrapper wrapper;
  RecordingListener listener;
  wrapper.SetListener(nullptr, &listener);
  ASSERT_TRUE(wrapper.Load(VariantPath("editor").c_str()));
  HostWindow host;
  ASSERT_TRUE(wrapper.OpenEditor(host.window, 0, 0));
  listener.calls.clear();
  EXPECT_EQ(CPluginWrapper::AMCallback(EffectOf(wrapper), audioMasterSizeWindow, 300, 200, nullptr, 0.0f), 1);
  EXPECT_EQ(listener.calls, std::vector<std::string>{"ResizeEditor 300 200"});
  win::RECT rect = WindowRect(EditorWindow(host.window), host.window);
  EXPECT_EQ(rect.right - rect.left, 425);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  wrapper.CloseEditor();
}

// On the X11 driver the real window at the editor window's place takes the size a resize
// request gives, and goes with the editor.
TEST(EditorHosting, ResizeRequestsResizeTheRealWindowOnX11) {
  const char* display = std::getenv("PELORIN_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
  std::string why;
  ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
  ASSERT_TRUE(win::SelectWindowDriver(win::WindowDriver::X11, display, &why)) << why;
  Display* person = XOpenDisplay(display);
  ASSERT_NE(person, nullptr);
  auto size = [&](unsigned long window) {
    XWindowAttributes a{};
    XSync(person, False);
    XGetWindowAttributes(person, window, &a);
    return std::pair{a.width, a.height};
  };
  auto children = [&](unsigned long window, ::Window* parent) {
    ::Window root = 0, *list = nullptr;
    unsigned count = 0;
    XSync(person, False);
    XQueryTree(person, window, &root, parent, &list, &count);
    if (list) XFree(list);
    return count;
  };

  CPluginWrapper wrapper;
  RecordingListener listener;
  wrapper.SetListener(nullptr, &listener);
  ASSERT_TRUE(wrapper.Load(VariantPath("editor").c_str()));
  HostWindow host;
  ASSERT_TRUE(wrapper.OpenEditor(host.window, 0, 0));
  const unsigned long embedded = win::EmbedXWindow(EditorWindow(host.window));
  EXPECT_EQ(TraceOf(wrapper)->editorParent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(embedded)));
  ::Window hostWindow = 0;
  children(embedded, &hostWindow);
  EXPECT_TRUE(win::PumpUntil([&] { return size(embedded) == std::pair{300, 200}; }, kXDeadlineMs));
  EXPECT_EQ(CPluginWrapper::AMCallback(EffectOf(wrapper), audioMasterSizeWindow, 300, 150, nullptr, 0.0f), 1);
  EXPECT_TRUE(win::PumpUntil([&] { return size(embedded) == std::pair{425, 150}; }, kXDeadlineMs));
  wrapper.CloseEditor();
  ::Window parent = 0;
  EXPECT_TRUE(win::PumpUntil([&] { return children(hostWindow, &parent) == 0; }, kXDeadlineMs));
  XCloseDisplay(person);
}

TEST(EditorHosting, OpenEditorRepaintsOnTheNextFiveIdles) {
  CPluginWrapper wrapper;
  RecordingListener listener;
  wrapper.SetListener(nullptr, &listener);
  ASSERT_TRUE(wrapper.Load(VariantPath("editor").c_str()));
  HostWindow host;
  ASSERT_TRUE(wrapper.OpenEditor(host.window, 0, 0));
  win::HWND editor = EditorWindow(host.window);
  ASSERT_NE(editor, nullptr);
  for (int idle = 1; idle <= 6; ++idle) {
    SCOPED_TRACE(idle);
    win::ValidateRect(editor, nullptr);
    wrapper.Idle();
    win::RECT dirty{};
    EXPECT_EQ(win::GetUpdateRect(editor, &dirty, win::FALSE) != 0, idle <= 5);
  }
  wrapper.CloseEditor();
}

TEST(EditorHosting, ClosingTheWindowClosesTheEditor) {
  CPluginWrapper wrapper;
  RecordingListener listener;
  wrapper.SetListener(nullptr, &listener);
  ASSERT_TRUE(wrapper.Load(VariantPath("editor").c_str()));
  HostWindow host;
  ASSERT_TRUE(wrapper.OpenEditor(host.window, 0, 0));
  win::HWND editor = EditorWindow(host.window);
  win::SendMessage(editor, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(TraceOf(wrapper)->Count(effEditClose), 1);
  EXPECT_FALSE(win::IsWindow(editor));
  // Closing again finds nothing open.
  EXPECT_TRUE(wrapper.CloseEditor());
  EXPECT_EQ(TraceOf(wrapper)->Count(effEditClose), 1);
}

TEST(EditorHosting, WindowClassLivesFromTheFirstWrapperToTheLast) {
  win::WNDCLASS info{};
  win::HINSTANCE instance = win::ModuleFromAddress(reinterpret_cast<const void*>(&PluginWindowProc));
  EXPECT_FALSE(win::GetClassInfo(instance, "CPluginWrapperWindowClass2", &info));
  {
    CPluginWrapper first;
    EXPECT_TRUE(win::GetClassInfo(instance, "CPluginWrapperWindowClass2", &info));
    EXPECT_EQ(info.lpfnWndProc, &PluginWindowProc);
    { CPluginWrapper second; }
    EXPECT_TRUE(win::GetClassInfo(instance, "CPluginWrapperWindowClass2", &info));
  }
  EXPECT_FALSE(win::GetClassInfo(instance, "CPluginWrapperWindowClass2", &info));
}
