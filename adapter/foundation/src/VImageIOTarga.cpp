#include "VImageIOTarga.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "VData.h"
#include "VFileManager.h"
#include "VImage.h"

namespace VFoundation {

namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kFooterSize = 26;  // two 32-bit offsets, then the signature
constexpr std::size_t kSmallestFile = kHeaderSize + kFooterSize;
constexpr char kSignature[] = "TRUEVISION-XFILE.";  // stored with its NUL
static_assert(sizeof(kSignature) == 18);
// The signature is recognised without its final "." and NUL.
constexpr std::size_t kSignatureCompared = 16;

constexpr std::uint8_t kTypeTrueColour = 2;
constexpr std::uint8_t kDescriptorRightOrigin = 0x10;
constexpr std::uint8_t kDescriptorTopOrigin = 0x20;
// Eight alpha bits, bottom-left origin.
constexpr std::uint8_t kWrittenDescriptor = 8;
constexpr std::uint32_t kLargestWrittenSide = 0xFFFF;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The straight colour that the decoder's (s * a) >> 8 turns back into c, so that a
// written image reads back with the same pixels.
std::uint8_t Unpremultiply(std::uint32_t c, std::uint32_t a) {
  if (a == 0) return 0;
  std::uint32_t s = (c * 256 + a - 1) / a;
  return static_cast<std::uint8_t>(s > 255 ? 255 : s);
}

}  // namespace

VImage* VImageIOTarga::ReadFile(const char* name) {
  if (!name) return nullptr;
  VString path(name);
  if (!VFileManager::FileExists(name)) {
    path.SetString(VImage::GetImageFolder()->CString());
    path.AppendPathComponent(name);
  }
  if (!VFileManager::FileExists(path.CString())) return nullptr;
  VData* data = VFileManager::Instance()->ReadFile(path.CString());
  if (!data) return nullptr;
  auto* image = new (std::nothrow) VImage();
  bool decoded = image && Decode(data, image);
  data->Release();
  if (!decoded) {
    if (image) image->Release();
    return nullptr;
  }
  image->SetName(name);
  return image;
}

bool VImageIOTarga::Decode(VData* data, VImage* image) {
  if (!data || !image) return false;
  const std::uint8_t* bytes = data->GetBytes();
  const std::uint64_t n = data->GetLength();
  if (!bytes || n < kSmallestFile) return false;
  if (std::memcmp(bytes + n - sizeof(kSignature), kSignature, kSignatureCompared) != 0) return false;

  const std::uint8_t idLength = bytes[0];
  const std::uint8_t colourMapType = bytes[1];
  const std::uint8_t imageType = bytes[2];
  const std::uint32_t width = U16(bytes + 12);
  const std::uint32_t height = U16(bytes + 14);
  const std::uint8_t depth = bytes[16];
  const std::uint8_t descriptor = bytes[17];
  image->m_hasAlpha = depth == 32;

  // Anything but uncompressed true colour would decode to garbage: run-length data,
  // colour maps and greyscale are refused, as are sizes no image of ours comes near.
  if (imageType != kTypeTrueColour || colourMapType != 0) return false;
  if (depth != 24 && depth != 32) return false;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  const std::uint64_t bytesPerPixel = depth / 8;
  const std::uint64_t pixelOffset = kHeaderSize + idLength;
  if (n < std::uint64_t{width} * height * bytesPerPixel + pixelOffset + kFooterSize) return false;

  win::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<win::LONG>(width);
  info.bmiHeader.biHeight = static_cast<win::LONG>(height);  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = win::BI_RGB;
  void* bits = nullptr;
  win::HBITMAP bitmap = win::CreateDIBSection(nullptr, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    // Memory row 0 is the bottom row, which is where a bottom-left file starts.
    const bool topOrigin = descriptor & kDescriptorTopOrigin;
    const bool rightOrigin = descriptor & kDescriptorRightOrigin;
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::uint8_t* in = bytes + pixelOffset;
    for (std::uint32_t r = 0; r < height; ++r) {
      std::uint8_t* row = out + std::size_t{topOrigin ? height - 1 - r : r} * width * 4;
      for (std::uint32_t c = 0; c < width; ++c, in += bytesPerPixel) {
        std::uint8_t* d = row + std::size_t{rightOrigin ? width - 1 - c : c} * 4;
        if (depth == 32) {
          const std::uint32_t a = in[3];
          d[0] = static_cast<std::uint8_t>((in[0] * a) >> 8);
          d[1] = static_cast<std::uint8_t>((in[1] * a) >> 8);
          d[2] = static_cast<std::uint8_t>((in[2] * a) >> 8);
          d[3] = static_cast<std::uint8_t>(a);
        } else {
          d[0] = in[0];
          d[1] = in[1];
          d[2] = in[2];
          d[3] = 0;
        }
      }
    }
  }
  image->SetBitmap(bitmap);
  return bitmap != nullptr;
}

bool VImageIOTarga::WriteFile(VImage* image, const VString& name) {
  if (!image) return false;
  const std::int32_t w = image->GetWidth();
  const std::int32_t h = image->GetHeight();
  // The header holds 16-bit sides; a larger image cannot be written truthfully.
  if (w < 0 || h < 0 || static_cast<std::uint32_t>(w) > kLargestWrittenSide ||
      static_cast<std::uint32_t>(h) > kLargestWrittenSide)
    return false;

  std::vector<std::uint8_t> file;
  file.reserve(kSmallestFile + std::size_t{static_cast<std::uint32_t>(w)} * static_cast<std::uint32_t>(h) * 4);
  file.insert(file.end(), {0, 0, kTypeTrueColour, 0, 0, 0, 0, 0});
  PutU16(file, 0);
  PutU16(file, 0);
  PutU16(file, static_cast<std::uint32_t>(w));
  PutU16(file, static_cast<std::uint32_t>(h));
  file.push_back(32);
  file.push_back(kWrittenDescriptor);

  const bool alpha = image->HasAlpha();
  for (std::int32_t r = 0; r < h; ++r) {
    for (std::int32_t c = 0; c < w; ++c) {
      const std::uint32_t p = image->GetPixel(c, r);
      const std::uint32_t a = p >> 24;
      const std::uint32_t blue = p & 0xFF, green = (p >> 8) & 0xFF, red = (p >> 16) & 0xFF;
      if (alpha) {
        // Files hold straight colours; ours are premultiplied.
        file.insert(file.end(), {Unpremultiply(blue, a), Unpremultiply(green, a), Unpremultiply(red, a),
                                 static_cast<std::uint8_t>(a)});
      } else {
        // Without alpha the picture is opaque, whatever the fourth byte holds.
        file.insert(file.end(), {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                                 static_cast<std::uint8_t>(red), 255});
      }
    }
  }
  file.insert(file.end(), 8, 0);
  file.insert(file.end(), kSignature, kSignature + sizeof(kSignature));

  const char* path = name.CString();
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  written = std::fclose(out) == 0 && written;
  if (!written) {
    // Only a regular file is ours to take away; a device or pipe stays.
    struct stat info {};
    if (::stat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
  }
  return written;
}

}  // namespace VFoundation
