#pragma once
// The unit's patch service on TCP port 51000: one NUL-terminated XML-RPC request per
// connection, answered with one document and one NUL. Banks and selections are
// scriptable, a selection can take a while to show, and scripted replies stand in
// for faults, stalls, broken and oversized documents. A connection that closes
// without sending anything (the client's probe) is accepted quietly. Every request
// is recorded.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/PatchConfig.h"
#include "sim/WakeSignal.h"

namespace simunit {

// A reply that replaces the unit's own answer to one request.
struct PatchReply {
  enum class Kind { Fault, Raw, Drip, Stall, Close };
  Kind kind = Kind::Fault;
  int faultCode = 0;
  std::string text;                    // Fault: the faultString; Raw, Drip: the bytes sent, NUL included or not
  std::chrono::milliseconds stall{0};  // Stall: how long; Drip: the pause after each byte
  bool keepOpen = false;               // Raw: wait for the client to close after sending

  static PatchReply Fault(int code, std::string faultString = "scripted fault");
  // Sent as given; then the connection is closed, or with keepOpen left open until
  // the client closes it.
  static PatchReply Raw(std::string bytes, bool keepOpen = false);
  // Sent one byte at a time with a pause after each, then the connection is closed.
  static PatchReply Drip(std::string bytes, std::chrono::milliseconds pause);
  // Says nothing for this long, then answers normally; zero: until the client closes.
  static PatchReply Stall(std::chrono::milliseconds duration = std::chrono::milliseconds(0));
  // Closes the connection without a reply.
  static PatchReply Close();
};

struct PatchRequest {
  std::string text;    // as received, up to its NUL
  std::string method;  // empty when the text is not a methodCall
  std::vector<int> arguments;
};

class PatchService {
 public:
  explicit PatchService(PatchServiceConfig config);
  ~PatchService();
  PatchService(const PatchService&) = delete;
  PatchService& operator=(const PatchService&) = delete;

  // Listens on `address`:51000.
  bool Start(std::uint32_t address, std::string* why = nullptr);
  // Closes the port and ends every connection at once.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  void SetBanks(std::vector<SimBank> banks);
  // Changes the current selections at once, as the unit's own panel would.
  void SetMulti(const PatchSelection& selection);
  void SetSingle(int channel, const PatchSelection& selection);
  void SetApplyDelay(std::chrono::milliseconds delay);
  // What the Get calls report now.
  PatchSelection CurrentMulti();
  PatchSelection CurrentSingle(int channel);

  // The next `times` requests for `method` ("" for any method) get `reply`; 0 times: every one.
  void Script(const std::string& method, PatchReply reply, unsigned times = 1);
  void ClearScripts();

  std::vector<PatchRequest> Requests() const;
  std::size_t Count(std::string_view method) const;
  // Connections that closed without sending a byte.
  std::size_t Probes() const;
  bool WaitForProbes(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Scripted {
    std::string method;
    PatchReply reply;
    unsigned left;  // 0: never runs out
  };
  struct Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  using Clock = std::chrono::steady_clock;
  struct Pending {
    PatchSelection selection;
    Clock::time_point due;
  };

  void Run();
  void Serve(int fd);
  std::optional<std::string> ReadRequest(int fd);
  std::optional<PatchReply> TakeScript(const std::string& method);
  std::string Answer(const PatchRequest& request);
  void ApplyDue();
  bool WaitQuietly(int fd, std::chrono::milliseconds duration);
  void Send(int fd, const std::string& bytes);
  void ReapConnections(bool all);
  void Log(const std::string& line) const;

  const std::function<void(std::string_view)> log_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<SimBank> banks_;
  PatchSelection multi_;
  std::array<PatchSelection, kPatchChannels> singles_;
  std::optional<Pending> pendingMulti_;
  std::array<std::optional<Pending>, kPatchChannels> pendingSingles_;
  std::chrono::milliseconds applyDelay_;
  std::vector<Scripted> scripts_;
  std::vector<PatchRequest> requests_;
  std::size_t probes_ = 0;

  int listenFd_ = -1;
  WakeSignal wake_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::list<std::unique_ptr<Connection>> connections_;  // only the accept thread and Stop touch it
};

}  // namespace simunit
