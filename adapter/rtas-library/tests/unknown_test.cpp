#include <gtest/gtest.h>

#include "DOAUnknown.h"

namespace {

class Counted : public DOA::CUnknown {
 public:
  explicit Counted(bool* deleted) : m_deleted(deleted) {}
  ~Counted() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

const DOA::GUID kOtherID = {0x297F5762, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};

}  // namespace

TEST(COMStyleUnknown, CountsReferencesAndDeletesAtZero) {
  bool deleted = false;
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
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->NondelegatingQueryInterface(kOtherID, &out), static_cast<std::int32_t>(0x80004002u));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->GetReferenceCount(), 1u);
  EXPECT_EQ(object->NondelegatingQueryInterface(DOA::IID_IUnknown, &out), 0);
  EXPECT_EQ(out, static_cast<DOA::INondelegatingUnknown*>(object));
  EXPECT_EQ(object->GetReferenceCount(), 2u);
  object->NondelegatingRelease();
  object->NondelegatingRelease();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(DOA::IsEqualID(kOtherID, DOA::IID_IUnknown));
}
