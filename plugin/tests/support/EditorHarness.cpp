/*
 * Plays the host side of the editor: it makes a window and a plug-in, opens the editor in that
 * window through the dispatcher, and feeds it idle calls and mouse input. Tests then read the
 * result either from the view objects or from the pixels on the headless screen. Pixel checks need
 * the pending drawing done first, so they idle the plug-in and the frame and drain the message
 * queue before taking a picture.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

#include "TestHost.h"
#include "ViewDescription.h"
#include "test_support.h"
#include "vstgui/CFrame.h"
#include "vstgui/CMovieMap.h"
#include "vstgui/COffscreenContext.h"
#include "vstgui/CViewContainer.h"
#include "win/message.h"
#include "win/testing/headless.h"

namespace quorvintest {

namespace {

constexpr const char* kHostClass = "QuorvinEditorTestHost";

win::LRESULT HostProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

EditorHarness::EditorHarness() {
  win::headless::Reset();
  win::MSG m;
  // In Win32 a peek gives the thread its message queue; PM_NOREMOVE leaves any message in place.
  win::PeekMessage(&m, nullptr, 0, 0, win::PM_NOREMOVE);
  win::WNDCLASS wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = kHostClass;
  win::RegisterClass(&wc);
  host_ = win::CreateWindowEx(0, kHostClass, "Host", win::WS_VISIBLE, 40, 30, QuorvinEditor::kWidth,
                              QuorvinEditor::kHeight, nullptr, nullptr, nullptr, nullptr);
  plugin_ = MakePlugin();
  if (plugin_) {
    plugin_->setBlockSize(256);
    // The plug-in keeps the editor and this is a borrowed pointer. It stays null when construction
    // failed or the editor has another type, and Open() then returns false.
    editor_ = dynamic_cast<QuorvinEditor*>(plugin_->getEditor());
  }
}

// The order matters: the editor closes while its parent window still exists, the plug-in goes
// next, and the class comes last because Win32 does not unregister a class that still has windows.
EditorHarness::~EditorHarness() {
  Close();
  plugin_.reset();
  if (win::IsWindow(host_)) win::DestroyWindow(host_);
  win::UnregisterClass(kHostClass, nullptr);
}

bool EditorHarness::Open() {
  if (!editor_ || !host_) return false;
  return plugin_->dispatcher(effEditOpen, 0, 0, host_, 0.0f) != 0;
}

void EditorHarness::Close() {
  if (plugin_) plugin_->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
}

void EditorHarness::Idle() {
  plugin_->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
  win::headless::RunUntilIdle();
}

void EditorHarness::SelectManualUnit(const std::string& dotted) {
  plugin_->setManualAddress(Address(dotted));
  plugin_->selectUnit(kUnitIndexManual);
}

int EditorHarness::Image(QuorvinEditor::ViewId id) const {
  auto* picture = dynamic_cast<VSTGUI::CMovieMap*>(editor_->view(id));
  return picture ? picture->getIndex() : -1;
}

bool EditorHarness::InFrame(QuorvinEditor::ViewId id) const {
  VSTGUI::CView* v = editor_->view(id);
  return v && editor_->getFrame() && editor_->getFrame()->isChild(v);
}

bool EditorHarness::Mouse(QuorvinEditor::ViewId id) const {
  VSTGUI::CView* v = editor_->view(id);
  return v && v->getMouseEnabled();
}

int EditorHarness::DrawnImage(QuorvinEditor::ViewId id) {
  VSTGUI::CView* v = editor_->view(id);
  if (!v || !editor_->getFrame()) return -1;
  Idle();
  // The first Idle() lets the plug-in update its views; the frame then gets its own idle call, and
  // the queue is drained once more so the snapshot below holds the new pixels.
  editor_->getFrame()->idle();
  win::headless::RunUntilIdle();
  const ViewDescription* row = nullptr;
  for (const ViewDescription& candidate : kViewDescriptions)
    if (std::string(candidate.viewName) == QuorvinEditor::kViewNames[id]) row = &candidate;
  if (!row || row->bitmapId == 0) return -1;
  // Moving the centre back by half the size gives the top-left corner, with the enclosing box
  // already added. For a width of 25 that is left + 12 - 12.
  const VSTGUI::CPoint corner = Centre(id, VSTGUI::CPoint(-v->size.width() / 2, -v->size.height() / 2));
  // Buttons stack their images at the view's height.
  const int imageHeight = row->imageHeight > 0 ? row->imageHeight : row->height;
  return ImageShown(win::headless::Snapshot(host_), corner.h, corner.v, ViewPicture(row->bitmapId), imageHeight,
                    row->width, row->height);
}

// An absent view gives (-1, -1), a point outside the frame.
VSTGUI::CPoint EditorHarness::Centre(QuorvinEditor::ViewId id, VSTGUI::CPoint offset) const {
  VSTGUI::CView* v = editor_->view(id);
  if (!v) return VSTGUI::CPoint(-1, -1);
  VSTGUI::CPoint p(v->size.left + v->size.width() / 2 + offset.h, v->size.top + v->size.height() / 2 + offset.v);
  // Views inside a box are placed relative to it.
  VSTGUI::CView* parent = v->getParentView();
  if (parent && parent != editor_->getFrame()) p.offset(parent->size.left, parent->size.top);
  return p;
}

bool EditorHarness::Click(VSTGUI::CPoint where) {
  namespace h = win::headless;
  win::POINT p{where.h, where.v};
  // The scripted mouse works in screen coordinates, so the host window's position has to be added
  // to the frame's.
  win::ClientToScreen(editor_->getFrame()->getSystemWindow(), &p);
  h::MoveTo(p.x, p.y);
  h::Press(h::Button::Left);
  h::Release(h::Button::Left, 20);
  return h::RunUntilIdle();
}

// Rows run from the top and each pixel is packed as 0xRRGGBB, the layout ViewPicture() produces,
// so both can be compared directly. Red 1, green 2, blue 3 becomes 0x010203.
Pixels ContextBlock(VSTGUI::COffscreenContext* context, VSTGUI::CPoint at, int w, int h) {
  Pixels block;
  block.width = w;
  block.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const VSTGUI::CColor c = context->getPoint(VSTGUI::CPoint(at.h + x, at.v + y));
      block.pixels.push_back(std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue);
    }
  return block;
}

bool EditorHarness::Snapshot(const std::string& fileName) {
  Idle();
  // Marks the whole frame, so the saved picture does not depend on which views happened to be
  // dirty.
  editor_->getFrame()->setDirty();
  editor_->getFrame()->idle();
  win::headless::RunUntilIdle();
  return win::headless::WriteSnapshotPng(host_, testsupport::BinDir() + "/" + fileName);
}

}  // namespace quorvintest
