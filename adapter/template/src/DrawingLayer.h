#pragma once
// The adapter's small drawing layer for its generic editor: 32-bit bitmaps with alpha, a
// drawing surface (an off-screen image over a window), blits, alpha fills and lines,
// fonts and text, and rectangle hits. Bitmaps are bottom-up with red in bits 16 to 23,
// green in 8 to 15, blue in 0 to 7 and alpha above. Main thread only.
#include <cstdint>

#include "DrawingImage.h"
#include "win/gdi.h"
#include "win/window.h"

struct DrawingFont {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  win::HFONT font;
};

// Drawing into a bitmap: it is selected into the destination context; the source context
// holds images while they are blitted.
struct DrawingContext {
  win::HBITMAP bitmap = nullptr;
  win::HDC destination = nullptr;
  win::HDC source = nullptr;
  win::HGDIOBJ previous = nullptr;
  bool tookWindowContext = false;
};

struct DrawingSurface {
  win::HWND window = nullptr;
  win::HBITMAP image = nullptr;  // the off-screen image, of the surface size
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
  win::HDC windowContext = nullptr;  // held while drawing
  DrawingContext* drawing = nullptr;
};

// A bitmap filled with opaque black; null for a size of nothing.
win::HBITMAP CreateBitmap32(int width, int height, std::uint32_t** bits = nullptr);
// Clipped to the bitmap. A 32-bit bitmap gets `value` in every pixel of the rectangle;
// any other bitmap gets opaque black there.
void FillBitmap(win::HBITMAP bitmap, int x, int y, int width, int height, std::uint32_t value);

// The surface window class: the module's path with "_WndClass" appended, blanks as '_'.
const char* SurfaceClassName();
bool RegisterSurfaceClass();
void UnregisterSurfaceClass();
// Keeps the window and makes the off-screen image of width x height.
bool AttachSurface(DrawingSurface* surface, win::HWND window, int width, int height);
// A child window of the surface class titled "PlugClientArea" that accepts dropped files,
// then attached; null when it cannot be made.
win::HWND CreateSurfaceWindow(DrawingSurface* surface, win::HWND parent, int width, int height);
// Deletes the off-screen image and destroys the window.
void DestroySurface(DrawingSurface* surface);

DrawingContext* BeginDrawing(DrawingSurface* surface, win::HBITMAP bitmap);
void EndDrawing(DrawingSurface* surface);

// Negative sizes draw nothing.
void Blit(DrawingContext* drawing, int x, int y, int width, int height, const DrawingImage* image, int sourceX,
          int sourceY);
void AlphaBlit(DrawingContext* drawing, int x, int y, int width, int height, const DrawingImage* image, int sourceX,
               int sourceY);
void BlitImage(DrawingContext* drawing, int x, int y, const DrawingImage* image);
void AlphaBlitImage(DrawingContext* drawing, int x, int y, const DrawingImage* image);
// The mask with a logical AND, then the image with a logical OR.
void MaskedBlit(DrawingContext* drawing, int x, int y, int width, int height, const DrawingImage* image,
                const DrawingImage* mask, int sourceX, int sourceY);
void FillWithAlpha(DrawingContext* drawing, int x, int y, int width, int height, std::uint8_t alpha, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue);
// A one-pixel line from (x, y) to (x + dx, y + dy), blended with `alpha`.
void LineWithAlpha(DrawingContext* drawing, int x, int y, int dx, int dy, std::uint8_t alpha, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue);
// Copies that part of the drawing's bitmap to the surface's window.
void ShowSurface(DrawingSurface* surface, DrawingContext* drawing, int x, int y, int width, int height);

DrawingFont* CreateDrawingFont(const char* face, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void DeleteDrawingFont(DrawingFont* font);
// On a transparent background, in the font's colour.
void DrawText(DrawingContext* drawing, int x, int y, const DrawingFont* font, const char* text);
void DrawTextOnColour(DrawingContext* drawing, int x, int y, const DrawingFont* font, const char* text,
                      std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Strictly inside: a point on an edge is outside.
bool PointInRect(int x, int y, const win::RECT& rect);
// The 1-based position of the first rectangle that holds the point; 0 when none does.
int FirstRectContaining(int x, int y, const win::RECT* rects, int count);
