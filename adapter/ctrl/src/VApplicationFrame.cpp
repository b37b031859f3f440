/*
 * Runs a program's main window: a top-level window with one child window that fills it and carries
 * the root control. Run opens both, lets BuildContent add the controls, pumps messages until a
 * quit or the stop flag, and turns the outcome into an exit code. Messages for the main window
 * reach the frame through the pointer kept in the window's user data, so that pointer has to be
 * set after creation and cleared before the frame goes. Destroy takes everything down and may be
 * entered again while it runs.
 */
#include "VApplicationFrame.h"

#include <cstdio>

#include "CtrlRoot.h"
#include "VApplication.h"
#include "VException.h"
#include "win/cursor.h"
#include "win/error.h"
#include "win/gdi.h"
#include "win/message.h"
#include "win/module.h"
#include "win/prompt.h"
#include "win/show_command.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_applicationFrameRecord{nullptr};

VObject* MakeNothing(VClass*) { return nullptr; }

constexpr win::DWORD kMainStyle = win::WS_SYSMENU | win::WS_MINIMIZEBOX;
constexpr std::size_t kClassNameSize = 64;

// Has to be called straight after the call that failed, since another system call may overwrite
// the last error.
void ShowLastError() {
  char text[512] = {};
  win::FormatMessage(win::FORMAT_MESSAGE_FROM_SYSTEM, nullptr, win::GetLastError(), 0, text, sizeof(text), nullptr);
  win::MessageBox(nullptr, text, "Error", win::MB_OK | win::MB_ICONINFORMATION);
}

// Class names come from the frame's address; a frame made where an earlier one was finds
// that one's classes still registered (their windows are gone), so they are taken over.
bool RegisterFresh(const win::WNDCLASS& wc) {
  if (win::RegisterClass(&wc)) return true;
  win::UnregisterClass(wc.lpszClassName, wc.hInstance);
  return win::RegisterClass(&wc) != 0;
}

}  // namespace

VApplicationFrame::VApplicationFrame(const SRect& rect, const char* title, VClass* record)
    : VObject(record ? record : VApplicationFrame::StaticClass()),
      m_rect(rect),
      m_title(title ? title : ""),
      m_cursor(win::LoadCursor(nullptr, win::IDC_ARROW)) {}

VApplicationFrame::~VApplicationFrame() {
  // A frame released while its window is open takes the window with it, so that no
  // message can reach a frame that is gone.
  if (m_open || m_mainWindow || m_root) {
    // With the pointer cleared, the WM_DESTROY that Destroy causes goes to the default procedure.
    // Otherwise it would call the virtual HandleMessage on a half-destroyed object and could post
    // a quit to the program's loop.
    if (m_mainWindow) win::SetWindowLongPtr(m_mainWindow, win::GWLP_USERDATA, 0);
    Destroy();
  }
}

VClass* VApplicationFrame::StaticClass() {
  return VClass::Obtain(g_applicationFrameRecord, {"VApplicationFrame", &VObject::StaticClass, &MakeNothing, nullptr,
                                                   nullptr, sizeof(VApplicationFrame)});
}

// Gives the loop's code on success, and -1 when the window does not open, AfterMessageLoop answers
// false or a VException escapes before the loop has ended. A VException out of AfterMessageLoop
// still gives the loop's code, which is what looped records. Anything else thrown gives 1.
std::int32_t VApplicationFrame::Run(bool show) {
  bool looped = false;
  std::int32_t code = -1;
  try {
    if (!Open(show, kMainStyle, 0)) {
      VApplication::Alert("Failed to open main window.");
      return -1;
    }
    // On a 1920 pixel wide screen a 300 pixel frame gets x = 960 - 150 = 810.
    const int x = win::GetSystemMetrics(win::SM_CXSCREEN) / 2 - m_rect.size.width / 2;
    const int y = win::GetSystemMetrics(win::SM_CYSCREEN) / 2 - m_rect.size.height / 2;
    win::SetWindowPos(m_mainWindow, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    win::SetForegroundWindow(m_mainWindow);
    VApplication::SetMainWindow(m_mainWindow);
    BuildContent();
    InvalidateRoot();
    code = MessageLoop();
    looped = true;
    return AfterMessageLoop() ? code : -1;
  } catch (VFoundation::VException& e) {
    VApplication::Alert("Caught exception \nWith description:\n%s", e.GetDescription().CString());
    return looped ? code : -1;
  } catch (...) {
    // The end of the program's run: nothing may escape into the caller's main.
    VApplication::Alert("Caught unknown exception within the main runtime of VApplicationFrame. Cannot continue");
    return 1;
  }
}

void VApplicationFrame::BuildContent() {}
bool VApplicationFrame::AfterMessageLoop() { return true; }
void VApplicationFrame::SetLargeIcon(win::HICON icon) { m_largeIcon = icon; }
void VApplicationFrame::SetSmallIcon(win::HICON icon) { m_smallIcon = icon; }
void VApplicationFrame::SetCursor(win::HCURSOR cursor) { m_cursor = cursor; }
void VApplicationFrame::SetAuxiliaryText(const char* text) { m_auxiliary = text ? text : ""; }

// On a frame that is already open this shows the main window and ignores both styles. Otherwise it
// registers two classes, makes the windows, then the root control, and sets m_open last.
bool VApplicationFrame::Open(bool show, win::DWORD style, win::DWORD exStyle) {
  if (m_open) {
    win::ShowWindow(m_mainWindow, win::SW_SHOW);
    return true;
  }
  win::HINSTANCE instance = win::GetModuleHandle(nullptr);
  char mainClass[kClassNameSize];
  // The frame's address in the name keeps the classes of two living frames apart.
  std::snprintf(mainClass, sizeof(mainClass), "Main%p Window%p", static_cast<void*>(instance),
                static_cast<void*>(this));
  win::WNDCLASS wc{};
  wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wc.lpfnWndProc = &VApplicationFrame::MainWindowProcedure;
  wc.hInstance = instance;
  // The class record has one icon; the small one is kept for the window.
  wc.hIcon = m_largeIcon;
  wc.hCursor = m_cursor;
  wc.hbrBackground = win::GetStockObject(win::WHITE_BRUSH);
  wc.lpszClassName = mainClass;
  if (!RegisterFresh(wc)) {
    ShowLastError();
    return false;
  }
  const int screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
  const int screenHeight = win::GetSystemMetrics(win::SM_CYSCREEN);
  m_mainWindow =
      win::CreateWindowEx(exStyle, mainClass, m_title.CString(), style, (screenWidth - m_rect.size.width) / 2,
                          (screenHeight - m_rect.size.height) / 2, m_rect.size.width, m_rect.size.height,
                          win::GetDesktopWindow(), nullptr, instance, nullptr);

  char rootClass[kClassNameSize];
  // The address just past this class's part of the object serves as a number for the name; nothing
  // is read from it.
  std::snprintf(rootClass, sizeof(rootClass), "Root%p Window%p", static_cast<void*>(instance),
                static_cast<const void*>(reinterpret_cast<const char*>(this) + sizeof(*this)));
  win::WNDCLASS rc{};
  rc.style = win::CS_HREDRAW | win::CS_VREDRAW | win::CS_DBLCLKS | win::CS_SAVEBITS;
  rc.lpfnWndProc = &CtrlRoot::WindowProcedure;
  rc.hInstance = instance;
  rc.hCursor = m_cursor;
  rc.hbrBackground = win::GetStockObject(win::WHITE_BRUSH);
  rc.lpszClassName = rootClass;
  if (!RegisterFresh(rc)) {
    // The user data is not set yet, so this WM_DESTROY gets default handling and posts no quit.
    win::DestroyWindow(m_mainWindow);
    m_mainWindow = nullptr;
    return false;
  }
  m_rootWindow = win::CreateWindowEx(win::WS_EX_ACCEPTFILES, rootClass, "Root", win::WS_CHILD | win::WS_VISIBLE, 0, 0,
                                     m_rect.size.width, m_rect.size.height, m_mainWindow, nullptr, instance, nullptr);

  m_root = new CtrlRoot(nullptr, m_mainWindow);
  m_root->SetFrame(m_rect);
  m_root->AttachWindow(m_rootWindow);
  m_root->StartTick();
  win::SetWindowLongPtr(m_rootWindow, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(m_root));
  // From here on HandleMessage sees the main window's messages; those sent while it was being
  // created went to the default procedure.
  win::SetWindowLongPtr(m_mainWindow, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  const int command = show ? win::SW_SHOW : win::SW_HIDE;
  win::ShowWindow(m_mainWindow, command);
  win::ShowWindow(m_rootWindow, command);
  win::UpdateWindow(m_mainWindow);
  win::UpdateWindow(m_rootWindow);
  m_open = true;
  return true;
}

// True means the message is dealt with and the window procedure returns 0; false passes it on to
// the default procedure.
bool VApplicationFrame::HandleMessage(win::UINT message, win::WPARAM, win::LPARAM lParam) {
  switch (message) {
    case win::WM_CLOSE:
    case win::WM_DESTROY:
      if (m_quitOnClose) {
        // Destroying the main window sends WM_DESTROY, which comes back here before this call
        // returns, so Destroy and PostQuitMessage both run a second time inside the first.
        Destroy();
        win::PostQuitMessage(0);
      } else if (m_mainWindow) {
        // Only the window hides: the controls and the tick stay for when it shows again.
        win::ShowWindow(m_mainWindow, win::SW_HIDE);
      }
      return true;
    case win::WM_SIZE:
      // The low word of lParam is the new client width and the high word the height; the root
      // window is stretched to match.
      if (m_rootWindow)
        win::MoveWindow(m_rootWindow, 0, 0, win::LOWORD(static_cast<std::uintptr_t>(lParam)),
                        win::HIWORD(static_cast<std::uintptr_t>(lParam)), win::TRUE);
      return false;
    default:
      return false;
  }
}

// The stop flag is looked at between messages, so setting it while GetMessage waits takes effect
// after one more message arrives. GetMessage gives 0 for WM_QUIT, whose wParam becomes the result,
// and a negative value on an error.
std::int32_t VApplicationFrame::MessageLoop() {
  win::MSG msg{};
  while (!m_stop) {
    if (win::GetMessage(&msg, nullptr, 0, 0) <= 0) break;
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  return msg.message == win::WM_QUIT ? static_cast<std::int32_t>(msg.wParam) : 0;
}

// The windows and the root control stay alive and m_open stays true, so Destroy is still what
// frees them.
void VApplicationFrame::Hide() {
  if (m_rootWindow) win::ShowWindow(m_rootWindow, win::SW_HIDE);
  if (m_mainWindow) win::ShowWindow(m_mainWindow, win::SW_HIDE);
  if (!m_root) return;
  m_root->StopAllTimers();
  m_root->RemoveChildren(m_root->GetChildren());
  m_root->StopTimer(CtrlRoot::kTickTimerId, m_root);
}

// Timers and children go first, while the root and its window still exist. Each handle is cleared
// before its window is destroyed, so a nested or repeated call finds nothing to destroy twice.
void VApplicationFrame::Destroy() {
  if (m_root) {
    m_root->StopAllTimers();
    m_root->RemoveChildren(m_root->GetChildren());
  }
  VApplication::SetMainWindow(nullptr);
  if (m_root && m_rootWindow) {
    win::HWND window = m_rootWindow;
    m_rootWindow = nullptr;
    // The control lets go of the window and the window of the control, so messages sent during the
    // destruction cannot reach the root through the user data.
    m_root->AttachWindow(nullptr);
    win::SetWindowLongPtr(window, win::GWLP_USERDATA, 0);
    win::DestroyWindow(window);
  }
  // Left for a root window that has no root control.
  if (m_rootWindow) {
    win::HWND window = m_rootWindow;
    m_rootWindow = nullptr;
    win::DestroyWindow(window);
  }
  if (m_mainWindow) {
    // Its WM_DESTROY runs this again; everything is cleared before, so that run only
    // releases what is left.
    win::HWND window = m_mainWindow;
    m_mainWindow = nullptr;
    win::DestroyWindow(window);
  }
  // When closing led here, the nested run has already released the root and this finds null. The
  // member is cleared before the release for the same reason.
  if (m_root) {
    CtrlRoot* root = m_root;
    m_root = nullptr;
    root->Release();
  }
  m_open = false;
}

CtrlRoot* VApplicationFrame::GetRootCtrl() { return m_root; }
void VApplicationFrame::SetFrameFlag(std::uint8_t flag) { m_frameFlag = flag; }

void VApplicationFrame::InvalidateRoot() {
  if (m_root) m_root->Invalidate();
}

win::LRESULT VApplicationFrame::MainWindowProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                                    win::LPARAM lParam) {
  // Null before Open has stored the frame and after the destructor has cleared it.
  auto* frame = reinterpret_cast<VApplicationFrame*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  if (frame && frame->HandleMessage(message, wParam, lParam)) return 0;
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace VCtrl
