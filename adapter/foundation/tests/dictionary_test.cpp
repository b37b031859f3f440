// The dictionary: own key copies, replacement, deep copies, misses and the XML form.
#include <gtest/gtest.h>

#include <string>

#include "FoundationLibrary.h"
#include "VColour.h"
#include "VDictionary.h"
#include "VObjectArray.h"
#include "VString.h"
#include "VValue.h"
#include "VXMLFile.h"
#include "support/XmlTestFiles.h"

using namespace VFoundation;

namespace {

// The key is a local that dies on return, which works because the dictionary stores its own copy
// of it. The value is held by reference, so it has to stay alive as long as the dictionary does.
void Set(VDictionary& dictionary, VObject* value, const char* name) {
  VString key(name);
  dictionary.SetObjectForKey(value, &key);
}

class DictionaryTest : public testing::Test {
 protected:
  void SetUp() override { InitializeLibrary(); }
};

TEST_F(DictionaryTest, KeysAreOwnCopiesFoundByEqualText) {
  VValue first(1);  // values outlive the dictionary that holds them
  VValue second(2);
  VDictionary dictionary;
  VString* key = VString::CreateWithString("width");
  // The starting count is read rather than assumed, so the checks below are differences: one more
  // while stored, back to the start after replacement.
  std::int32_t firstCount = first.RetainCount();

  dictionary.SetObjectForKey(&first, key);
  EXPECT_EQ(first.RetainCount(), firstCount + 1);
  dictionary.SetObjectForKey(&second, key);
  EXPECT_EQ(dictionary.Count(), 1);
  EXPECT_EQ(first.RetainCount(), firstCount) << "the replaced value is released";
  EXPECT_NE(dictionary.KeyAtIndex(0), key) << "the dictionary holds its own copy";

  // Changing and releasing the caller's key must not disturb the stored one. The lookup then uses
  // a third VString, so it can succeed only by comparing text, not addresses.
  key->SetString("height");
  key->Release();
  VString sameText("width");
  EXPECT_EQ(dictionary.ObjectForKey(&sameText), &second);
  EXPECT_EQ(dictionary.ObjectAtIndex(0), &second);
  // A count of 1 means that neither the replacement nor the lookup left an extra reference on the
  // stored key.
  EXPECT_EQ(dictionary.KeyAtIndex(0)->RetainCount(), 1);
  EXPECT_EQ(dictionary.KeyAtIndex(1), nullptr);
}

TEST_F(DictionaryTest, InsertionOrderIsKept) {
  VValue value(0);
  VDictionary dictionary;
  // The second "a" replaces the value under the existing key and keeps its position, so five calls
  // leave four entries.
  const char* names[] = {"c", "a", "b", "a", "d"};
  for (const char* name : names) Set(dictionary, &value, name);
  ASSERT_EQ(dictionary.Count(), 4);
  std::string order;
  for (std::int32_t i = 0; i < dictionary.Count(); ++i)
    order += static_cast<VString*>(dictionary.KeyAtIndex(i))->CString();
  EXPECT_EQ(order, "cabd");
}

TEST_F(DictionaryTest, CopyIsDeep) {
  VValue number(7);
  VColour red(255, 0, 0, 255);
  VDictionary source;
  Set(source, &number, "number");
  Set(source, &red, "colour");

  VDictionary* copy = source.Copy();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Count(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    // Different addresses but equal contents show that both keys and values were duplicated, not
    // shared.
    EXPECT_NE(copy->KeyAtIndex(i), source.KeyAtIndex(i));
    EXPECT_NE(copy->ObjectAtIndex(i), source.ObjectAtIndex(i));
    EXPECT_TRUE(copy->ObjectAtIndex(i)->IsEqual(source.ObjectAtIndex(i))) << i;
  }
  // Index 0 is the number because insertion order survives the copy, and that makes this cast
  // valid.
  static_cast<VValue*>(copy->ObjectAtIndex(0))->SetInt(8);
  EXPECT_EQ(number.GetInt(), 7);
  // This would lose the entries if the target were emptied before the source had been read.
  copy->SetFromDictionary(copy);
  EXPECT_EQ(copy->Count(), 2) << "a dictionary set from itself keeps its entries";
  // A null source empties the dictionary instead of leaving it as it was.
  copy->SetFromDictionary(nullptr);
  EXPECT_EQ(copy->Count(), 0);
  EXPECT_EQ(copy->ObjectAtIndex(0), nullptr);
  copy->Release();
}

TEST_F(DictionaryTest, MissLogsTheKeyAndTheDictionary) {
  VDictionary dictionary;
  VString key("absent");
  testing::internal::CaptureStderr();
  EXPECT_EQ(dictionary.ObjectForKey(&key), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  // The whole text is compared, so a change to the descriptions of VString, VDictionary or
  // VObjectArray also shows up here.
  EXPECT_EQ(err,
            "VDictionary::ObjectForKey - key not found\n"
            "[VString] \n"
            "[VDictionary]\n items: 0\nkeyArray:\n[VObjectArray] items: 0\nvalueArray:\n[VObjectArray] items: 0\n");
}

TEST_F(DictionaryTest, DescriptionListsKeysThenValues) {
  VValue value(1);
  VDictionary dictionary;
  Set(dictionary, &value, "k");
  EXPECT_STREQ(dictionary.Description().CString(),
               "[VDictionary]\n items: 1\nkeyArray:\n[VObjectArray] items: 1\n  [VString] \n"
               "valueArray:\n[VObjectArray] items: 1\n  [VValue]");
}

TEST_F(DictionaryTest, XMLFormRoundTripsKeysAndValues) {
  VValue flag;
  flag.SetBool(true);
  VColour colour(10, 20, 30, 40);
  VDictionary original;
  Set(original, &flag, "enabled");
  Set(original, &colour, "fill");

  const std::string path = xmltest::TempPath("dictionary.xml");
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
  ASSERT_TRUE(out.WriteObject("props", &original));
  // The file has to be complete before xmllint and the second VXMLFile open it by its path.
  ASSERT_TRUE(out.SaveAndClose());
  EXPECT_STRNE(XMLLINT, "") << "xmllint is not installed (scripts/setup installs libxml2-utils)";
  // The entries are stored as two parallel arrays, keys first. Asking xmllint checks the layout
  // independently of VXMLFile, which could otherwise write and read the same mistake.
  EXPECT_EQ(xmltest::XPath(XMLLINT, path, "string(/root/object[@class='VDictionary']/object[1]/@name)"), "keyArray");
  EXPECT_EQ(xmltest::XPath(XMLLINT, path, "string(/root/object/object[@name='valueArray']/@count)"), "2");

  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  VDictionary read;
  ASSERT_TRUE(in.ReadObject("props", &read));
  ASSERT_EQ(read.Count(), 2);
  VString fill("fill");
  VObject* readColour = read.ObjectForKey(&fill);
  ASSERT_NE(readColour, nullptr);
  EXPECT_TRUE(readColour->IsEqual(&colour));
  VString enabled("enabled");
  ASSERT_NE(read.ObjectForKey(&enabled), nullptr);
  EXPECT_TRUE(read.ObjectForKey(&enabled)->IsEqual(&flag));
}

}  // namespace
