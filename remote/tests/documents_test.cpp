// Install-data and action documents, and the store query's encoding.
#include <gtest/gtest.h>
#include <wx/log.h>

#include <string>
#include <vector>

#include "ActionDocument.h"
#include "EncodeQuery.h"
#include "InstallData.h"
#include "http/HttpServer.h"
#include "support/LogTextRecorder.h"
#include "support/WxTestSupport.h"
#include "test_support.h"

using namespace pelremote;

namespace {

// Fixture that makes its recorder the active wx log target while a test runs, so a test can
// compare the exact messages a load produced.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    // SetActiveTarget hands back the target it replaces. It has to be restored in TearDown,
    // because log_ is destroyed with the fixture and wx would otherwise keep a dangling pointer.
    previous_ = wxLog::SetActiveTarget(&log_);
  }
  void TearDown() override { wxLog::SetActiveTarget(previous_); }
  // Each call writes a new numbered file, so one test can load several documents in turn. A failed
  // write is recorded as a test failure, but the path is still returned and the test goes on.
  std::string Write(const std::string& text) {
    const std::string path = testsupport::WinRoot() + "/doc" + std::to_string(count_++) + ".xml";
    EXPECT_TRUE(testsupport::WriteFile(path, text));
    return path;
  }

  remotetest::LogTextRecorder log_;
  wxLog* previous_ = nullptr;
  int count_ = 0;
};

// Builds balanced tags, so depth 2 gives <a><a></a></a>. The result is well formed, which leaves
// depth as the only reason to reject it.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

// One document and what InstallData must report after loading it. Rejected documents carry
// expectations too: empty strings, no fixers, and disc set to true.
struct InstallCase {
  const char* name;
  std::string text;
  bool valid;
  const char* product;
  // disc is false only when an install element is present and its disc-installer is not exactly 1.
  // Without an install element, or after a rejected load, true is expected.
  bool install, validate, disc;
  const char* installer;
  int fixers;
};

TEST_F(DocumentTest, InstallDataIsReadAsTheStoreWritesIt) {
  // The last two rows would be valid but for one limit each: 100 nested elements beside a product,
  // and 2 << 20 (2,097,152) spaces of padding between well-formed tags.
  const std::vector<InstallCase> cases = {
      {"empty install", "<install-data><product>Verb</product><install/></install-data>", true, "Verb", true, false,
       false, "", 0},
      {"installer on disc",
       "<install-data><product>Verb</product><install><installer-file-name>setup.exe</installer-file-name>"
       "<disc-installer>1</disc-installer></install></install-data>",
       true, "Verb", true, false, true, "setup.exe", 0},
      {"only 1 marks a disc",
       "<install-data><product>Verb</product><install><disc-installer>true</disc-installer></install></install-data>",
       true, "Verb", true, false, false, "", 0},
      {"character data", "<install-data><product><![CDATA[A&B]]></product></install-data>", true, "A&B", false, false,
       true, "", 0},
      {"install and validate",
       "<install-data><product>Verb</product><validate><plugin>a</plugin></validate><install>"
       "<fixer-file-url>http://s/a</fixer-file-url></install></install-data>",
       true, "Verb", true, true, false, "", 1},
      {"validate only", "<install-data><product>Verb</product><validate><plugin/><plugin/></validate></install-data>",
       true, "Verb", false, true, true, "", 0},
      {"other root", "<install-date><product>Verb</product></install-date>", false, "", false, false, true, "", 0},
      {"no product", "<install-data><install/></install-data>", false, "", false, false, true, "", 0},
      {"empty product", "<install-data><product></product><install/></install-data>", false, "", false, false, true, "",
       0},
      {"not XML", "install-data", false, "", false, false, true, "", 0},
      {"too deep", "<install-data><product>Verb</product>" + Nested(100) + "</install-data>", false, "", false, false,
       true, "", 0},
      {"oversized", "<install-data><product>Verb</product><install/>" + std::string(2 << 20, ' ') + "</install-data>",
       false, "", false, false, true, "", 0},
  };
  // One object serves all rows on purpose: "other root" follows a row that set a product and
  // validate, so its empty expectations also prove that a failed load clears earlier values.
  InstallData data;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.texts.clear();
    const std::string path = Write(c.text);
    EXPECT_EQ(data.Load(path), c.valid);
    EXPECT_EQ(data.GetProduct(), c.product);
    EXPECT_EQ(data.HasInstall(), c.install);
    EXPECT_EQ(data.HasValidate(), c.validate);
    EXPECT_EQ(data.IsDiscInstaller(), c.disc);
    EXPECT_EQ(data.GetInstallerFileName(), c.installer);
    EXPECT_EQ(data.GetFixerCount(), c.fixers);
    // A rejected document logs exactly one message, which names its path; an accepted one logs
    // nothing. This relies on the recorder being cleared at the start of each row.
    if (c.valid)
      EXPECT_TRUE(log_.texts.empty());
    else
      EXPECT_EQ(log_.texts, std::vector<wxString>{"Not a valid install data file: " + path});
  }
  EXPECT_FALSE(data.Load(testsupport::WinRoot() + "/missing.xml"));
}

TEST_F(DocumentTest, FixersKeepTheirOrderAndFolders) {
  InstallData data;
  ASSERT_TRUE(
      data.Load(Write("<install-data><product>Verb</product><install>"
                      "<fixer-file-url>http://s/fix?id=1&amp;file=a.zip</fixer-file-url>"
                      "<fixer-file-url target-dir='c:\\Plugins'>http://s/b.dll</fixer-file-url>"
                      "</install></install-data>")));
  // Starts non-empty to show that GetFixer overwrites the folder with an empty string when the
  // element has no target-dir.
  wxString folder = "stale";
  EXPECT_EQ(data.GetFixer(0, folder), "http://s/fix?id=1&file=a.zip");
  EXPECT_EQ(folder, "");
  EXPECT_EQ(data.GetFixer(1, folder), "http://s/b.dll");
  EXPECT_EQ(folder, "c:\\Plugins");
  // The document has two fixers, so 2 is the first index past the end. That and a negative index
  // yield an empty URL.
  EXPECT_EQ(data.GetFixer(2, folder), "");
  EXPECT_EQ(data.GetFixer(-1, folder), "");
  // A later failed load forgets the earlier document.
  EXPECT_FALSE(data.Load(Write("<other/>")));
  EXPECT_EQ(data.GetFixerCount(), 0);
}

// params pairs each name to look up with the value expected; an empty value stands for a parameter
// that is absent or has no direct text.
struct ActionCase {
  const char* name;
  std::string text;
  const char* action;
  std::vector<std::pair<const char*, const char*>> params;
};

TEST_F(DocumentTest, ActionDocumentsNameAnActionAndItsParameters) {
  const std::vector<ActionCase> cases = {
      {"nice-copy",
       "<doc><action>nice-copy</action><params><param name='from'>c:\\a</param><param name='optical'>1</param>"
       "</params></doc>",
       "nice-copy",
       {{"from", "c:\\a"}, {"optical", "1"}, {"to", ""}}},
      {"any root, no params", "<x><action>open-editor</action></x>", "open-editor", {{"from", ""}}},
      {"first param wins",
       "<x><action>a</action><params><param name='p'>1</param><param name='p'>2</param></params></x>",
       "a",
       {{"p", "1"}}},
      {"names are exact",
       "<x><action>a</action><params><param name='From'>1</param></params></x>",
       "a",
       {{"from", ""}, {"From", "1"}}},
      {"other elements ignored",
       "<x><note>n</note><action>a</action><params><value name='p'>9</value><param>nameless</param>"
       "<param name='p'><b>x</b></param></params></x>",
       "a",
       {{"p", ""}}},
      {"first action element", "<x><action>one</action><action>two</action></x>", "one", {}},
      {"comment before the action", "<x><action><!-- c -->refresh-ip</action></x>", "", {}},
      {"no action", "<x><params><param name='p'>1</param></params></x>", "", {{"p", ""}}},
      {"empty action", "<x><action/></x>", "", {}},
      {"not XML", "action", "", {}},
  };
  ActionDocument document;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.texts.clear();
    // Load succeeds exactly when an action name was found, so the expected result is derived from
    // the action column instead of having its own field.
    EXPECT_EQ(document.Load(Write(c.text)), *c.action != '\0');
    EXPECT_EQ(document.GetAction(), c.action);
    for (const auto& [name, value] : c.params) EXPECT_EQ(document.GetParam(name), value) << name;
    // Unlike InstallData, ActionDocument stays silent even for documents it rejects.
    EXPECT_TRUE(log_.texts.empty());
  }
}

TEST(EncodeQueryTest, StoreAlphabetAndLineBreaks) {
  auto encode = [](const std::string& bytes, bool breaks) {
    return EncodeQuery(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), breaks).ToStdString();
  };
  const std::string line(72, 'Y');
  // 54 bytes are 18 groups of three, each encoded as four characters, which fills one 72-character
  // line without padding.
  const std::string a54 = encode(std::string(54, 'a'), false);
  // The bytes FB FF split into the six-bit values 62, 63 and 60, giving '*', '-' and '8' plus one
  // '=' of padding: the first two replace the usual '+' and '/'. With breaks on, a full line gets
  // its CRLF even when nothing follows, while a shorter last line gets none.
  struct Case {
    std::string in;
    bool breaks;
    std::string out;
  } cases[] = {
      {"abc", false, "YWJj"},
      {"\xFB\xFF", false, "*-8="},
      {"a", false, "YQ=="},
      {"", true, ""},
      {std::string(54, 'a'), true, a54 + "\r\n"},
      {std::string(55, 'a'), true, a54 + "\r\n" + "YQ=="},
      {"version=&rt=1.4.20261213&ison=1", false, "dmVyc2lvbj0mcnQ9MS40LjIwMjYxMjEzJmlzb249MQ=="},
  };
  EXPECT_EQ(a54.size(), 72u);
  for (const auto& c : cases) EXPECT_EQ(encode(c.in, c.breaks), c.out) << c.in;
}

// Every length and byte value, read back by the store's side of the encoding.
TEST(EncodeQueryTest, TheStoreReadsBackWhatWasEncoded) {
  // Grows by one byte per round, so round i encodes exactly i bytes, starting with empty input.
  // The lengths cover all three padding cases and full lines at 54, 108 and further multiples.
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    for (const bool breaks : {false, true}) {
      const wxString encoded = EncodeQuery(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), breaks);
      ASSERT_EQ(simhttp::DecodeStoreQuery(encoded.ToStdString()), bytes) << i << (breaks ? " with breaks" : "");
    }
    // The cast keeps the low eight bits: i = 0 gives 11, and i = 7 gives 270, stored as 14. As 37
    // is odd, 256 successive rounds produce every byte value once.
    bytes += static_cast<char>(i * 37 + 11);
  }
}

}  // namespace
