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

TEST(CommandLine, Tokenizer) {
  struct Case {
    std::string raw;
    Tokens tokens;
  };
  for (const Case& c : {Case{"", {""}}, Case{"a b", {"a", "b"}}, Case{"a  b", {"a", "", "b"}},
                        Case{"-path:/x\\ y", {"-path:/x y"}}, Case{"a\\\\b", {"a\\b"}}, Case{"a\\b", {"ab"}}}) {
    EXPECT_EQ(TokenizeCommandLine(c.raw), c.tokens) << c.raw;
  }
  std::string many;
  for (int i = 0; i < 70; ++i) many += "t ";
  EXPECT_EQ(TokenizeCommandLine(many).size(), kMaxTokens);
  EXPECT_EQ(TokenizeCommandLine(std::string(300, 'x'))[0].size(), kMaxTokenLength);
}

std::string Shown(const Tokens& argv) {
  std::string shown;
  for (const std::string& arg : argv) shown += "[" + arg + "]";
  return shown;
}

// The raw line of `argv` tokenized again, or "refused" when no line can carry it.
std::optional<Tokens> RoundTrip(const Tokens& argv, std::string* refusal = nullptr) {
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
  const std::string longest(kMaxTokenLength, 'x');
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
      ASSERT_TRUE(back) << Shown(c.argv) << ": " << refusal;
      EXPECT_EQ(*back, c.argv) << Shown(c.argv);
    }
  }
  // Every pair of short words of letters, spaces and backslashes: exact, or refused
  // exactly when the first word ends in a backslash.
  std::vector<std::string> words{""};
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

TEST(CommandLine, PlugInPathsAreMadeAbsoluteFromTheCurrentFolder) {
  std::filesystem::current_path(testsupport::WinRoot());
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string token;
    std::string scanFolder;
    std::string singleFile;
    std::string echo;  // the text given, not the path it resolves to
  };
  const Case cases[] = {
      {"-plug:myplug.so", "", here + "/myplug.so", "Rendaro: -plug: myplug.so\n"},
      {"-plug:./sub//myplug.so", "", here + "/sub/myplug.so", "Rendaro: -plug: ./sub//myplug.so\n"},
      {"-plug:../up/myplug.so", "", here + "/../up/myplug.so", "Rendaro: -plug: ../up/myplug.so\n"},
      {"-plug:/usr/lib/vst/x.so", "", "/usr/lib/vst/x.so", "Rendaro: -plug: /usr/lib/vst/x.so\n"},
      {"-path:plugins", here + "/plugins", "", "Rendaro: -path: plugins\n"},
      {"-path:.", here, "", "Rendaro: -path: .\n"},
      {"-path:/opt/vst", "/opt/vst", "", "Rendaro: -path: /opt/vst\n"},
      {"-plugs:", "", "", "Rendaro: -plug: \n"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    char* echoed = nullptr;
    std::size_t length = 0;
    std::FILE* echo = open_memstream(&echoed, &length);
    ASSERT_NE(echo, nullptr);
    ReadCommandLine({"Tolvane", c.token}, options, echo);
    std::fclose(echo);
    EXPECT_EQ(std::string(echoed, length), c.echo) << c.token;
    std::free(echoed);
    EXPECT_EQ(options.scanFolder, c.scanFolder) << c.token;
    EXPECT_EQ(options.singleFile, c.singleFile) << c.token;
  }
  // A later option without ':' keeps, and echoes again, the text given before.
  RunOptions options;
  char* echoed = nullptr;
  std::size_t length = 0;
  std::FILE* echo = open_memstream(&echoed, &length);
  ASSERT_NE(echo, nullptr);
  ReadCommandLine({"Tolvane", "-path:plugins", "-pathless"}, options, echo);
  std::fclose(echo);
  EXPECT_EQ(std::string(echoed, length), "Rendaro: -path: plugins\nRendaro: -path: plugins\n");
  std::free(echoed);
  EXPECT_EQ(options.scanFolder, here + "/plugins");
}

TEST(CommandLine, Options) {
  RunOptions options;
  ReadCommandLine({"Tolvane", "-AUTO", "-NoSplash", "-VENDOR:Nope", "-plug:", "-vendor:Acme", "-path:/p", "-plug:/x.so",
                   "-vendorless"},
                  options, nullptr);
  EXPECT_TRUE(options.unattended);
  EXPECT_TRUE(options.noSplash);
  EXPECT_EQ(options.vendor, "Acme");  // -vendorless has no ':' and changes nothing
  EXPECT_EQ(options.scanFolder, "/p");
  EXPECT_EQ(options.singleFile, "/x.so");

  RunOptions none;
  ReadCommandLine({"-plug:"}, none, nullptr);
  EXPECT_TRUE(none.singleFile.empty());
  EXPECT_FALSE(none.unattended);
}

}  // namespace
