/*
 * Gives the toolkit tests a memory bitmap filled with one colour to draw on, a fresh host window
 * for each test, and a drop handler that logs the items it is offered. A fixture calls SetUp
 * before it builds a frame on the host, and releases that frame before TearDown.
 */
#include "toolkit_test_support.h"

#include "vstgui/CDragContainer.h"
#include "win/testing/headless.h"

namespace toolkit_tests {

bool ColourView::onDrop(CDrawContext*, CDragContainer* drag, const CPoint& where) {
  events += "drop;";
  dropAt = where;
  std::int32_t size = 0, type = 0;
  // Each item comes with its size, so the string is built from pointer and length and needs no
  // terminator.
  for (void* item = drag->first(size, type); item; item = drag->next(size, type))
    dropped.push_back((type == kText ? "t:" : "f:") + std::string(static_cast<const char*>(item), size));
  return acceptDrop;
}

Surface::Surface(int width, int height, CColor paper) {
  win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  dc = win::CreateCompatibleDC(screen);
  bitmap = win::CreateCompatibleBitmap(screen, width, height);
  win::DeleteDC(screen);
  old = win::SelectObject(dc, bitmap);
  win::HBRUSH brush = win::CreateSolidBrush(MakeColorRef(paper));
  win::RECT all{0, 0, width, height};
  win::FillRect(dc, &all, brush);
  win::DeleteObject(brush);
}

Surface::~Surface() {
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first.
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  win::DeleteObject(bitmap);
}

namespace {
win::LRESULT hostProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}
}  // namespace

void HostWindowTest::SetUp() {
  win::headless::Reset();
  win::MSG m;
  win::PeekMessage(&m, nullptr, 0, 0, win::PM_NOREMOVE);
  win::WNDCLASS wc{};
  wc.lpfnWndProc = hostProc;
  wc.lpszClassName = "ToolkitTestHost";
  ASSERT_NE(win::RegisterClass(&wc), 0);
  // The added 6 and 23 are for the borders and the caption, leaving the 200 x 120 client area that
  // the frames fill.
  host = win::CreateWindowEx(0, "ToolkitTestHost", "Host", win::WS_CAPTION | win::WS_VISIBLE, 100, 60, 200 + 6,
                             120 + 23, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
}

void HostWindowTest::TearDown() {
  EXPECT_EQ(win::headless::WatchdogTrips(), 0);
  // The window has to go before its class can be unregistered.
  if (win::IsWindow(host)) win::DestroyWindow(host);
  win::UnregisterClass("ToolkitTestHost", nullptr);
}

win::POINT HostWindowTest::screenOf(CFrame* frame, int x, int y) const {
  win::POINT p{x, y};
  win::ClientToScreen(frame->getSystemWindow(), &p);
  return p;
}

}  // namespace toolkit_tests
