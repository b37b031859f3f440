#pragma once
// The unit's control service on TCP port 52000: one NUL-terminated XML-RPC call per
// connection ("Pelorin::GetVersionInfo", "Pelorin::IsUtilityMode",
// "Pelorin::RunUtility", "Pelorin::MountShare", "Pelorin::UnmountShare",
// "Pelorin::ShareInUse"), answered with one NUL-terminated methodResponse. Version,
// model and the answers are scriptable; scripted replies stand in for faults, stalls
// and broken documents. Every call is recorded with its raw bytes.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ControlDocuments.h"
#include "sim/ReplyScripts.h"
#include "sim/ScriptedReply.h"
#include "sim/TcpRequestService.h"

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
using ControlReply = ScriptedReply;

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
  bool Running() const { return tcp_.Running(); }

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
  TcpRequestService::Exchange Receive(const std::string& text);
  std::string Answer(const ControlCall& call);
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
  ReplyScripts scripts_;
  std::vector<ControlCall> calls_;

  // Last, so that its connections end before the state they use goes.
  TcpRequestService tcp_;
};

}  // namespace simunit
