// The configuration program's command line.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using Tokens = std::vector<std::string>;

// Pins the splitting rules the round-trip test below relies on: each space ends a token, so a
// doubled space leaves an empty one between, and a backslash makes the next character literal,
// even a space.
TEST(CommandLine, Tokenizer) {
  struct Case {
    std::string raw;
    Tokens tokens;
  };
  // C++ escaping halves the backslashes in these literals. The raw text a\\b yields a\b, while a\b
  // yields ab, because the backslash is dropped and the b after it is kept. An empty line still
  // gives one token, an empty one.
  for (const Case& c : {Case{"", {""}}, Case{"a b", {"a", "b"}}, Case{"a  b", {"a", "", "b"}},
                        Case{"-path:/x\\ y", {"-path:/x y"}}, Case{"a\\\\b", {"a\\b"}}, Case{"a\\b", {"ab"}}}) {
    EXPECT_EQ(TokenizeCommandLine(c.raw), c.tokens) << c.raw;
  }
  // Both limits cut without reporting an error: seventy words come back as kMaxTokens tokens and a
  // 300-character word as its first kMaxTokenLength characters. That is why RawCommandLine has to
  // refuse longer input beforehand, as the next test checks.
  std::string many;
  for (int i = 0; i < 70; ++i) many += "t ";
  EXPECT_EQ(TokenizeCommandLine(many).size(), kMaxTokens);
  EXPECT_EQ(TokenizeCommandLine(std::string(300, 'x'))[0].size(), kMaxTokenLength);
}

// The brackets make empty arguments and outer spaces visible in a failure message: {"a", ""}
// prints as [a][].
std::string Shown(const Tokens& argv) {
  std::string shown;
  for (const std::string& arg : argv) shown += "[" + arg + "]";
  return shown;
}

// The raw line of `argv` tokenized again, or "refused" when no line can carry it.
std::optional<Tokens> RoundTrip(const Tokens& argv, std::string* refusal = nullptr) {
  // The pointers refer to the strings inside argv, so argv has to stay unchanged until
  // RawCommandLine has returned.
  std::vector<const char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(arg.c_str());
  std::string raw, reason;
  if (!RawCommandLine(static_cast<int>(pointers.size()), pointers.data(), raw, reason)) {
    if (refusal) *refusal = reason;
    return std::nullopt;
  }
  return TokenizeCommandLine(raw);
}

TEST(CommandLine, RawLineGivesTheArgumentVectorBack) {
  struct Case {
    Tokens argv;
    const char* refusal;  // a part of the message, or null when the line is made
  };
  // The limit is tested from both sides: a token of exactly this length must survive, and one
  // character more must be refused rather than cut by the tokenizer.
  const std::string longest(kMaxTokenLength, 'x');
  // A backslash at the end of an argument would escape the separating space and join the next
  // argument to it, so "-path:/plug\" is refused before "-auto" but accepted at the end of the
  // line. Backslashes elsewhere, outer spaces and empty arguments must come back unchanged.
  for (const Case& c : {
           Case{{"Tolvane", "-auto", "-path:/plug ins/a", "-vendor:A\\B"}, nullptr},
           Case{{"Tolvane", "-path:/plug\\", "-auto"}, "\"-path:/plug\\\" ends in a backslash"},
           Case{{"Tolvane", "-auto", "-path:/plug\\"}, nullptr},  // last: nothing follows to be swallowed
           Case{{"Tolvane", "-path:/a\\\\b"}, nullptr},
           Case{{"Tolvane", "-path:/a\\ b", "\\ x\\\\ "}, nullptr},
           Case{{"Tolvane", " lead", "trail ", "two  spaces", "", "-auto", ""}, nullptr},
           Case{{"\\Tolvane"}, nullptr},
           Case{{"Tolvane", longest}, nullptr},
           Case{{"Tolvane", longest + "x"}, "longer than 259 characters"},
           Case{Tokens(kMaxTokens, "t"), nullptr},
           Case{Tokens(kMaxTokens + 1, "t"), "more than 64"},
           Case{{}, "no program name"},
       }) {
    std::string refusal;
    std::optional<Tokens> back = RoundTrip(c.argv, &refusal);
    if (c.refusal) {
      EXPECT_FALSE(back) << Shown(c.argv);
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << Shown(c.argv) << ": " << refusal;
    } else {
      // This has to stop the test on failure, since the next line dereferences the optional.
      ASSERT_TRUE(back) << Shown(c.argv) << ": " << refusal;
      EXPECT_EQ(*back, c.argv) << Shown(c.argv);
    }
  }
  // Every pair of short words of letters, spaces and backslashes: exact, or refused
  // exactly when the first word ends in a backslash.
  std::vector<std::string> words{""};
  // Grows the list breadth first, adding three longer words for each word already in it. It holds
  // 1 + 3 + 9 + 27 words of up to three characters when words[13], "aaa", adds the first three of
  // length four and ends the loop: 43 words, 1849 pairs.
  for (std::size_t from = 0; words.back().size() < 4; ++from)
    for (char c : {'a', ' ', '\\'}) words.push_back(words[from] + c);
  for (const std::string& first : words) {
    for (const std::string& second : words) {
      Tokens argv{first, second};
      std::optional<Tokens> back = RoundTrip(argv);
      if (first.ends_with('\\'))
        EXPECT_FALSE(back) << Shown(argv);
      else
        EXPECT_EQ(back, std::optional<Tokens>(argv)) << Shown(argv);
    }
  }
}

// What ReadCommandLine echoed, and its answer.
struct Read {
  bool accepted;
  std::string echo;
  std::string refusal;
};

// Runs ReadCommandLine with its echo going to memory. The options belong to the caller, who passes
// a fresh object for each case so that no value carries over.
Read ReadLine(const Tokens& tokens, RunOptions& options) {
  char* echoed = nullptr;
  std::size_t length = 0;
  std::FILE* echo = open_memstream(&echoed, &length);
  Read read;
  read.accepted = ReadCommandLine(tokens, options, echo, read.refusal);
  // The stream has to be closed before the text is read, because open_memstream brings the pointer
  // and length up to date only on a flush or close. The buffer then belongs to the caller, so it
  // is copied and freed.
  std::fclose(echo);
  read.echo.assign(echoed, length);
  std::free(echoed);
  return read;
}

TEST(CommandLine, PlugInPathsAreMadeAbsoluteFromTheCurrentFolder) {
  const std::string root = testsupport::WinRoot();
  // The same file name exists in three folders, so a path resolved against the wrong one would
  // still name a real file and show up only in the comparison.
  for (const char* folder : {"/cwd/sub", "/cwd/plugins", "/up"}) std::filesystem::create_directories(root + folder);
  for (const char* file : {"/cwd/myplug.so", "/cwd/sub/myplug.so", "/up/myplug.so"})
    ASSERT_TRUE(testsupport::WriteFile(root + file, "x"));
  std::filesystem::current_path(root + "/cwd");
  // Asked back from the system, since its spelling can differ from root + "/cwd" when a symbolic
  // link lies on the way.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string token;
    std::string scanFolder;
    std::string singleFile;
    std::string echo;  // the text given, not the path it resolves to
  };
  // A leading "./" and doubled slashes vanish, but ".." stays in the result, as in here +
  // "/../up/myplug.so". An absolute path is kept as given. The echo uses the single-dash spelling
  // even for "--plug=".
  const Case cases[] = {
      {"-plug:myplug.so", "", here + "/myplug.so", "Tolvane: -plug: myplug.so\n"},
      {"-plug:./sub//myplug.so", "", here + "/sub/myplug.so", "Tolvane: -plug: ./sub//myplug.so\n"},
      {"-plug:../up/myplug.so", "", here + "/../up/myplug.so", "Tolvane: -plug: ../up/myplug.so\n"},
      {"--plug=sub/myplug.so", "", here + "/sub/myplug.so", "Tolvane: -plug: sub/myplug.so\n"},
      {"-path:plugins", here + "/plugins", "", "Tolvane: -path: plugins\n"},
      {"-path:.", here, "", "Tolvane: -path: .\n"},
      {"--path=" + root + "/up", root + "/up", "", "Tolvane: -path: " + root + "/up\n"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    const Read read = ReadLine({"Tolvane", c.token}, options);
    EXPECT_TRUE(read.accepted) << c.token << ": " << read.refusal;
    EXPECT_EQ(read.echo, c.echo) << c.token;
    EXPECT_EQ(options.scanFolder, c.scanFolder) << c.token;
    EXPECT_EQ(options.singleFile, c.singleFile) << c.token;
  }
}

TEST(CommandLine, OptionsInTheirOwnAndInLinuxSpellings) {
  const std::string root = testsupport::WinRoot();
  std::filesystem::create_directories(root + "/p");
  ASSERT_TRUE(testsupport::WriteFile(root + "/x.so", "x"));
  struct Case {
    Tokens tokens;
    bool unattended, noSplash, help;
    std::string vendor, scanFolder, singleFile;
  };
  // Flags match in either case, a value may follow "--vendor" as its own token, and the last of
  // several vendors wins. The final row has -auto without a vendor, which is accepted because help
  // is asked for as well; the next test shows it refused otherwise.
  const Case cases[] = {
      {{"Tolvane"}, false, false, false, "", "", ""},
      {{"Tolvane", "-AUTO", "-NoSplash", "-vendor:Acme"}, true, true, false, "Acme", "", ""},
      {{"Tolvane", "--auto", "--no-splash", "--vendor=Acme"}, true, true, false, "Acme", "", ""},
      {{"Tolvane", "--auto", "--nosplash", "--vendor", "Acme Audio"}, true, true, false, "Acme Audio", "", ""},
      {{"Tolvane", "-vendor:A", "-vendor:B", "-path:" + root + "/p", "--plug", root + "/x.so"},
       false,
       false,
       false,
       "B",
       root + "/p",
       root + "/x.so"},
      {{"Tolvane", "--help"}, false, false, true, "", "", ""},
      {{"Tolvane", "-h"}, false, false, true, "", "", ""},
      {{"Tolvane", "-?"}, false, false, true, "", "", ""},
      {{"Tolvane", "-auto", "-help"}, true, false, true, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.tokens));
    RunOptions options;
    const Read read = ReadLine(c.tokens, options);
    EXPECT_TRUE(read.accepted) << read.refusal;
    EXPECT_EQ(options.unattended, c.unattended);
    EXPECT_EQ(options.noSplash, c.noSplash);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.vendor, c.vendor);
    EXPECT_EQ(options.scanFolder, c.scanFolder);
    EXPECT_EQ(options.singleFile, c.singleFile);
  }
}

TEST(CommandLine, ArgumentsThatAreNoOptionOrLackTheirValueAreRefusedByName) {
  const std::string root = testsupport::WinRoot();
  ASSERT_TRUE(testsupport::WriteFile(root + "/x.so", "x"));
  struct Case {
    Tokens arguments;
    std::string refusal;
  };
  // Unlike the flags, option names with a value are matched by exact case, and "-vendorless" is
  // not taken for "-vendor". A refusal repeats the spelling used, so "--path=" is reported as
  // "--path". An empty token, as a doubled space produces, is refused too.
  const Case cases[] = {
      {{"--bogus"}, "unknown argument \"--bogus\""},
      {{"-autox"}, "unknown argument \"-autox\""},
      {{"-VENDOR:Acme"}, "unknown argument \"-VENDOR:Acme\""},
      {{"-vendorless"}, "unknown argument \"-vendorless\""},
      {{"-plugs:x"}, "unknown argument \"-plugs:x\""},
      {{""}, "unknown argument \"\""},
      {{"-vendor:"}, "-vendor: needs a value: the vendor's name"},
      {{"-plug:"}, "-plug: needs a value: a plug-in file"},
      {{"--path="}, "--path needs a value: a folder"},
      {{"--vendor"}, "--vendor needs a value"},
      {{"-path:" + root + "/missing"}, "-path: \"" + root + "/missing\" is not a folder"},
      {{"-path:" + root + "/x.so"}, "-path: \"" + root + "/x.so\" is not a folder"},
      {{"--plug", root}, "--plug \"" + root + "\" is not a file"},
      {{"-plug:" + root + "/missing.so"}, "-plug: \"" + root + "/missing.so\" is not a file"},
      {{"-auto"}, "-auto needs -vendor:NAME"},
      {{"--auto", "-path:" + root}, "-auto needs -vendor:NAME"},
  };
  for (const Case& c : cases) {
    // The program name comes first in the tokens ReadCommandLine expects, so it is put before each
    // case's arguments.
    Tokens tokens{"Tolvane"};
    tokens.insert(tokens.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(Shown(tokens));
    RunOptions options;
    const Read read = ReadLine(tokens, options);
    EXPECT_FALSE(read.accepted);
    EXPECT_NE(read.refusal.find(c.refusal), std::string::npos) << read.refusal << " / " << c.refusal;
  }
}

}  // namespace
