#pragma once
// The toolkit's drawing context over a device context: the root starts it on the memory
// context of its kept bitmap for each repaint (Begin), sets the update area, hands it down
// the control tree and ends it (End). Origins are added in software; every primitive
// makes its pen or brush, restores what the target had selected and deletes what it made.
// GUI thread only; the point buffer of polylines and polygons is shared by all contexts.
#include "IGraphicsContext.h"
#include "VObject.h"

namespace VCtrl {

using VFoundation::VClass;
using VFoundation::VObject;

class GraphicsContext : public VObject, public IGraphicsContext {
 public:
  GraphicsContext();
  ~GraphicsContext() override;
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  static VClass* StaticClass();

  // Draws into `target` from now on, with a fresh image context and no saved states.
  void Begin(win::HWND window, win::HDC target);
  // Gives the target back the font and pen this context replaced; drops the image context.
  void End();

  using IGraphicsContext::DrawArc;
  using IGraphicsContext::DrawImage;
  using IGraphicsContext::DrawImageBlended;
  using IGraphicsContext::DrawImageTransparent;
  using IGraphicsContext::DrawLine;
  using IGraphicsContext::DrawTextCentred;
  using IGraphicsContext::FillEllipse;
  using IGraphicsContext::FillRect;
  using IGraphicsContext::FrameEllipse;
  using IGraphicsContext::FrameRect;
  using IGraphicsContext::FrameRoundRect;
  using IGraphicsContext::SetPixel;

  void DrawImage(VImage* image, const SPoint& dest, const SSize& destSize, const SPoint& source,
                 const SSize& sourceSize) override;
  void DrawImage(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                 std::int32_t sy, std::int32_t sw, std::int32_t sh) override;
  void DrawImage(VImage* image, std::int32_t x, std::int32_t y) override;
  void DrawImage(VImage* image) override;
  void DrawImageTransparent(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                            std::int32_t sx, std::int32_t sy, const VColour& key) override;
  void DrawImageBlended(VImage* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                        std::int32_t sy, std::int32_t sw, std::int32_t sh, float opacity) override;

  void MoveTo(std::int32_t x, std::int32_t y) override;
  void LineTo(std::int32_t x, std::int32_t y) override;
  void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, const VColour& colour) override;
  void DrawLine(const SPoint& from, const SPoint& to, const VColour& colour) override;
  void DrawLineSmooth(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      const VColour& colour) override;
  void DrawPolyline(const std::int32_t* xs, const std::int32_t* ys, std::int32_t count, const VColour& colour) override;
  void FillPolygon(const std::int32_t* xs, const std::int32_t* ys, std::int32_t count, const VColour& colour) override;
  void SetPixel(std::int32_t x, std::int32_t y, const VColour& colour) override;

  void FrameRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour) override;
  void FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour) override;
  void FrameRoundRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t radius,
                      const VColour& colour) override;

  void DrawTextInRect(std::int32_t x, std::int32_t y, const char* text, const VColour& colour,
                      const SRect& rect) override;
  void DrawText(std::int32_t x, std::int32_t y, const char* text, const VColour& colour) override;
  void DrawTextOpaque(std::int32_t x, std::int32_t y, const char* text, const VColour& colour) override;
  void DrawTextCentred(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const char* text,
                       const VColour& colour) override;

  void FrameEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour) override;
  void FillEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour& colour) override;
  void DrawArc(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, float first, float second,
               const VColour& colour) override;

  void SetFont(VFont* font) override;
  void SetPen(const VColour& colour) override;
  bool SaveState() override;
  bool RestoreState() override;
  bool ClipRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  SSize* GetSize() override;
  void GetTextExtent(const char* text, SSize& size) override;

 private:
  void BlendPixel(std::int32_t x, std::int32_t y, win::COLORREF colour, std::int32_t weight);
  // Copies the points, moved by the origin, into the shared buffer; null when there are none.
  const win::POINT* OffsetPoints(const std::int32_t* xs, const std::int32_t* ys, std::int32_t count);
};

}  // namespace VCtrl
