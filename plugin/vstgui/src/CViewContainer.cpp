/*
 * Holds child views in a doubly linked list and passes drawing, input, drag and focus on to them.
 * List order is stacking order: drawing runs from first to last, hit searches from last to first,
 * so the topmost child wins. Child rectangles are relative to the container's top left corner, so
 * incoming points and, for direct drawing, the context's offsets are shifted by size.left and
 * size.top. Drawing goes through beginDrawPass and endDrawPass, either directly or by way of an
 * offscreen context that is copied over at the end.
 */
#include "vstgui/CViewContainer.h"

#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/COffscreenContext.h"

namespace VSTGUI {

namespace {

// Keeps a child alive while a call into it runs: the call may close the editor.
class Hold {
 public:
  explicit Hold(CView* view) : view_(view) {
    if (view_) view_->remember();
  }
  ~Hold() {
    if (view_) view_->forget();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  CView* view_;
};

// True when `view` is `focus` itself or one of the views that hold it.
bool Encloses(const CView* view, const CView* focus) {
  for (const CView* v = focus; v; v = v->getParentView())
    if (v == view) return true;
  return false;
}

}  // namespace

CViewContainer::CViewContainer(const CRect& rect, CFrame* frame, CBitmap* background) : CView(rect) {
  pParentFrame = frame;
  setBackground(background);
  backgroundColor = kColorBlack;
}

CViewContainer::~CViewContainer() {
  // Not removeAll: a container goes only after it left its parent, and that removal
  // already cleared any focus inside it; its frame may be gone by now.
  releaseChildren(true);
  releaseOffscreenContext();
}

void CViewContainer::makeOffscreenContext() {
  // Made only once and at the present size; setViewSize has to replace it.
  if (bDrawInOffscreen && !pOffscreenContext)
    pOffscreenContext = new COffscreenContext(pParentFrame, size.width(), size.height(), kColorBlack);
}

void CViewContainer::releaseOffscreenContext() {
  if (pOffscreenContext) pOffscreenContext->forget();
  pOffscreenContext = nullptr;
}

// ---- children

void CViewContainer::addView(CView* view, CRect& area, bool mouseEnabled) {
  if (!view) return;
  view->setMouseEnabled(mouseEnabled);
  view->setMouseableArea(area);
  addView(view);
}

void CViewContainer::addView(CView* view) {
  if (!view) return;
  // No remember here: the container takes over the caller's reference, and a removal with
  // withForget drops it.
  auto* entry = new Entry(view);
  entry->previous = pLastView;
  if (pLastView)
    pLastView->next = entry;
  else
    pFirstView = entry;
  pLastView = entry;
  // The frame has to be known before attached runs, since a nested container builds its offscreen
  // context for that frame there.
  view->setParentFrame(pParentFrame);
  view->setParentView(this);
  view->attached(this);
  view->setDirty(true);
}

void CViewContainer::removeView(CView* view, bool withForget) {
  // The frame must never point into a view that may be freed below.
  if (pParentFrame && Encloses(view, pParentFrame->getFocusView())) pParentFrame->setFocusView(nullptr);
  for (Entry* e = pFirstView; e; e = e->next) {
    if (e->view != view) continue;
    if (e->previous)
      e->previous->next = e->next;
    else
      pFirstView = e->next;
    if (e->next)
      e->next->previous = e->previous;
    else
      pLastView = e->previous;
    // A later drag event would otherwise send onDragLeave to a view that may be freed.
    if (currentDragView == view) currentDragView = nullptr;
    view->removed(this);
    if (withForget) view->forget();
    delete e;
    return;
  }
}

void CViewContainer::removeAll(bool withForget) {
  if (pParentFrame) {
    CView* focus = pParentFrame->getFocusView();
    // Only a focus inside the container is cleared; one on the container itself stays.
    if (focus && focus != this && Encloses(this, focus)) pParentFrame->setFocusView(nullptr);
  }
  releaseChildren(withForget);
}

void CViewContainer::releaseChildren(bool withForget) {
  Entry* e = pFirstView;
  // The list is emptied before the hooks run, so code they reach sees a container without children
  // rather than half freed entries.
  pFirstView = pLastView = nullptr;
  currentDragView = nullptr;
  while (e) {
    Entry* next = e->next;
    e->view->removed(this);
    if (withForget) e->view->forget();
    delete e;
    e = next;
  }
}

bool CViewContainer::isChild(CView* view) const {
  for (Entry* e = pFirstView; e; e = e->next)
    if (e->view == view) return true;
  return false;
}

std::int32_t CViewContainer::getNbViews() const {
  std::int32_t n = 0;
  for (Entry* e = pFirstView; e; e = e->next) ++n;
  return n;
}

CView* CViewContainer::getView(std::int32_t index) const {
  if (index < 0) return nullptr;
  // index counts down along the list: with 2, the third entry finds 0 and is returned.
  for (Entry* e = pFirstView; e; e = e->next)
    if (index-- == 0) return e->view;
  return nullptr;
}

void CViewContainer::setBackgroundColor(CColor colour) {
  backgroundColor = colour;
  setDirty(true);
}

void CViewContainer::useOffscreen(bool use) {
  // Turning it on just sets the flag; the context is made at the next attach or draw pass.
  bDrawInOffscreen = use;
  if (!use) releaseOffscreenContext();
}

// The answer 1 is how CView, CTextEdit and update tell a container from a plain view, which
// answers 0.
std::int32_t CViewContainer::notify(CView*, CMessage message) { return message == kMsgCheckIfViewContainer ? 1 : 0; }

bool CViewContainer::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CViewContainer") == 0) return true;
  return CView::isTypeOf(className);
}

bool CViewContainer::hitTest(const CPoint& where, std::int32_t buttons) { return CView::hitTest(where, buttons); }

bool CViewContainer::hitTestSubViews(const CPoint& where, std::int32_t buttons) {
  CPoint local = toLocal(where);
  for (Entry* e = pLastView; e; e = e->previous)
    if (e->view->getMouseEnabled() && e->view->hitTest(local, buttons)) return true;
  return false;
}

void CViewContainer::modifyDrawContext(std::int32_t save[4], CDrawContext* context) {
  // restoreDrawContext reads the four values back in this same order.
  save[0] = context->offsetScreen.h;
  save[1] = context->offsetScreen.v;
  save[2] = context->offset.h;
  save[3] = context->offset.v;
  context->offsetScreen.offset(size.left, size.top);
  context->offset.offset(size.left, size.top);
}

void CViewContainer::restoreDrawContext(CDrawContext* context, const std::int32_t save[4]) {
  context->offsetScreen = CPoint(save[0], save[1]);
  context->offset = CPoint(save[2], save[3]);
}

// ---- drawing

struct CViewContainer::DrawPass {
  // The offscreen context when one is used, otherwise the context passed in.
  CDrawContext* target = nullptr;
  std::int32_t save[4] = {};
  // Tells endDrawPass that save was filled and has to be restored.
  bool shifted = false;
  CRect oldClip;      // the context's clip, in the target's coordinates
  CRect newClip;      // the area drawn, within oldClip
  CRect contextClip;  // the context's clip as it was, put back at the end
};

CViewContainer::DrawPass CViewContainer::beginDrawPass(CDrawContext* context, const CRect& area) {
  makeOffscreenContext();
  DrawPass pass;
  pass.target = context;
  // Restore only offsets that were shifted: the offscreen context may be the one passed in.
  if (bDrawInOffscreen && pOffscreenContext) {
    pass.target = pOffscreenContext;
  } else {
    modifyDrawContext(pass.save, context);
    pass.shifted = true;
  }

  context->getClipRect(pass.oldClip);
  pass.contextClip = pass.oldClip;
  // An offscreen context starts at 0, 0, so the clip moves there: 50, 40, 150, 90 becomes 0, 0,
  // 100, 50.
  if (pass.target != context && static_cast<const CView*>(pParentFrame) != this)
    pass.oldClip.offset(-pass.oldClip.left, -pass.oldClip.top);
  pass.newClip = area;
  pass.newClip.bound(pass.oldClip);
  pass.target->setClipRect(pass.newClip);
  return pass;
}

void CViewContainer::endDrawPass(CDrawContext* context, const DrawPass& pass, const CRect& copied,
                                 const CPoint& copiedFrom) {
  // The clip was read after the shift, so it goes back before the offsets do.
  pass.target->setClipRect(pass.contextClip);
  if (pass.target != context)
    pOffscreenContext->copyFrom(context, copied, copiedFrom);
  else if (pass.shifted)
    restoreDrawContext(context, pass.save);
  setDirty(false);
}

void CViewContainer::draw(CDrawContext* context) {
  if (!context) return;
  CRect r(0, 0, size.width(), size.height());
  const DrawPass pass = beginDrawPass(context, r);
  CDrawContext* target = pass.target;

  if (pBackground) {
    if (bTransparencyEnabled)
      pBackground->drawTransparent(target, r, backgroundOffset);
    else
      pBackground->draw(target, r, backgroundOffset);
  } else if (!bTransparencyEnabled) {
    // Without a bitmap a transparent container paints nothing here, which leaves whatever lies
    // behind it visible.
    target->setFillColor(backgroundColor);
    target->fillRect(r);
  }

  for (Entry* e = pFirstView; e; e = e->next) {
    // Each child is confined to its own rectangle, cut to the clip the container was given.
    CRect clip = e->view->size;
    clip.bound(pass.oldClip);
    target->setClipRect(clip);
    e->view->draw(target);
  }
  endDrawPass(context, pass, size, CPoint(0, 0));
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
  if (!context) return;
  // updateRect is in the parent's coordinates and client in the container's own: with size 100,
  // 50, 300, 150 an update of 120, 60, 500, 100 is cut to 120, 60, 300, 100 and becomes 20, 10,
  // 200, 50.
  CRect update = updateRect;
  update.bound(size);
  CRect client = update;
  client.offset(-size.left, -size.top);
  const DrawPass pass = beginDrawPass(context, client);
  CDrawContext* target = pass.target;

  drawBackgroundRect(target, client);

  for (Entry* e = pFirstView; e; e = e->next) {
    CView* child = e->view;
    if (!child->checkUpdate(client)) continue;
    CRect viewRect = child->size;
    viewRect.bound(pass.newClip);
    if (viewRect.width() == 0 || viewRect.height() == 0) continue;
    target->setClipRect(viewRect);
    // Read beforehand, because drawing clears the flag.
    bool wasDirty = child->isDirty();
    child->drawRect(target, client);
    // Drawn only in part: the rest comes later.
    if (wasDirty && child->size != viewRect) child->setDirty(true);
  }
  endDrawPass(context, pass, update, CPoint(client.left, client.top));
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, CRect& rect) {
  if (pBackground) {
    CRect oldClip;
    context->getClipRect(oldClip);
    CRect clip = rect;
    clip.bound(oldClip);
    context->setClipRect(clip);
    // The whole bitmap is drawn at the origin and the clip does the cutting, so the part shown
    // lines up with a full draw.
    CRect all(0, 0, pBackground->getWidth(), pBackground->getHeight());
    if (bTransparencyEnabled)
      pBackground->drawTransparent(context, all, backgroundOffset);
    else
      pBackground->draw(context, all, backgroundOffset);
    context->setClipRect(oldClip);
  } else if (!bTransparencyEnabled) {
    context->setFillColor(backgroundColor);
    context->fillRect(rect);
  }
}

void CViewContainer::update(CDrawContext* context) {
  CRect all(0, 0, size.width(), size.height());
  // Mode 0 redraws the whole container when anything visible in it is dirty, mode 1 just the dirty
  // children where it can, and other values draw nothing.
  if (mode == 0) {
    if (isDirty()) {
      redrawRect(context, all);
      setDirty(false);
    }
    return;
  }
  if (mode != 1) return;
  // The container's own flag, not isDirty, which would also be true for a dirty child and cause a
  // full redraw.
  if (bDirty) {
    redrawRect(context, all);
  } else {
    for (Entry* e = pFirstView; e; e = e->next) {
      CView* child = e->view;
      if (!child->isDirty() || !child->checkUpdate(all)) continue;
      // A nested container picks out its own dirty children; a plain view's redrawRect comes back
      // to its parent, so background and overlapping siblings are repainted as well.
      if (child->notify(this, kMsgCheckIfViewContainer)) {
        child->update(context);
      } else {
        CRect r = child->size;
        r.bound(all);
        child->redrawRect(context, r);
      }
    }
  }
  setDirty(false);
}

bool CViewContainer::isDirty() const {
  if (bDirty) return true;
  CRect all(0, 0, size.width(), size.height());
  for (Entry* e = pFirstView; e; e = e->next) {
    if (!e->view->isDirty()) continue;
    // A dirty child wholly outside the container is ignored: drawRect skips it and does not clear
    // its flag, so counting it would leave the container dirty after each redraw.
    CRect r = e->view->size;
    r.bound(all);
    if (r.width() > 0 && r.height() > 0) return true;
  }
  return false;
}

void CViewContainer::redrawRect(CDrawContext* context, const CRect& rect) {
  CRect r = rect;
  // rect is in the container's coordinates; drawRect and the parent expect the parent's.
  r.offset(size.left, size.top);
  if (bTransparencyEnabled) {
    // What lies behind shows through, so the parent has to repaint the area first.
    if (pParentView)
      pParentView->redrawRect(context, r);
    else if (pParentFrame)
      pParentFrame->drawRect(context, r);
    return;
  }
  if (!context) return;
  CPoint cp(0, 0);
  std::int32_t save[4] = {context->offsetScreen.h, context->offsetScreen.v, context->offset.h, context->offset.v};
  // Only the parents' origins are added here, because beginDrawPass deals with the container's
  // own; for a parent at 30, 20 in the frame cp becomes 30, 20.
  if (pParentView) {
    pParentView->localToFrame(cp);
    context->offsetScreen.offset(cp.h, cp.v);
    context->offset.offset(cp.h, cp.v);
  }
  drawRect(context, r);
  restoreDrawContext(context, save);
}

void CViewContainer::setViewSize(CRect& rect) {
  CView::setViewSize(rect);
  if (pOffscreenContext && bDrawInOffscreen) {
    releaseOffscreenContext();
    makeOffscreenContext();
  }
}

bool CViewContainer::attached(CView*) {
  makeOffscreenContext();
  return true;
}

bool CViewContainer::removed(CView*) {
  releaseOffscreenContext();
  return true;
}

CPoint& CViewContainer::frameToLocal(CPoint& point) const {
  // Own origin first, then those of the parents: for a container at 10 inside one at 100, frame
  // position 150 becomes 40.
  point.offset(-size.left, -size.top);
  if (pParentView && pParentView->isTypeOf("CViewContainer")) return pParentView->frameToLocal(point);
  return point;
}

CPoint& CViewContainer::localToFrame(CPoint& point) const {
  point.offset(size.left, size.top);
  if (pParentView && pParentView->isTypeOf("CViewContainer")) return pParentView->localToFrame(point);
  return point;
}

// ---- input

void CViewContainer::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  CPoint local = toLocal(where);
  if (buttons == -1 && context) buttons = context->getMouseButtons();
  for (Entry* e = pLastView; e; e = e->previous) {
    CView* child = e->view;
    if (child->getMouseEnabled() && child->hitTest(local, buttons)) {
      Hold hold(child);
      child->mouse(context, local, buttons);
      // The call may have changed the list, so no entry is read after it.
      return;
    }
  }
}

std::int32_t CViewContainer::onKeyDown(VstKeyCode& keyCode) {
  for (Entry* e = pLastView; e; e = e->previous) {
    Hold hold(e->view);
    std::int32_t result = e->view->onKeyDown(keyCode);
    // Any answer but -1 means the key was used and ends the search.
    if (result != -1) return result;
  }
  return -1;
}

std::int32_t CViewContainer::onKeyUp(VstKeyCode& keyCode) {
  for (Entry* e = pLastView; e; e = e->previous) {
    Hold hold(e->view);
    std::int32_t result = e->view->onKeyUp(keyCode);
    if (result != -1) return result;
  }
  return -1;
}

bool CViewContainer::onWheel(CDrawContext* context, const CPoint& where, std::int32_t axis, float distance) {
  CView* child = getViewAt(where, false);
  if (!child) return false;
  Hold hold(child);
  CPoint local = toLocal(where);
  if (!context) return child->onWheel(context, local, axis, distance);
  std::int32_t save[4];
  modifyDrawContext(save, context);
  bool result = child->onWheel(context, local, axis, distance);
  restoreDrawContext(context, save);
  return result;
}

bool CViewContainer::onWheel(CDrawContext* context, const CPoint& where, float distance) {
  // Calls the axis form, the reverse of CView; if that form forwarded here as well, the two would
  // call each other without end.
  return onWheel(context, where, 1, distance);
}

// ---- drag and drop

void CViewContainer::onDragEnter(CDrawContext* context, CDragContainer* drag, const CPoint& where) {
  if (!pParentFrame || !context) return;
  std::int32_t save[4];
  modifyDrawContext(save, context);
  CPoint local = toLocal(where);
  if (currentDragView) currentDragView->onDragLeave(context, drag, local);
  currentDragView = getViewAt(where, false);
  if (currentDragView) currentDragView->onDragEnter(context, drag, local);
  restoreDrawContext(context, save);
}

void CViewContainer::onDragMove(CDrawContext* context, CDragContainer* drag, const CPoint& where) {
  if (!pParentFrame || !context) return;
  std::int32_t save[4];
  modifyDrawContext(save, context);
  CPoint local = toLocal(where);
  CView* view = getViewAt(where, false);
  // On a change of child the old one gets a leave and the new one an enter; onDragMove goes only
  // to a child that was already current.
  if (view != currentDragView) {
    if (currentDragView) currentDragView->onDragLeave(context, drag, local);
    if (view) view->onDragEnter(context, drag, local);
    currentDragView = view;
  } else if (currentDragView) {
    currentDragView->onDragMove(context, drag, local);
  }
  restoreDrawContext(context, save);
}

void CViewContainer::onDragLeave(CDrawContext* context, CDragContainer* drag, const CPoint& where) {
  if (!pParentFrame || !context) return;
  std::int32_t save[4];
  modifyDrawContext(save, context);
  CPoint local = toLocal(where);
  if (currentDragView) currentDragView->onDragLeave(context, drag, local);
  currentDragView = nullptr;
  restoreDrawContext(context, save);
}

bool CViewContainer::onDrop(CDrawContext* context, CDragContainer* drag, const CPoint& where) {
  if (!pParentFrame || !context) return false;
  std::int32_t save[4];
  modifyDrawContext(save, context);
  CPoint local = toLocal(where);
  bool result = false;
  CView* view = getViewAt(where, false);
  if (view != currentDragView) {
    if (currentDragView) currentDragView->onDragLeave(context, drag, local);
    currentDragView = view;
  }
  if (currentDragView) {
    result = currentDragView->onDrop(context, drag, local);
    // The drop ends the drag, so the child gets the closing onDragLeave as well.
    currentDragView->onDragLeave(context, drag, local);
  }
  currentDragView = nullptr;
  restoreDrawContext(context, save);
  return result;
}

// ---- lookup and focus

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
  CPoint local = toLocal(where);
  for (Entry* e = pLastView; e; e = e->previous) {
    CView* child = e->view;
    if (!local.isInside(child->mouseableArea)) continue;
    // The topmost container at the point decides: if none of its children is there the result is
    // null, not the container.
    if (deep && child->isTypeOf("CViewContainer")) return static_cast<CViewContainer*>(child)->getViewAt(local, deep);
    return child;
  }
  return nullptr;
}

CView* CViewContainer::getCurrentView() const {
  if (!pParentFrame) return nullptr;
  CPoint where;
  pParentFrame->getCurrentLocation(where);
  frameToLocal(where);
  for (Entry* e = pLastView; e; e = e->previous)
    if (where.isInside(e->view->mouseableArea)) return e->view;
  return nullptr;
}

void CViewContainer::looseFocus(CDrawContext* context) {
  for (Entry* e = pFirstView; e; e = e->next) e->view->looseFocus(context);
}

void CViewContainer::takeFocus(CDrawContext* context) {
  for (Entry* e = pFirstView; e; e = e->next) e->view->takeFocus(context);
}

bool CViewContainer::advanceNextFocusView(CView* oldFocus, bool reverse) {
  // Without an old focus the search starts at the first entry in the chosen direction; otherwise
  // only entries after oldFocus count, and an oldFocus that is no direct child yields false.
  bool passed = oldFocus == nullptr;
  for (Entry* e = reverse ? pLastView : pFirstView; e; e = reverse ? e->previous : e->next) {
    CView* child = e->view;
    if (!passed) {
      if (child == oldFocus) passed = true;
      continue;
    }
    if (child->wantsFocus()) {
      if (pParentFrame) pParentFrame->setFocusView(child);
      return true;
    }
    // A nested container is searched from its own start; if nothing in it wants focus, the loop
    // goes on with the next sibling.
    if (child->isTypeOf("CViewContainer") &&
        static_cast<CViewContainer*>(child)->advanceNextFocusView(nullptr, reverse))
      return true;
  }
  return false;
}

}  // namespace VSTGUI
