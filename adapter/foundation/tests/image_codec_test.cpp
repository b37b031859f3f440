/*
 * Checks how Targa pictures are decoded into a VImage and written back, and how VImage looks after
 * its bitmap. File bytes come from fixtures or from MakeTga, pass through a VData into Decode, and
 * the resulting pixels are compared with a table of the known picture. Memory holds the bottom row
 * first and 32-bit colours multiplied by their alpha, so the expected values are flipped and
 * converted to match. Counters of the GDI test layer reveal bitmaps that are leaked, or created
 * for a refused file. The image folder and resource instance are process-wide, so tests that set
 * them can affect later ones.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FoundationLibrary.h"
#include "VData.h"
#include "VImage.h"
#include "VImageIOTarga.h"
#include "VString.h"
#include "test_support.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/testing/gdi.h"

using namespace VFoundation;

namespace {

struct Rgba {
  int r, g, b, a;
};

// The pictures of make_tga_fixtures.py, top row first.
const Rgba kPicture3x2[2][3] = {
    {{255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 100}},
    {{10, 20, 30, 255}, {200, 100, 50, 128}, {7, 8, 9, 0}},
};

std::string Fixture(const char* name) { return testsupport::ReadFile(std::string(FOUNDATION_FIXTURES "/") + name); }

// The result reads as 0xAARRGGBB with blue in the lowest byte: Pixel(0, 64, 127, 128) is
// 0x8000407F.
std::uint32_t Pixel(int r, int g, int b, int a) {
  return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(a) << 24);
}

// What a pixel of a 32-bit file becomes in memory: premultiplied with ">> 8".
std::uint32_t Premultiplied(const Rgba& p) { return Pixel(p.r * p.a >> 8, p.g * p.a >> 8, p.b * p.a >> 8, p.a); }

// The caller owns the returned object and must release it. The copy is skipped for an empty
// string, where there is nothing to read or write.
VData* DataOf(const std::string& bytes) {
  auto* data = new VData(static_cast<std::uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(data->GetBytes(), bytes.data(), bytes.size());
  return data;
}

// The data is released before the image is examined, so the image has to keep pixels of its own.
bool DecodeBytes(const std::string& bytes, VImage& image) {
  VData* data = DataOf(bytes);
  bool decoded = VImageIOTarga().Decode(data, &image);
  data->Release();
  return decoded;
}

// A TGA file built by hand, for headers no encoder would write.
struct TgaSpec {
  // The defaults describe a file that decodes: uncompressed true colour (type 2), 32 bits, with 8
  // alpha bits in the descriptor. A test changes just the field it is about.
  std::uint32_t width = 2, height = 1;
  std::uint8_t depth = 32, descriptor = 8, type = 2, colourMapType = 0, idLength = 0;
  bool footer = true;
  std::int64_t pixelBytes = -1;  // -1: exactly what width, height and depth need
};

// The layout is an 18-byte header, the ID, the pixels and a 26-byte footer, so the defaults give
// 18 + 8 + 26 = 52 bytes and a file without pixels has 44.
std::string MakeTga(const TgaSpec& spec) {
  std::string file(18, '\0');
  file[0] = static_cast<char>(spec.idLength);
  file[1] = static_cast<char>(spec.colourMapType);
  file[2] = static_cast<char>(spec.type);
  // Width and height are 16-bit fields with the low byte first, and higher bits are dropped.
  file[12] = static_cast<char>(spec.width & 0xFF);
  file[13] = static_cast<char>(spec.width >> 8);
  file[14] = static_cast<char>(spec.height & 0xFF);
  file[15] = static_cast<char>(spec.height >> 8);
  file[16] = static_cast<char>(spec.depth);
  file[17] = static_cast<char>(spec.descriptor);
  file.append(spec.idLength, 'I');
  // The product is widened to 64 bits first, since 65535 * 65535 * 4 does not fit in 32. For a
  // depth of 4 the division gives 0, so no pixels are written.
  std::int64_t n =
      spec.pixelBytes >= 0 ? spec.pixelBytes : static_cast<std::int64_t>(spec.width) * spec.height * (spec.depth / 8);
  for (std::int64_t i = 0; i < n; ++i) file.push_back(static_cast<char>(i * 37 + 11));
  if (spec.footer) {
    file.append(8, '\0');
    // The count of 18 takes in the literal's terminating zero, which is part of the signature
    // after its 17 visible characters.
    file.append("TRUEVISION-XFILE.", 18);
  }
  return file;
}

std::vector<std::uint32_t> MemoryPixels(const VImage& image) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) pixels.push_back(image.GetPixel(x, y));
  return pixels;
}

std::string TempPath(const char* name) { return testsupport::WinRoot() + "/tmp/" + name; }

// Resource bytes must outlive their registration, which lasts for the process.
const std::string& ResourceBytes() {
  static const std::string* bytes = new std::string(Fixture("rgba_3x2.tga"));
  return *bytes;
}

TEST(ImageCodecTest, DecodesFixturesWithTheirOrientationAndAlpha) {
  struct Case {
    const char* file;
    bool alpha;
  };
  const Case cases[] = {
      {"rgba_3x2.tga", true},          // bottom-left, descriptor 8
      {"rgba_3x2_topleft.tga", true},  // descriptor 0x28: rows stored top first
      {"rgba_3x2_id.tga", true},       // 5-byte image ID before the pixels
      {"rgb_3x2.tga", false},          // 24 bits: colours as stored, alpha 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    VImage image;
    ASSERT_TRUE(DecodeBytes(Fixture(c.file), image));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.HasAlpha(), c.alpha);
    for (int row = 0; row < 2; ++row) {
      for (int x = 0; x < 3; ++x) {
        // Memory row 0 is the bottom of the picture.
        const Rgba& p = kPicture3x2[1 - row][x];
        // The shift divides by 256, not 255, so green 255 at alpha 200 becomes 51000 >> 8 = 199,
        // and even an opaque 255 becomes 254.
        std::uint32_t expected = c.alpha ? Premultiplied(p) : Pixel(p.r, p.g, p.b, 0);
        EXPECT_EQ(image.GetPixel(x, row), expected) << "x " << x << " row " << row;
      }
    }
  }
}

TEST(ImageCodecTest, PremultipliesWithAShiftAndLeavesTwentyFourBitDataTransparent) {
  VImage rgba;
  ASSERT_TRUE(DecodeBytes(Fixture("rgba_2x1.tga"), rgba));
  EXPECT_TRUE(rgba.HasAlpha());
  // Blue 127 tells the shift from an exact division: 255 * 128 >> 8 is 127, while dividing by 255
  // would give 128.
  EXPECT_EQ(rgba.GetPixel(0, 0), Pixel(0, 64, 127, 128));  // blue 127, green 64, red 0

  VImage rgb;
  ASSERT_TRUE(DecodeBytes(Fixture("rgb_2x1.tga"), rgb));
  EXPECT_FALSE(rgb.HasAlpha());
  EXPECT_EQ(rgb.GetPixel(0, 0), Pixel(0, 128, 255, 0));
}

TEST(ImageCodecTest, HonoursRightAndTopOrigins) {
  // 2 x 2, 24 bits; stored pixels are numbered 1..4 in file order (in the blue byte).
  TgaSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.depth = 24;
  std::string base = MakeTga(spec);
  // The pixels start at byte 18 and take 3 bytes each, blue first, so this numbers them 1 to 4.
  for (int i = 0; i < 4; ++i) base[18 + i * 3] = static_cast<char>(i + 1);
  struct Case {
    std::uint8_t descriptor;
    std::array<std::uint32_t, 4> memory;  // blue bytes, memory row 0 first
  };
  // Bit 0x20 means that the top row is stored first, and bit 0x10 that rows run from right to
  // left. Memory starts at the bottom left in each case, so the first bit swaps the rows, the
  // second swaps the pixels within a row, and both together reverse the order.
  const Case cases[] = {
      {0x00, {1, 2, 3, 4}},  // bottom-left
      {0x20, {3, 4, 1, 2}},  // top-left
      {0x10, {2, 1, 4, 3}},  // bottom-right
      {0x30, {4, 3, 2, 1}},  // top-right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.descriptor));
    std::string file = base;
    file[17] = static_cast<char>(c.descriptor);
    VImage image;
    ASSERT_TRUE(DecodeBytes(file, image));
    std::vector<std::uint32_t> blues;
    for (std::uint32_t p : MemoryPixels(image)) blues.push_back(p & 0xFF);
    EXPECT_EQ(blues, std::vector<std::uint32_t>(c.memory.begin(), c.memory.end()));
  }
}

TEST(ImageCodecTest, RefusesWhatItCannotDecodeWithoutTouchingTheImageOrAllocating) {
  std::string good = Fixture("rgba_3x2.tga");
  // 18 header bytes, 3 * 2 * 4 = 24 pixel bytes and 26 footer bytes; the offsets below rely on
  // this.
  ASSERT_EQ(good.size(), 68u);
  std::string shortByOne = good;
  shortByOne.erase(shortByOne.size() - 27, 1);  // the last pixel byte; the footer stays
  std::string badSignature = good;
  // This turns the last letter of XFILE into a small one, so the signature comparison has to
  // respect case.
  badSignature[good.size() - 3] = 'e';

  std::string idPastTheEnd = MakeTga({});
  // An ID of 255 bytes would end at 18 + 255 = 273, far beyond this 52-byte file.
  idPastTheEnd[0] = static_cast<char>(255);

  auto spec = [](auto change) {
    TgaSpec s;
    change(s);
    return MakeTga(s);
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool alphaAfter;  // the flag follows the header's depth once the header is read
  };
  const Case cases[] = {
      {"43 bytes", std::string(43, '\0'), false},
      {"no footer", spec([](TgaSpec& s) { s.footer = false; }), false},
      {"signature changed", badSignature, false},
      {"one pixel byte short", shortByOne, true},
      {"run-length coded", Fixture("rgba_3x2_rle.tga"), true},
      {"colour-mapped", Fixture("palette_3x2.tga"), false},
      {"greyscale", Fixture("grey_3x2.tga"), false},
      {"true colour with a colour map", spec([](TgaSpec& s) { s.colourMapType = 1; }), true},
      {"8 bits", spec([](TgaSpec& s) { s.depth = 8; }), false},
      {"16 bits", spec([](TgaSpec& s) { s.depth = 16; }), false},
      {"depth below 8", spec([](TgaSpec& s) { s.depth = 4; }), false},
      {"width 0", spec([](TgaSpec& s) { s.width = 0; }), true},
      {"height 0", spec([](TgaSpec& s) { s.height = 0; }), true},
      {"65535 x 65535 in 44 bytes", spec([](TgaSpec& s) {
         s.width = s.height = 65535;
         s.pixelBytes = 0;
       }),
       true},
      {"32768 x 32768 in 44 bytes", spec([](TgaSpec& s) {
         // At 4 bytes a pixel this makes exactly 2^32 bytes, which wraps to 0 in 32 bits and would
         // then seem to fit a file with no pixels.
         s.width = s.height = 32768;
         s.pixelBytes = 0;
       }),
       true},
      {"65535 x 65535 at 4 bits", spec([](TgaSpec& s) {
         // Four bits are 0 whole bytes a pixel, so a size check alone would accept this file
         // without pixels.
         s.width = s.height = 65535;
         s.depth = 4;
         s.pixelBytes = 0;
       }),
       false},
      {"wider than the largest side", spec([](TgaSpec& s) {
         // The file has all its pixels, so only the side limit can refuse it. The limit must stay
         // below 65535, or this width would be written as 0.
         s.width = VImageIOTarga::kMaxSide + 1;
         s.depth = 24;
       }),
       false},
      {"ID running into the footer", idPastTheEnd, true},
  };

  VImage image;
  // The image starts with a valid 24-bit picture, so the loop can show that a refused file leaves
  // its bitmap, size and pixels alone.
  ASSERT_TRUE(DecodeBytes(Fixture("rgb_2x1.tga"), image));
  win::HBITMAP bitmap = image.GetBitmap();
  std::vector<std::uint32_t> pixels = MemoryPixels(image);
  // The number created is compared, not the number alive, because a bitmap made and freed again
  // during a refusal would not show in the latter.
  const long created = win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Bitmap).created;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeBytes(c.bytes, image));
    EXPECT_EQ(image.GetBitmap(), bitmap);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 1);
    EXPECT_EQ(MemoryPixels(image), pixels);
    // The alpha flag is checked only for files that are long enough and carry the signature, since
    // the others are refused before their header counts.
    if (c.bytes.size() >= 44 && std::memcmp(c.bytes.data() + c.bytes.size() - 18, "TRUEVISION-XFILE", 16) == 0) {
      EXPECT_EQ(image.HasAlpha(), c.alphaAfter);
    }
  }
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Bitmap).created, created);

  VImage untouched;
  EXPECT_FALSE(VImageIOTarga().Decode(nullptr, &untouched));
  VData* data = DataOf(good);
  EXPECT_FALSE(VImageIOTarga().Decode(data, nullptr));
  data->Release();
}

// The counterpart of the refused width above; a height of 1 keeps the picture small.
TEST(ImageCodecTest, AcceptsTheLargestSide) {
  TgaSpec spec;
  spec.width = VImageIOTarga::kMaxSide;
  spec.depth = 24;
  VImage image;
  ASSERT_TRUE(DecodeBytes(MakeTga(spec), image));
  EXPECT_EQ(image.GetWidth(), VImageIOTarga::kMaxSide);
  EXPECT_EQ(image.GetHeight(), 1);
}

TEST(ImageCodecTest, WritesTheFileLayout) {
  VImage image;
  ASSERT_TRUE(DecodeBytes(Fixture("rgba_3x2.tga"), image));
  VString path(TempPath("written.tga").c_str());
  ASSERT_TRUE(VImageIOTarga().WriteFile(&image, path));
  std::string file = testsupport::ReadFile(path.CString());
  ASSERT_EQ(file.size(), 68u);
  const std::uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 8};
  // Type 2, width 3, height 2, 32 bits and descriptor 8: uncompressed, with alpha and a
  // bottom-left origin. The 24 pixel bytes then end at 42, where the footer starts.
  EXPECT_EQ(file.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));
  EXPECT_EQ(file.substr(42, 8), std::string(8, '\0'));
  EXPECT_EQ(file.substr(50), std::string("TRUEVISION-XFILE.", 18));

  // An image without a bitmap is still written successfully, as header and footer alone: 18 + 26 =
  // 44 bytes.
  VImage empty;
  VString emptyPath(TempPath("empty.tga").c_str());
  ASSERT_TRUE(VImageIOTarga().WriteFile(&empty, emptyPath));
  EXPECT_EQ(testsupport::ReadFile(emptyPath.CString()).size(), 44u);
}

TEST(ImageCodecTest, WrittenImagesReadBackWithTheSamePixels) {
  for (const char* name : {"rgba_3x2.tga", "rgba_3x2_topleft.tga"}) {
    SCOPED_TRACE(name);
    VImage first;
    ASSERT_TRUE(DecodeBytes(Fixture(name), first));
    VString path(TempPath("once.tga").c_str());
    ASSERT_TRUE(VImageIOTarga().WriteFile(&first, path));
    std::string once = testsupport::ReadFile(path.CString());

    // Opaque pixels come back as the encoder stored them; colours are straight.
    std::string original = Fixture("rgba_3x2.tga");
    // In memory the red of this pixel is 10 * 255 >> 8 = 9, so the writer must turn 9 back into
    // 10. Both fixtures are compared with the same file because the writer stores the bottom row
    // first whichever way the source did.
    EXPECT_EQ(once.substr(18, 4), original.substr(18, 4));  // (10, 20, 30, 255)

    VImage second;
    ASSERT_TRUE(DecodeBytes(once, second));
    EXPECT_TRUE(second.HasAlpha());
    // The memory pixels are compared, not the whole original file, because decoding loses colour:
    // (7, 8, 9, 0) becomes all zeros.
    EXPECT_EQ(MemoryPixels(second), MemoryPixels(first));
    ASSERT_TRUE(VImageIOTarga().WriteFile(&second, path));
    // The second write reuses the path, so the first file's contents had to be read before it.
    // Equal bytes show that repeated saving does not drift.
    EXPECT_EQ(testsupport::ReadFile(path.CString()), once);
  }
}

// Images from 24-bit files have alpha 0 in memory. The written file has 32 bits, so storing that 0
// would make the picture fully transparent when read again.
TEST(ImageCodecTest, WritesImagesWithoutAlphaAsOpaque) {
  VImage image;
  ASSERT_TRUE(DecodeBytes(Fixture("rgb_3x2.tga"), image));
  VString path(TempPath("opaque.tga").c_str());
  ASSERT_TRUE(VImageIOTarga().WriteFile(&image, path));
  std::string file = testsupport::ReadFile(path.CString());
  ASSERT_EQ(file.size(), 68u);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 3; ++x) {
      const Rgba& p = kPicture3x2[1 - row][x];
      // The file's rows run bottom first like memory, so row 1, x 2 is at 18 + (3 + 2) * 4 = 38.
      const char* q = file.data() + 18 + (row * 3 + x) * 4;
      EXPECT_EQ(std::string(q, 4), std::string({static_cast<char>(p.b), static_cast<char>(p.g), static_cast<char>(p.r),
                                                static_cast<char>(255)}));
    }
  }
}

TEST(ImageCodecTest, WriteFailuresReportFalseAndLeaveNoFile) {
  VImage image;
  ASSERT_TRUE(DecodeBytes(Fixture("rgba_3x2.tga"), image));
  EXPECT_FALSE(VImageIOTarga().WriteFile(&image, VString(TempPath("missing/folder.tga").c_str())));
  EXPECT_FALSE(VImageIOTarga().WriteFile(nullptr, VString(TempPath("null.tga").c_str())));
  EXPECT_NE(::access(TempPath("null.tga").c_str(), F_OK), 0);

  // A disk that fills up halfway: the file size limit stops the write after 40 bytes.
  const std::string path = TempPath("full.tga");
  // EXPECT_EXIT runs this in a child process, so the size limit and the ignored signal do not
  // reach the other tests.
  auto writeToAFullDisk = [&] {
    // By default this signal ends the process at the limit; ignored, it lets the write fail with
    // an error that WriteFile can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The full file takes 68 bytes, so 40 stops it among the pixels, after the header has been
    // written.
    rlimit limit{40, 40};
    setrlimit(RLIMIT_FSIZE, &limit);
    bool written = VImageIOTarga().WriteFile(&image, VString(path.c_str()));
    // Exit code 0 needs both a false result and the partial file removed.
    std::_Exit(!written && ::access(path.c_str(), F_OK) != 0 ? 0 : 1);
  };
  EXPECT_EXIT(writeToAFullDisk(), testing::ExitedWithCode(0), "");
}

TEST(ImageCodecTest, ReadsFilesByNameOrFromTheImageFolder) {
  const long liveImages = VImage::StaticClass()->GetLiveCount();
  const long liveBitmaps = win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Bitmap).live;

  VImage* direct = VImage::ImageFromFile(FOUNDATION_FIXTURES "/rgba_3x2.tga");
  ASSERT_NE(direct, nullptr);
  EXPECT_STREQ(direct->GetName()->CString(), FOUNDATION_FIXTURES "/rgba_3x2.tga");
  EXPECT_EQ(direct->RetainCount(), 1);
  direct->Release();

  VString* folder = VImage::GetImageFolder();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(VImage::GetImageFolder(), folder);
  // This changes the shared folder object itself, so it affects every later lookup by relative
  // name until it is reset below. The image keeps the name it was asked for, without the folder.
  folder->SetString(FOUNDATION_FIXTURES);
  VImage* relative = VImageIOTarga().ReadFile(VString("rgb_2x1.tga"));
  ASSERT_NE(relative, nullptr);
  EXPECT_STREQ(relative->GetName()->CString(), "rgb_2x1.tga");
  EXPECT_EQ(relative->GetPixel(0, 0), Pixel(0, 128, 255, 0));
  relative->Release();

  EXPECT_EQ(VImage::ImageFromFile("no_such_image.tga"), nullptr);
  EXPECT_EQ(VImage::ImageFromFile("rgba_3x2_rle.tga"), nullptr);   // found, refused
  EXPECT_EQ(VImage::ImageFromFile(FOUNDATION_FIXTURES), nullptr);  // a folder
  EXPECT_EQ(VImage::ImageFromFile(nullptr), nullptr);
  folder->SetString("");

  // Both counts are back where they began, so the refused and missing files left no image or
  // bitmap behind.
  EXPECT_EQ(VImage::StaticClass()->GetLiveCount(), liveImages);
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Bitmap).live, liveBitmaps);
}

TEST(ImageCodecTest, LoadsTargaResources) {
  win::HMODULE program = win::GetModuleHandle(nullptr);
  const std::string& bytes = ResourceBytes();
  win::resources::Register(program, "TARGA", 4001, bytes.data(), bytes.size());
  win::resources::Register(program, "TARGA", 4002, bytes.data(), bytes.size());
  // The resource can be found but not loaded. That failure is logged, while an absent resource is
  // refused silently.
  win::resources::MarkUnloadable(program, "TARGA", 4002);
  VImage::SetResourceInstance(program);
  VImage::SetResourceInstance(reinterpret_cast<win::HMODULE>(0x1234));  // too late: ignored

  VImage image;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(image.LoadTargaResource(4001));
  EXPECT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.GetPixel(1, 0), Premultiplied(kPicture3x2[1][1]));
  EXPECT_FALSE(image.LoadTargaResource(4011));            // absent
  // The low 16 bits are 4001 again, so cutting the number down to 16 bits would wrongly find the
  // registered resource.
  EXPECT_FALSE(image.LoadTargaResource(4001 + 0x10000));  // not a 16-bit id
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  EXPECT_FALSE(image.LoadTargaResource(4002));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error loading image resource 4002\n");
  // A failed load clears the alpha flag although the bitmap and size remain.
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(image.GetWidth(), 3);  // the earlier picture stays
}

TEST(ImageCodecTest, ImagesOwnTheirBitmapAndReadOnlyDibPixels) {
  using win::gdi_testing::Counts;
  using win::gdi_testing::ObjectKind;
  const long live = Counts(ObjectKind::Bitmap).live;
  {
    VImage image;
    EXPECT_EQ(image.GetBitmap(), nullptr);
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
    // The address is compared: an unnamed image gives the shared empty string, not null.
    EXPECT_EQ(image.GetName(), VString::EmptyString());
    image.SetName("x.tga");
    EXPECT_STREQ(image.GetName()->CString(), "x.tga");

    ASSERT_TRUE(DecodeBytes(Fixture("rgba_3x2.tga"), image));
    // Each point lies just outside the 3 x 2 picture, and (2, 1), checked next, is its last valid
    // pixel.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) EXPECT_EQ(image.GetPixel(x, y), 0u);
    EXPECT_NE(image.GetPixel(2, 1), 0u);

    // A bitmap that is not a DIB section has no pixels to read here.
    image.SetBitmap(win::CreateBitmap(5, 4, 1, 32, nullptr));
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 4);
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
    // The image takes over the bitmap it is given and deletes the one it held, so just one is
    // alive.
    EXPECT_EQ(Counts(ObjectKind::Bitmap).live, live + 1);

    image.SetBitmap(nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(Counts(ObjectKind::Bitmap).live, live);
    ASSERT_TRUE(DecodeBytes(Fixture("rgb_2x1.tga"), image));
  }
  EXPECT_EQ(Counts(ObjectKind::Bitmap).live, live);
  // A bitmap deleted twice would be counted here as a bad handle.
  EXPECT_EQ(Counts(ObjectKind::Bitmap).badHandle, 0);
}

TEST(ImageCodecTest, TheClassIsRegisteredAtStartUp) {
  testing::internal::CaptureStderr();
  InitializeLibrary();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("classes failed"), std::string::npos);
  VClass* record = VClass::FindClass("VImage");
  // Looking up the name must give the very record that StaticClass returns, not a second one for
  // the same class.
  ASSERT_EQ(record, VImage::StaticClass());
  EXPECT_EQ(record->GetParent(), VObject::StaticClass());
  VObject* made = record->CreateInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsMemberOfClass(record));
  EXPECT_EQ(static_cast<VImage*>(made)->GetBitmap(), nullptr);
  made->Release();
}

}  // namespace
