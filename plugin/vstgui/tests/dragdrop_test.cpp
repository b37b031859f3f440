// Drag and drop onto the frame: the drag container's items, the drop target's calls into
// the view under the pointer, and its effects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "toolkit_test_support.h"
#include "vstgui/CDragContainer.h"
#include "win/testing/headless.h"

using namespace toolkit_tests;

namespace {

struct Items {
  std::vector<std::string> texts;
  std::vector<std::int32_t> types;
};

// Collects the items in the order the container offers them. Calling first restarts the
// container's own cursor, so walking the same container twice gives the same list, and a null item
// ends the loop.
Items walk(CDragContainer& drag) {
  Items items;
  std::int32_t size = 0, type = 0;
  for (void* item = drag.first(size, type); item; item = drag.next(size, type)) {
    // The string takes its length from the reported size rather than from a terminator, so a size
    // that is too long or too short shows up in the comparison.
    items.texts.emplace_back(static_cast<const char*>(item), size);
    items.types.push_back(type);
  }
  return items;
}

}  // namespace

TEST(DragContainer, OffersTextBeforeFilesAndFilesInOrder) {
  // Text hides the files: the first row has both but counts one item. The explicit length of 7
  // keeps the zero inside the string, and the container must stop there and offer "abc". Text
  // without a terminator must end with its data. An empty container still answers kFile for item
  // 0.
  struct Case {
    std::optional<std::string> text;
    std::vector<std::string> files;
    bool terminate;
    std::int32_t count;
    std::vector<std::string> items;
    std::int32_t type;
  } cases[] = {
      {"hello", {"/a/b.txt"}, true, 1, {"hello"}, kText},
      {std::nullopt, {"/x/1", "/x/2", "/x/3"}, true, 3, {"/x/1", "/x/2", "/x/3"}, kFile},
      {std::string("abc\0def", 7), {}, true, 1, {"abc"}, kText},
      {"unterminated", {}, false, 1, {"unterminated"}, kText},
      {std::nullopt, {}, true, 0, {}, kFile},
  };
  for (const Case& c : cases) {
    win::IDataObject* data = win::headless::CreateDataObject(c.text, c.files, c.terminate);
    CDragContainer drag(data);
    EXPECT_EQ(drag.getCount(), c.count);
    EXPECT_EQ(drag.getType(0), c.type);
    Items first = walk(drag);
    EXPECT_EQ(first.texts, c.items);
    EXPECT_EQ(walk(drag).texts, c.items) << "first starts again";
    for (std::int32_t t : first.types) EXPECT_EQ(t, c.type);
    // Both start with values that next must overwrite, which shows that running past the end
    // resets the size and type as well as returning null.
    std::int32_t size = 1, type = 5;
    EXPECT_EQ(drag.next(size, type), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(type, kUnknown);
    data->Release();
  }
}

TEST(DragContainer, ShortcutsResolveToTheirTargetsWhateverTheCase) {
  win::OleInitialize(nullptr);
  std::string dir = std::getenv("TMPDIR");
  std::string target = dir + "/target.wav";
  std::ofstream(target) << "x";
  // A symbolic link plays the part of the shortcut, and its upper case extension checks that the
  // suffix is compared without regard to case.
  ASSERT_EQ(symlink(target.c_str(), (dir + "/Song.LNK").c_str()), 0);
  std::string broken = dir + "/missing.lnk";
  std::ofstream(broken) << "not a link";
  // One name resolves, one has the right suffix but no usable link inside, and one only begins
  // like the suffix. The last two must come through unchanged, and the third needs no file on
  // disk.
  win::IDataObject* data =
      win::headless::CreateDataObject(std::nullopt, {dir + "/Song.LNK", broken, dir + "/plain.lnkx"});
  CDragContainer drag(data);
  Items items = walk(drag);
  // This has to stop the test on failure, because the lines below index three items.
  ASSERT_EQ(items.texts.size(), 3u);
  EXPECT_EQ(items.texts[0], target);
  EXPECT_EQ(items.texts[1], broken) << "kept as it was";
  EXPECT_EQ(items.texts[2], dir + "/plain.lnkx");
  data->Release();
  win::OleUninitialize();
}

class DropOnFrame : public HostWindowTest {
 protected:
  // The two views meet at x = 100, so a pointer at x = 20 is over the left one and at x = 150 over
  // the right one.
  void SetUp() override {
    HostWindowTest::SetUp();
    frame = new CFrame(CRect(0, 0, 200, 120), host, nullptr);
    left = new ColourView(CRect(0, 0, 100, 120), kRedish);
    right = new ColourView(CRect(100, 0, 200, 120), kBluish);
    frame->addView(left);
    frame->addView(right);
  }
  void TearDown() override {
    frame->forget();
    HostWindowTest::TearDown();
  }
  CFrame* frame = nullptr;
  ColourView* left = nullptr;
  ColourView* right = nullptr;
};

TEST_F(DropOnFrame, DragFollowsThePointerAndDropsOnTheViewUnderIt) {
  win::IDataObject* data = win::headless::CreateDataObject(std::nullopt, {"/one", "/two"});
  // 99 is a marker that the target has to overwrite. It is set again before the drop, so the copy
  // effect checked there cannot be left over from the earlier calls.
  win::DWORD effect = 99;
  // Positions are chosen in frame coordinates, but the pointer and the drag calls take screen
  // coordinates. Both get the same point, so they cannot disagree about the view underneath.
  win::POINT a = screenOf(frame, 20, 30);
  win::headless::MoveTo(a.x, a.y);
  ASSERT_EQ(win::headless::DragEnter(data, a, 0, &effect), win::S_OK);
  EXPECT_EQ(effect, win::DROPEFFECT_COPY) << "never a move";
  win::headless::DragOver(a, 0, &effect);
  win::POINT b = screenOf(frame, 150, 30);
  win::headless::MoveTo(b.x, b.y);
  win::headless::DragOver(b, 0, &effect);
  effect = 99;
  ASSERT_EQ(win::headless::Drop(data, b, 0, &effect), win::S_OK);
  // Crossing the border gives the left view its leave and the right view an enter in place of a
  // move. A drop is followed by a leave, so each enter has its match.
  EXPECT_EQ(left->events, "enter;move;leave;");
  EXPECT_EQ(right->events, "enter;drop;leave;");
  EXPECT_EQ(right->dropped, (std::vector<std::string>{"f:/one", "f:/two"}));
  // The drop position is in frame coordinates: measured from the right view's own corner it would
  // be (50, 30).
  EXPECT_EQ(right->dropAt, CPoint(150, 30));
  EXPECT_EQ(effect, win::DROPEFFECT_COPY);
  EXPECT_EQ(currentDragContainer(), nullptr);

  // The same data is dragged again over a view that now refuses it, and the refusal must reach the
  // source as no effect.
  right->acceptDrop = false;
  win::headless::DragEnter(data, b, 0, &effect);
  win::headless::Drop(data, b, 0, &effect);
  EXPECT_EQ(effect, win::DROPEFFECT_NONE) << "nothing took it";
  data->Release();
}

TEST_F(DropOnFrame, DragOverWithoutEnterDoesNothing) {
  win::POINT a = screenOf(frame, 20, 30);
  win::headless::MoveTo(a.x, a.y);
  // 77 must survive, since a target that was never entered has no drag to answer for. The leave
  // that follows must not reach the view either.
  win::DWORD effect = 77;
  win::headless::DragOver(a, 0, &effect);
  EXPECT_EQ(effect, 77u);
  win::headless::DragLeave();
  EXPECT_EQ(left->events, "");
}
