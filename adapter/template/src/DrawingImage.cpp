/*
 * Finds TGA files and turns them into bitmaps ready for alpha blending. A name is tried as a path
 * first, then inside the folder kept by SetImageFolder. The loader checks header and length before
 * making a bitmap, then reads the pixels straight into it and premultiplies them. The caller owns
 * the result and gives it back through DeleteImage.
 */
#include "DrawingImage.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "DrawingLayer.h"

namespace {

constexpr std::size_t kFolderCapacity = 260;
constexpr int kHeaderSize = 18;

char g_imageFolder[kFolderCapacity + 1] = {};

// Closes the stream on each early return of the loader. It must not be copied, or the stream would
// be closed twice.
struct File {
  explicit File(const char* path) : stream(path ? std::fopen(path, "rb") : nullptr) {}
  ~File() {
    if (stream) std::fclose(stream);
  }
  std::FILE* stream;
};

}  // namespace

bool SetImageFolder(const char* folder) {
  // The buffer has one byte more than the limit, so exactly 260 characters still fit with their
  // terminator.
  if (!folder || std::strlen(folder) > kFolderCapacity) return false;
  std::snprintf(g_imageFolder, sizeof g_imageFolder, "%s", folder);
  return true;
}

DrawingImage* FindImage(const char* name) {
  if (!name || !*name) return nullptr;
  struct stat info {};
  if (::stat(name, &info) == 0 && S_ISREG(info.st_mode)) return LoadTgaImage(name);
  if (!g_imageFolder[0]) return nullptr;
  return LoadTgaImage((std::string(g_imageFolder) + "/" + name).c_str());
}

DrawingImage* LoadTgaImage(const char* path) {
  File file(path);
  if (!file.stream) return nullptr;
  unsigned char header[kHeaderSize];
  if (std::fread(header, 1, sizeof header, file.stream) != sizeof header) return nullptr;
  // Byte 0 is the length of the optional ID field; requiring 0 means the pixels start right after
  // these 18 bytes.
  const bool accepted = header[0] == 0 && header[1] == 0 && header[2] == 2 && header[16] == 32 && header[17] == 8;
  if (!accepted) return nullptr;
  // Sizes are stored low byte first: bytes 0x2C, 0x01 give 300.
  const int width = header[12] | header[13] << 8;
  const int height = header[14] | header[15] << 8;
  if (width == 0 || height == 0) return nullptr;
  // The pixels must all be there before a bitmap is made for them.
  const long start = std::ftell(file.stream);
  if (start < 0 || std::fseek(file.stream, 0, SEEK_END) != 0) return nullptr;
  const std::int64_t available = std::ftell(file.stream) - start;
  // Counted in 64 bits, since two 16-bit sides times 4 can exceed 32 bits.
  const std::int64_t needed = std::int64_t{width} * height * 4;
  if (available < needed || std::fseek(file.stream, start, SEEK_SET) != 0) return nullptr;

  std::uint32_t* bits = nullptr;
  win::HBITMAP bitmap = CreateBitmap32(width, height, &bits);
  if (!bitmap) return nullptr;
  // Bottom-up rows as the file stores them; bytes blue, green, red, alpha.
  auto* bytes = reinterpret_cast<unsigned char*>(bits);
  if (std::fread(bytes, 1, static_cast<std::size_t>(needed), file.stream) != static_cast<std::size_t>(needed)) {
    win::DeleteObject(bitmap);
    return nullptr;
  }
  for (std::int64_t i = 0; i < needed; i += 4) {
    const unsigned alpha = bytes[i + 3];
    // Colour 200 with alpha 128 becomes 200 * 128 / 255 = 100, the premultiplied form AlphaBlit's
    // blend expects.
    for (int c = 0; c < 3; ++c) bytes[i + c] = static_cast<unsigned char>(bytes[i + c] * alpha / 255);
  }
  auto* image = new (std::nothrow) DrawingImage{bitmap, width, height};
  if (!image) win::DeleteObject(bitmap);
  return image;
}

void DeleteImage(DrawingImage* image) {
  if (!image) return;
  win::DeleteObject(image->bitmap);
  delete image;
}
