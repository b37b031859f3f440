/*
 * Plots one or more series of float values as lines over a shared set of x values. The owner sets
 * the x values and the ranges, then adds series with their colours; DrawContent scales both axes
 * to the control's size and draws from these at each paint. Without x values, a series or a range
 * of non-zero width, only the background, the frame and any inner controls appear.
 */
#include "CtrlPlot.h"

#include <algorithm>
#include <new>

#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "Truncate.h"
#include "VColour.h"
#include "VFloatVector.h"
#include "VObjectArray.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_plotRecord{nullptr};

VObject* MakePlot(VClass*) { return new (std::nothrow) CtrlPlot(); }

const VColour kBlue(0, 0, 255, 255);

// Values far outside the ranges would overflow the drawing coordinates; a point this far
// off the plot lies off it either way.
std::int32_t PlotCoordinate(float value) { return std::clamp(Truncate(value), -32768, 32767); }

}  // namespace

CtrlPlot::CtrlPlot(CtrlStyle* style, VClass* record) : CtrlView(record ? record : CtrlPlot::StaticClass(), style) {}

CtrlPlot::~CtrlPlot() {
  if (m_series) m_series->Release();
  if (m_x) m_x->Release();
  if (m_colours) m_colours->Release();
}

VClass* CtrlPlot::StaticClass() {
  return VClass::Obtain(g_plotRecord,
                        {"CtrlPlot", &CtrlView::StaticClass, &MakePlot, nullptr, nullptr, sizeof(CtrlPlot)});
}

// The x values, series, ranges and marker are not passed to the file, so they have to be set by
// code after loading.
bool CtrlPlot::SerializeAsXML(VFoundation::VXMLFile& file) { return Ctrl::SerializeAsXML(file); }

bool CtrlPlot::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  // The listener gets the press, yet the result is false like that of the other mouse handlers.
  SendEventAt(kEventLeftButtonDown, static_cast<std::int32_t>(modifiers), point);
  return false;
}

bool CtrlPlot::OnLeftButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlPlot::OnRightButtonDown(const SPoint&, std::uint32_t) { return false; }
bool CtrlPlot::OnRightButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlPlot::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }
bool CtrlPlot::OnMouseWheel(const SPoint&, float, std::uint32_t) { return false; }

std::int32_t CtrlPlot::OnEvent(CtrlEvent*) { return 0; }

void CtrlPlot::SetXValues(VFoundation::VFloatVector* values) {
  if (values == m_x) return;
  if (values) values->Retain();
  if (m_x) m_x->Release();
  m_x = values;
}

void CtrlPlot::AddSeries(VFoundation::VFloatVector* values, const VColour& colour) {
  if (!values) return;
  if (!m_series) m_series = VFoundation::VObjectArray::Create();
  if (!m_colours) m_colours = VFoundation::VObjectArray::Create();
  auto* copy = new VColour(colour);
  // m_series and m_colours are parallel arrays joined by index, so a series whose colour can't be
  // added is taken out again. Without that, each later series would be drawn in the wrong colour.
  if (m_series->AddObject(values) && !m_colours->AddObject(copy)) m_series->RemoveObject(values);
  copy->Release();
}

void CtrlPlot::RemoveAllSeries() {
  if (m_series) m_series->RemoveAllObjects();
  if (m_colours) m_colours->RemoveAllObjects();
}

std::int32_t CtrlPlot::GetSeriesCount() const { return m_series ? m_series->Count() : 0; }

// A minimum above the maximum mirrors the axis. The setters don't call Invalidate, so a change
// shows at the next redraw.
void CtrlPlot::SetXRange(double minimum, double maximum) {
  m_xMinimum = minimum;
  m_xMaximum = maximum;
}

void CtrlPlot::SetYRange(double minimum, double maximum) {
  m_yMinimum = minimum;
  m_yMaximum = maximum;
}

void CtrlPlot::SetMarker(bool shown, double x) {
  m_markerShown = shown;
  m_markerX = x;
}

void CtrlPlot::DrawContent(IGraphicsContext& context) {
  const std::int32_t w = m_size.width;
  const std::int32_t h = m_size.height;
  context.FillRect(0, 0, w, h, kWhite);
  const float xr = static_cast<float>(m_xMaximum - m_xMinimum);
  const float yr = static_cast<float>(m_yMaximum - m_yMinimum);
  // An empty range has no scale to draw with.
  if (m_x && GetSeriesCount() > 0 && xr != 0.0f && yr != 0.0f) {
    const auto xMinimum = static_cast<float>(m_xMinimum);
    const auto yMinimum = static_cast<float>(m_yMinimum);
    // Maps an x value to a pixel: with a range of 0 to 10 and a width of 200, the value 5 lands at
    // 100.
    auto X = [&](std::uint32_t j) { return PlotCoordinate((m_x->GetValue(j) - xMinimum) * w / xr); };
    for (std::int32_t i = 0; i < m_series->Count(); ++i) {
      auto* series = dynamic_cast<VFoundation::VFloatVector*>(m_series->ObjectAtIndex(i));
      if (!series) continue;
      auto* colour = dynamic_cast<VColour*>(m_colours->ObjectAtIndex(i));
      const VColour& c = colour ? *colour : kBlack;
      context.SetPen(c);
      auto Y = [&](std::uint32_t j) {
        // Turned over, as pixels count downwards: with a range of 0 to 10 and a height of 100, the
        // value 2 gives 100 - 20 = 80. The second clamp is needed because h minus -32768 would
        // leave the range again.
        return std::clamp(h - PlotCoordinate((series->GetValue(j) - yMinimum) * h / yr), -32768, 32767);
      };
      // The first line runs from point 0 to itself, which spares the loop a special case. The
      // number of points comes from the x values, not from the series.
      std::int32_t px = X(0);
      std::int32_t py = Y(0);
      for (std::uint32_t j = 0; j < m_x->Count(); ++j) {
        const std::int32_t x = X(j);
        const std::int32_t y = Y(j);
        context.DrawLine(px, py, x, y, c);
        px = x;
        py = y;
      }
    }
    if (m_markerShown) {
      // Uses the same scale as the x values, so the marker stands exactly at its value; one
      // outside the range falls off the plot.
      const std::int32_t m = PlotCoordinate(static_cast<float>((m_markerX - m_xMinimum) * w / xr));
      context.DrawLine(m, 0, m, h, kBlue);
    }
  }
  context.FrameRect(0, 0, w, h, kBlack);
  Draw(context, 0, kDepthHighest);
}

}  // namespace VCtrl
