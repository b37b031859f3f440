// The control client against the simulated unit's control service.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PelorinDescription.h"
#include "PelorinXMLRPC.h"
#include "sim/SimUnit.h"
#include "support/WxTestSupport.h"
#include "testing/AllocateUnitAddress.h"
#include "testing/PcShares.h"

using namespace pelremote;
using namespace simunit;

namespace {

// Each test gets a fixture of its own, and so a freshly started unit at an address that SetUp
// allocates. The unit ends with the fixture that owns it.
class ControlXmlRpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    // Timeouts() hands out shared settings that outlive a test. Without this reset, the one-second
    // waits and the 300 ms reply limit set further down would carry over into whichever test runs
    // next.
    PelorinXMLRPC::Timeouts() = {};
    UnitConfig config;
    config.address = AllocateUnitAddress();
    // A fatal failure here ends SetUp, and googletest then skips the test body, so no test runs
    // without a unit.
    ASSERT_FALSE(config.address.empty());
    host_ = config.address;
    unit_ = std::make_unique<SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }
  ControlService& Control() { return unit_->Control(); }
  // Describes this test's unit under a version of the caller's choosing. The version given here
  // need not be the one the unit reports; MountShare goes by the description.
  PelorinDescription Unit(const char* version) {
    PelorinDescription d(1, "Studio", host_);
    d.SetInfo(version, "Pelorin");
    return d;
  }

  wxString host_;
  std::unique_ptr<SimUnit> unit_;
};

TEST_F(ControlXmlRpcTest, RequestsGoOnTheWireInDocumentOrder) {
  // The share that the three mounts below name in their UNC path.
  ASSERT_TRUE(AddPcShare(L"PELORIN_REMOTE", L"E:\\"));
  PelorinXMLRPC client;
  wxString version, model, drive;
  // Starts as true, so that the false expected from ShareInUse shows the call really wrote it.
  bool flag = true;
  ASSERT_TRUE(client.GetVersionInfo(host_, version, model)) << client.GetLastError();
  EXPECT_EQ(version, "1.8.20090115");
  EXPECT_EQ(model, "Pelorin");
  ASSERT_TRUE(client.RunUtility(host_, "forvane.sh --data='a<b'", "status"));
  // The version decides the request's form: for 1.8.20081231 two parameters go out, for
  // 1.8.20090115 three, the third being "DISC". The counts are checked in calls[2] and calls[3]
  // below.
  ASSERT_TRUE(client.MountShare(Unit("1.8.20081231"), "\\\\pc\\PELORIN_REMOTE", "guest", "DISC", drive));
  EXPECT_EQ(drive, "X");
  ASSERT_TRUE(client.MountShare(Unit("1.8.20090115"), "\\\\pc\\PELORIN_REMOTE", "guest", "DISC", drive));
  // Compared as numbers: 1.10 is newer than 1.8.20081231.
  ASSERT_TRUE(client.MountShare(Unit("1.10.1"), "\\\\pc\\PELORIN_REMOTE", "guest", "DISC", drive));
  ASSERT_TRUE(client.ShareInUse(host_, "x", flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(client.UnmountShare(host_, "x", flag));
  EXPECT_TRUE(flag);

  const auto calls = Control().Calls();
  // Fatal on a mismatch, because the lines below index into the list. The order is version,
  // utility, three mounts, share in use, unmount.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_FALSE(calls[0].hasParams);
  // The request ends with a NUL byte. It is appended as a character, since a string built from a
  // literal would stop before it.
  EXPECT_EQ(calls[0].raw,
            std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<methodCall>\n <methodName>Pelorin::GetVersionInfo"
                        "</methodName>\n</methodCall>\n") +
                '\0');
  // The quotes and the '<' must arrive as they were given, after being carried inside XML.
  EXPECT_EQ(calls[1].params, (std::vector<ControlValue>{{true, "forvane.sh --data='a<b'"}, {true, "status"}}));
  EXPECT_EQ(calls[2].params.size(), 2u);
  EXPECT_EQ(calls[3].params.size(), 3u);
  // This is the mount for 1.10.1. Compared as text, "1.10" would sort before "1.8" and the third
  // parameter would be missing.
  EXPECT_EQ(calls[4].params.size(), 3u);
  EXPECT_EQ(calls[3].params[2].text, "DISC");
  // Seven calls make seven connections with at most one open at a time, so each call opens its own
  // and the one before it is gone by then.
  EXPECT_EQ(Control().Connections(), 7u);
  EXPECT_EQ(Control().MostConcurrent(), 1u);
  EXPECT_FALSE(PelorinXMLRPC::Busy());
}

TEST_F(ControlXmlRpcTest, RepliesAreReadAndJudged) {
  // The byte that ends a reply. The rows below that leave it out fail even though their XML is
  // whole.
  const std::string nul(1, '\0');
  // Both results come from the two values inside the first param. The int is handed back as its
  // text, "7".
  const std::string two =
      "<methodResponse><params><param><value><string>v1</string></value>"
      "<value><int>7</int></value></param><param><value><string>ignored</string></value></param>"
      "</params></methodResponse>";
  const std::string untyped = "<methodResponse><params><param><value>bare</value></param></params></methodResponse>";
  const std::string fault =
      "<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4</int></value></member>"
      "<member><name>faultString</name><value><string>disk busy</string></value></member></struct></value></fault>"
      "</methodResponse>";
  // Differs from the fault above only in the second member's name, so there is no text to report
  // and the reply counts as unreadable.
  const std::string badFault =
      "<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4</int></value></member>"
      "<member><name>reason</name><value><string>disk busy</string></value></member></struct></value></fault>"
      "</methodResponse>";
  // One reply and what Execute must make of it: its answer, its error text and the two results,
  // which stay empty when it fails.
  struct Case {
    const char* what;
    ControlReply reply;
    bool ok;
    const char* error;
    const char* r1;
    const char* r2;
  };
  // The error texts tell two stages apart: "error reading response" when no complete reply came in
  // within the limits, "could not parse response" when one did but its content was not acceptable.
  const Case cases[] = {
      {"two values, a second param ignored", ControlReply::Raw(two + nul), true, "", "v1", "7"},
      {"split over segments, NUL last", ControlReply::Drip(two + nul, 7, std::chrono::milliseconds(5)), true, "", "v1",
       "7"},
      {"empty methodResponse", ControlReply::Raw("<methodResponse/>" + nul), true, "", "", ""},
      {"a fault", ControlReply::Raw(fault + nul), false, "disk busy", "", ""},
      {"a fault without faultString", ControlReply::Raw(badFault + nul), false,
       "PelorinXMLRPC: could not parse response", "", ""},
      {"an untyped value", ControlReply::Raw(untyped + nul), false, "PelorinXMLRPC: could not parse response", "", ""},
      {"another root", ControlReply::Raw("<methodCall/>" + nul), false, "PelorinXMLRPC: could not parse response", "",
       ""},
      {"not XML", ControlReply::Raw("garbage" + nul), false, "PelorinXMLRPC: could not parse response", "", ""},
      {"no NUL, then close", ControlReply::Raw(two), false, "PelorinXMLRPC: error reading response", "", ""},
      {"no NUL, then silence", ControlReply::Raw(two, true), false, "PelorinXMLRPC: error reading response", "", ""},
      {"oversized", ControlReply::Raw(std::string(PelorinXMLRPC::kMaxReplyBytes + 4096, ' ') + two + nul), false,
       "PelorinXMLRPC: error reading response", "", ""},
      {"closed without a reply", ControlReply::Close(), false, "PelorinXMLRPC: error reading response", "", ""},
  };
  // Bounds the row that sends no NUL and then stays silent to about a second. The dripped row
  // pauses 5 ms at a time, far below this.
  PelorinXMLRPC::Timeouts().ioTimeoutSeconds = 1;
  for (const Case& c : cases) {
    Control().Script("Pelorin::GetVersionInfo", c.reply);
    // A new client and new strings for each row, so that no error or result left by one row can
    // satisfy the next.
    PelorinXMLRPC client;
    wxString r1, r2;
    EXPECT_EQ(client.Execute(host_, "Pelorin::GetVersionInfo", {}, &r1, &r2), c.ok) << c.what;
    EXPECT_EQ(client.GetLastError(), c.error) << c.what;
    EXPECT_EQ(r1, c.r1) << c.what;
    EXPECT_EQ(r2, c.r2) << c.what;
  }
}

// A good reply that also holds levels of empty elements.
std::string ReplyWithLevels(int levels) {
  // The value stands ahead of the levels, so the reply would give "v1" if depth were not checked.
  std::string reply = "<methodResponse><params><param><value><string>v1</string></value></param></params>";
  // A level costs seven bytes, three to open and four to close. Dividing the size cap by eight
  // therefore leaves room for the rest of the reply.
  for (int i = 0; i < levels; ++i) reply += "<a>";
  for (int i = 0; i < levels; ++i) reply += "</a>";
  return reply + "</methodResponse>" + std::string(1, '\0');
}

// A good reply whose value is an entity that refers to another, levels deep.
std::string ReplyWithEntityLevels(int levels) {
  // Numbers the entities in base 36, lowest digit first: 0 gives "e", 1 gives "e1", 35 gives "ez"
  // and 36 gives "e01". Different numbers give different names.
  auto name = [](int i) {
    std::string text = "e";
    for (; i > 0; i /= 36) text += "0123456789abcdefghijklmnopqrstuvwxyz"[i % 36];
    return text;
  };
  std::string reply = "<!DOCTYPE methodResponse [";
  // With two levels, e refers to e1, e1 to e2, and e2 holds "v1". A declaration takes 15 bytes
  // plus its two names, so names of up to four characters keep it within 23, below the 24 the test
  // divides the cap by.
  for (int i = 0; i < levels; ++i) reply += "<!ENTITY " + name(i) + " \"&" + name(i + 1) + ";\">";
  reply += "<!ENTITY " + name(levels) + " \"v1\">]>";
  return reply + "<methodResponse><params><param><value><string>&" + name(0) +
         ";</string></value></param></params></methodResponse>" + std::string(1, '\0');
}

// Counting methodResponse, the first row nests exactly kMaxReplyDepth levels and is accepted; the
// second has one more and is refused.
TEST_F(ControlXmlRpcTest, RepliesNestedDeeperThanTheProtocolNeedsAreRefusedBeforeTheTreeIsBuilt) {
  struct Case {
    const char* what;
    std::string reply;
    bool ok;
  };
  // methodResponse is the first level.
  const Case cases[] = {
      {"just under the limit", ReplyWithLevels(PelorinXMLRPC::kMaxReplyDepth - 1), true},
      {"just over the limit", ReplyWithLevels(PelorinXMLRPC::kMaxReplyDepth), false},
      // Under the size cap, and far deeper than a tree freed by recursion survives.
      {"a megabyte of levels", ReplyWithLevels(static_cast<int>(PelorinXMLRPC::kMaxReplyBytes / 8)), false},
      // Under the size cap, and deeper than the parser's own expansion of entities survives.
      {"entities within entities", ReplyWithEntityLevels(static_cast<int>(PelorinXMLRPC::kMaxReplyBytes / 24)), false},
  };
  for (const Case& c : cases) {
    // Shows that depth, not size, is what gets a row refused. The extra one is for the closing
    // NUL.
    ASSERT_LE(c.reply.size(), PelorinXMLRPC::kMaxReplyBytes + 1) << c.what;
    Control().Script("Pelorin::GetVersionInfo", ControlReply::Raw(c.reply));
    PelorinXMLRPC client;
    wxString r1;
    EXPECT_EQ(client.Execute(host_, "Pelorin::GetVersionInfo", {}, &r1, nullptr), c.ok) << c.what;
    EXPECT_EQ(client.GetLastError(), c.ok ? "" : "PelorinXMLRPC: could not parse response") << c.what;
    EXPECT_EQ(r1, c.ok ? "v1" : "") << c.what;
  }
}

TEST_F(ControlXmlRpcTest, ResultsAskedForDecideWhetherUntypedValuesFail) {
  const std::string untyped =
      "<methodResponse><params><param><value>bare</value></param></params></methodResponse>" + std::string(1, '\0');
  // The same reply answers both calls below, so the different outcomes come from the client alone.
  Control().Script("", ControlReply::Raw(untyped), 2);
  PelorinXMLRPC client;
  bool flag = true;
  // UnmountShare needs a value from the reply, so an untyped one fails it. RunUtility asks for
  // none and succeeds on the same bytes.
  EXPECT_FALSE(client.UnmountShare(host_, "x", flag));
  EXPECT_EQ(client.GetLastError(), "PelorinXMLRPC: could not parse response");
  EXPECT_TRUE(client.RunUtility(host_, "cmd", ""));

  // An empty response: utility mode true, share flags false.
  Control().Script("", ControlReply::Raw("<methodResponse></methodResponse>" + std::string(1, '\0')), 2);
  EXPECT_TRUE(client.IsUtilityMode(host_, flag));
  EXPECT_TRUE(flag);
  // The flag is true on entry here, so the false afterwards was written by the call.
  EXPECT_TRUE(client.ShareInUse(host_, "x", flag));
  EXPECT_FALSE(flag);
}

TEST_F(ControlXmlRpcTest, FailuresBeforeAnyReply) {
  // Keeps the wait for the stalled unit to about a second. No reply at all has its own error text,
  // unlike a reply that breaks off.
  PelorinXMLRPC::Timeouts().responseWaitSeconds = 1;
  Control().Script("", ControlReply::Stall());
  PelorinXMLRPC client;
  wxString version, model;
  EXPECT_FALSE(client.GetVersionInfo(host_, version, model));
  EXPECT_EQ(client.GetLastError(), "no response");

  unit_->Stop();
  EXPECT_FALSE(client.GetVersionInfo(host_, version, model));
  EXPECT_EQ(client.GetLastError(), "PelorinXMLRPC: Open failed");
  // Checked after a stalled call and a failed open, so neither way out may leave the client marked
  // busy.
  EXPECT_FALSE(PelorinXMLRPC::Busy());

  // No unit selected: the call fails like one to a unit that is not there, without
  // tripping the toolkit's checks (a dialog that would stop the program).
  static int asserts = 0;
  // The handler is a plain function pointer, so its lambda cannot capture and the counter has to
  // be static. It is set to zero again because a static keeps its count if the test is repeated in
  // one process.
  asserts = 0;
  const wxAssertHandler_t previous =
      wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&, const wxString&) { ++asserts; });
  bool utilityMode = false;
  EXPECT_FALSE(client.IsUtilityMode("", utilityMode));
  // Put back before the checks, so that the counting handler covers just the one call.
  wxSetAssertHandler(previous);
  EXPECT_EQ(client.GetLastError(), "PelorinXMLRPC: Open failed");
  EXPECT_EQ(asserts, 0);
}

// Every byte is news to the socket's read time-out, so only the reply's own limit ends
// a peer that drips: this one would take at least 20 s to finish a valid reply.
TEST_F(ControlXmlRpcTest, ADrippingPeerIsCutAtTheReplyLimit) {
  using namespace std::chrono_literals;
  // 2000 spaces, 17 characters of XML and the NUL make 2018 bytes, at 10 ms each a little over 20
  // s.
  const std::string reply = std::string(2000, ' ') + "<methodResponse/>" + std::string(1, '\0');
  Control().Script("Pelorin::GetVersionInfo", ControlReply::Drip(reply, 10ms));
  PelorinXMLRPC::Timeouts().replyLimit = 300ms;
  PelorinXMLRPC client;
  wxString version, model;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.GetVersionInfo(host_, version, model));
  // The elapsed time shows that the cut did not come early. The error text shows that it came at
  // all, since the whole reply would have been accepted.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(client.GetLastError(), "PelorinXMLRPC: error reading response");
  EXPECT_FALSE(PelorinXMLRPC::Busy());
}

TEST_F(ControlXmlRpcTest, TheLocalAddressIsThePCsEndOfTheConnection) {
  PelorinXMLRPC client;
  wxString version, model;
  ASSERT_TRUE(client.GetVersionInfo(host_, version, model));
  // Read after the call has returned, so the client must have kept the address from the connection
  // it made.
  const wxIPV4address local = client.GetLocalAddress();
  EXPECT_TRUE(local.IPAddress().StartsWith("127."));
  EXPECT_NE(local.Service(), 52000);
}

}  // namespace
