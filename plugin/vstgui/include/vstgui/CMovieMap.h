#pragma once
// A control showing one of several images stacked in its background; pressing or
// dragging over one of its hot spots shows the image of that hot spot's value (plus a
// value offset).
#include "vstgui/CMovieBitmap.h"
#include "vstgui/HotSpots.h"

namespace VSTGUI {

class CMovieMap : public CMovieBitmap, public HotSpots {
 public:
  CMovieMap(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t subPixmaps,
            std::int32_t heightOfOneImage, CBitmap* background, const CPoint& offset);
  ~CMovieMap() override;

  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;

  virtual std::int32_t getIndex();
  // Clamped to the images there are.
  virtual void setIndex(std::int32_t index);
  void setValueOffset(std::int32_t offset) { valueOffset = offset; }

 private:
  // Shows the image of the enabled hot spot at `where`, reporting a change.
  void pick(CDrawContext* context, const CPoint& where);

  std::int32_t valueOffset = 0;
};

}  // namespace VSTGUI
