// The plug-in's editor in a child window of the host's window: the window class of this
// template copy, opening, sizing, repainting and closing the editor. Main thread only.
#include <algorithm>
#include <cstdint>

#include "CPluginWrapper.h"
#include "CPluginWrapperCallback.h"
#include "PluginWrapperCopyState.h"
#include "win/embedded_window.h"
#include "win/message.h"
#include "win/module.h"
#include "win/show_command.h"
#include "win/window.h"

namespace {

constexpr const char* kWindowClass = "CPluginWrapperWindowClass2";
constexpr const char* kWindowTitle = "PluginWindow";
constexpr int kEmptyPanelWidth = 425;
constexpr int kRowHeight = 23;
constexpr int kMaxHeight = 32767;
// Where a new editor window starts before it is sized.
constexpr int kStartY = 30;
constexpr int kStartSize = 5;
// Idles that repaint a newly opened editor.
constexpr int kOpenRedraws = 6;

win::HINSTANCE CopyInstance() { return win::ModuleFromAddress(reinterpret_cast<const void*>(&CopyInstance)); }

int EmptyPanelHeight(const AEffect* effect) {
  return static_cast<int>(std::min<long long>(static_cast<long long>(kRowHeight) * effect->numParams, kMaxHeight));
}

win::HWND CreateEditorWindow(win::HWND parent, CPluginWrapper* wrapper) {
  win::HWND window = win::CreateWindowEx(0, kWindowClass, kWindowTitle, win::WS_CHILD | win::WS_VISIBLE, 0, kStartY,
                                         kStartSize, kStartSize, parent, nullptr, CopyInstance(), nullptr);
  if (window) win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(wrapper));
  return window;
}

// What the plug-in gets as its parent: under the X11 driver the X id of a real window at
// the editor window's place, as Linux hosts hand over (a plug-in written for them takes
// anything else for an X id too, and the X server refuses it); headless, the window.
void* EditorParent(win::HWND window) {
  if (const unsigned long x = win::EmbedXWindow(window)) return reinterpret_cast<void*>(static_cast<std::uintptr_t>(x));
  return window;
}

}  // namespace

void RegisterEditorWindowClass() {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = &PluginWindowProc;
  wc.hInstance = CopyInstance();
  wc.lpszClassName = kWindowClass;
  win::RegisterClass(&wc);
}

void UnregisterEditorWindowClass() { win::UnregisterClass(kWindowClass, CopyInstance()); }

win::LRESULT PluginWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  auto* wrapper = reinterpret_cast<CPluginWrapper*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  switch (message) {
    case win::WM_CLOSE:
      if (wrapper) wrapper->CloseEditor();
      win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
      break;
    case win::WM_PAINT:
      // The plug-in draws its own editor; the window itself draws nothing.
      if (wrapper) {
        win::PAINTSTRUCT paint{};
        win::BeginPaint(hwnd, &paint);
        win::EndPaint(hwnd, &paint);
      }
      break;
    default:
      break;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

bool CPluginWrapper::GetEditorSize(int* width, int* height) {
  if (!width || !height) return false;
  if (!effect_) {
    *width = 0;
    *height = 0;
    return false;
  }
  if (!(effect_->flags & effFlagsHasEditor)) {
    *width = kEmptyPanelWidth;
    *height = EmptyPanelHeight(effect_);
    return true;
  }
  ERect* rect = nullptr;
  if (editorWindow_) {
    Dispatcher(effEditGetRect, 0, 0, &rect, 0.0f);
  } else {
    // The plug-in knows its size only while its editor is open. A child window needs a
    // parent of ours, so a hidden top-level holds the temporary editor window; it goes
    // with it.
    win::HWND holder = win::CreateWindowEx(0, kWindowClass, kWindowTitle, win::WS_POPUP, 0, 0, kStartSize,
                                           kStartY + kStartSize, nullptr, nullptr, CopyInstance(), nullptr);
    win::HWND temporary = holder ? CreateEditorWindow(holder, nullptr) : nullptr;
    // Without a window the plug-in is not opened: a null parent is no place for an editor.
    if (temporary) Dispatcher(effEditOpen, 0, 0, EditorParent(temporary), 0.0f);
    Dispatcher(effEditGetRect, 0, 0, &rect, 0.0f);
    ERect copy = rect ? *rect : ERect{};
    if (temporary) Dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    if (holder) win::DestroyWindow(holder);
    *width = copy.right;
    *height = copy.bottom;
    return true;
  }
  *width = rect ? rect->right : 0;
  *height = rect ? rect->bottom : 0;
  return true;
}

bool CPluginWrapper::OpenEditor(win::HWND parent, int, int) {
  if (!effect_) return false;
  const bool hasEditor = (effect_->flags & effFlagsHasEditor) != 0;
  if (!editorOpen_) {
    editorWindow_ = CreateEditorWindow(parent, this);
    // A parent that is no window gives no editor window: the plug-in would get a null parent.
    if (!editorWindow_) return false;
    if (hasEditor) {
      Dispatcher(effEditOpen, 0, 0, EditorParent(editorWindow_), 0.0f);
      ERect* rect = nullptr;
      Dispatcher(effEditGetRect, 0, 0, &rect, 0.0f);
      if (rect) editorRect_ = *rect;
    } else {
      editorRect_ = ERect{0, 0, static_cast<VstInt16>(EmptyPanelHeight(effect_)), kEmptyPanelWidth};
    }
    win::RECT client{};
    win::GetClientRect(parent, &client);
    editorWidth_ = editorRect_.right - editorRect_.left;
    editorHeight_ = editorRect_.bottom - editorRect_.top;
    win::SetWindowPos(editorWindow_, nullptr, 0, (client.bottom - client.top) - editorRect_.bottom, editorWidth_,
                      editorHeight_, win::SWP_NOZORDER);
    Dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    win::ShowWindow(editorWindow_, win::SW_SHOWNORMAL);
    win::UpdateWindow(editorWindow_);
    win::RedrawWindow(editorWindow_, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_INTERNALPAINT);
    editorOpen_ = true;
  }
  int width = kEmptyPanelWidth;
  int height = EmptyPanelHeight(effect_);
  if (hasEditor) {
    ERect* rect = nullptr;
    Dispatcher(effEditGetRect, 0, 0, &rect, 0.0f);
    width = rect ? rect->right : 0;
    height = rect ? rect->bottom : 0;
  }
  if (listener_) listener_->ResizeEditor(width, height);
  editorRect_.bottom = static_cast<VstInt16>(height);
  win::SetWindowPos(editorWindow_, nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER);
  editorWidth_ = width;
  editorHeight_ = height;
  redrawCountDown_ = kOpenRedraws;
  return true;
}

bool CPluginWrapper::CloseEditor() {
  if (editorOpen_) {
    editorOpen_ = false;
    Dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    win::HWND window = editorWindow_;
    editorWindow_ = nullptr;
    if (window) win::DestroyWindow(window);
  }
  return true;
}

void CPluginWrapper::RedrawEditor() {
  if (editorOpen_ && editorWindow_)
    win::RedrawWindow(editorWindow_, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_INTERNALPAINT);
}
