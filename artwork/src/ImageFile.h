#pragma once
// Writers of the two picture formats the products load: 24-bit uncompressed BMP
// (bitmap and icon resources) and 32-bit uncompressed TGA with full alpha.
#include <string>

class Painter;

bool WriteBmp(Painter& picture, const std::string& path);
bool WriteTga(Painter& picture, const std::string& path);
