/*
 * Owns a GDI bitmap with an optional one-bit mask and copies blocks of it to a drawing context,
 * either plainly, with a transparent colour or mask, or blended by a constant alpha. Each draw
 * selects the bitmap into a temporary memory context, adds the target context's offset to the
 * destination, and takes `offset` as the source corner. The transparent and blended paths use
 * entry points from the image library when it has them. A failed load leaves no handle, and the
 * draw calls then do nothing.
 */
#include "vstgui/CBitmap.h"

#include "vstgui/CDrawContext.h"
#include "vstgui/ImageLibrary.h"
#include "win/module.h"
#include "win/resource.h"

namespace VSTGUI {

namespace {

// The module this toolkit is linked into: the plug-in file.
win::HMODULE ownModule() {
  // The address of a static object lies inside the module that contains this code, which is how
  // the module is found even when the host is the main program.
  static const char anchor = 0;
  return win::ModuleFromAddress(&anchor);
}

// A memory context holding `bitmap`, compatible with `target`; undone by the destructor.
class SelectedBitmap {
 public:
  SelectedBitmap(win::HDC target, win::HBITMAP bitmap)
      : dc_(win::CreateCompatibleDC(target)), old_(win::SelectObject(dc_, bitmap)) {}
  ~SelectedBitmap() {
    // The old bitmap goes back before the memory context is deleted, which frees `bitmap` for its
    // owner to delete.
    if (old_) win::SelectObject(dc_, old_);
    win::DeleteDC(dc_);
  }
  // A copy would restore and delete the same memory context twice.
  SelectedBitmap(const SelectedBitmap&) = delete;
  SelectedBitmap& operator=(const SelectedBitmap&) = delete;
  win::HDC dc() const { return dc_; }

 private:
  // Must stay declared before old_, whose initialiser already uses it.
  win::HDC dc_;
  win::HGDIOBJ old_;
};

}  // namespace

CBitmap::CBitmap(std::int32_t id) { loadFromResource(id); }

CBitmap::CBitmap(CFrame*, std::int32_t w, std::int32_t h) {
  // A screen context is needed here: a bitmap made compatible with a fresh memory context would be
  // monochrome.
  win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  pHandle = win::CreateCompatibleBitmap(screen, w, h);
  win::DeleteDC(screen);
  if (pHandle) {
    width = w;
    height = h;
  }
}

CBitmap::CBitmap() = default;

CBitmap::~CBitmap() { dispose(); }

// Safe to repeat, as the handles are nulled. The loaders call it first, so loading also drops any
// mask.
void CBitmap::dispose() {
  if (pHandle) win::DeleteObject(pHandle);
  if (pMask) win::DeleteObject(pMask);
  pHandle = nullptr;
  pMask = nullptr;
  width = 0;
  height = 0;
}

bool CBitmap::loadFromResource(std::int32_t id) {
  dispose();
  resourceId = id;
  // Resource ids are 16 bits wide, so the upper half of `id` is cut off; resourceId keeps the full
  // number.
  pHandle = win::LoadBitmap(ownModule(), win::MAKEINTRESOURCE(static_cast<unsigned>(id) & 0xFFFFu));
  if (!pHandle) return false;
  win::BITMAP info{};
  win::GetObject(pHandle, sizeof(info), &info);
  width = info.bmWidth;
  height = info.bmHeight;
  return true;
}

bool CBitmap::loadFromPath(const void*) {
  dispose();
  return false;
}

void CBitmap::draw(CDrawContext* context, CRect& rect, const CPoint& offset) {
  if (!pHandle || !context) return;
  win::HDC target = context->getSystemContext();
  SelectedBitmap source(target, pHandle);
  win::BitBlt(target, rect.left + context->offset.h, rect.top + context->offset.v, rect.width(), rect.height(),
              source.dc(), offset.h, offset.v, win::SRCCOPY);
}

void CBitmap::drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset) {
  if (!pHandle || !context) return;
  win::HDC target = context->getSystemContext();
  int x = rect.left + context->offset.h, y = rect.top + context->offset.v;
  int w = rect.width(), h = rect.height();
  SelectedBitmap source(target, pHandle);
  win::HDC src = source.dc();

  if (pMask) {
    // Through a copy of the target: XOR the picture, AND the mask, XOR the picture again.
    win::HBITMAP scratch = win::CreateCompatibleBitmap(target, w, h);
    {
      SelectedBitmap temp(target, scratch);
      SelectedBitmap mask(target, pMask);
      // Where the mask bit is 1, target ^ picture survives the AND and the second XOR gives the
      // target back. Where it is 0, the AND leaves 0 and the XOR yields the picture. Working on
      // the copy keeps the steps off the screen.
      win::BitBlt(temp.dc(), 0, 0, w, h, target, x, y, win::SRCCOPY);
      win::BitBlt(temp.dc(), 0, 0, w, h, src, offset.h, offset.v, win::SRCINVERT);
      win::BitBlt(temp.dc(), 0, 0, w, h, mask.dc(), offset.h, offset.v, win::SRCAND);
      win::BitBlt(temp.dc(), 0, 0, w, h, src, offset.h, offset.v, win::SRCINVERT);
      win::BitBlt(target, x, y, w, h, temp.dc(), 0, 0, win::SRCCOPY);
    }
    // The inner block has ended, so the scratch bitmap is no longer selected; GDI does not delete
    // a selected bitmap.
    win::DeleteObject(scratch);
    return;
  }

  win::COLORREF key = MakeColorRef(transparentCColor);
  if (TransparentBltProc transparentBlt = imageLibrary().transparentBlt) {
    transparentBlt(target, x, y, w, h, src, offset.h, offset.v, w, h, key);
    return;
  }

  // No image library: a monochrome mask made on the spot, combined straight on the target.
  win::COLORREF oldBack = win::SetBkColor(target, win::RGB(255, 255, 255));
  // When a monochrome bitmap is copied to a colour context, 0 bits take the text colour and 1 bits
  // the background colour. Black and white therefore turn the mask into all zeros or all ones for
  // the AND.
  win::COLORREF oldText = win::SetTextColor(target, win::RGB(0, 0, 0));
  win::HBITMAP monochrome = win::CreateBitmap(w, h, 1, 1, nullptr);
  {
    SelectedBitmap mask(target, monochrome);
    // Copying colour to monochrome sets a bit to 1 where the pixel equals the source's background
    // colour, so the key colour marks the transparent pixels.
    win::COLORREF oldSourceBack = win::SetBkColor(src, key);
    win::BitBlt(mask.dc(), 0, 0, w, h, src, offset.h, offset.v, win::SRCCOPY);
    win::SetBkColor(src, oldSourceBack);
    win::BitBlt(target, x, y, w, h, src, offset.h, offset.v, win::SRCINVERT);
    win::BitBlt(target, x, y, w, h, mask.dc(), 0, 0, win::SRCAND);
    win::BitBlt(target, x, y, w, h, src, offset.h, offset.v, win::SRCINVERT);
  }
  win::DeleteObject(monochrome);
  win::SetBkColor(target, oldBack);
  win::SetTextColor(target, oldText);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) {
  if (!pHandle || !context) return;
  // Without the library's entry point nothing is drawn.
  AlphaBlendProc alphaBlend = imageLibrary().alphaBlend;
  if (!alphaBlend) return;
  win::HDC target = context->getSystemContext();
  int x = rect.left + context->offset.h, y = rect.top + context->offset.v;
  int w = rect.width(), h = rect.height();
  // The last 0 turns per-pixel alpha off: `alpha` applies to the whole block, from 0 (target
  // unchanged) to 255 (picture opaque).
  win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, alpha, 0};
  SelectedBitmap source(target, pHandle);
  if (imageLibrary().isWindows98()) {
    // Made compatible with the source context while the picture is selected there, so the copy
    // gets the picture's colour format.
    win::HBITMAP copy = win::CreateCompatibleBitmap(source.dc(), w, h);
    {
      SelectedBitmap block(source.dc(), copy);
      win::BitBlt(block.dc(), 0, 0, w, h, source.dc(), offset.h, offset.v, win::SRCCOPY);
      alphaBlend(target, x, y, w, h, block.dc(), 0, 0, w, h, blend);
    }
    win::DeleteObject(copy);
    return;
  }
  alphaBlend(target, x, y, w, h, source.dc(), offset.h, offset.v, w, h, blend);
}

// Builds the mask from what the context currently shows, starting at `offset`: pixels in the
// transparent colour become 1, others 0. A null context just removes the mask, and drawTransparent
// then works by colour again.
void CBitmap::setTransparencyMask(CDrawContext* context, const CPoint& offset) {
  if (pMask) win::DeleteObject(pMask);
  pMask = nullptr;
  if (!context || width <= 0 || height <= 0) return;
  win::HDC shown = context->getSystemContext();
  pMask = win::CreateBitmap(width, height, 1, 1, nullptr);
  SelectedBitmap mask(shown, pMask);
  win::COLORREF oldBack = win::SetBkColor(shown, MakeColorRef(transparentCColor));
  win::BitBlt(mask.dc(), 0, 0, width, height, shown, offset.h, offset.v, win::SRCCOPY);
  win::SetBkColor(shown, oldBack);
}

}  // namespace VSTGUI
