// The patch protocol against the simulated unit's patch service, whose scripted
// replies stand in for units that answer oddly.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "QuorvinXMLRPC.h"
#include "support/PatchTestUnit.h"

using namespace std::chrono_literals;
using simunit::PatchReply;

namespace {

// How long past its expected end a call may run before a timed check fails. It is wide, so that a
// loaded machine does not fail a test whose call ended for the right reason.
constexpr auto kSlack = 4s;

// Adds no closing NUL. On the wire a reply ends with one, so callers append it themselves, and the
// "no NUL, then closed" case can leave it out.
std::string Reply(const std::string& body) {
  return "<?xml version=\"1.0\"?><methodResponse>" + body + "</methodResponse>";
}

// The value goes in as markup, unescaped, so that a caller picks the type element: <int>, <i4>, a
// nested <struct> or an empty <string/>.
std::string Member(const std::string& name, const std::string& value) {
  return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}

// The success shape: one parameter whose value is a struct of the given members.
std::string Address(const std::string& members) {
  return Reply("<params><param><value><struct>" + members + "</struct></value></param></params>");
}

// The fault shape: the value sits directly under <fault>, with no params around it.
std::string Fault(const std::string& members) {
  return Reply("<fault><value><struct>" + members + "</struct></value></fault>");
}

// The smallest set of members that reads as an address, here MSB 1 and LSB 4. The order counts:
// with bank-msb ahead of bank-name the same members give -102.
const std::string kBankMembers = Member("bank-name", "<string>Multis</string>") + Member("bank-msb", "<int>1</int>") +
                                 Member("bank-lsb", "<int>4</int>");
// Optional after the bank members. With it the program reads 9, without it 255.
const std::string kPatchMember = Member("patch", "<struct>" + Member("patch-name", "<string>Pad</string>") +
                                                     Member("patch-number", "<int>9</int>") + "</struct>");

// All start tags come before the first end tag, so the elements lie inside each other, not side by
// side: Nested(2) is <a><a></a></a>.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<a>";
    close += "</a>";
  }
  return open + close;
}

// A document of exactly `bytes` characters: the reply padded with spaces.
std::string Padded(std::string text, std::size_t bytes) {
  // resize would also cut a longer text, so `bytes` must be at least the length of the text. The
  // spaces follow the root element and leave the document's meaning unchanged.
  text.resize(bytes, ' ');
  return text;
}

// Each test gets a unit of its own, so scripted replies and recorded requests never carry over
// from one test to the next.
class XmlRpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The limits belong to the library, not to the fixture, and outlive a test that changes them.
    // Without this reset the short time-outs of one test would still hold in the next, and the
    // test of the full 5 s time-out would fail.
    QuorvinXMLRPC::SetLimits({});
    unit_ = StartPatchUnit();
    // A fatal failure in SetUp keeps the test body from running, so Unit() and Patches() can use
    // unit_ without checking it.
    ASSERT_TRUE(unit_);
  }
  std::uint32_t Unit() const { return unit_->AddressValue(); }
  simunit::PatchService& Patches() { return unit_->Patches(); }

  std::unique_ptr<simunit::SimUnit> unit_;
};

// Compares the whole text, with its indentation, line ends and the space before "?>", so any
// change in how requests are printed shows here. A call without arguments has no <params> element
// at all.
TEST_F(XmlRpcTest, RequestsArePrintedByTheDocumentPrinter) {
  std::string ping;
  ASSERT_EQ(QuorvinXMLRPC::PrintRequest("Quorvin::Ping", {}, ping), 0);
  EXPECT_EQ(ping,
            "<?xml version=\"1.0\" ?>\n"
            "<methodCall>\n"
            "    <methodName>Quorvin::Ping</methodName>\n"
            "</methodCall>\n");
  std::string select;
  // The printer takes the numbers as they are: -1 is no usable program number, yet it is printed
  // and the result is 0.
  ASSERT_EQ(QuorvinXMLRPC::PrintRequest("Quorvin::SetSingle", {15, 1, 0, -1}, select), 0);
  EXPECT_EQ(select,
            "<?xml version=\"1.0\" ?>\n"
            "<methodCall>\n"
            "    <methodName>Quorvin::SetSingle</methodName>\n"
            "    <params>\n"
            "        <param>\n"
            "            <value>\n"
            "                <int>15</int>\n"
            "            </value>\n"
            "        </param>\n"
            "        <param>\n"
            "            <value>\n"
            "                <int>1</int>\n"
            "            </value>\n"
            "        </param>\n"
            "        <param>\n"
            "            <value>\n"
            "                <int>0</int>\n"
            "            </value>\n"
            "        </param>\n"
            "        <param>\n"
            "            <value>\n"
            "                <int>-1</int>\n"
            "            </value>\n"
            "        </param>\n"
            "    </params>\n"
            "</methodCall>\n");
}

TEST_F(XmlRpcTest, CallsReachTheUnitWithTheirArguments) {
  EXPECT_EQ(QuorvinXMLRPC::Ping(Unit()), 0);
  EXPECT_EQ(QuorvinXMLRPC::SetMulti(Unit(), 0, 2, 17), 0);
  EXPECT_EQ(QuorvinXMLRPC::SetSingle(Unit(), 4, 1, 3, 127), 0);
  // Taken before the GetSingle below, which would add a fourth request to the three counted here.
  const auto requests = Patches().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "Quorvin::Ping");
  EXPECT_EQ(requests[1].arguments, (std::vector<int>{0, 2, 17}));
  EXPECT_EQ(requests[2].method, "Quorvin::SetSingle");
  EXPECT_EQ(requests[2].arguments, (std::vector<int>{4, 1, 3, 127}));
  // The unit applied them, and reports them back.
  std::uint8_t msb = 0, lsb = 0, program = 0;
  EXPECT_EQ(QuorvinXMLRPC::GetSingle(Unit(), 4, msb, lsb, program), 0);
  // SetSingle was given 4, 1, 3, 127. Asking for 4 again returns the other three, which shows that
  // they were stored and not merely received.
  EXPECT_EQ((std::vector<int>{msb, lsb, program}), (std::vector<int>{1, 3, 127}));
}

// `reply` is a std::string because it holds its closing NUL, which a plain C string could not
// carry. `address` is compared only when `result` is 0, so failing cases leave it empty.
struct ReplyCase {
  const char* name;
  std::string reply;  // sent as is
  int result;
  std::vector<int> address;  // MSB, LSB, program after a success
};

TEST_F(XmlRpcTest, ReplyShapesAndFaults) {
  // A part that a good reply leaves out reads as 255, and 300 becomes 300 - 256 = 44. Nested(60)
  // stands beside params, so it reaches level 61 with methodResponse, while Nested(100) starts
  // below four elements and reaches 104. The padded replies of 1023 and 1024 characters become
  // 1024 and 1025 bytes with the NUL, which puts the NUL last in one piece or alone in the next.
  const std::vector<ReplyCase> cases = {
      {"with patch", Address(kBankMembers + kPatchMember) + '\0', 0, {1, 4, 9}},
      {"without patch", Address(kBankMembers) + '\0', 0, {1, 4, 255}},
      {"no struct",
       Reply("<params><param><value><string>x</string></value></param></params>") + '\0',
       0,
       {255, 255, 255}},
      {"bank-msb as 300 keeps its low byte",
       Address(Member("bank-name", "<string/>") + Member("bank-msb", "<int>300</int>") +
               Member("bank-lsb", "<int>0</int>")) +
           '\0',
       0,
       {44, 0, 255}},
      {"missing bank-lsb",
       Address(Member("bank-name", "<string>B</string>") + Member("bank-msb", "<int>1</int>")) + '\0',
       -102,
       {}},
      {"wrong order",
       Address(Member("bank-msb", "<int>1</int>") + Member("bank-name", "<string>B</string>") +
               Member("bank-lsb", "<int>4</int>")) +
           '\0',
       -102,
       {}},
      {"i4 in place of int",
       Address(Member("bank-name", "<string>B</string>") + Member("bank-msb", "<i4>1</i4>") +
               Member("bank-lsb", "<int>4</int>")) +
           '\0',
       -102,
       {}},
      {"no params", Reply("") + '\0', -102, {}},
      {"other root", "<methodCall/>" + std::string(1, '\0'), -102, {}},
      {"fault 7",
       Fault(Member("faultCode", "<int>7</int>") + Member("faultString", "<string>x</string>")) + '\0',
       7,
       {}},
      {"fault with code 0", Fault(Member("faultCode", "<int>0</int>")) + '\0', -102, {}},
      {"faultString first",
       Fault(Member("faultString", "<string>x</string>") + Member("faultCode", "<int>7</int>")) + '\0',
       -102,
       {}},
      {"not XML", "this is no document" + std::string(1, '\0'), -102, {}},
      {"empty reply", std::string(1, '\0'), -102, {}},
      {"too deep", Reply("<params><param><value>" + Nested(100) + "</value></param></params>") + '\0', -102, {}},
      {"deep but allowed",
       Reply("<params><param><value><struct>" + kBankMembers + "</struct></value></param></params>" + Nested(60)) +
           '\0',
       0,
       {1, 4, 255}},
      {"no NUL, then closed", Address(kBankMembers), -101, {}},
      {"ends exactly at a piece", Padded(Address(kBankMembers), 1023) + '\0', 0, {1, 4, 255}},
      {"one byte past a piece", Padded(Address(kBankMembers), 1024) + '\0', 0, {1, 4, 255}},
      {"long reply", Padded(Address(kBankMembers), 300000) + '\0', 0, {1, 4, 255}},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Patches().Script("Quorvin::GetMulti", PatchReply::Raw(c.reply));
    // No expected address contains 77, so an output that a successful call failed to write would
    // show up in the comparison.
    std::uint8_t msb = 77, lsb = 77, program = 77;
    EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), c.result);
    if (c.result == 0) {
      EXPECT_EQ((std::vector<int>{msb, lsb, program}), c.address);
    }
  }
}

// The prefix is written once, then `open` once for each level and `close` as often. Each `open`
// must leave exactly one more element open in the parser's reading, or the counts in the test
// below would be off.
struct HiddenLevels {
  const char* name;
  const char* prefix;
  const char* open;  // one level as the parser reads it, whatever a plain scan sees
  const char* close;
};

// A reply whose address is good, followed inside methodResponse by levels of a construct.
std::string ReplyWithLevels(const HiddenLevels& c, int levels) {
  std::string tail = c.prefix;
  for (int i = 0; i < levels; ++i) tail += c.open;
  for (int i = 0; i < levels; ++i) tail += c.close;
  // The levels come after a complete address, so the address itself is good in both replies and
  // the depth alone decides the result.
  return Reply("<params><param><value><struct>" + kBankMembers + "</struct></value></param></params>" + tail) + '\0';
}

TEST_F(XmlRpcTest, NestingIsCountedAsTheParserReadsIt) {
  // Each case misleads a simple scan in its own way. After "<1'>" a scan that pairs quotes would
  // skip the tags that follow. In "&#x</a>x;" the end tag is part of the reference, and the lead
  // byte \xe0 takes the next two bytes, "</", with it. Counting such end tags would keep the depth
  // near zero and let a deep reply through, while counting the tags inside comments or CDATA would
  // refuse an allowed one.
  const HiddenLevels cases[] = {
      {"an unmatched quote in an unknown node", "<1'>", "<a>", "</a>"},
      {"a reference hiding an end tag", "", "<a>&#x</a>x;", "</a>"},
      {"a reference hiding a quote", "", "<a x=\"&#x\"x;\">", "</a>"},
      {"a UTF-8 sequence hiding an end tag", "", "<a>\xe0</a>", "</a>"},
      {"a UTF-8 sequence hiding a quote", "", "<a x=\"\xc3\"\">", "</a>"},
      {"tags in comments and CDATA", "", "<a><!-- <b><c> --><![CDATA[<b>]]>", "</a>"},
  };
  // methodResponse is the first level.
  const int allowed = QuorvinXMLRPC::ExchangeLimits{}.maxElementDepth - 1;
  std::uint8_t msb = 0, lsb = 0, program = 0;
  // Both sides of the limit are tried: the deepest allowed reply must parse, and one level more
  // must fail. A count that is off by one in either direction breaks one of the two checks.
  for (const HiddenLevels& c : cases) {
    SCOPED_TRACE(c.name);
    Patches().Script("Quorvin::GetMulti", PatchReply::Raw(ReplyWithLevels(c, allowed)));
    EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), 0);
    Patches().Script("Quorvin::GetMulti", PatchReply::Raw(ReplyWithLevels(c, allowed + 1)));
    EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), -102);
  }
  // About 120 KB from anything that answers: refused before the parser recurses into it.
  std::string hostile = Reply("<1'>");
  while (hostile.size() < 120000) hostile += "<a>";
  Patches().Script("Quorvin::GetMulti", PatchReply::Raw(hostile + '\0'));
  EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), -102);
}

// Ping needs no content in the answer, so a lone NUL counts as success here, while the same reply
// to GetMulti gives -102. A fault code is passed on as the result, and text that does not parse is
// still an error.
TEST_F(XmlRpcTest, PingAcceptsAnEmptyReplyAndReportsFaults) {
  Patches().Script("Quorvin::Ping", PatchReply::Raw(std::string(1, '\0')));
  EXPECT_EQ(QuorvinXMLRPC::Ping(Unit()), 0);
  Patches().Script("Quorvin::Ping", PatchReply::Fault(7));
  EXPECT_EQ(QuorvinXMLRPC::Ping(Unit()), 7);
  Patches().Script("Quorvin::Ping", PatchReply::Raw("<oops" + std::string(1, '\0')));
  EXPECT_EQ(QuorvinXMLRPC::Ping(Unit()), -102);
  // One probe for each of the three pings above: Ping probes the unit before it makes the
  // exchange, even when the exchange then fails.
  EXPECT_TRUE(Patches().WaitForProbes(3, kSlack));
}

TEST_F(XmlRpcTest, OversizedRepliesAreCutOff) {
  QuorvinXMLRPC::ExchangeLimits limits;
  // One character over the limit. The closing NUL is not counted, as the reply of exactly
  // maxReplyBytes characters plus NUL further down shows by succeeding.
  Patches().Script("Quorvin::GetMulti", PatchReply::Raw(std::string(limits.maxReplyBytes + 1, ' ') + '\0'));
  std::uint8_t msb, lsb, program;
  std::string log;
  log = LogOf([&] { EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), -101); });
  // The result -101 also stands for time-outs and early closes, so the log text is what proves
  // that the length ended this call.
  EXPECT_NE(log.find("QuorvinXMLRPC::ExecuteXmlRpcRemote["), std::string::npos) << log;
  EXPECT_NE(log.find("error: Read error - reply longer than 4194304 bytes"), std::string::npos) << log;
  // Exactly at the cap is still a reply.
  Patches().Script("Quorvin::GetMulti", PatchReply::Raw(Padded(Address(kBankMembers), limits.maxReplyBytes) + '\0'));
  EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), 0);
}

TEST_F(XmlRpcTest, ARequestOfOnePieceAndItsNulArrivesWhole) {
  // With its NUL the request is 1025 bytes, one more than a piece of 1024, so the end mark falls
  // outside the first piece. The unit must still see all 1024 characters and no NUL among them.
  const std::string request(1024, 'r');
  std::string reply;
  EXPECT_EQ(QuorvinXMLRPC::ExecuteXmlRpcRemote(Unit(), request, reply), 0);
  const auto requests = Patches().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, request);
  // The unit refuses text that is no call; the exchange itself does not judge.
  EXPECT_NE(reply.find("faultCode"), std::string::npos);
}

TEST_F(XmlRpcTest, NothingListening) {
  const std::uint32_t silent = SilentAddress();
  std::string reply;
  // A direct exchange logs why the connection failed. Ping below returns the same -100 for the
  // same address but writes no line.
  std::string log = LogOf([&] { EXPECT_EQ(QuorvinXMLRPC::ExecuteXmlRpcRemote(silent, "x", reply), -100); });
  EXPECT_NE(log.find("error: Failed to connect - Connection refused"), std::string::npos) << log;
  const auto start = std::chrono::steady_clock::now();
  log = LogOf([&] { EXPECT_EQ(QuorvinXMLRPC::Ping(silent), -100); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, kSlack);
  // The probe alone answers; no exchange was tried.
  EXPECT_EQ(log, "");
}

TEST_F(XmlRpcTest, SilentAndDrippingUnitsTimeOut) {
  QuorvinXMLRPC::ExchangeLimits limits;
  // The two limits are set well apart, so that the time a call took tells which of them ended it;
  // the result is -101 for both.
  limits.readTimeoutMicroseconds = 300'000;
  limits.exchangeDeadline = 1500ms;
  QuorvinXMLRPC::SetLimits(limits);
  std::uint8_t msb, lsb, program;
  using Clock = std::chrono::steady_clock;

  Patches().Script("Quorvin::GetMulti", PatchReply::Stall());
  auto start = Clock::now();
  EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), -101);
  // The lower bound shows that the call really waited for the unit and did not fail at once for
  // another reason.
  EXPECT_GE(Clock::now() - start, 300ms);
  EXPECT_LT(Clock::now() - start, kSlack);

  // A NUL inside a piece does not end the reply: the call reads on.
  Patches().Script("Quorvin::GetMulti", PatchReply::Raw(Address(kBankMembers) + '\0' + "more", true));
  start = Clock::now();
  EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), -101);
  EXPECT_LT(Clock::now() - start, kSlack);

  // Each byte comes well within the read time-out; the whole exchange still ends. The
  // read time-out is longer than the exchange's deadline here, so that a dripping thread
  // a busy machine holds back cannot end the exchange before the deadline does.
  limits.readTimeoutMicroseconds = 5'000'000;
  QuorvinXMLRPC::SetLimits(limits);
  // At 50 ms a byte, 1000 bytes would take 50 s, far beyond the upper bound below, so the call
  // cannot pass by simply reading to the end.
  Patches().Script("Quorvin::GetMulti", PatchReply::Drip(std::string(1000, ' '), 50ms));
  start = Clock::now();
  EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), -101);
  EXPECT_GE(Clock::now() - start, 1500ms);
  EXPECT_LT(Clock::now() - start, 1500ms + kSlack);
}

TEST_F(XmlRpcTest, ASilentUnitCostsTheFullReadTimeOut) {
  // Runs with the default limits that SetUp put back. The NUL is followed by "more" and so does
  // not end the reply; the call waits for further bytes until the default read time-out of 5 s is
  // over.
  Patches().Script("Quorvin::GetMulti", PatchReply::Raw(Address(kBankMembers) + '\0' + "more", true));
  std::uint8_t msb, lsb, program;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(QuorvinXMLRPC::GetMulti(Unit(), msb, lsb, program), -101);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 5s);
  EXPECT_LT(took, 5s + kSlack);
}

// The LSB is 3 for all banks made here, so two of them with the same MSB share an address and
// count as duplicates, whatever their names.
std::string Bank(const std::string& name, int msb, const std::string& patches) {
  return "<value><struct>" + Member("bank-name", "<string>" + name + "</string>") +
         Member("bank-msb", "<int>" + std::to_string(msb) + "</int>") + Member("bank-lsb", "<int>3</int>") +
         Member("patches", "<array><data>" + patches + "</data></array>") + "</struct></value>";
}

// The number is not checked, so that a test can also send values outside 0 to 127.
std::string PatchValue(const std::string& name, int number) {
  return "<value><struct>" + Member("patch-name", "<string>" + name + "</string>") +
         Member("patch-number", "<int>" + std::to_string(number) + "</int>") + "</struct></value>";
}

// The member that holds the array is called "anything" because the parser does not depend on its
// name. Unlike Reply, this adds the closing NUL.
std::string Banks(const std::string& values) {
  return Reply("<params><param><value><struct>" + Member("anything", "<array><data>" + values + "</data></array>") +
               "</struct></value></param></params>") +
         '\0';
}

TEST_F(XmlRpcTest, BadBanksAreLeftOutAndTheWalkGoesOn) {
  // MSB 0 goes to the multis and MSB 1 to the singles. The bad banks stand first and third, each
  // ahead of a good one, so a walk that stopped at an error would lose "Singles" or "Multis".
  Patches().Script(
      "Quorvin::GetMultisAndSingles",
      PatchReply::Raw(Banks(
          Bank("Two", 2, PatchValue("x", 1)) +
          Bank("Singles", 1,
               PatchValue("Bass", 5) + PatchValue("Far", 200) + PatchValue("Below", -1) + PatchValue("Top", 127)) +
          "<value><struct>" + Member("bank-name", "<string>No patches</string>") + Member("bank-msb", "<int>0</int>") +
          Member("bank-lsb", "<int>0</int>") + "</struct></value>" + Bank("Multis", 0, ""))));
  BankList multis, singles;
  const std::string log = LogOf([&] { EXPECT_EQ(QuorvinXMLRPC::GetMultisAndSingles(Unit(), multis, singles), 0); });
  ASSERT_EQ(singles.size(), 1u);
  EXPECT_EQ(singles[0].Name(), "Singles");
  EXPECT_EQ(singles[0].Lsb(), 3);
  ASSERT_NE(singles[0].GetPatch(5), nullptr);
  EXPECT_EQ(singles[0].GetPatch(5)->name, "Bass");
  EXPECT_EQ(singles[0].GetPatch(127)->name, "Top");
  // This bank has an empty patch array and is kept. What makes the other bank bad is that its
  // array is missing, not that it has no patches.
  ASSERT_EQ(multis.size(), 1u);
  EXPECT_EQ(multis[0].Name(), "Multis");
  // The MSB-2 bank and the bank without patches, each with one line.
  const std::string line = "QuorvinXMLRPC::ParseBanks[";
  std::size_t lines = 0;
  // Searching on from at + 1 steps past the match just counted; from `at` itself the loop would
  // find the same one for ever.
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << log;
  EXPECT_NE(log.find("Parsing error -102 - ignoring bank"), std::string::npos) << log;

  // The lists are appended to: banks at addresses they already hold are not added.
  Patches().Script("Quorvin::GetMultisAndSingles",
                   PatchReply::Raw(Banks(Bank("Multis again", 0, "") + Bank("Singles again", 1, "") +
                                         Bank("Singles once more", 1, ""))));
  // The lists already hold LSB 3 under MSB 0 and MSB 1, so all three banks are refused. The log
  // gives one total for both lists, 1 multi + 2 singles = 3, and the names that came first stay.
  const std::string again = LogOf([&] { EXPECT_EQ(QuorvinXMLRPC::GetMultisAndSingles(Unit(), multis, singles), 0); });
  ASSERT_EQ(multis.size(), 1u);
  EXPECT_EQ(multis[0].Name(), "Multis");
  ASSERT_EQ(singles.size(), 1u);
  EXPECT_EQ(singles[0].Name(), "Singles");
  EXPECT_NE(again.find("3 duplicate banks ignored"), std::string::npos) << again;
}

TEST_F(XmlRpcTest, BankRepliesWithoutTheArrayFail) {
  // An array without banks is a valid answer and gives 0, but a struct without any array is an
  // error. The fault code -5 comes back unchanged, negative as it is.
  const std::vector<std::pair<std::string, int>> cases = {
      {Reply("<params><param><value><struct></struct></value></param></params>") + '\0', -102},
      {Reply("<params><param><value><struct>" + Member("banks", "<string>none</string>") +
             "</struct></value></param></params>") +
           '\0',
       -102},
      {Fault(Member("faultCode", "<int>-5</int>")) + '\0', -5},
      {Banks(""), 0},
  };
  for (const auto& [reply, result] : cases) {
    SCOPED_TRACE(reply);
    Patches().Script("Quorvin::GetMultisAndSingles", PatchReply::Raw(reply));
    // New lists for each case, because the call appends to what it is given. They must be empty
    // afterwards whether the call succeeded or failed.
    BankList multis, singles;
    EXPECT_EQ(QuorvinXMLRPC::GetMultisAndSingles(Unit(), multis, singles), result);
    EXPECT_TRUE(multis.empty() && singles.empty());
  }
}

}  // namespace
