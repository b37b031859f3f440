#include "modal_dialog.h"

#include <algorithm>

#include "win/edit.h"
#include "win/input.h"

namespace win::detail {

namespace {

constexpr int kButtonBase = 100;

struct DialogData {
  int chosen = -2;  // -2: still open
  int defaultButton = 0;
  HWND field = nullptr;
};

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<DialogData*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (data && LOWORD(wParam) >= kButtonBase) data->chosen = LOWORD(wParam) - kButtonBase;
      return 0;
    case WM_CLOSE:
      if (data) data->chosen = -1;
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

DialogResult RunModalDialog(HWND owner, const std::string& caption, const std::string& text,
                            const std::vector<std::string>& buttons, int defaultButton, bool withField,
                            const std::string& initialField) {
  DialogResult result;
  const int width = 420, buttonW = 90, buttonH = 26;
  const int textH = 40, fieldH = withField ? 26 : 0;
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
    SendMessage(data.field, EM_LIMITTEXT, MAX_PATH - 1, 0);
  }
  int bx = width - 12 - static_cast<int>(buttons.size()) * (buttonW + 8) + 8;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    CreateWindowEx(0, "BUTTON", buttons[i].c_str(), WS_CHILD | WS_VISIBLE, bx + static_cast<int>(i) * (buttonW + 8),
                   height - buttonH - 12, buttonW, buttonH, dialog,
                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kButtonBase + i)), nullptr, nullptr);
  }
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
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
        (msg.hwnd == dialog || IsChild(dialog, msg.hwnd))) {
      data.chosen = msg.wParam == VK_RETURN ? data.defaultButton : -1;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  result.button = data.chosen >= 0 ? data.chosen : -1;
  if (data.field && IsWindow(data.field)) {
    char buffer[MAX_PATH];
    GetWindowText(data.field, buffer, sizeof buffer);
    result.field = buffer;
  }
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace win::detail
