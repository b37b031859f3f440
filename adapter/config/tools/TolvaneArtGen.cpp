// Writes one placeholder picture of the configuration program: a 32-bit uncompressed TGA
// (bottom-left origin, 8 alpha bits, with the version 2 footer) of one flat colour at
// full alpha, the colour chosen by the picture's id.
//   tolvane-artgen <out.tga> <id> <width> <height>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "PlaceholderArt.h"

namespace {

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tolvane-artgen <out.tga> <id> <width> <height>\n");
    return 2;
  }
  const unsigned id = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  const unsigned width = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  const unsigned height = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) {
    std::fprintf(stderr, "tolvane-artgen: bad size\n");
    return 2;
  }
  const PlaceholderColour colour = PlaceholderArtColour(id);
  std::string out;
  out += '\0';  // no image id
  out += '\0';  // no colour map
  out += '\2';  // uncompressed true colour
  out.append(5, '\0');
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width);
  Put16(out, height);
  out += static_cast<char>(32);
  out += static_cast<char>(8);
  for (unsigned i = 0; i < width * height; ++i) {
    out += static_cast<char>(colour.blue);
    out += static_cast<char>(colour.green);
    out += static_cast<char>(colour.red);
    out += static_cast<char>(0xFF);
  }
  out.append(8, '\0');  // no extension area, no developer directory
  out += "TRUEVISION-XFILE.";
  out += '\0';
  std::ofstream file(argv[1], std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return file ? 0 : 1;
}
