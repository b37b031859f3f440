/*
 * Accepts TCP connections on one thread and gives each its own thread, which reads a single
 * NUL-terminated call, records it, and sends either a scripted reply or the answer built from the
 * current settings. A connection goes from Run to Serve, which uses ReadCall, ParseControlCall,
 * TakeScript, Answer and Send in that order. The mutex guards the settings that can change, the
 * scripts, the recorded calls and the counters. The connection list has no lock: the accept thread
 * uses it, and Stop touches it after joining that thread. Start and Stop are not guarded against
 * each other, so they must be called one at a time.
 */
#include "sim/ControlService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "sim/UnitAddress.h"

namespace simunit {

namespace {

// 1,048,576 bytes received without a terminating NUL; ReadCall gives up once a call grows past
// this.
constexpr std::size_t kMaxCallBytes = 1 << 20;
// Covers the whole call from the start of reading, not each piece, so a client that sends a byte
// now and then cannot extend it.
constexpr auto kCallDeadline = std::chrono::seconds(10);
// Longest single wait in a poll. Raising the wake signal ends a wait sooner; this also bounds how
// long finished connections linger before Run reaps them when no client connects.
constexpr int kPollMilliseconds = 100;

constexpr int kFaultBadRequest = 1;
constexpr int kFaultBadArguments = 2;
constexpr int kFaultUnknownMethod = 3;

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again. Other bytes, apostrophes included, go through unchanged.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Turns a missing element and an element without text into "", since building a std::string from a
// null pointer is undefined. The pointer belongs to the document, so callers copy the text before
// the document goes.
const char* TextOf(const TiXmlElement* element) {
  const char* text = element ? element->GetText() : nullptr;
  return text ? text : "";
}

}  // namespace

// Strict on shape: one parameter with an unsupported or missing type rejects the whole call. An
// empty method name is accepted here, but Answer then treats it like text that is not a call.
std::optional<ControlCall> ParseControlCall(const std::string& text) {
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) return std::nullopt;
  const TiXmlElement* root = document.RootElement();
  if (!root || root->ValueStr() != "methodCall") return std::nullopt;
  const TiXmlElement* name = root->FirstChildElement("methodName");
  if (!name) return std::nullopt;
  ControlCall call;
  call.method = TextOf(name);
  if (const TiXmlElement* params = root->FirstChildElement("params")) {
    call.hasParams = true;
    for (const TiXmlElement* param = params->FirstChildElement("param"); param;
         param = param->NextSiblingElement("param")) {
      const TiXmlElement* value = param->FirstChildElement("value");
      const TiXmlElement* typed = value ? value->FirstChildElement() : nullptr;
      // A value with bare text and no type element inside is refused here, although XML-RPC itself
      // reads such a value as a string.
      if (!typed) return std::nullopt;
      if (typed->ValueStr() == "string") {
        call.params.push_back({true, TextOf(typed)});
      } else if (typed->ValueStr() == "int" || typed->ValueStr() == "i4") {
        // The int stays as text and is not checked to be a number: an i4 holding 7 becomes {false,
        // "7"}.
        call.params.push_back({false, TextOf(typed)});
      } else {
        return std::nullopt;
      }
    }
  }
  return call;
}

// All the strings become value elements side by side within a single param, so a version and a
// model give one param with two values. The terminating NUL is left to the caller.
std::string ControlValuesResponse(const std::vector<std::string>& strings) {
  std::string out = "<?xml version=\"1.0\"?>\n<methodResponse><params><param>";
  for (const auto& s : strings) out += "<value><string>" + Escape(s) + "</string></value>";
  return out + "</param></params></methodResponse>";
}

std::string ControlEmptyResponse() { return "<?xml version=\"1.0\"?>\n<methodResponse></methodResponse>"; }

std::string ControlFaultResponse(int code, const std::string& faultString) {
  return "<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct>"
         "<member><name>faultCode</name><value><int>" +
         std::to_string(code) +
         "</int></value></member>"
         "<member><name>faultString</name><value><string>" +
         Escape(faultString) + "</string></value></member></struct></value></fault></methodResponse>";
}

ControlReply ControlReply::Fault(int code, std::string faultString) {
  ControlReply r;
  r.kind = Kind::Fault;
  r.faultCode = code;
  r.text = std::move(faultString);
  return r;
}

ControlReply ControlReply::Raw(std::string bytes, bool keepOpen) {
  ControlReply r;
  r.kind = Kind::Raw;
  r.text = std::move(bytes);
  r.keepOpen = keepOpen;
  return r;
}

ControlReply ControlReply::Drip(std::string bytes, std::size_t pieceSize, std::chrono::milliseconds pause) {
  ControlReply r;
  r.kind = Kind::Drip;
  r.text = std::move(bytes);
  // At least 1, because Serve advances by this amount and a step of 0 would never reach the end of
  // the text.
  r.pieceSize = std::max<std::size_t>(1, pieceSize);
  r.wait = pause;
  return r;
}

ControlReply ControlReply::Stall(std::chrono::milliseconds duration) {
  ControlReply r;
  r.kind = Kind::Stall;
  r.wait = duration;
  return r;
}

ControlReply ControlReply::Close() {
  ControlReply r;
  r.kind = Kind::Close;
  return r;
}

ControlService::ControlService(ControlServiceConfig config)
    : log_(std::move(config.log)),
      version_(std::move(config.version)),
      model_(std::move(config.model)),
      utilityMode_(config.utilityMode),
      runEntersUtilityMode_(config.runEntersUtilityMode),
      mountedDrive_(std::move(config.mountedDrive)),
      shareInUse_(config.shareInUse) {}

// Destroying a thread that is still joinable ends the process, so the threads are joined first.
// Without a prior Start this does nothing.
ControlService::~ControlService() { Stop(); }

bool ControlService::Start(std::uint32_t address, std::string* why) {
  // A second Start while running succeeds without looking at the address it was given.
  if (Running()) return true;
  // Closes the socket and resets the descriptor, so that a failed Start can be tried again.
  auto fail = [&](const std::string& what) {
    if (why) *why = what + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  };
  if (!wake_.Valid()) return fail("cannot create the wake-up descriptor");
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("cannot create the control socket");
  // Lets a restarted service bind the same address and port while connections of the previous run
  // are still in TIME_WAIT.
  const int on = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kControlPort);
  local.sin_addr.s_addr = htonl(address);
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return fail("cannot bind " + FormatIPv4(address) + ":" + std::to_string(kControlPort));
  if (::listen(listenFd_, 16) != 0) return fail("cannot listen on the control port");
  // Both resets must come before the thread starts: a stop flag left from the last run would end
  // its loop at once, and a signal still raised would make each poll return without waiting.
  stopping_ = false;
  wake_.Reset();
  thread_ = std::thread([this] { Run(); });
  return true;
}

void ControlService::Stop() {
  if (!thread_.joinable()) return;
  // The flag is set before the signal is raised, so a thread woken by the signal finds it set and
  // leaves its loop. Joining the accept thread next means that no connection can be added while
  // the rest are reaped.
  stopping_ = true;
  wake_.Raise();
  thread_.join();
  ReapConnections(true);
  ::close(listenFd_);
  listenFd_ = -1;
}

void ControlService::SetVersion(std::string version, std::string model) {
  std::lock_guard lock(mutex_);
  version_ = std::move(version);
  model_ = std::move(model);
}

void ControlService::SetUtilityMode(bool on) {
  std::lock_guard lock(mutex_);
  utilityMode_ = on;
}

void ControlService::SetShareInUse(bool on) {
  std::lock_guard lock(mutex_);
  shareInUse_ = on;
}

bool ControlService::UtilityMode() const {
  std::lock_guard lock(mutex_);
  return utilityMode_;
}

// Scripts are tried in the order they were added, so an entry with 0 times hides later ones for
// the same method until ClearScripts.
void ControlService::Script(const std::string& method, ControlReply reply, unsigned times) {
  std::lock_guard lock(mutex_);
  scripts_.push_back({method, std::move(reply), times});
}

void ControlService::ClearScripts() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
}

std::vector<ControlCall> ControlService::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t ControlService::Count(std::string_view method) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const ControlCall& c) { return c.method == method; }));
}

std::size_t ControlService::Connections() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::size_t ControlService::MostConcurrent() const {
  std::lock_guard lock(mutex_);
  return mostOpen_;
}

// Counts every call recorded since construction, as a restart does not clear them; returns true at
// once when enough are already there.
bool ControlService::WaitForCalls(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
}

void ControlService::Run() {
  while (!stopping_) {
    pollfd waits[2] = {{listenFd_, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    if (::poll(waits, 2, kPollMilliseconds) < 0 && errno != EINTR) {
      Log(std::string("poll failed: ") + std::strerror(errno));
      break;
    }
    // Without this, the threads and descriptors of finished connections would pile up until Stop.
    ReapConnections(false);
    for (;;) {
      // The listening socket is non-blocking, so this fails once the queue is empty and the loop
      // returns to poll. Accepted sockets do not inherit that mode on Linux, hence MSG_DONTWAIT in
      // the reads and writes.
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      {
        std::lock_guard lock(mutex_);
        ++accepted_;
        // Raised before the connection's thread exists, so that thread cannot lower the count
        // first. Two clients accepted before either is answered take open_ to 2, and mostOpen_
        // keeps that 2 after they leave.
        mostOpen_ = std::max(mostOpen_, ++open_);
      }
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      // The thread holds this plain pointer; it stays valid when the owner moves into the list,
      // and ReapConnections joins the thread before freeing it.
      Connection* raw = connection.get();
      connection->thread = std::thread([this, raw] {
        bool counted = true;
        // A call stops counting as open once its answer starts: the client may start
        // its next call as soon as it has the answer.
        auto leave = [&] {
          if (!counted) return;
          counted = false;
          std::lock_guard lock(mutex_);
          --open_;
        };
        Serve(raw->fd, leave);
        // Covers connections that ended without an answer, such as a client that left before
        // finishing its call. The counted flag keeps open_ from dropping twice when Serve has
        // already called it.
        leave();
        ::shutdown(raw->fd, SHUT_RDWR);
        raw->done = true;
      });
      connections_.push_back(std::move(connection));
    }
  }
}

// With `all` false only finished connections are taken, so the join hardly waits. The descriptor
// is closed after the join, so its number cannot be reused while the thread still works with it.
void ControlService::ReapConnections(bool all) {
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

// Returns the call with its NUL, so a result is at least one byte long. Timeout, oversize, a stop
// and a client that closes early all give none.
std::optional<std::string> ControlService::ReadCall(int fd) {
  std::string text;
  const auto deadline = Clock::now() + kCallDeadline;
  char piece[1024];
  while (!stopping_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      Log("call not finished in time");
      return std::nullopt;
    }
    pollfd waits[2] = {{fd, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    if (::poll(waits, 2, static_cast<int>(std::min<long>(left, kPollMilliseconds))) <= 0) continue;
    const ssize_t count = ::recv(fd, piece, sizeof piece, MSG_DONTWAIT);
    if (count < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) return std::nullopt;
    const char* end = static_cast<const char*>(std::memchr(piece, '\0', static_cast<std::size_t>(count)));
    // Keeps the NUL and drops whatever follows it in the same piece, as a connection carries one
    // call.
    text.append(piece, end ? static_cast<std::size_t>(end - piece) + 1 : static_cast<std::size_t>(count));
    if (end) return text;
    if (text.size() > kMaxCallBytes) {
      Log("call too long");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void ControlService::Serve(int fd, const std::function<void()>& answering) {
  const std::optional<std::string> text = ReadCall(fd);
  if (!text) return;
  ControlCall call;
  // Cuts off the NUL for the parser. A text that does not parse leaves the method empty and is
  // still recorded, and it can be matched by a script for "".
  if (auto parsed = ParseControlCall(text->substr(0, text->size() - 1))) call = std::move(*parsed);
  call.raw = *text;
  std::optional<ControlReply> scripted;
  {
    // Recording and taking the script under one lock makes scripts go out in the order of the
    // recorded calls. It also happens before any answer, so a client that has its reply can
    // already find its call in Calls().
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    scripted = TakeScript(call.method);
    changed_.notify_all();
  }
  Log("call " + (call.method.empty() ? std::string("(not a methodCall)") : call.method));
  if (scripted) {
    // A stalled call still counts as open while it waits; it is announced further down, once its
    // normal answer is ready.
    if (scripted->kind != ControlReply::Kind::Stall) answering();
    switch (scripted->kind) {
      case ControlReply::Kind::Fault:
        Send(fd, ControlFaultResponse(scripted->faultCode, scripted->text) + '\0');
        return;
      case ControlReply::Kind::Raw:
        Send(fd, scripted->text);
        if (scripted->keepOpen) WaitQuietly(fd, std::chrono::milliseconds(0));
        return;
      case ControlReply::Kind::Drip:
        // Ten bytes in pieces of 4 go out as 4, 4 and 2, with a pause after the last one too. A
        // zero pause must skip WaitQuietly, which takes zero to mean without limit.
        for (std::size_t at = 0; at < scripted->text.size(); at += scripted->pieceSize) {
          Send(fd, scripted->text.substr(at, scripted->pieceSize));
          if (scripted->wait.count() > 0 && !WaitQuietly(fd, scripted->wait)) return;
        }
        return;
      case ControlReply::Kind::Close:
        return;
      case ControlReply::Kind::Stall:
        // A zero stall ends only when the client leaves or the service stops, so it never reaches
        // the normal answer.
        if (!WaitQuietly(fd, scripted->wait)) return;
        break;
    }
  }
  const std::string answer = Answer(call) + '\0';
  answering();
  Send(fd, answer);
}

// The caller must hold the mutex. The first match wins, and an empty script method matches any
// call.
std::optional<ControlReply> ControlService::TakeScript(const std::string& method) {
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (!it->method.empty() && it->method != method) continue;
    ControlReply reply = it->reply;
    // An entry for 2 calls goes from 2 to 1, then to 0 and is erased; one that starts at 0 is not
    // counted down and stays. The reply was copied beforehand because erasing destroys it.
    if (it->left > 0 && --it->left == 0) scripts_.erase(it);
    return reply;
  }
  return std::nullopt;
}

std::string ControlService::Answer(const ControlCall& call) {
  // Not a recursive mutex: calling a locking method such as UtilityMode from here would deadlock.
  // The answer is returned as text and sent after the lock is released, so a slow client does not
  // hold up others.
  std::lock_guard lock(mutex_);
  const std::string& method = call.method;
  const std::size_t count = call.params.size();
  auto allStrings = [&] {
    return std::all_of(call.params.begin(), call.params.end(), [](const ControlValue& v) { return v.isString; });
  };
  if (method.empty()) return ControlFaultResponse(kFaultBadRequest, "not a methodCall");
  if (method == "Pelorin::GetVersionInfo") {
    if (count != 0) return ControlFaultResponse(kFaultBadArguments, "GetVersionInfo takes no arguments");
    return ControlValuesResponse({version_, model_});
  }
  if (method == "Pelorin::IsUtilityMode") {
    if (count != 0) return ControlFaultResponse(kFaultBadArguments, "IsUtilityMode takes no arguments");
    return ControlValuesResponse({utilityMode_ ? "1" : "0"});
  }
  if (method == "Pelorin::RunUtility") {
    if (count != 2 || !allStrings()) return ControlFaultResponse(kFaultBadArguments, "RunUtility takes 2 strings");
    if (runEntersUtilityMode_) utilityMode_ = true;
    return ControlEmptyResponse();
  }
  if (method == "Pelorin::MountShare") {
    if ((count != 2 && count != 3) || !allStrings())
      return ControlFaultResponse(kFaultBadArguments, "MountShare takes 2 or 3 strings");
    return ControlValuesResponse({mountedDrive_});
  }
  if (method == "Pelorin::UnmountShare") {
    if (count != 1 || !allStrings()) return ControlFaultResponse(kFaultBadArguments, "UnmountShare takes 1 string");
    shareInUse_ = false;
    return ControlValuesResponse({"1"});
  }
  if (method == "Pelorin::ShareInUse") {
    if (count != 1 || !allStrings()) return ControlFaultResponse(kFaultBadArguments, "ShareInUse takes 1 string");
    return ControlValuesResponse({shareInUse_ ? "1" : "0"});
  }
  return ControlFaultResponse(kFaultUnknownMethod, "unknown method");
}

// True only when the full duration has passed; false when the client closed, the read failed or
// the service is stopping, in which case the caller sends nothing more.
bool ControlService::WaitQuietly(int fd, std::chrono::milliseconds duration) {
  const bool forever = duration.count() == 0;
  const auto deadline = Clock::now() + duration;
  while (!stopping_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (!forever && left <= 0) return true;
    pollfd waits[2] = {{fd, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    const int wait = forever ? kPollMilliseconds : static_cast<int>(std::min<long>(left, kPollMilliseconds));
    if (::poll(waits, 2, wait) > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char scratch[256];
      // Bytes the client sends meanwhile are read and thrown away; left in the socket they would
      // make every later poll return at once.
      if (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) return false;
    }
  }
  return false;
}

void ControlService::Send(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size() && !stopping_) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // could end the process. A full buffer leads to the poll below, and a partial write continues
    // from `sent`.
    const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
    pollfd waits[2] = {{fd, POLLOUT, 0}, {wake_.Fd(), POLLIN, 0}};
    ::poll(waits, 2, kPollMilliseconds);
  }
}

// Called from the accept thread and the connection threads without the mutex, so the callback must
// cope with overlapping calls but may use the methods that lock.
void ControlService::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace simunit
