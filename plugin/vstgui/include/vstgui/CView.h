/*
 * Keeps the state that controls and containers build on: the rectangle, the area that takes the
 * mouse, links to the parent view and the frame, a few flags and a background pointer. Drawing,
 * input, focus and drag calls are virtual, so a subclass can replace the base answer. Dirtiness
 * goes through isDirty and setDirty for the same reason, since a subclass may derive it from more
 * than the flag. The frame link starts null, so code that needs the frame has to test it first.
 */
#pragma once
// Base of everything shown in an editor: a rectangle in the parent's coordinates, an
// optional background bitmap, a dirty flag for incremental redrawing and the default
// answers to the input, focus and drag-and-drop calls the frame dispatches.
#include <cstdint>

#include "vst/vst24.h"
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"
#include "vstgui/CReferenceCounter.h"

// Declared at global scope on purpose: inside the namespace this would name a different type.
class AEffGUIEditor;

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CDragContainer;
class CFrame;

using CMessage = const char*;
// Compared by address, never by its characters.
extern const char* const kMsgCheckIfViewContainer;

// Reference counted. A container's Entry calls remember when it is made and forget when it goes,
// so a view held by a container must not be deleted directly.
class CView : public CReferenceCounter {
 public:
  explicit CView(const CRect& size);
  ~CView() override;

  virtual void draw(CDrawContext* context);
  virtual void drawRect(CDrawContext* context, const CRect& updateRect);
  virtual bool checkUpdate(const CRect& updateRect) const;
  virtual void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1);
  virtual void setBackground(CBitmap* background);
  virtual CBitmap* getBackground() const { return pBackground; }
  // 1 handled, -1 not.
  virtual std::int32_t onKeyDown(VstKeyCode& keyCode);
  virtual std::int32_t onKeyUp(VstKeyCode& keyCode);
  // axis 1 is vertical.
  virtual bool onWheel(CDrawContext* context, const CPoint& where, std::int32_t axis, float distance);
  // Overriding just one onWheel hides the other overload in the derived class; CViewContainer
  // overrides both.
  virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance);
  virtual bool onDrop(CDrawContext* context, CDragContainer* drag, const CPoint& where);
  virtual void onDragEnter(CDrawContext* context, CDragContainer* drag, const CPoint& where);
  virtual void onDragLeave(CDrawContext* context, CDragContainer* drag, const CPoint& where);
  virtual void onDragMove(CDrawContext* context, CDragContainer* drag, const CPoint& where);
  // The context defaults to null, so an override has to test it before drawing.
  virtual void looseFocus(CDrawContext* context = nullptr);
  virtual void takeFocus(CDrawContext* context = nullptr);
  // CControl also reports dirty while its value differs from the last one it recorded, so ask this
  // method and not the flag.
  virtual bool isDirty() const { return bDirty; }
  virtual void setDirty(bool dirty = true) { bDirty = dirty; }
  virtual void setMouseEnabled(bool enabled = true) { bMouseEnabled = enabled; }
  virtual bool getMouseEnabled() const { return bMouseEnabled; }
  // Stored apart from `size`; setting it leaves the view's rectangle alone.
  virtual void setMouseableArea(const CRect& area) { mouseableArea = area; }
  virtual CRect& getMouseableArea(CRect& area) const;
  // Edges count as inside; the buttons are not looked at.
  virtual bool hitTest(const CPoint& where, std::int32_t buttons = -1);
  virtual void setTransparency(bool transparent) { bTransparencyEnabled = transparent; }
  virtual bool getTransparency() const { return bTransparencyEnabled; }
  virtual void setViewSize(CRect& rect);
  virtual CRect& getViewSize(CRect& rect) const;
  virtual bool removed(CView* parent);
  virtual bool attached(CView* parent);
  virtual void getMouseLocation(CDrawContext* context, CPoint& point);
  virtual CPoint& frameToLocal(CPoint& point) const;
  virtual CPoint& localToFrame(CPoint& point) const;
  virtual AEffGUIEditor* getEditor() const;
  // 1 understood, 0 unknown.
  virtual std::int32_t notify(CView* sender, CMessage message);
  virtual void redrawRect(CDrawContext* context, const CRect& rect);
  virtual bool wantsFocus() const { return bWantsFocus; }
  virtual void setWantsFocus(bool state) { bWantsFocus = state; }
  // Overrides compare their own name, then ask their base class, so a query climbs the hierarchy
  // and ends here.
  virtual bool isTypeOf(const char* className) const;
  virtual void update(CDrawContext* context);

  // Draws this view at once through the frame; nothing without a frame.
  void redraw();
  CFrame* getFrame() const { return pParentFrame; }
  CView* getParentView() const { return pParentView; }
  // Stores the bare pointer without taking a reference, so it does not keep the frame alive.
  void setParentFrame(CFrame* frame) { pParentFrame = frame; }
  void setParentView(CView* parent) { pParentView = parent; }

  bool getAttributeSize(std::int32_t id, std::int32_t& outSize) const;
  bool getAttribute(std::int32_t id, std::int32_t inSize, void* outData, std::int32_t& outSize) const;
  bool setAttribute(std::int32_t id, std::int32_t inSize, const void* data);

  // Public and read directly by drawing code; writing it directly bypasses the overrides of
  // setViewSize.
  CRect size;
  CRect mouseableArea;

 protected:
  CFrame* pParentFrame = nullptr;
  CView* pParentView = nullptr;
  bool bDirty = false;
  bool bMouseEnabled = true;
  bool bTransparencyEnabled = false;
  bool bWantsFocus = false;
  CBitmap* pBackground = nullptr;

 private:
  // Only declared here, so an entry's layout can change without touching the files that include
  // this header.
  struct Attribute;
  Attribute* pAttributeList = nullptr;
};

}  // namespace VSTGUI
