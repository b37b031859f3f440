/*
 * Supplies default bodies for the drawing interface, in two kinds. Basic operations, mostly taking
 * plain integers, do nothing or return false. Convenience overloads taking points, sizes or
 * rectangles unpack them and call the integer form of the same name, so an implementation of that
 * form serves them too. No state is kept and no pointer is checked here; arguments are passed on
 * as they come.
 */
#include "IGraphicsContext.h"

#include "VPoint.h"

namespace VCtrl {

// This form with separate source and destination sizes does not forward to the integer form below,
// so an implementation has to provide both.
void IGraphicsContext::DrawImage(VImage*, const SPoint&, const SSize&, const SPoint&, const SSize&) {}
void IGraphicsContext::DrawImage(VImage*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t, std::int32_t) {}
void IGraphicsContext::DrawImage(VImage*, std::int32_t, std::int32_t) {}
// The two integers select the overload above. In C++ a derived class that declares any DrawImage
// hides the inherited ones from calls through its own type, unless it names them in a using
// declaration.
void IGraphicsContext::DrawImage(VImage* image, const SPoint& point) { DrawImage(image, point.x, point.y); }
void IGraphicsContext::DrawImage(VImage*) {}

void IGraphicsContext::DrawImageTransparent(VImage*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                            std::int32_t, std::int32_t, const VColour&) {}
// There is one size for both source and destination, so the keyed form has no way to ask for
// scaling, unlike the blended form below.
void IGraphicsContext::DrawImageTransparent(VImage* image, const SPoint& dest, const SSize& size, const SPoint& source,
                                            const VColour& key) {
  DrawImageTransparent(image, dest.x, dest.y, size.width, size.height, source.x, source.y, key);
}

void IGraphicsContext::DrawImageBlended(VImage*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t, std::int32_t, std::int32_t, float) {}
// Opacity is passed on without a range check; limiting it is left to the integer form.
void IGraphicsContext::DrawImageBlended(VImage* image, const SPoint& dest, const SSize& size, const SPoint& source,
                                        const SSize& sourceSize, float opacity) {
  DrawImageBlended(image, dest.x, dest.y, size.width, size.height, source.x, source.y, sourceSize.width,
                   sourceSize.height, opacity);
}

void IGraphicsContext::MoveTo(std::int32_t, std::int32_t) {}
void IGraphicsContext::LineTo(std::int32_t, std::int32_t) {}
void IGraphicsContext::DrawLine(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const VColour&) {}
void IGraphicsContext::DrawLine(const SPoint&, const SPoint&, const VColour&) {}
void IGraphicsContext::DrawLineSmooth(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const VColour&) {}
void IGraphicsContext::DrawPolyline(const std::int32_t*, const std::int32_t*, std::int32_t, const VColour&) {}
void IGraphicsContext::FillPolygon(const std::int32_t*, const std::int32_t*, std::int32_t, const VColour&) {}
// The integer form is declared with the same name, so the unpacked coordinates, not the VPoint,
// decide which overload is called.
void IGraphicsContext::SetPixel(const VPoint& point, const VColour& colour) {
  SetPixel(point.GetPoint().x, point.GetPoint().y, colour);
}
void IGraphicsContext::SetPixel(std::int32_t, std::int32_t, const VColour&) {}

void IGraphicsContext::FrameRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const VColour&) {}
void IGraphicsContext::FrameRect(const SPoint& point, const SSize& size, const VColour& colour) {
  FrameRect(point.x, point.y, size.width, size.height, colour);
}
// Goes straight to the integer form rather than through the point and size overload, so replacing
// that overload does not affect this one.
void IGraphicsContext::FrameRect(const SRect& rect, const VColour& colour) {
  FrameRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, colour);
}
// Turns corners into a size by subtraction: left 10 and right 15 give width 5. With
// GraphicsContext's edges that covers columns 10 to 14, so the right and bottom coordinates lie
// just outside the frame. Corners in reverse order give a negative size, which is passed on.
void IGraphicsContext::FrameRect(const win::RECT& corners, const VColour& colour) {
  FrameRect(corners.left, corners.top, corners.right - corners.left, corners.bottom - corners.top, colour);
}

void IGraphicsContext::FillRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const VColour&) {}
void IGraphicsContext::FillRect(const SPoint& point, const SSize& size, const VColour& colour) {
  FillRect(point.x, point.y, size.width, size.height, colour);
}
// A rectangle stored as origin and size needs no conversion, so its four numbers go on unchanged.
void IGraphicsContext::FillRect(const SRect& rect, const VColour& colour) {
  FillRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, colour);
}
void IGraphicsContext::FillRect(const win::RECT& corners, const VColour& colour) {
  FillRect(corners.left, corners.top, corners.right - corners.left + 1, corners.bottom - corners.top, colour);
}

void IGraphicsContext::FrameRoundRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      const VColour&) {}
// The radius is handed on undoubled; GraphicsContext turns it into the corner ellipse's diameter
// itself.
void IGraphicsContext::FrameRoundRect(const SPoint& point, const SSize& size, std::int32_t radius,
                                      const VColour& colour) {
  FrameRoundRect(point.x, point.y, size.width, size.height, radius, colour);
}
void IGraphicsContext::FrameRoundRect(const SRect& rect, std::int32_t radius, const VColour& colour) {
  FrameRoundRect(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, radius, colour);
}
void IGraphicsContext::FrameRoundRect(const win::RECT&, const VColour&) {}

void IGraphicsContext::DrawTextInRect(std::int32_t, std::int32_t, const char*, const VColour&, const SRect&) {}
void IGraphicsContext::DrawText(std::int32_t, std::int32_t, const char*, const VColour&) {}
void IGraphicsContext::DrawTextOpaque(std::int32_t, std::int32_t, const char*, const VColour&) {}
void IGraphicsContext::DrawTextCentred(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                                       const VColour&) {}
// The text pointer is passed on even when null, so the integer form has to deal with that case, as
// GraphicsContext does by returning.
void IGraphicsContext::DrawTextCentred(const SRect& rect, const char* text, const VColour& colour) {
  DrawTextCentred(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, text, colour);
}

void IGraphicsContext::FrameEllipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const VColour&) {}
void IGraphicsContext::FrameEllipse(const SPoint& point, const SSize& size, const VColour& colour) {
  FrameEllipse(point.x, point.y, size.width, size.height, colour);
}
void IGraphicsContext::FrameEllipse(const SRect& rect, const VColour& colour) {
  FrameEllipse(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, colour);
}

void IGraphicsContext::FillEllipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const VColour&) {}
// Position and size describe the box around the ellipse, not its centre and radii.
void IGraphicsContext::FillEllipse(const SPoint& point, const SSize& size, const VColour& colour) {
  FillEllipse(point.x, point.y, size.width, size.height, colour);
}
void IGraphicsContext::FillEllipse(const SRect& rect, const VColour& colour) {
  FillEllipse(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, colour);
}

void IGraphicsContext::DrawArc(std::int32_t, std::int32_t, std::int32_t, std::int32_t, float, float, const VColour&) {}
// The two angles keep their order and unit through the overloads; GraphicsContext reads them as
// radians.
void IGraphicsContext::DrawArc(const SPoint& point, const SSize& size, float first, float second,
                               const VColour& colour) {
  DrawArc(point.x, point.y, size.width, size.height, first, second, colour);
}
void IGraphicsContext::DrawArc(const SRect& rect, float first, float second, const VColour& colour) {
  DrawArc(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, first, second, colour);
}

void IGraphicsContext::SetFont(VFont*) {}
void IGraphicsContext::SetPen(const VColour&) {}
// The state calls answer false here because nothing is saved, restored or clipped, whereas
// GraphicsContext answers true.
bool IGraphicsContext::SaveState() { return false; }
bool IGraphicsContext::RestoreState() { return false; }
bool IGraphicsContext::ClipRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return false; }

}  // namespace VCtrl
