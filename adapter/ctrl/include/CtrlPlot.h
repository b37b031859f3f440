#pragma once
// Line graphs: one shared vector of x values and any number of y series, each drawn as a
// polyline in its own colour, scaled from an x range and a y range into the control, on
// white with a black frame and an optional blue vertical marker. Scaling runs in single
// precision. The x range starts as 0..1 and the y range as 0..1; an empty range draws no
// series. A left press is reported (event 1) and left to others.
#include "CtrlView.h"

namespace VFoundation {
class VColour;
class VFloatVector;
class VObjectArray;
}  // namespace VFoundation

namespace VCtrl {

class CtrlPlot : public CtrlView, public ICtrlListener {
 public:
  explicit CtrlPlot(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlPlot() override;

  static VClass* StaticClass();

  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // Reports event 1 and answers false.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // Nothing.
  std::int32_t OnEvent(CtrlEvent* event) override;

  // The vector is retained; null removes the x values. No redraw.
  void SetXValues(VFoundation::VFloatVector* values);
  VFoundation::VFloatVector* GetXValues() const { return m_x; }
  // Appends a series (retained) drawn in a copy of the colour.
  void AddSeries(VFoundation::VFloatVector* values, const VFoundation::VColour& colour);
  void RemoveAllSeries();
  std::int32_t GetSeriesCount() const;
  void SetXRange(double minimum, double maximum);
  void SetYRange(double minimum, double maximum);
  void SetMarker(bool shown, double x);

 private:
  VFoundation::VFloatVector* m_x = nullptr;
  VFoundation::VObjectArray* m_series = nullptr;
  VFoundation::VObjectArray* m_colours = nullptr;
  double m_yMinimum = 0.0;
  double m_yMaximum = 1.0;
  double m_xMinimum = 0.0;
  double m_xMaximum = 1.0;
  bool m_markerShown = false;
  double m_markerX = 0.0;
};

}  // namespace VCtrl
