#pragma once
// Drawing through one platform device context, with a coordinate offset for nested views
// and cached pen, brush and font so that repeated settings cost nothing.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"
#include "vstgui/CReferenceCounter.h"
#include "win/gdi.h"

namespace VSTGUI {

class CFrame;

enum CFont : std::int32_t {
  kFontSystem = 0,
  kFontVeryBig,
  kFontBig,
  kFontNormal,
  kFontSmall,
  kFontSmaller,
  kFontVerySmall,
  kFontSymbol,
  kNumFonts
};

enum CTxtFace : std::int32_t { kBoldFace = 1, kItalicFace = 2, kUnderlineFace = 4 };

enum CLineStyle : std::int32_t { kLineSolid = 0, kLineOnOffDash = 1 };

// Mode 2 is called "xor" but mixes with not-xor, so the default white pen leaves the
// picture as it was.
enum CDrawMode : std::int32_t { kCopyMode = 0, kOrMode = 1, kXorMode = 2 };

enum CHoriTxtAlign : std::int32_t { kLeftText = 0, kCenterText = 1, kRightText = 2 };

enum CDrawStyle : std::int32_t { kDrawStroked = 0, kDrawFilled = 1, kDrawFilledAndStroked = 2 };

enum CButton : std::int32_t {
  kLeftButton = 1,
  kMiddleButton = 2,
  kRightButton = 4,
  kShiftKey = 8,
  kControlKey = 16,
  kAltKey = 32
};

// Standard pixel size of each font id.
std::int32_t standardFontSize(std::int32_t fontId);
// Face name of each font id.
const char* standardFontName(std::int32_t fontId);

class CDrawContext : public CReferenceCounter {
 public:
  // Either handle may be absent.
  CDrawContext(CFrame* frame, win::HDC systemContext, win::HWND window = nullptr);
  ~CDrawContext() override;

  void moveTo(const CPoint& point);
  void lineTo(const CPoint& point);
  // `count` separate lines: line i runs from point 2i to point 2i + 1.
  void drawLines(const CPoint* points, std::int32_t count);
  void polyLine(const CPoint* points, std::int32_t count);
  void fillPolygon(const CPoint* points, std::int32_t count);
  // Not closed back to the first point.
  void drawPolygon(const CPoint* points, std::int32_t count, std::int32_t style = kDrawStroked);

  void drawRect(const CRect& rect, std::int32_t style = kDrawStroked);
  // Leaves the rectangle's top row and left column as they were.
  void fillRect(const CRect& rect);
  void drawEllipse(const CRect& rect);
  void fillEllipse(const CRect& rect);
  // Counter-clockwise from the ray through point1 to the ray through point2.
  void drawArc(const CRect& rect, const CPoint& point1, const CPoint& point2);
  void fillArc(const CRect& rect, const CPoint& point1, const CPoint& point2);
  // Angles in degrees.
  void drawArc(const CRect& rect, float startAngle, float endAngle, std::int32_t style = kDrawStroked);

  void drawPoint(const CPoint& point, CColor colour);
  CColor getPoint(const CPoint& point);
  void floodFill(const CPoint& point);

  void setLineStyle(std::int32_t style);
  std::int32_t getLineStyle() const { return lineStyle; }
  void setLineWidth(std::int32_t width);
  std::int32_t getLineWidth() const { return frameWidth; }
  void setDrawMode(std::int32_t mode);
  std::int32_t getDrawMode() const { return drawMode; }

  void setClipRect(const CRect& clip);
  CRect& getClipRect(CRect& clip) const;
  void resetClipRect();

  void setFillColor(CColor colour);
  CColor getFillColor() const { return fillColor; }
  void setFrameColor(CColor colour);
  CColor getFrameColor() const { return frameColor; }
  void setFontColor(CColor colour);
  CColor getFontColor() const { return fontColor; }
  void setFont(std::int32_t fontId, std::int32_t size = 0, std::int32_t style = 0);
  std::int32_t getFont() const { return fontId; }
  std::int32_t getFontSize() const { return fontSize; }

  std::int32_t getStringWidth(const char* text);
  // One line, vertically centred, no prefix processing.
  void drawString(const char* text, const CRect& rect, std::int16_t opaque = 0, std::int32_t hAlign = kCenterText);

  // Mouse state bits, read now; with swapped buttons the physical left one reports right.
  std::int32_t getMouseButtons();
  // The cursor relative to offsetScreen.
  void getMouseLocation(CPoint& point);
  // True when a second left click comes within the double-click time without the
  // pointer leaving a 2-pixel box.
  bool waitDoubleClick();
  // True when the pointer leaves a 2-pixel box while the left button stays down.
  bool waitDrag();

  win::HDC getSystemContext() const { return pSystemContext; }
  win::HWND getWindow() const { return pWindow; }
  CFrame* getFrame() const { return pFrame; }

  CPoint offsetScreen;
  CPoint offset;

 protected:
  // Notes the context's current objects as the ones to put back, sets the transparent
  // background mode and selects this context's own pen, brush and font and colours.
  void adoptSystemContext(win::HDC context);
  // Puts back the objects noted at adoption and forgets them.
  void restorePreviousObjects();
  void rebuildPen();
  void applyDrawMode();

  win::HDC pSystemContext = nullptr;
  win::HWND pWindow = nullptr;
  CFrame* pFrame = nullptr;

  std::int32_t fontSize = -1;
  std::int32_t fontStyle = 0;
  std::int32_t fontId = kNumFonts;
  CColor fontColor;
  std::int32_t frameWidth = 0;
  CColor frameColor;
  CColor fillColor;
  std::int32_t lineStyle = kLineOnOffDash;
  std::int32_t drawMode = 3;  // none of the valid modes, so the first setting takes effect
  CRect clipRect;

  win::HBRUSH pBrush = nullptr;
  win::HPEN pPen = nullptr;
  win::HFONT pFont = nullptr;
  win::HGDIOBJ pOldBrush = nullptr;
  win::HGDIOBJ pOldPen = nullptr;
  win::HGDIOBJ pOldFont = nullptr;
  std::int32_t iPenStyle = win::PS_SOLID;
  bool ownsWindowContext = false;

 private:
  // Calls `draw` with the points offset: up to 30 on the stack, more in a buffer of the
  // call; nothing is drawn when that buffer cannot be had.
  template <class F>
  void withOffsetPoints(const CPoint* points, std::int32_t count, F&& draw);
};

}  // namespace VSTGUI
