/*
 * Runs the in-place edit of a text box in a subclassed EDIT window. Show opens the window over the
 * box, WindowProcedure watches for the keys, presses and focus changes that end the edit, and
 * Finish closes it and reports to the box. The commit flag and the saved focus window are
 * process-wide and are set through their static setters, apart from the edit's own state in the
 * shared instance.
 */
#include "CtrlPopupEditBox.h"

#include <string>

#include "CtrlRoot.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "VApplication.h"
#include "VFont.h"
#include "win/cursor.h"
#include "win/edit.h"

namespace VCtrl {

namespace {

CtrlPopupEditBox* g_sharedPopupEditBox = nullptr;
bool g_commit = false;
win::HWND g_savedPreviousFocus = nullptr;

constexpr win::WPARAM kTab = 9;
constexpr win::WPARAM kEnter = 13;
constexpr win::WPARAM kEscape = 27;

// The buffer has one place more than the text for the terminator, which the resize drops again:
// "abc" gives length 3, a buffer of 4 and a result of 3.
std::string WindowText(win::HWND window) {
  // The whole text: an initial text longer than the typing limit comes back unchanged.
  const int length = win::GetWindowTextLength(window);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  win::GetWindowText(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

CtrlPopupEditBox::~CtrlPopupEditBox() { DestroyWindow(); }

CtrlPopupEditBox* CtrlPopupEditBox::Shared() {
  if (!g_sharedPopupEditBox) g_sharedPopupEditBox = new CtrlPopupEditBox();
  return g_sharedPopupEditBox;
}

void CtrlPopupEditBox::Discard() {
  delete g_sharedPopupEditBox;
  g_sharedPopupEditBox = nullptr;
}

void CtrlPopupEditBox::SetCommitFlag(bool on) { g_commit = on; }

void CtrlPopupEditBox::SavePreviousFocus(win::HWND window) { g_savedPreviousFocus = window; }

bool CtrlPopupEditBox::Show(const SRect& rect, win::HWND parent, CtrlTextBox* box) {
  m_rect = rect;
  // A box whose edit is pushed aside by a new one just leaves its editing state: its typed text is
  // dropped and its listener gets no event.
  if (m_box && m_box != box) m_box->m_editing = false;
  m_box = nullptr;
  DestroyWindow();
  win::HWND window = win::CreateWindowEx(win::WS_EX_TOPMOST, "EDIT", "",
                                         win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::ES_AUTOHSCROLL,
                                         rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, parent,
                                         nullptr, VApplication::GetInstanceHandle(), nullptr);
  if (!window) return false;
  m_window = window;
  m_previous = reinterpret_cast<win::WNDPROC>(
      win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&WindowProcedure)));
  // Until this is set the window procedure finds no instance and uses the default handling, so
  // m_window and m_previous must be filled in before it.
  win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  m_box = box;
  win::ShowWindow(window, win::SW_SHOW);
  const char* text = box->GetStringValue();
  win::SetWindowText(window, text ? text : "");
  win::SetFocus(window);
  // With the capture, presses outside the window arrive here too, which is how WindowProcedure can
  // see them and end the edit.
  win::SetCapture(window);
  win::SendMessage(window, win::EM_LIMITTEXT, kTypingLimit, 0);
  CtrlTextBoxStyle* style = box->GetTextBoxStyle();
  VFoundation::VFont* font = style && style->GetFont() ? style->GetFont() : GetDefaultFont();
  win::SendMessage(window, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(font->GetHandle()), 0);
  win::RECT format{0, 0, 100, rect.size.height};
  win::SendMessage(window, win::EM_SETRECTNP, 0, reinterpret_cast<win::LPARAM>(&format));
  // Selects the whole text, so the first typed character replaces it.
  win::SendMessage(window, win::EM_SETSEL, 0, -1);
  return true;
}

void CtrlPopupEditBox::Abandon(CtrlTextBox* box) {
  if (g_sharedPopupEditBox && box && g_sharedPopupEditBox->m_box == box) g_sharedPopupEditBox->Finish(false, false);
}

void CtrlPopupEditBox::DestroyWindow() {
  win::HWND window = m_window;
  if (!window) return;
  // Cleared before the window is destroyed, so a nested call returns at once instead of destroying
  // it twice.
  m_window = nullptr;
  // The dying window's last messages (its focus loss among them) go to the field itself.
  win::SetWindowLongPtr(window, win::GWLP_USERDATA, 0);
  win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(m_previous));
  win::DestroyWindow(window);
  win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
}

void CtrlPopupEditBox::Finish(bool commit, bool notify) {
  CtrlTextBox* box = m_box;
  // Read first, as the text is gone once the window is destroyed.
  const std::string text = commit && m_window ? WindowText(m_window) : std::string();
  // The box lives on in a local only, so a second Finish during the teardown finds none and
  // reports nothing.
  m_box = nullptr;
  DestroyWindow();
  if (!box) return;
  box->m_editing = false;
  if (CtrlRoot* root = box->GetRoot()) root->SetPreviousFocusWindow(g_savedPreviousFocus);
  box->Invalidate();
  if (!notify) return;  // the box may be on its way out: no reference is taken
  // Held until the listener is done with it: the listener may remove or release the box.
  box->Retain();
  if (commit) box->SetText(text.c_str());
  // The listener may start another edit or discard the pop-up, so no member may be used from here
  // on.
  box->SendEvent(commit ? kEventActivated : kEventEditEndedWithoutCommit, 0);
  box->Release();
}

win::LRESULT CtrlPopupEditBox::WindowProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                               win::LPARAM lParam) {
  auto* self = reinterpret_cast<CtrlPopupEditBox*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  if (!self || self->m_window != hwnd) return win::DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case win::WM_GETDLGCODE:
      // Asks a dialog's key handling to leave Tab, Enter and Escape to this window, or WM_CHAR
      // would not see them.
      return win::DLGC_WANTALLKEYS;
    case win::WM_CHAR:
      if (wParam == kTab || wParam == kEnter || wParam == kEscape) {
        g_commit = false;
        self->Finish(wParam != kEscape, true);
        return 0;
      }
      break;
    case win::WM_LBUTTONDOWN: {
      const int x = win::GET_X_LPARAM(lParam);
      const int y = win::GET_Y_LPARAM(lParam);
      // Coordinates are relative to the window and can be negative under capture. For a window of
      // 80 by 20, (-5, 10) ends the edit, while (80, 20) still counts as inside.
      if (x < 0 || y < 0 || x > self->m_rect.size.width || y > self->m_rect.size.height) {
        g_commit = self->m_commitOnFocusLoss;
        self->Finish(g_commit, true);
        return 0;
      }
      break;
    }
    case win::WM_KILLFOCUS:
      // Losing the focus commits only if the edit's flag is still set and the box asked for it;
      // otherwise the typed text is dropped.
      self->Finish(g_commit && self->m_commitOnFocusLoss, true);
      return 0;
    default:
      break;
  }
  return win::CallWindowProc(self->m_previous, hwnd, message, wParam, lParam);
}

}  // namespace VCtrl
