/*
 * Shows a small captioned dialog, runs its own message loop and returns the chosen button with the
 * field's text. The text is measured first because the window size and the child positions depend
 * on it. DialogProc and the loop then communicate through one DialogData on the stack of
 * RunModalDialog, whose address the window keeps in its user data. The loop ends once a choice is
 * stored there, and the dialog is destroyed before that stack frame goes.
 */
#include "modal_dialog.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "win/edit.h"
#include "win/gdi.h"
#include "win/input.h"

namespace win::detail {

namespace {

// Button i gets control id 100 + i, so the third button sends 102 and DialogProc turns that back
// into index 2.
constexpr int kButtonBase = 100;

struct DialogData {
  // -1 stands for closed or Escape, and 0 and up is a button index.
  int chosen = -2;  // -2: still open
  int defaultButton = 0;
  HWND field = nullptr;
};

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until RunModalDialog has stored the pointer, hence the checks below.
  auto* data = reinterpret_cast<DialogData*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (data && LOWORD(wParam) >= kButtonBase) data->chosen = LOWORD(wParam) - kButtonBase;
      return 0;
    case WM_CLOSE:
      // Only the choice is recorded; the window stays alive so that the field can still be read
      // after the loop.
      if (data) data->chosen = -1;
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The dialog's width and the height its text takes wrapped at words in the layer's
// dialog font: the text is shown whole. A long text gets a wider box, within the screen.
std::pair<int, int> TextBox(const std::string& text) {
  constexpr int kNarrow = 420, kWide = 600, kMinTextHeight = 40, kWideFromLines = 4;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return {kNarrow, kMinTextHeight};
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  auto heightAt = [&](int width) {
    // The 24 is a margin of 12 on each side, the same as the text control gets in RunModalDialog.
    RECT r{0, 0, width - 24, 0};
    // DT_CALCRECT draws nothing and writes the needed size into r.
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return std::pair<int, int>{r.bottom, r.right};
  };
  SIZE line{};
  GetTextExtentPoint32(dc, "X", 1, &line);
  int width = kNarrow;
  auto [height, widest] = heightAt(width);
  const int wide = std::min(kWide, GetSystemMetrics(SM_CXSCREEN) - 40);
  // The quotient is the number of wrapped lines: with a line height of 16, a text 64 high has 4
  // lines and gets the wide box.
  if (line.cy > 0 && height / line.cy >= kWideFromLines && wide > width) {
    width = wide;
    std::tie(height, widest) = heightAt(width);
  }
  // A single word longer than the line widens the box to it.
  width = std::max(width, widest + 24);
  SelectObject(dc, old);
  DeleteDC(dc);
  return {width, std::max(kMinTextHeight, height)};
}

}  // namespace

DialogResult RunModalDialog(HWND owner, const std::string& caption, const std::string& text,
                            const std::vector<std::string>& buttons, int defaultButton, bool withField,
                            const std::string& initialField) {
  DialogResult result;
  const int buttonW = 90, buttonH = 26;
  const auto [width, textH] = TextBox(text);
  const int fieldH = withField ? 26 : 0;
  // A text 40 high with a field gives 12 + 40 + 36 + 26 + 14 = 128.
  const int height = 12 + textH + (withField ? fieldH + 10 : 0) + buttonH + 14;
  RECT frame{0, 0, width, height};
  int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  HWND dialog = CreateWindowEx(WS_EX_TOPMOST, "PelorinDialog", caption.c_str(), WS_POPUP | WS_CAPTION, x, y,
                               frame.right + 6, frame.bottom + 26, owner, nullptr, nullptr, nullptr);
  if (!dialog) return result;
  DialogData data;
  data.defaultButton = defaultButton;
  SetWindowLongPtr(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&data));
  SetWindowLongPtr(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogProc));
  CreateWindowEx(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, 12, 12, width - 24, textH, dialog, nullptr, nullptr,
                 nullptr);
  if (withField) {
    data.field = CreateWindowEx(0, "EDIT", initialField.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 12,
                                12 + textH + 4, width - 24, fieldH, dialog, nullptr, nullptr, nullptr);
    // Leaves room for the terminator in the MAX_PATH buffer that reads the field back.
    SendMessage(data.field, EM_LIMITTEXT, MAX_PATH - 1, 0);
  }
  // Right-aligns the row: two buttons in a width of 420 start at 220 and 318, and the last ends at
  // 408, 12 short of the edge.
  int bx = width - 12 - static_cast<int>(buttons.size()) * (buttonW + 8) + 8;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    CreateWindowEx(0, "BUTTON", buttons[i].c_str(), WS_CHILD | WS_VISIBLE, bx + static_cast<int>(i) * (buttonW + 8),
                   height - buttonH - 12, buttonW, buttonH, dialog,
                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kButtonBase + i)), nullptr, nullptr);
  }
  // An owner that was already disabled must stay so afterwards, so its state is remembered.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(data.field ? data.field : dialog);

  MSG msg;
  while (data.chosen == -2 && IsWindow(dialog)) {
    BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
      break;
    }
    if (got < 0) break;
    // Taken before dispatch, since the focused child would otherwise receive the key instead of
    // the dialog.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
        (msg.hwnd == dialog || IsChild(dialog, msg.hwnd))) {
      data.chosen = msg.wParam == VK_RETURN ? data.defaultButton : -1;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // A loop ended by a quit message or a destroyed window leaves -2, which is reported as -1.
  result.button = data.chosen >= 0 ? data.chosen : -1;
  if (data.field && IsWindow(data.field)) {
    char buffer[MAX_PATH];
    GetWindowText(data.field, buffer, sizeof buffer);
    result.field = buffer;
  }
  // Enabled before the dialog goes, because a disabled owner could not be activated in its place.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace win::detail
