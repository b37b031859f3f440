// The simulated unit's patch service (TCP 51000), driven with a plain TCP socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "sim/SimUnit.h"
#include "testing/AllocateUnitAddress.h"

using namespace simunit;
using namespace std::chrono_literals;

namespace {

// One client connection that lasts as long as the object. Leaving the scope closes the socket,
// which is how the tests make a client go away.
class Connection {
 public:
  explicit Connection(const std::string& address) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(kPatchPort);
    ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    // A failed connect is only remembered here; a test that cares has to ask Connected().
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
  }
  ~Connection() { ::close(fd_); }
  bool Connected() const { return connected_; }
  // The fatal assertion needs a void function and leaves only Send, not the calling test.
  // MSG_NOSIGNAL turns a write to a closed connection into an error in place of a signal that
  // would end the process.
  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // Everything the unit sends until it closes, or until the deadline.
  std::string ReadAll(std::chrono::milliseconds deadline = 5000ms) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      // The time left is worked out anew on each pass, so the deadline bounds the whole read and
      // not each wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      // This check must come before poll, which takes a negative timeout as waiting forever.
      if (left <= 0ms) return text;
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return text;
      char piece[4096];
      const ssize_t count = ::recv(fd_, piece, sizeof piece, 0);
      // Both a close and an error end the read, and whatever arrived before is still returned.
      if (count <= 0) return text;
      text.append(piece, static_cast<std::size_t>(count));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

// params is ready-made XML, normally from IntParams. The text has no terminating NUL; whoever
// sends it adds one.
std::string PatchRequest(const std::string& method, const std::string& params = "") {
  return "<?xml version=\"1.0\" ?>\n<methodCall>\n    <methodName>" + method + "</methodName>" + params +
         "\n</methodCall>\n";
}

std::string IntParams(std::initializer_list<int> values) {
  std::string text = "\n    <params>";
  for (int value : values)
    text += "\n        <param>\n            <value>\n                <int>" + std::to_string(value) +
            "</int>\n            </value>\n        </param>";
  return text + "\n    </params>";
}

// Each test starts its own unit with the patch configuration it needs, so no selections, scripts
// or logs carry over between tests.
class PatchServiceTest : public ::testing::Test {
 protected:
  void StartUnit(PatchServiceConfig patches = {}) {
    UnitConfig config;
    config.address = AllocateUnitAddress();
    config.patches = std::move(patches);
    // The configuration is moved away here, so the address is read back from the unit afterwards.
    unit_ = std::make_unique<SimUnit>(std::move(config));
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }
  // Opens a connection per request, adds the NUL that ends a request and reads until the unit
  // closes.
  std::string Call(const std::string& text) {
    Connection connection(unit_->Address());
    EXPECT_TRUE(connection.Connected());
    connection.Send(text + '\0');
    return connection.ReadAll();
  }

  std::unique_ptr<SimUnit> unit_;
};

// The selections point into the banks: multi {0, 0, 5} is "Pad" in "Multis A", and channel 3 with
// {1, 2, 7} is "Bass" in "Singles A". The ampersand in the first patch name is there to test
// escaping.
PatchServiceConfig SampleConfig() {
  PatchServiceConfig config;
  config.banks = {{"Multis A", 0, 0, {{"Grand & Strings", 0}, {"Pad", 5}}}, {"Singles A", 1, 2, {{"Bass", 7}}}};
  config.multi = {0, 0, 5};
  config.singles[3] = {1, 2, 7};
  return config;
}

TEST_F(PatchServiceTest, AnswersEveryMethodAfterAQuietProbe) {
  StartUnit(SampleConfig());
  { Connection probe(unit_->Address()); }
  // The unit notices the closed probe in its own time, so the test waits for the count and does
  // not read it at once.
  EXPECT_TRUE(unit_->Patches().WaitForProbes(1, 5s));

  const std::string ping = Call(PatchRequest("Quorvin::Ping"));
  EXPECT_EQ(ping.back(), '\0');
  EXPECT_NE(ping.find("<methodResponse><params/></methodResponse>"), std::string::npos) << ping;

  const std::string multi = Call(PatchRequest("Quorvin::GetMulti"));
  // The configuration holds only numbers for the selection; the names in the reply come from
  // looking up 0, 0, 5 in the banks. The single long text also fixes the order of the members.
  EXPECT_NE(multi.find("<member><name>bank-name</name><value><string>Multis A</string></value></member>"
                       "<member><name>bank-msb</name><value><int>0</int></value></member>"
                       "<member><name>bank-lsb</name><value><int>0</int></value></member>"
                       "<member><name>patch</name><value><struct>"
                       "<member><name>patch-name</name><value><string>Pad</string></value></member>"
                       "<member><name>patch-number</name><value><int>5</int></value></member>"),
            std::string::npos)
      << multi;

  // A channel with nothing selected answers a value without a struct.
  EXPECT_NE(Call(PatchRequest("Quorvin::GetSingle", IntParams({0}))).find("<param><value/></param>"),
            std::string::npos);
  EXPECT_NE(Call(PatchRequest("Quorvin::GetSingle", IntParams({3}))).find("<string>Bass</string>"), std::string::npos);

  const std::string banks = Call(PatchRequest("Quorvin::GetMultisAndSingles"));
  EXPECT_NE(banks.find("<string>Grand &amp; Strings</string>"), std::string::npos) << banks;
  EXPECT_NE(banks.find("<name>bank-msb</name><value><int>1</int></value>"), std::string::npos);

  // Channel 16 is out of range and gets a fault, unlike channel 0 above, which is valid but has
  // nothing selected.
  const std::string fault = Call(PatchRequest("Quorvin::GetSingle", IntParams({16})));
  EXPECT_NE(fault.find("<fault><value><struct><member><name>faultCode</name>"), std::string::npos) << fault;
  EXPECT_NE(fault.find("<member><name>faultString</name>"), std::string::npos);

  // Channels 0, 3 and 16 make three, so a request answered with a fault counts too.
  EXPECT_EQ(unit_->Patches().Count("Quorvin::GetSingle"), 3u);
  // One ping, one multi, three singles and one bank list make six; the silent probe is counted
  // apart.
  EXPECT_EQ(unit_->Patches().Requests().size(), 6u);
  EXPECT_EQ(unit_->Patches().Probes(), 1u);
}

TEST_F(PatchServiceTest, SelectionsShowAfterTheApplyDelay) {
  PatchServiceConfig config = SampleConfig();
  config.applyDelay = 300ms;
  StartUnit(std::move(config));
  // Taken before the first request leaves, so the time measured from here is never shorter than
  // the time the unit's own delays have been running.
  const auto sent = std::chrono::steady_clock::now();
  Call(PatchRequest("Quorvin::SetMulti", IntParams({0, 0, 0})));
  // Channel 3, bank 1 and 2, patch 9. The sample bank lists only patch 7, yet the selection is
  // expected to take effect.
  Call(PatchRequest("Quorvin::SetSingle", IntParams({3, 1, 2, 9})));
  // Both values are read before the clock is looked at. If under 300 ms have passed by then,
  // neither delay can have run out when they were read.
  const PatchSelection multi = unit_->Patches().CurrentMulti();
  const PatchSelection single = unit_->Patches().CurrentSingle(3);
  // Only a look that ended before the delay ran out is sure to see the old selections.
  if (std::chrono::steady_clock::now() - sent < 300ms) {
    EXPECT_EQ(multi, (PatchSelection{0, 0, 5}));
    EXPECT_EQ(single, (PatchSelection{1, 2, 7}));
  }
  // Both requests were answered before this point, so 400 ms more outlasts the 300 ms delay of
  // each.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(unit_->Patches().CurrentMulti(), (PatchSelection{0, 0, 0}));
  EXPECT_EQ(unit_->Patches().CurrentSingle(3), (PatchSelection{1, 2, 9}));
  const auto requests = unit_->Patches().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].arguments, (std::vector<int>{3, 1, 2, 9}));
}

TEST_F(PatchServiceTest, ScriptedRepliesReplaceTheAnswer) {
  StartUnit(SampleConfig());
  PatchService& patches = unit_->Patches();
  patches.Script("Quorvin::Ping", PatchReply::Fault(7, "busy"));
  // The explicit length keeps the text beyond the first NUL: 17 characters of markup, the NUL, 4
  // of "tail" and the literal's own closing NUL make 23.
  patches.Script("Quorvin::GetMulti", PatchReply::Raw(std::string("<methodResponse/>\0tail", 23)));
  patches.Script("", PatchReply::Close());

  const std::string fault = Call(PatchRequest("Quorvin::Ping"));
  EXPECT_NE(fault.find("<int>7</int>"), std::string::npos) << fault;
  // All 23 bytes come back because the reader stops at the close and not at a NUL.
  EXPECT_EQ(Call(PatchRequest("Quorvin::GetMulti")), std::string("<methodResponse/>\0tail", 23));
  EXPECT_EQ(Call(PatchRequest("Quorvin::GetSingle", IntParams({1}))), "");
  // Each script was used up once.
  EXPECT_NE(Call(PatchRequest("Quorvin::Ping")).find("<params/>"), std::string::npos);
}

TEST_F(PatchServiceTest, StallHoldsTheReplyUntilItsTimeOrTheClientLeaves) {
  StartUnit(SampleConfig());
  // The first stall ends by itself and the normal answer follows; the second has no end, so only
  // the client leaving can release it.
  unit_->Patches().Script("Quorvin::Ping", PatchReply::Stall(200ms));
  unit_->Patches().Script("Quorvin::GetMulti", PatchReply::Stall());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(Call(PatchRequest("Quorvin::Ping")).find("<params/>"), std::string::npos);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  {
    Connection connection(unit_->Address());
    connection.Send(PatchRequest("Quorvin::GetMulti") + '\0');
    // The short deadline makes the client give up while the unit is still stalling; the end of
    // this block then closes the socket.
    EXPECT_EQ(connection.ReadAll(300ms), "");
  }
  // The stalled connection ended with its client; the unit still serves.
  EXPECT_NE(Call(PatchRequest("Quorvin::Ping")).find("<params/>"), std::string::npos);
}

TEST_F(PatchServiceTest, RequestsArriveInPiecesAndBrokenOnesGetAFault) {
  StartUnit();
  const std::string text = PatchRequest("Quorvin::SetMulti", IntParams({0, 1, 2}));
  {
    Connection connection(unit_->Address());
    // Cuts inside the XML declaration, after "<?xml vers". The pause makes it likely that the unit
    // reads the two pieces separately and has to join them until the NUL arrives.
    connection.Send(text.substr(0, 10));
    std::this_thread::sleep_for(50ms);
    connection.Send(text.substr(10) + '\0');
    EXPECT_NE(connection.ReadAll().find("<params/>"), std::string::npos);
  }
  // Call adds the NUL, so this request is complete as a message but broken as XML. It must bring a
  // fault and not a silent close.
  EXPECT_NE(Call("<methodCall><oops").find("faultCode"), std::string::npos);
  const auto requests = unit_->Patches().Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The stored text equals the request without its terminating NUL, with both pieces joined.
  EXPECT_EQ(requests[0].text, text);
  EXPECT_EQ(requests[0].arguments, (std::vector<int>{0, 1, 2}));
  // A request that cannot be parsed is still logged, with an empty method name.
  EXPECT_EQ(requests[1].method, "");
}

}  // namespace
