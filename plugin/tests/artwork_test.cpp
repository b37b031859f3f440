// The editor's artwork as a person reads it: every caption picture carries its words in
// each of its images, and nothing the editor writes at run time lands on a caption.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ViewDescription.h"
#include "ViewFactory.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// Pictures whose images are captions: labels, caption fields and push buttons.
const char* const kCaptionViews[] = {
    "multiBankLabel",     "multiPatchLabel",      "singleBankLabel",         "singlePatchLabel",
    "connectedToLabel",   "latencyLabel",         "bufferSizeMismatchLabel", "sampleRateMismatchLabel",
    "audioDropoutsLabel", "sendMidiTo",           "receiveAudioFrom",        "launchButton",
    "refreshButton",      "manualIPCancelButton", "manualIPOKButton"};

const ViewDescription& Row(const std::string& name) {
  for (const ViewDescription& row : kViewDescriptions)
    if (name == row.viewName) return row;
  ADD_FAILURE() << "no row " << name;
  return kViewDescriptions[0];
}

// The views the editor writes text into at run time: the option menus, the unit menu and
// the two text fields.
bool WritesText(const ViewDescription& row) {
  const std::string cls = row.className;
  return cls == "COptionMenu" || cls == "CQuorvinServerMenu" || cls == "CTextEdit";
}

// The container a view is put into: the about box, the manual-address box or the frame.
std::string ContainerOf(const ViewDescription& row) {
  const std::string name = row.viewName;
  if (name == "aboutBoxButton" || name == "aboutBoxVersion") return "aboutBox";
  if (name != "manualIP" && name.rfind("manualIP", 0) == 0) return "manualIP";
  return "frame";
}

// Rectangles that share at least one pixel.
bool Meets(const CRect& a, const CRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int Luma(const CColor& c) { return (c.red * 299 + c.green * 587 + c.blue * 114) / 1000; }

// One image of a bitmap, drawn alone: its pixels row by row.
struct Image {
  int width = 0, height = 0;
  std::vector<CColor> pixels;
  const CColor& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Image Render(CBitmap* bitmap, int width, int height, int top) {
  auto* context = new COffscreenContext(static_cast<CFrame*>(nullptr), width, height, kColorBlack);
  CRect area(0, 0, width, height);
  bitmap->draw(context, area, CPoint(0, top));
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(context->getPoint(CPoint(x, y)));
  context->forget();
  return image;
}

// The ground of an image: its most frequent luma.
int Ground(const Image& image) {
  std::map<int, int> counts;
  for (const CColor& c : image.pixels) ++counts[Luma(c)];
  int best = 0, most = -1;
  for (auto [luma, n] : counts)
    if (n > most) best = luma, most = n;
  return best;
}

// Where an image's ink lies: pixels that stand out from its ground, away from the
// identification mark in the top-left corner.
struct Ink {
  int count = 0;
  CRect box{10000, 10000, -1, -1};
};

Ink InkOf(const Image& image) {
  const int ground = Ground(image);
  Ink ink;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (x < 5 && y < 5) continue;
      if (std::abs(Luma(image.At(x, y)) - ground) < 40) continue;
      ++ink.count;
      if (x < ink.box.left) ink.box.left = x;
      if (y < ink.box.top) ink.box.top = y;
      if (x + 1 > ink.box.right) ink.box.right = x + 1;
      if (y + 1 > ink.box.bottom) ink.box.bottom = y + 1;
    }
  return ink;
}

int ImagesOf(const ViewDescription& row, CBitmap* bitmap) { return static_cast<int>(bitmap->getHeight()) / row.height; }

TEST(ArtworkTest, EveryCaptionPictureCarriesItsWordsInEachImage) {
  for (const char* name : kCaptionViews) {
    const ViewDescription& row = Row(name);
    CBitmap* bitmap = ViewFactoryGetBitmap(row.bitmapId);
    ASSERT_TRUE(bitmap && bitmap->isLoaded()) << name;
    for (int i = 0; i < ImagesOf(row, bitmap); ++i) {
      SCOPED_TRACE(std::string(name) + " image " + std::to_string(i));
      const Image image = Render(bitmap, row.width, row.height, i * row.height);
      const Ink ink = InkOf(image);
      // A word of a few letters at the smallest size leaves well over 25 pixels of ink,
      // spread over more than one letter's width.
      EXPECT_GE(ink.count, 25);
      EXPECT_GE(ink.box.width(), 12);
    }
  }
}

TEST(ArtworkTest, TextWrittenAtRunTimeMeetsNoCaption) {
  for (const ViewDescription& field : kViewDescriptions) {
    if (!WritesText(field)) continue;
    SCOPED_TRACE(field.viewName);
    const CRect area(field.left, field.top, field.left + field.width, field.top + field.height);
    // No caption of the same container lies under the text.
    for (const char* name : kCaptionViews) {
      const ViewDescription& row = Row(name);
      if (ContainerOf(row) != ContainerOf(field)) continue;
      CBitmap* bitmap = ViewFactoryGetBitmap(row.bitmapId);
      ASSERT_TRUE(bitmap && bitmap->isLoaded()) << name;
      for (int i = 0; i < ImagesOf(row, bitmap); ++i) {
        CRect box = InkOf(Render(bitmap, row.width, row.height, i * row.height)).box;
        box.offset(row.left, row.top);
        EXPECT_FALSE(Meets(box, area)) << name << " image " << i;
      }
    }
    // The field's own picture, or its container's where it has none, is plain where the
    // text goes: between the frame on the left and the menu arrow on the right.
    int bitmapId = field.bitmapId;
    CRect band(5, 4, field.width - 22, field.height - 4);
    if (bitmapId == 0) {
      bitmapId = Row(ContainerOf(field)).bitmapId;
      band = area;
    }
    CBitmap* bitmap = ViewFactoryGetBitmap(bitmapId);
    ASSERT_TRUE(bitmap && bitmap->isLoaded());
    const int imageHeight = field.bitmapId == 0 ? static_cast<int>(bitmap->getHeight()) : field.height;
    const int images = static_cast<int>(bitmap->getHeight()) / imageHeight;
    for (int i = 0; i < images; ++i) {
      const Image image = Render(bitmap, static_cast<int>(bitmap->getWidth()), imageHeight, i * imageHeight);
      const CColor ground = image.At(static_cast<int>(band.left), static_cast<int>(band.top));
      int marks = 0;
      for (auto y = band.top; y < band.bottom; ++y)
        for (auto x = band.left; x < band.right; ++x)
          if (image.At(static_cast<int>(x), static_cast<int>(y)) != ground) ++marks;
      EXPECT_EQ(marks, 0) << "image " << i;
    }
  }
}

}  // namespace
