/*
 * Checks the string class, its tokenizer, the bounded C text helpers and the rounding-mode guard.
 * Most tests are tables of input and expected text run through a fresh object, so a new edge case
 * is usually one more row. Several methods are also called with the object's own buffer as source
 * or destination, which pins down that they cope with overlap and reallocation. Strings returned
 * by pointer carry a reference that the caller releases, except the shared empty string. The
 * serialisation test writes to a memory stream, closes it, and reads the same bytes back.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TextUtilities.h"
#include "VAIFile.h"
#include "VFPUState.h"
#include "VString.h"
#include "VStringTokenizer.h"

using namespace VFoundation;

namespace {

// Capacity includes the terminator and is rounded up to a multiple of 128: 200 characters need 201
// bytes and get 256, and 500 need 501 and get 512. Clear also takes a size to make room for, so
// 300 gives 384.
TEST(StringTest, CapacityComesInStepsOf128) {
  VString empty;
  EXPECT_EQ(empty.Capacity(), 128u);
  EXPECT_EQ(empty.Length(), 0u);

  std::string long_text(200, 'a');
  VString text(long_text.c_str());
  EXPECT_EQ(text.Capacity(), 256u);
  EXPECT_EQ(text.Length(), 200u);

  text.SetString("short");
  EXPECT_EQ(text.Capacity(), 256u);  // replacing never shrinks
  text.Clear(300);
  EXPECT_EQ(text.Capacity(), 384u);
  EXPECT_EQ(text.Length(), 0u);
  text.Append(std::string(500, 'b').c_str());
  EXPECT_EQ(text.Capacity(), 512u);
  EXPECT_EQ(text.Length(), 500u);
}

TEST(StringTest, ReadingCharacters) {
  VString text("abc");
  EXPECT_EQ(text.CharacterAt(0), 'a');
  // Index 3 is the terminator itself; the indexes after it and the negative one also give a null
  // character instead of reading outside the text.
  EXPECT_EQ(text.CharacterAt(3), '\0');
  EXPECT_EQ(text.CharacterAt(4), '\0');
  EXPECT_EQ(text.CharacterAt(1000), '\0');
  EXPECT_EQ(text.CharacterAt(-1), '\0');
  EXPECT_EQ(text.IndexOfCharacter('c'), 2);
  EXPECT_EQ(text.IndexOfCharacter('z'), -1);
}

// Rounding goes to the nearest integer with halves going up, as in floor(x + 0.5): 2.5 gives 3,
// but -2.5 gives -2 and -0.5 gives 0. Without rounding the fraction is dropped. Values outside the
// 32-bit range stop at its ends, and text with no number, or nan, gives 0.
TEST(StringTest, IntValueTable) {
  struct Case {
    const char* text;
    bool round;
    int expected;
  };
  const Case cases[] = {
      {"2.5", true, 3},
      {"2.4999", true, 2},
      {"-2.5", true, -2},
      {"-2.6", true, -3},
      {"2.9", false, 2},
      {"  42abc", false, 42},
      {"-17", false, -17},
      {"+8", false, 8},
      {"", false, 0},
      {"abc", true, 0},
      {"0.5", true, 1},
      {"-0.5", true, 0},
      {"99999999999", false, 2147483647},
      {"-99999999999", false, -2147483647 - 1},
      {"1e300", true, 2147483647},
      {"-1e300", true, -2147483647 - 1},
      {"nan", true, 0},
  };
  for (const Case& c : cases) {
    VString text(c.text);
    EXPECT_EQ(text.IntValue(c.round), c.expected) << c.text << " round " << c.round;
  }
  // Leading blanks are skipped and parsing stops at the first character that does not fit, so the
  // x is ignored.
  EXPECT_DOUBLE_EQ(VString("  -1.25e2x").DoubleValue(), -125.0);
  EXPECT_DOUBLE_EQ(VString("0x10").DoubleValue(), 16.0);
  EXPECT_DOUBLE_EQ(VString("junk").DoubleValue(), 0.0);
}

// Whole numbers print without a fraction, even past the 32-bit range as 3e9 shows, and negative
// zero loses its sign. A value too small for the decimals kept gives 0.0 rather than 0, and 1e20
// also ends in .0, so the two forms are not interchangeable for callers that compare text.
TEST(StringTest, SetDoubleTable) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {2.0, "2"},
      {0.125, "0.125"},
      {-1.5, "-1.5"},
      {2.5, "2.5"},
      {1.00000001, "1.00000001"},
      {-0.0, "0"},
      {3e9, "3000000000"},
      {-3e9, "-3000000000"},
      {0.1, "0.1"},
      {1e-9, "0.0"},
      {1e20, "100000000000000000000.0"},
  };
  for (const Case& c : cases) {
    VString text;
    text.SetDouble(c.value);
    EXPECT_STREQ(text.CString(), c.expected) << c.value;
  }
}

TEST(StringTest, NumbersAndFormatting) {
  VString text;
  text.SetInt(-42);
  EXPECT_STREQ(text.CString(), "-42");
  text.Append(":").AppendInt(7).AppendCharacter('!');
  EXPECT_STREQ(text.CString(), "-42:7!");

  text.Format("%s-%i", "id", 5);
  EXPECT_STREQ(text.CString(), "id-5");

  // Longer than the 2048-byte work buffer: kept whole rather than overrun.
  std::string big(5000, 'q');
  text.Format("<%s>", big.c_str());
  EXPECT_EQ(text.Length(), 5002u);
  EXPECT_EQ(std::string(text.CString()), "<" + big + ">");
}

TEST(StringTest, SettingAndAppendingOwnText) {
  VString text("abcdef");
  text.SetString(text.CString());
  EXPECT_STREQ(text.CString(), "abcdef");
  // The source lies inside the destination buffer, two characters in, so the copy has to survive
  // overlap.
  text.SetString(text.CString() + 2);
  EXPECT_STREQ(text.CString(), "cdef");
  // The first appended character overwrites the terminator of the source, so the length has to be
  // fixed before copying starts; a loop that waits for the terminator would never meet it.
  text.Append(text.CString());
  EXPECT_STREQ(text.CString(), "cdefcdef");
  std::string grown(300, 'z');
  text.SetString(grown.c_str());
  text.Append(text.CString());  // the buffer moves while appending
  EXPECT_EQ(std::string(text.CString()), grown + grown);

  text.SetStringWithLength("hello world", 5);
  EXPECT_STREQ(text.CString(), "hello");
  // Source and destination start at the same address; only the length changes.
  text.SetStringWithLength(text.CString(), 2);
  EXPECT_STREQ(text.CString(), "he");
  text.SetString(nullptr);
  EXPECT_TRUE(text.IsEmpty());

  text.SetCharacter('x');
  EXPECT_STREQ(text.CString(), "x");
  text.SetCharacter('\0');
  EXPECT_TRUE(text.IsEmpty());

  VString other("copy me");
  text.Assign(other);
  EXPECT_STREQ(text.CString(), "copy me");
  text.Assign(text);
  EXPECT_STREQ(text.CString(), "copy me");
}

TEST(StringTest, EqualityIsCaseSensitiveAndClassExact) {
  VString abc("abc");
  VString upper("ABC");
  VString same("abc");
  EXPECT_FALSE(abc.IsEqualToString(upper));
  EXPECT_TRUE(abc.IsNotEqualToString(upper));
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_LT(CompareNoCase("abc", "abd"), 0);
  // A null pointer sorts before any text here instead of being dereferenced.
  EXPECT_LT(CompareNoCase(nullptr, "a"), 0);
  EXPECT_TRUE(abc.IsEqualToString(same));
  EXPECT_TRUE(abc.IsEqual(&same));
  // Equal strings have different hashes, so the hash cannot be used to find a string by its
  // content.
  EXPECT_NE(abc.Hash(), same.Hash());
  EXPECT_TRUE(abc.IsEqualToCString("abc"));
  EXPECT_FALSE(abc.IsEqualToCString(nullptr));
  EXPECT_TRUE(abc.IsNotEqualToCString("ab"));
  VObject plain;
  EXPECT_FALSE(abc.IsEqual(&plain));
  EXPECT_FALSE(abc.IsEqual(nullptr));
}

TEST(StringTest, DescriptionCopyAndEmptyString) {
  VString text("x");
  // The description holds the class name only, not the characters.
  EXPECT_STREQ(text.Description().CString(), "[VString] ");

  VString* copy = text.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &text);
  EXPECT_STREQ(copy->CString(), "x");
  copy->Release();

  VString* empty = VString::EmptyString();
  ASSERT_NE(empty, nullptr);
  // Each call hands out the same object. It is shared, so the test neither changes nor releases
  // it.
  EXPECT_EQ(VString::EmptyString(), empty);
  EXPECT_TRUE(empty->IsEmpty());
}

TEST(StringTest, PathOperationsUseSlash) {
  struct AppendCase {
    const char* base;
    const char* part;
    const char* expected;
  };
  // Exactly one slash ends up at the joint, whichever side already has it, and an empty base adds
  // none, so a relative part stays relative.
  const AppendCase appends[] = {
      {"a", "b", "a/b"},   {"a/", "b", "a/b"},    {"a", "/b", "a/b"}, {"", "b", "b"},
      {"/x", "y", "/x/y"}, {"a\\", "b", "a\\/b"},  // a backslash is an ordinary file-name character here
  };
  for (const AppendCase& c : appends) {
    VString path(c.base);
    path.AppendPathComponent(c.part);
    EXPECT_STREQ(path.CString(), c.expected) << c.base << " + " << c.part;
  }
  VString unchanged("a");
  unchanged.AppendPathComponent(static_cast<const char*>(nullptr));
  EXPECT_STREQ(unchanged.CString(), "a");

  struct RemoveCase {
    const char* path;
    const char* expected;
  };
  // Text without a slash is left whole, and the slash of a top-level path is kept, so /x becomes /
  // and not an empty path.
  const RemoveCase removes[] = {{"/x/y", "/x"}, {"x/y", "x"}, {"xy", "xy"}, {"/x", "/"}, {"a\\b", "a\\b"}};
  for (const RemoveCase& c : removes) {
    VString path(c.path);
    path.RemoveLastPathComponent();
    EXPECT_STREQ(path.CString(), c.expected) << c.path;
  }

  // A trailing slash means that the last component is empty: x/ gives an empty text, not x.
  const RemoveCase lasts[] = {{"/x/y", "y"}, {"xy", "xy"}, {"x/", ""}, {"a\\b", "a\\b"}};
  for (const RemoveCase& c : lasts) {
    VString path(c.path);
    VString* last = path.LastPathComponent();
    EXPECT_STREQ(last->CString(), c.expected) << c.path;
    last->Release();
    // The path is its own output here, so the component must be taken out before the old text is
    // lost.
    path.LastPathComponent(path);
    EXPECT_STREQ(path.CString(), c.expected) << c.path;
  }
}

TEST(StringTest, SubstringsAndPrefixes) {
  VString text("-path:/x");
  VString rest;
  EXPECT_TRUE(text.StripPrefix("-path:", rest));
  EXPECT_STREQ(rest.CString(), "/x");
  // The text is shorter than the prefix, so the comparison must stop at its end.
  EXPECT_FALSE(VString("-pa").StripPrefix("-path:", rest));
  EXPECT_FALSE(text.StripPrefix("-PATH:", rest));
  EXPECT_FALSE(text.StripPrefix(nullptr, rest));
  // The remainder is written over the string it is taken from.
  EXPECT_TRUE(text.StripPrefix("-path:", text));
  EXPECT_STREQ(text.CString(), "/x");

  VString word("abcdef");
  VString* right = word.RightSubstring(2);
  EXPECT_STREQ(right->CString(), "ef");
  right->Release();
  VString all;
  // Asking for more characters than there are gives the whole string.
  word.RightSubstring(100, all);
  EXPECT_STREQ(all.CString(), "abcdef");
  word.RightSubstring(3, word);
  EXPECT_STREQ(word.CString(), "def");
}

TEST(StringTest, TokenizerCases) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  // Delimiters next to each other or at the start produce empty tokens, but one at the end opens
  // no further token: a,,b has three tokens and a, has one. Empty text has none.
  const Case cases[] = {
      {"255,128,0", {"255", "128", "0"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,", {"a"}},
      {"", {}},
      {"abc", {"abc"}},
  };
  for (const Case& c : cases) {
    VStringTokenizer tokenizer(c.text, ',');
    EXPECT_EQ(tokenizer.CountTokens(), static_cast<std::int32_t>(c.tokens.size())) << c.text;
    std::vector<std::string> got;
    while (VString* token = tokenizer.NextToken()) {
      got.push_back(token->CString());
      // NextToken gives the caller a reference for each token, and null ends the loop.
      token->Release();
    }
    EXPECT_EQ(got, c.tokens) << c.text;
    EXPECT_FALSE(tokenizer.HasMoreTokens());
  }
}

TEST(StringTest, TokenizerTextAndDelimiterChanges) {
  VStringTokenizer tokenizer("a b", ' ');
  EXPECT_EQ(tokenizer.StoredCount(), 2);
  VString token;
  ASSERT_TRUE(tokenizer.NextTokenInto(token));
  EXPECT_STREQ(token.CString(), "a");

  // New text also restarts reading: the next token is x, although one token of the old text was
  // already taken.
  tokenizer.SetText("x;y,z");
  EXPECT_EQ(tokenizer.StoredCount(), 2);  // counted at construction only
  // Each character of the string is a delimiter by itself, so x;y,z splits at both marks.
  tokenizer.SetDelimiters(VString(";,"));
  EXPECT_EQ(tokenizer.CountTokens(), 3);
  ASSERT_TRUE(tokenizer.NextTokenInto(token));
  EXPECT_STREQ(token.CString(), "x");
  // Still three after x was taken, because the count covers the whole text and not just what is
  // left.
  EXPECT_EQ(tokenizer.CountTokens(), 3);  // counting keeps the position
  ASSERT_TRUE(tokenizer.NextTokenInto(token));
  EXPECT_STREQ(token.CString(), "y");
  ASSERT_TRUE(tokenizer.NextTokenInto(token));
  EXPECT_STREQ(token.CString(), "z");
  EXPECT_FALSE(tokenizer.NextTokenInto(token));
  EXPECT_EQ(tokenizer.NextToken(), nullptr);
}

TEST(StringTest, StringCopyAlwaysTerminates) {
  char buffer[6];
  std::memset(buffer, 'x', sizeof buffer);
  // Six bytes hold five characters and the terminator, so the text is cut after e.
  StringCopy(buffer, "abcdefgh", sizeof buffer);
  EXPECT_STREQ(buffer, "abcde");
  StringCopy(buffer, "ab", sizeof buffer);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(buffer[5], '\0');  // zero padding kept
  StringCopy(buffer, nullptr, sizeof buffer);
  EXPECT_STREQ(buffer, "");
}

TEST(StringTest, StringPrintfIsBounded) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // The result is the number of characters stored, 7 here, and not the 10 that the full text would
  // need, as snprintf would report.
  EXPECT_EQ(StringPrintf(buffer, sizeof buffer, "%s", "0123456789"), 7);
  EXPECT_STREQ(buffer, "0123456");
  EXPECT_EQ(StringPrintf(buffer, sizeof buffer, "%i", 42), 2);
  EXPECT_STREQ(buffer, "42");

  char* copy = StringDuplicate("dup");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "dup");
  // The duplicate comes from the C heap, so it is freed with free and not with delete.
  std::free(copy);
  EXPECT_EQ(StringDuplicate(nullptr), nullptr);
}

TEST(StringTest, FpuGuardRoundsDownAndRestoresTheMode) {
  // Each mode is set first so that the guard has something different to restore; starting only
  // from the default would not show a guard that resets to nearest.
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    {
      VFPUState guard;
      EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    }
    EXPECT_EQ(std::fegetround(), mode);
  }
  // The loop leaves the last mode in force, which would change floating-point results in later
  // tests of this process.
  std::fesetround(FE_TONEAREST);
}

TEST(StringTest, SerializeWritesACountedStringAndReadsItBack) {
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&bytes, &size);
  {
    VAIFile file(out, VAIFile::kWriting);
    VString("abc").Serialize(file);
  }
  // The pointer and size from open_memstream are only valid after a flush or close, so the stream
  // is closed before either is looked at.
  std::fclose(out);
  ASSERT_EQ(size, 6u);
  // The count is two big-endian bytes and includes the terminator: 4 for abc, 6 bytes in all. The
  // literal is split because a, b and c are hex digits and would otherwise join the escape before
  // them, and the length is given because the first byte is zero.
  EXPECT_EQ(std::string(bytes, size), std::string("\x00\x04"
                                                  "abc\x00",
                                                  6));

  std::FILE* in = fmemopen(bytes, size, "rb");
  VString read("old");
  {
    VAIFile file(in, VAIFile::kReading);
    read.Serialize(file);
  }
  std::fclose(in);
  // The buffer belongs to the caller and is still read through the second stream, so it is freed
  // only after that is closed.
  std::free(bytes);
  EXPECT_STREQ(read.CString(), "abc");
}

}  // namespace
