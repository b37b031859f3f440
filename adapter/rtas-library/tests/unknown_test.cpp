/*
 * Checks the reference counting, interface queries and aggregation of DOA::CUnknown, both through
 * its nondelegating methods and through the outer unknown it hands out. A counted object sets a
 * flag of the test when it is destroyed, so a test can tell the release that reaches zero from
 * those before it. These objects are made with new and no test deletes them: the last release
 * does, and the object must not be touched afterwards.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "DOAUnknown.h"

namespace {

class Counted : public DOA::CUnknown {
 public:
  // The flag belongs to the test and must outlive the object, whose destructor writes to it.
  explicit Counted(bool* deleted) : m_deleted(deleted) {}
  ~Counted() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

// An outer unknown that only counts what reaches it.
class Outer : public DOA::IUnknown {
 public:
  std::int32_t QueryInterface(const DOA::GUID&, void** out) override {
    *out = this;
    // Succeeds for any id and adds no reference, so the count moves only through AddRef and
    // Release.
    return 0;
  }
  std::uint32_t AddRef() override { return ++count; }
  std::uint32_t Release() override { return --count; }
  std::uint32_t count = 1;
};

const DOA::GUID kOtherID = {0x297F5762, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};

}  // namespace

TEST(COMStyleUnknown, CountsReferencesAndDeletesAtZero) {
  bool deleted = false;
  // Taken before the object is made and compared as a difference, so objects alive elsewhere do
  // not disturb the check.
  std::int32_t live = DOA::CUnknown::LiveObjectCount();
  auto* object = new Counted(&deleted);
  EXPECT_EQ(DOA::CUnknown::LiveObjectCount(), live + 1);
  EXPECT_EQ(object->NondelegatingAddRef(), 2u);
  EXPECT_EQ(object->NondelegatingRelease(), 1u);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(object->NondelegatingRelease(), 0u);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(DOA::CUnknown::LiveObjectCount(), live);
}

TEST(COMStyleUnknown, AnswersOnlyTheUnknownID) {
  bool deleted = false;
  auto* object = new Counted(&deleted);
  // Preset to a non-null value, so the null below proves that the refused query cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->NondelegatingQueryInterface(kOtherID, &out), static_cast<std::int32_t>(0x80004002u));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->GetReferenceCount(), 1u);
  EXPECT_EQ(object->NondelegatingQueryInterface(DOA::IID_IUnknown, &out), 0);
  EXPECT_EQ(out, static_cast<DOA::INondelegatingUnknown*>(object));
  EXPECT_EQ(object->GetReferenceCount(), 2u);
  // Two references are open, one from creation and one from the successful query; the refused
  // query added none.
  object->NondelegatingRelease();
  object->NondelegatingRelease();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(DOA::IsEqualID(kOtherID, DOA::IID_IUnknown));
}

TEST(COMStyleUnknown, ANonAggregatedObjectIsItsOwnOuterUnknown) {
  bool deleted = false;
  auto* object = new Counted(&deleted);
  DOA::IUnknown* outer = object->GetOuterUnknown();
  ASSERT_NE(outer, nullptr);
  EXPECT_FALSE(object->IsAggregated());
  // Through the outer unknown the object's own count moves and its identity answers.
  EXPECT_EQ(outer->AddRef(), 2u);
  void* identity = nullptr;
  EXPECT_EQ(outer->QueryInterface(DOA::IID_IUnknown, &identity), 0);
  EXPECT_EQ(identity, static_cast<DOA::INondelegatingUnknown*>(object));
  // One from creation, one from AddRef and one from the query; three releases must follow.
  EXPECT_EQ(object->GetReferenceCount(), 3u);
  EXPECT_EQ(outer->QueryInterface(kOtherID, &identity), static_cast<std::int32_t>(0x80004002u));
  EXPECT_EQ(identity, nullptr);
  EXPECT_EQ(outer->Release(), 2u);
  EXPECT_EQ(outer->Release(), 1u);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(outer->Release(), 0u);
  EXPECT_TRUE(deleted);
}

TEST(COMStyleUnknown, AnAggregatedObjectKeepsTheOuterUnknownItIsGiven) {
  Outer outer;
  // Stands on the stack, so its own count must never be released to zero, which would delete it.
  DOA::CUnknown inner(&outer);
  EXPECT_EQ(inner.GetOuterUnknown(), &outer);
  EXPECT_TRUE(inner.IsAggregated());
  EXPECT_EQ(inner.GetOuterUnknown()->AddRef(), 2u);
  EXPECT_EQ(inner.GetReferenceCount(), 1u);
}

// Code that knows only the platform's COM vocabulary can hold and query the object.
TEST(COMStyleUnknown, TheObjectIsReachedThroughThePlatformsUnknown) {
  static_assert(std::is_same_v<DOA::GUID, win::GUID>);
  static_assert(std::is_base_of_v<win::IUnknown, DOA::IUnknown>);
  bool deleted = false;
  auto* object = new Counted(&deleted);
  win::IUnknown* unknown = object->GetOuterUnknown();
  void* out = nullptr;
  EXPECT_EQ(unknown->QueryInterface(win::IID_IUnknown, &out), win::S_OK);
  EXPECT_EQ(out, static_cast<DOA::INondelegatingUnknown*>(object));
  EXPECT_EQ(unknown->QueryInterface(kOtherID, &out), win::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Creation and the successful query make two references, so this release leaves one.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_TRUE(deleted);
}
