/*
 * Checks that released strings and object arrays go back to a pool and come out again as the same
 * object, emptied and with a count of one. The identity checks compare pointers, so nothing else
 * may take from that pool between the release and the next creation. The last test lets eight
 * threads share the pools and looks for objects that arrive in a used state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "VObjectArray.h"
#include "VString.h"

using namespace VFoundation;

namespace {

TEST(PoolTest, ReleasedStringComesBackEmptyWithCountOne) {
  VString* text = VString::CreateWithString("hello");
  ASSERT_NE(text, nullptr);
  VClass* record = VString::StaticClass();
  std::int32_t live = record->GetLiveCount();

  EXPECT_EQ(text->Release(), 1);  // held by the pool
  EXPECT_EQ(record->GetLiveCount(), live);

  VString* again = VString::Create();
  EXPECT_EQ(again, text);
  EXPECT_EQ(again->RetainCount(), 1);
  EXPECT_TRUE(again->IsEmpty());
  EXPECT_STREQ(again->CString(), "");
  again->Release();
}

TEST(PoolTest, StringWithCountTwoIsNotPooled) {
  VString* text = VString::CreateWithString("x");
  text->Retain();
  // A result of 1 has two meanings: here one reference is left with the caller, while in the test
  // above the pool holds the object.
  EXPECT_EQ(text->Release(), 1);
  // Still ours: the pool did not take it.
  VString* other = VString::Create();
  EXPECT_NE(other, text);
  EXPECT_STREQ(text->CString(), "x");
  other->Release();
  text->Release();
}

TEST(PoolTest, FactoryOfTheRecordIsThePooledFactory) {
  VString* text = VString::Create();
  text->Release();
  // Creating through the class record must draw from the same pool as Create, or pooled and
  // unpooled strings would mix.
  VObject* made = VString::StaticClass()->CreateInstance();
  EXPECT_EQ(made, text);
  made->Release();
}

TEST(PoolTest, ReleasedArrayIsEmptiedAndReused) {
  VObjectArray* array = VObjectArray::Create();
  VString* item = VString::CreateWithString("item");
  array->AddObject(item);
  EXPECT_EQ(item->RetainCount(), 2);

  EXPECT_EQ(array->Release(), 1);
  EXPECT_EQ(item->RetainCount(), 1);  // the pooled array let go of it

  VObjectArray* again = VObjectArray::Create();
  EXPECT_EQ(again, array);
  EXPECT_EQ(again->RetainCount(), 1);
  EXPECT_EQ(again->Count(), 0);
  again->Release();
  item->Release();
}

TEST(PoolTest, ManyThreadsChurnThePools) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 3000;
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&failed, t] {
      for (int i = 0; i < kRounds; ++i) {
        VString* text = VString::CreateWithString("churn");
        VObjectArray* array = VObjectArray::Create();
        if (!text || !array || array->Count() != 0 || !text->IsEqualToCString("churn")) failed = true;
        text->AppendInt(t);
        array->AddObject(text);
        // The count goes from 2 to 1 and the array keeps the string. Releasing the array empties
        // it, and that gives up the last reference.
        text->Release();
        array->Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(failed);
}

}  // namespace
