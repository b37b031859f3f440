#pragma once
// The unit's control service on TCP port 52000: one NUL-terminated XML-RPC call per
// connection ("Pelorin::GetVersionInfo", "Pelorin::IsUtilityMode",
// "Pelorin::RunUtility", "Pelorin::MountShare", "Pelorin::UnmountShare",
// "Pelorin::ShareInUse"), answered with one NUL-terminated methodResponse. Version,
// model and the answers are scriptable; scripted replies stand in for faults, stalls
// and broken documents. Every call is recorded with its raw bytes.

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
#include <vector>

#include "sim/WakeSignal.h"

namespace simunit {

inline constexpr std::uint16_t kControlPort = 52000;

struct ControlServiceConfig {
  std::string version = "1.8.20090115";
  std::string model = "Pelorin";
  bool utilityMode = false;
  // RunUtility puts the unit in utility mode when set.
  bool runEntersUtilityMode = true;
  std::string mountedDrive = "X";
  bool shareInUse = false;
  std::function<void(std::string_view line)> log{};
};

// A reply that replaces the unit's own answer to one call.
struct ControlReply {
  enum class Kind { Fault, Raw, Drip, Stall, Close };
  Kind kind = Kind::Fault;
  int faultCode = 0;
  std::string text;                   // Fault: the faultString; Raw, Drip: the bytes sent, NUL or not
  std::chrono::milliseconds wait{0};  // Stall: how long; Drip: the pause after each piece
  bool keepOpen = false;              // Raw: wait for the client to close after sending
  std::size_t pieceSize = 1;          // Drip: bytes per piece

  static ControlReply Fault(int code, std::string faultString);
  // Sent as given, then closed (or, with keepOpen, left open until the client closes).
  static ControlReply Raw(std::string bytes, bool keepOpen = false);
  // Sent in pieces of pieceSize bytes with a pause after each, then closed.
  static ControlReply Drip(std::string bytes, std::size_t pieceSize, std::chrono::milliseconds pause);
  // Says nothing for this long, then answers normally; zero: until the client closes.
  static ControlReply Stall(std::chrono::milliseconds duration = std::chrono::milliseconds(0));
  static ControlReply Close();
};

struct ControlValue {
  bool isString = true;
  std::string text;  // the string, or the int's decimal text
  friend bool operator==(const ControlValue&, const ControlValue&) = default;
};

struct ControlCall {
  std::string raw;         // the bytes received, the terminating NUL included when there was one
  std::string method;      // empty when the text is not a methodCall
  bool hasParams = false;  // a params element was present
  std::vector<ControlValue> params;
};

class ControlService {
 public:
  explicit ControlService(ControlServiceConfig config);
  ~ControlService();
  ControlService(const ControlService&) = delete;
  ControlService& operator=(const ControlService&) = delete;

  // Listens on `address`:52000.
  bool Start(std::uint32_t address, std::string* why = nullptr);
  // Closes the port and ends every connection at once.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  void SetVersion(std::string version, std::string model);
  void SetUtilityMode(bool on);
  void SetShareInUse(bool on);
  bool UtilityMode() const;

  // The next `times` calls of `method` ("" for any) get `reply`; 0 times: every one.
  void Script(const std::string& method, ControlReply reply, unsigned times = 1);
  void ClearScripts();

  std::vector<ControlCall> Calls() const;
  std::size_t Count(std::string_view method) const;
  // Connections accepted so far, and the most that were open at one time.
  std::size_t Connections() const;
  std::size_t MostConcurrent() const;
  bool WaitForCalls(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Scripted {
    std::string method;
    ControlReply reply;
    unsigned left;
  };
  struct Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  using Clock = std::chrono::steady_clock;

  void Run();
  void Serve(int fd, const std::function<void()>& answering);
  std::optional<std::string> ReadCall(int fd);
  std::optional<ControlReply> TakeScript(const std::string& method);
  std::string Answer(const ControlCall& call);
  bool WaitQuietly(int fd, std::chrono::milliseconds duration);
  void Send(int fd, const std::string& bytes);
  void ReapConnections(bool all);
  void Log(const std::string& line) const;

  const std::function<void(std::string_view)> log_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string version_;
  std::string model_;
  bool utilityMode_;
  const bool runEntersUtilityMode_;
  const std::string mountedDrive_;
  bool shareInUse_;
  std::vector<Scripted> scripts_;
  std::vector<ControlCall> calls_;
  std::size_t accepted_ = 0;
  std::size_t open_ = 0;
  std::size_t mostOpen_ = 0;

  int listenFd_ = -1;
  WakeSignal wake_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::list<std::unique_ptr<Connection>> connections_;
};

// The control-call codec of the unit, written apart from the program's.
std::optional<ControlCall> ParseControlCall(const std::string& text);
std::string ControlValuesResponse(const std::vector<std::string>& strings);
std::string ControlEmptyResponse();
std::string ControlFaultResponse(int code, const std::string& faultString);

}  // namespace simunit
