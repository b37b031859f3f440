// Icons and dialogs made from a module's resources: icon pictures at the sizes asked for,
// dialogs from their text templates with a picture control showing a bitmap resource.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "bmp_bytes.h"
#include "win/dialog.h"
#include "win/error.h"
#include "win/icon.h"
#include "win/message.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/testing/headless.h"
#include "window_test_support.h"

using namespace win;
using bmptest::Bmp;
using window_tests::HeadlessWindows;

namespace {

// Builds icons and dialogs from resources that each test registers under the running program's
// module, then checks their sizes, pixels and error codes. Test bitmaps encode each pixel's
// position in its colour, so one sampled pixel shows how a picture was scaled or placed. Resource
// bytes are registered by address, so the fixture owns them and unregisters the module before they
// are freed. A recording dialog procedure leaves what it saw in globals, which the dialog test
// reads after creation.
SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

// Works through a temporary memory device context. The old bitmap is selected back before that is
// deleted, so the caller's bitmap is free to be deleted afterwards.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

class ResourceDialogs : public HeadlessWindows {
 protected:
  void SetUp() override {
    HeadlessWindows::SetUp();
    program_ = GetModuleHandle(nullptr);
  }
  void TearDown() override {
    // Unregistered while kept_ still holds the bytes, since the registrations point into it.
    resources::UnregisterModule(program_);
    HeadlessWindows::TearDown();
  }
  // Registers the stored copy, not the argument, which is often a temporary that dies with the
  // call.
  void Add(const char* type, unsigned id, const std::string& bytes) {
    kept_.push_back(bytes);
    resources::Register(program_, type, id, kept_.back().data(), kept_.back().size());
  }

  HMODULE program_ = nullptr;
  // A deque leaves its elements in place on push_back. A growing vector would move them, and a
  // short string's bytes move with the string object.
  std::deque<std::string> kept_;  // registered bytes must not move
};

TEST_F(ResourceDialogs, AnIconResourceLoadsAtEverySizeAskedFor) {
  Add(RT_ICON, 110, Bmp(64, 64));
  const struct {
    int cx, cy;
    // Asking for 0 x 0 gives the picture's own size, 64 x 64.
    SIZE expected;
  } cases[] = {{32, 32, {32, 32}}, {16, 16, {16, 16}}, {0, 0, {64, 64}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cx);
    auto icon = static_cast<HICON>(LoadImage(program_, MAKEINTRESOURCE(110), IMAGE_ICON, c.cx, c.cy, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(info.hbmMask, nullptr);
    const SIZE size = SizeOf(info.hbmColor);
    EXPECT_EQ(size.cx, c.expected.cx);
    EXPECT_EQ(size.cy, c.expected.cy);
    // The picture's pixel (x, y) is (x, y, 7); scaled by nearest neighbour from the middle.
    const int scale = 64 / size.cx;
    // At 32 the scale is 2, so (3, 5) shows source pixel (7, 11); at 16 it is 4 and gives (14,
    // 22); at 64 it is 1 and the halves round down to nothing.
    EXPECT_EQ(PixelOf(info.hbmColor, 3, 5), RGB(3 * scale + scale / 2, 5 * scale + scale / 2, 7));
    // The colour bitmap from GetIconInfo belongs to the caller and is deleted apart from the icon.
    DeleteObject(info.hbmColor);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon)) << "gone";
    EXPECT_FALSE(GetIconInfo(icon, &info));
  }
}

TEST_F(ResourceDialogs, MissingOrBrokenIconsGiveNull) {
  Add(RT_ICON, 111, "not a picture");
  // Cleared so that an error left by an earlier call cannot satisfy the check.
  SetLastError(0);
  // Nothing is registered as 112, while 111 exists but cannot be read; the two cases must report
  // different errors.
  EXPECT_EQ(LoadImage(program_, MAKEINTRESOURCE(112), IMAGE_ICON, 32, 32, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(LoadImage(program_, MAKEINTRESOURCE(111), IMAGE_ICON, 32, 32, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
}

// Sees every message the dialog procedure is given.
std::vector<UINT> g_dialogMessages;
LPARAM g_initParam = 0;
HWND g_initFocus = nullptr;

// Returning TRUE for WM_INITDIALOG accepts the focus control offered in wParam, and FALSE leaves
// every other message to the default handling.
INT_PTR RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  g_dialogMessages.push_back(message);
  if (message == WM_INITDIALOG) {
    g_initParam = lParam;
    g_initFocus = reinterpret_cast<HWND>(wParam);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ResourceDialogs, ADialogResourceBuildsAPopUpWithAPictureOfItsBitmap) {
  Add(RT_BITMAP, 120, Bmp(58, 25));
  // The control asks for 10 x 10 and names bitmap 120, whose 58 x 25 must win.
  Add(RT_DIALOG, 102,
      "DIALOG 0x90000880 0 0 20 10\n"
      "CONTROL STATIC 1000 0x5000000E 0 0 10 10 #120\n");
  g_dialogMessages.clear();
  HWND dialog = CreateDialogParam(program_, MAKEINTRESOURCE(102), nullptr, &RecordingDialogProc, 77);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(g_initParam, 77);
  EXPECT_EQ(std::count(g_dialogMessages.begin(), g_dialogMessages.end(), WM_INITDIALOG), 1);
  HWND picture = GetDlgItem(dialog, 1000);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(g_initFocus, picture);
  EXPECT_TRUE(IsWindowVisible(dialog)) << "WS_VISIBLE in the template";
  // The picture takes its bitmap's size; DS_CENTER centres the dialog on the screen.
  RECT r{};
  GetWindowRect(picture, &r);
  EXPECT_EQ(r.right - r.left, 58);
  EXPECT_EQ(r.bottom - r.top, 25);
  GetWindowRect(dialog, &r);
  // The template's position of 0 gives way to centring. On a screen 1280 wide, (1280 - 20) / 2 is
  // 630.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 20) / 2);
  // Sized to the picture, the dialog shows it.
  SetWindowPos(dialog, nullptr, 0, 0, 58, 25, SWP_NOMOVE | SWP_NOZORDER);
  // Paints at once without a message loop. The picture is a window of its own and needs its own
  // call.
  UpdateWindow(dialog);
  UpdateWindow(picture);
  const headless::Picture shown = headless::Snapshot(dialog);
  ASSERT_GE(shown.width, 58);
  // The snapshot packs red highest, so pixel (3, 5, 7) reads 0x030507. The last pixel, (57, 24,
  // 7), is 0x391807, which shows that the picture is not cut off.
  EXPECT_EQ(shown.At(3, 5), 0x030507u);
  EXPECT_EQ(shown.At(57, 24), 0x391807u);
  EXPECT_NE(SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  DestroyWindow(dialog);
  EXPECT_FALSE(IsWindow(picture));
}

TEST_F(ResourceDialogs, BrokenOrMissingTemplatesMakeNoWindow) {
  // One template starts without its DIALOG line, the other has a letter where the width belongs.
  Add(RT_DIALOG, 103, "CONTROL STATIC 1 0 0 0 1 1 x\n");
  Add(RT_DIALOG, 104, "DIALOG 0x80000000 0 0 x 10\n");
  const long before = headless::LiveWindows();
  for (unsigned id : {103u, 104u}) {
    // Reset in each round, so the second template cannot pass on the first one's error.
    SetLastError(0);
    EXPECT_EQ(CreateDialog(program_, MAKEINTRESOURCE(id), nullptr, &RecordingDialogProc), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  }
  EXPECT_EQ(CreateDialog(program_, MAKEINTRESOURCE(105), nullptr, &RecordingDialogProc), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A failure must not leave a half-built dialog or control behind.
  EXPECT_EQ(headless::LiveWindows(), before);
}

}  // namespace
