// The nesting look-ahead against TinyXML itself: every construct that can hide a level
// from a plain scan, or show one that is not there, is read as TinyXML reads it.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "xml/tinyxml_nesting.h"

namespace {

// Both sides of this bound are tried: a text of 64 levels must pass the look-ahead and one of 65
// must fail.
constexpr int kLimit = 64;

// Element levels of TinyXML's tree, partial trees included: the levels it recursed into.
int TreeDepth(const TiXmlNode* node) {
  int deepest = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    // Text, comments and declarations are walked but add nothing; an element adds one to the
    // deepest level below it. For <a><b/>t</a> the b gives 0 + 1, so a gives 1 + 1 = 2.
    const int depth = TreeDepth(child) + (child->ToElement() ? 1 : 0);
    if (depth > deepest) deepest = depth;
  }
  return deepest;
}

// The parse result is not looked at: when TinyXML stops at an error, the nodes it had built remain
// and their depth still counts. The document owns those nodes, so they are measured before it goes
// out of scope.
int ParsedDepth(const std::string& text) {
  TiXmlDocument document;
  document.Parse(text.c_str());
  return TreeDepth(&document);
}

// prefix, then open n times, then close n times: n levels as TinyXML reads it.
struct LevelCase {
  const char* name;
  const char* prefix;
  const char* open;
  const char* close;
};

std::string Levels(const LevelCase& c, int n) {
  std::string text = c.prefix;
  for (int i = 0; i < n; ++i) text += c.open;
  for (int i = 0; i < n; ++i) text += c.close;
  return text;
}

TEST(TinyXmlNestingTest, EachConstructCountsTheLevelsTinyXmlReads) {
  // Each open string must leave exactly one level open as TinyXML reads it. Under UTF-8 the byte
  // \xe0 starts a three-byte sequence and swallows the "</" after it, so "<a>\xe0</a>" stays open.
  // Read singly, the same end tag does close, and the row needs a further "<a>" to gain its level.
  const LevelCase cases[] = {
      {"plain elements", "", "<a>", "</a>"},
      {"attributes quoting '>' and the other quote", "", "<a x='>' y=\"'\" z=v>", "</a >"},
      {"empty elements open nothing", "", "<a><b/><c x='1'/>", "</a>"},
      {"an unmatched quote in an unknown node", "<1'>", "<a>", "</a>"},
      {"a quote in an unknown node at every level", "", "<a><-\">", "</a>"},
      {"a quote in a processing instruction", "", "<a><?pi '?>", "</a>"},
      {"a quote in a document type", "", "<a><!DOCTYPE x '>", "</a>"},
      {"a declaration quoting '>'", "", "<a><?xml version='>'?>", "</a>"},
      {"a declaration word quoting nothing", "", "<a><?xml x='>", "</a>"},
      {"tags in a comment", "", "<a><!-- <b><c> '\" -->", "</a>"},
      {"an end tag in a comment", "", "<a><!--</a>-->", "</a>"},
      {"tags in CDATA", "", "<a><![CDATA[<b>'\"</a>]]>", "</a>"},
      {"quotes in text", "", "<a>'\"", "</a>"},
      {"a reference hiding a quote", "", "<a x=\"&#x\"x;\">", "</a>"},
      {"a reference hiding an end tag", "", "<a>&#x</a>x;", "</a>"},
      {"a decimal reference hiding an end tag", "", "<a>&#</a>#;", "</a>"},
      {"a declaration chooses UTF-8", "<?xml version=\"1.0\"?>", "<a>\xe0</a>", "</a>"},
      {"a byte-order mark chooses UTF-8", "\xef\xbb\xbf", "<a>\xe0</a>", "</a>"},
      {"a UTF-8 sequence hiding a quote", "<?xml version=\"1.0\"?>", "<a x=\"\xc3\"\">", "</a>"},
      {"an encoding named by a reference", "<?xml encoding=\"&#x55;TF-8\"?>", "<a>\xe0</a>", "</a>"},
      {"Latin-1 reads bytes singly", "<?xml encoding=\"ISO-8859-1\"?>", "<a>\xe0</a><a>", "</a>"},
      {"no declaration reads bytes singly", "", "<a>\xe0</a><a>", "</a>"},
      {"only the first declaration chooses", "<?xml encoding='latin1'?><?xml version='1'?>", "<a>\xe0</a><a>", "</a>"},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string atLimit = Levels(c, kLimit);
    // One repetition more is the smallest text that must be refused, so a count that is off by one
    // shows here or in the text at the limit.
    const std::string overLimit = Levels(c, kLimit + 1);
    // TinyXML nests them so (an empty element may add the one level below)...
    EXPECT_LE(ParsedDepth(atLimit), kLimit + 1);
    // With a limit of 64 the tree must be at least 65 deep here, which proves that the row really
    // nests and that a refusal is deserved.
    EXPECT_GE(ParsedDepth(overLimit), kLimit + 1);
    // ...and the look-ahead agrees.
    EXPECT_TRUE(xml::TinyXmlNestingWithin(atLimit.c_str(), kLimit));
    EXPECT_FALSE(xml::TinyXmlNestingWithin(overLimit.c_str(), kLimit));
  }
}

struct VerdictCase {
  const char* name;
  std::string text;
  bool within;
};

TEST(TinyXmlNestingTest, WhereTinyXmlStopsOrWouldReadPastTheEnd) {
  // The loop includes kLimit, so this is 65 open tags, one too many if counted. A row that appends
  // it and still expects true therefore shows that the scan stopped where TinyXML stops.
  const std::string deep = [] {
    std::string text;
    for (int i = 0; i <= kLimit; ++i) text += "<a>";
    return text;
  }();
  // The two rows expecting false are only one level deep. They are refused because a UTF-8 lead
  // byte promises more bytes than the text holds: \xf0 promises four and the terminator comes
  // next. The last row has the same ending without a declaration, so the byte stands alone and the
  // text passes.
  const VerdictCase cases[] = {
      {"nothing", "", true},
      {"text after the root ends the document", "<r/>junk" + deep, true},
      {"a document type's internal subset ends the document", "<!DOCTYPE r [<!ENTITY e 'x'>]>" + deep, true},
      {"a declaration attribute without a value", "<?xml version?>" + deep, true},
      {"an unquoted value holding a quote", "<r x=1'>" + deep, true},
      {"an unclosed comment", "<!--" + deep, true},
      {"a bad reference", "<r>&#x<q>;" + deep, true},
      {"a sequence cut by the end in text", "<?xml version=\"1.0\"?><a>\xf0", false},
      {"a sequence cut by the end in a value", "\xef\xbb\xbf<a x=\"\xe0x", false},
      {"the same bytes read singly", "<a>\xf0", true},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xml::TinyXmlNestingWithin(c.text.c_str(), kLimit), c.within);
    // Only texts expected to pass are given to TinyXML itself; the refused ones end inside a
    // sequence, which it would follow past the terminator.
    if (c.within) {
      EXPECT_LE(ParsedDepth(c.text), kLimit + 1);
    }
  }
  // A null text counts as having no levels, so callers get true for it as they do for an empty
  // one.
  EXPECT_TRUE(xml::TinyXmlNestingWithin(nullptr, kLimit));
}

}  // namespace
