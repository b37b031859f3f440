// The built-in "EDIT" class: one line of text with selection, caret, margins and a limit.
// The text itself is the window's text, so WM_GETTEXT and GetWindowText need nothing here.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "utf8.h"
#include "window_table.h"
#include "win/edit.h"
#include "win/input.h"
#include "win/testing/headless.h"

namespace win::detail {

namespace {

// Counts refused or shortened input; no sound is played.
std::atomic<long> g_beeps{0};

// The fields' own clipboard: cut, copy and paste between the fields of this process.
std::mutex g_clipboardMutex;
std::string g_clipboard;

// Per-window state kept beside the text, which lives in the window's title. Code that changes the
// title must also bring anchor and caret back within it, on character starts.
struct EditState {
  std::size_t anchor = 0;  // selection runs from anchor to caret (byte offsets)
  std::size_t caret = 0;
  // Counted in characters, unlike the byte offsets above.
  std::size_t limit = kEditDefaultLimit;
  HFONT font = nullptr;
  int leftMargin = 0;
  int rightMargin = 0;
  bool focused = false;
  bool hasFormatRect = false;
  RECT formatRect{0, 0, 0, 0};
  int scroll = 0;            // pixels the text is shifted left to keep the caret visible
  bool selecting = false;    // a left press inside moves the caret with the pointer
  bool ownsCapture = false;  // that press took the capture, so its release gives it back
};

// Creates the state on first use, so no message depends on WM_CREATE having come first. The cast
// relies on builtinState holding nothing but an EditState for these windows.
EditState& State(const std::shared_ptr<Window>& w) {
  if (!w->builtinState) w->builtinState = std::make_shared<EditState>();
  return *static_cast<EditState*>(w->builtinState.get());
}

std::size_t SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
std::size_t SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

// Width of the first bytes of the text; the count must not exceed its size.
int TextWidth(HDC dc, const std::string& text, std::size_t bytes) {
  SIZE size{0, 0};
  if (bytes > 0) GetTextExtentPoint32(dc, text.data(), static_cast<int>(bytes), &size);
  return size.cx;
}

// Applies the border after the format rectangle, then the margins. A client 100 wide with a border
// and margins 4 and 6 gives 5 to 93. EM_GETRECT returns this result, not the rectangle that was
// set.
RECT TextArea(const std::shared_ptr<Window>& w, const EditState& s) {
  RECT r{0, 0, ClientWidth(*w), ClientHeight(*w)};
  if (s.hasFormatRect) r = s.formatRect;
  if (w->style & WS_BORDER) InflateRect(&r, -1, -1);
  r.left += s.leftMargin;
  r.right -= s.rightMargin;
  return r;
}

// Left edge of the text for the alignment, and the scroll that keeps the caret inside.
int TextOrigin(HWND hwnd, const std::shared_ptr<Window>& w, EditState& s, HDC dc) {
  RECT area = TextArea(w, s);
  int full = TextWidth(dc, w->title, w->title.size());
  // One pixel is held back so that a caret after the last character still shows.
  int room = std::max(0, static_cast<int>(area.right - area.left) - 1);
  int x = area.left;
  // Alignment matters only while the text fits. With room 80 and text 30, centring shifts it by 25
  // and right alignment by 50; longer text starts from the left edge.
  if (full <= room) {
    s.scroll = 0;
    if (w->style & ES_CENTER) x = area.left + (room - full) / 2;
    if (w->style & ES_RIGHT) x = area.left + room - full;
    return x;
  }
  if (w->style & ES_AUTOHSCROLL) {
    int caretX = TextWidth(dc, w->title, s.caret);
    // Scrolls just far enough: with room 100, caret at 150 and scroll 0, the scroll becomes 50.
    if (caretX - s.scroll > room) s.scroll = caretX - room;
    if (caretX - s.scroll < 0) s.scroll = caretX;
    // Takes back scroll left over after the text shrinks: text 120 wide in room 100 allows 20 at
    // most.
    s.scroll = std::clamp(s.scroll, 0, std::max(0, full - room));
  }
  (void)hwnd;
  return area.left - s.scroll;
}

void Paint(HWND hwnd, const std::shared_ptr<Window>& w) {
  EditState& s = State(w);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  // Set before the parent is asked, so its WM_CTLCOLOREDIT handler can override the colours.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HBRUSH brush = nullptr;
  if (w->parent)
    brush = reinterpret_cast<HBRUSH>(
        SendMessage(w->parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  // The parent's handler may have destroyed this window. The shared pointer keeps the state
  // readable, but drawing has to stop.
  if (!IsWindow(hwnd)) {
    EndPaint(hwnd, &ps);
    return;
  }
  if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
  RECT client{0, 0, ClientWidth(*w), ClientHeight(*w)};
  FillRect(dc, &client, brush);
  if (w->style & WS_BORDER) {
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &client, frame);
    DeleteObject(frame);
  }
  HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
  RECT area = TextArea(w, s);
  // Set after the background and frame are drawn, so that only text, selection and caret are
  // confined to the text area.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int x = TextOrigin(hwnd, w, s, dc);
  // Centres the line vertically; a font taller than the area starts at its top instead.
  int y = area.top + std::max(0, static_cast<int>((area.bottom - area.top) - tm.tmHeight) / 2);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  const std::string& text = w->title;
  TextOut(dc, x, y, text.data(), static_cast<int>(text.size()));
  if (s.focused) {
    // Without focus neither selection nor caret is drawn. The selection inverts pixels, so it must
    // follow the text.
    if (SelStart(s) != SelEnd(s)) {
      RECT sel{x + TextWidth(dc, text, SelStart(s)), y, x + TextWidth(dc, text, SelEnd(s)), y + tm.tmHeight};
      InvertRect(dc, &sel);
    } else {
      int cx = x + TextWidth(dc, text, s.caret);
      HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
      HGDIOBJ oldPen = SelectObject(dc, pen);
      MoveToEx(dc, cx, y, nullptr);
      LineTo(dc, cx, y + tm.tmHeight);
      // A pen must be deselected before it is deleted.
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

void Changed(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The limit counts characters, so a text of accented letters holds as many as plain ones.
std::size_t CharCount(const std::string& text, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  // The minimum step of one byte guarantees that the loop ends.
  for (std::size_t i = from; i < to; i += std::max<std::size_t>(1, Utf8CharLength(text, i))) ++n;
  return n;
}

// Replaces the selection; false (and a beep) when the limit refuses it.
bool ReplaceSelection(const std::shared_ptr<Window>& w, EditState& s, const std::string& insert, bool limited) {
  std::string& text = w->title;
  std::size_t a = SelStart(s), b = SelEnd(s);
  // Counts the text as it would be after the edit. With limit 10, 10 characters present and 3
  // selected, inserting 3 passes and inserting 4 is refused with nothing changed. Callers pass
  // limited as false for deletions, EM_REPLACESEL and text PasteText has already cut.
  if (limited &&
      CharCount(text, 0, text.size()) - CharCount(text, a, b) + CharCount(insert, 0, insert.size()) > s.limit) {
    ++g_beeps;
    return false;
  }
  text.replace(a, b - a, insert);
  // The selection collapses to a caret just after the inserted text.
  s.anchor = s.caret = a + insert.size();
  return true;
}

// Pasted text stops at its first line break and is cut to what the limit leaves room for.
std::string PasteText(const std::string& text, const EditState& s, const std::string& clip) {
  std::string line = clip.substr(0, clip.find_first_of("\r\n"));
  // Selected characters are about to be replaced, so they free room. With limit 10 and 7
  // characters kept, "abcde" is cut to "abc" with one beep.
  std::size_t kept = CharCount(text, 0, text.size()) - CharCount(text, SelStart(s), SelEnd(s));
  // The sizes are unsigned; subtracting when the text already exceeds the limit would wrap to a
  // huge room.
  std::size_t room = kept >= s.limit ? 0 : s.limit - kept;
  std::size_t end = 0;
  for (std::size_t n = 0; end < line.size() && n < room; ++n)
    end += std::max<std::size_t>(1, Utf8CharLength(line, end));
  // Only the limit causes a beep; text dropped at a line break does not.
  if (end < line.size()) ++g_beeps;
  return line.substr(0, std::min(end, line.size()));
}

void CopySelection(const std::string& text, const EditState& s) {
  // An empty selection leaves the clipboard as it was.
  if (SelStart(s) == SelEnd(s)) return;
  std::lock_guard lock(g_clipboardMutex);
  g_clipboard = text.substr(SelStart(s), SelEnd(s) - SelStart(s));
}

// Returns a copy, so the caller works on the text without holding the lock.
std::string Clipboard() {
  std::lock_guard lock(g_clipboardMutex);
  return g_clipboard;
}

// Finds the character boundary nearest to x by walking until the measured width reaches it. With
// boundaries at 0, 8 and 16, x = 11 gives the one at 8, being 3 away rather than 5. Anything left
// of the text gives 0, anything beyond it the end.
std::size_t CaretFromX(HDC dc, const std::string& text, int x) {
  std::size_t best = 0;
  for (std::size_t i = 0; i <= text.size(); i += std::max<std::size_t>(1, Utf8CharLength(text, i))) {
    int wdt = TextWidth(dc, text, i);
    best = i;
    if (wdt >= x) {
      if (i > 0) {
        std::size_t prev = Utf8PrevStart(text, i);
        // A tie goes to the later boundary, since the comparison is strict.
        if (x - TextWidth(dc, text, prev) < wdt - x) best = prev;
      }
      return best;
    }
    if (i == text.size()) break;
  }
  return text.size();
}

// The caret under a client x, with the field's font and scroll.
std::size_t CaretAt(HWND hwnd, const std::shared_ptr<Window>& w, EditState& s, int clientX) {
  HDC dc = GetDC(hwnd);
  SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
  // Uses the same origin as painting, so the click is measured against the scrolled text; this may
  // also update the scroll.
  int x = TextOrigin(hwnd, w, s, dc);
  std::size_t caret = CaretFromX(dc, w->title, clientX - x);
  ReleaseDC(hwnd, dc);
  return caret;
}

}  // namespace

LRESULT EditWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Holding the shared pointer keeps the references below valid even if a nested message destroys
  // the window.
  auto w = WindowTable::Instance().Find(hwnd, true);
  if (!w) return 0;
  EditState& s = State(w);
  std::string& text = w->title;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (message) {
    case WM_CREATE:
      s.anchor = s.caret = 0;
      return 0;
    case WM_SETTEXT:
      text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      // The old offsets could lie beyond the new text, so they are reset with it. The limit is not
      // applied here.
      s.anchor = s.caret = 0;
      s.scroll = 0;
      Changed(hwnd);
      return TRUE;
    case WM_PAINT:
      Paint(hwnd, w);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills with the parent's brush
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(static_cast<std::uintptr_t>(lParam))) Changed(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
      // Asks a dialog to leave characters and arrow keys to the field, and tells it that EM_SETSEL
      // is understood.
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_SETFOCUS:
      s.focused = true;
      Changed(hwnd);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      Changed(hwnd);
      return 0;
    case EM_SETSEL: {
      auto start = static_cast<std::ptrdiff_t>(static_cast<std::intptr_t>(wParam));
      auto end = static_cast<std::ptrdiff_t>(lParam);
      if (start < 0) {
        s.anchor = s.caret;  // no selection
      } else {
        // Positions are bytes; one inside a character goes back to its start, so that no
        // edit can split a character.
        auto clampPos = [&](std::ptrdiff_t v) {
          // A negative end means the end of the text, so 0 and -1 select everything; a position
          // past the end also stops there.
          const std::size_t pos = v < 0 ? text.size() : static_cast<std::size_t>(v);
          std::size_t start = 0;
          while (start < text.size()) {
            // In "aéb" the é fills bytes 1 and 2, so position 2 falls back to 1.
            const std::size_t next = start + std::max<std::size_t>(1, Utf8CharLength(text, start));
            if (next > pos) break;
            start = next;
          }
          return start;
        };
        s.anchor = clampPos(start);
        s.caret = clampPos(end);
      }
      Changed(hwnd);
      return 0;
    }
    case EM_GETSEL: {
      auto a = static_cast<DWORD>(SelStart(s)), b = static_cast<DWORD>(SelEnd(s));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // The packed result holds only the low 16 bits of each offset; the pointers receive the full
      // values.
      return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(a), static_cast<WORD>(b)));
    }
    case EM_REPLACESEL:
      ReplaceSelection(w, s, lParam ? reinterpret_cast<const char*>(lParam) : "", false);
      Changed(hwnd);
      return 0;
    case EM_LIMITTEXT:
      // Zero restores the default. Lowering the limit does not shorten text already present.
      s.limit = wParam == 0 ? kEditDefaultLimit : wParam;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s.limit);
    case EM_SETMARGINS:
      // Each margin changes only when its flag is given; the left is in the low word, the right in
      // the high word.
      if (wParam & EC_LEFTMARGIN) s.leftMargin = LOWORD(static_cast<std::uintptr_t>(lParam));
      if (wParam & EC_RIGHTMARGIN) s.rightMargin = HIWORD(static_cast<std::uintptr_t>(lParam));
      Changed(hwnd);
      return 0;
    case EM_GETMARGINS:
      return MAKELPARAM(static_cast<WORD>(s.leftMargin), static_cast<WORD>(s.rightMargin));
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lParam) {
        s.formatRect = *reinterpret_cast<const RECT*>(lParam);
        s.hasFormatRect = true;
      } else {
        s.hasFormatRect = false;
      }
      // The EM_SETRECTNP form differs only in skipping the repaint.
      if (message == EM_SETRECT) Changed(hwnd);
      return 0;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = TextArea(w, s);
      return 0;
    case WM_CHAR: {
      auto cp = static_cast<char32_t>(wParam);
      // Control+C, +X, +V and +A arrive as control characters.
      if (cp == 0x03) return EditWindowProc(hwnd, WM_COPY, 0, 0);
      if (cp == 0x18) return EditWindowProc(hwnd, WM_CUT, 0, 0);
      if (cp == 0x16) return EditWindowProc(hwnd, WM_PASTE, 0, 0);
      if (cp == 0x01) return EditWindowProc(hwnd, EM_SETSEL, 0, -1);
      if (w->style & ES_READONLY) return 0;
      if (cp == 0x08) {
        // With nothing selected, Backspace first selects the previous character so that the shared
        // replace step removes it.
        if (SelStart(s) == SelEnd(s) && s.caret > 0) s.anchor = Utf8PrevStart(text, s.caret);
        ReplaceSelection(w, s, "", false);
      } else if (cp >= 0x20 && cp != 0x7F) {
        ReplaceSelection(w, s, EncodeUtf8(cp), true);
      } else {
        return 0;  // Return, Tab, Escape and other controls type nothing
      }
      Changed(hwnd);
      return 0;
    }
    case WM_KEYDOWN: {
      std::size_t caret = s.caret;
      switch (static_cast<int>(wParam)) {
        case VK_LEFT:
          caret = Utf8PrevStart(text, caret);
          break;
        case VK_RIGHT:
          caret = std::min(text.size(), caret + Utf8CharLength(text, caret));
          break;
        case VK_HOME:
          caret = 0;
          break;
        case VK_END:
          caret = text.size();
          break;
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          // Delete uses the same trick forwards, moving the caret over the next character while
          // the anchor stays.
          if (SelStart(s) == SelEnd(s)) s.caret = std::min(text.size(), s.caret + Utf8CharLength(text, s.caret));
          ReplaceSelection(w, s, "", false);
          Changed(hwnd);
          return 0;
        default:
          return 0;
      }
      s.caret = caret;
      // With Shift held the anchor stays put, so the movement extends the selection.
      if (!shift) s.anchor = caret;
      Changed(hwnd);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Taking the focus runs other handlers, which may destroy this window.
      if (!IsWindow(hwnd)) return 0;
      s.caret = CaretAt(hwnd, w, s, GET_X_LPARAM(lParam));
      if (!shift) s.anchor = s.caret;
      s.selecting = true;
      // A field that already holds the capture (an owner gave it) keeps it after the release.
      s.ownsCapture = GetCapture() != hwnd;
      if (s.ownsCapture) SetCapture(hwnd);
      Changed(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // Also ignores moves without the left button down, should the release have gone elsewhere.
      if (!s.selecting || !(wParam & MK_LBUTTON)) return 0;
      std::size_t caret = CaretAt(hwnd, w, s, GET_X_LPARAM(lParam));
      if (caret != s.caret) {
        s.caret = caret;
        Changed(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (!s.selecting) return 0;
      s.selecting = false;
      // A capture that another window has since taken is left alone.
      if (s.ownsCapture && GetCapture() == hwnd) ReleaseCapture();
      s.ownsCapture = false;
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture ends the drag, because the button release may never arrive here.
      s.selecting = false;
      s.ownsCapture = false;
      return 0;
    case WM_COPY:
      CopySelection(text, s);
      return 0;
    case WM_CUT:
    case WM_CLEAR:
      // Read-only stops a cut before it reaches the clipboard, so nothing is copied either.
      if (w->style & ES_READONLY) return 0;
      if (message == WM_CUT) CopySelection(text, s);
      ReplaceSelection(w, s, "", false);
      Changed(hwnd);
      return 0;
    case WM_PASTE:
      if (w->style & ES_READONLY) return 0;
      // PasteText has already applied the limit, so the replacement itself runs unlimited.
      ReplaceSelection(w, s, PasteText(text, s, Clipboard()), false);
      Changed(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace win::detail

namespace win::headless {
// A running total for all fields in the process; compare two readings to see what one action
// caused.
long EditBeeps() { return detail::g_beeps.load(); }
}  // namespace win::headless
