// Sets, names and pointer maps of the older plug-in model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CSet.h"
#include "CVoidPtrMap.h"
#include "PlugInNames.h"
#include "support/ModelErrorCode.h"

namespace {

// No test reads these ints; their addresses serve as distinct pointer values.
int a, b, c, d;

// Collects the elements by walking the iterator, so a comparison checks the order of the links as
// well as the membership.
std::vector<int*> Elements(const CSet<int*>& set) {
  std::vector<int*> elements;
  CSetIterator<int*> it;
  for (it.Begin(set); it.IsValid(); it.Next()) elements.push_back(it.Current());
  return elements;
}

}  // namespace

TEST(Set, KeepsInsertionOrderAndEachElementOnce) {
  CSet<int*> set;
  set.Add(&b);
  set.Add(&a);
  set.Add(&b);
  set.Add(&c);
  EXPECT_EQ(set.GetCount(), 3);
  EXPECT_EQ(Elements(set), (std::vector<int*>{&b, &a, &c}));
  EXPECT_TRUE(set.Contains(&a));
  EXPECT_FALSE(set.Contains(&d));
  // Positions count from 1. With three elements, 1 to 3 answer an element, while 0, 4 and -1
  // answer null.
  EXPECT_EQ(set.ElementAt(1), &b);
  EXPECT_EQ(set.ElementAt(3), &c);
  EXPECT_EQ(set.ElementAt(0), nullptr);
  EXPECT_EQ(set.ElementAt(4), nullptr);
  EXPECT_EQ(set.ElementAt(-1), nullptr);
}

TEST(Set, RemovalRelinksHeadMiddleAndTail) {
  CSet<int*> set;
  for (int* p : {&a, &b, &c, &d}) set.Add(p);
  set.Remove(&b);
  EXPECT_EQ(Elements(set), (std::vector<int*>{&a, &c, &d}));
  set.Remove(&a);
  set.Remove(&d);
  // The second removal of &d asks for an element that is already gone and must leave the rest
  // linked as it was.
  set.Remove(&d);
  EXPECT_EQ(Elements(set), (std::vector<int*>{&c}));
  set.Remove(&c);
  EXPECT_EQ(set.GetCount(), 0);
  EXPECT_EQ(set.ElementAt(1), nullptr);
  EXPECT_TRUE(Elements(set).empty());
  // Head and tail were cleared: the set fills again from the start.
  set.Add(&d);
  set.Add(&a);
  EXPECT_EQ(Elements(set), (std::vector<int*>{&d, &a}));
  set.Clear();
  EXPECT_EQ(set.GetCount(), 0);
  EXPECT_FALSE(set.Contains(&d));
}

TEST(Set, AddAllSkipsPresentElementsAndAssignFromCopiesInOrder) {
  CSet<int*> first;
  CSet<int*> second;
  first.Add(&a);
  first.Add(&b);
  second.Add(&c);
  second.Add(&a);
  second.Add(&d);
  // The second set holds c, a, d. The a is already present and is skipped, so c and d go behind a
  // and b.
  first.AddAll(second);
  EXPECT_EQ(Elements(first), (std::vector<int*>{&a, &b, &c, &d}));
  second.AssignFrom(first);
  EXPECT_EQ(Elements(second), (std::vector<int*>{&a, &b, &c, &d}));
  EXPECT_EQ(second.GetCount(), 4);
  // Self-assignment has to keep the four elements; clearing the target before copying would empty
  // the source as well.
  second.AssignFrom(second);
  EXPECT_EQ(second.GetCount(), 4);
}

TEST(Set, IteratorResetsAndEndsWithNull) {
  CSet<int*> set;
  set.Add(&a);
  CSetIterator<int*> it;
  EXPECT_FALSE(it.IsValid());
  it.Begin(set);
  EXPECT_EQ(it.Current(), &a);
  it.Next();
  EXPECT_FALSE(it.IsValid());
  EXPECT_EQ(it.Current(), nullptr);
  // Stepping on from the end is allowed and leaves the iterator invalid.
  it.Next();
  EXPECT_FALSE(it.IsValid());
  it.Begin(set);
  it.Reset();
  EXPECT_FALSE(it.IsValid());
}

TEST(Set, MaximumOfLiveSetsStaysAtItsPeak) {
  // The counters cover more than this test's sets, so both are read first and the expectations are
  // relative to them.
  const std::int32_t live = GetLiveSetCount();
  const std::int32_t before = GetSetStatistics().maximum;
  {
    CSet<int*> s1, s2, s3;
    EXPECT_EQ(GetLiveSetCount(), live + 3);
  }
  EXPECT_EQ(GetLiveSetCount(), live);
  // The peak rises only if three more sets exceed it: with live 0, an earlier peak of 1 becomes 3
  // and one of 5 stays 5.
  EXPECT_EQ(GetSetStatistics().maximum, std::max(before, live + 3));
  EXPECT_STREQ(GetSetStatistics().label, "Maximum # of CSet<T>");
}

TEST(PlugInNames, TheFirstNameShorterThanTheTargetCapacityFits) {
  CNameSet names;
  AddName(names, "Seventeen letters");
  AddName(names, "Short");
  struct Case {
    std::int32_t capacity;
    const char* expected;
  };
  // A name fits only if its length is below the capacity: the 17 characters of the first need 18.
  // When none fits, the last name is cut to the capacity, so 5 still gives "Short" and 3 gives
  // "Sho".
  for (const Case& test : {Case{8, "Short"}, Case{31, "Seventeen letters"}, Case{17, "Short"},
                           Case{18, "Seventeen letters"}, Case{5, "Short"}, Case{3, "Sho"}, Case{0, ""}}) {
    char text[64];
    SPlugInName target(text, test.capacity);
    GetFittingName(names, target);
    EXPECT_STREQ(target.text, test.expected) << "capacity " << test.capacity;
  }
  ClearNames(names);
  EXPECT_EQ(names.GetCount(), 0);
  SPlugInName target;
  // The old text shows that an empty set of names overwrites the target instead of leaving it
  // alone.
  target.SetText("stale");
  GetFittingName(names, target);
  EXPECT_STREQ(target.text, "");
}

TEST(PlugInNames, ANameHoldsAtMost63Characters) {
  CNameSet names;
  const std::string longText(100, 'x');
  AddName(names, longText.c_str());
  SPlugInName target;
  GetFittingName(names, target);
  EXPECT_EQ(std::string(target.text), std::string(63, 'x'));
  EXPECT_EQ(names.ElementAt(1)->capacity, 63);
  ClearNames(names);
}

TEST(VoidPtrMap, FindsReplacesAndRemoves) {
  CVoidPtrMap map;
  EXPECT_EQ(map.Find(7), nullptr);
  map.Insert(7, &a);
  map.Insert(-3, &b);
  EXPECT_EQ(map.Find(7), &a);
  map.Insert(7, &c);
  EXPECT_EQ(map.Find(7), &c);
  map.Remove(7);
  map.Remove(99);
  EXPECT_EQ(map.Find(7), nullptr);
  EXPECT_EQ(map.Find(-3), &b);
}

TEST(VoidPtrMap, ANullPointerThrowsAndStoresNothing) {
  CVoidPtrMap map;
  map.Insert(1, &a);
  // The null is refused before anything is stored: key 1 keeps its old pointer and key 2 stays
  // absent.
  EXPECT_EQ(ModelCodeOf([&] { map.Insert(1, nullptr); }), -1);
  EXPECT_EQ(map.Find(1), &a);
  EXPECT_EQ(ModelCodeOf([&] { map.Insert(2, nullptr); }), -1);
  EXPECT_EQ(map.Find(2), nullptr);
}

TEST(VoidPtrMap, DumpListsEntriesInKeyOrder) {
  CVoidPtrMap map;
  // The larger key goes in first, yet -1 is listed first, so keys are ordered as signed numbers.
  // Their hexadecimal form is the 32-bit pattern, which makes -1 read 0xffffffff.
  map.Insert(16, reinterpret_cast<void*>(0x2A));
  map.Insert(-1, reinterpret_cast<void*>(0x10));
  testing::internal::CaptureStdout();
  map.Dump();
  std::string out = testing::internal::GetCapturedStdout();
  char header[64];
  // The header holds the map's own address, so the expected line can only be built at run time.
  std::snprintf(header, sizeof header, "Dumping CVoidPtrMap  0x%08lX\n", reinterpret_cast<unsigned long>(&map));
  EXPECT_EQ(out, std::string(header) +
                     " item:  key: -1 (0xffffffff)  value: 16 (0x10)\n"
                     " item:  key: 16 (0x10)  value: 42 (0x2a)\n");
}
