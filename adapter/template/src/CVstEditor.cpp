/*
 * Paints a plug-in's parameters as a column of rows and turns a mouse drag on a row into parameter
 * changes. Draw builds the whole picture off screen, then copies it to the window. MouseDown keeps
 * control until the button is released, passing each value to the wrapper and its listener. Both
 * work from the row count read at construction.
 */
#include "CVstEditor.h"

#include <algorithm>

#include "CPluginWrapper.h"
#include "CPluginWrapperCallback.h"
#include "DrawingLayer.h"
#include "SupportUtilities.h"
#include "win/input.h"
#include "win/message.h"

namespace {

constexpr int kNameX = 9;
constexpr int kDisplayX = 335;
constexpr int kLabelX = 375;
constexpr int kTextDrop = 5;
constexpr int kSliderX = 100;
constexpr int kSliderTravel = 200;
constexpr int kSliderDrop = 3;
constexpr float kDragPixels = 400.0f;
constexpr win::DWORD kDragPumpMs = 20;
constexpr int kTextSize = 256;

}  // namespace

CVstEditor::CVstEditor(CPluginWrapper* wrapper, win::HWND window)
    : wrapper_(wrapper),
      window_(window),
      surface_(new DrawingSurface),
      numParams_(wrapper ? std::max(wrapper->GetNumParams(), 0) : 0),
      strip_(FindImage("panel1.tga")),
      slider_(FindImage("knobsil24.tga")),
      font_(CreateDrawingFont("Arial", 12, 20, 20, 20)) {
  // Draw takes its picture size from the surface, so a failed attach, which leaves 0 by 0, makes
  // it return before painting.
  AttachSurface(surface_, window_, kRowWidth, kRowHeight * numParams_);
}

CVstEditor::~CVstEditor() {
  DeleteDrawingFont(font_);
  DeleteImage(strip_);
  DeleteImage(slider_);
  // The window is the host's: only the off-screen image goes.
  EndDrawing(surface_);
  // GDI will not delete a bitmap that is still selected into a device context, so the drawing has
  // to end first.
  if (surface_->image) win::DeleteObject(surface_->image);
  delete surface_;
}

void CVstEditor::Draw() {
  if (!wrapper_ || numParams_ == 0) return;
  std::uint32_t* bits = nullptr;
  win::HBITMAP picture = CreateBitmap32(surface_->width, surface_->height, &bits);
  if (!picture) return;
  if (surface_->image) win::DeleteObject(surface_->image);
  surface_->image = picture;
  surface_->bits = bits;
  DrawingContext* drawing = BeginDrawing(surface_, picture);
  if (!drawing) return;
  for (int row = 0; row < numParams_; ++row) {
    const int y = kRowHeight * row;
    if (strip_) AlphaBlit(drawing, 0, y, kRowWidth, kRowHeight, strip_, 0, 0);
    char text[kTextSize] = {};
    // One buffer serves all three strings, so each must be drawn before the next call overwrites
    // it.
    wrapper_->GetParamName(row, text);
    DrawText(drawing, kNameX, y + kTextDrop, font_, text);
    wrapper_->GetParamDisplay(row, text);
    DrawText(drawing, kDisplayX, y + kTextDrop, font_, text);
    wrapper_->GetParamLabel(row, text);
    DrawText(drawing, kLabelX, y + kTextDrop, font_, text);
    if (slider_) {
      // The slider's left edge runs from 100 at value 0 to 300 at value 1; 0.25 gives 150.
      const int x = kSliderX + static_cast<int>(kSliderTravel * wrapper_->GetParameter(row));
      AlphaBlitImage(drawing, x, y + kSliderDrop, slider_);
    }
  }
  ShowSurface(surface_, drawing, 0, 0, surface_->width, surface_->height);
  EndDrawing(surface_);
}

void CVstEditor::MouseDown(int, int y) {
  if (!wrapper_ || y < 0) return;
  const int row = y / kRowHeight;
  if (row >= numParams_) return;
  CPluginWrapperCallback* listener = wrapper_->GetListener();
  if (listener) listener->EditGesture(row, 1);
  win::POINT start{0, 0};
  win::GetCursorPos(&start);
  const float startValue = wrapper_->GetParameter(row);
  while (win::GetAsyncKeyState(win::VK_LBUTTON) & 0x8000) {
    win::POINT now{0, 0};
    win::GetCursorPos(&now);
    // Measured from where the drag began, so rounding does not add up: from 0.25, 100 pixels to
    // the right give 0.25 + 100/400 = 0.5.
    const float value = ClampValue(startValue + static_cast<float>(now.x - start.x) / kDragPixels, 0.0f, 1.0f);
    wrapper_->SetParameter(row, value);
    if (listener) listener->Automate(row, value);
    wrapper_->RedrawEditor();
    if (listener) listener->Idle();
    win::PumpMessages(kDragPumpMs);
  }
  if (listener) {
    listener->EditGesture(row, 0);
    listener->Idle();
  }
}
