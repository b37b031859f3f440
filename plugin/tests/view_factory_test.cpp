// The view factory: one object of the row's class per request, sized, tagged, bound to
// the stored editor and dressed with bitmaps shared through the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "QuorvinEditor.h"
#include "TestHost.h"
#include "ViewDescription.h"
#include "ViewFactory.h"
#include "ViewPictures.h"
#include "vst/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CFrame.h"
#include "vstgui/CHotSpotButton.h"
#include "vstgui/CKickButton.h"
#include "vstgui/CMenuMap.h"
#include "vstgui/CMovieBitmap.h"
#include "vstgui/CMovieMap.h"
#include "vstgui/COffscreenContext.h"
#include "vstgui/COnOffButton.h"
#include "vstgui/COptionMenu2.h"
#include "vstgui/CPushButton.h"
#include "vstgui/CQuorvinServerMenu.h"
#include "vstgui/CTextEdit.h"
#include "vstgui/CViewContainer.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "win/window.h"

using namespace VSTGUI;

namespace {

// The editor of a real plug-in, which listens to its own controls.
struct PluginEditor {
  // The struct owns the plug-in, and the editor is reached through it, so an object of this type
  // has to outlive each use of the pointer that get() returns.
  std::unique_ptr<Quorvin> plugin = quorvintest::MakePlugin();
  // Null comes back both when no plug-in was made and when its editor is not a QuorvinEditor, so
  // tests assert on get() before they dereference it.
  QuorvinEditor* get() const { return plugin ? dynamic_cast<QuorvinEditor*>(plugin->getEditor()) : nullptr; }
};

win::LRESULT hostProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// A host window on the headless driver for the frame, and a factory with nothing stored.
class ViewFactoryTest : public testing::Test {
 protected:
  // An ASSERT that fails in here makes gtest skip the test body but still run TearDown, which
  // therefore has to cope with a window that was never created.
  void SetUp() override {
    win::headless::Reset();
    win::MSG m;
    win::PeekMessage(&m, nullptr, 0, 0, win::PM_NOREMOVE);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "ViewFactoryTestHost";
    ASSERT_NE(win::RegisterClass(&wc), 0);
    host = win::CreateWindowEx(0, "ViewFactoryTestHost", "Host", win::WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    // The window and editor are stored in the factory, not in the fixture, so they are cleared
    // before and after each test to keep one test's pointers from reaching the next.
    ViewFactorySetSystemWindow(nullptr);
    ViewFactorySetEditor(nullptr);
  }
  // The window goes before its class, because Windows refuses to unregister a class while a window
  // of it still exists. The IsWindow check covers a SetUp that stopped before creating the host.
  void TearDown() override {
    ViewFactorySetSystemWindow(nullptr);
    ViewFactorySetEditor(nullptr);
    if (win::IsWindow(host)) win::DestroyWindow(host);
    win::UnregisterClass("ViewFactoryTestHost", nullptr);
  }

  win::HWND host = nullptr;
};

// What object each class name of the table must yield.
bool IsOfClass(CView* view, const std::string& className) {
  // Two checks also rule out a derived class, since dynamic_cast alone would accept a
  // CPushDownButton as a CPushButton and a CFrame as a CViewContainer. The table's "COptionMenu"
  // stands for the C++ class COptionMenu2.
  const std::vector<std::pair<const char*, std::function<bool(CView*)>>> classes = {
      {"CFrame", [](CView* v) { return dynamic_cast<CFrame*>(v) != nullptr; }},
      {"CPushButton", [](CView* v) { return dynamic_cast<CPushButton*>(v) && !dynamic_cast<CPushDownButton*>(v); }},
      {"CViewContainer", [](CView* v) { return dynamic_cast<CViewContainer*>(v) && !dynamic_cast<CFrame*>(v); }},
      {"CMovieMap", [](CView* v) { return dynamic_cast<CMovieMap*>(v) != nullptr; }},
      {"CMenuMap", [](CView* v) { return dynamic_cast<CMenuMap*>(v) != nullptr; }},
      {"CHotSpotButton", [](CView* v) { return dynamic_cast<CHotSpotButton*>(v) != nullptr; }},
      {"CTextEdit", [](CView* v) { return dynamic_cast<CTextEdit*>(v) != nullptr; }},
      {"COptionMenu", [](CView* v) { return dynamic_cast<COptionMenu2*>(v) != nullptr; }},
      {"CQuorvinServerMenu", [](CView* v) { return dynamic_cast<CQuorvinServerMenu*>(v) != nullptr; }},
  };
  for (const auto& [name, check] : classes)
    if (className == name) return check(view);
  // A class name new to the table lands here until it gets an entry above; the false result then
  // fails the caller's expectation as well.
  ADD_FAILURE() << "no check for " << className;
  return false;
}

TEST_F(ViewFactoryTest, EveryRowBecomesAViewOfItsClass) {
  PluginEditor owner;
  ASSERT_TRUE(owner.get());
  QuorvinEditor& editor = *owner.get();
  // Both must be stored before the first view is made: the frame parents its window to the host,
  // and the controls take the editor as their listener.
  ViewFactorySetSystemWindow(host);
  ViewFactorySetEditor(&editor);
  for (const ViewDescription& row : kViewDescriptions) {
    SCOPED_TRACE(row.viewName);
    CView* view = ViewFactoryCreateView(row.viewName);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(IsOfClass(view, row.className));
    // The caller holds the only reference to a new view, which is why the loop ends with forget().
    EXPECT_EQ(view->getNbReference(), 1);
    CRect size;
    view->getViewSize(size);
    // Rows store width and height while CRect takes right and bottom edges: a row at 17, 94 sized
    // 192 x 20 becomes CRect(17, 94, 209, 114).
    EXPECT_EQ(size, CRect(row.left, row.top, row.left + row.width, row.top + row.height));
    // This also covers rows without a picture, because id 0 yields null from the cache and the
    // background must then be null too.
    EXPECT_EQ(view->getBackground(), ViewFactoryGetBitmap(row.bitmapId));
    if (auto* control = dynamic_cast<CControl*>(view)) {
      EXPECT_EQ(control->getTag(), row.tag);
      EXPECT_EQ(control->getListener(), static_cast<CControlListener*>(&editor));
    }
    if (auto* spots = dynamic_cast<HotSpots*>(view)) {
      // Hot spots keep the row's order and stay relative to the view: the row's left and top are
      // not added to them. The size is asserted first because the loop indexes the made spots by
      // the row's count.
      ASSERT_EQ(spots->getHotSpots().size(), static_cast<std::size_t>(row.hotSpotCount));
      for (int i = 0; i < row.hotSpotCount; ++i) {
        const ViewHotSpot& s = row.hotSpots[i];
        const HotSpot& made = spots->getHotSpots()[i];
        EXPECT_EQ(made.rect, CRect(s.left, s.top, s.left + s.width, s.top + s.height)) << "hot spot " << i;
        EXPECT_EQ(made.value, s.value);
        EXPECT_TRUE(made.enabled);
      }
    }
    if (auto* movie = dynamic_cast<CMovieBitmap*>(view)) {
      EXPECT_EQ(movie->getNumSubPixmaps(), row.subImages);
      EXPECT_EQ(movie->getHeightOfOneImage(), row.imageHeight);
    }
    if (auto* frame = dynamic_cast<CFrame*>(view)) {
      EXPECT_EQ(frame->getEditor(), &editor);
      // The frame opens a window of its own inside the stored one, so the host is its parent and
      // not its system window.
      EXPECT_EQ(win::GetParent(frame->getSystemWindow()), host);
    }
    view->forget();
  }
}

TEST_F(ViewFactoryTest, LooksUpExactNamesAndKnownClassesOnly) {
  ViewFactorySetSystemWindow(host);
  CView* frame = ViewFactoryCreateView("frame");
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(dynamic_cast<CFrame*>(frame), nullptr);
  CRect size;
  EXPECT_EQ(frame->getViewSize(size), CRect(0, 0, 750, 534));
  ASSERT_NE(frame->getBackground(), nullptr);
  EXPECT_EQ(frame->getBackground()->getResourceId(), 10001);
  frame->forget();

  // These differ from a real name by case, by a trailing space or by being empty; the last is used
  // in the table as a parent name but is no row's view name.
  for (const char* name : {"Frame", "frame ", "", "addressPelorinOn"})
    EXPECT_EQ(ViewFactoryCreateView(name), nullptr) << '"' << name << '"';
  EXPECT_EQ(ViewFactoryCreateView(nullptr), nullptr);

  // A class the factory does not make.
  ViewDescription slider = kViewDescriptions[1];
  // Only the class name of a valid row changes, so a null result can come from nothing else.
  // Calling createFromRow directly skips the lookup by name.
  slider.className = "CHorizontalSlider";
  EXPECT_EQ(ViewFactory::get()->createFromRow(slider), nullptr);
}

TEST_F(ViewFactoryTest, BitmapsAreSharedAndStayCached) {
  CView* first = ViewFactoryCreateView("audioChannel");
  CView* second = ViewFactoryCreateView("audioChannelFx");
  ASSERT_TRUE(first && second);
  CBitmap* shared = first->getBackground();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(second->getBackground(), shared);
  // One reference belongs to the cache and one to each of the two views, as both rows name bitmap
  // 10005.
  EXPECT_EQ(shared->getNbReference(), 3);
  first->forget();
  second->forget();
  EXPECT_EQ(shared->getNbReference(), 1) << "the cache keeps its reference";
  EXPECT_EQ(ViewFactoryGetBitmap(10005), shared);

  // Id 0 means no picture and gives null, whereas an id without a resource gives an object that is
  // not loaded.
  EXPECT_EQ(ViewFactoryGetBitmap(0), nullptr);
  // A missing resource is cached too: looked for once.
  CBitmap* missing = ViewFactoryGetBitmap(4242);
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->isLoaded());
  EXPECT_EQ(ViewFactoryGetBitmap(4242), missing);
}

TEST_F(ViewFactoryTest, ControlsReportToTheStoredEditor) {
  EXPECT_EQ(ViewFactoryGetEditor(), nullptr);
  CView* lonely = ViewFactoryCreateView("latencyMenu");
  ASSERT_NE(lonely, nullptr);
  EXPECT_TRUE(lonely->isTypeOf("COptionMenu"));
  auto* menu = dynamic_cast<COptionMenu2*>(lonely);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->getListener(), nullptr);
  menu->setMenuEnabled(false);
  EXPECT_FALSE(menu->isMenuEnabled());
  lonely->forget();

  PluginEditor owner;
  ASSERT_TRUE(owner.get());
  QuorvinEditor& editor = *owner.get();
  int window = 0;
  // The address of a local int serves as an opaque handle here, which works because this test
  // makes no frame that would need a real window as its parent.
  ViewFactorySetSystemWindow(&window);
  ViewFactorySetEditor(&editor);
  EXPECT_EQ(ViewFactoryGetSystemWindow(), &window);
  EXPECT_EQ(ViewFactoryGetEditor(), &editor);
  auto* bound = dynamic_cast<CControl*>(ViewFactoryCreateView("latencyMenu"));
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->getListener(), static_cast<CControlListener*>(&editor));
  bound->forget();
}

// Each control shows the first image of its bitmap where the table puts it.
TEST_F(ViewFactoryTest, ControlsDrawTheirArtwork) {
  // The context is as large as the frame, so row coordinates can be used in it unchanged.
  auto* context = new COffscreenContext(static_cast<CFrame*>(nullptr), 750, 534, kColorBlack);
  for (const ViewDescription& row : kViewDescriptions) {
    CView* view = ViewFactoryCreateView(row.viewName);
    ASSERT_NE(view, nullptr) << row.viewName;
    if (dynamic_cast<CControl*>(view) && row.bitmapId != 0) {
      // All views draw into one context and some overlap, so each is compared right after its own
      // draw, before a later one can cover it.
      view->draw(context);
      // A block of the view, in the row's coordinates, and the picture it shows there.
      struct Block {
        int left, top, width, height, picture;
      };
      std::vector<Block> blocks{{0, 0, row.width, row.height, row.bitmapId}};
      // A bitmap menu shows its current entry in the highlight picture, the others plain.
      if (auto* menu = dynamic_cast<CMenuMap*>(view)) {
        // The single whole-view block gives way to one block per hot spot, so the picture between
        // the entries is not compared.
        blocks.clear();
        for (int s = 0; s < row.hotSpotCount; ++s) {
          const ViewHotSpot& spot = row.hotSpots[s];
          blocks.push_back({spot.left, spot.top, spot.width, spot.height,
                            spot.value == menu->getIndex() ? row.secondBitmapId : row.bitmapId});
        }
      }
      for (const Block& b : blocks) {
        // The same offset is used on both sides: a spot at 1, 22 in a view at 440, 56 is read at
        // 441, 78 in the context and compared with the picture at 1, 22.
        const quorvintest::Pixels drawn =
            quorvintest::ContextBlock(context, CPoint(row.left + b.left, row.top + b.top), b.width, b.height);
        EXPECT_TRUE(
            quorvintest::ShowsBlock(drawn, 0, 0, quorvintest::ViewPicture(b.picture), b.left, b.top, b.width, b.height))
            << row.viewName << " at " << b.left << "," << b.top << " shows " << b.picture;
      }
    }
    view->forget();
  }
  context->forget();
}

// A row whose picture the module lacks: its view draws nothing, and the lack is counted
// once, however often the picture is asked for.
TEST_F(ViewFactoryTest, MissingBitmapDrawsNothingAndIsCountedOnce) {
  ViewFactory* factory = ViewFactory::get();
  ASSERT_NE(factory, nullptr);
  // The factory and its count outlive a single test, so the check is made against this starting
  // value and not against zero.
  const int before = factory->missingBitmaps();
  ViewDescription row{};
  for (const ViewDescription& candidate : kViewDescriptions)
    if (std::strcmp(candidate.viewName, "led1") == 0) row = candidate;
  // The id must be one that nothing asked for earlier in the process. A reused id such as 4242
  // from the sharing test could already be cached and counted, and the count would not rise.
  row.bitmapId = 4321;

  auto* context = new COffscreenContext(static_cast<CFrame*>(nullptr), 750, 534, kColorBlack);
  context->setFillColor(kColorBlack);
  context->drawRect(CRect(0, 0, 750, 534), kDrawFilled);
  // The second round finds the id already cached, which is what shows that the count rises once
  // and not once per view.
  for (int i = 0; i < 2; ++i) {
    CView* view = factory->createFromRow(row);
    ASSERT_NE(view, nullptr);
    view->draw(context);
    view->forget();
  }
  const CColor shown = context->getPoint(CPoint(row.left + 2, row.top + 2));
  EXPECT_EQ(shown, kColorBlack);
  EXPECT_EQ(factory->missingBitmaps(), before + 1);
  // Bitmaps the module carries are not counted.
  ViewFactoryGetBitmap(10007);
  EXPECT_EQ(factory->missingBitmaps(), before + 1);
  context->forget();
}

}  // namespace
