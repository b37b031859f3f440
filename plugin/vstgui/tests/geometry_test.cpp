/*
 * Checks the toolkit's small value types, which need no window, and its reference counter.
 * Rectangles, points and colours are built, changed and compared directly, and the tests share no
 * objects that change. The counter is tested through a small subclass that records its own
 * destruction, so the test sees at which forget the last reference goes.
 */
#include <gtest/gtest.h>

#include "vstgui/CColor.h"
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"
#include "vstgui/CReferenceCounter.h"

using namespace VSTGUI;

TEST(Geometry, RectConstructionNormalisationAndBound) {
  CRect kept(10, 20, 5, 2);
  EXPECT_EQ(kept, CRect(10, 20, 5, 2));
  CRect normal;
  // The constructor keeps the sides as given, while the call operator sorts them: 10, 20, 5, 2
  // becomes 5, 2, 10, 20.
  normal(10, 20, 5, 2);
  EXPECT_EQ(normal, CRect(5, 2, 10, 20));
  EXPECT_EQ(normal.width(), 5);
  EXPECT_EQ(normal.height(), 18);

  CRect a(0, 0, 10, 10);
  a.bound(CRect(20, 30, 40, 50));
  EXPECT_GE(a.width(), 0);
  EXPECT_GE(a.height(), 0);
  EXPECT_TRUE(a.isEmpty());
  CRect b(0, 0, 10, 10);
  b.bound(CRect(5, -5, 20, 8));
  EXPECT_EQ(b, CRect(5, 0, 10, 8));
  b.offset(1, 2);
  EXPECT_EQ(b, CRect(6, 2, 11, 10));
}

TEST(Geometry, InsideTestsAndOverlap) {
  CRect r(0, 0, 10, 10);
  // isInside counts the right and bottom edges and pointInside does not: (10, 5) on a rectangle
  // ending at 10 passes only the first.
  struct Case {
    CPoint p;
    bool closed, halfOpen;
  } cases[] = {{{0, 0}, true, true},    {{9, 9}, true, true},    {{10, 5}, true, false}, {{5, 10}, true, false},
               {{10, 10}, true, false}, {{11, 5}, false, false}, {{-1, 5}, false, false}};
  for (const Case& k : cases) {
    EXPECT_EQ(k.p.isInside(r), k.closed) << k.p.h << "," << k.p.v;
    EXPECT_EQ(r.pointInside(k.p), k.halfOpen) << k.p.h << "," << k.p.v;
  }
  EXPECT_TRUE(r.rectOverlap(CRect(10, 0, 20, 10)));  // shares an edge
  EXPECT_FALSE(r.rectOverlap(CRect(11, 0, 20, 10)));
  CPoint p(1, 2);
  p.offset(3, 4);
  EXPECT_EQ(p, CPoint(4, 6));
}

TEST(Geometry, ColoursCompareAlphaButDropItOnThePlatform) {
  CColor opaque{255, 0, 0, 255}, half{255, 0, 0, 128};
  EXPECT_NE(opaque, half);
  EXPECT_EQ(MakeColorRef(opaque), MakeColorRef(half));
  EXPECT_EQ(MakeColorRef(kColorTransparent), win::RGB(255, 255, 255));
  EXPECT_EQ(MakeColorRef(kEditorTextColor), win::RGB(10, 13, 63));
  EXPECT_EQ(kEditorTextColor.alpha, 192);
  EXPECT_EQ(kColorGrey, (CColor{127, 127, 127, 255}));
}

namespace {

class Counted : public CReferenceCounter {
 public:
  // The counter belongs to the test and must outlive the object, whose destructor writes to it.
  explicit Counted(int& destroyed) : destroyed_(destroyed) {}
  ~Counted() override { ++destroyed_; }

 private:
  int& destroyed_;
};

}  // namespace

TEST(Geometry, ReferenceCounting) {
  int destroyed = 0;
  auto* object = new Counted(destroyed);
  EXPECT_EQ(object->getNbReference(), 1);
  object->remember();
  object->forget();
  EXPECT_EQ(destroyed, 0);
  object->forget();
  EXPECT_EQ(destroyed, 1);
}
