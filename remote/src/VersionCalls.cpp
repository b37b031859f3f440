/*
 * Makes many small TCP exchanges from one thread: Ask starts a non-blocking connection and adds a
 * call to calls_, and each Wait polls the calls once, moves the ready ones on and returns the
 * outcomes of those that ended. A call passes through connecting, sending, reading and ended. The
 * steps that Wait runs only mark a call as ended; Wait itself then closes the socket and takes the
 * call off the list. Calls make progress only inside Wait, so the owner has to keep calling it
 * until Idle.
 */
#include "VersionCalls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "PelorinXMLRPC.h"
#include "TransferWait.h"
#include "UnitAddressRules.h"

namespace pelremote {

VersionCalls::~VersionCalls() {
  for (const Call& call : calls_)
    if (call.fd >= 0) ::close(call.fd);
}

bool VersionCalls::Asking(const wxString& host) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& call) { return call.outcome.unit.GetHost() == host; });
}

void VersionCalls::Ask(const PelorinDescription& unit) {
  // Listed before anything can fail: a new call has fd -1 and stage kEnded, so each early return
  // below leaves an entry that the next Wait returns as unanswered.
  Call& call = calls_.emplace_back();
  call.outcome.unit = unit;
  call.deadline = std::chrono::steady_clock::now() + PelorinXMLRPC::Timeouts().pollWait;
  in_addr address{};
  if (inet_pton(AF_INET, unit.GetHost().utf8_str(), &address) != 1 || !IsUnitAddress(ntohl(address.s_addr))) return;
  const wxCharBuffer request = PelorinXMLRPC::BuildRequest("Pelorin::GetVersionInfo", {});
  if (request.length() == 0) return;
  call.request.assign(request.data(), request.length());
  call.request.push_back('\0');
  call.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (call.fd < 0) return;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(PelorinXMLRPC::kControlPort);
  peer.sin_addr = address;
  if (::connect(call.fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
    call.stage = Stage::kSending;
  else if (errno == EINPROGRESS)
    call.stage = Stage::kConnecting;
}

std::vector<VersionCalls::Outcome> VersionCalls::Wait() {
  using Clock = std::chrono::steady_clock;
  std::vector<pollfd> watched;
  std::vector<Call*> watching;
  // Shrinks to the nearest deadline, or to 0 once a call has ended. A deadline 3.2 ms away gives
  // at most 4 ms; a past one gives 0, because poll takes a negative timeout as no limit.
  auto slice = TransferWait::kSlice;
  const auto now = Clock::now();
  for (Call& call : calls_) {
    if (call.stage == Stage::kEnded) {
      slice = std::chrono::milliseconds(0);
      continue;
    }
    const short events = call.stage == Stage::kReading ? POLLIN : POLLOUT;
    // Both vectors share one index. The pointers into calls_ hold because the list does not change
    // before erase_if.
    watched.push_back(pollfd{call.fd, events, 0});
    watching.push_back(&call);
    // Rounded up, so that no call ends before its wait has passed.
    slice = std::min(slice, std::max(std::chrono::ceil<std::chrono::milliseconds>(call.deadline - now),
                                     std::chrono::milliseconds(0)));
  }
  if (::poll(watched.data(), watched.size(), static_cast<int>(slice.count())) > 0) {
    for (std::size_t i = 0; i < watched.size(); ++i)
      if (watched[i].revents != 0) Advance(*watching[i], watched[i].revents);
  }
  const auto after = Clock::now();
  std::vector<Outcome> ended;
  std::erase_if(calls_, [&](Call& call) {
    if (call.stage != Stage::kEnded && after < call.deadline) return false;
    if (call.fd >= 0) ::close(call.fd);
    ended.push_back(std::move(call.outcome));
    return true;
  });
  // Runs after the last use of calls_: a handler may call Ask, which can move the list's elements.
  TransferWait::DispatchPendingEvents();
  return ended;
}

void VersionCalls::Advance(Call& call, short events) {
  if (call.stage == Stage::kConnecting) {
    int error = 0;
    socklen_t length = sizeof error;
    // A failed connect also makes the socket writable; SO_ERROR tells the two apart.
    if (::getsockopt(call.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      call.stage = Stage::kEnded;
      return;
    }
    call.stage = Stage::kSending;
  }
  if (call.stage == Stage::kSending) return Send(call);
  if (call.stage == Stage::kReading && (events & (POLLIN | POLLHUP | POLLERR))) Receive(call);
}

void VersionCalls::Send(Call& call) {
  // With MSG_NOSIGNAL a closed peer gives an error instead of a SIGPIPE. A partial send resumes at
  // sent.
  const ssize_t sent = ::send(call.fd, call.request.data() + call.sent, call.request.size() - call.sent, MSG_NOSIGNAL);
  if (sent < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) call.stage = Stage::kEnded;
    return;
  }
  call.sent += static_cast<std::size_t>(sent);
  if (call.sent == call.request.size()) call.stage = Stage::kReading;
}

void VersionCalls::Receive(Call& call) {
  char block[4096];
  const ssize_t count = ::recv(call.fd, block, sizeof block, 0);
  if (count < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) call.stage = Stage::kEnded;
    return;
  }
  // Closed before the reply's end: no answer.
  if (count == 0) {
    call.stage = Stage::kEnded;
    return;
  }
  const char* end = static_cast<const char*>(std::memchr(block, '\0', static_cast<std::size_t>(count)));
  call.reply.append(block, static_cast<std::size_t>((end ? end : block + count) - block));
  // Tested after the append, so the reply holds at most one block more, 65536 + 4096 bytes; a
  // reply of exactly 65536 passes.
  if (call.reply.size() > kMaxReplyBytes) {
    call.stage = Stage::kEnded;
    return;
  }
  if (end) Finish(call);
}

void VersionCalls::Finish(Call& call) {
  call.stage = Stage::kEnded;
  PelorinXMLRPC reader;
  bool parsed = false;
  bool fault = false;
  Outcome& outcome = call.outcome;
  reader.Interpret(call.reply, parsed, fault, &outcome.version, &outcome.model);
  outcome.answered = parsed && !fault && !outcome.version.empty();
}

}  // namespace pelremote
