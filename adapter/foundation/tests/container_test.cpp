/*
 * Checks the object containers: storage growth, index limits, search, sorting, bulk operations,
 * copying, equality and locking, for VObjectContainer, VObjectArray and the typed template. The
 * fixture holds one reference to each of four strings, and many tests judge ownership by the
 * retain count, where 1 means no container holds the string any more. Names turns the contents
 * into a short string, so order and null slots can be compared at once. The last test runs two
 * threads over the same pair of arrays.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "VCriticalSectionLock.h"
#include "VData.h"
#include "VObjectArray.h"
#include "VObjectArrayTmpl.h"
#include "VObjectContainer.h"
#include "VString.h"

using namespace VFoundation;

namespace {

// A few distinct objects, each held once by the fixture.
class ContainerTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C", "D"}) items.push_back(VString::CreateWithString(name));
  }
  void TearDown() override {
    // Runs after the test body, whose local containers have by then given up their references, so
    // this drops the last one.
    for (VString* item : items) item->Release();
  }
  VString* A() { return items[0]; }
  VString* B() { return items[1]; }
  VString* C() { return items[2]; }

  // Null slots print as "-". The cast requires that the other items are VString objects, so do not
  // call this on a container with mixed classes.
  static std::string Names(VObjectContainer& container) {
    std::string names;
    for (std::int32_t i = 0; i < container.Count(); ++i) {
      VObject* item = container.ObjectAtIndex(i);
      names += item ? static_cast<VString*>(item)->CString() : "-";
    }
    return names;
  }

  std::vector<VString*> items;
};

TEST_F(ContainerTest, GrowsAdditivelyAndResetsToOneStep) {
  VObjectContainer container;
  EXPECT_EQ(container.Capacity(), 0);
  // Storage is allocated in steps of 32, so 32 items fill the first step exactly and the next one
  // moves capacity to 64.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(container.AddObject(A()));
  EXPECT_EQ(container.Capacity(), 32);
  ASSERT_TRUE(container.AddObject(B()));
  EXPECT_EQ(container.Capacity(), 64);
  EXPECT_EQ(container.Count(), 33);
  // 32 references from the loop plus the fixture's own.
  EXPECT_EQ(A()->RetainCount(), 33);
  // Nulls take up slots as well: 32 more make 65 items, which need a third step. Doubling would
  // have given 128 instead of 96.
  for (int i = 33; i < 65; ++i) container.AddObject(nullptr);
  EXPECT_EQ(container.Capacity(), 96);

  // Reset releases the items but leaves one step allocated; only RemoveAllAndFreeStorage brings
  // capacity back to 0.
  container.Reset();
  EXPECT_EQ(container.Count(), 0);
  EXPECT_EQ(container.Capacity(), 32);
  EXPECT_EQ(A()->RetainCount(), 1);

  container.RemoveAllAndFreeStorage();
  EXPECT_EQ(container.Capacity(), 0);
}

TEST_F(ContainerTest, GrowStepBelowOneStillGrows) {
  // Adding a step of 0 or -3 as it stands would never make room. The getter still returns the
  // value that was set, while 40 items end at 64, as two steps of 32 would.
  for (std::int32_t step : {0, -3}) {
    VObjectContainer container;
    container.SetGrowStep(step);
    EXPECT_EQ(container.GetGrowStep(), step);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(container.AddObject(A()));
    EXPECT_EQ(container.Count(), 40);
    EXPECT_EQ(container.Capacity(), 64);
  }
}

TEST_F(ContainerTest, InsertReplaceAndRemoveCheckTheirIndexes) {
  VObjectContainer container;
  container.AddObject(A());
  container.AddObject(B());

  // An index equal to the count is valid and appends. With three items, 4 is already one too far.
  EXPECT_TRUE(container.InsertObjectAtIndex(C(), 2));
  EXPECT_EQ(Names(container), "ABC");
  EXPECT_FALSE(container.InsertObjectAtIndex(C(), 4));
  EXPECT_FALSE(container.InsertObjectAtIndex(C(), -1));
  EXPECT_TRUE(container.InsertObjectAtIndex(C(), 0));
  EXPECT_EQ(Names(container), "CABC");

  EXPECT_TRUE(container.ReplaceObjectAtIndex(A(), 4));  // count: appends
  EXPECT_EQ(Names(container), "CABCA");
  EXPECT_FALSE(container.ReplaceObjectAtIndex(A(), 6));
  EXPECT_FALSE(container.ReplaceObjectAtIndex(A(), -1));
  EXPECT_TRUE(container.ReplaceObjectAtIndex(B(), 0));
  EXPECT_EQ(Names(container), "BABCA");

  EXPECT_FALSE(container.RemoveObjectAtIndex(5));
  EXPECT_FALSE(container.RemoveObjectAtIndex(-1));
  EXPECT_EQ(Names(container), "BABCA");
  EXPECT_TRUE(container.RemoveObjectAtIndex(1));
  EXPECT_EQ(Names(container), "BBCA");
  // Only the first match goes: BBCA becomes BCA.
  EXPECT_TRUE(container.RemoveObject(B()));
  EXPECT_EQ(Names(container), "BCA");
  EXPECT_FALSE(container.RemoveObject(items[3]));

  // Reading outside the range returns null, which a caller cannot tell from a stored null without
  // checking the count.
  EXPECT_EQ(container.ObjectAtIndex(-1), nullptr);
  EXPECT_EQ(container.ObjectAtIndex(container.Count()), nullptr);

  container.RemoveAllObjects();
  EXPECT_EQ(container.Count(), 0);
  EXPECT_EQ(container.Capacity(), 32);
  for (VString* item : items) EXPECT_EQ(item->RetainCount(), 1);
}

TEST_F(ContainerTest, ReplacingAnItemByItselfKeepsItAlive) {
  VObjectContainer container;
  VString* only = VString::CreateWithString("only");
  container.AddObject(only);
  only->Release();  // the container holds the last reference
  // The new item must be retained before the old one is released. In the other order the count
  // would fall from 1 to 0 and destroy the string that is about to be stored.
  ASSERT_TRUE(container.ReplaceObjectAtIndex(only, 0));
  EXPECT_EQ(only->RetainCount(), 1);
  EXPECT_STREQ(only->CString(), "only");
}

TEST_F(ContainerTest, SearchingExchangingAndSorting) {
  VObjectContainer container;
  container.AddObject(C());
  container.AddObject(A());
  container.AddObject(B());
  EXPECT_EQ(container.IndexOfObject(B()), 2);
  EXPECT_EQ(container.IndexOfObject(nullptr), -1);
  EXPECT_TRUE(container.ContainsObject(A()));
  EXPECT_FALSE(container.ContainsObject(items[3]));

  EXPECT_TRUE(container.ExchangeObjectsAtIndices(0, 2));
  EXPECT_EQ(Names(container), "BAC");
  EXPECT_TRUE(container.SwapObjects(0, 1));
  EXPECT_EQ(Names(container), "ABC");
  EXPECT_FALSE(container.ExchangeObjectsAtIndices(0, 3));
  EXPECT_FALSE(container.ExchangeObjectsAtIndices(-1, 0));

  // The comparator receives the addresses of two slots, hence the pointer to a pointer. Negating
  // strcmp gives descending order, and a null item would crash it.
  container.Sort([](const void* a, const void* b) {
    auto* left = *static_cast<VString* const*>(a);
    auto* right = *static_cast<VString* const*>(b);
    return -std::strcmp(left->CString(), right->CString());
  });
  EXPECT_EQ(Names(container), "CBA");
}

TEST_F(ContainerTest, BulkAddAndRemove) {
  VObjectContainer first;
  VObjectContainer second;
  first.AddObject(A());
  second.AddObject(B());
  second.AddObject(C());
  EXPECT_TRUE(first.AddObjectsFromContainer(nullptr));
  EXPECT_TRUE(first.AddObjectsFromContainer(&second));
  EXPECT_EQ(Names(first), "ABC");
  // The number of items to add has to be fixed beforehand, or the loop would chase its own growing
  // end.
  EXPECT_TRUE(first.AddObjectsFromContainer(&first));
  EXPECT_EQ(Names(first), "ABCABC");

  EXPECT_TRUE(first.RemoveObjectsInContainer(nullptr));
  // One occurrence goes for each item of the argument: ABCABC loses its first B, then its first C,
  // and leaves AABC.
  EXPECT_TRUE(first.RemoveObjectsInContainer(&second));
  EXPECT_EQ(Names(first), "AABC");
}

TEST_F(ContainerTest, ContainerEqualityIsContainmentButIsEqualIsSymmetric) {
  VObjectContainer abc;
  VObjectContainer b;
  abc.AddObject(A());
  abc.AddObject(B());
  abc.AddObject(C());
  b.AddObject(B());

  // Asks whether the receiver holds all items of the argument, so the answer depends on the side:
  // abc holds B, but b lacks A and C.
  EXPECT_TRUE(abc.IsEqualToContainer(&b));
  EXPECT_FALSE(b.IsEqualToContainer(&abc));
  EXPECT_TRUE(b.IsNotEqualToContainer(&abc));
  EXPECT_TRUE(abc.IsEqualToContainer(&abc));

  // The relation generic lookups use must not depend on the side it is asked from.
  EXPECT_FALSE(abc.IsEqual(&b));
  EXPECT_FALSE(b.IsEqual(&abc));

  // The same items in reverse order are still equal, so position does not count.
  VObjectContainer cba;
  cba.AddObject(C());
  cba.AddObject(B());
  cba.AddObject(A());
  EXPECT_TRUE(abc.IsEqual(&cba));
  EXPECT_TRUE(cba.IsEqual(&abc));

  VObjectArray array;
  array.AddObject(A());
  array.AddObject(B());
  array.AddObject(C());
  EXPECT_FALSE(abc.IsEqual(&array));  // not the very same class
}

TEST_F(ContainerTest, CopiesAreShallowOrDeep) {
  VObjectContainer container;
  container.AddObject(A());
  container.AddObject(nullptr);
  // A value other than the default shows that the copy takes the step over.
  container.SetGrowStep(7);

  VObjectContainer* shallow = container.Copy();
  ASSERT_NE(shallow, nullptr);
  EXPECT_TRUE(shallow->IsMemberOfClass(VObjectContainer::StaticClass()));
  EXPECT_EQ(shallow->ObjectAtIndex(0), A());
  EXPECT_EQ(shallow->ObjectAtIndex(1), nullptr);
  EXPECT_EQ(shallow->GetGrowStep(), 7);
  EXPECT_EQ(shallow->Capacity(), 2);  // one allocation of exactly the items
  // One reference each from the fixture, the container and the shallow copy.
  EXPECT_EQ(A()->RetainCount(), 3);
  shallow->Release();

  VObjectContainer* deep = container.CopyItems();
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->RetainCount(), 1);
  VObject* copy = deep->ObjectAtIndex(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, A());
  // The deep copy holds the only reference to its item; a count of 2 would mean the item outlives
  // it.
  EXPECT_EQ(copy->RetainCount(), 1);
  EXPECT_TRUE(copy->IsEqual(A()));
  EXPECT_EQ(deep->ObjectAtIndex(1), nullptr);
  deep->Release();
  // Back to the fixture and the container, as the deep copy never held the original.
  EXPECT_EQ(A()->RetainCount(), 2);
}

TEST_F(ContainerTest, ArrayCopiesComeFromThePool) {
  VObjectArray* array = VObjectArray::Create();
  array->AddObject(A());
  array->AddObject(B());

  VObjectArray* shallow = array->Copy();
  EXPECT_EQ(shallow->ObjectAtIndex(1), B());
  EXPECT_EQ(shallow->RetainCount(), 1);

  VObjectArray* deep = array->CopyItems();
  EXPECT_TRUE(deep->IsMemberOfClass(VObjectArray::StaticClass()));
  ASSERT_EQ(deep->Count(), 2);
  EXPECT_NE(deep->ObjectAtIndex(0), A());
  EXPECT_EQ(deep->ObjectAtIndex(0)->RetainCount(), 1);
  // Searches by equality: the deep copy holds a different object with the same text as B.
  EXPECT_EQ(deep->IndexOfEqualObject(B()), 1);
  EXPECT_EQ(deep->IndexOfEqualObject(nullptr), -1);
  EXPECT_EQ(deep->IndexOfEqualObject(items[3]), -1);

  // Clearing the array before reading the source would lose the items when both are the same
  // array.
  array->SetObjectsFromArray(array);
  EXPECT_EQ(array->Count(), 2);  // setting from itself keeps the items
  array->SetCopiesFromArray(array);
  EXPECT_EQ(array->Count(), 2);
  EXPECT_EQ(array->ObjectAtIndex(0), A());

  shallow->Release();
  deep->Release();
  array->Release();
}

TEST_F(ContainerTest, ArrayDescriptionListsItems) {
  VObjectArray array;
  array.AddObject(A());
  array.AddObject(nullptr);
  VData data;
  array.AddObject(&data);
  std::string text = array.Description().CString();
  // rfind with position 0 tests for a prefix. The text is compared only up to "0x" because the
  // address after it varies.
  EXPECT_EQ(text.rfind("[VObjectArray] items: 3\n  [VString] \n  [NULL]\n  [VData] Length: 0  Ptr: 0x", 0), 0u) << text;
  // data is declared after array and so is destroyed first; the array must let go of it before the
  // scope ends.
  array.RemoveAllObjects();
}

TEST_F(ContainerTest, LockItemsHoldsTheContainersLock) {
  VObjectArray array;
  array.AddObject(A());
  {
    // LockItems ties the array's lock to this object, so the item pointer may be used only until
    // the block ends.
    VCriticalSectionLock lock;
    VObject** held = array.LockItems(lock);
    EXPECT_EQ(held[0], A());
    EXPECT_EQ(held, array.GetItems());
    // The attempt comes from another thread because a recursive lock would let its holder in
    // again. The join stays inside the block so that the lock is still held during the attempt.
    std::thread other([&array] { EXPECT_FALSE(array.GetLock()->TryLock(0)); });
    other.join();
  }
  std::thread other([&array] {
    EXPECT_TRUE(array.GetLock()->TryLock(0));
    array.GetLock()->Unlock();
  });
  other.join();
}

TEST_F(ContainerTest, TypedArrayForwards) {
  VObjectArrayTmpl<VString> typed;
  VObjectArrayTmpl<VString> source;
  source.AddObject(A());
  source.AddObject(B());
  // The contents go AB, CAB after the insert, CCB after the replacement, and CB once the first C
  // is removed.
  EXPECT_TRUE(typed.AddObjectsFromContainer(&source));
  EXPECT_TRUE(typed.InsertObjectAtIndex(C(), 0));
  EXPECT_TRUE(typed.ReplaceObjectAtIndex(C(), 1));
  EXPECT_EQ(typed.IndexOfEqualObject(B()), 2);
  EXPECT_TRUE(typed.RemoveObject(C()));
  EXPECT_EQ(Names(typed), "CB");
  EXPECT_TRUE(typed.IsMemberOfClass(VObjectArray::StaticClass()));
}

TEST_F(ContainerTest, CrossedBulkOperationsDoNotDeadlock) {
  VObjectArray first;
  VObjectArray second;
  first.AddObject(A());
  second.AddObject(A());
  // The two threads name the arrays in opposite order. If a call locked its receiver and then its
  // argument, each thread could hold one lock and wait for the other for ever, and the joins would
  // not return.
  std::thread forward([&] {
    for (int i = 0; i < 2000; ++i) {
      first.AddObjectsFromContainer(&second);
      first.RemoveObjectsInContainer(&second);
      first.AddObject(A());
    }
  });
  std::thread backward([&] {
    for (int i = 0; i < 2000; ++i) {
      second.IsEqualToContainer(&first);
      second.RemoveObjectsInContainer(&first);
      second.AddObject(A());
    }
  });
  forward.join();
  backward.join();
  // What the arrays hold now depends on timing, so they are emptied first. A count of 1 then shows
  // that no reference was lost or added in the race.
  first.RemoveAllObjects();
  second.RemoveAllObjects();
  EXPECT_EQ(A()->RetainCount(), 1);
}

}  // namespace
