// The probe's revision writes longer strings as element text and reads either form.
#include <gtest/gtest.h>

#include <string>

#include "VString.h"
#include "VXMLFile.h"
#include "VXMLFileIOTinyXmlFactory.h"

using namespace VFoundation;

namespace {

// Installs a new back end before each test and removes it afterwards, so no test depends on what
// another one left behind.
class ProbeStringXMLTest : public testing::Test {
 protected:
  // The probe never starts the whole library, so nothing has installed a back end.
  void SetUp() override { VXMLFile::SetFileIOFactory(new VXMLFileIOTinyXmlFactory()); }
  void TearDown() override { VXMLFile::SetFileIOFactory(nullptr); }

  static std::string TempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
  }
};

TEST_F(ProbeStringXMLTest, TenCharactersAreAnAttributeElevenAreElementTextAndBothReadBack) {
  const std::string path = TempPath("strings.xml");
  // The first two texts lie on either side of the limit of ten characters. The others try an empty
  // text, blanks and line breaks that must survive, and "]]>", which would end a CDATA section
  // early.
  const char* texts[] = {"0123456789", "0123456789A", "", "  padded\n  text\t ",
                         "  spaced   out text\n with ]]> and <&>  "};
  {
    VXMLFile out;
    ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
    for (const char* text : texts) {
      VString value(text);
      ASSERT_TRUE(out.WriteObject(nullptr, &value));
    }
    ASSERT_TRUE(out.SaveAndClose());
  }

  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  ASSERT_TRUE(in.EnterElement("object"));
  const char* attribute = nullptr;
  EXPECT_TRUE(in.ReadCString("string", attribute));
  EXPECT_STREQ(attribute, "0123456789");
  // A short string has no text node. The failed call must leave the position on the element, since
  // NextElement goes on from there.
  EXPECT_FALSE(in.EnterText());

  ASSERT_TRUE(in.NextElement("object"));
  EXPECT_FALSE(in.ReadCString("string", attribute));
  ASSERT_TRUE(in.EnterText());
  const char* text = nullptr;
  ASSERT_TRUE(in.GetText(text));
  EXPECT_STREQ(text, "0123456789A");
  // The first call climbs from the text to its element, the second from the element to the root,
  // so that the next EnterElement starts with the first object again.
  ASSERT_TRUE(in.GoToParent());
  ASSERT_TRUE(in.GoToParent());

  ASSERT_TRUE(in.EnterElement("object"));
  for (const char* expected : texts) {
    // The old content shows that reading really replaces it, which matters most for the empty
    // text.
    VString read("previous");
    EXPECT_TRUE(read.SerializeAsXML(in));
    // Everything comes back exactly, except that a text holding "]]>" is stored as plain
    // text, whose blanks the parser condenses.
    if (std::string(expected).find("]]>") == std::string::npos) {
      EXPECT_STREQ(read.CString(), expected);
    } else {
      EXPECT_NE(std::string(read.CString()).find("with ]]> and <&>"), std::string::npos) << read.CString();
    }
    // The result is not checked, because after the last text there is no further element to move
    // to.
    in.NextElement("object");
  }
}

TEST_F(ProbeStringXMLTest, ReadingPrefersTheAttributeThenTheTextThenNothing) {
  // Three objects, one for each source: an attribute beside a text, a text alone, and a child
  // element with neither.
  const std::string text =
      "<root><object class=\"VString\" string=\"attr\">text</object>"
      "<object class=\"VString\">  plain text  </object>"
      "<object class=\"VString\"><object class=\"VPoint\"/></object></root>";
  VXMLFile in;
  ASSERT_TRUE(in.OpenFromText("t", text.c_str(), static_cast<std::uint32_t>(text.size()), "root"));
  ASSERT_TRUE(in.EnterElement("object"));
  VString read("previous");
  EXPECT_TRUE(read.SerializeAsXML(in));
  EXPECT_STREQ(read.CString(), "attr");
  ASSERT_TRUE(in.NextElement("object"));
  EXPECT_TRUE(read.SerializeAsXML(in));
  // Plain text loses the blanks around it, unlike the padded string that was written and read back
  // in the test above.
  EXPECT_STREQ(read.CString(), "plain text");
  // Root is one level and the object the second, so reading the text has brought the position back
  // to the object.
  EXPECT_EQ(in.GetDepth(), 2);
  ASSERT_TRUE(in.NextElement("object"));
  // Finding neither form still counts as success and empties the string, so the earlier "plain
  // text" must be gone.
  EXPECT_TRUE(read.SerializeAsXML(in));
  EXPECT_STREQ(read.CString(), "");
}

}  // namespace
