/*
 * Runs a small HTTP/1.0 responder on one background thread. The constructor binds the listener,
 * learns the port and starts the loop in Run, which sleeps until a client or the stop pipe has
 * something, then takes one connection through reading, parsing, recording, route lookup and
 * sending before it accepts the next. The routes, the recorded requests and the count of finished
 * connections share one mutex, which is not held during socket traffic. Listener, port and pipe
 * are set before the thread starts and closed after it is joined, so they need no lock.
 */
#include "http/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace simhttp {

namespace {

// A request head longer than this is cut off: the clients under test send a few lines.
constexpr std::size_t kMaxHead = 64 * 1024;
// How long a connection may take to send its request; a safety net only.
constexpr int kReadTimeoutMs = 30'000;

// send may accept only part of the data, so the rest is offered again. MSG_NOSIGNAL turns a closed
// peer into an error return instead of a SIGPIPE that would end the test process.
bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Reads up to the blank line that ends the request head.
bool ReadHead(int fd, std::string& head) {
  char block[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Checked before each read, so the head can pass the limit by up to one block.
    if (head.size() > kMaxHead) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kReadTimeoutMs) <= 0) return false;
    const ssize_t got = ::recv(fd, block, sizeof block, 0);
    if (got <= 0) return false;
    head.append(block, static_cast<std::size_t>(got));
  }
  return true;
}

// Relies on ReadHead having found the blank line, so lineEnd is a real position. For "GET
// /doc?id=1 HTTP/1.0" the spaces are at 3 and 13, giving the target "/doc?id=1", the path "/doc"
// and the query "id=1".
Request ParseHead(const std::string& head) {
  Request request;
  std::size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  const std::size_t s1 = first.find(' ');
  const std::size_t s2 = first.find(' ', s1 == std::string::npos ? s1 : s1 + 1);
  request.method = first.substr(0, s1);
  if (s1 != std::string::npos) request.target = first.substr(s1 + 1, s2 == std::string::npos ? s2 : s2 - s1 - 1);
  const std::size_t question = request.target.find('?');
  request.path = request.target.substr(0, question);
  if (question != std::string::npos) request.query = request.target.substr(question + 1);
  for (std::size_t at = lineEnd + 2; at < head.size();) {
    const std::size_t end = head.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    const std::string line = head.substr(at, end - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::size_t value = colon + 1;
      while (value < line.size() && line[value] == ' ') ++value;
      request.headers.emplace_back(line.substr(0, colon), line.substr(value));
    }
    at = end + 2;
  }
  return request;
}

}  // namespace

std::string Request::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (::strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return std::string();
}

// Each symbol shifts in six bits, and a byte leaves as soon as eight are held. "YQ==" brings 24
// and 16, together 1552; shifted right by the four spare bits this is 97, "a", and the padding
// then ends the loop with the spare bits dropped.
std::string DecodeStoreQuery(const std::string& encoded) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : encoded) {
    if (c == '\r' || c == '\n') continue;
    const std::size_t value = alphabet.find(c);
    if (value == std::string::npos) break;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// Any failing step leaves listener_ at -1 and no thread, which Started() and the destructor go by.
// The pipe is made last, so a failure has only the socket to close.
HttpServer::HttpServer(const std::string& address) : address_(address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  socklen_t size = sizeof where;
  if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    ::close(fd);
    return;
  }
  port_ = ntohs(where.sin_port);
  listener_ = fd;
  thread_ = std::thread([this] { Run(); });
}

HttpServer::~HttpServer() {
  if (listener_ < 0) return;
  // Nobody reads this byte, so the pipe stays readable: it first ends a Drip under way and then
  // still stops Run at its next poll.
  const char stop = 1;
  (void)!::write(stopPipe_[1], &stop, 1);
  thread_.join();
  ::close(listener_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://" + address_ + ":" + std::to_string(port_) + path;
}

void HttpServer::Serve(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::vector<Request> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool HttpServer::WaitForRequests(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return answered_.wait_for(lock, std::chrono::seconds(60), [&] { return done_ >= count; });
}

void HttpServer::Run() {
  for (;;) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
    // Counted after the close, and also when no whole request came, so the count can exceed the
    // recorded requests.
    std::lock_guard lock(mutex_);
    ++done_;
    answered_.notify_all();
  }
}

void HttpServer::Drip(int connection, const std::string& bytes, std::chrono::milliseconds pause) const {
  for (const char byte : bytes) {
    // Anything from the client now is its end (it sent its request whole); the stop pipe
    // is the server's.
    pollfd p[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // The poll is also the pause: 0 means it ran out undisturbed and the next byte is due.
    if (::poll(p, 2, static_cast<int>(pause.count())) != 0) return;
    if (!SendAll(connection, &byte, 1)) return;
  }
}

void HttpServer::Answer(int connection) {
  std::string head;
  if (!ReadHead(connection, head)) return;
  Request request = ParseHead(head);
  Response response;
  {
    // The request is recorded before any byte goes out, and the response is copied so that Serve
    // may replace the route during sending.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    auto found = routes_.find(request.path);
    if (found != routes_.end()) {
      response = found->second;
    } else {
      response.status = 404;
      response.reason = "Not Found";
      response.body = "not found";
    }
  }
  std::string out = "HTTP/1.0 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  const long long length = response.contentLength == Response::kBodySize ? static_cast<long long>(response.body.size())
                                                                         : response.contentLength;
  if (length != Response::kNoLength) out += "Content-Length: " + std::to_string(length) + "\r\n";
  out += "\r\n";
  out += response.body;
  const std::size_t atOnce = response.drip.count() == 0 ? out.size()
                             : response.dripBodyOnly    ? out.size() - response.body.size()
                                                        : 0;
  // A client that stops reading (a cancelled download) ends the answer; that is no error.
  if (SendAll(connection, out.data(), atOnce)) Drip(connection, out.substr(atOnce), response.drip);
  ::shutdown(connection, SHUT_WR);
}

}  // namespace simhttp
