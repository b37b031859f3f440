// Float vectors, the record-only containers and the notification objects.
#include <gtest/gtest.h>

#include <string>

#include "FoundationLibrary.h"
#include "INotification.h"
#include "VClass.h"
#include "VFloatVector.h"
#include "VFloatVectorMapXY.h"
#include "VHashTable.h"
#include "VNotification.h"
#include "VNotificationCenter.h"
#include "VObjectQueue.h"
#include "VObjectStack.h"
#include "VString.h"

using namespace VFoundation;

namespace {

std::string Values(const VFloatVector& vector) {
  std::string text;
  // Runs one past the last value on purpose. That index reads as 0, so a vector of 1 2 3 gives "1
  // 2 3 0" and an empty one gives "0".
  for (std::uint32_t i = 0; i <= vector.Count(); ++i) {
    if (!text.empty()) text += ' ';
    text += std::to_string(static_cast<int>(vector.GetValue(i)));
  }
  return text;
}

TEST(FloatVectorTest, CountChangesKeepOrClearValues) {
  // Applied in order to a vector of 1 2 3.
  struct Step {
    std::uint32_t count;
    bool result;
    const char* values;  // every value up to and including the count, which reads 0
  } steps[] = {
      {5, true, "1 2 3 0 0 0"},                   // grown: old values kept, new ones 0
      {2, true, "1 2 0"},                         // shrunk: only the count changes
      {3, true, "1 2 0 0"},                       // grown again: the value at 2 is cleared
      {0, true, "0"},                             //
      {VFloatVector::kMaxCount + 1, false, "0"},  // more bytes than a buffer length counts
      {1, true, "0 0"},                           // usable again, cleared from the old count
  };
  VFloatVector vector(3);
  ASSERT_EQ(Values(vector), "0 0 0 0");
  // Values are written straight into the buffer, which is possible because the vector already has
  // a count of 3.
  for (std::uint32_t i = 0; i < 3; ++i) vector.Values()[i] = static_cast<float>(i + 1);
  // Each step works on what the one before left. Shrinking to 2 leaves the old values in place, so
  // growing to 3 must write the 0 itself. The refused count leaves the vector empty but usable, as
  // the last step shows.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.count);
    EXPECT_EQ(vector.SetCount(step.count), step.result);
    EXPECT_EQ(Values(vector), step.values);
  }
}

TEST(FloatVectorTest, StartsEmpty) {
  VFloatVector vector;
  EXPECT_EQ(vector.Count(), 0u);
  // An empty vector has no buffer, yet reading a value from it is allowed and gives 0.
  EXPECT_EQ(vector.Values(), nullptr);
  EXPECT_EQ(vector.GetValue(0), 0.0f);
  VFloatVectorMapXY map;
  EXPECT_EQ(map.X().Count(), 0u);
  EXPECT_EQ(map.Y().Count(), 0u);
}

TEST(RecordOnlyContainersTest, AreMadeByNameAndCopyAsFreshInstances) {
  // The classes are looked up by name below, so start-up must have made their records first.
  InitializeLibrary();
  for (const char* name : {"VObjectStack", "VObjectQueue", "VFloatVector", "VFloatVectorMapXY", "VHashTable",
                           "VNotification", "VNotificationCenter"}) {
    SCOPED_TRACE(name);
    VClass* record = VClass::FindClass(name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetParent(), VObject::StaticClass());
    VObject* made = record->CreateInstance();
    ASSERT_NE(made, nullptr);
    // The object must carry the same record that the name led to, or the description and the copy
    // would follow another class.
    EXPECT_EQ(made->GetClass(), record);
    EXPECT_STREQ(made->Description().CString(), ("[" + std::string(name) + "]").c_str());
    VObject* copy = made->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, made);
    EXPECT_EQ(copy->GetClass(), record);
    copy->Release();
    made->Release();
  }
  // These classes have a record but no factory, so they can be found by name while creating one
  // that way gives null.
  for (const char* name : {"VNotificationTuple", "VJob", "VJobServer", "VObjectRingBuffer"}) {
    VClass* record = VClass::FindClass(name);
    ASSERT_NE(record, nullptr) << name;
    EXPECT_EQ(record->GetParent(), VObject::StaticClass()) << name;
    EXPECT_EQ(record->CreateInstance(), nullptr) << name;
  }
}

TEST(RecordOnlyContainersTest, StacksAndQueuesReleaseTheirItemsAndTheTableStartsEmpty) {
  VString* item = VString::CreateWithString("held");
  {
    VObjectStack stack;
    VObjectQueue queue;
    stack.Items().AddObject(item);
    queue.Items().AddObject(item);
    // One reference belongs to the test and one each to the stack and the queue. When the block
    // ends, both containers give theirs up and the count returns to 1.
    EXPECT_EQ(item->RetainCount(), 3);
    EXPECT_EQ(stack.Items().GetClass(), VClass::FindClass("VObjectArray"));
  }
  EXPECT_EQ(item->RetainCount(), 1);
  item->Release();

  VHashTable table;
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Capacity(), 0);
  EXPECT_EQ(table.GetGrowStep(), 32);
}

TEST(NotificationTest, StoresItsNameAndIntegersThroughTheInterface) {
  VObject* made = VNotification::StaticClass()->CreateInstance();
  ASSERT_NE(made, nullptr);
  auto* notification = static_cast<VNotification*>(made);
  // A second view of the same object, without a reference of its own. It must not be used after
  // the release below.
  INotification* facet = notification;
  EXPECT_STREQ(facet->GetName()->CString(), "");
  EXPECT_EQ(facet->GetFirstInt(), 0);
  EXPECT_EQ(facet->GetSecondInt(), 0);
  EXPECT_EQ(notification->GetRegistration(), nullptr);

  VString name("changed");
  facet->SetName(name);
  // Changing the caller's string afterwards shows that the notification does not follow it but
  // keeps the text it was given.
  name.SetString("other");
  facet->SetFirstInt(-5);
  facet->SetSecondInt(7);
  EXPECT_STREQ(facet->GetName()->CString(), "changed");
  EXPECT_EQ(facet->GetFirstInt(), -5);
  EXPECT_EQ(facet->GetSecondInt(), 7);

  // Read while the notification is alive. A drop by one shows that the release destroys it,
  // whereas a pooled string would leave the live count as it was.
  std::int32_t live = VNotification::StaticClass()->GetLiveCount();
  made->Release();
  EXPECT_EQ(VNotification::StaticClass()->GetLiveCount(), live - 1);

  VNotificationCenter center;
  EXPECT_EQ(center.Registrations().Count(), 0);
}

}  // namespace
