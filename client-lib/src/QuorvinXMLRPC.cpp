/*
 * Carries out XML-RPC calls to a unit over a stream socket. A typical call is printed to text,
 * sent and answered under one process-wide lock, then parsed and checked before results reach the
 * caller's variables. Each exchange opens its own connection, so no connection state survives
 * between calls. The state shared between threads is the exchange lock and the current limits,
 * which have a mutex of their own. Failures come back as result codes, and the transport also logs
 * a message saying why.
 */
#include "QuorvinXMLRPC.h"

#include <sys/socket.h>
#include <tinyxml.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "Client.h"
#include "DebugMessage.h"
#include "Lock.h"
#include "XmlRpcReply.h"

namespace QuorvinXMLRPC {
namespace {

// Bounds each write and also sizes the buffer for each read.
constexpr std::size_t kPieceBytes = 1024;

// Held just long enough to copy the limits in or out, so they can be read or changed while an
// exchange is running.
std::mutex limitsMutex;
ExchangeLimits currentLimits;

// Never deleted: a thread still exchanging while the process exits keeps a valid lock.
Lock& ExchangeLock() {
  // Created on first use; C++ makes the initialisation of a local static safe when several threads
  // arrive together.
  static Lock* lock = new Lock();
  return *lock;
}

// Ties the lock to a scope, so it is released even when Exchange throws bad_alloc. Copying is
// disabled because a second copy would call Leave twice for one Enter.
class ExchangeGuard {
 public:
  explicit ExchangeGuard(Lock& lock) : lock_(lock) { lock_.Enter(); }
  ~ExchangeGuard() { lock_.Leave(); }
  ExchangeGuard(const ExchangeGuard&) = delete;
  ExchangeGuard& operator=(const ExchangeGuard&) = delete;

 private:
  Lock& lock_;
};

std::string ErrnoText(int error) {
  char buffer[256];
  // This relies on the GNU strerror_r, which returns the text and may leave buffer untouched, so
  // the returned pointer is what counts. It is copied into the string before buffer goes out of
  // scope.
  return strerror_r(error, buffer, sizeof buffer);
}

// One exchange without the lock; on failure message says why.
int Exchange(std::uint32_t unit, const std::string& request, std::string& reply, const ExchangeLimits& limits,
             std::string& message) {
  using Clock = std::chrono::steady_clock;
  // The clock starts before connecting, so time spent on connecting and writing shortens what is
  // left for reading. Waiting for the exchange lock happens earlier and does not count.
  const auto deadline = Clock::now() + limits.exchangeDeadline;
  std::unique_ptr<Client> client;
  try {
    client = std::make_unique<Client>(kPatchPort, SOCK_STREAM);
  } catch (const std::bad_alloc&) {
    message = "Failed to allocate client";
    return kNoMemory;
  }
  if (client->Connect(unit, limits.connectTimeoutMicroseconds) != 0) {
    message = "Failed to connect - " + Socket::ErrorText();
    return kConnectFailed;
  }

  // The request goes out with its NUL, in pieces of at most 1024 bytes.
  const char* data = request.c_str();
  // The extra byte is the terminating NUL: a request of 2047 characters makes 2048 bytes, sent as
  // two full pieces if no write is cut short.
  const std::size_t total = request.size() + 1;
  for (std::size_t sent = 0; sent < total;) {
    const int written = client->Write(data + sent, std::min(kPieceBytes, total - sent));
    if (written <= 0) {
      message = "Write error - " + (written == 0 ? ErrnoText(ETIMEDOUT) : Socket::ErrorText());
      return kTransferFailed;
    }
    // A write may take less than it was offered, so the next piece starts after what was really
    // written.
    sent += static_cast<std::size_t>(written);
  }

  // Cleared only once the request is out: a failed connect or write leaves the caller's old text,
  // while a failed read can leave a partial reply.
  reply.clear();
  char piece[kPieceBytes];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      message = "Read error - " + ErrnoText(ETIMEDOUT);
      return kTransferFailed;
    }
    // Read can return 0 for a time-out as well as for a closed connection, and errno tells them
    // apart below. Without the reset, an ETIMEDOUT left by an earlier call would make a close look
    // like a time-out.
    errno = 0;
    // Capping the wait at the time left keeps a unit that trickles bytes from stretching the
    // exchange past its deadline.
    const int count = client->Read(piece, sizeof piece, std::min<long>(limits.readTimeoutMicroseconds, left));
    if (count <= 0) {
      const bool closed = count == 0 && errno != ETIMEDOUT;
      message = "Read error - " + (closed ? std::string("connection closed by the unit") : Socket::ErrorText());
      return kTransferFailed;
    }
    // The count bounds the search because a piece from the middle of a reply has no NUL.
    const std::size_t length = strnlen(piece, static_cast<std::size_t>(count));
    // Compares with the room left instead of adding sizes; the min keeps the unsigned subtraction
    // from wrapping. With a limit of 4096 and 4000 bytes held, 96 more fit and 97 fail.
    if (length > limits.maxReplyBytes - std::min(limits.maxReplyBytes, reply.size())) {
      message = "Read error - reply longer than " + std::to_string(limits.maxReplyBytes) + " bytes";
      return kTransferFailed;
    }
    reply.append(piece, length);
    // A NUL as the last byte read ends the reply. A lone NUL is therefore a successful, empty
    // reply.
    if (piece[count - 1] == '\0') return kOk;
  }
}

// Exchanges a printed call of method and parses the reply into document.
int Call(std::uint32_t unit, const char* method, std::initializer_list<int> arguments, TiXmlDocument& document) {
  std::string request;
  std::string reply;
  // Each step runs only if the one before succeeded, so the first error code is returned. A
  // bad_alloc passes through to the callers, which turn it into kNoMemory.
  int result = PrintRequest(method, arguments, request);
  if (result == kOk) result = ExecuteXmlRpcRemote(unit, request, reply);
  if (result == kOk) result = ParseReplyText(reply, Limits().maxElementDepth, document);
  return result;
}

// The outputs are written together at the end, so any failure leaves the caller's values as they
// were.
int CallForAddress(std::uint32_t unit, const char* method, std::initializer_list<int> arguments, std::uint8_t& msb,
                   std::uint8_t& lsb, std::uint8_t& program) {
  try {
    TiXmlDocument document;
    int result = Call(unit, method, arguments, document);
    if (result == kOk) result = CheckReply(document.RootElement());
    PatchAddress address;
    if (result == kOk) result = ReadPatchAddress(document.RootElement(), address);
    if (result != kOk) return result;
    msb = address.msb;
    lsb = address.lsb;
    program = address.program;
    return kOk;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

// The reply is still awaited but not parsed, so kOk means that the exchange completed.
int CallWithoutReply(std::uint32_t unit, const char* method, std::initializer_list<int> arguments) {
  try {
    std::string request;
    std::string reply;
    const int result = PrintRequest(method, arguments, request);
    return result == kOk ? ExecuteXmlRpcRemote(unit, request, reply) : result;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

}  // namespace

ExchangeLimits Limits() {
  std::lock_guard lock(limitsMutex);
  return currentLimits;
}

void SetLimits(const ExchangeLimits& limits) {
  std::lock_guard lock(limitsMutex);
  currentLimits = limits;
}

int ExecuteXmlRpcRemote(std::uint32_t unit, const std::string& request, std::string& reply) {
  // One copy serves the whole exchange, so a SetLimits call made meanwhile affects later exchanges
  // only.
  const ExchangeLimits limits = Limits();
  std::string message;
  int result;
  try {
    // The guard's scope ends with the try block, so the lock is already free when a failure is
    // logged.
    ExchangeGuard guard(ExchangeLock());
    result = Exchange(unit, request, reply, limits, message);
  } catch (const std::bad_alloc&) {
    message = "out of memory";
    result = kNoMemory;
  }
  if (result != kOk)
    PrettyDebugMessage("QuorvinXMLRPC", "QuorvinXMLRPC::ExecuteXmlRpcRemote", __LINE__, "error: %s\n", message.c_str());
  return result;
}

int BuildRequest(TiXmlDocument& document, const char* method) {
  try {
    // LinkEndChild hands ownership to the parent. Linking each node before allocating the next
    // means that a bad_alloc leaves nothing unowned.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* call = new TiXmlElement("methodCall");
    document.LinkEndChild(call);
    auto* name = new TiXmlElement("methodName");
    call->LinkEndChild(name);
    name->LinkEndChild(new TiXmlText(method));
    return kOk;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

int PrintRequest(const char* method, std::initializer_list<int> arguments, std::string& text) {
  try {
    TiXmlDocument document;
    if (const int result = BuildRequest(document, method); result != kOk) return result;
    // Without arguments the params element is left out altogether. An argument 3 becomes an int
    // element inside value, inside param, and the order of the list is the order sent.
    if (arguments.size() != 0) {
      auto* params = new TiXmlElement("params");
      document.RootElement()->LinkEndChild(params);
      for (const int argument : arguments) {
        auto* param = new TiXmlElement("param");
        params->LinkEndChild(param);
        auto* value = new TiXmlElement("value");
        param->LinkEndChild(value);
        auto* number = new TiXmlElement("int");
        value->LinkEndChild(number);
        number->LinkEndChild(new TiXmlText(std::to_string(argument)));
      }
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    text = printer.Str();
    return kOk;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

int Ping(std::uint32_t unit) {
  {
    // A quick probe first: a unit that is not there costs milliseconds, not the
    // exchange's connect time-out.
    Client probe(kPatchPort, SOCK_STREAM);
    if (probe.Connect(unit, Limits().probeTimeoutMicroseconds) != 0) return kConnectFailed;
  }
  try {
    std::string request;
    std::string reply;
    int result = PrintRequest("Quorvin::Ping", {}, request);
    if (result == kOk) result = ExecuteXmlRpcRemote(unit, request, reply);
    // An empty reply counts as a successful ping; only a reply with text is parsed and checked.
    if (result != kOk || reply.empty()) return result;
    TiXmlDocument document;
    result = ParseReplyText(reply, Limits().maxElementDepth, document);
    return result == kOk ? CheckReply(document.RootElement()) : result;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

int GetMulti(std::uint32_t unit, std::uint8_t& msb, std::uint8_t& lsb, std::uint8_t& program) {
  return CallForAddress(unit, "Quorvin::GetMulti", {}, msb, lsb, program);
}

int GetSingle(std::uint32_t unit, int channel, std::uint8_t& msb, std::uint8_t& lsb, std::uint8_t& program) {
  return CallForAddress(unit, "Quorvin::GetSingle", {channel}, msb, lsb, program);
}

int SetMulti(std::uint32_t unit, int msb, int lsb, int program) {
  return CallWithoutReply(unit, "Quorvin::SetMulti", {msb, lsb, program});
}

int SetSingle(std::uint32_t unit, int channel, int msb, int lsb, int program) {
  return CallWithoutReply(unit, "Quorvin::SetSingle", {channel, msb, lsb, program});
}

int GetMultisAndSingles(std::uint32_t unit, BankList& multiBanks, BankList& singleBanks) {
  try {
    TiXmlDocument document;
    const int result = Call(unit, "Quorvin::GetMultisAndSingles", {}, document);
    // ParseBanks runs CheckReply itself, so the root is passed on unchecked.
    return result == kOk ? ParseBanks(document.RootElement(), multiBanks, singleBanks) : result;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

// Appends to both lists without clearing them. A bank that cannot be read is logged and skipped,
// and the result is still kOk; only a failed check or a missing bank array fails the call.
int ParseBanks(const TiXmlElement* root, BankList& multiBanks, BankList& singleBanks) {
  if (const int result = CheckReply(root); result != kOk) return result;
  const TiXmlElement* banks = BankArray(root);
  if (!banks) return kBadReply;
  // One flag per address a unit can select (MSB 0-1 x LSB 0-127).
  std::bitset<2 * Bank::kLsbs> listed;
  // With 128 LSBs, MSB 1 and LSB 5 give slot 1 * 128 + 5 = 133.
  const auto slot = [](const Bank& bank) { return std::size_t{bank.Msb()} * Bank::kLsbs + bank.Lsb(); };
  // Banks the caller already holds count as listed, so parsing the same reply twice adds nothing
  // the second time. The size test matters because bitset::set throws for a position outside the
  // set.
  for (const BankList* list : {&multiBanks, &singleBanks})
    for (const Bank& bank : *list)
      if (slot(bank) < listed.size()) listed.set(slot(bank));
  int duplicates = 0;
  for (const TiXmlElement* value = banks->FirstChildElement("value"); value;
       value = value->NextSiblingElement("value")) {
    int result;
    // Catching inside the loop confines a failed allocation to one bank, and the loop goes on with
    // the next.
    try {
      Bank bank;
      result = ReadBank(value, bank);
      if (result == kOk && listed.test(slot(bank))) {
        ++duplicates;
      } else if (result == kOk) {
        listed.set(slot(bank));
        (bank.Msb() == Bank::kMultiMsb ? multiBanks : singleBanks).push_back(std::move(bank));
      }
    } catch (const std::bad_alloc&) {
      result = kNoMemory;
    }
    if (result != kOk)
      PrettyDebugMessage("QuorvinXMLRPC", "QuorvinXMLRPC::ParseBanks", __LINE__, "Parsing error %d - ignoring bank",
                         result);
  }
  // One line, not one a bank: a unit repeating its banks must not fill the log.
  if (duplicates != 0)
    PrettyDebugMessage("QuorvinXMLRPC", "QuorvinXMLRPC::ParseBanks", __LINE__, "%d duplicate banks ignored",
                       duplicates);
  return kOk;
}

}  // namespace QuorvinXMLRPC
