/*
 * Encodes a Painter's picture as BMP, TGA or PNG and returns a success flag. BMP and TGA are built
 * in memory, with little-endian fields and pixels from Painter::Pixel, and then saved in one
 * write; PNG is left to cairo. The first two read Width() by Height() pixels while PNG takes the
 * whole surface, so a Painter with a scale other than 1 comes out complete only as PNG.
 */
#include "ImageFile.h"

#include <cstdint>
#include <fstream>

#include "Painter.h"

namespace {

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool Save(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

bool WriteBmp(Painter& picture, const std::string& path) {
  const auto width = static_cast<std::uint32_t>(picture.Width());
  const auto height = static_cast<std::uint32_t>(picture.Height());
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) & ~3
  // gives 16.
  const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
  const std::uint32_t imageSize = rowBytes * height;
  std::string bmp = "BM";
  Put32(bmp, 14 + 40 + imageSize);
  Put32(bmp, 0);
  Put32(bmp, 14 + 40);
  Put32(bmp, 40);
  Put32(bmp, width);
  Put32(bmp, height);
  Put16(bmp, 1);
  Put16(bmp, 24);
  Put32(bmp, 0);
  Put32(bmp, imageSize);
  Put32(bmp, 2835);
  Put32(bmp, 2835);
  Put32(bmp, 0);
  Put32(bmp, 0);
  // The positive height in the header means that the bottom row comes first.
  for (int y = picture.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint32_t p = picture.Pixel(x, y);
      bmp += static_cast<char>(p & 0xFF);
      bmp += static_cast<char>((p >> 8) & 0xFF);
      bmp += static_cast<char>((p >> 16) & 0xFF);
    }
    bmp.append(rowBytes - width * 3, '\0');
  }
  return Save(path, bmp);
}

bool WriteTga(Painter& picture, const std::string& path) {
  std::string tga;
  tga += '\0';  // no image id
  tga += '\0';  // no colour map
  tga += '\2';  // uncompressed true colour
  tga.append(5, '\0');
  Put16(tga, 0);
  Put16(tga, 0);
  Put16(tga, static_cast<unsigned>(picture.Width()));
  Put16(tga, static_cast<unsigned>(picture.Height()));
  tga += static_cast<char>(32);
  tga += static_cast<char>(8);  // 8 alpha bits, rows from the bottom
  for (int y = picture.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint32_t p = picture.Pixel(x, y);
      tga += static_cast<char>(p & 0xFF);
      tga += static_cast<char>((p >> 8) & 0xFF);
      tga += static_cast<char>((p >> 16) & 0xFF);
      // Pixel returns no alpha, so every pixel is written as fully opaque.
      tga += static_cast<char>(0xFF);
    }
  }
  tga.append(8, '\0');  // no extension area, no developer directory
  tga += "TRUEVISION-XFILE.";
  tga += '\0';
  return Save(path, tga);
}

bool WritePng(Painter& picture, const std::string& path) {
  cairo_surface_flush(picture.Surface());
  return cairo_surface_write_to_png(picture.Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}
