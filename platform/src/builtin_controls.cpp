// The built-in classes besides EDIT: push buttons and static texts (used by the layer's
// own dialogs), registered once per process.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "window_table.h"
#include "win/cursor.h"
#include "win/dialog.h"
#include "win/icon.h"
#include "win/resource.h"

namespace win::detail {

namespace {

constexpr WORD kButtonClicked = 0;

struct ButtonState {
  bool pressed = false;
};

// Draws buttons and text statics alike. It fills the whole client area itself because both window
// procedures answer WM_ERASEBKGND with 1, so nothing else clears the old label.
void PaintLabel(HWND hwnd, bool button, bool pressed) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(button && pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  if (button) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  // Labels longer than 1023 characters are drawn cut off.
  char text[1024];
  GetWindowText(hwnd, text, sizeof text);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // A static text longer than its line wraps at words from the top, as a static does; one
  // line stays centred in its height.
  UINT layout = DT_SINGLELINE | DT_VCENTER;
  // The text is measured on one line in a copy, so r keeps the client size for the real drawing.
  // In a client 100 wide, a label measuring 140 wraps, and one measuring 90 stays on a single
  // centred line. Buttons are never measured and so never wrap.
  if (!button) {
    RECT needed = r;
    DrawText(dc, text, -1, &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (std::strchr(text, '\n') || needed.right > r.right) layout = DT_WORDBREAK;
  }
  DrawText(dc, text, -1, &r, layout | DT_NOPREFIX | (button ? DT_CENTER : DT_LEFT));
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = WindowTable::Instance().Find(hwnd, true);
  if (!w) return 0;
  // The state is made on the first message the control gets. builtinState carries no type of its
  // own, so the cast below holds only while this procedure alone fills it for its windows.
  if (!w->builtinState) w->builtinState = std::make_shared<ButtonState>();
  auto& s = *static_cast<ButtonState*>(w->builtinState.get());
  switch (message) {
    case WM_PAINT:
      PaintLabel(hwnd, true, s.pressed);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      s.pressed = true;
      // With the mouse captured, the button-up arrives here even when the pointer has left the
      // control. Otherwise the button would stay drawn as pressed.
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      // The old value is kept because a click needs both halves: a press that began on this button
      // and a release inside it. PtInRect leaves out the right and bottom edges, so in a client 80
      // wide x = 79 counts and x = 80 does not.
      bool was = s.pressed;
      s.pressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      RECT r;
      GetClientRect(hwnd, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Posted rather than sent, so the parent's handler runs after this procedure has returned
      // and may destroy the button. The low word carries the id and the high word the
      // notification: id 7 gives wParam 7, as kButtonClicked is 0.
      if (was && PtInRect(&r, p) && w->parent)
        PostMessage(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), kButtonClicked),
                    reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

namespace {

// A picture static's bitmap; the control does not own one set by STM_SETIMAGE, as on the
// original platform, but owns the one it loaded from its text.
struct PictureState {
  HBITMAP bitmap = nullptr;
  bool loaded = false;
  // Frees only a bitmap loaded from the control's text; one set by message remains its sender's to
  // delete.
  ~PictureState() {
    if (loaded && bitmap) DeleteObject(bitmap);
  }
};

// The static's type is a number within the masked bits, not a flag, so it is compared whole.
bool IsPicture(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP; }

// The window must still be in the table, and be a picture static: callers check IsPicture first.
// The reference lives as long as the window's record keeps its state.
PictureState& Picture(HWND hwnd) {
  auto w = WindowTable::Instance().Find(hwnd, true);
  if (!w->builtinState) w->builtinState = std::make_shared<PictureState>();
  return *static_cast<PictureState*>(w->builtinState.get());
}

// The control takes the picture's size, as a picture static does.
void FitToPicture(HWND hwnd, HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return;
  SetWindowPos(hwnd, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
}

void PaintPicture(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  HBITMAP bitmap = Picture(hwnd).bitmap;
  BITMAP info{};
  if (bitmap && GetObject(bitmap, sizeof info, &info)) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    // The bitmap is selected out before the context goes, as a bitmap still selected cannot be
    // deleted or selected elsewhere.
    SelectObject(source, old);
    DeleteDC(source);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // Text statics leave creation to DefWindowProc.
      if (!IsPicture(hwnd)) break;
      // "#<id>": the bitmap resource of the module the control was made for.
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      const char* text = create ? create->lpszName : nullptr;
      if (text && text[0] == '#') {
        PictureState& state = Picture(hwnd);
        // The text "#120" loads the bitmap resource with id 120.
        state.bitmap = LoadBitmap(create->hInstance, MAKEINTRESOURCE(static_cast<unsigned>(std::atoi(text + 1))));
        state.loaded = state.bitmap != nullptr;
        FitToPicture(hwnd, state.bitmap);
      }
      return 0;
    }
    case STM_SETIMAGE: {
      if (!IsPicture(hwnd) || wParam != IMAGE_BITMAP) return 0;
      PictureState& state = Picture(hwnd);
      // Only a bitmap that a sender set is handed back. One the control loaded is deleted here
      // instead, and null is returned so that the sender does not get a dead handle.
      HBITMAP old = state.loaded ? nullptr : state.bitmap;
      if (state.loaded && state.bitmap) DeleteObject(state.bitmap);
      state.bitmap = reinterpret_cast<HBITMAP>(lParam);
      state.loaded = false;
      FitToPicture(hwnd, state.bitmap);
      InvalidateRect(hwnd, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      return IsPicture(hwnd) && wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(Picture(hwnd).bitmap) : 0;
    case WM_PAINT:
      if (IsPicture(hwnd))
        PaintPicture(hwnd);
      else
        PaintLabel(hwnd, false, false);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void EnsureBuiltinClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& table = WindowTable::Instance();
    // A class background given as a system colour is its index plus one, which keeps colour 0
    // apart from a null brush.
    table.AddBuiltinClass("EDIT", EditWindowProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                          LoadCursor(nullptr, IDC_IBEAM));
    table.AddBuiltinClass("BUTTON", ButtonWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                          LoadCursor(nullptr, IDC_ARROW));
    table.AddBuiltinClass("STATIC", StaticWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                          LoadCursor(nullptr, IDC_ARROW));
    table.AddBuiltinClass("PelorinDialog", DefWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                          LoadCursor(nullptr, IDC_ARROW));
    // Dialogs made from dialog resources.
    table.AddBuiltinClass("#32770", DefDlgProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                          LoadCursor(nullptr, IDC_ARROW), DLGWINDOWEXTRA);
  });
}

}  // namespace win::detail
