#pragma once
// The unit's patch service on TCP port 51000: one NUL-terminated XML-RPC request per
// connection, answered with one document and one NUL. Banks and selections are
// scriptable, a selection can take a while to show, and scripted replies stand in
// for faults, stalls, broken and oversized documents. A connection that closes
// without sending anything (the client's probe) is accepted quietly. Every request
// is recorded.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/PatchConfig.h"
#include "sim/ReplyScripts.h"
#include "sim/ScriptedReply.h"
#include "sim/TcpRequestService.h"

namespace simunit {

// A reply that replaces the unit's own answer to one request.
using PatchReply = ScriptedReply;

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
  bool Running() const { return tcp_.Running(); }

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
  using Clock = std::chrono::steady_clock;
  struct Pending {
    PatchSelection selection;
    Clock::time_point due;
  };

  TcpRequestService::Exchange Receive(const std::string& text);
  std::string Answer(const PatchRequest& request);
  void ApplyDue();
  void Log(const std::string& line) const;

  const std::function<void(std::string_view)> log_;

  mutable std::mutex mutex_;
  std::vector<SimBank> banks_;
  PatchSelection multi_;
  std::array<PatchSelection, kPatchChannels> singles_;
  std::optional<Pending> pendingMulti_;
  std::array<std::optional<Pending>, kPatchChannels> pendingSingles_;
  std::chrono::milliseconds applyDelay_;
  ReplyScripts scripts_;
  std::vector<PatchRequest> requests_;

  // Last, so that its connections end before the state they use goes.
  TcpRequestService tcp_;
};

}  // namespace simunit
