/*
 * Base behaviour for a rectangle on screen: position, background bitmap, dirty flag, parent links
 * and a list of attributes keyed by id. Input and drag handlers here do nothing or answer that
 * nothing was handled, so a subclass overrides just what it needs. Redraws travel up through the
 * parents to the frame, and mouse and coordinate queries likewise climb the chain of containers.
 * The background bitmap is reference counted, and the attribute entries belong to the view.
 */
#include "vstgui/CView.h"

#include <cstring>
#include <memory>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

const char* const kMsgCheckIfViewContainer = "kMsgCheckIfViewContainer";

// One entry of the attribute list; size is the length in use, capacity the length allocated at the
// first set.
struct CView::Attribute {
  Attribute* next = nullptr;
  std::unique_ptr<char[]> data;
  std::int32_t size = 0;
  std::int32_t capacity = 0;
  std::int32_t id = 0;
};

CView::CView(const CRect& rect) : size(rect), mouseableArea(rect) {}

CView::~CView() {
  if (pBackground) pBackground->forget();
  while (pAttributeList) {
    Attribute* next = pAttributeList->next;
    delete pAttributeList;
    pAttributeList = next;
  }
}

void CView::draw(CDrawContext* context) {
  if (pBackground) {
    if (bTransparencyEnabled)
      pBackground->drawTransparent(context, size);
    else
      pBackground->draw(context, size);
  }
  setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&) { draw(context); }

bool CView::checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }

void CView::mouse(CDrawContext*, CPoint&, std::int32_t) {}

void CView::setBackground(CBitmap* background) {
  // Taking the new reference first keeps a bitmap alive when the same one is set again.
  if (background) background->remember();
  if (pBackground) pBackground->forget();
  pBackground = background;
  setDirty(true);
}

// CViewContainer reads -1 as not handled and offers the key to the next child.
std::int32_t CView::onKeyDown(VstKeyCode&) { return -1; }
std::int32_t CView::onKeyUp(VstKeyCode&) { return -1; }

// Drops the axis, so a subclass that overrides just the simpler form gets wheel moves on each
// axis.
bool CView::onWheel(CDrawContext* context, const CPoint& where, std::int32_t, float distance) {
  return onWheel(context, where, distance);
}
bool CView::onWheel(CDrawContext*, const CPoint&, float) { return false; }

bool CView::onDrop(CDrawContext*, CDragContainer*, const CPoint&) { return false; }
void CView::onDragEnter(CDrawContext*, CDragContainer*, const CPoint&) {}
void CView::onDragLeave(CDrawContext*, CDragContainer*, const CPoint&) {}
void CView::onDragMove(CDrawContext*, CDragContainer*, const CPoint&) {}

void CView::looseFocus(CDrawContext*) {}
void CView::takeFocus(CDrawContext*) {}

CRect& CView::getMouseableArea(CRect& area) const {
  area = mouseableArea;
  return area;
}

bool CView::hitTest(const CPoint& where, std::int32_t) { return where.isInside(mouseableArea); }

void CView::setViewSize(CRect& rect) {
  size = rect;
  setDirty(true);
}

CRect& CView::getViewSize(CRect& rect) const {
  rect = size;
  return rect;
}

bool CView::removed(CView*) { return true; }
bool CView::attached(CView*) { return true; }

void CView::getMouseLocation(CDrawContext* context, CPoint& point) {
  if (!context) return;
  if (pParentView && pParentView->notify(this, kMsgCheckIfViewContainer) == 1) {
    // Shift the context by the parent's origin, as the parent does for drawing.
    CPoint saveScreen = context->offsetScreen, saveOffset = context->offset;
    context->offsetScreen.offset(pParentView->size.left, pParentView->size.top);
    context->offset.offset(pParentView->size.left, pParentView->size.top);
    pParentView->getMouseLocation(context, point);
    context->offsetScreen = saveScreen;
    context->offset = saveOffset;
    return;
  }
  context->getMouseLocation(point);
}

CPoint& CView::frameToLocal(CPoint& point) const {
  // The view adds no origin of its own: size is already in the parent's coordinates.
  if (pParentView && pParentView->isTypeOf("CViewContainer")) return pParentView->frameToLocal(point);
  return point;
}

CPoint& CView::localToFrame(CPoint& point) const {
  if (pParentView && pParentView->isTypeOf("CViewContainer")) return pParentView->localToFrame(point);
  return point;
}

AEffGUIEditor* CView::getEditor() const { return pParentFrame ? pParentFrame->getEditor() : nullptr; }

// 0 also serves as the answer that this view is no container.
std::int32_t CView::notify(CView*, CMessage) { return 0; }

void CView::redrawRect(CDrawContext* context, const CRect& rect) {
  // rect is in the parent's coordinates, like size.
  if (pParentView)
    pParentView->redrawRect(context, rect);
  else if (pParentFrame)
    pParentFrame->drawRect(context, rect);
}

bool CView::isTypeOf(const char* className) const { return className && std::strcmp(className, "CView") == 0; }

void CView::update(CDrawContext* context) {
  if (isDirty()) {
    // A context allows drawing at once through the parents; without one the frame is asked to draw
    // the view.
    if (context)
      redrawRect(context, size);
    else
      redraw();
    setDirty(false);
  }
}

void CView::redraw() {
  if (pParentFrame) pParentFrame->drawView(this);
}

bool CView::getAttributeSize(std::int32_t id, std::int32_t& outSize) const {
  for (Attribute* a = pAttributeList; a; a = a->next)
    if (a->id == id) {
      outSize = a->size;
      return true;
    }
  return false;
}

bool CView::getAttribute(std::int32_t id, std::int32_t inSize, void* outData, std::int32_t& outSize) const {
  for (Attribute* a = pAttributeList; a; a = a->next) {
    if (a->id != id) continue;
    // A buffer that is too small gets no partial copy, and outSize stays as it was.
    if (inSize < a->size || !outData) return false;
    if (a->size > 0) std::memcpy(outData, a->data.get(), static_cast<std::size_t>(a->size));
    outSize = a->size;
    return true;
  }
  return false;
}

bool CView::setAttribute(std::int32_t id, std::int32_t inSize, const void* data) {
  if (inSize < 0 || (inSize > 0 && !data)) return false;
  Attribute* last = nullptr;
  for (Attribute* a = pAttributeList; a; a = a->next) {
    last = a;
    if (a->id != id) continue;
    // Storage never grows: after a first set of 8 bytes, 4 and then 8 again fit, but 12 is
    // refused.
    if (a->capacity < inSize) return false;
    if (inSize > 0) std::memcpy(a->data.get(), data, static_cast<std::size_t>(inSize));
    // The new size, so that no stale trailing bytes are handed out later.
    a->size = inSize;
    return true;
  }
  auto* entry = new Attribute;
  entry->id = id;
  entry->size = entry->capacity = inSize;
  // At least one byte, so data is non-null even for an empty attribute.
  entry->data.reset(new char[static_cast<std::size_t>(inSize > 0 ? inSize : 1)]);
  if (inSize > 0) std::memcpy(entry->data.get(), data, static_cast<std::size_t>(inSize));
  // last is the tail here, since the search ran through the whole list without a match.
  if (last)
    last->next = entry;
  else
    pAttributeList = entry;
  return true;
}

}  // namespace VSTGUI
