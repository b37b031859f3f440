/*
 * Answers XML-RPC patch calls over TCP as a simulated unit. Start opens the listening socket and
 * one accept thread; an accepted client gets its own thread, which reads one request, records it
 * and sends a scripted reply or an answer built from the stored banks and selections. One mutex
 * guards the state those threads share with the public setters and getters. A selection set by a
 * client waits in a pending slot and takes effect when the state is next looked at after its due
 * time. Stop sets a flag, raises a wake-up descriptor the poll loops watch, and joins the threads
 * before closing their sockets.
 */
#include "sim/PatchService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "sim/PatchDocuments.h"
#include "sim/UnitAddress.h"

namespace simunit {
namespace {

// A request is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxRequestBytes = 1 << 20;
// A client that connects and then says nothing for this long is dropped.
constexpr auto kRequestDeadline = std::chrono::seconds(10);
// Longest single sleep in the poll loops. It also bounds how long a finished connection waits
// before the accept thread wakes and reaps it.
constexpr int kPollMilliseconds = 250;

// Fault codes of the unit's own refusals.
constexpr int kFaultBadRequest = 1;
constexpr int kFaultBadArguments = 2;
constexpr int kFaultUnknownMethod = 3;

// Must pass before a channel is cast to std::size_t and used as an index: -1 would otherwise
// become a huge one.
bool ValidChannel(int channel) { return channel >= 0 && channel < kPatchChannels; }

}  // namespace

PatchReply PatchReply::Fault(int code, std::string faultString) {
  return PatchReply{Kind::Fault, code, std::move(faultString), {}};
}
PatchReply PatchReply::Raw(std::string bytes, bool keepOpen) {
  return PatchReply{Kind::Raw, 0, std::move(bytes), {}, keepOpen};
}
PatchReply PatchReply::Drip(std::string bytes, std::chrono::milliseconds pause) {
  return PatchReply{Kind::Drip, 0, std::move(bytes), pause};
}
PatchReply PatchReply::Stall(std::chrono::milliseconds duration) { return PatchReply{Kind::Stall, 0, {}, duration}; }
PatchReply PatchReply::Close() { return PatchReply{Kind::Close, 0, {}, {}}; }

PatchService::PatchService(PatchServiceConfig config)
    : log_(std::move(config.log)),
      banks_(std::move(config.banks)),
      multi_(config.multi),
      singles_(config.singles),
      applyDelay_(config.applyDelay) {}

// A std::thread that is still joinable when destroyed terminates the program, so the threads are
// joined here at the latest.
PatchService::~PatchService() { Stop(); }

// Takes the address in host byte order. A second call while running succeeds without looking at
// the address. Every failure goes through the lambda, which leaves listenFd_ at -1 so that Start
// can be tried again.
bool PatchService::Start(std::uint32_t address, std::string* why) {
  if (Running()) return true;
  auto fail = [&](const std::string& what) {
    if (why) *why = what + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  };
  if (!wake_.Valid()) return fail("cannot create the wake-up descriptor");
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("cannot create the patch socket");
  // SO_REUSEADDR lets a restarted service bind the port while connections of the previous run are
  // still in TIME_WAIT.
  const int on = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kPatchPort);
  local.sin_addr.s_addr = htonl(address);
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return fail("cannot bind " + FormatIPv4(address) + ":" + std::to_string(kPatchPort));
  if (::listen(listenFd_, 16) != 0) return fail("cannot listen on the patch port");
  // The flag and the wake-up are left set by an earlier Stop, so both are cleared before the new
  // thread can see them.
  stopping_ = false;
  wake_.Reset();
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The order matters: the flag is set before the wake-up so that a woken loop sees it, and the
// accept thread is joined first so that no connection can be added while the remaining ones are
// reaped.
void PatchService::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  wake_.Raise();
  thread_.join();
  ReapConnections(true);
  ::close(listenFd_);
  listenFd_ = -1;
}

void PatchService::SetBanks(std::vector<SimBank> banks) {
  std::lock_guard lock(mutex_);
  banks_ = std::move(banks);
}

// Drops a pending client change as well; otherwise it would come due later and overwrite this
// selection.
void PatchService::SetMulti(const PatchSelection& selection) {
  std::lock_guard lock(mutex_);
  multi_ = selection;
  pendingMulti_.reset();
}

void PatchService::SetSingle(int channel, const PatchSelection& selection) {
  if (!ValidChannel(channel)) return;
  std::lock_guard lock(mutex_);
  singles_[static_cast<std::size_t>(channel)] = selection;
  pendingSingles_[static_cast<std::size_t>(channel)].reset();
}

// Affects only later Set requests, because a pending change keeps the due time it was given.
void PatchService::SetApplyDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  applyDelay_ = delay;
}

// Not const because reading is what moves a due change into place; no timer does it.
PatchSelection PatchService::CurrentMulti() {
  std::lock_guard lock(mutex_);
  ApplyDue();
  return multi_;
}

PatchSelection PatchService::CurrentSingle(int channel) {
  if (!ValidChannel(channel)) return {};
  std::lock_guard lock(mutex_);
  ApplyDue();
  return singles_[static_cast<std::size_t>(channel)];
}

void PatchService::Script(const std::string& method, PatchReply reply, unsigned times) {
  std::lock_guard lock(mutex_);
  scripts_.push_back({method, std::move(reply), times});
}

void PatchService::ClearScripts() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
}

std::vector<PatchRequest> PatchService::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t PatchService::Count(std::string_view method) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(requests_.begin(), requests_.end(), [&](const PatchRequest& r) { return r.method == method; }));
}

std::size_t PatchService::Probes() const {
  std::lock_guard lock(mutex_);
  return probes_;
}

// The predicate is tested first, so probes that came before the call count too. Returns false if
// the timeout passes with fewer than `count`.
bool PatchService::WaitForProbes(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return probes_ >= count; });
}

void PatchService::Run() {
  while (!stopping_) {
    pollfd waits[2] = {{listenFd_, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    if (::poll(waits, 2, kPollMilliseconds) < 0 && errno != EINTR) {
      Log(std::string("poll failed: ") + std::strerror(errno));
      break;
    }
    ReapConnections(false);
    // The listening socket is non-blocking, so this takes every waiting client and ends when
    // accept4 has none left.
    for (;;) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      // The thread uses the bare pointer. It stays valid when the unique_ptr moves into the list,
      // and the entry is erased only after the thread is joined.
      Connection* raw = connection.get();
      connection->thread = std::thread([this, raw] {
        Serve(raw->fd);
        // The client sees the end of the reply at once; the descriptor closes when reaped.
        ::shutdown(raw->fd, SHUT_RDWR);
        // Set last, so that a reaper that sees it has next to nothing to wait for in join.
        raw->done = true;
      });
      connections_.push_back(std::move(connection));
    }
  }
}

// With `all`, joins threads that may still be serving, so stopping_ must already be set or a
// stalled reply could hold it up. A descriptor is closed only after its thread has ended, which
// keeps its number from being reused under that thread.
void PatchService::ReapConnections(bool all) {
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

// Collects bytes up to the first NUL and returns them without it; anything after the NUL in the
// same piece is dropped. Returns nothing on a timeout, a read error, an early close, an oversized
// request or a stop.
std::optional<std::string> PatchService::ReadRequest(int fd) {
  std::string text;
  // Fixed once for the whole request, so a client that trickles bytes is cut off after ten seconds
  // too.
  const auto deadline = Clock::now() + kRequestDeadline;
  char piece[1024];
  while (!stopping_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      Log("request not finished in time");
      return std::nullopt;
    }
    pollfd waits[2] = {{fd, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    if (::poll(waits, 2, static_cast<int>(std::min<long>(left, kPollMilliseconds))) <= 0) continue;
    // Accepted sockets are in blocking mode, and the poll may have returned for the wake-up alone.
    // MSG_DONTWAIT turns that case into EAGAIN, and the loop then checks stopping_.
    const ssize_t count = ::recv(fd, piece, sizeof piece, MSG_DONTWAIT);
    if (count < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      Log(std::string("read failed: ") + std::strerror(errno));
      return std::nullopt;
    }
    if (count == 0) {
      if (text.empty()) {
        std::lock_guard lock(mutex_);
        ++probes_;
        changed_.notify_all();
      } else {
        Log("connection closed inside a request");
      }
      return std::nullopt;
    }
    const char* end = static_cast<const char*>(std::memchr(piece, '\0', static_cast<std::size_t>(count)));
    text.append(piece, end ? static_cast<std::size_t>(end - piece) : static_cast<std::size_t>(count));
    if (end) return text;
    if (text.size() > kMaxRequestBytes) {
      Log("request too long");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void PatchService::Serve(int fd) {
  const std::optional<std::string> text = ReadRequest(fd);
  if (!text) return;
  PatchRequest request;
  request.text = *text;
  if (const auto call = ParsePatchCall(*text)) {
    request.method = call->method;
    request.arguments = call->arguments;
  }
  std::optional<PatchReply> scripted;
  {
    // Recorded before any byte of the reply goes out, so a client that has its answer will find
    // its request in Requests(). The lock ends before the sending, which can take long.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    scripted = TakeScript(request.method);
  }
  Log("request " + (request.method.empty() ? std::string("(not a methodCall)") : request.method));
  if (scripted) {
    switch (scripted->kind) {
      case PatchReply::Kind::Fault:
        Send(fd, FaultResponse(scripted->faultCode, scripted->text) + '\0');
        return;
      case PatchReply::Kind::Raw:
        Send(fd, scripted->text);
        if (scripted->keepOpen) WaitQuietly(fd, std::chrono::milliseconds(0));
        return;
      case PatchReply::Kind::Drip:
        for (const char byte : scripted->text) {
          Send(fd, std::string(1, byte));
          // A zero pause must skip the wait, because WaitQuietly takes zero as "until the client
          // closes".
          if (scripted->stall.count() > 0 && !WaitQuietly(fd, scripted->stall)) return;
        }
        return;
      case PatchReply::Kind::Close:
        return;
      case PatchReply::Kind::Stall:
        // A zero stall never gets past this line: WaitQuietly then ends only with false. After a
        // timed stall the normal answer is built from the state at that later moment.
        if (!WaitQuietly(fd, scripted->stall)) return;
        break;
    }
  }
  Send(fd, Answer(request) + '\0');
}

// The caller holds mutex_. The oldest matching script wins, and one with an empty method matches
// any request, even text that is not a methodCall. With times = 2 `left` goes 2, 1, 0 and the
// entry is erased on the second use; one that starts at 0 stays and hides later scripts for the
// same method.
std::optional<PatchReply> PatchService::TakeScript(const std::string& method) {
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (!it->method.empty() && it->method != method) continue;
    PatchReply reply = it->reply;
    if (it->left > 0 && --it->left == 0) scripts_.erase(it);
    return reply;
  }
  return std::nullopt;
}

std::string PatchService::Answer(const PatchRequest& request) {
  const std::vector<int>& args = request.arguments;
  std::lock_guard lock(mutex_);
  ApplyDue();
  const std::string& method = request.method;
  if (method.empty()) return FaultResponse(kFaultBadRequest, "not a methodCall");
  if (method == "Quorvin::Ping") return EmptyResponse();
  if (method == "Quorvin::GetMultisAndSingles") return BanksResponse(banks_);
  if (method == "Quorvin::GetMulti") return SelectionResponse(multi_, banks_);
  if (method == "Quorvin::GetSingle") {
    if (args.size() != 1 || !ValidChannel(args[0])) return FaultResponse(kFaultBadArguments, "no such channel");
    return SelectionResponse(singles_[static_cast<std::size_t>(args[0])], banks_);
  }
  // With a delay of 200 ms, a GetMulti 100 ms after SetMulti still reports the old selection and
  // one after 250 ms the new. With a delay of 0 the ApplyDue that follows applies the change
  // before the reply. A second Set replaces a pending one and restarts the wait.
  const auto due = Clock::now() + applyDelay_;
  if (method == "Quorvin::SetMulti") {
    if (args.size() != 3) return FaultResponse(kFaultBadArguments, "SetMulti takes 3 arguments");
    pendingMulti_ = Pending{{args[0], args[1], args[2]}, due};
    ApplyDue();
    return EmptyResponse();
  }
  if (method == "Quorvin::SetSingle") {
    if (args.size() != 4 || !ValidChannel(args[0])) return FaultResponse(kFaultBadArguments, "no such channel");
    pendingSingles_[static_cast<std::size_t>(args[0])] = Pending{{args[1], args[2], args[3]}, due};
    ApplyDue();
    return EmptyResponse();
  }
  return FaultResponse(kFaultUnknownMethod, "unknown method");
}

// The caller holds mutex_.
void PatchService::ApplyDue() {
  const auto now = Clock::now();
  if (pendingMulti_ && pendingMulti_->due <= now) {
    multi_ = pendingMulti_->selection;
    pendingMulti_.reset();
  }
  for (std::size_t channel = 0; channel < pendingSingles_.size(); ++channel) {
    auto& pending = pendingSingles_[channel];
    if (pending && pending->due <= now) {
      singles_[channel] = pending->selection;
      pending.reset();
    }
  }
}

// Returns true when the duration has passed, false when the client closed or the service is
// stopping. A zero duration means no time limit. Bytes the client sends meanwhile are read and
// thrown away.
bool PatchService::WaitQuietly(int fd, std::chrono::milliseconds duration) {
  const bool forever = duration.count() == 0;
  const auto deadline = Clock::now() + duration;
  while (!stopping_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (!forever && left <= 0) return true;
    pollfd waits[2] = {{fd, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    const int wait = forever ? kPollMilliseconds : static_cast<int>(std::min<long>(left, kPollMilliseconds));
    if (::poll(waits, 2, wait) > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      // The client gave up: a read shows the close (or bytes it should not have sent).
      char scratch[256];
      if (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) return false;
    }
  }
  return false;
}

void PatchService::Send(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size() && !stopping_) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would end the process. A partial send moves `sent` on, and the loop continues with the
    // rest.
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
    ::poll(waits, 2, kPollMilliseconds);
  }
}

// Runs on the accept thread and the connection threads, possibly at the same time, so the callback
// must allow for that. No caller holds mutex_ here.
void PatchService::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace simunit
