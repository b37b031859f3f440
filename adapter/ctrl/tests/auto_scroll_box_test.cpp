/*
 * Checks the auto-scroll box: how its roll moves and wraps, where items are drawn, and how box and
 * items survive being written to a form and read back. Most tests call OnTimer directly, one call
 * being one pixel of travel, so positions can be worked out exactly; one test lets a real root
 * window drive the timer on a virtual clock. Drawing is checked by reading pixels from a surface.
 * The content height ties these together: the box's own height plus the heights of its items.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CtrlAutoScrollBox.h"
#include "CtrlAutoScrollBoxItem.h"
#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "FoundationLibrary.h"
#include "VException.h"
#include "VImage.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/forms.h"
#include "support/images.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "win/message.h"
#include "win/testing/clock.h"

using namespace VCtrl;
using ctrltest::kWhite, ctrltest::kRed, ctrltest::kNavyPaper;

namespace {

// The colour the picture in the column test is filled with.
const VColour kBrightGreen(0, 200, 0, 255);

class AutoScrollBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  // Empties the style registry so that styles do not carry over into the next test.
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

TEST_F(AutoScrollBoxTest, TheRollRisesAPixelATickAndStartsAgainAfterTheContent) {
  CtrlAutoScrollBox box;
  // The id 7 given here is the one OnTimer answers to below.
  box.Create(7, {{0, 0}, {80, 100}}, nullptr, nullptr);
  EXPECT_EQ(box.GetContentHeight(), 100);
  box.AddTextItem("one", kRed, kScrollAlignLeft);
  box.AddTextItem("two", kRed, kScrollAlignLeft);
  box.Start(10);
  EXPECT_EQ(box.GetContentHeight(), 124) << "the box's height and 12 per text";
  // The content is 100 + 2 * 12 = 124 high, so 123 ticks bring the offset to -123, and the next
  // one wraps to 0 instead of reaching -124.
  for (int i = 0; i < 123; ++i) EXPECT_TRUE(box.OnTimer(7));
  EXPECT_EQ(box.GetOffset(), -123);
  EXPECT_TRUE(box.OnTimer(7));
  EXPECT_EQ(box.GetOffset(), 0) << "after 124 ticks the roll starts again";
  EXPECT_TRUE(box.OnTimer(7));
  EXPECT_FALSE(box.OnTimer(8)) << "another id is not the box's";
  EXPECT_EQ(box.GetOffset(), -1);
  // The box leaves mouse input alone: each handler answers false.
  for (bool taken : {box.OnLeftButtonDown({1, 1}, 0), box.OnLeftButtonUp({1, 1}, 0), box.OnRightButtonDown({1, 1}, 0),
                     box.OnRightButtonUp({1, 1}, 0), box.OnMouseMove({1, 1}, 0), box.OnDoubleClick({1, 1}, 0)})
    EXPECT_FALSE(taken);
  box.RemoveAllItems();
  // The height is measured again on Start, and without items it is the box's own 100.
  box.Start(10);
  EXPECT_EQ(box.GetContentHeight(), 100);
  box.Stop();
}

TEST_F(AutoScrollBoxTest, TheBoxesTimerRunsOnTheRootsClock) {
  win::headless::UseVirtualClock(true);
  ctrltest::RootWindow window(120, 120);
  auto* box = new CtrlAutoScrollBox();
  box->Create(3, {{0, 0}, {80, 50}}, window.root, nullptr);
  // The root keeps the box alive after this, so the plain pointer stays usable while the window
  // exists.
  box->Release();
  box->AddTextItem("line", kRed, kScrollAlignLeft);
  box->Start(20);
  // Three steps of 20 ms are due after about 60 ms, so the 2000 ms limit is reached only if the
  // timer does not run.
  ASSERT_TRUE(win::PumpUntil([&] { return box->GetOffset() <= -3; }, 2000));
  box->Stop();
  const std::int32_t stopped = box->GetOffset();
  // Time for ten more ticks, had the timer still been running.
  win::PumpMessages(200);
  EXPECT_EQ(box->GetOffset(), stopped);
}

// The bounding box of the red pixels between rows top and bottom.
ctrltest::Ink RedIn(const ctrltest::Surface& surface, int top, int bottom) {
  // Starts inside out, so the first red pixel sets all four edges. Right and bottom are one past
  // the last pixel, and they stay at -1 when no red is found.
  ctrltest::Ink ink{surface.width, surface.height, -1, -1};
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < surface.width; ++x)
      if (surface.Is(x, y, kRed)) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
  return ink;
}

TEST_F(AutoScrollBoxTest, ItemsStandInAColumnAlignedAsAsked) {
  auto* style = new CtrlStyle();
  CtrlAutoScrollBox box(style);
  style->Release();
  box.Create(7, {{0, 0}, {120, 100}}, nullptr, nullptr);
  VImage* picture = ctrltest::SolidImage(20, 40, false, 0, 200, 0, 255);
  auto* pictureItem = new CtrlAutoScrollBoxItem(picture, kRed, kScrollAlignCentre);
  picture->Release();
  box.AddItem(pictureItem, true);
  box.AddTextItem("WW", kRed, kScrollAlignLeft);
  box.AddTextItem("WW", kRed, kScrollAlignCentre);
  box.AddTextItem("WW", kRed, kScrollAlignRight);
  box.Start(10);
  box.Stop();
  // The box's 100, the picture's 40 and three texts of 12.
  EXPECT_EQ(box.GetContentHeight(), 100 + 40 + 36);
  // The roll starts with its top at the box's lower edge, so 100 ticks lift it by the box's whole
  // height. The timer is stopped, which leaves these direct calls as the ones that move it.
  for (int i = 0; i < 100; ++i) box.OnTimer(7);  // the picture's top reaches the box's top
  ctrltest::Surface surface(120, 100, kNavyPaper);
  box.DrawContent(surface.context);
  // A 20 pixel picture in a width of 120 leaves (120 - 20) / 2 = 50 on either side, and its 40
  // rows are 0 to 39.
  EXPECT_TRUE(surface.Is(50, 0, kBrightGreen)) << "the picture centred: 50..69";
  EXPECT_TRUE(surface.Is(69, 39, kBrightGreen));
  EXPECT_TRUE(surface.Is(49, 10, kWhite)) << "the style's white background";
  EXPECT_TRUE(surface.Is(70, 10, kWhite));
  // The texts follow the picture at 12 rows apiece, so they start at rows 40, 52 and 64, and the
  // last one ends before row 76.
  const ctrltest::Ink left = RedIn(surface, 40, 52);
  const ctrltest::Ink centre = RedIn(surface, 52, 66);
  const ctrltest::Ink right = RedIn(surface, 64, 80);
  EXPECT_LE(left.left, 2) << "the first text after the picture's 40 rows, at the left";
  EXPECT_GE(left.top, 40);
  ASSERT_GT(centre.right, 0);
  // The middle of the ink is compared with 60, half the width, and 3 pixels are allowed for the
  // shape of the letters.
  EXPECT_LE(std::abs((centre.left + centre.right) / 2 - 60), 3) << "centred in the width";
  ASSERT_GT(right.right, 0);
  EXPECT_GE(right.right, 116) << "ends at the right edge";
  // A right edge of -1 is RedIn's answer for a band without red.
  EXPECT_TRUE(RedIn(surface, 80, 100).right < 0) << "nothing below the last text";
}

TEST_F(AutoScrollBoxTest, ANullItemThrowsAndItemsComeBackFromForms) {
  try {
    CtrlAutoScrollBoxItem item(nullptr, kRed, kScrollAlignLeft);
    // Reached only when the constructor lets the null object through.
    ADD_FAILURE() << "no exception";
  } catch (const VFoundation::VException& exception) {
    EXPECT_STREQ(exception.GetDescription().CString(),
                 "CtrlAutoScrollBoxItem::CtrlAutoScrollBoxItem(VObject *) - Object is NULL");
  }

  const std::string path = ctrltest::TempPath("roll.tga");
  // The picture comes from a file, so the written form can name it and the reader can load it
  // again.
  VImage* picture = ctrltest::SolidImageFile(path, 6, 9, 1, 2, 3);
  auto* box = new CtrlAutoScrollBox();
  box->SetName("roll");
  box->SetFrame(0, 0, 80, 50);
  box->AddTextItem("Thanks", kRed, kScrollAlignRight);
  box->AddItem(new CtrlAutoScrollBoxItem(picture, kRed, kScrollAlignCentre), true);
  picture->Release();
  const std::string written = ctrltest::WriteForm("roll", box);
  box->Release();
  EXPECT_NE(written.find("align=\"right\""), std::string::npos) << written;
  EXPECT_NE(written.find("align=\"center\""), std::string::npos);

  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, written));
  CtrlAutoScrollBox read;
  ASSERT_TRUE(in.ReadObject("roll", &read));
  // The items are expected in the order they were added: the text first, then the picture.
  ASSERT_EQ(read.GetItemCount(), 2);
  EXPECT_FALSE(read.GetItem(0)->IsImage());
  // The cast relies on the item not being an image, which the line before has checked.
  EXPECT_STREQ(static_cast<VString*>(read.GetItem(0)->GetObject())->CString(), "Thanks");
  EXPECT_EQ(read.GetItem(0)->GetAlignment(), kScrollAlignRight);
  EXPECT_EQ(read.GetItem(0)->GetColour().ToCOLORREF(), kRed.ToCOLORREF());
  EXPECT_TRUE(read.GetItem(1)->IsImage());
  EXPECT_EQ(read.GetItem(1)->GetAlignment(), kScrollAlignCentre);
  // The box's 50, one text of 12 and the picture's 9 rows make 71, without Start having been
  // called.
  EXPECT_EQ(read.GetContentHeight(), 50 + 12 + 9) << "measured after reading";

  // An item written by hand with no align attribute, to see what reading falls back on.
  const std::string bare = "<form><object class='CtrlAutoScrollBoxItem' name='x' scroll_box_item='Hello'/></form>";
  VFoundation::VXMLFile item;
  ASSERT_TRUE(ctrltest::OpenForm(item, bare));
  // The constructor throws on a null object, so an item to be filled from a form is made this way.
  CtrlAutoScrollBoxItem* made = CtrlAutoScrollBoxItem::MakeEmpty();
  ASSERT_TRUE(item.ReadObject("x", made));
  EXPECT_EQ(made->GetAlignment(), kScrollAlignLeft) << "no align: left";
  EXPECT_FALSE(made->IsImage());
  EXPECT_STREQ(static_cast<VString*>(made->GetObject())->CString(), "Hello");
  made->Release();
}

}  // namespace
