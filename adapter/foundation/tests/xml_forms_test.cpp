// The XML forms of the library's own classes: strings, arrays, geometry, colours and
// values, written through VXMLFile and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FoundationLibrary.h"
#include "VColour.h"
#include "VObjectArray.h"
#include "VPoint.h"
#include "VRect.h"
#include "VSize.h"
#include "VString.h"
#include "VValue.h"
#include "VXMLFile.h"
#include "support/XmlTestFiles.h"

using namespace VFoundation;
using xmltest::TempPath;

namespace {

// Two routes into the reader: WriteAndReopen sends a live object through a real file, and OpenText
// feeds literal XML for input with missing or odd attributes. Both leave the reader on the element
// "root", whose children the tests then read.
class XMLFormsTest : public testing::Test {
 protected:
  void SetUp() override { InitializeLibrary(); }

  // Writes object as the element "object" named "it" under "root", saves, and reopens
  // the file for reading on the root.
  void WriteAndReopen(VObject* object, VXMLFile& in, const std::string& name = "form.xml") {
    // A test that wants the file again afterwards calls TempPath with the same name, as the array
    // test does for its XPath checks.
    const std::string path = TempPath(name);
    VXMLFile out;
    // The ASSERT macros return from the function they stand in, so this helper has to return void
    // and hands the reader back through `in`.
    ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
    ASSERT_TRUE(out.WriteObject("it", object));
    ASSERT_TRUE(out.SaveAndClose());
    ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  }

  bool OpenText(VXMLFile& file, const std::string& text) {
    return file.OpenFromText("text", text.c_str(), static_cast<std::uint32_t>(text.size()), "root");
  }
};

TEST_F(XMLFormsTest, StringIsTheAttributeStringAndAnAbsentOneReadsEmpty) {
  // Quotes, an angle bracket and an ampersand have to be escaped in an XML attribute; comparing
  // with the original shows that reading undoes it.
  VString original("a \"quoted\" <text> of some length & more");
  VXMLFile in;
  WriteAndReopen(&original, in);
  ASSERT_TRUE(in.EnterElement("object"));
  const char* attribute = nullptr;
  ASSERT_TRUE(in.ReadCString("string", attribute));
  EXPECT_STREQ(attribute, original.CString());
  // ReadObject looks for "it" among the children of the current element, so the reader has to
  // climb back to the root first.
  ASSERT_TRUE(in.GoToParent());
  VString read("old");
  EXPECT_TRUE(in.ReadObject("it", &read));
  EXPECT_STREQ(read.CString(), original.CString());

  VXMLFile text;
  // `read` still holds the long text from the first file, so an empty result shows that a missing
  // attribute clears the string instead of keeping it.
  ASSERT_TRUE(OpenText(text, "<root><object class=\"VString\"/></root>"));
  EXPECT_TRUE(text.ReadObject(nullptr, &read));
  EXPECT_STREQ(read.CString(), "");
}

TEST_F(XMLFormsTest, GeometryReadsKeepOrZeroMissingAttributesAsEachClassSays) {
  VPoint point(SPoint{-3, 7});
  VSize size(SSize{10, 20});
  VRect rect(1, 2, 3, 4);
  const std::string path = TempPath("geometry.xml");
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
  // The objects get no name, so the reads below find them by order: each ReadObject with nullptr
  // goes on to the next element.
  ASSERT_TRUE(out.WriteObject(nullptr, &point));
  ASSERT_TRUE(out.WriteObject(nullptr, &size));
  ASSERT_TRUE(out.WriteObject(nullptr, &rect));
  ASSERT_TRUE(out.SaveAndClose());

  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  // These three are used again for the partial elements below, where the values left from this
  // first read tell "kept" from "set to zero".
  VPoint p;
  VSize s;
  VRect r;
  ASSERT_TRUE(in.ReadObject(nullptr, &p));
  ASSERT_TRUE(in.ReadObject(nullptr, &s));
  ASSERT_TRUE(in.ReadObject(nullptr, &r));
  EXPECT_EQ(p.GetPoint().x, -3);
  EXPECT_EQ(p.GetPoint().y, 7);
  EXPECT_TRUE(s.IsEqual(&size));
  EXPECT_EQ(r.GetRect().origin.y, 2);
  EXPECT_EQ(r.GetRect().size.height, 4);

  VXMLFile partial;
  ASSERT_TRUE(OpenText(partial,
                       "<root><object class=\"VPoint\" y=\"5\"/><object class=\"VSize\" width=\"8\"/>"
                       "<object class=\"VRect\" width=\"9\"/></root>"));
  ASSERT_TRUE(partial.ReadObject(nullptr, &p));
  ASSERT_TRUE(partial.ReadObject(nullptr, &s));
  ASSERT_TRUE(partial.ReadObject(nullptr, &r));
  // Point and size keep what the element leaves out: (-3, 7) read with y="5" gives (-3, 5), and 10
  // x 20 read with width="8" gives 8 x 20.
  EXPECT_EQ(p.GetPoint().x, -3);
  EXPECT_EQ(p.GetPoint().y, 5);
  EXPECT_EQ(s.GetSize().width, 8);
  EXPECT_EQ(s.GetSize().height, 20);
  // The rectangle zeroes what is missing: it held (1, 2, 3, 4), and width="9" alone turns it into
  // (0, 0, 9, 0).
  EXPECT_EQ(r.GetRect().origin.x, 0);
  EXPECT_EQ(r.GetRect().origin.y, 0);
  EXPECT_EQ(r.GetRect().size.width, 9);
  EXPECT_EQ(r.GetRect().size.height, 0);
}

TEST_F(XMLFormsTest, ColourComponentsRoundTripAndAreLimitedOnReading) {
  VColour colour(10, 20, 30, 40, "tint");
  VXMLFile in;
  WriteAndReopen(&colour, in);
  VColour read;
  ASSERT_TRUE(in.ReadObject("it", &read));
  EXPECT_TRUE(read.IsEqual(&colour));

  VXMLFile text;
  // Red lies above the range, green below it, and blue is left out.
  ASSERT_TRUE(OpenText(text, "<root><object class=\"VColour\" red=\"300\" green=\"-4\" alpha=\"7\"/></root>"));
  // Nonzero start values make a kept component visible: blue stays 3, while 300 is limited to 255
  // and -4 to 0.
  VColour limited(1, 2, 3, 4);
  ASSERT_TRUE(text.ReadObject(nullptr, &limited));
  EXPECT_EQ(limited.GetRed(), 255);
  EXPECT_EQ(limited.GetGreen(), 0);
  EXPECT_EQ(limited.GetBlue(), 3);
  EXPECT_EQ(limited.GetAlpha(), 7);
  // Red is the lowest byte, green counts 256 and blue 65536, so 3 * 65536 + 0 * 256 + 255 =
  // 196863; alpha takes no part.
  EXPECT_EQ(limited.ToCOLORREF(), 3u * 65536u + 255u);
}

TEST_F(XMLFormsTest, ArrayRoundTripsItsItemsByClassIncludingNestedArrays) {
  VObjectArray* array = VObjectArray::Create();
  VObjectArray* inner = VObjectArray::Create();
  VString* text = VString::CreateWithString("hello");
  VPoint* point = new VPoint(SPoint{4, 5});
  inner->AddObject(VColour::Blue());
  array->AddObject(text);
  array->AddObject(point);
  array->AddObject(inner);
  // The array holds its own references, so the creator's are given up here and the items live
  // until the array lets them go.
  text->Release();
  point->Release();
  inner->Release();

  VXMLFile in;
  WriteAndReopen(array, in, "array.xml");
  // Checked apart from the queries, so that a missing tool shows up under its own message and not
  // only as wrong XPath results.
  EXPECT_STRNE(XMLLINT, "") << "xmllint is not installed (scripts/setup installs libxml2-utils)";
  {
    const std::string path = TempPath("array.xml");
    EXPECT_EQ(xmltest::XPath(XMLLINT, path, "string(/root/object/@count)"), "3");
    // Items carry a class to create them by but no name, since their place in the array is their
    // order in the file.
    EXPECT_EQ(xmltest::XPath(XMLLINT, path, "count(/root/object/object[@class and not(@name)])"), "3");
    EXPECT_EQ(xmltest::XPath(XMLLINT, path, "string(/root/object/object[3]/object/@class)"), "VColour");
  }

  VObjectArray* read = VObjectArray::Create();
  read->AddObject(VColour::Red());  // replaced by what the file holds
  // A complete array must be read without a single log line; the next test covers the messages.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(in.ReadObject(nullptr, read));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Back at depth 1, the root: reading the nested arrays has left every level it entered.
  EXPECT_EQ(in.GetDepth(), 1);
  ASSERT_EQ(read->Count(), 3);
  EXPECT_TRUE(read->ObjectAtIndex(0)->IsEqual(array->ObjectAtIndex(0)));
  // The array is the only owner of the item it read; a count of 2 would mean that the reader had
  // kept its creation reference.
  EXPECT_EQ(read->ObjectAtIndex(0)->RetainCount(), 1);
  // The class is asserted before the static_cast below, which checks nothing itself.
  ASSERT_EQ(read->ObjectAtIndex(1)->GetClass(), VPoint::StaticClass());
  EXPECT_EQ(static_cast<VPoint*>(read->ObjectAtIndex(1))->GetPoint().y, 5);
  ASSERT_EQ(read->ObjectAtIndex(2)->GetClass(), VObjectArray::StaticClass());
  auto* readInner = static_cast<VObjectArray*>(read->ObjectAtIndex(2));
  ASSERT_EQ(readInner->Count(), 1);
  EXPECT_TRUE(readInner->ObjectAtIndex(0)->IsEqual(VColour::Blue()));
  read->Release();
  array->Release();
}

TEST_F(XMLFormsTest, ArrayReadingSkipsAndLogsElementsItCannotUse) {
  // Without a "count" attribute the children are still read. Only the first and the last can be
  // used: the others lack a class, name an unknown one, name one that cannot be created this way,
  // or are not "object" elements.
  const std::string text =
      "<root><object class=\"VObjectArray\">"
      "<object class=\"VPoint\" x=\"1\"/>"
      "<object/>"
      "<object class=\"NoSuchClass\"/>"
      "<object class=\"VStringTokenizer\"/>"
      "<other class=\"VPoint\"/>"
      "<OBJECT class=\"VPoint\" x=\"2\"/>"
      "</object></root>";
  VXMLFile file;
  ASSERT_TRUE(OpenText(file, text));
  VObjectArray* array = VObjectArray::Create();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(file.ReadObject(nullptr, array));
  // One line for the missing count and one for each of the three unusable "object" elements; the
  // element "other" is passed over without a word.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "VObjectArray::SerializeAsXML - Attribute 'count' not found\n"
            "VObjectArray::SerializeAsXML - Attribute 'class' not found\n"
            "VObjectArray::SerializeAsXML - No class for className 'NoSuchClass'\n"
            "VObjectArray::SerializeAsXML - Error allocating new object of class: VStringTokenizer\n");
  ASSERT_EQ(array->Count(), 2);
  // Skipped elements leave no gaps, so the sixth child lands at index 1. It is written "OBJECT",
  // which shows that case does not matter in the element name.
  EXPECT_EQ(static_cast<VPoint*>(array->ObjectAtIndex(1))->GetPoint().x, 2);
  EXPECT_EQ(file.GetDepth(), 1);
  array->Release();
}

// Gives a value of the wanted type, which the caller owns and must release. kUnknown falls to the
// default and stays as constructed.
VValue* MakeValue(int type) {
  auto* value = new VValue();
  switch (type) {
    case VValue::kBool:
      value->SetBool(true);
      break;
    case VValue::kChar:
      // A negative char shows whether the sign survives the trip through text.
      value->SetChar(static_cast<char>(-5));
      break;
    case VValue::kInt:
      value->SetInt(-123456);
      break;
    case VValue::kDouble:
      // 0.1 has no exact binary form, so the equality check passes only if enough digits are
      // written.
      value->SetDouble(0.1);
      break;
    case VValue::kString:
      value->SetString(VString("some text"));
      break;
    case VValue::kObject: {
      auto* colour = new VColour(8, 9, 10, 11);
      value->SetObject(colour);
      colour->Release();
      break;
    }
    case VValue::kPointer:
      value->SetPointer(value);
      break;
    default:
      break;
  }
  return value;
}

TEST_F(XMLFormsTest, ValuesOfEveryTypeRoundTripUnderTheirTypeNames) {
  // Indexed by the type code, so the order here must follow the enumerators from kUnknown to
  // kPointer; a new type needs its name at the same place.
  const char* names[] = {"unknown", "bool", "char", "int", "double", "string", "object", "pvoid"};
  for (int type = VValue::kUnknown; type <= VValue::kPointer; ++type) {
    VValue* value = MakeValue(type);
    VXMLFile in;
    WriteAndReopen(value, in, std::string("value") + std::to_string(type) + ".xml");
    ASSERT_TRUE(in.EnterElement("object"));
    const char* typeName = nullptr;
    ASSERT_TRUE(in.ReadCString("type", typeName)) << type;
    EXPECT_STREQ(typeName, names[type]);
    ASSERT_TRUE(in.GoToParent());

    // The value read into held a string before: it must not survive the read.
    VValue read;
    read.SetString(VString("previous"));
    ASSERT_TRUE(in.ReadObject("it", &read)) << type;
    EXPECT_EQ(read.GetType(), type == VValue::kUnknown ? VValue::kUnknown : value->GetType()) << type;
    if (type == VValue::kPointer) {
      // A pointer comes back with its type but not its address.
      EXPECT_FALSE(read.IsEqual(value));
    } else {
      EXPECT_TRUE(read.IsEqual(value)) << type;
    }
    value->Release();
  }
}

TEST_F(XMLFormsTest, ValueReadingCopesWithUnknownTypesAndMissingObjects) {
  VXMLFile file;
  ASSERT_TRUE(OpenText(file,
                       "<root>"
                       "<object class=\"VValue\" name=\"a\" type=\"float\" value=\"1\"/>"
                       "<object class=\"VValue\" name=\"b\" type=\"object\"><object class=\"Nope\"/></object>"
                       "<object class=\"VValue\" name=\"c\" type=\"object\"/>"
                       "<object class=\"VValue\" name=\"d\" type=\"char\" value=\"321\"/>"
                       "<object class=\"VValue\" name=\"e\" type=\"bool\" value=\"1\"/>"
                       "</root>"));
  // Starts with a number, so that kUnknown after reading the type "float" shows the old content
  // was dropped.
  VValue value(5);
  ASSERT_TRUE(file.ReadObject("a", &value));
  EXPECT_EQ(value.GetType(), VValue::kUnknown);

  // Lives on the stack with one reference of its own. SetObject adds another, and reading "b" must
  // give back exactly that one, which the count of 1 below confirms.
  VPoint held;
  value.SetObject(&held);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(file.ReadObject("b", &value));
  ASSERT_TRUE(file.ReadObject("c", &value));
  // "b" names a class that does not exist and "c" holds no object at all, which the log shows as
  // '-'. Both reads still succeed and leave the type kObject.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "VValue::SerializeAsXML - Could not read class 'Nope'\n"
            "VValue::SerializeAsXML - Could not read class '-'\n");
  EXPECT_EQ(value.GetType(), VValue::kObject);
  EXPECT_EQ(held.RetainCount(), 1);
  EXPECT_EQ(file.GetDepth(), 1);

  ASSERT_TRUE(file.ReadObject("d", &value));
  EXPECT_EQ(value.GetType(), VValue::kChar);
  // Only the low eight bits fit a char: 321 - 256 = 65.
  EXPECT_EQ(value.GetInt(), 321 - 256);
  ASSERT_TRUE(file.ReadObject("e", &value));
  // The text "1" does not count as true for a bool.
  EXPECT_FALSE(value.GetBool());
}

}  // namespace
