// The generic editor's drawing layer and its TGA images, checked by pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DrawingLayer.h"
#include "support/TempPath.h"
#include "test_support.h"
#include "win/module.h"
#include "win/testing/headless.h"

namespace {

// Checks the drawing layer by reading pixels back from real bitmaps and from a headless window.
// The defaults here describe the one TGA form that loads: uncompressed, 32 bits per pixel, 8 of
// them alpha, bottom row first; a test spoils one property at a time to get a refusal. Tga turns
// such a header into file bytes, and PixelOf reads a bitmap with y counted from the top. Drawing
// tests begin drawing on a target bitmap, call the operations, end drawing and only then delete
// the target.
struct TgaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t colourMapType = 0;
  std::uint8_t imageType = 2;
  std::uint8_t bitsPerPixel = 32;
  std::uint8_t descriptor = 8;
  int width = 2;
  int height = 2;
};

// A TGA file of `header` whose pixels (bottom row first, bytes blue, green, red, alpha)
// are `pixel` repeated, cut to `pixelBytes` when given.
std::string Tga(const TgaHeader& h, std::vector<std::uint8_t> pixel, long pixelBytes = -1) {
  // The header is 18 bytes long; fields that are not set below stay zero.
  std::string bytes(18, '\0');
  bytes[0] = static_cast<char>(h.idLength);
  bytes[1] = static_cast<char>(h.colourMapType);
  bytes[2] = static_cast<char>(h.imageType);
  // Sizes are stored low byte first: a width of 300 (0x012C) becomes 0x2C, then 0x01.
  bytes[12] = static_cast<char>(h.width & 0xFF);
  bytes[13] = static_cast<char>(h.width >> 8);
  bytes[14] = static_cast<char>(h.height & 0xFF);
  bytes[15] = static_cast<char>(h.height >> 8);
  bytes[16] = static_cast<char>(h.bitsPerPixel);
  bytes[17] = static_cast<char>(h.descriptor);
  // The default image gives 2 x 2 x 4 = 16 bytes. The product is taken in long because the largest
  // header here, 65535 x 65535 x 4, does not fit in 32 bits.
  const long total = static_cast<long>(h.width) * h.height * static_cast<long>(pixel.size());
  for (long i = 0; i < (pixelBytes < 0 ? total : pixelBytes); ++i)
    bytes.push_back(static_cast<char>(pixel[i % pixel.size()]));
  return bytes;
}

// Reads one pixel as 0xAARRGGBB. Rows are stored bottom first, so in a 4 x 3 bitmap the pixel at x
// 1, y 0 is element (3 - 1 - 0) x 4 + 1 = 9. Rows of 32-bit pixels need no padding, so the width
// is also the stride. The bitmap must be a DIB section: for other kinds GetObject does not return
// the full structure size, and there are no bits to read.
std::uint32_t PixelOf(win::HBITMAP bitmap, int x, int yFromTop) {
  win::DIBSECTION section{};
  EXPECT_EQ(win::GetObject(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
  const auto* bits = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
  const int width = section.dsBm.bmWidth;
  const int height = section.dsBm.bmHeight;
  return bits[static_cast<std::size_t>(height - 1 - yFromTop) * width + x];
}

struct DrawingLayerTest : testing::Test {
  void SetUp() override { win::headless::Reset(); }
};

TEST_F(DrawingLayerTest, TgaImagesLoadOnlyTheirOneFormPremultiplied) {
  const std::string good = TempPath("good.tga");
  ASSERT_TRUE(testsupport::WriteFile(good, Tga({}, {200, 100, 50, 128})));
  DrawingImage* image = LoadTgaImage(good.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  // Blue 200, green 100, red 50 at alpha 128 become 100, 50, 25.
  EXPECT_EQ(PixelOf(image->bitmap, 1, 1), 0x80193264u);
  DeleteImage(image);

  struct Case {
    const char* what;
    std::string bytes;
  };
  TgaHeader rle;
  rle.imageType = 10;
  TgaHeader rgb24;
  rgb24.bitsPerPixel = 24;
  TgaHeader topLeft;
  // Bit 0x20 puts the first row at the top; the 8 beside it is still the number of alpha bits.
  topLeft.descriptor = 8 | 0x20;
  TgaHeader withId;
  withId.idLength = 1;
  TgaHeader mapped;
  mapped.colourMapType = 1;
  TgaHeader empty;
  empty.width = 0;
  TgaHeader huge;
  // The header promises about 17 thousand million bytes while the file carries 64, so the size has
  // to be checked against the file before the pixels are read.
  huge.width = 65535;
  huge.height = 65535;
  const Case cases[] = {
      {"run-length compressed", Tga(rle, {1, 2, 3, 4})}, {"24 bits per pixel", Tga(rgb24, {1, 2, 3})},
      {"origin at the top", Tga(topLeft, {1, 2, 3, 4})}, {"an image id", Tga(withId, {1, 2, 3, 4})},
      {"a colour map", Tga(mapped, {1, 2, 3, 4})},       {"no width", Tga(empty, {1, 2, 3, 4})},
      {"pixels cut short", Tga({}, {1, 2, 3, 4}, 15)},   {"a size far beyond the file", Tga(huge, {1, 2, 3, 4}, 64)},
      {"a header cut short", std::string(10, '\0')},
  };
  for (const Case& c : cases) {
    const std::string path = TempPath("bad.tga");
    ASSERT_TRUE(testsupport::WriteFile(path, c.bytes));
    EXPECT_EQ(LoadTgaImage(path.c_str()), nullptr) << c.what;
  }
  EXPECT_EQ(LoadTgaImage(TempPath("missing.tga").c_str()), nullptr);
}

TEST_F(DrawingLayerTest, ImagesAreFoundByNameOrInTheImageFolder) {
  const std::string folder = TempPath("images");
  ASSERT_TRUE(testsupport::WriteFile(folder + "/strip.tga", Tga({}, {1, 2, 3, 255})));
  // A bare name is not found until the folder that holds it has been set.
  EXPECT_EQ(FindImage("strip.tga"), nullptr);
  // 261 characters is one more than the platform's MAX_PATH of 260, so the folder is refused.
  EXPECT_FALSE(SetImageFolder(std::string(261, 'x').c_str()));
  ASSERT_TRUE(SetImageFolder(folder.c_str()));
  DrawingImage* byFolder = FindImage("strip.tga");
  EXPECT_NE(byFolder, nullptr);
  DeleteImage(byFolder);
  // A full path is still found while a folder is set.
  DrawingImage* byPath = FindImage((folder + "/strip.tga").c_str());
  EXPECT_NE(byPath, nullptr);
  DeleteImage(byPath);
  // The folder is not held by any object of this test and would stay set for the tests that
  // follow.
  SetImageFolder("");
}

TEST_F(DrawingLayerTest, BitmapsStartOpaqueBlackAndFillsClip) {
  std::uint32_t* bits = nullptr;
  // The pointer leads into the bitmap's own memory, so it is good only until the bitmap is
  // deleted.
  win::HBITMAP bitmap = CreateBitmap32(4, 3, &bits);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(std::vector<std::uint32_t>(bits, bits + 12), std::vector<std::uint32_t>(12, 0xFF000000u));
  // x from -1, 3 wide, covers -1 to 1, so columns 0 and 1 remain; y from 2, 5 high, covers 2 to 6,
  // so only row 2 remains.
  FillBitmap(bitmap, -1, 2, 3, 5, 0x11223344u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(PixelOf(bitmap, x, y), (y == 2 && x < 2) ? 0x11223344u : 0xFF000000u) << x << "," << y;
  EXPECT_EQ(CreateBitmap32(0, 3), nullptr);
  win::DeleteObject(bitmap);

  // A bitmap of another kind becomes black where it is filled.
  win::HDC screen = win::GetDC(nullptr);
  // A compatible bitmap is not a DIB section and offers no pixel memory to write to. It is painted
  // white first so that the black fill shows.
  win::HBITMAP other = win::CreateCompatibleBitmap(screen, 4, 4);
  win::ReleaseDC(nullptr, screen);
  win::HDC context = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ previous = win::SelectObject(context, other);
  win::PatBlt(context, 0, 0, 4, 4, win::WHITENESS);
  // A bitmap can be selected into only one context at a time, so it is released before FillBitmap
  // needs it.
  win::SelectObject(context, previous);
  FillBitmap(other, 1, 1, 2, 2, 0x11223344u);
  previous = win::SelectObject(context, other);
  EXPECT_EQ(win::GetPixel(context, 1, 1), win::RGB(0, 0, 0));
  EXPECT_EQ(win::GetPixel(context, 0, 0), win::RGB(255, 255, 255));
  // The old bitmap goes back first, because one that is still selected cannot be deleted.
  win::SelectObject(context, previous);
  win::DeleteDC(context);
  win::DeleteObject(other);
}

TEST_F(DrawingLayerTest, BlitsBlendsFillsAndLines) {
  DrawingSurface surface;
  ASSERT_TRUE(AttachSurface(&surface, nullptr, 8, 8));
  std::uint32_t* bits = nullptr;
  win::HBITMAP target = CreateBitmap32(8, 8, &bits);
  DrawingContext* drawing = BeginDrawing(&surface, target);
  ASSERT_NE(drawing, nullptr);

  // An image of premultiplied half-transparent green over black: green halves.
  const std::string half = TempPath("half.tga");
  ASSERT_TRUE(testsupport::WriteFile(half, Tga({}, {0, 200, 0, 128})));
  DrawingImage* image = LoadTgaImage(half.c_str());
  ASSERT_NE(image, nullptr);
  // Loading has already multiplied green 200 by alpha 128, giving 100 (0x64). Over black nothing
  // is added, so 0x64 is the result; the alpha byte is left out of the comparison.
  AlphaBlitImage(drawing, 0, 0, image);
  EXPECT_EQ(PixelOf(target, 0, 0) & 0x00FFFFFFu, 0x00006400u);
  // A plain blit copies the stored colour without blending, and that colour is already the
  // multiplied 0x64.
  BlitImage(drawing, 2, 0, image);
  EXPECT_EQ(PixelOf(target, 2, 0) & 0x00FFFFFFu, 0x00006400u);
  // A negative width draws nothing, so the target keeps its opaque black.
  AlphaBlit(drawing, 4, 0, -1, 2, image, 0, 0);
  EXPECT_EQ(PixelOf(target, 4, 0), 0xFF000000u);

  // Masked: AND with the mask, then OR with the image.
  const std::string maskFile = TempPath("mask.tga");
  ASSERT_TRUE(testsupport::WriteFile(maskFile, Tga({}, {0x0F, 0x0F, 0x0F, 255})));
  DrawingImage* mask = LoadTgaImage(maskFile.c_str());
  ASSERT_NE(mask, nullptr);
  FillBitmap(target, 4, 4, 2, 2, 0xFFF0F0F0u);
  // In each channel 0xF0 AND 0x0F is 0, so the old colour vanishes and only the image's green is
  // left by the OR.
  MaskedBlit(drawing, 4, 4, 2, 2, image, mask, 0, 0);
  EXPECT_EQ(PixelOf(target, 4, 4) & 0x00FFFFFFu, (0x00F0F0F0u & 0x000F0F0Fu) | 0x00006400u);

  FillBitmap(target, 0, 0, 8, 8, 0xFF000000u);
  FillWithAlpha(drawing, 1, 1, 2, 2, 128, 255, 0, 0);
  const std::uint32_t red = (PixelOf(target, 1, 1) >> 16) & 0xFF;
  // Red 255 at alpha 128 over black is 128; a difference of one is allowed for rounding.
  EXPECT_NEAR(static_cast<int>(red), 128, 1);
  EXPECT_EQ(PixelOf(target, 3, 3), 0xFF000000u);

  FillBitmap(target, 0, 0, 8, 8, 0xFF000000u);
  // The second pair is an offset, not an end point: from 6,6 by -3,-3 the line reaches 3,3, and
  // both ends are drawn. The colour is given as alpha, red, green, blue, so this line is opaque
  // blue.
  LineWithAlpha(drawing, 6, 6, -3, -3, 255, 0, 0, 255);
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(PixelOf(target, i, i) & 0x00FFFFFFu, 0x000000FFu) << i;
  EXPECT_EQ(PixelOf(target, 4, 3), 0xFF000000u);
  EXPECT_EQ(PixelOf(target, 6, 3), 0xFF000000u);

  DeleteImage(image);
  DeleteImage(mask);
  // Drawing ends before the target is deleted, since the context still refers to it until then.
  EndDrawing(&surface);
  EXPECT_EQ(surface.drawing, nullptr);
  win::DeleteObject(target);
  DestroySurface(&surface);
}

TEST_F(DrawingLayerTest, TextTransparentOrOnColour) {
  DrawingSurface surface;
  std::uint32_t* bits = nullptr;
  win::HBITMAP target = CreateBitmap32(80, 20, &bits);
  // The surface has no window and was given no size; a target bitmap alone is enough to draw on.
  DrawingContext* drawing = BeginDrawing(&surface, target);
  ASSERT_NE(drawing, nullptr);
  DrawingFont* font = CreateDrawingFont("Arial", 12, 250, 250, 250);
  ASSERT_NE(font, nullptr);
  DrawText(drawing, 2, 2, font, "Gain");
  int lit = 0;
  int other = 0;
  for (int i = 0; i < 80 * 20; ++i) {
    const std::uint32_t colour = bits[i] & 0x00FFFFFFu;
    // 250 is 0xFA. Each pixel must be exactly the font's colour or untouched black, so a smoothed
    // edge or a painted background would be counted in `other`.
    lit += colour == 0x00FAFAFAu;
    other += colour != 0x00FAFAFAu && colour != 0;
  }
  EXPECT_GT(lit, 10);
  EXPECT_EQ(other, 0);
  DrawTextOnColour(drawing, 40, 2, font, "dB", 0, 0, 200);
  int background = 0;
  // Background blue 200 is 0xC8; here the cell behind the letters is painted as well.
  for (int i = 0; i < 80 * 20; ++i) background += (bits[i] & 0x00FFFFFFu) == 0x000000C8u;
  EXPECT_GT(background, 20);
  DeleteDrawingFont(font);
  EndDrawing(&surface);
  win::DeleteObject(target);
}

TEST_F(DrawingLayerTest, SurfaceWindowsAcceptDropsAndShowTheImage) {
  ASSERT_TRUE(RegisterSurfaceClass());
  const std::string name = SurfaceClassName();
  char module[win::MAX_PATH + 1] = {};
  // The name is built from the path of the module that contains the drawing code, so copies loaded
  // from different files get different class names.
  win::GetModuleFileName(win::ModuleFromAddress(reinterpret_cast<const void*>(&SurfaceClassName)), module,
                         sizeof module);
  std::string expected = std::string(module) + "_WndClass";
  for (char& c : expected)
    if (c == ' ') c = '_';
  EXPECT_EQ(name, expected);

  win::HWND parent = win::CreateWindowEx(0, "EDIT", "", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 60, 40, nullptr,
                                         nullptr, nullptr, nullptr);
  DrawingSurface surface;
  win::HWND window = CreateSurfaceWindow(&surface, parent, 40, 20);
  ASSERT_NE(window, nullptr);
  char title[32] = {};
  win::GetWindowText(window, title, sizeof title);
  EXPECT_STREQ(title, "PlugClientArea");
  EXPECT_TRUE(win::GetWindowLongPtr(window, win::GWL_EXSTYLE) & win::WS_EX_ACCEPTFILES);
  // The parent's corner is at 100,100 and the surface fills 40 x 20 from there, so this screen
  // point lies 10 pixels inside it.
  EXPECT_EQ(win::WindowFromPoint({110, 110}), window);
  ASSERT_NE(surface.image, nullptr);
  EXPECT_EQ(surface.width, 40);

  DrawingContext* drawing = BeginDrawing(&surface, surface.image);
  ASSERT_NE(drawing, nullptr);
  FillBitmap(surface.image, 0, 0, 40, 20, 0xFF102030u);
  // Filling changes only the surface's image; this call brings it to the window, where the next
  // check reads it.
  ShowSurface(&surface, drawing, 0, 0, 40, 20);
  EndDrawing(&surface);
  EXPECT_EQ(win::headless::PixelAt(window, 5, 5), win::RGB(0x10, 0x20, 0x30));

  // This destroys the surface's window but not the parent, which is destroyed separately. The
  // class is unregistered last, when no window uses it any more.
  DestroySurface(&surface);
  EXPECT_FALSE(win::IsWindow(window));
  win::DestroyWindow(parent);
  UnregisterSurfaceClass();
}

TEST_F(DrawingLayerTest, PointsOnAnEdgeAreOutside) {
  const win::RECT rects[] = {{0, 0, 10, 10}, {5, 5, 20, 20}};
  struct Case {
    int x;
    int y;
    int first;
  };
  // The answer counts from 1, and 0 means no rectangle. 7,7 lies in both, so the first wins; 5,6
  // is on the second's left edge but inside the first; 20,19 is on the second's right edge and so
  // in neither.
  const Case cases[] = {{1, 1, 1}, {0, 5, 0}, {10, 5, 0}, {7, 7, 1}, {12, 12, 2}, {5, 6, 1}, {20, 19, 0}, {19, 19, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(FirstRectContaining(c.x, c.y, rects, 2), c.first) << c.x << "," << c.y;
    EXPECT_EQ(PointInRect(c.x, c.y, rects[0]), c.first == 1) << c.x << "," << c.y;
  }
}

}  // namespace
