/*
 * Serves one NUL-terminated request per TCP connection and can play scripted misbehaviour in place
 * of the normal answer. One thread accepts; each connection gets its own thread, which reads the
 * request, hands it to options_.receive and sends the reply. Waits end through stopping_ together
 * with the wake_ descriptor, so Stop can join every thread. The counters are guarded by mutex_,
 * while connections_ has no lock: the accepting thread owns it, and Stop touches it only after
 * joining that thread.
 */
#include "sim/TcpRequestService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "sim/UnitAddress.h"

namespace simunit {
namespace {

// A request is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxRequestBytes = 1 << 20;
// A client that connects and then says nothing for this long is dropped.
constexpr auto kRequestDeadline = std::chrono::seconds(10);

}  // namespace

TcpRequestService::TcpRequestService(Options options) : options_(std::move(options)) {}

TcpRequestService::~TcpRequestService() { Stop(); }

bool TcpRequestService::Start(std::uint32_t address, std::string* why) {
  if (Running()) return true;
  // Builds the message from errno before closing the socket, since close may overwrite errno.
  // Setting listenFd_ back to -1 keeps a later failure from closing the same number again.
  auto fail = [&](const std::string& what) {
    if (why) *why = what + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  };
  if (!wake_.Valid()) return fail("cannot create the wake-up descriptor");
  // Non-blocking, so that the accept loop in Run gets an error once the queue is empty instead of
  // hanging there.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("cannot create the " + options_.name + " socket");
  const int on = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(options_.port);
  local.sin_addr.s_addr = htonl(address);
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return fail("cannot bind " + FormatIPv4(address) + ":" + std::to_string(options_.port));
  if (::listen(listenFd_, 16) != 0) return fail("cannot listen on the " + options_.name + " port");
  // Both must be cleared before the thread exists: after an earlier Stop, a stopping_ still set
  // would end the new thread at once.
  stopping_ = false;
  wake_.Reset();
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The order matters: the flag is set before the wake-up, so a woken thread finds it, and the
// accepting thread is joined before the reaping, so no connection can be added meanwhile.
void TcpRequestService::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  wake_.Raise();
  thread_.join();
  ReapConnections(true);
  ::close(listenFd_);
  listenFd_ = -1;
}

std::size_t TcpRequestService::Connections() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::size_t TcpRequestService::MostConcurrent() const {
  std::lock_guard lock(mutex_);
  return mostOpen_;
}

std::size_t TcpRequestService::Probes() const {
  std::lock_guard lock(mutex_);
  return probes_;
}

// Counts since construction, as Start does not reset probes_. A count already reached returns at
// once; false means the time ran out first.
bool TcpRequestService::WaitForProbes(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return probes_ >= count; });
}

void TcpRequestService::Run() {
  while (!stopping_) {
    pollfd waits[2] = {{listenFd_, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    if (::poll(waits, 2, static_cast<int>(options_.pollInterval.count())) < 0 && errno != EINTR) {
      Log(std::string("poll failed: ") + std::strerror(errno));
      break;
    }
    ReapConnections(false);
    // Takes every connection already queued. Any accept failure ends the round, and the next poll
    // tries again.
    for (;;) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      {
        // Counted before the connection's thread starts, so its decrement of open_ cannot come
        // first.
        std::lock_guard lock(mutex_);
        ++accepted_;
        mostOpen_ = std::max(mostOpen_, ++open_);
      }
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      // The thread points at the Connection itself, which stays where it is when the unique_ptr
      // moves into connections_.
      Connection* raw = connection.get();
      connection->thread = std::thread([this, raw] {
        bool counted = true;
        // A request stops counting as open once its answer starts: the client may
        // start its next one as soon as it has the answer.
        auto leave = [&] {
          // Runs twice on the usual path, once from Serve and once after it; the flag makes the
          // second call do nothing. The second call is for requests that end without an answer.
          if (!counted) return;
          counted = false;
          std::lock_guard lock(mutex_);
          --open_;
        };
        Serve(raw->fd, leave);
        leave();
        // The client sees the end of the reply at once; the descriptor closes when reaped.
        ::shutdown(raw->fd, SHUT_RDWR);
        raw->done = true;
      });
      connections_.push_back(std::move(connection));
    }
  }
}

// Without all, only connections whose thread has set done are removed, so the join is short. With
// all, it waits for every thread and relies on stopping_ and wake_ to end them. Closing after the
// join keeps the descriptor number from being reused while its thread still holds it.
void TcpRequestService::ReapConnections(bool all) {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (all || (*it)->done) {
      (*it)->thread.join();
      ::close((*it)->fd);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void TcpRequestService::Serve(int fd, const std::function<void()>& answering) {
  const std::optional<std::string> text = ReadRequest(fd);
  if (!text) return;
  const Exchange exchange = options_.receive(*text);
  if (exchange.scripted) {
    // A stalled request stays counted as open while it stalls. If the stall runs its full time,
    // Play returns true and the normal answer below is produced only then.
    if (exchange.scripted->kind != ScriptedReply::Kind::Stall) answering();
    if (!Play(fd, *exchange.scripted)) return;
  }
  const std::string answer = exchange.answer() + '\0';
  answering();
  Send(fd, answer);
}

// True when the service's own answer is still to follow (a stall that ran out).
bool TcpRequestService::Play(int fd, const ScriptedReply& reply) {
  switch (reply.kind) {
    case ScriptedReply::Kind::Fault:
      Send(fd, options_.faultDocument(reply.faultCode, reply.text) + '\0');
      return false;
    case ScriptedReply::Kind::Raw:
      // Sent exactly as given, with no terminator added, so a script can leave a reply unfinished.
      // With keepOpen the connection then stays up until the client closes it or the service
      // stops.
      Send(fd, reply.text);
      if (reply.keepOpen) WaitQuietly(fd, std::chrono::milliseconds(0));
      return false;
    case ScriptedReply::Kind::Drip:
      // Ten bytes with a pieceSize of 4 go out as 4, 4 and 2, with a wait after each piece when
      // one is set.
      for (std::size_t at = 0; at < reply.text.size(); at += reply.pieceSize) {
        Send(fd, reply.text.substr(at, reply.pieceSize));
        if (reply.wait.count() > 0 && !WaitQuietly(fd, reply.wait)) return false;
      }
      return false;
    case ScriptedReply::Kind::Close:
      return false;
    case ScriptedReply::Kind::Stall:
      return WaitQuietly(fd, reply.wait);
  }
  return false;
}

// Collects bytes up to the first NUL and returns them without it; whatever follows in the same
// piece is dropped. Gives nullopt on a stop, a time-out, a read error, an early close or too much
// text.
std::optional<std::string> TcpRequestService::ReadRequest(int fd) {
  std::string text;
  const auto deadline = Clock::now() + kRequestDeadline;
  char piece[1024];
  while (!stopping_) {
    if (Clock::now() >= deadline) {
      Log(options_.noun + " not finished in time");
      return std::nullopt;
    }
    pollfd waits[2] = {{fd, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    // A time-out or an interrupted poll goes back to the loop head, where the flag and the
    // deadline are checked again.
    if (::poll(waits, 2, PollWait(deadline)) <= 0) continue;
    const ssize_t count = ::recv(fd, piece, sizeof piece, MSG_DONTWAIT);
    if (count < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      Log(std::string("read failed: ") + std::strerror(errno));
      return std::nullopt;
    }
    // A close before the first byte counts as a probe and wakes WaitForProbes; a close after some
    // bytes is logged as a broken request.
    if (count == 0) {
      if (text.empty()) {
        std::lock_guard lock(mutex_);
        ++probes_;
        changed_.notify_all();
      } else {
        Log("connection closed inside a " + options_.noun);
      }
      return std::nullopt;
    }
    const char* end = static_cast<const char*>(std::memchr(piece, '\0', static_cast<std::size_t>(count)));
    text.append(piece, end ? static_cast<std::size_t>(end - piece) : static_cast<std::size_t>(count));
    if (end) return text;
    // Checked after the append and after the terminator, so the text may pass the limit by up to
    // one piece before it is refused.
    if (text.size() > kMaxRequestBytes) {
      Log(options_.noun + " too long");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// True only when the full duration has passed; false when the client goes away or the service
// stops. A duration of 0 means no deadline, so that case never returns true.
bool TcpRequestService::WaitQuietly(int fd, std::chrono::milliseconds duration) {
  const bool forever = duration.count() == 0;
  const auto deadline = Clock::now() + duration;
  while (!stopping_) {
    if (!forever && Clock::now() >= deadline) return true;
    pollfd waits[2] = {{fd, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    const int wait = forever ? static_cast<int>(options_.pollInterval.count()) : PollWait(deadline);
    if (::poll(waits, 2, wait) > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      // The client gave up: a read shows the close (or bytes it should not have sent).
      char scratch[256];
      // Bytes that do arrive are read and thrown away, and the wait goes on.
      if (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) return false;
    }
  }
  return false;
}

// Repeats until everything is out, because a non-blocking send may take only part: if 6 of 10
// bytes go, the next try starts at offset 6. A stop or a lasting error ends it early, and callers
// are not told.
void TcpRequestService::Send(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size() && !stopping_) {
    // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a SIGPIPE, which
    // by default would end the process.
    const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      Log(std::string("send failed: ") + std::strerror(errno));
      return;
    }
    pollfd waits[2] = {{fd, POLLOUT, 0}, {wake_.Fd(), POLLIN, 0}};
    ::poll(waits, 2, static_cast<int>(options_.pollInterval.count()));
  }
}

// Milliseconds to poll for: what is left until the deadline, rounded up so that a
// wait never ends before its time, but never past the next look at stopping_.
int TcpRequestService::PollWait(Clock::time_point deadline) const {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  // A deadline already past gives a negative rest, which is raised to 0, because poll takes a
  // negative time-out as waiting forever.
  return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), options_.pollInterval).count());
}

void TcpRequestService::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

}  // namespace simunit
