// The structure service binding and plug-in data against the testbed host's service.
#include <cstring>
#include <vector>

#include "CPlugInData.h"
#include "HostStructureService.h"
#include "ModelHostFixture.h"

namespace {

using rtashost::StructureService;
using Words = std::vector<std::uintptr_t>;

// Checks how objects are registered with the host's structure service and how a CPlugInData object
// shares its fields with the host. The binding obtains the service through the component callback
// when first needed and keeps the answer, so tests count callback calls and reset the binding to
// start afresh. Fields are added before DescribeToHost, which gives the data a shared buffer;
// later sets and gets work through that buffer.
std::uintptr_t W(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

class StructureServiceTest : public ModelHostFixture {};

}  // namespace

TEST_F(StructureServiceTest, TheServiceIsAskedForOnceAndThenUsed) {
  int object = 0;
  EXPECT_EQ(service.CallbackCalls(), 0);
  EXPECT_EQ(RegisterWithHost(&object, plugin_kind::kWorker), 0);
  EXPECT_EQ(service.CallbackCalls(), 1);
  EXPECT_EQ(service.KindOf(&object), plugin_kind::kWorker);
  EXPECT_EQ(UnregisterFromHost(&object), 0);
  EXPECT_EQ(service.KindOf(&object), 0);
  EXPECT_EQ(service.CallbackCalls(), 1);
  EXPECT_EQ(service.Misuse(), 0);
}

TEST_F(StructureServiceTest, ARefusalIsRememberedAndTheHostIsNotAskedAgain) {
  for (auto answer : {StructureService::Answer::kRefuse, StructureService::Answer::kNullService}) {
    service.Reset();
    // Forgets the refusal kept from the previous round; Reset on the service does not touch what
    // the binding remembers.
    ResetHostStructureServiceBinding();
    service.SetAnswer(answer);
    int object = 0;
    // Without a service, registering still returns 0, so callers carry on; RegisterCalls below
    // confirms that nothing was registered.
    EXPECT_EQ(RegisterWithHost(&object, plugin_kind::kPlugIn), 0);
    EXPECT_EQ(service.CallbackCalls(), 1);
    service.SetAnswer(StructureService::Answer::kServe);
    EXPECT_EQ(RegisterWithHost(&object, plugin_kind::kPlugIn), 0);
    EXPECT_EQ(UnregisterFromHost(&object), 0);
    EXPECT_EQ(service.CallbackCalls(), 1);
    EXPECT_EQ(service.RegisterCalls(), 0);
  }
}

TEST_F(StructureServiceTest, WithoutACallbackYetTheNextUseAsksAgain) {
  // A missing callback is not treated as a refusal: nothing is remembered, and the next
  // registration tries again.
  callbackHolder.SetComponentCallback(nullptr);
  int object = 0;
  EXPECT_EQ(RegisterWithHost(&object, plugin_kind::kInput), 0);
  EXPECT_EQ(service.RegisterCalls(), 0);
  callbackHolder.SetComponentCallback(StructureService::Callback());
  EXPECT_EQ(RegisterWithHost(&object, plugin_kind::kInput), 0);
  EXPECT_EQ(service.CallbackCalls(), 1);
  EXPECT_EQ(service.KindOf(&object), plugin_kind::kInput);
  EXPECT_EQ(UnregisterFromHost(&object), 0);
}

TEST_F(StructureServiceTest, TheServiceAnswersAreHandedBack) {
  int object = 0;
  // The object was not registered, so the service answers -1. The unknown kind 9 below gets the
  // same, and both count as misuse.
  EXPECT_EQ(UnregisterFromHost(&object), -1);
  EXPECT_EQ(RegisterWithHost(&object, 9), -1);
  EXPECT_EQ(service.Misuse(), 2);
}

TEST_F(StructureServiceTest, DataIsRegisteredAndDescribedWithTheAddressOfItsSharedBuffer) {
  Words words;
  {
    // The inner scope destroys the data before the final checks, which expect its registration to
    // be gone.
    CPlugInData data;
    EXPECT_EQ(service.KindOf(&data), plugin_kind::kData);
    std::int32_t first, second;
    data.AddLongField(&first).AddDoubleField(&second);
    EXPECT_EQ(data.DescribeToHost(), 0);
    ASSERT_EQ(service.Descriptions().size(), 1u);
    words = service.Descriptions()[0].words;
    // The 12 is the size of the fields: 4 bytes for the long and 8 for the double, with no padding
    // between them.
    EXPECT_EQ(words, (Words{1, 0, 12, words[3]}));
    EXPECT_EQ(data.GetSharedBuffer(), service.SharedBuffer(&data));
    EXPECT_NE(data.GetSharedBuffer(), nullptr);
  }
  EXPECT_EQ(service.RegisteredCount(), 0);
  EXPECT_EQ(service.Misuse(), 0);
}

TEST_F(StructureServiceTest, ValuesSetBeforeTheHostTookPartReachItsBuffer) {
  CPlugInData data;
  std::int32_t l, d, p;
  // The ids handed back are byte offsets into the buffer, used below as shared + l. Fields are
  // packed, so they are read with memcpy.
  data.AddLongField(&l).AddDoubleField(&d).AddPointerField(&p);
  data.SetLong(l, 77);
  data.SetDouble(d, -1.5);
  data.SetPointer(p, &data);
  data.DescribeToHost();
  auto* shared = static_cast<std::uint8_t*>(service.SharedBuffer(&data));
  ASSERT_NE(shared, nullptr);
  std::int32_t longValue;
  double doubleValue;
  void* pointerValue;
  std::memcpy(&longValue, shared + l, sizeof longValue);
  std::memcpy(&doubleValue, shared + d, sizeof doubleValue);
  std::memcpy(&pointerValue, shared + p, sizeof pointerValue);
  EXPECT_EQ(longValue, 77);
  EXPECT_EQ(doubleValue, -1.5);
  EXPECT_EQ(pointerValue, &data);

  // From now on a set reaches both buffers and a get reads what the host wrote.
  data.SetLong(l, 5);
  std::memcpy(&longValue, shared + l, sizeof longValue);
  EXPECT_EQ(longValue, 5);
  std::int32_t hostValue = -9;
  // Writes straight into the shared buffer, as the host would, bypassing SetLong.
  std::memcpy(shared + l, &hostValue, sizeof hostValue);
  EXPECT_EQ(data.GetLong(l), -9);

  // A second description keeps the buffer and leaves the host's values alone.
  data.DescribeToHost();
  // Copying the data's own values again would bring back 5 over the host's -9.
  EXPECT_EQ(service.SharedBuffer(&data), shared);
  std::memcpy(&longValue, shared + l, sizeof longValue);
  EXPECT_EQ(longValue, -9);
}

TEST_F(StructureServiceTest, AStructureDescribedBeforeItHasValuesGetsAZeroBuffer) {
  CPlugInData data;
  std::int32_t l;
  data.AddLongField(&l);
  data.DescribeToHost();
  EXPECT_EQ(data.GetLong(l), 0);
  data.SetLong(l, 3);
  std::int32_t value;
  // The sole field lies at offset 0, so the value is read from the start of the buffer.
  std::memcpy(&value, service.SharedBuffer(&data), sizeof value);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(W(data.GetSharedBuffer()), W(service.SharedBuffer(&data)));
}
