#pragma once
// A bitmap menu that pops up over the editor as the frame's modal view: the hot spot
// under the pointer is highlighted, and releasing over one chooses its value. A press
// anywhere while it is up reaches it and closes it. Its creator owns it; popping up and
// closing never change its reference count.
#include "vstgui/CControl.h"
#include "vstgui/HotSpots.h"

namespace VSTGUI {

class CMenuMap : public CControl, public HotSpots {
 public:
  CMenuMap(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t entries, CBitmap* background,
           CBitmap* highlight);
  ~CMenuMap() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  bool hitTest(const CPoint& where, std::int32_t buttons = -1) override;

  virtual std::int32_t getIndex();
  virtual void setIndex(std::int32_t index);
  // Shows the map in `frame`, with the current entry under `where` when given.
  virtual void popup(CFrame* frame, const CPoint* where);
  virtual void closePopup();

 private:
  std::int32_t nbEntries;
  CBitmap* highlight;
};

}  // namespace VSTGUI
