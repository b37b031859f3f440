#pragma once
// Writers of the two picture formats the products load: 24-bit uncompressed BMP
// (bitmap and icon resources) and 32-bit uncompressed TGA with full alpha; and PNG, the
// desktop's format for the programs' menu icons.
#include <string>

class Painter;

bool WriteBmp(Painter& picture, const std::string& path);
bool WriteTga(Painter& picture, const std::string& path);
bool WritePng(Painter& picture, const std::string& path);
