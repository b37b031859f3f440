/*
 * Checks bitmap decoding from raw bytes and the resource table that serves such bytes by module,
 * type and id. The first test builds bitmaps in memory, decodes them and reads pixels back through
 * a device context, then feeds in malformed input that must give null. The second registers
 * resources for the running program, finds and loads them through the Win32-style calls, and
 * unregisters them at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "win/gdi.h"
#include "win/module.h"
#include "win/resource.h"
#include "bmp_bytes.h"

using namespace win;
using bmptest::Bmp;

namespace {

// The old object is selected back before the context is deleted, which leaves the bitmap free for
// the caller to delete.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

}  // namespace

TEST(Resources, DecodesTwentyFourBitBitmapsAndRefusesTheRest) {
  for (bool file : {true, false}) {
    // A positive height means rows stored bottom-up, a negative one top-down. Both must report 3
    // rows and give the same pixels, with y counted from the top. Five pixels take 15 bytes,
    // padded to 16, so a decoder that ignored the padding would misread later rows.
    for (int h : {3, -3}) {
      std::string bytes = Bmp(5, h, file);
      HBITMAP b = DecodeBitmap(bytes.data(), bytes.size());
      ASSERT_NE(b, nullptr) << file << h;
      BITMAP info{};
      GetObject(b, sizeof(info), &info);
      EXPECT_EQ(info.bmWidth, 5);
      EXPECT_EQ(info.bmHeight, 3);
      EXPECT_EQ(PixelOf(b, 4, 0), RGB(4, 0, 7));
      EXPECT_EQ(PixelOf(b, 1, 2), RGB(1, 2, 7));
      DeleteObject(b);
    }
  }
  struct Bad {
    const char* why;
    std::string bytes;
  } bad[] = {
      {"truncated pixels", Bmp(5, 3).substr(0, 60)},
      {"header only", Bmp(5, 3).substr(0, 30)},
      {"8 bits", Bmp(5, 3, true, 8)},
      {"compressed", Bmp(5, 3, true, 24, 1)},
      {"no width", Bmp(0, 3)},
      {"no rows", Bmp(5, 0)},
      {"empty", std::string()},
  };
  for (const Bad& b : bad) EXPECT_EQ(DecodeBitmap(b.bytes.data(), b.bytes.size()), nullptr) << b.why;
  // A header that claims more rows than the bytes hold.
  std::string lying = Bmp(4, 2);
  // Behind a 14-byte file header, the height starts at offset 14 + 8 = 22, so its low byte now
  // claims 100 rows instead of 2.
  lying[22] = 100;
  EXPECT_EQ(DecodeBitmap(lying.data(), lying.size()), nullptr);
}

TEST(Resources, FoundByModuleTypeAndId) {
  // Both are static so that their addresses lie within the program's own image, which is how
  // ModuleFromAddress can find the module.
  static const std::string bitmap = Bmp(2, 2, false);
  static const char targa[] = "tga bytes";
  HMODULE self = ModuleFromAddress(&bitmap);
  resources::Register(self, RT_BITMAP, 300, bitmap.data(), bitmap.size());
  // The size is 10, nine characters plus the terminator, so the locked data can be compared as a C
  // string below.
  resources::Register(self, "TARGA", 301, targa, sizeof(targa));
  resources::Register(self, RT_BITMAP, 302, targa, sizeof(targa));  // not a bitmap inside

  HBITMAP loaded = LoadBitmap(self, MAKEINTRESOURCE(300));
  ASSERT_NE(loaded, nullptr);
  DeleteObject(loaded);
  HBITMAP fromProgram = LoadBitmap(nullptr, MAKEINTRESOURCE(300));  // null is the program itself
  EXPECT_NE(fromProgram, nullptr);
  DeleteObject(fromProgram);
  long refused = resources::BitmapsRefused();
  EXPECT_EQ(LoadBitmap(self, MAKEINTRESOURCE(302)), nullptr);
  EXPECT_EQ(resources::BitmapsRefused(), refused + 1);
  EXPECT_EQ(LoadBitmap(self, MAKEINTRESOURCE(399)), nullptr);

  // The lower-case type must find the entry registered as "TARGA", so type names match without
  // regard to case.
  HRSRC found = FindResource(self, MAKEINTRESOURCE(301), "targa");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(self, found), sizeof(targa));
  EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(self, found))), "tga bytes");
  EXPECT_EQ(FindResource(self, MAKEINTRESOURCE(301), RT_BITMAP), nullptr);
  // Present but unloadable is told apart from absent.
  resources::MarkUnloadable(self, "TARGA", 301);
  found = FindResource(self, MAKEINTRESOURCE(301), "TARGA");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(LoadResource(self, found), nullptr);
  resources::UnregisterModule(self);
  EXPECT_EQ(FindResource(self, MAKEINTRESOURCE(300), RT_BITMAP), nullptr);
}
