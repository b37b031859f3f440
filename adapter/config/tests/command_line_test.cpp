// The configuration program's command line.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(CommandLine, RawLineOfAnArgumentVectorTokenizesBack) {
  const char* argv[] = {"Tolvane", "-auto", "-path:/plug ins/a", "-vendor:A\\B"};
  EXPECT_EQ(TokenizeCommandLine(RawCommandLine(4, argv)),
            (Tokens{"Tolvane", "-auto", "-path:/plug ins/a", "-vendor:A\\B"}));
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
