#pragma once
// A view holding an ordered list of child views (first drawn first, last on top). It
// draws them over its own background, by default through an off-screen bitmap, and
// passes input, focus and drag-and-drop calls to the right child.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CView.h"

namespace VSTGUI {

class COffscreenContext;

class CViewContainer : public CView {
 public:
  CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
  ~CViewContainer() override;

  void draw(CDrawContext* context) override;
  void drawRect(CDrawContext* context, const CRect& updateRect) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  std::int32_t onKeyDown(VstKeyCode& keyCode) override;
  std::int32_t onKeyUp(VstKeyCode& keyCode) override;
  bool onWheel(CDrawContext* context, const CPoint& where, std::int32_t axis, float distance) override;
  bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
  bool onDrop(CDrawContext* context, CDragContainer* drag, const CPoint& where) override;
  void onDragEnter(CDrawContext* context, CDragContainer* drag, const CPoint& where) override;
  void onDragLeave(CDrawContext* context, CDragContainer* drag, const CPoint& where) override;
  void onDragMove(CDrawContext* context, CDragContainer* drag, const CPoint& where) override;
  void looseFocus(CDrawContext* context = nullptr) override;
  void takeFocus(CDrawContext* context = nullptr) override;
  bool isDirty() const override;
  bool hitTest(const CPoint& where, std::int32_t buttons = -1) override;
  void setViewSize(CRect& rect) override;
  bool removed(CView* parent) override;
  bool attached(CView* parent) override;
  CPoint& frameToLocal(CPoint& point) const override;
  CPoint& localToFrame(CPoint& point) const override;
  std::int32_t notify(CView* sender, CMessage message) override;
  void redrawRect(CDrawContext* context, const CRect& rect) override;
  bool isTypeOf(const char* className) const override;
  void update(CDrawContext* context) override;

  virtual void addView(CView* view, CRect& mouseableArea, bool mouseEnabled = true);
  // The entry takes a reference of its own.
  virtual void addView(CView* view);
  // With `withForget` the child loses one more reference (its creator's). Both clear
  // the frame's focus first when the focus view is among the views that go.
  virtual void removeView(CView* view, bool withForget = true);
  virtual void removeAll(bool withForget = true);
  virtual bool isChild(CView* view) const;
  virtual std::int32_t getNbViews() const;
  virtual CView* getView(std::int32_t index) const;
  virtual void setBackgroundColor(CColor colour);
  virtual CColor getBackgroundColor() const { return backgroundColor; }
  virtual void setBackgroundOffset(const CPoint& offset) { backgroundOffset = offset; }
  virtual const CPoint& getBackgroundOffset() const { return backgroundOffset; }
  virtual void drawBackgroundRect(CDrawContext* context, CRect& rect);
  // 0: a dirty container redraws whole; 1: only its dirty children are redrawn.
  virtual void setMode(std::int32_t mode) { this->mode = mode; }
  virtual std::int32_t getMode() const { return mode; }
  virtual void useOffscreen(bool use);
  virtual CView* getCurrentView() const;
  virtual CView* getViewAt(const CPoint& where, bool deep = false) const;
  virtual bool advanceNextFocusView(CView* oldFocus, bool reverse = false);

  bool hitTestSubViews(const CPoint& where, std::int32_t buttons = -1);
  // Moves a context into this container's coordinates and back.
  void modifyDrawContext(std::int32_t save[4], CDrawContext* context);
  void restoreDrawContext(CDrawContext* context, const std::int32_t save[4]);

 protected:
  struct Entry {
    explicit Entry(CView* view) : view(view) { view->remember(); }
    ~Entry() { view->forget(); }
    CView* view;
    Entry* next = nullptr;
    Entry* previous = nullptr;
  };

  void makeOffscreenContext();
  void releaseOffscreenContext();
  // Drops every child without asking the frame.
  void releaseChildren(bool withForget);
  CPoint toLocal(const CPoint& where) const { return CPoint(where.h - size.left, where.v - size.top); }

  Entry* pFirstView = nullptr;
  Entry* pLastView = nullptr;
  std::int32_t mode = 1;
  COffscreenContext* pOffscreenContext = nullptr;
  CColor backgroundColor = kColorBlack;
  CPoint backgroundOffset;
  bool bDrawInOffscreen = true;
  CView* currentDragView = nullptr;

 private:
  // The set-up draw and drawRect share: the context drawn into (the offscreen one, or the
  // one passed in moved to this container's origin) clipped to `area`, and what goes back.
  struct DrawPass;
  DrawPass beginDrawPass(CDrawContext* context, const CRect& area);
  void endDrawPass(CDrawContext* context, const DrawPass& pass, const CRect& copied, const CPoint& copiedFrom);
};

}  // namespace VSTGUI
