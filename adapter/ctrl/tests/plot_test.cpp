/*
 * Draws a plot off screen and checks that data points, the marker line and the frame land on the
 * expected pixels, then checks default ranges, ownership and mouse reports. X values and series go
 * in as vectors, the ranges scale them, and DrawContent turns them into pixels. The plot keeps its
 * own references to the vectors, so a test may release its own once they are handed over.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlPlot.h"
#include "FoundationLibrary.h"
#include "VFloatVector.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/surface.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kRed, ctrltest::kBlue, ctrltest::kYellow, ctrltest::kGreenPaper;
using VFoundation::VFloatVector;

namespace {

class PlotTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
};

// The vector is created with room for all values before they are written through Values(). Its
// first reference belongs to the caller, who has to release it.
VFloatVector* Vector(std::initializer_list<float> values) {
  auto* vector = new VFloatVector(static_cast<std::uint32_t>(values.size()));
  std::uint32_t i = 0;
  for (float value : values) vector->Values()[i++] = value;
  return vector;
}

// y may hold fewer values than there are x values; the plot then carries on at 0 for the rest.
struct Series {
  std::vector<float> y;
  VColour colour;
};

struct Case {
  const char* name;
  std::vector<float> x;  // empty: no x values
  std::vector<Series> series;
  double xMin, xMax, yMin, yMax;
  bool marker;
  double markerX;
  std::vector<std::pair<SPoint, VColour>> pixels;
};

// On the 100 x 50 plot y is turned over, with yMax at the top: (5, 0.5) in 0..10 by 0..1 gives x 5
// / 10 * 100 = 50 and y (1 - 0.5) * 50 = 25. An empty range leaves nothing to divide by, so no
// series is expected there. With huge values only the frame's corner is checked.
TEST_F(PlotTest, SeriesAndTheMarkerAreScaledIntoThePlot) {
  // A 100 x 50 plot on a larger sheet of paper (nothing clips the plot here).
  const std::vector<Case> cases = {
      {"no x values: white and a frame",
       {},
       {{{0.5f}, kRed}},
       0,
       10,
       0,
       1,
       true,
       5,
       {{{0, 0}, kBlack}, {{99, 49}, kBlack}, {{50, 25}, kWhite}, {{50, 10}, kWhite}}},
      {"the point (5, 0.5) lies at (50, 25)",
       {0, 5, 10},
       {{{0, 0.5f, 1}, kRed}},
       0,
       10,
       0,
       1,
       false,
       0,
       {{{50, 25}, kRed}, {{24, 38}, kRed}, {{76, 12}, kRed}, {{25, 20}, kWhite}}},
      {"a short series goes on at y 0",
       {0, 5, 10},
       {{{1}, kRed}},
       0,
       10,
       -1,
       1,
       false,
       0,
       {{{24, 12}, kRed}, {{75, 25}, kRed}, {{75, 20}, kWhite}}},
      {"each series in its colour",
       {0, 10},
       {{{0.2f, 0.2f}, kRed}, {{0.8f, 0.8f}, kYellow}},
       0,
       10,
       0,
       1,
       false,
       0,
       {{{50, 40}, kRed}, {{50, 10}, kYellow}}},
      {"the marker at 2.5 of 0..10",
       {0, 10},
       {{{0, 0}, kRed}},
       0,
       10,
       0,
       1,
       true,
       2.5,
       {{{25, 10}, kBlue}, {{24, 10}, kWhite}, {{26, 10}, kWhite}}},
      {"no marker without a series", {0, 10}, {}, 0, 10, 0, 1, true, 2.5, {{{25, 10}, kWhite}}},
      {"an empty x range draws no series",
       {0, 5},
       {{{0.5f, 0.5f}, kRed}},
       3,
       3,
       0,
       1,
       true,
       3,
       {{{2, 25}, kWhite}, {{50, 25}, kWhite}, {{0, 0}, kBlack}}},
      {"an empty y range draws no series", {0, 5}, {{{0.5f, 0.5f}, kRed}}, 0, 10, 2, 2, false, 0, {{{20, 25}, kWhite}}},
      {"values far off the plot",
       {-1e30f, 0, 1e30f},
       {{{1e30f, 0.5f, -1e30f}, kRed}},
       0,
       10,
       0,
       1,
       true,
       1e300,
       {{{0, 0}, kBlack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlPlot plot;
    plot.SetFrame(0, 0, 100, 50);
    // An empty list leaves SetXValues uncalled, so the plot has no x vector at all.
    if (!c.x.empty()) {
      VFloatVector* x = Vector({});
      x->SetCount(static_cast<std::uint32_t>(c.x.size()));
      for (std::size_t i = 0; i < c.x.size(); ++i) x->Values()[i] = c.x[i];
      plot.SetXValues(x);
      x->Release();
    }
    for (const Series& s : c.series) {
      VFloatVector* y = Vector({});
      y->SetCount(static_cast<std::uint32_t>(s.y.size()));
      for (std::size_t i = 0; i < s.y.size(); ++i) y->Values()[i] = s.y[i];
      plot.AddSeries(y, s.colour);
      y->Release();
    }
    plot.SetXRange(c.xMin, c.xMax);
    plot.SetYRange(c.yMin, c.yMax);
    plot.SetMarker(c.marker, c.markerX);
    ctrltest::Surface surface(120, 70, kGreenPaper);
    plot.DrawContent(surface.context);
    for (const auto& [point, colour] : c.pixels)
      EXPECT_TRUE(surface.Is(point.x, point.y, colour)) << point.x << "," << point.y;
  }
}

// The counts follow ownership: 1 from creation and 1 held by the plot make 2. RemoveAllSeries
// gives back the y vector, and setting a null x vector gives back the old one, which leaves the
// test's own references to release.
TEST_F(PlotTest, ANewPlotHasUnitRangesAndTheSeriesCanBeReplaced) {
  CtrlPlot plot;
  plot.SetFrame(0, 0, 100, 50);
  VFloatVector* x = Vector({0.0f, 0.5f, 1.0f});
  VFloatVector* y = Vector({0.0f, 0.5f, 1.0f});
  plot.SetXValues(x);
  plot.AddSeries(y, kRed);
  EXPECT_EQ(x->RetainCount(), 2);
  EXPECT_EQ(y->RetainCount(), 2);
  {
    ctrltest::Surface surface(100, 50, kGreenPaper);
    plot.DrawContent(surface.context);
    EXPECT_TRUE(surface.Is(50, 25, kRed)) << "0..1 on both axes";
  }
  plot.RemoveAllSeries();
  EXPECT_EQ(plot.GetSeriesCount(), 0);
  EXPECT_EQ(y->RetainCount(), 1);
  plot.SetXValues(nullptr);
  EXPECT_EQ(x->RetainCount(), 1);
  x->Release();
  y->Release();
}

// The press reaches the listener, yet the handler returns false, so it stays open to others.
TEST_F(PlotTest, ALeftPressIsReportedAndLeftToOthers) {
  ctrltest::Listener listener;
  CtrlPlot plot;
  plot.Create(3, {{0, 0}, {100, 50}}, nullptr, &listener);
  EXPECT_FALSE(plot.OnLeftButtonDown({10, 20}, kModShift));
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].type, kEventLeftButtonDown);
  EXPECT_EQ(listener.events[0].value, static_cast<std::int32_t>(kModShift));
  EXPECT_EQ(listener.events[0].x, 10);
  EXPECT_EQ(listener.events[0].y, 20);
  // All five handlers run while the list is being built; the event count still at 1 after the loop
  // shows that none of them reports anything.
  for (bool taken : {plot.OnLeftButtonUp({1, 1}, 0), plot.OnRightButtonDown({1, 1}, 0), plot.OnRightButtonUp({1, 1}, 0),
                     plot.OnDoubleClick({1, 1}, 0), plot.OnMouseWheel({1, 1}, 1.0f, 0)})
    EXPECT_FALSE(taken);
  EXPECT_EQ(listener.events.size(), 1u);
}

}  // namespace
