/*
 * Pins down the rules that the foundation's objects share: reference counts, class records and
 * their registry, copying through a factory, identity, and arrays that may own their items. A
 * class's StaticClass accessor yields its record, and the registry finds that record by exact name
 * once it exists. The registry and the counters last for the whole process and other tests change
 * them too, so the checks compare against values read beforehand or make sure a record exists
 * first. The last tests add records of their own and delete them again, which runs their
 * finalisers.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "FoundationLibrary.h"
#include "VClass.h"
#include "VData.h"
#include "VException.h"
#include "VLog.h"
#include "VLogFile.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VPtrArray.h"
#include "VString.h"
#include "VXMLFile.h"
#include "VStringTokenizer.h"

using namespace VFoundation;

namespace {

TEST(ObjectModelTest, CountsStartAtOneAndReleaseDestroysAtZero) {
  VClass* record = VData::StaticClass();
  // Other tests in the same process may have made VData objects, so only the difference from these
  // two readings means anything.
  std::int32_t created = record->GetCreatedCount();
  std::int32_t live = record->GetLiveCount();

  auto* data = new VData();
  EXPECT_EQ(data->RetainCount(), 1);
  EXPECT_EQ(record->GetCreatedCount(), created + 1);
  EXPECT_EQ(record->GetLiveCount(), live + 1);

  EXPECT_EQ(data->Retain(), 2);
  EXPECT_EQ(data->Release(), 1);
  // This destroys the object, so from here on only the record may be asked. The live count falls
  // back while the created count keeps its higher value.
  EXPECT_EQ(data->Release(), 0);
  EXPECT_EQ(record->GetLiveCount(), live);
  EXPECT_EQ(record->GetCreatedCount(), created + 1);
}

TEST(ObjectModelTest, RegistryBootstrapHoldsItsOwnRecordsOnce) {
  // Asking for the root's record makes sure the registry has been set up before it is walked.
  VObject::StaticClass();
  int vclass = 0, vobject = 0, vptrarray = 0;
  for (std::int32_t i = 0; i < VClass::RegisteredCount(); ++i) {
    std::string name = VClass::RegisteredAt(i)->GetName();
    // Adds 0 or 1 for each record. A lookup by name would stop at a match and could not show that
    // a record was registered twice.
    vclass += name == "VClass";
    vobject += name == "VObject";
    vptrarray += name == "VPtrArray";
  }
  EXPECT_EQ(vclass, 1);
  EXPECT_EQ(vobject, 1);
  EXPECT_EQ(vptrarray, 1);
  EXPECT_EQ(VClass::StaticClass()->GetParent(), nullptr);
  EXPECT_EQ(VObject::StaticClass()->GetParent(), nullptr);
  EXPECT_EQ(VPtrArray::StaticClass()->GetParent(), VObject::StaticClass());
  // Each record is counted as an instance of "VClass".
  EXPECT_GE(VClass::StaticClass()->GetLiveCount(), VClass::RegisteredCount());
}

TEST(ObjectModelTest, AccessorStoresItsSlotAndVersion) {
  VClass* record = VString::StaticClass();
  EXPECT_EQ(VString::StaticClass(), record);
  // The slot is the accessor's atomic pointer to the record, and the record knows where it is.
  // Both must agree, or the accessor and the registry would speak of different records.
  ASSERT_NE(record->GetOwnerSlot(), nullptr);
  EXPECT_EQ(record->GetOwnerSlot()->load(), record);
  EXPECT_EQ(record->GetVersion(), 1);
  EXPECT_EQ(record->GetInstanceSize(), sizeof(VString));
}

TEST(ObjectModelTest, FindClassMatchesExactNamesOnly) {
  // A lookup by name finds records that already exist, so the accessor has to run first.
  VString::StaticClass();
  EXPECT_EQ(VClass::FindClass("VString"), VString::StaticClass());
  EXPECT_EQ(VClass::FindClass("vstring"), nullptr);
  EXPECT_EQ(VClass::FindClass(nullptr), nullptr);
  EXPECT_EQ(VClass::FindClass("NoSuchClass"), nullptr);
}

TEST(ObjectModelTest, KindAndMembershipFollowTheParents) {
  auto* logger = new VLogFile();
  EXPECT_TRUE(logger->IsKindOfClass(VLog::StaticClass()));
  EXPECT_TRUE(logger->IsKindOfClass(VObject::StaticClass()));
  EXPECT_TRUE(logger->IsKindOfClass(VLogFile::StaticClass()));
  EXPECT_FALSE(logger->IsKindOfClass(VString::StaticClass()));
  // Membership means the exact class, while kind also accepts the parents, so VLog passes the kind
  // test and fails this one.
  EXPECT_TRUE(logger->IsMemberOfClass(VLogFile::StaticClass()));
  EXPECT_FALSE(logger->IsMemberOfClass(VLog::StaticClass()));
  EXPECT_STREQ(logger->GetClassName(), "VLogFile");
  logger->Release();
}

TEST(ObjectModelTest, CopyUsesTheFactory) {
  // Copy makes the new object through the factory in the class record, so a class without a
  // factory gives null.
  VStringTokenizer tokenizer("a,b", ',');
  EXPECT_EQ(tokenizer.Copy(), nullptr);

  VObject* copy = VObject::StaticClass()->CreateInstance();
  EXPECT_EQ(copy, nullptr);  // the root has no factory

  auto* logger = new VLog();
  // The copy is a separate object with a count of one that belongs to the caller, who has to
  // release it.
  VObject* fresh = logger->Copy();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, logger);
  EXPECT_TRUE(fresh->IsMemberOfClass(VLog::StaticClass()));
  EXPECT_EQ(fresh->RetainCount(), 1);
  EXPECT_EQ(logger->CopyFrom(fresh), logger);
  fresh->Release();
  logger->Release();
}

TEST(ObjectModelTest, RootDescriptionHashAndIdentity) {
  VObject a;
  VObject b;
  EXPECT_STREQ(a.Description().CString(), "[VObject]");
  EXPECT_TRUE(a.IsEqual(&a));
  EXPECT_FALSE(a.IsEqual(&b));
  EXPECT_FALSE(a.IsEqual(nullptr));
  // The root's hash comes from the object's address: two objects never share one.
  EXPECT_NE(a.Hash(), b.Hash());
}

// Reports its own destruction through a counter it does not own, so the counter must outlive the
// object.
struct Tracked {
  explicit Tracked(int* deaths) : deaths(deaths) {}
  ~Tracked() { ++*deaths; }
  int* deaths;
};

TEST(ObjectModelTest, PtrArrayGrowsByThirtyTwoAndKeepsOrder) {
  // The array must not own these items: they point into a local array and cannot be deleted.
  VPtrArrayTmpl<int> array(false);
  int values[33] = {};
  // Thirty-two items exactly fill the first block, so the capacity must not move yet. The
  // thirty-third forces the step from 32 to 64, and the items must survive the move in order.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(array.Append(&values[i]));
  EXPECT_EQ(array.Capacity(), 32);
  ASSERT_TRUE(array.Append(&values[32]));
  EXPECT_EQ(array.Capacity(), 64);
  EXPECT_EQ(array.Count(), 33);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(array.ItemAt(i), &values[i]);
  // Both the index just past the end and a negative one give null instead of reading outside the
  // buffer.
  EXPECT_EQ(array.ItemAt(33), nullptr);
  EXPECT_EQ(array.ItemAt(-1), nullptr);
}

TEST(ObjectModelTest, PtrArrayDeletesItemsOnlyWhenItOwnsThem) {
  int deaths = 0;
  // A local object, so deleting it through the array would be an error. Its own destructor runs at
  // the end of the test, after the counts have been checked, and finds the counter still alive
  // because that was declared earlier.
  Tracked kept(&deaths);
  {
    VPtrArrayTmpl<Tracked> borrowed(false);
    borrowed.Append(&kept);
    borrowed.RemoveAll();
    EXPECT_EQ(borrowed.Count(), 0);
    EXPECT_EQ(borrowed.Capacity(), 0);
  }
  EXPECT_EQ(deaths, 0);
  {
    VPtrArrayTmpl<Tracked> owning(true);
    owning.Append(new Tracked(&deaths));
    // A null between two real items must not upset the clean-up, which still reports two deaths.
    owning.Append(nullptr);
    owning.Append(new Tracked(&deaths));
  }
  EXPECT_EQ(deaths, 2);

  // The factory passes no ownership choice, and the array it makes owns its items.
  VObject* made = VPtrArray::StaticClass()->CreateInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(static_cast<VPtrArray*>(made)->OwnsItems());
  made->Release();
}

TEST(ObjectModelTest, StartUpMakesEveryFoundationRecord) {
  testing::internal::CaptureStderr();
  // Start-up reports records that failed on stderr, so the capture is searched for that message.
  InitializeLibrary();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("classes failed to initialize"), std::string::npos) << err;
  const char* names[] = {
      "VClass",
      "VObject",
      "VBitString",
      "VColour",
      "VData",
      "VDictionary",
      "VException",
      "VFileInfo",
      "VFileManager",
      "VFloatVector",
      "VFloatVectorMapXY",
      "VGraph",
      "VGraphEdge",
      "VGraphNode",
      "VHashTable",
      "VImage",
      "VJob",
      "VJobServer",
      "VLock",
      "VLog",
      "VLogFile",
      "VMutex",
      "VNotification",
      "VNotificationCenter",
      "VNotificationTuple",
      "VObjectArray",
      "VObjectContainer",
      "VObjectRingBuffer",
      "VObjectQueue",
      "VObjectStack",
      "VPoint",
      "VPtrArray",
      "VRect",
      "VSemaphore",
      "VSize",
      "VString",
      "VTimeRange",
      "VTree",
      "VURL",
      "VValue",
      "VDate",
      "VStringTokenizer",
      "VXMLFile",
  };
  // Guards the list itself, so that a name lost in an edit does not quietly shrink the test.
  EXPECT_EQ(std::size(names), 43u);
  for (const char* name : names) {
    VClass* record = VClass::FindClass(name);
    ASSERT_NE(record, nullptr) << name;
    // VObject and VClass are the two roots. For the other names a missing parent would break the
    // kind test that climbs the parents.
    EXPECT_EQ(record->GetParent() == nullptr, std::string(name) == "VObject" || std::string(name) == "VClass") << name;
  }
}

TEST(ObjectModelTest, InitializeLibraryIsSilentAndCountsRepeatedCalls) {
  testing::internal::CaptureStderr();
  InitializeLibrary();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("classes failed to initialize"), std::string::npos) << err;
  EXPECT_TRUE(IsLibraryInitialized());
  EXPECT_EQ(CounterFrequency(), 1'000'000'000);
  EXPECT_TRUE(VXMLFile::HasFileIOFactory());

  for (const char* name : {"VClass", "VObject", "VData", "VException", "VFileManager", "VLock", "VLog", "VLogFile",
                           "VMutex", "VObjectArray", "VObjectContainer", "VPtrArray", "VSemaphore", "VString", "VDate",
                           "VStringTokenizer", "VXMLFile"}) {
    EXPECT_NE(VClass::FindClass(name), nullptr) << name;
  }

  // Both numbers are read after a first start-up. A repeated call must raise the call count by
  // one, print nothing and add no record.
  std::int32_t calls = InitializeLibraryCallCount();
  std::int32_t records = VClass::RegisteredCount();
  testing::internal::CaptureStderr();
  InitializeLibrary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(InitializeLibraryCallCount(), calls + 1);
  EXPECT_EQ(VClass::RegisteredCount(), records);
}

// Finalisers are plain function pointers and carry no state, so the count has to live in a global.
int g_finalised = 0;
void CountingFinaliser(VClass*) { ++g_finalised; }
void ThrowingFinaliser(VClass*) { throw 42; }
void VExceptionFinaliser(VClass*) { throw VException(7, nullptr, "finaliser"); }

TEST(ObjectModelTest, DestroyedRecordLeavesTheRegistryAndRunsItsFinaliser) {
  VClass* parent = VObject::StaticClass();
  std::int32_t records = VClass::RegisteredCount();
  // The constructor enters the record in the registry by itself, and deleting the record takes it
  // out again.
  auto* record = new VClass("TestRecordA", parent, nullptr, 1, nullptr, &CountingFinaliser, 8);
  EXPECT_EQ(VClass::RegisteredCount(), records + 1);
  EXPECT_EQ(VClass::FindClass("TestRecordA"), record);
  g_finalised = 0;
  delete record;
  EXPECT_EQ(g_finalised, 1);
  EXPECT_EQ(VClass::FindClass("TestRecordA"), nullptr);
  EXPECT_EQ(VClass::RegisteredCount(), records);
}

TEST(ObjectModelTest, FinaliserExceptionsLeaveAsVException) {
  auto* plain = new VClass("TestRecordB", nullptr, nullptr, 1, nullptr, &ThrowingFinaliser, 8);
  try {
    // Destructors are noexcept unless declared otherwise, so the one of VClass must allow
    // exceptions, or the program would end here. The thrown 42 is replaced by a VException with id
    // 0 and the text "~VClass: " followed by the record's name.
    delete plain;
    ADD_FAILURE() << "no exception";
  } catch (const VException& e) {
    EXPECT_EQ(e.GetId(), 0);
    EXPECT_STREQ(e.GetDescription().CString(), "~VClass: TestRecordB");
  }

  auto* passing = new VClass("TestRecordC", nullptr, nullptr, 1, nullptr, &VExceptionFinaliser, 8);
  try {
    // A VException from the finaliser comes out with its own id and text, without being wrapped.
    delete passing;
    ADD_FAILURE() << "no exception";
  } catch (const VException& e) {
    EXPECT_EQ(e.GetId(), 7);
    EXPECT_STREQ(e.GetDescription().CString(), "finaliser");
  }
  // Making the exceptions above raised the process-wide flag, so it is lowered again for later
  // tests.
  VException::SetRaised(false);
}

}  // namespace
