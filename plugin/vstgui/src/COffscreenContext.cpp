/*
 * Drawing contexts that paint into a bitmap in memory, and the block copies between them and other
 * contexts. Both constructors build a memory device context, select a bitmap into it and hand it
 * to adoptSystemContext before any drawing. pWindow holds the handle of that bitmap, not of a
 * window, and bDestroyPixmap tells whether the bitmap belongs to this object. The destructor
 * undoes this, with the device context going before an owned bitmap.
 */
#include "vstgui/COffscreenContext.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "win/window.h"

namespace VSTGUI {

COffscreenContext::COffscreenContext(CDrawContext* context, CBitmap* backgroundBitmap, bool drawInBitmap)
    : CDrawContext(context ? context->getFrame() : nullptr, nullptr, nullptr), pBitmapBg(backgroundBitmap) {
  if (backgroundBitmap) {
    width = backgroundBitmap->getWidth();
    height = backgroundBitmap->getHeight();
    clipRect = CRect(0, 0, width, height);
  }
  restorePreviousObjects();
  win::HDC memory = win::CreateCompatibleDC(context ? context->getSystemContext() : nullptr);
  if (drawInBitmap && backgroundBitmap) {
    // Drawing goes straight into the caller's bitmap, so it is kept by a reference and
    // bDestroyPixmap is not set here; the destructor gives back the reference only.
    pBitmap = backgroundBitmap;
    pBitmap->remember();
    pWindow = reinterpret_cast<win::HWND>(backgroundBitmap->getHandle());
  } else {
    // Compatible with the context drawn from, whose bitmap has the screen's format.
    win::HDC reference = context ? context->getSystemContext() : nullptr;
    win::HDC screen = nullptr;
    // The new memory context cannot serve as the reference: it starts with a monochrome bitmap,
    // and a bitmap compatible with it would be monochrome too.
    if (!reference) reference = screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    pWindow = reinterpret_cast<win::HWND>(win::CreateCompatibleBitmap(reference, width, height));
    if (screen) win::DeleteDC(screen);
    bDestroyPixmap = true;
  }
  oldBitmap = win::SelectObject(memory, reinterpret_cast<win::HGDIOBJ>(pWindow));
  // The memory context gets this context's pen, brush, font and colours, so that drawing
  // starts with the settings the base construction made.
  adoptSystemContext(memory);

  // A separate bitmap starts as a copy of the background, or black without one, as GDI does not
  // promise its initial content.
  if (!drawInBitmap) {
    if (backgroundBitmap) {
      CRect all(0, 0, width, height);
      backgroundBitmap->draw(this, all, CPoint(0, 0));
    } else {
      setFillColor(kColorBlack);
      fillRect(CRect(0, 0, width, height));
    }
  }
}

COffscreenContext::COffscreenContext(CFrame* frame, std::int32_t w, std::int32_t h, const CColor background)
    : CDrawContext(frame, nullptr, nullptr), height(h), width(w), backgroundColor(background) {
  clipRect = CRect(0, 0, width, height);
  // The frame window's context for a moment; without a window the screen, which has the
  // same format.
  win::HWND window = frame ? frame->getSystemWindow() : nullptr;
  win::HDC reference = window ? win::GetDC(window) : nullptr;
  win::HDC screen = reference ? nullptr : win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!reference) reference = screen;
  win::HDC memory = win::CreateCompatibleDC(reference);
  pWindow = reinterpret_cast<win::HWND>(win::CreateCompatibleBitmap(reference, width, height));
  bDestroyPixmap = true;
  oldBitmap = win::SelectObject(memory, reinterpret_cast<win::HGDIOBJ>(pWindow));
  // Each context is given back the way it was obtained: DeleteDC for one from CreateDC, ReleaseDC
  // for one from GetDC.
  if (screen)
    win::DeleteDC(screen);
  else
    win::ReleaseDC(window, reference);
  adoptSystemContext(memory);

  setFillColor(background);
  setFrameColor(background);
  CRect all(0, 0, width, height);
  fillRect(all);
  drawRect(all);
}

COffscreenContext::~COffscreenContext() {
  if (pBitmap) pBitmap->forget();
  if (pSystemContext) {
    // Deleting the memory context lets go of everything selected into it.
    win::DeleteDC(pSystemContext);
    pSystemContext = nullptr;
    // These were selected out of the context just deleted and must not be selected into it again.
    pOldBrush = pOldPen = pOldFont = nullptr;
  }
  // Only after DeleteDC, because GDI does not delete a bitmap that is still selected into a device
  // context.
  if (pWindow && bDestroyPixmap) win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(pWindow));
}

// Copies from this bitmap to the target. rect is in the target's coordinates and is moved by its
// offset; sourceOffset is where reading starts in this bitmap.
void COffscreenContext::copyFrom(CDrawContext* target, CRect rect, CPoint sourceOffset) {
  if (!target) return;
  win::BitBlt(target->getSystemContext(), rect.left + target->offset.h, rect.top + target->offset.v, rect.width(),
              rect.height(), pSystemContext, sourceOffset.h, sourceOffset.v, win::SRCCOPY);
}

// Copies in the other direction, from the given context into this bitmap: rect says what to read
// there, moved by that context's offset, and targetOffset where it lands here.
void COffscreenContext::copyTo(CDrawContext* source, CRect rect, CPoint targetOffset) {
  if (!source) return;
  win::BitBlt(pSystemContext, targetOffset.h, targetOffset.v, rect.width(), rect.height(), source->getSystemContext(),
              rect.left + source->offset.h, rect.top + source->offset.v, win::SRCCOPY);
}

}  // namespace VSTGUI
