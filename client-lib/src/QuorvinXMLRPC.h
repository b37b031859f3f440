#pragma once
// The patch protocol: XML-RPC calls to a unit's TCP port 51000, one connection per
// call, request and reply each one document ended by a NUL byte. Exchanges of the
// whole process run one at a time. Every call answers a result code.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "PatchRecords.h"

class TiXmlDocument;
class TiXmlElement;

namespace QuorvinXMLRPC {

inline constexpr std::uint16_t kPatchPort = 51000;

// Result codes; any other value is the faultCode the unit answered.
inline constexpr int kOk = 0;
inline constexpr int kConnectFailed = -100;
inline constexpr int kTransferFailed = -101;
inline constexpr int kBadReply = -102;
inline constexpr int kNoMemory = -103;

// How long an exchange may wait and how much it takes in. Tests shorten the waits.
struct ExchangeLimits {
  long connectTimeoutMicroseconds = 5'000'000;
  long readTimeoutMicroseconds = 5'000'000;
  long probeTimeoutMicroseconds = 10'000;
  // A peer that never ends its reply must not grow memory without bound.
  std::size_t maxReplyBytes = 4u << 20;
  // A peer that drips bytes must not hold the exchange lock for ever.
  std::chrono::milliseconds exchangeDeadline{60'000};
  // Deeper documents are refused before parsing; the deepest reply has 20 levels.
  int maxElementDepth = 64;
};
ExchangeLimits Limits();
void SetLimits(const ExchangeLimits& limits);

// One exchange with the unit (IPv4, host byte order): sends request and its NUL,
// reads the reply up to a NUL that ends a piece.
int ExecuteXmlRpcRemote(std::uint32_t unit, const std::string& request, std::string& reply);

// Adds the declaration, "methodCall" and "methodName" to an empty document.
int BuildRequest(TiXmlDocument& document, const char* method);

int Ping(std::uint32_t unit);
int GetMulti(std::uint32_t unit, std::uint8_t& msb, std::uint8_t& lsb, std::uint8_t& program);
int GetSingle(std::uint32_t unit, int channel, std::uint8_t& msb, std::uint8_t& lsb, std::uint8_t& program);
int SetMulti(std::uint32_t unit, int msb, int lsb, int program);
int SetSingle(std::uint32_t unit, int channel, int msb, int lsb, int program);
// Appends the unit's banks: MSB 0 to multiBanks, MSB 1 to singleBanks.
int GetMultisAndSingles(std::uint32_t unit, BankList& multiBanks, BankList& singleBanks);

// Fills the lists from the root of a GetMultisAndSingles reply. A bank that does not
// read is logged and left out, and so is a bank whose MSB and LSB a list already
// holds (the first stays), so a list never outgrows the 128 LSBs whatever the unit
// sends; the result is 0 once the bank array was reached.
int ParseBanks(const TiXmlElement* root, BankList& multiBanks, BankList& singleBanks);

// The printed request of a method with integer arguments, as sent (without the NUL).
int PrintRequest(const char* method, std::initializer_list<int> arguments, std::string& text);

}  // namespace QuorvinXMLRPC
