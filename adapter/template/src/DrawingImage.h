#pragma once
// Images of the adapter's drawing layer: 32-bit bitmaps with premultiplied alpha, read
// from uncompressed 32-bit TGA files, found by name beside the program or in an image
// folder.
#include "win/gdi.h"

struct DrawingImage {
  win::HBITMAP bitmap;
  int width;
  int height;
};

// Up to 260 characters; longer folders are refused (false) and the old one kept.
bool SetImageFolder(const char* folder);
// The file `name`, else the image folder's file `name`; null when neither loads.
DrawingImage* FindImage(const char* name);
// Only uncompressed true colour with 32 bits per pixel, eight alpha bits and the origin at
// the bottom left; anything else, or a file shorter than its pixels, loads nothing.
DrawingImage* LoadTgaImage(const char* path);
void DeleteImage(DrawingImage* image);
