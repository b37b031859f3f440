// How the unit's shell splits an installer command, and what it refuses to run.
#include "sim/ShellWords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using simunit::SplitShellWords;

// The strings carry C++ escapes on top of the shell's. The fourth command reaches the splitter as
// 'it'\''s; rm -rf x', where closing the quote, an escaped quote and reopening it join into the
// single word it's; rm -rf x. Quoting makes the semicolon plain text, and '' still yields an empty
// word.
TEST(ShellWords, PlainQuotedWordsSplitAsTheShellSplitsThem) {
  using Words = std::vector<std::string>;
  const struct {
    const char* command;
    Words words;
  } cases[] = {
      {"forvane.sh 'c:\\My Documents\\di\\setup.exe'", {"forvane.sh", "c:\\My Documents\\di\\setup.exe"}},
      {"forvane.sh --data='c:\\My Documents\\di\\ihlp12.xml' 'X:\\setup\\setup.exe'",
       {"forvane.sh", "--data=c:\\My Documents\\di\\ihlp12.xml", "X:\\setup\\setup.exe"}},
      {"forvane.sh --data='c:\\My Documents\\di\\a.xml' \"c:/My Documents/di/dummy\"",
       {"forvane.sh", "--data=c:\\My Documents\\di\\a.xml", "c:/My Documents/di/dummy"}},
      {"forvane.sh 'it'\\''s; rm -rf x'", {"forvane.sh", "it's; rm -rf x"}},
      {"forvane.sh ''", {"forvane.sh", ""}},
      {"  cmd   two\tthree ", {"cmd", "two", "three"}},
      {"a\\ b \"q\\\"uote\"", {"a b", "q\"uote"}},
      {"--data=x=y a#b", {"--data=x=y", "a#b"}},
  };
  for (const auto& c : cases) {
    const auto words = SplitShellWords(c.command);
    ASSERT_TRUE(words.has_value()) << c.command;
    EXPECT_EQ(*words, c.words) << c.command;
  }
}

// A refusal is an empty optional for the whole command, not a shortened word list. A newline is
// refused even inside single quotes, and # is refused where it starts a word, though a#b splits
// normally above.
TEST(ShellWords, CommandsThatWouldDoMoreAreRefused) {
  const char* refused[] = {
      "forvane.sh 'x'; rm -rf /", "forvane.sh x|y",       "forvane.sh $(id)",      "forvane.sh `id`",
      "forvane.sh 'unfinished",   "forvane.sh \"open",    "forvane.sh \"$HOME\"",  "forvane.sh a&",
      "forvane.sh >out",          "forvane.sh *",         "forvane.sh #comment",   "forvane.sh ~root",
      "forvane.sh 'a\nb'",        "forvane.sh a\nreboot", "forvane.sh trailing\\", "forvane.sh (x)",
  };
  for (const char* command : refused) EXPECT_FALSE(SplitShellWords(command).has_value()) << command;
}
