#pragma once
// Images for the toolkit's tests, decoded from TGA data made here.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VData.h"
#include "VImage.h"
#include "VImageIOTarga.h"
#include "VString.h"

namespace ctrltest {

// An uncompressed true-colour TGA 2.0 file, top row first; `alpha` selects 32 bits with 8 alpha bits.
inline std::string Targa(int w, int h, bool alpha, const std::vector<std::uint8_t>& bgra) {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = static_cast<char>(w);
  file[14] = static_cast<char>(h);
  file[16] = static_cast<char>(alpha ? 32 : 24);
  file[17] = static_cast<char>(0x20 | (alpha ? 8 : 0));
  for (std::size_t i = 0; i < bgra.size(); i += 4)
    for (std::size_t c = 0; c < (alpha ? 4u : 3u); ++c) file.push_back(static_cast<char>(bgra[i + c]));
  file.append(8, '\0');  // no extension area, no developer area
  file.append("TRUEVISION-XFILE.", 17);
  file.push_back('\0');
  return file;
}

// A w x h image of one straight colour; 32-bit images carry `a` as their alpha.
inline VFoundation::VImage* SolidImage(int w, int h, bool alpha, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                       std::uint8_t a) {
  std::vector<std::uint8_t> bgra;
  for (int i = 0; i < w * h; ++i) bgra.insert(bgra.end(), {b, g, r, a});
  const std::string file = Targa(w, h, alpha, bgra);
  auto* data = new VFoundation::VData(static_cast<std::uint32_t>(file.size()));
  std::memcpy(data->GetBytes(), file.data(), file.size());
  auto* image = new VFoundation::VImage();
  const bool decoded = VFoundation::VImageIOTarga().Decode(data, image);
  data->Release();
  EXPECT_TRUE(decoded);
  return image;
}

// The image written as a TGA file at `path`, named by it; the caller releases it.
inline VFoundation::VImage* SolidImageFile(const std::string& path, int w, int h, std::uint8_t r, std::uint8_t g,
                                           std::uint8_t b) {
  VFoundation::VImage* image = SolidImage(w, h, false, r, g, b, 255);
  VFoundation::VString name;
  name.SetString(path.c_str());
  EXPECT_TRUE(VFoundation::VImageIOTarga().WriteFile(image, name));
  image->SetName(path.c_str());
  return image;
}

}  // namespace ctrltest
