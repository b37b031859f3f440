// The simulated unit's control service (TCP 52000), driven with a plain TCP socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "sim/SimUnit.h"
#include "testing/PcShares.h"
#include "testing/AllocateUnitAddress.h"

using namespace simunit;
using namespace std::chrono_literals;

namespace {

// One call: sends the bytes, reads until the unit closes (or the deadline).
std::string Call(const std::string& address, const std::string& bytes, std::chrono::milliseconds deadline = 5000ms) {
  // A failed connect, a close without a reply and a silent unit all return an empty string.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(kControlPort);
  ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
  std::string text;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      pollfd wait{fd, POLLIN, 0};
      // Waiting in slices of 100 ms lets the loop look at the deadline again even when nothing
      // arrives.
      if (::poll(&wait, 1, 100) <= 0) continue;
      char piece[4096];
      const ssize_t count = ::recv(fd, piece, sizeof piece, 0);
      // Zero means the unit closed the connection and a negative count means an error; both end
      // the reply.
      if (count <= 0) break;
      text.append(piece, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return text;
}

// Strings go in unescaped, so they must already be valid XML text. With no strings the params
// element is left out altogether, which the hasParams check below depends on.
std::string Request(const std::string& method, const std::vector<std::string>& strings = {}) {
  std::string text = "<?xml version=\"1.0\"?>\n<methodCall><methodName>" + method + "</methodName>";
  if (!strings.empty()) {
    text += "<params>";
    for (const auto& s : strings) text += "<param><value><string>" + s + "</string></value></param>";
    text += "</params>";
  }
  // The terminating NUL is built by count, because appending the literal "\0" would add nothing.
  return text + "</methodCall>" + std::string(1, '\0');
}

// The unit is built from config_ in StartUnit, so a test has to change config_ before that call
// for the change to count.
class ControlServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    config_.address = AllocateUnitAddress();
    ASSERT_FALSE(config_.address.empty());
  }
  void StartUnit() {
    unit_ = std::make_unique<SimUnit>(config_);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }
  UnitConfig config_;
  std::unique_ptr<SimUnit> unit_;
};

TEST_F(ControlServiceTest, AnswersEachCallAndRecordsIt) {
  config_.control.version = "2.0";
  config_.control.model = "OramelBox";
  StartUnit();
  const std::string& a = config_.address;
  // The share has to exist before the MountShare case runs, as the unit mounts it for real.
  ASSERT_TRUE(AddPcShare(L"PELORIN_REMOTE", L"E:\\"));

  struct Case {
    std::string request;
    std::string contains;
  };
  // The cases share one unit and depend on their order: IsUtilityMode answers 0 before RunUtility
  // and 1 after it, and UnmountShare answers 1 because the MountShare two cases earlier succeeded.
  const Case cases[] = {
      {Request("Pelorin::GetVersionInfo"), "<value><string>2.0</string></value><value><string>OramelBox</string>"},
      {Request("Pelorin::IsUtilityMode"), "<string>0</string>"},
      {Request("Pelorin::RunUtility", {"forvane.sh --data='x'", ""}), "<methodResponse></methodResponse>"},
      {Request("Pelorin::IsUtilityMode"), "<string>1</string>"},
      {Request("Pelorin::MountShare", {"\\\\pc\\PELORIN_REMOTE", "guest"}), "<string>X</string>"},
      {Request("Pelorin::ShareInUse", {"x"}), "<string>0</string>"},
      {Request("Pelorin::UnmountShare", {"x"}), "<string>1</string>"},
      {Request("Pelorin::RunUtility", {"only one"}), "faultString"},
      {Request("Pelorin::NoSuchCall"), "unknown method"},
      {std::string("not xml") + '\0', "not a methodCall"},
  };
  for (const auto& c : cases) {
    const std::string reply = Call(a, c.request);
    ASSERT_FALSE(reply.empty()) << c.request;
    EXPECT_EQ(reply.back(), '\0') << c.request;
    EXPECT_NE(reply.find(c.contains), std::string::npos) << c.request << "\n" << reply;
  }
  const auto calls = unit_->Control().Calls();
  // Calls that end in a fault are recorded too, even the text that is not XML, so the log has one
  // entry per case.
  ASSERT_EQ(calls.size(), std::size(cases));
  EXPECT_EQ(calls[0].method, "Pelorin::GetVersionInfo");
  EXPECT_FALSE(calls[0].hasParams);
  // An empty string parameter is kept as a value of its own and not dropped.
  EXPECT_EQ(calls[2].params, (std::vector<ControlValue>{{true, "forvane.sh --data='x'"}, {true, ""}}));
  EXPECT_EQ(calls[2].raw.back(), '\0');
  EXPECT_EQ(unit_->Control().Count("Pelorin::IsUtilityMode"), 2u);
  // Call opens a new connection each time, so connections and cases match in number.
  EXPECT_EQ(unit_->Control().Connections(), std::size(cases));
}

TEST_F(ControlServiceTest, ScriptedRepliesReplaceTheAnswer) {
  StartUnit();
  const std::string& a = config_.address;
  auto& control = unit_->Control();
  // Scripts for one method queue up and are used one per call in the order given, so the four
  // calls below meet the fault, the raw bytes, the drip and the close in turn.
  control.Script("Pelorin::GetVersionInfo", ControlReply::Fault(7, "busy & tired"));
  control.Script("Pelorin::GetVersionInfo", ControlReply::Raw("abc"));
  control.Script("Pelorin::GetVersionInfo", ControlReply::Drip(std::string("hello") + '\0', 2, 10ms));
  control.Script("Pelorin::GetVersionInfo", ControlReply::Close());

  const std::string fault = Call(a, Request("Pelorin::GetVersionInfo"));
  EXPECT_NE(fault.find("<name>faultCode</name><value><int>7</int>"), std::string::npos);
  EXPECT_NE(fault.find("<name>faultString</name><value><string>busy &amp; tired</string>"), std::string::npos);
  // Raw bytes pass through untouched: no NUL is added to them.
  EXPECT_EQ(Call(a, Request("Pelorin::GetVersionInfo")), "abc");
  // Call collects until the close, so a reply sent in pieces compares as one text.
  EXPECT_EQ(Call(a, Request("Pelorin::GetVersionInfo")), std::string("hello") + '\0');
  EXPECT_EQ(Call(a, Request("Pelorin::GetVersionInfo")), "");
  // Scripts used up: the unit answers itself again.
  EXPECT_NE(Call(a, Request("Pelorin::GetVersionInfo")).find("1.8.20090115"), std::string::npos);
}

TEST_F(ControlServiceTest, AStallHoldsTheAnswerAndStopEndsIt) {
  StartUnit();
  unit_->Control().Script("", ControlReply::Stall(300ms));
  // Taken before the call goes out, so the measured time covers the whole stall.
  const auto start = std::chrono::steady_clock::now();
  const std::string reply = Call(config_.address, Request("Pelorin::IsUtilityMode"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  // Once the stall is over the ordinary answer follows, so a stall delays a reply and does not
  // replace it.
  EXPECT_NE(reply.find("<string>0</string>"), std::string::npos);

  // A stall without end is cut short when the unit stops.
  unit_->Control().Script("", ControlReply::Stall());
  // Stop has to come from a second thread, because Call blocks this one until the unit closes the
  // connection.
  std::thread stopper([&] {
    // The first call is already on record, so a count of 2 means the stalled request has arrived.
    // Stopping earlier could refuse the connection, and the empty reply would then say nothing
    // about the stall.
    ASSERT_TRUE(unit_->Control().WaitForCalls(2, 5000ms));
    unit_->Stop();
  });
  EXPECT_EQ(Call(config_.address, Request("Pelorin::IsUtilityMode"), 10000ms), "");
  // The thread uses the fixture through references, so it must end before the test does.
  stopper.join();
}

}  // namespace
