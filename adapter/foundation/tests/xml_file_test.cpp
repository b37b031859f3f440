// XML object files: the cursor, typed attributes, nested objects, refused input and
// the atomic save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <limits>
#include <string>

#include "FoundationLibrary.h"
#include "IXMLFileIO.h"
#include "SRect.h"
#include "VClass.h"
#include "VColour.h"
#include "VImage.h"
#include "VPoint.h"
#include "VString.h"
#include "VXMLFile.h"
#include "VXMLFileIOTinyXml.h"
#include "VXMLFileIOTinyXmlFactory.h"
#include "support/XmlTestFiles.h"

using namespace VFoundation;
using xmltest::ReadText;
using xmltest::TempPath;
using xmltest::WriteText;

namespace {

// Exercises VXMLFile through its public calls, which move a cursor over the nodes of one document.
// Opening a file or a text puts the cursor on the root element at depth 1; attribute calls act on
// the node under it, and the Enter, Next, Find and GoToParent calls move it. Tests that need a
// saved file write it under a temporary path, then read it back with a second VXMLFile, with
// xmllint or as plain text. The back end comes from a factory shared by all VXMLFile objects, so
// the test that removes it installs a new one before ending.
class XMLFileTest : public testing::Test {
 protected:
  // Runs before each test, so InitializeLibrary has to accept repeated calls within one process.
  void SetUp() override { InitializeLibrary(); }

  // Opens text for reading with its root element "root" entered.
  bool OpenText(VXMLFile& file, const std::string& text, const char* root = "root") {
    // The length is passed without the terminating null, and it must fit 32 bits. A null root
    // accepts whatever root element the text has.
    return file.OpenFromText("text", text.c_str(), static_cast<std::uint32_t>(text.size()), root);
  }

  std::string XPath(const std::string& path, const std::string& expression) {
    return xmltest::XPath(XMLLINT, path, expression);
  }

  // An empty XMLLINT string means the tool was not found. Tests that query with XPath must check
  // this first.
  bool HaveXmllint() const { return *XMLLINT != '\0'; }
};

TEST_F(XMLFileTest, WrittenObjectCarriesClassNameAndItsOwnAttributesWithoutDeclaration) {
  ASSERT_TRUE(HaveXmllint()) << "xmllint is not installed (scripts/setup installs libxml2-utils)";
  const std::string path = TempPath("knob.xml");
  VXMLFile file;
  ASSERT_TRUE(file.OpenForWriting(path.c_str(), "form"));
  EXPECT_TRUE(file.IsWriting());
  VPoint point(SPoint{3, -4});
  EXPECT_TRUE(file.WriteObject("knob1", &point));
  EXPECT_EQ(file.GetDepth(), 1);
  // A null name is accepted and leaves the name attribute out, while the null object on the next
  // line is refused and adds no element. That is why the saved form holds two objects, not three.
  EXPECT_TRUE(file.WriteObject(nullptr, VColour::Red()));
  EXPECT_FALSE(file.WriteObject("none", nullptr));
  ASSERT_TRUE(file.SaveAndClose());
  EXPECT_FALSE(file.IsOpen());

  const std::string text = ReadText(path);
  EXPECT_EQ(text.find("<?xml"), std::string::npos) << text;
  EXPECT_EQ(XPath(path, "count(/form/object)"), "2");
  // All conditions sit in one predicate, so they must hold on the same element. The count is then
  // 1 or 0, never a sum of partial matches.
  EXPECT_EQ(XPath(path, "count(/form/object[1][@class='VPoint' and @name='knob1' and @x='3' and @y='-4'])"), "1");
  EXPECT_EQ(XPath(path, "count(//@version)"), "0");
  EXPECT_EQ(XPath(path, "count(/form/object[2]/@name)"), "0");
  EXPECT_EQ(XPath(path, "string(/form/object[2]/@red)"), "255");
}

struct BoolCase {
  const char* text;
  bool expected;
};

TEST_F(XMLFileTest, BooleansAreTrueOnlyForYesOrTrueIgnoringCase) {
  for (const BoolCase& c :
       {BoolCase{"YES", true}, BoolCase{"True", true}, BoolCase{"yes", true}, BoolCase{"TRUE", true},
        BoolCase{"1", false}, BoolCase{"on", false}, BoolCase{"false", false}, BoolCase{"truex", false}}) {
    VXMLFile file;
    ASSERT_TRUE(OpenText(file, std::string("<root flag=\"") + c.text + "\"/>"));
    // Starts as the opposite of the expected result, so a read that returned true without storing
    // anything would be caught. The return value only says that the attribute was there: "1" and
    // "on" return true and store false.
    bool value = !c.expected;
    EXPECT_TRUE(file.ReadBool("flag", value)) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }
}

TEST_F(XMLFileTest, NumbersAreWrittenToReadBackExactly) {
  const std::string path = TempPath("numbers.xml");
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
  EXPECT_TRUE(out.WriteDouble("tenth", 0.1));
  // Nine significant digits: the six of a plain %g would give 0.123457 and fail the exact
  // comparison below. Likewise 1234567 would become 1.23457e+06 and read back as 1234570.
  EXPECT_TRUE(out.WriteDouble("precise", 0.123456789));
  EXPECT_TRUE(out.WriteDouble("big", 1234567.0));
  EXPECT_TRUE(out.WriteFloat("single", 0.3f));
  EXPECT_TRUE(out.WriteInt("low", std::numeric_limits<std::int32_t>::min()));
  EXPECT_TRUE(out.WriteBool("yes", true));
  EXPECT_TRUE(out.WriteBool("no", false));
  ASSERT_TRUE(out.SaveAndClose());

  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  const char* text = nullptr;
  ASSERT_TRUE(in.ReadCString("tenth", text));
  // The text must also be short. Writing 17 digits would read back exactly too, but would give
  // 0.10000000000000001 here.
  EXPECT_STREQ(text, "0.1");
  ASSERT_TRUE(in.ReadCString("yes", text));
  EXPECT_STREQ(text, "true");
  ASSERT_TRUE(in.ReadCString("no", text));
  EXPECT_STREQ(text, "false");
  double value = 0;
  EXPECT_TRUE(in.ReadDouble("precise", value));
  EXPECT_EQ(value, 0.123456789);
  EXPECT_TRUE(in.ReadDouble("big", value));
  EXPECT_EQ(value, 1234567.0);
  float single = 0;
  EXPECT_TRUE(in.ReadFloat("single", single));
  EXPECT_EQ(single, 0.3f);
  std::int32_t low = 0;
  EXPECT_TRUE(in.ReadInt("low", low));
  EXPECT_EQ(low, std::numeric_limits<std::int32_t>::min());
}

// A number as printf formats it, which is how such files have always been written.
template <typename... Arguments>
std::string Printed(const char* format, Arguments... arguments) {
  // The longest text made here, a rectangle of four longs, fits easily, and snprintf would cut
  // anything longer to 127 characters. The arguments are not converted to suit the format, so %li
  // needs a real long; hence the casts and L suffixes at the calls.
  char text[128];
  std::snprintf(text, sizeof text, format, arguments...);
  return text;
}

TEST_F(XMLFileTest, FilesWithNumbersInTheirPrintfFormsStillRead) {
  struct RealCase {
    const char* name;
    double value;
    // Selects ReadFloat instead of ReadDouble. The value is then a float widened to double, which
    // loses nothing.
    bool single;
  };
  // The last entry prints as about 1.4013e-45, which rounds back to the smallest subnormal float.
  // A reader that treated subnormals as out of range would fail on it.
  const RealCase reals[] = {
      {"tenth", 0.1, false},     {"precise", 0.123456789, false},
      {"big", 1234567.0, false}, {"huge", 1e300, false},
      {"tiny", -2.5e-7, false},  {"zero", 0.0, false},
      {"single", 0.3f, true},    {"subnormal", std::numeric_limits<float>::denorm_min(), true},
  };
  const std::int32_t ints[] = {std::numeric_limits<std::int32_t>::min(), -1, 0,
                               std::numeric_limits<std::int32_t>::max()};
  std::string text = "<root";
  for (const RealCase& r : reals) text += std::string(" ") + r.name + "=\"" + Printed("%g", r.value) + "\"";
  for (std::size_t i = 0; i < std::size(ints); ++i) {
    text += " int" + std::to_string(i) + "=\"" + Printed("%li", static_cast<long>(ints[i])) + "\"";
  }
  text += " yes=\"true\" no=\"false\" rect=\"" + Printed("[x:%li y:%li w:%li h:%li]", -3L, 4L, 100L, 20L) + "\">";
  text += "<object class=\"VPoint\" name=\"p\" x=\"" + Printed("%li", -7L) + "\" y=\"" + Printed("%li", 9L) + "\"/>";
  text += "<object class=\"VColour\" name=\"c\" red=\"255\" green=\"128\" blue=\"0\" alpha=\"64\"/>";
  text += "<note>plain text, not CDATA: &amp; &lt;tag&gt;</note></root>";
  const std::string path = TempPath("printed.xml");
  WriteText(path, text);

  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root")) << text;
  for (const RealCase& r : reals) {
    SCOPED_TRACE(r.name);
    // What atof makes of the printed text, as a float where the value is one.
    const double printed = std::strtod(Printed("%g", r.value).c_str(), nullptr);
    // The expected value comes from the printed text, not from the table, because %g keeps six
    // digits: 0.123456789 is stored as 0.123457, and that is what must come back. The starting
    // value of -1 is not in the table, so a read that stores nothing shows up.
    if (r.single) {
      float value = -1.0f;
      EXPECT_TRUE(in.ReadFloat(r.name, value));
      EXPECT_EQ(value, static_cast<float>(printed));
    } else {
      double value = -1.0;
      EXPECT_TRUE(in.ReadDouble(r.name, value));
      EXPECT_EQ(value, printed);
    }
  }
  for (std::size_t i = 0; i < std::size(ints); ++i) {
    // 1 is not among the tested integers, so a value left unwritten cannot pass.
    std::int32_t value = 1;
    EXPECT_TRUE(in.ReadInt(("int" + std::to_string(i)).c_str(), value));
    EXPECT_EQ(value, ints[i]);
  }
  bool yes = false, no = true;
  EXPECT_TRUE(in.ReadBool("yes", yes));
  EXPECT_TRUE(in.ReadBool("no", no));
  EXPECT_TRUE(yes);
  EXPECT_FALSE(no);
  SRect rect{};
  EXPECT_TRUE(in.ReadRect("rect", rect));
  EXPECT_EQ(rect.origin.x, -3);
  EXPECT_EQ(rect.origin.y, 4);
  EXPECT_EQ(rect.size.width, 100);
  EXPECT_EQ(rect.size.height, 20);
  VPoint point(SPoint{0, 0});
  // Both ReadObject calls leave the cursor on the root again, which the next object and the
  // EnterElement further down rely on.
  EXPECT_TRUE(in.ReadObject("p", &point));
  EXPECT_EQ(point.GetPoint().x, -7);
  EXPECT_EQ(point.GetPoint().y, 9);
  VColour colour;
  EXPECT_TRUE(in.ReadObject("c", &colour));
  EXPECT_EQ(colour.GetRed(), 255);
  EXPECT_EQ(colour.GetGreen(), 128);
  EXPECT_EQ(colour.GetBlue(), 0);
  EXPECT_EQ(colour.GetAlpha(), 64);
  ASSERT_TRUE(in.EnterElement("note"));
  ASSERT_TRUE(in.EnterText());
  const char* note = nullptr;
  ASSERT_TRUE(in.GetText(note));
  EXPECT_STREQ(note, "plain text, not CDATA: & <tag>");
}

TEST_F(XMLFileTest, ReadsParseAsTheCLibraryDoesAndLeaveValuesAloneWhenAbsentOrEmpty) {
  VXMLFile file;
  // The number stops at the first character that does not fit, so "12abc" gives 12. A value too
  // large for 32 bits is held at the limit: 99999999999 reads as 2147483647, where simply dropping
  // the high bits would give 1215752191.
  ASSERT_TRUE(OpenText(file, "<root huge=\"1e+300\" num=\"12abc\" empty=\"\" over=\"99999999999\"/>"));
  double huge = 0;
  EXPECT_TRUE(file.ReadDouble("huge", huge));
  EXPECT_EQ(huge, 1e300);
  std::int32_t n = 0;
  EXPECT_TRUE(file.ReadInt("num", n));
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(file.ReadInt("over", n));
  EXPECT_EQ(n, std::numeric_limits<std::int32_t>::max());

  // A known value shows that the two failed reads below leave the variable untouched, so callers
  // can preload a default.
  n = 7;
  EXPECT_FALSE(file.ReadInt("empty", n));
  EXPECT_FALSE(file.ReadInt("absent", n));
  EXPECT_EQ(n, 7);
  bool flag = true;
  EXPECT_FALSE(file.ReadBool("empty", flag));
  EXPECT_TRUE(flag);
  VString keep("kept");
  EXPECT_FALSE(file.ReadString("empty", keep));
  EXPECT_STREQ(keep.CString(), "kept");
  const char* text = nullptr;
  // Unlike the typed reads and ReadString, ReadCString counts an empty attribute as present. It is
  // the way to tell an empty attribute from a missing one.
  EXPECT_TRUE(file.ReadCString("empty", text));
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(file.ReadInt(nullptr, n));
}

TEST_F(XMLFileTest, CStringsAndNullNamesAreRefusedWhenWriting) {
  VXMLFile file;
  // Writing before any open fails and changes nothing that the later open depends on.
  EXPECT_FALSE(file.WriteInt("early", 1));
  ASSERT_TRUE(file.OpenForWriting(TempPath("c.xml").c_str(), "root"));
  EXPECT_FALSE(file.WriteCString("text", nullptr));
  EXPECT_FALSE(file.WriteCString(nullptr, "x"));
  EXPECT_TRUE(file.WriteString("text", VString("a\"b<c>&'d\n")));
  const char* text = nullptr;
  // A file open for writing can also be read. The value comes back from the document in memory,
  // without a save, and with its special characters as they were given.
  ASSERT_TRUE(file.ReadCString("text", text));
  EXPECT_STREQ(text, "a\"b<c>&'d\n");
}

TEST_F(XMLFileTest, FlagsSkipDefaultsOnWritingAndFallBackToThemOnReading) {
  const std::string path = TempPath("flags.xml");
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
  // Bits 0x1 and 0x4 are set and 0x2 is clear, so the three writes below cover a flag equal to its
  // default and one differing in each direction.
  std::uint32_t flags = 0x5;
  EXPECT_TRUE(out.WriteFlag("one", &flags, 0x1, true));    // equal to its default: not written
  EXPECT_TRUE(out.WriteFlag("two", &flags, 0x2, true));    // clear, default set: "false"
  EXPECT_TRUE(out.WriteFlag("four", &flags, 0x4, false));  // set, default clear: "true"
  ASSERT_TRUE(out.SaveAndClose());

  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  const char* text = nullptr;
  EXPECT_FALSE(in.ReadCString("one", text));
  // Starts with only the bit that the file will clear. "one" is absent, so its default sets 0x1
  // (now 0x3) though the call returns false; "two" clears 0x2 (0x1); "four" sets 0x4 (0x5). The
  // final missing flag has a clear default, which removes 0x1 and leaves 0x4.
  std::uint32_t read = 0x2;
  EXPECT_FALSE(in.ReadFlag("one", &read, 0x1, true));
  EXPECT_TRUE(in.ReadFlag("two", &read, 0x2, true));
  // SerializeFlag takes its direction from the mode of the file, so here it reads.
  EXPECT_TRUE(in.SerializeFlag("four", &read, 0x4, false));
  EXPECT_EQ(read, 0x5u);
  EXPECT_FALSE(in.ReadFlag("missing", &read, 0x1, false));
  EXPECT_EQ(read, 0x4u);
}

TEST_F(XMLFileTest, RectanglesUseTheirTextForm) {
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(TempPath("r.xml").c_str(), "root"));
  SRect rect{{1, 2}, {3, 4}};
  EXPECT_TRUE(out.WriteRect("rect", rect));
  const char* text = nullptr;
  ASSERT_TRUE(out.ReadCString("rect", text));
  EXPECT_STREQ(text, "[x:1 y:2 w:3 h:4]");
  // The longest text a rectangle can produce: with two 11-character minimums and two 10-character
  // maximums it comes to 55 characters.
  SRect extreme{{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()},
                {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()}};
  EXPECT_TRUE(out.WriteRect("extreme", extreme));

  VXMLFile in;
  // Braces with equals signs are read as well as brackets with colons, but the second rectangle
  // mixes the separators and is refused.
  ASSERT_TRUE(OpenText(in, "<root a=\"{ x=1 y=2 w=3 h=4 }\" bad=\"[x:1 y=2 w:3 h:4]\"/>"));
  SRect read{};
  EXPECT_TRUE(in.ReadRect("a", read));
  EXPECT_EQ(read.size.height, 4);
  EXPECT_FALSE(in.ReadRect("bad", read));
  // A rectangle that cannot be parsed is set to zero, unlike the numbers, which keep their value.
  // The variable still held 1, 2, 3, 4 from the read before.
  EXPECT_EQ(read.origin.x, 0);
  EXPECT_EQ(read.size.height, 0);
  EXPECT_FALSE(in.ReadRect("absent", read));
}

TEST_F(XMLFileTest, ImagesAreStoredByNameAndLoadedOnReading) {
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(TempPath("i.xml").c_str(), "root"));
  VImage image;
  // Only the name is set and no picture is loaded, since writing an image stores its name and not
  // its pixels.
  image.SetName("pictures/knob.tga");
  EXPECT_TRUE(out.WriteImage("im", &image));
  EXPECT_FALSE(out.WriteImage("none", nullptr));
  const char* text = nullptr;
  ASSERT_TRUE(out.ReadCString("im", text));
  EXPECT_STREQ(text, "pictures/knob.tga");

  // A name that loads nothing keeps the image in the slot, and still reads as true.
  VXMLFile in;
  ASSERT_TRUE(OpenText(in, "<root im=\"no-such-image.tga\"/>"));
  VImage* slot = &image;
  EXPECT_TRUE(in.ReadImage("im", &slot));
  EXPECT_EQ(slot, &image);
  EXPECT_FALSE(in.ReadImage("absent", &slot));
}

TEST_F(XMLFileTest, ReadObjectSkipsOtherClassesAndNamesAndEndsOnTheParent) {
  const std::string text =
      "<root><OBJECT class=\"VColour\" red=\"1\"/>"
      "<Object class=\"vpoint\" name=\"other\" x=\"9\"/>"
      "<object class=\"VPOINT\" name=\"KNOB1\" x=\"5\" y=\"6\"/>"
      "<object class=\"VPoint\" x=\"7\"/></root>";
  VXMLFile file;
  ASSERT_TRUE(OpenText(file, text));
  VPoint point;
  // Tag, class and name are compared without regard to case. The first element has the wrong class
  // and the second the wrong name, so the third is read although it says VPOINT and KNOB1.
  EXPECT_TRUE(file.ReadObject("knob1", &point));
  EXPECT_EQ(point.GetPoint().x, 5);
  EXPECT_EQ(point.GetPoint().y, 6);
  EXPECT_EQ(file.GetDepth(), 1);
  EXPECT_EQ(file.GetNodeType(), IXMLFileIO::kElementNode);

  VPoint unnamed;
  // A null name takes the first object of the class even if that object has a name, here "other"
  // with x 9. That element lies before the one just read, so each search starts again from the
  // first child.
  EXPECT_TRUE(file.SerializeObject(nullptr, &unnamed));
  EXPECT_EQ(unnamed.GetPoint().x, 9);

  EXPECT_FALSE(file.ReadObject("x", nullptr));
  VPoint missing(SPoint{1, 1});
  EXPECT_FALSE(file.ReadObject("absent", &missing));
  EXPECT_EQ(missing.GetPoint().x, 1);
  EXPECT_EQ(file.GetDepth(), 1);
}

TEST_F(XMLFileTest, ReadNewObjectOfClassWantsAKnownClassUnderTheBaseWithAFactory) {
  const std::string text =
      "<root><object class=\"NoSuchClass\"/>"
      "<object class=\"VStringTokenizer\"/>"
      "<object class=\"VPoint\" name=\"p\" x=\"2\"/>"
      "<object class=\"VColour\" name=\"c\" green=\"200\"/></root>";
  VXMLFile file;
  ASSERT_TRUE(OpenText(file, text));
  // The colour comes last, so the search has to pass an unknown class and two objects that are not
  // colours instead of stopping at them.
  VObject* colour = file.ReadNewObjectOfClass(nullptr, VColour::StaticClass());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->GetClass(), VColour::StaticClass());
  EXPECT_EQ(static_cast<VColour*>(colour)->GetGreen(), 200);
  // The new object arrives with a single reference that belongs to the caller, who must release
  // it.
  EXPECT_EQ(colour->RetainCount(), 1);
  colour->Release();
  EXPECT_EQ(file.GetDepth(), 1);

  VObject* point = file.ReadNewObjectOfClass("P", VObject::StaticClass());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(static_cast<VPoint*>(point)->GetPoint().x, 2);
  point->Release();

  // The name matches, but a VColour is not a VPoint, so nothing is created. Both the name and the
  // base class have to agree.
  EXPECT_EQ(file.ReadNewObjectOfClass("c", VPoint::StaticClass()), nullptr);
  EXPECT_EQ(file.ReadNewObjectOfClass(nullptr, nullptr), nullptr);
  EXPECT_EQ(file.GetDepth(), 1);

  VXMLFile writer;
  ASSERT_TRUE(writer.OpenForWriting(TempPath("w.xml").c_str(), "root"));
  EXPECT_EQ(writer.ReadNewObjectOfClass(nullptr, VObject::StaticClass()), nullptr);
}

TEST_F(XMLFileTest, ElementsAreFoundByTheirNameAttribute) {
  VXMLFile file;
  ASSERT_TRUE(OpenText(file,
                       "<root><style name=\"a\" v=\"1\"/><other name=\"b\"/><style name=\"B\" v=\"2\"/>"
                       "<style name=\"b\" v=\"3\"/></root>"));
  std::int32_t v = 0;
  // The element called other also has the name b, but its tag differs. The first match is
  // therefore the style named "B", with v 2.
  ASSERT_TRUE(file.FindElementWithName("STYLE", "b"));
  EXPECT_TRUE(file.ReadInt("v", v));
  EXPECT_EQ(v, 2);
  ASSERT_TRUE(file.FindNextElementWithName("style", "b"));
  EXPECT_TRUE(file.ReadInt("v", v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(file.FindNextElementWithName("style", "b"));
  // A failed FindNextElementWithName leaves the cursor on the last match, one level down. A failed
  // FindElementWithName, on the next line, leaves it on the parent.
  EXPECT_TRUE(file.GoToParent());
  EXPECT_FALSE(file.FindElementWithName("style", "zzz"));
  EXPECT_EQ(file.GetDepth(), 1);

  const std::string path = TempPath("find.xml");
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
  // On a file open for writing, a find that has nothing to match creates the element, gives it the
  // name attribute and enters it.
  ASSERT_TRUE(out.FindElementWithName("style", "s1"));
  const char* name = nullptr;
  ASSERT_TRUE(out.ReadCString("name", name));
  EXPECT_STREQ(name, "s1");
  EXPECT_EQ(out.GetDepth(), 2);
}

TEST_F(XMLFileTest, CursorDescendsOnlyAfterBeginChildrenAndWalksNodesAndTexts) {
  VXMLFile file;
  ASSERT_TRUE(OpenText(file, "<root><!-- note --><a/>text<b><c/></b></root>"));
  EXPECT_EQ(file.GetNodeType(), IXMLFileIO::kElementNode);
  EXPECT_FALSE(file.NextElement("b"));  // the root has no sibling
  // NextElement normally looks among the siblings of the current node. BeginChildren makes the
  // next such call start with the children instead, and EndChildren either cancels that or climbs
  // back from the child reached.
  EXPECT_TRUE(file.BeginChildren());
  EXPECT_TRUE(file.EndChildren());  // nothing visited: stays on the root
  EXPECT_EQ(file.GetDepth(), 1);
  EXPECT_TRUE(file.BeginChildren());
  ASSERT_TRUE(file.NextElement("B"));
  EXPECT_EQ(file.GetDepth(), 2);
  EXPECT_TRUE(file.EndChildren());
  EXPECT_EQ(file.GetDepth(), 1);

  ASSERT_TRUE(file.FirstChild());
  EXPECT_EQ(file.GetNodeType(), IXMLFileIO::kCommentNode);
  ASSERT_TRUE(file.NextNode());
  EXPECT_EQ(file.GetNodeType(), IXMLFileIO::kElementNode);
  ASSERT_TRUE(file.NextNode());
  EXPECT_EQ(file.GetNodeType(), IXMLFileIO::kTextNode);
  const char* text = nullptr;
  ASSERT_TRUE(file.GetText(text));
  EXPECT_STREQ(text, "text");
  // The only sibling after this text is an element. The failed call leaves the cursor on the text,
  // so the GoToParent below lands on the root.
  EXPECT_FALSE(file.NextText());
  EXPECT_TRUE(file.GoToParent());
  EXPECT_TRUE(file.EnterText());
  EXPECT_TRUE(file.GoToParent());
  EXPECT_TRUE(file.GoToParent());
  EXPECT_EQ(file.GetNodeType(), IXMLFileIO::kDocumentNode);
  EXPECT_FALSE(file.GoToParent());
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.GetNodeType(), IXMLFileIO::kUnknownNode);
  EXPECT_FALSE(file.EnterElement(nullptr));
}

TEST_F(XMLFileTest, TextNodesKeepTheirBlanksAndSpecialCharacters) {
  const std::string path = TempPath("texts.xml");
  // The second text contains the sequence that ends a CDATA section, so a writer using one cannot
  // copy the text into it unchanged. The first has runs of blanks and line ends that must survive
  // the trip.
  const char* texts[] = {"  two  blanks  \n\tand lines\r\n", "has ]]> inside & <tags>", ""};
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
  for (const char* text : texts) {
    ASSERT_TRUE(out.EnterElement("item"));
    ASSERT_TRUE(out.EnterText());
    EXPECT_FALSE(out.WriteInt("attribute", 1));  // a text node holds no attributes
    ASSERT_TRUE(out.SetText(text));
    // One step goes from the text to its item and the next from the item to the root, so that the
    // next round adds a sibling and does not nest deeper.
    ASSERT_TRUE(out.GoToParent());
    ASSERT_TRUE(out.GoToParent());
  }
  ASSERT_TRUE(out.SaveAndClose());

  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  ASSERT_TRUE(in.EnterElement("item"));
  const char* read = nullptr;
  ASSERT_TRUE(in.EnterText());
  ASSERT_TRUE(in.GetText(read));
  EXPECT_STREQ(read, texts[0]);
  ASSERT_TRUE(in.GoToParent());
  ASSERT_TRUE(in.NextElement("item"));
  ASSERT_TRUE(in.EnterText());
  ASSERT_TRUE(in.GetText(read));
  EXPECT_STREQ(read, texts[1]);
}

TEST_F(XMLFileTest, OpeningFailsForMissingMalformedAndMismatchedInput) {
  VXMLFile file;
  EXPECT_STREQ(file.GetErrorName(), "None");
  EXPECT_FALSE(file.OpenForReading(TempPath("no-such-file.xml").c_str(), "root"));
  EXPECT_FALSE(file.IsReading());
  EXPECT_FALSE(file.OpenForReading(nullptr, "root"));
  const std::string folder = TempPath("a-folder");
  // A folder is tested separately because on some systems opening one for reading succeeds and
  // only the read fails.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_FALSE(file.OpenForReading(folder.c_str(), "root"));
  EXPECT_FALSE(file.IsReading());

  for (const char* text : {"", "<root>", "<root></other>", "<root a=\"1></root>", "<root><a></root>", "plain"}) {
    EXPECT_FALSE(OpenText(file, text)) << text;
    EXPECT_FALSE(file.IsOpen()) << text;
    EXPECT_EQ(file.GetMode(), IXMLFileIO::kClosed) << text;
  }

  // Only the given length is parsed.
  const std::string longer = "<root/>garbage<";
  // Seven is the length of "<root/>", so the broken rest is never looked at. The opens that follow
  // reuse the same object without a Close in between.
  EXPECT_TRUE(file.OpenFromText("t", longer.c_str(), 7, "root"));
  EXPECT_FALSE(OpenText(file, "<other/>", "root"));
  EXPECT_TRUE(OpenText(file, "<other/>", nullptr));

  const std::string path = TempPath("bad.xml");
  WriteText(path, "<root><unclosed></root>");
  EXPECT_FALSE(file.OpenForReading(path.c_str(), "root"));
  EXPECT_FALSE(file.IsReading());
}

std::string Nested(int depth, const std::string& inner = "") {
  std::string text;
  // The quoted values contain a tag and an end mark, so a depth count that ignored quotes would go
  // wrong on every level.
  for (int i = 0; i < depth; ++i) text += "<e a='<x>' b=\"/>\">";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST_F(XMLFileTest, DocumentsNestedTooDeeplyAreRefusedBeforeParsing) {
  constexpr int kCap = VXMLFileIOTinyXml::kMaxDepth;
  VXMLFile file;
  // The tags inside the comment, the CDATA section and the processing instruction add no levels.
  // Neither does the self-closing element, which is accepted even though kCap elements are already
  // open around it.
  EXPECT_TRUE(OpenText(file, Nested(kCap, "<!-- <e><e> --><![CDATA[<e><e>]]><?pi <e> ?><self/>"), "e"));
  EXPECT_FALSE(OpenText(file, Nested(kCap + 1), "e"));
  // Far beyond what a recursive parser survives.
  EXPECT_FALSE(OpenText(file, Nested(200000), "e"));
  EXPECT_FALSE(file.IsOpen());

  // A declaration's quoted version may hold '>'; the rest is read as the parser reads it.
  EXPECT_FALSE(OpenText(file, "<?xml version=\"1>\"" + Nested(kCap + 1) + "?>", "e"));

  // Writing stops at the same depth.
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(TempPath("deep.xml").c_str(), "e"));
  // Starts at 1 because opening has already entered the root. The loop ends when EnterElement
  // refuses, and the document can still be saved afterwards.
  int depth = 1;
  while (out.EnterElement("e")) ++depth;
  EXPECT_EQ(depth, kCap);
  EXPECT_FALSE(out.EnterText());
  EXPECT_TRUE(out.SaveAndClose());
}

// Markup on which a simple scan and the parser disagree about depth. Each open string leaves the
// parser one level deeper, even where it seems to contain its own end tag.
struct HiddenLevels {
  const char* name;
  // Goes before the root element; the UTF-8 cases use it for a byte order mark or a declaration.
  const char* prefix;
  const char* open;  // one level as the parser reads it, whatever a plain scan sees
  const char* close;
};

std::string WithLevels(const HiddenLevels& c, int levels) {
  std::string text = std::string(c.prefix) + "<root>";
  for (int i = 0; i < levels; ++i) text += c.open;
  for (int i = 0; i < levels; ++i) text += c.close;
  return text + "</root>";
}

TEST_F(XMLFileTest, NestingIsCountedAsTheParserReadsIt) {
  // In the second case the parser takes everything from & to the semicolon as one reference, so
  // the end tag in it closes nothing: after three such levels a plain scan is at depth 0 and the
  // parser at 3. In the UTF-8 cases a lead byte claims the bytes after it: 0xe0 starts a
  // three-byte sequence and swallows "</", while 0xc3 starts a two-byte one and swallows the
  // quote.
  const HiddenLevels cases[] = {
      {"an unmatched quote in an unknown node", "", "<e><1'>", "</e>"},
      {"a reference hiding an end tag", "", "<e>&#x</e>x;", "</e>"},
      {"a reference hiding a quote", "", "<e a=\"&#x\"x;\">", "</e>"},
      {"a UTF-8 sequence hiding an end tag", "\xef\xbb\xbf", "<e>\xe0</e>", "</e>"},
      {"a UTF-8 sequence hiding a quote", "<?xml version=\"1.0\"?>", "<e a=\"\xc3\"\">", "</e>"},
  };
  // The root is the first level.
  constexpr int kAllowed = VXMLFileIOTinyXml::kMaxDepth - 1;
  VXMLFile file;
  for (const HiddenLevels& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(OpenText(file, WithLevels(c, kAllowed)));
    // One level more than allowed must fail. Together with the line above, this pins the count
    // exactly, so counting too many levels is caught as well as too few.
    EXPECT_FALSE(OpenText(file, WithLevels(c, kAllowed + 1)));
  }
  // About 40,000 open elements follow an unmatched quote. A scan that took the quote as the start
  // of a string would see none of them and pass them all to the recursive parser.
  std::string hostile = "<root><1'>";
  while (hostile.size() < 120000) hostile += "<e>";
  EXPECT_FALSE(OpenText(file, hostile));
}

TEST_F(XMLFileTest, SavingReplacesTheFileWholeAndLeavesNothingBehindOnFailure) {
  const std::string dir = TempPath("saves");
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string path = dir + "/form.xml";
  WriteText(path, "old contents");

  VXMLFile file;
  ASSERT_TRUE(file.OpenForWriting(path.c_str(), "root"));
  EXPECT_TRUE(file.WriteInt("n", 5));
  ASSERT_TRUE(file.SaveAndClose());
  EXPECT_EQ(file.GetMode(), IXMLFileIO::kClosed);
  VXMLFile check;
  ASSERT_TRUE(check.OpenForReading(path.c_str(), "root"));
  std::int32_t n = 0;
  EXPECT_TRUE(check.ReadInt("n", n));
  EXPECT_EQ(n, 5);

  // A target that is a folder cannot be replaced; a missing folder cannot be written.
  const std::string blocked = dir + "/blocked";
  ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
  // Opening for writing succeeds even for a target that cannot be written, because the target is
  // only touched on saving. Callers learn of the problem from SaveAndClose, which closes the file
  // even when it fails.
  ASSERT_TRUE(file.OpenForWriting(blocked.c_str(), "root"));
  EXPECT_FALSE(file.SaveAndClose());
  ASSERT_TRUE(file.OpenForWriting((dir + "/missing/form.xml").c_str(), "root"));
  EXPECT_FALSE(file.SaveAndClose());
  EXPECT_FALSE(file.IsOpen());

  struct stat info {};
  ASSERT_EQ(::stat(blocked.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  int entries = 0;
  DIR* listing = ::opendir(dir.c_str());
  ASSERT_NE(listing, nullptr);
  while (dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++entries;
  }
  ::closedir(listing);
  // The two entries are form.xml and the blocked folder. Each failed save must have removed its
  // temporary file.
  EXPECT_EQ(entries, 2) << "temporary files were left behind";

  // Closing without saving writes nothing; saving a reading file is a plain close.
  ASSERT_TRUE(file.OpenForWriting((dir + "/discarded.xml").c_str(), "root"));
  EXPECT_TRUE(file.Close());
  EXPECT_NE(::access((dir + "/discarded.xml").c_str(), F_OK), 0);
  ASSERT_TRUE(file.OpenForReading(path.c_str(), "root"));
  EXPECT_TRUE(file.SaveAndClose());
  EXPECT_EQ(ReadText(path).find("old contents"), std::string::npos);
}

TEST_F(XMLFileTest, CopyIsANewUnopenedFile) {
  VXMLFile file;
  ASSERT_TRUE(OpenText(file, "<root/>"));
  VXMLFile* copy = file.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsOpen());
  EXPECT_EQ(copy->GetErrorCode(), file.GetErrorCode());
  EXPECT_STREQ(copy->GetErrorName(), "None");
  // Copy hands its caller a reference, which has to be released.
  copy->Release();

  VObject* made = VClass::FindClass("VXMLFile") ? VClass::FindClass("VXMLFile")->CreateInstance() : nullptr;
  ASSERT_NE(made, nullptr);
  made->Release();
}

TEST_F(XMLFileTest, WithoutABackEndEveryOperationFails) {
  // This affects every VXMLFile in the process. The checks that follow use EXPECT, since a failing
  // ASSERT would return before the factory is put back.
  VXMLFile::SetFileIOFactory(nullptr);
  EXPECT_FALSE(VXMLFile::HasFileIOFactory());
  {
    VXMLFile file;
    EXPECT_FALSE(file.OpenFromText("t", "<root/>", 7, "root"));
    EXPECT_FALSE(file.OpenForWriting(TempPath("x.xml").c_str(), "root"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.IsReading());
    EXPECT_FALSE(file.EnterElement("a"));
    EXPECT_FALSE(file.WriteInt("a", 1));
    EXPECT_FALSE(file.SaveAndClose());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.GetNodeType(), IXMLFileIO::kUnknownNode);
    EXPECT_EQ(file.ReadNewObjectOfClass(nullptr, VObject::StaticClass()), nullptr);
    VPoint point;
    EXPECT_FALSE(point.SerializeAsXML(file));
    // A plain VObject fails here because no file is open; the same call succeeds at the end of the
    // test, once a document is.
    VObject plain;
    EXPECT_FALSE(plain.SerializeAsXML(file));
  }
  VXMLFile::SetFileIOFactory(new VXMLFileIOTinyXmlFactory());
  VXMLFile file;
  EXPECT_TRUE(file.OpenFromText("t", "<root/>", 7, "root"));
  VObject plain;
  EXPECT_TRUE(plain.SerializeAsXML(file));
}

}  // namespace
