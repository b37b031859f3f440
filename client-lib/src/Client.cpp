/*
 * Runs IPv4 sockets for streams and datagrams, with addresses taken in host byte order and turned
 * into network order just before a system call. Stream calls and timed datagram receives first
 * pass through one readiness wait, which holds them to a deadline, and then make the system call,
 * repeating it when a signal interrupts. ReceiveWaiting and SendNow, marked for the audio path,
 * skip that wait and ask the kernel not to block. A stream must go through Connect before Read and
 * Write are of use; failures reach the caller through the return value and, in most cases, errno.
 */
#include "Client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "DebugLogError.h"
#include "QuorvinExport.h"
#include "testing/QuorvinClientHooks.h"

namespace {

// Longer waits are as good as endless, and keep the deadline arithmetic in range.
constexpr long kLongestWaitMicroseconds = 100L * 365 * 24 * 3600 * 1'000'000;

// One read or write never moves more than an int can report.
std::size_t ClampLength(std::size_t length) { return std::min<std::size_t>(length, INT_MAX); }

// Reads the flags first and changes only O_NONBLOCK, so that the handle's other status flags
// survive.
bool SetBlocking(int handle, bool blocking) {
  int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(handle, F_SETFL, flags) == 0;
}

// A failed datagram operation, perhaps on the audio thread: the line keeps errno's
// number, and its text is made when the line is written. errno is kept.
void LogFailure(const char* function, int line, const char* what) {
  // Saved first, because logging may itself change errno before the caller looks at it.
  const int err = errno;
  PrettyDebugMessageWithError(err, "Client", function, line, "%s", what);
  errno = err;
}

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = htonl(address);
  return result;
}

}  // namespace

Client::Client(std::uint16_t port, int type) : Socket(port, type) {}

Client::~Client() { Close(); }

// Ready means that ppoll reported something, which includes an error or a hang-up as well as the
// events asked for; the system call made next brings out which it was. A time-out below 0 is
// clamped to 0 and looks once without waiting.
Client::Wait Client::WaitFor(short events, long timeoutMicroseconds) const {
  using Clock = std::chrono::steady_clock;
  const auto timeout = std::chrono::microseconds(std::clamp(timeoutMicroseconds, 0L, kLongestWaitMicroseconds));
  // Fixed once, before the loop: after each signal only the time left until this point is waited
  // for, so repeated signals cannot stretch the wait.
  const auto deadline = Clock::now() + timeout;
  pollfd entry{Handle(), events, 0};
  for (auto left = timeout;;) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left - seconds);
    // Whole seconds and the rest are split because timespec wants nanoseconds below one second:
    // 2,500,000 microseconds become 2 s and 500,000,000 ns.
    const timespec wait{static_cast<time_t>(seconds.count()), static_cast<long>(micros.count()) * 1000};
    const int ready = ::ppoll(&entry, 1, &wait, nullptr);
    if (ready > 0) return Wait::Ready;
    if (ready == 0) {
      // ppoll leaves errno alone on a time-out, so it is set here for Connect's caller to tell a
      // time-out from a refusal.
      errno = ETIMEDOUT;
      return Wait::TimedOut;
    }
    if (errno != EINTR) return Wait::Failed;
    left = std::max(std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()),
                    std::chrono::microseconds(0));
  }
}

int Client::Connect(std::uint32_t address, long timeoutMicroseconds) {
  if (!IsValid()) {
    errno = EBADF;
    return -1;
  }
  // Without non-blocking mode, connect itself would wait for as long as the system's own time-out,
  // whatever the caller asked for.
  if (!SetBlocking(Handle(), false)) return -1;
  const sockaddr_in target = MakeAddress(address, Port());
  if (::connect(Handle(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    // A connect cut short by a signal carries on in the background like one in progress, so both
    // are waited for and connect is not called again.
    if (errno != EINPROGRESS && errno != EINTR) return -1;
    if (WaitFor(POLLOUT, timeoutMicroseconds) != Wait::Ready) return -1;
    // A refused connect also makes the socket writable; the outcome is in SO_ERROR.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(Handle(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return -1;
    if (error != 0) {
      // Puts a late failure where an immediate one would be, so that the caller reads errno the
      // same way for both.
      errno = error;
      return -1;
    }
  }
  // Success also needs blocking mode back: a connection that was made still gives -1 when the
  // flags cannot be restored.
  return SetBlocking(Handle(), true) ? 0 : -1;
}

int Client::ConnectDatagrams(std::uint32_t address) {
  if (!IsValid()) {
    errno = EBADF;
    return -1;
  }
  const sockaddr_in target = MakeAddress(address, Port());
  // Connecting a datagram socket exchanges nothing with the peer, so there is no wait here. It
  // also lets the kernel report the peer's refusals as ECONNREFUSED, which ReceiveWaiting and
  // SendNow deal with.
  return ::connect(Handle(), reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

int Client::Read(void* buffer, std::size_t size, long timeoutMicroseconds) {
  if (!IsValid()) {
    errno = EBADF;
    return -1;
  }
  const Wait wait = WaitFor(POLLIN, timeoutMicroseconds);
  if (wait == Wait::TimedOut) return 0;
  if (wait == Wait::Failed) return -1;
  ssize_t count;
  do {
    // The socket is back in blocking mode after Connect, so MSG_DONTWAIT keeps this call from
    // waiting past the time-out if the data is no longer there.
    count = ::recv(Handle(), buffer, ClampLength(size), MSG_DONTWAIT);
  } while (count < 0 && errno == EINTR);
  // Readiness that vanished before the read counts as nothing to read.
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return static_cast<int>(count);
}

int Client::Write(const void* data, std::size_t length) {
  if (!IsValid()) {
    errno = EBADF;
    return 0;
  }
  const Wait wait = WaitFor(POLLOUT, kWriteTimeoutMicroseconds);
  if (wait == Wait::TimedOut) return 0;
  if (wait == Wait::Failed) return -1;
  ssize_t count;
  do {
    // MSG_NOSIGNAL: a peer that has gone must give an error, not SIGPIPE in the host.
    count = ::send(Handle(), data, ClampLength(length), MSG_NOSIGNAL);
  } while (count < 0 && errno == EINTR);
  // May be less than length, since a stream send can take part of the data; the rest is left to
  // the caller.
  return static_cast<int>(count);
}

int Client::SetBufferSize(int option, int bytes) {
  int result = -1;
  if (IsValid()) {
    result = ::setsockopt(Handle(), SOL_SOCKET, option, &bytes, sizeof bytes);
  } else {
    errno = EBADF;
  }
  if (result != 0) {
    std::fprintf(stderr, "setsockopt: %s\n", ErrorText().c_str());
    return -1;
  }
  return 0;
}

int Client::SetReceiveBufferSize(int bytes) {
  return SetBufferSize(SO_RCVBUF, QuorvinClientTesting::CappedReceiveBuffer(bytes));
}

int Client::BufferSize(int option) const {
  int bytes = 0;
  socklen_t length = sizeof bytes;
  if (!IsValid() || ::getsockopt(Handle(), SOL_SOCKET, option, &bytes, &length) != 0) return 0;
  return bytes;
}

int Client::ReceiveBufferSize() const { return BufferSize(SO_RCVBUF); }

int Client::StampArrivals() {
  const int on = 1;
  return IsValid() ? ::setsockopt(Handle(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) : -1;
}

int Client::SendBufferSize() const { return BufferSize(SO_SNDBUF); }

int Client::SetSendBufferSize(int bytes) {
  return SetBufferSize(SO_SNDBUF, QuorvinClientTesting::CappedSendBuffer(bytes));
}

int Client::Receive(void* buffer, std::size_t size, sockaddr_in* from, socklen_t* fromLength,
                    long timeoutMicroseconds) {
  if (!IsValid()) return 0;
  // The receive below never waits, so a zero wait needs no readiness check.
  if (timeoutMicroseconds > 0 && WaitFor(POLLIN, timeoutMicroseconds) != Wait::Ready) return 0;
  // Stands in for whichever of from and fromLength the caller left out. The length is reset to the
  // full structure size before the call because recvfrom reads it as the room available and then
  // overwrites it.
  sockaddr_in scratch{};
  socklen_t scratchLength = sizeof scratch;
  sockaddr_in* sender = from ? from : &scratch;
  socklen_t* senderLength = fromLength ? fromLength : &scratchLength;
  *senderLength = sizeof(sockaddr_in);
  ssize_t count;
  do {
    count = ::recvfrom(Handle(), buffer, ClampLength(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(sender),
                       senderLength);
  } while (count < 0 && errno == EINTR);
  // An empty datagram also gives 0, the same as nothing received.
  if (count >= 0) return static_cast<int>(count);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  LogFailure("Client::Receive", __LINE__, "recvfrom failed");
  return 0;
}

QUORVIN_AUDIO_PATH int Client::ReceiveWaiting(mmsghdr* messages, unsigned count) {
  if (!IsValid() || count == 0) return 0;
  // Reading a refusal clears it; only another that arrives meanwhile stands in the way.
  int refusalsLeft = kMostRefusalsTaken;
  for (;;) {
    const int received = ::recvmmsg(Handle(), messages, count, MSG_DONTWAIT, nullptr);
    if (received >= 0) return received;
    if (errno == EINTR) continue;
    // Signals do not use up the allowance, refusals do: with 64 allowed, the 65th in one call
    // finds the counter at 0 and ends the loop, and the call then returns 0 without logging.
    if (errno != ECONNREFUSED || refusalsLeft-- == 0) break;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED) return 0;
  LogFailure("Client::Receive", __LINE__, "recvmmsg failed");
  return 0;
}

// Leaves the handle check to its callers and logs nothing: on -1 errno is still that of sendto,
// which Send logs and SendNow hands on.
QUORVIN_AUDIO_PATH long Client::SendTo(const void* data, std::size_t length, const sockaddr_in* to, socklen_t toLength,
                                       int flags) {
  ssize_t count;
  do {
    count = ::sendto(Handle(), data, ClampLength(length), flags, reinterpret_cast<const sockaddr*>(to), toLength);
  } while (count < 0 && errno == EINTR);
  return count;
}

int Client::Send(const void* data, std::size_t length, const sockaddr_in* to, socklen_t toLength) {
  if (!IsValid() || !to || toLength == 0) return 0;
  const long count = SendTo(data, length, to, toLength, MSG_NOSIGNAL);
  if (count >= 0) return static_cast<int>(count);
  LogFailure("Client::Send", __LINE__, "sendto failed");
  return 0;
}

int Client::Send(const void* data, std::size_t length, std::uint32_t address) {
  const sockaddr_in target = MakeAddress(address, Port());
  return Send(data, length, &target, sizeof target);
}

QUORVIN_AUDIO_PATH int Client::SendNow(const void* data, std::size_t length, std::uint32_t address) {
  if (!IsValid()) {
    errno = EBADF;
    return 0;
  }
  // A non-zero value from the testing hook is reported just as a failed send would be, with
  // nothing handed to the socket.
  if (const int refusal = QuorvinClientTesting::SendRefusal()) {
    errno = refusal;
    return 0;
  }
  const sockaddr_in target = MakeAddress(address, Port());
  // A refusal reported here is an earlier datagram's; taking it cleared it.
  int refusalsLeft = kMostRefusalsTaken;
  long count;
  do {
    // Up to 64 refusals are followed by another try, so at most 65 refused sends are made; after
    // the last, errno stays ECONNREFUSED and the result is 0.
    count = SendTo(data, length, &target, sizeof target, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (count < 0 && errno == ECONNREFUSED && refusalsLeft-- > 0);
  return count >= 0 ? static_cast<int>(count) : 0;
}
