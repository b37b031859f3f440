#pragma once
// A TCP port of the unit that takes one NUL-terminated request per connection and
// answers it once: the listening socket, a thread per connection, reading the
// request, playing a scripted reply in place of (or, for a stall, before) the
// service's own answer, and a Stop that ends every connection at once. What a
// request means and what it is answered with is the owning service's business.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "sim/ScriptedReply.h"
#include "sim/WakeSignal.h"

namespace simunit {

class TcpRequestService {
 public:
  // What the owning service makes of one request, once it has recorded it.
  struct Exchange {
    std::optional<ScriptedReply> scripted;
    // The service's own answer without its NUL, asked for only when it is due.
    std::function<std::string()> answer;
  };
  struct Options {
    std::uint16_t port = 0;
    std::string name;  // the service in error messages: "cannot create the <name> socket"
    std::string noun;  // a request in log lines: "<noun> too long"
    std::chrono::milliseconds pollInterval{100};
    // Runs on the connection's thread with the request's text, its NUL removed.
    std::function<Exchange(const std::string& text)> receive;
    // The fault document a scripted Fault sends, without its NUL.
    std::function<std::string(int code, const std::string& faultString)> faultDocument;
    std::function<void(std::string_view line)> log;
  };

  explicit TcpRequestService(Options options);
  ~TcpRequestService();
  TcpRequestService(const TcpRequestService&) = delete;
  TcpRequestService& operator=(const TcpRequestService&) = delete;

  // Listens on `address`:port.
  bool Start(std::uint32_t address, std::string* why = nullptr);
  // Closes the port and ends every connection at once.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  // Connections accepted so far, and the most that were open at one time.
  std::size_t Connections() const;
  std::size_t MostConcurrent() const;
  // Connections that closed without sending a byte.
  std::size_t Probes() const;
  bool WaitForProbes(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  using Clock = std::chrono::steady_clock;

  void Run();
  void Serve(int fd, const std::function<void()>& answering);
  bool Play(int fd, const ScriptedReply& reply);
  std::optional<std::string> ReadRequest(int fd);
  bool WaitQuietly(int fd, std::chrono::milliseconds duration);
  void Send(int fd, const std::string& bytes);
  void ReapConnections(bool all);
  int PollWait(Clock::time_point deadline) const;
  void Log(const std::string& line) const;

  const Options options_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::size_t accepted_ = 0;
  std::size_t open_ = 0;
  std::size_t mostOpen_ = 0;
  std::size_t probes_ = 0;

  int listenFd_ = -1;
  WakeSignal wake_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::list<std::unique_ptr<Connection>> connections_;  // only the accept thread and Stop touch it
};

}  // namespace simunit
