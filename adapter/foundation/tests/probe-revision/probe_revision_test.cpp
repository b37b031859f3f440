// The probe's revision of the library: what it does differently from the configuration
// program's.
#include <gtest/gtest.h>

#include <string>

#include "VApplication.h"
#include "VClass.h"
#include "VClassHook.h"
#include "VFontManager.h"
#include "VFontReference.h"
#include "VString.h"

using namespace VFoundation;

namespace {

// One row of the ordering table. The flag is true when left sorts strictly before right, so equal
// texts give false.
struct OrderCase {
  const char* left;
  const char* right;
  bool less;
};

// Counts calls of the virtual Delete and then passes them on to the base, which does the actual
// freeing. The counter is borrowed and must outlive the object.
class DeleteCounter : public VObject {
 public:
  explicit DeleteCounter(int* deletes) : m_deletes(deletes) {}
  void Delete() override {
    ++*m_deletes;
    VObject::Delete();
  }

 private:
  int* m_deletes;
};

// Stands in for a record's own functions and counts the calls. The object in made is handed out as
// it is, without a new reference, and the hook does not own it.
class RecordingHook : public VClassHook {
 public:
  VObject* CreateInstance(VClass*) override {
    ++creates;
    return made;
  }
  void Initialize(VClass*) override { ++initialises; }
  void Finalize(VClass*) override { ++finalises; }

  VObject* made = nullptr;
  int creates = 0;
  int initialises = 0;
  int finalises = 0;
};

int g_ownFinalises = 0;
void OwnFinaliser(VClass*) { ++g_ownFinalises; }
VObject* OwnFactory(VClass*) { return new VObject(); }

// Needs both names to match exactly, since several styles share one face name.
bool HasFont(const char* face, const char* fullName) {
  for (std::int32_t i = 0; i < VFontManager::Count(); ++i) {
    VFontReference* font = VFontManager::FontAtIndex(i);
    if (std::string(font->GetFaceName().CString()) == face && std::string(font->GetFullName().CString()) == fullName)
      return true;
  }
  return false;
}

}  // namespace

TEST(ProbeRevisionString, OrdersTextsByPlainBytes) {
  // A prefix sorts before the longer text, and "Z" (0x5A) before "a" (0x61). The rows with 0x80
  // and 0xFF need an unsigned comparison: as a signed byte 0x80 would be -128 and sort before "a".
  const OrderCase cases[] = {
      {"a", "b", true},  {"b", "a", false},  {"a", "a", false}, {"", "a", true},     {"a", "", false},
      {"a", "ab", true}, {"ab", "a", false}, {"Z", "a", true},  {"a", "\x80", true}, {"\xff", "\x7f", false},
  };
  for (const OrderCase& c : cases) {
    VString left(c.left);
    VString right(c.right);
    EXPECT_EQ(left.IsLessThanCString(c.right), c.less) << '"' << c.left << "\" < \"" << c.right << '"';
    EXPECT_EQ(left.IsLessThanString(right), c.less) << '"' << c.left << "\" < \"" << c.right << '"';
  }
  VString text("a");
  // A null text is accepted and simply gives false.
  EXPECT_FALSE(text.IsLessThanCString(nullptr));
}

TEST(ProbeRevisionObject, ReleaseFreesThroughTheDeleteSlotAtZeroOnly) {
  int deletes = 0;
  auto* object = new DeleteCounter(&deletes);
  EXPECT_EQ(object->Retain(), 2);
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(deletes, 1);
  // The bit 0x40000000 is not part of the count: 0x40000001 stands for a count of 1 and 0x40000000
  // for 0.
  EXPECT_EQ(VObject::CountBits(0x40000001), 1);
  EXPECT_EQ(VObject::CountBits(0x40000000), 0);
}

TEST(ProbeRevisionObject, PooledStringsStillComeBack) {
  VString* first = VString::CreateWithString("kept");
  first->Release();
  VString* second = VString::Create();
  EXPECT_EQ(second, first);
  EXPECT_TRUE(second->IsEmpty());
  EXPECT_EQ(second->RetainCount(), 1);
  second->Release();
}

TEST(ProbeRevisionClass, AHookTakesThePlaceOfTheRecordsFunctions) {
  auto* record = new VClass("ProbeRevisionHooked", VObject::StaticClass(), &OwnFactory, 1, nullptr, &OwnFinaliser,
                            sizeof(VObject));
  // Without a hook the record uses the factory it was built with.
  EXPECT_EQ(record->GetHook(), nullptr);
  VObject* own = record->CreateInstance();
  ASSERT_NE(own, nullptr);
  own->Release();

  RecordingHook hook;
  // Serves only for comparing addresses. It lives on the stack, so the pointer that CreateInstance
  // returns below must not be released.
  VObject sentinel;
  hook.made = &sentinel;
  record->SetHook(&hook);
  EXPECT_EQ(record->CreateInstance(), &sentinel);
  EXPECT_EQ(hook.creates, 1);
  g_ownFinalises = 0;
  // The hook is called during this delete and must still exist. It replaces the finaliser given to
  // the constructor, whose count therefore stays 0.
  delete record;
  EXPECT_EQ(hook.finalises, 1);
  EXPECT_EQ(g_ownFinalises, 0);
}

TEST(ProbeRevisionFonts, StartingTheApplicationLayerListsTheTrueTypeFaces) {
  ASSERT_TRUE(VApplication::InitializeLibrary());
  std::int32_t count = VFontManager::Count();
  ASSERT_GT(count, 0);
  EXPECT_TRUE(HasFont("Liberation Sans", "Liberation Sans"));
  // The bold style has the same face name as the regular one, so only the full name tells them
  // apart.
  EXPECT_TRUE(HasFont("Liberation Sans", "Liberation Sans Bold"));
  EXPECT_TRUE(HasFont("Liberation Serif", "Liberation Serif"));
  for (std::int32_t i = 0; i < count; ++i) EXPECT_GT(VFontManager::FontAtIndex(i)->GetFaceName().Length(), 0u);

  // Later calls only count; a new enumeration empties the list first.
  VApplication::InitializeLibrary();
  EXPECT_EQ(VFontManager::Count(), count);
  EXPECT_TRUE(VFontManager::EnumerateFonts());
  // If the list were not emptied first, a second enumeration would double the count.
  EXPECT_EQ(VFontManager::Count(), count);
  // Valid indexes end at count - 1, and the count itself gives null.
  EXPECT_EQ(VFontManager::FontAtIndex(count), nullptr);
}

TEST(ProbeRevisionFonts, AddingSkipsOnlyTheVerySameObject) {
  // The list is shared by the whole process and may still hold the faces from another test.
  VFontManager::RemoveAllFonts();
  auto* first = new VFontReference("Face Regular", "Face");
  // Same texts but another object. Duplicates are recognised by pointer, so both get in, while
  // adding the first one twice is refused.
  auto* twin = new VFontReference("Face Regular", "Face");
  EXPECT_TRUE(VFontManager::AddFontReference(first));
  EXPECT_FALSE(VFontManager::AddFontReference(first));
  EXPECT_TRUE(VFontManager::AddFontReference(twin));
  EXPECT_EQ(VFontManager::Count(), 2);
  // The list keeps its own references, so the entry at index 1 can still be read after both
  // releases.
  first->Release();
  twin->Release();
  EXPECT_STREQ(VFontManager::FontAtIndex(1)->GetFullName().CString(), "Face Regular");
  VFontManager::RemoveAllFonts();
  EXPECT_EQ(VFontManager::Count(), 0);
}
