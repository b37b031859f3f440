/*
 * Wraps GDI for drawing off screen and copying the result to a window. A surface holds the window,
 * its image and at most one open drawing. BeginDrawing selects a bitmap into a memory context, the
 * blit, fill, line and text functions paint on it, ShowSurface copies it to the window, and
 * EndDrawing releases the contexts, so showing must come before ending. Alpha fills and lines are
 * first painted into one shared scratch bitmap and then blended. Windows made here need the
 * surface class registered beforehand.
 */
#include "DrawingLayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "win/module.h"

namespace {

constexpr char kSurfaceTitle[] = "PlugClientArea";

// Looks the module up by the address of a function in this code, which finds the module this code
// was linked into even when another program loaded it.
win::HMODULE OwnModule() { return win::ModuleFromAddress(reinterpret_cast<const void*>(&SurfaceClassName)); }

// Pixels of a 32-bit bitmap of this layer, or null for any other bitmap.
std::uint32_t* PixelsOf(win::HBITMAP bitmap, int* width, int* height) {
  win::DIBSECTION section{};
  // GetObject fills a whole DIBSECTION only for bitmaps made by CreateDIBSection; for others it
  // returns a smaller size, and there is no pixel memory to hand out.
  if (!bitmap || win::GetObject(bitmap, sizeof section, &section) != static_cast<int>(sizeof section)) return nullptr;
  if (section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits) return nullptr;
  *width = section.dsBm.bmWidth;
  *height = section.dsBm.bmHeight;
  return static_cast<std::uint32_t*>(section.dsBm.bmBits);
}

// Kept for the alpha fills and lines, and made again only when too small.
struct Scratch {
  win::HBITMAP bitmap = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
};
// A single bitmap serves every alpha fill and line and has no lock, so those calls must not run on
// two threads at once.
Scratch g_scratch;

// Returns a bitmap at least as large as asked, still holding whatever was painted last, so callers
// must fill their area first. A new one gets exactly the requested size: after 100 x 20, a request
// for 50 x 60 makes a 50 x 60 bitmap, and 100 x 20 then needs another.
Scratch* ScratchOf(int width, int height) {
  if (g_scratch.bitmap && g_scratch.width >= width && g_scratch.height >= height) return &g_scratch;
  if (g_scratch.bitmap) win::DeleteObject(g_scratch.bitmap);
  // Cleared before the new attempt, so a failure does not leave the deleted handle behind.
  g_scratch = {};
  const int w = std::max(width, 1);
  const int h = std::max(height, 1);
  g_scratch.bitmap = CreateBitmap32(w, h, &g_scratch.bits);
  if (!g_scratch.bitmap) return nullptr;
  g_scratch.width = w;
  g_scratch.height = h;
  return &g_scratch;
}

// Blends the scratch bitmap's top-left width x height onto the drawing.
void BlendScratch(DrawingContext* drawing, int x, int y, int width, int height, std::uint8_t alpha, bool perPixel) {
  win::HGDIOBJ previous = win::SelectObject(drawing->source, g_scratch.bitmap);
  // With perPixel the pixel's own alpha is multiplied by the constant one; without it the pixel's
  // alpha is ignored and only the constant counts.
  const win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, alpha, static_cast<win::BYTE>(perPixel ? win::AC_SRC_ALPHA : 0)};
  win::AlphaBlend(drawing->destination, x, y, width, height, drawing->source, 0, 0, width, height, blend);
  // The scratch bitmap must not stay selected, or ScratchOf could not delete it when a larger one
  // is needed.
  win::SelectObject(drawing->source, previous);
}

// Row `row` from the top of a bottom-up bitmap.
std::uint32_t* RowOf(std::uint32_t* bits, int width, int height, int row) {
  // Memory starts with the bottom row: in a bitmap 4 wide and 10 high, row 0 begins at pixel 36
  // and row 9 at pixel 0. Rows of 32-bit pixels need no padding, so the width is also the stride.
  return bits + static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width);
}

}  // namespace

// The caller owns the returned bitmap; the pixel pointer is valid only as long as the bitmap
// lives. On failure both are null.
win::HBITMAP CreateBitmap32(int width, int height, std::uint32_t** bits) {
  if (bits) *bits = nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  win::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = win::BI_RGB;
  void* memory = nullptr;
  win::HBITMAP bitmap = win::CreateDIBSection(nullptr, &info, win::DIB_RGB_COLORS, &memory, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(memory);
  // A new DIB section is all zero, which is transparent to per-pixel blending; this makes it
  // opaque black.
  std::fill(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
  if (bits) *bits = pixels;
  return bitmap;
}

void FillBitmap(win::HBITMAP bitmap, int x, int y, int width, int height, std::uint32_t value) {
  if (!bitmap || width <= 0 || height <= 0) return;
  int bitmapWidth = 0;
  int bitmapHeight = 0;
  std::uint32_t* pixels = PixelsOf(bitmap, &bitmapWidth, &bitmapHeight);
  // Without direct access to the pixels the rectangle is painted black, whatever the value.
  if (!pixels) {
    win::HDC context = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ previous = win::SelectObject(context, bitmap);
    win::PatBlt(context, x, y, width, height, win::BLACKNESS);
    win::SelectObject(context, previous);
    win::DeleteDC(context);
    return;
  }
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  // The sum is taken in 64 bits so that a large x and width cannot overflow before clipping. With
  // x = -5 and width 20, columns 0 to 14 are filled.
  const int right = std::min<long long>(static_cast<long long>(x) + width, bitmapWidth);
  const int bottom = std::min<long long>(static_cast<long long>(y) + height, bitmapHeight);
  for (int row = top; row < bottom; ++row) {
    std::uint32_t* line = RowOf(pixels, bitmapWidth, bitmapHeight, row);
    // A rectangle wholly left of the bitmap has right below left; taking the larger makes the
    // range empty instead of reversed.
    std::fill(line + left, line + std::max(right, left), value);
  }
}

// Built once from the module's path, so copies loaded from different files do not share a class:
// "C:\My Plug.dll" gives "C:\My_Plug.dll_WndClass". The pointer stays valid because the string is
// static.
const char* SurfaceClassName() {
  static std::string name = [] {
    char path[win::MAX_PATH + 1] = {};
    win::GetModuleFileName(OwnModule(), path, sizeof path);
    std::string text = std::string(path) + "_WndClass";
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
  }();
  return name.c_str();
}

// The windows get default handling only, so their content comes from ShowSurface rather than from
// a paint handler. Registering a name that is already registered returns false.
bool RegisterSurfaceClass() {
  win::WNDCLASS surfaceClass{};
  surfaceClass.lpfnWndProc = &win::DefWindowProc;
  surfaceClass.hInstance = OwnModule();
  surfaceClass.lpszClassName = SurfaceClassName();
  return win::RegisterClass(&surfaceClass) != 0;
}

// Windows refuses this while a window of the class still exists, so surfaces have to be destroyed
// first.
void UnregisterSurfaceClass() { win::UnregisterClass(SurfaceClassName(), OwnModule()); }

// Replaces the surface's image and records the window without taking ownership of it. No drawing
// may be open on the old image, since it is deleted here. On failure the size becomes 0 by 0.
bool AttachSurface(DrawingSurface* surface, win::HWND window, int width, int height) {
  if (!surface) return false;
  surface->window = window;
  if (surface->image) win::DeleteObject(surface->image);
  surface->image = CreateBitmap32(width, height, &surface->bits);
  surface->width = surface->image ? width : 0;
  surface->height = surface->image ? height : 0;
  return surface->image != nullptr;
}

win::HWND CreateSurfaceWindow(DrawingSurface* surface, win::HWND parent, int width, int height) {
  if (!surface) return nullptr;
  win::HWND window =
      win::CreateWindowEx(win::WS_EX_ACCEPTFILES, SurfaceClassName(), kSurfaceTitle, win::WS_CHILD | win::WS_VISIBLE, 0,
                          0, width, height, parent, nullptr, OwnModule(), nullptr);
  if (!window) return nullptr;
  // The window is returned even when its image could not be made; a surface width of 0 shows that
  // case.
  AttachSurface(surface, window, width, height);
  return window;
}

// For surfaces whose window was made here, because it destroys the window too. The drawing ends
// first, as it holds the window's context and may have the image selected.
void DestroySurface(DrawingSurface* surface) {
  if (!surface) return;
  if (surface->drawing) EndDrawing(surface);
  if (surface->image) win::DeleteObject(surface->image);
  if (surface->window) win::DestroyWindow(surface->window);
  *surface = DrawingSurface{};
}

// The bitmap stays the caller's and must outlive the drawing. A drawing still open on the surface
// is ended first, which makes its pointer invalid.
DrawingContext* BeginDrawing(DrawingSurface* surface, win::HBITMAP bitmap) {
  if (!surface || !bitmap) return nullptr;
  if (surface->drawing) EndDrawing(surface);
  auto* drawing = new (std::nothrow) DrawingContext;
  if (!drawing) return nullptr;
  if (!surface->windowContext && surface->window) {
    surface->windowContext = win::GetDC(surface->window);
    // Remembers who obtained the window context: EndDrawing releases it only if this drawing did,
    // and leaves one that was already there.
    drawing->tookWindowContext = surface->windowContext != nullptr;
  }
  drawing->bitmap = bitmap;
  drawing->destination = win::CreateCompatibleDC(surface->windowContext);
  drawing->source = win::CreateCompatibleDC(surface->windowContext);
  // The context's original bitmap is kept so that EndDrawing can put it back and free the caller's
  // bitmap for deletion.
  drawing->previous = win::SelectObject(drawing->destination, bitmap);
  surface->drawing = drawing;
  return drawing;
}

void EndDrawing(DrawingSurface* surface) {
  if (!surface || !surface->drawing) return;
  DrawingContext* drawing = surface->drawing;
  win::SelectObject(drawing->destination, drawing->previous);
  win::DeleteDC(drawing->destination);
  win::DeleteDC(drawing->source);
  if (drawing->tookWindowContext) {
    win::ReleaseDC(surface->window, surface->windowContext);
    surface->windowContext = nullptr;
  }
  delete drawing;
  surface->drawing = nullptr;
}

void Blit(DrawingContext* drawing, int x, int y, int width, int height, const DrawingImage* image, int sourceX,
          int sourceY) {
  if (!drawing || !image || width < 0 || height < 0) return;
  win::HGDIOBJ previous = win::SelectObject(drawing->source, image->bitmap);
  win::BitBlt(drawing->destination, x, y, width, height, drawing->source, sourceX, sourceY, win::SRCCOPY);
  // A bitmap can be selected into only one context at a time, so it is let go after each copy;
  // otherwise another drawing could not use it.
  win::SelectObject(drawing->source, previous);
}

// The constant alpha is 255, so only the image's own alpha counts, and its colours must be
// premultiplied: a stored 100 with alpha 128 over 50 gives 100 + 50 * 127 / 255, about 125.
// AlphaBlend fails if the source rectangle reaches outside the image.
void AlphaBlit(DrawingContext* drawing, int x, int y, int width, int height, const DrawingImage* image, int sourceX,
               int sourceY) {
  if (!drawing || !image || width < 0 || height < 0) return;
  win::HGDIOBJ previous = win::SelectObject(drawing->source, image->bitmap);
  const win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
  win::AlphaBlend(drawing->destination, x, y, width, height, drawing->source, sourceX, sourceY, width, height, blend);
  win::SelectObject(drawing->source, previous);
}

void BlitImage(DrawingContext* drawing, int x, int y, const DrawingImage* image) {
  if (image) Blit(drawing, x, y, image->width, image->height, image, 0, 0);
}

void AlphaBlitImage(DrawingContext* drawing, int x, int y, const DrawingImage* image) {
  if (image) AlphaBlit(drawing, x, y, image->width, image->height, image, 0, 0);
}

// Where the mask is white, AND keeps the drawing, and the image must be black there so that OR
// changes nothing. Where the mask is black, AND clears the drawing and OR puts the image's pixel
// in.
void MaskedBlit(DrawingContext* drawing, int x, int y, int width, int height, const DrawingImage* image,
                const DrawingImage* mask, int sourceX, int sourceY) {
  if (!drawing || !image || !mask || width < 0 || height < 0) return;
  win::HGDIOBJ previous = win::SelectObject(drawing->source, mask->bitmap);
  win::BitBlt(drawing->destination, x, y, width, height, drawing->source, sourceX, sourceY, win::SRCAND);
  win::SelectObject(drawing->source, image->bitmap);
  win::BitBlt(drawing->destination, x, y, width, height, drawing->source, sourceX, sourceY, win::SRCPAINT);
  win::SelectObject(drawing->source, previous);
}

void FillWithAlpha(DrawingContext* drawing, int x, int y, int width, int height, std::uint8_t alpha, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue) {
  if (!drawing || width <= 0 || height <= 0) return;
  Scratch* scratch = ScratchOf(width, height);
  if (!scratch) return;
  const std::uint32_t colour = 0xFF000000u | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
  // Only the area about to be blended is filled, since the scratch bitmap may be larger.
  FillBitmap(scratch->bitmap, 0, 0, width, height, colour);
  BlendScratch(drawing, x, y, width, height, alpha, false);
}

// Takes the line as a start point and an offset and includes both ends, hence the box of |dx| + 1
// by |dy| + 1. The pixels are chosen by Bresenham's method inside that box.
void LineWithAlpha(DrawingContext* drawing, int x, int y, int dx, int dy, std::uint8_t alpha, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue) {
  if (!drawing) return;
  const int width = std::abs(dx) + 1;
  const int height = std::abs(dy) + 1;
  Scratch* scratch = ScratchOf(width, height);
  if (!scratch) return;
  // Only the line's pixels carry alpha, so that the rest of the box leaves the drawing alone.
  FillBitmap(scratch->bitmap, 0, 0, width, height, 0);
  const std::uint32_t colour = 0xFF000000u | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
  // A negative offset starts at the far side of the box: x = 10 and dx = -4 give a box at column 6
  // with px starting at 4, which is column 10 again.
  int px = dx < 0 ? width - 1 : 0;
  int py = dy < 0 ? height - 1 : 0;
  const int stepX = dx < 0 ? -1 : 1;
  const int stepY = dy < 0 ? -1 : 1;
  const int spanX = width - 1;
  const int spanY = height - 1;
  // The error decides which way to step. For dx = 4, dy = 2 it starts at 2 and the pixels are
  // (0,0), (1,0), (2,1), (3,1), (4,2).
  int error = spanX - spanY;
  for (;;) {
    // Uses the scratch bitmap's real size, not the box's, because the row address depends on its
    // full width and height.
    RowOf(scratch->bits, scratch->width, scratch->height, py)[px] = colour;
    // Tested after painting and before stepping, so a zero offset paints one pixel and stops.
    if (px == (dx < 0 ? 0 : spanX) && py == (dy < 0 ? 0 : spanY)) break;
    const int twice = 2 * error;
    if (twice > -spanY) {
      error -= spanY;
      px += stepX;
    }
    if (twice < spanX) {
      error += spanX;
      py += stepY;
    }
  }
  BlendScratch(drawing, std::min(x, x + dx), std::min(y, y + dy), width, height, alpha, true);
}

// Copies to the same position in the window. It needs the window context held by an open drawing,
// so a surface without a window shows nothing.
void ShowSurface(DrawingSurface* surface, DrawingContext* drawing, int x, int y, int width, int height) {
  if (!surface || !drawing || !surface->windowContext || width < 0 || height < 0) return;
  win::BitBlt(surface->windowContext, x, y, width, height, drawing->destination, x, y, win::SRCCOPY);
}

DrawingFont* CreateDrawingFont(const char* face, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // The character width is cut to a whole number: height 12 gives 4.8, so 4.
  const int width = static_cast<int>(height / 2.5);
  win::HFONT handle = win::CreateFont(height, width, 0, 0, 400, 0, 0, 0, 0, 0, 0, 3, 0, face ? face : "");
  if (!handle) return nullptr;
  auto* font = new (std::nothrow) DrawingFont{red, green, blue, handle};
  if (!font) win::DeleteObject(handle);
  return font;
}

void DeleteDrawingFont(DrawingFont* font) {
  if (!font) return;
  win::DeleteObject(font->font);
  delete font;
}

// Colour and background mode remain set in the context afterwards; both text functions set their
// own each time, so neither depends on the call before.
void DrawText(DrawingContext* drawing, int x, int y, const DrawingFont* font, const char* text) {
  if (!drawing || !font || !text) return;
  win::HGDIOBJ previous = win::SelectObject(drawing->destination, font->font);
  win::SetBkMode(drawing->destination, win::TRANSPARENT);
  win::SetTextColor(drawing->destination, win::RGB(font->red, font->green, font->blue));
  win::TextOut(drawing->destination, x, y, text, static_cast<int>(std::strlen(text)));
  // Putting the old font back lets DeleteDrawingFont delete this one later.
  win::SelectObject(drawing->destination, previous);
}

void DrawTextOnColour(DrawingContext* drawing, int x, int y, const DrawingFont* font, const char* text,
                      std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (!drawing || !font || !text) return;
  win::HGDIOBJ previous = win::SelectObject(drawing->destination, font->font);
  win::SetBkMode(drawing->destination, win::OPAQUE);
  win::SetBkColor(drawing->destination, win::RGB(red, green, blue));
  win::SetTextColor(drawing->destination, win::RGB(font->red, font->green, font->blue));
  // No rectangle is passed, so the background colour covers only the cells of the text itself.
  win::ExtTextOut(drawing->destination, x, y, win::ETO_OPAQUE, nullptr, text, static_cast<win::UINT>(std::strlen(text)),
                  nullptr);
  win::SelectObject(drawing->destination, previous);
}

// All four edges count as outside: for a rectangle from 0 to 10, only 1 to 9 are hits.
bool PointInRect(int x, int y, const win::RECT& rect) {
  return x > rect.left && x < rect.right && y > rect.top && y < rect.bottom;
}

// Returns the position counted from 1, so that 0 can mean no hit; where rectangles overlap, the
// earlier one wins.
int FirstRectContaining(int x, int y, const win::RECT* rects, int count) {
  for (int i = 0; rects && i < count; ++i)
    if (PointInRect(x, y, rects[i])) return i + 1;
  return 0;
}
