/*
 * Exercises CtrlView and CtrlImageView without a window: who owns the model, how positions add up,
 * what gets painted and how forms create views. The drawing tests hand a style to a view, draw the
 * view into a test surface and read single pixels back. Reference counts run through the tests: an
 * object starts with one reference for its creator, the view or parent adds its own, and the
 * creator's is dropped once that has happened. The fixture sets up the libraries before a test and
 * empties the shared style registry after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlImageView.h"
#include "CtrlLibrary.h"
#include "CtrlListBoxStyle.h"
#include "CtrlSliderStyle.h"
#include "CtrlView.h"
#include "FoundationLibrary.h"
#include "VImage.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/forms.h"
#include "support/images.h"
#include "support/surface.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kRed, ctrltest::kBlue, ctrltest::kYellow, ctrltest::kGreenPaper;

namespace {

class ImageViewTest : public testing::Test {
 protected:
  // The unqualified call resolves to VCtrl::InitializeLibrary through the using directive, so the
  // two calls set up different libraries, the foundation first.
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  // The registry is static state of CtrlStyle, so entries left by one test would still be there
  // for the next.
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

TEST_F(ImageViewTest, AViewRetainsItsModelOnceAndReleasesItWhenReplaced) {
  auto* first = new VString("one");
  // Both strings start with a count of 1, the test's own reference. A count of 2 therefore means
  // that the view holds one as well.
  auto* second = new VString("two");
  {
    CtrlView view;
    EXPECT_EQ(view.GetModel(), nullptr);
    view.SetModel(first);
    EXPECT_EQ(first->RetainCount(), 2);
    view.SetModel(first);
    EXPECT_EQ(first->RetainCount(), 2) << "the same model changes no count";
    view.SetModel(second);
    EXPECT_EQ(first->RetainCount(), 1);
    EXPECT_EQ(view.GetModel(), second);
  }
  EXPECT_EQ(second->RetainCount(), 1) << "the view's destruction released it";
  first->Release();
  second->Release();
}

// The offsets of both parents and the view's own are summed: 5 + 10 + 1 = 16 across and 6 + 20 + 2
// = 28 down. A view without a parent reports its own origin.
TEST_F(ImageViewTest, AViewsAbsolutePositionAddsUpItsParents) {
  Ctrl outer;
  outer.SetFrame(5, 6, 200, 200);
  auto* inner = new CtrlView();
  inner->Create(1, {{10, 20}, {50, 50}}, &outer, nullptr);
  // The parent took its own reference in Create, so the pointer stays usable after this as long as
  // outer lives.
  inner->Release();
  auto* view = new CtrlView();
  view->Create(2, {{1, 2}, {5, 5}}, inner, nullptr);
  view->Release();
  CtrlView alone;
  alone.SetFrame(7, 8, 1, 1);
  const SPoint deep = view->GetAbsolutePosition();
  const SPoint single = alone.GetAbsolutePosition();
  EXPECT_EQ(deep.x, 16);
  EXPECT_EQ(deep.y, 28);
  EXPECT_EQ(single.x, 7);
  EXPECT_EQ(single.y, 8);
  EXPECT_EQ(deep.x, 16) << "a later call leaves an earlier answer as it was";
}

TEST_F(ImageViewTest, BackgroundImageAndBorderFollowTheStyle) {
  struct Case {
    const char* name;
    int styleKind;  // 0 none, 1 slider style, 2 list box style, 3 plain style
    std::uint32_t flags;
    bool image;
    VColour corner, inside;
  };
  // Slider style: border red, slider blue. List box style: highlight yellow, text blue.
  const std::vector<Case> cases = {
      {"no style, no model", 0, 0, false, kBlack, kWhite},
      {"no style, an image", 0, 0, true, kBlack, kRed},
      {"slider style: border and fill", 1, kImageViewBorder | kImageViewBackground, false, kRed, kBlue},
      {"slider style: fill only", 1, kImageViewBackground, false, kBlue, kBlue},
      {"slider style: neither", 1, 0, false, kGreenPaper, kGreenPaper},
      {"list box style: border and fill", 2, kImageViewBorder | kImageViewBackground, false, kYellow, kBlue},
      {"a style without colours", 3, kImageViewBorder | kImageViewBackground, false, kGreenPaper, kGreenPaper},
  };
  // One red image serves the whole table. It stays alive until the release after the loop,
  // whatever the views do with their references.
  VImage* image = ctrltest::SolidImage(10, 10, false, 255, 0, 0, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlStyle* style = nullptr;
    if (c.styleKind == 1) style = new CtrlSliderStyle(kRed, kBlue, c.flags);
    if (c.styleKind == 2) {
      auto* list = new CtrlListBoxStyle(nullptr, c.flags);
      list->SetHighlightColour(kYellow);
      list->SetTextColour(kBlue);
      style = list;
    }
    if (c.styleKind == 3) style = new CtrlStyle(nullptr, c.flags);
    CtrlImageView view(style);
    if (style) style->Release();
    view.SetFrame(0, 0, 100, 50);
    if (c.image) view.SetModel(image);
    // The surface is 10 pixels larger than the view both ways, so (100, 50), the first pixel past
    // the view's lower right corner, shows whether drawing spills over.
    ctrltest::Surface surface(110, 60, kGreenPaper);
    view.DrawContent(surface.context);
    EXPECT_TRUE(surface.Is(0, 0, c.corner));
    EXPECT_TRUE(surface.Is(99, 49, c.corner));
    EXPECT_TRUE(surface.Is(50, 25, c.inside));
    EXPECT_TRUE(surface.Is(100, 50, kGreenPaper)) << "nothing outside the view";
  }
  image->Release();
}

// Ten source columns are spread over 100 pixels, so each covers ten. The colour changes at source
// column 5, which puts the edge at x = 50: 49 is still red and 50 is already blue.
TEST_F(ImageViewTest, TheImageIsStretchedOverTheWholeView) {
  // The bytes of a pixel are in the order blue, green, red, alpha, so 0, 0, 255, 255 is opaque
  // red.
  std::vector<std::uint8_t> bgra;
  // Left half red, right half blue.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      bgra.insert(bgra.end(), x < 5 ? std::initializer_list<std::uint8_t>{0, 0, 255, 255}
                                    : std::initializer_list<std::uint8_t>{255, 0, 0, 255});
  const std::string file = ctrltest::Targa(10, 10, false, bgra);
  auto* data = new VFoundation::VData(static_cast<std::uint32_t>(file.size()));
  std::memcpy(data->GetBytes(), file.data(), file.size());
  auto* image = new VImage();
  ASSERT_TRUE(VFoundation::VImageIOTarga().Decode(data, image));
  data->Release();
  auto* style = new CtrlSliderStyle(kBlack, kBlack, 0);
  CtrlImageView view(style);
  style->Release();
  view.SetFrame(0, 0, 100, 50);
  view.SetModel(image);
  image->Release();
  ctrltest::Surface surface(100, 50, kGreenPaper);
  view.DrawContent(surface.context);
  EXPECT_TRUE(surface.Is(0, 0, kRed));
  EXPECT_TRUE(surface.Is(49, 49, kRed));
  EXPECT_TRUE(surface.Is(50, 0, kBlue));
  EXPECT_TRUE(surface.Is(99, 49, kBlue));
}

TEST_F(ImageViewTest, FormsMakeViewsByTheirClassNames) {
  const std::string text =
      "<form><object class='Ctrl' name='p'>"
      "<object class='CtrlImageView' name='picture' rect='[x:1 y:2 w:30 h:20]'/>"
      "<object class='CtrlView' name='plain'/></object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, text));
  Ctrl panel;
  // The object named "p" is read into the existing panel, while its two children are created from
  // their class attributes.
  ASSERT_TRUE(in.ReadObject("p", &panel));
  EXPECT_NE(dynamic_cast<CtrlImageView*>(panel.FindChildByName("picture", false)), nullptr);
  EXPECT_NE(dynamic_cast<CtrlView*>(panel.FindChildByName("plain", false)), nullptr);
  // The class registry has to know the inheritance too, independently of the C++ casts above.
  EXPECT_TRUE(VClass::FindClass("CtrlImageView")->IsSubclassOf(CtrlView::StaticClass()));
}

}  // namespace
