#pragma once
// The unit's control service on TCP port 52000: one NUL-terminated XML-RPC call per
// connection ("Pelorin::GetVersionInfo", "Pelorin::IsUtilityMode",
// "Pelorin::RunUtility", "Pelorin::MountShare", "Pelorin::UnmountShare",
// "Pelorin::ShareInUse"), answered with one NUL-terminated methodResponse. Version,
// model and the answers are scriptable; scripted replies stand in for faults, stalls
// and broken documents. Every call is recorded with its raw bytes.
//
// Like a real unit it mounts the PC's share "\\<pc>\<share>" it is told to, as a guest
// or with the account it is given (checked with the PC's account table at that moment),
// keeps a connection to the share while mounted and holds the disc behind it in use. It
// runs an installer command only when it splits into plain words as its shell would.
// An installer that reads discs uses each mounted disc for a few share-in-use polls,
// lets it go, and ends utility mode when it has let go of its last disc.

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
  // Discs the installer started by RunUtility reads, one after another (0: none; its
  // utility mode then ends only when a test says so).
  int installerDiscs = 0;
  // Share-in-use polls that answer "in use" for each disc before the installer lets it
  // go; negative: it never does.
  int discUsePolls = 1;
  std::function<void(std::string_view line)> log{};
};

// A reply that replaces the unit's own answer to one call.
using ControlReply = ScriptedReply;

// An installer command the unit accepted: its words as its shell splits them.
struct UtilityRun {
  std::vector<std::string> words;
  std::string status;
};

// A mount the unit made: the share path, its options as given, the volume label (empty
// when not given) and the account it used ("guest" for a guest mount).
struct ShareMount {
  std::string sharePath;
  std::string options;
  std::string label;
  std::string user;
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
  bool Running() const { return tcp_.Running(); }

  void SetVersion(std::string version, std::string model);
  void SetUtilityMode(bool on);
  void SetShareInUse(bool on);
  bool UtilityMode() const;

  // The next `times` calls of `method` ("" for any) get `reply`; 0 times: every one.
  void Script(const std::string& method, ControlReply reply, unsigned times = 1);
  void ClearScripts();

  std::vector<ControlCall> Calls() const;
  std::vector<UtilityRun> Runs() const;
  std::vector<ShareMount> Mounts() const;
  // Refusals of RunUtility and MountShare, with their reasons.
  std::vector<std::string> Refusals() const;
  bool Mounted() const;
  std::size_t Count(std::string_view method) const;
  // Connections accepted so far, and the most that were open at one time.
  std::size_t Connections() const;
  std::size_t MostConcurrent() const;
  bool WaitForCalls(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  TcpRequestService::Exchange Receive(const std::string& text);
  std::string Answer(const ControlCall& call);
  std::string RunUtility(const ControlCall& call);
  std::string MountShare(const ControlCall& call);
  std::string Refuse(const std::string& why);
  // Ends the mount: closes the share connection and frees the disc behind it.
  bool Unmount();
  bool AnswerShareInUse();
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
  const int installerDiscs_;
  const int discUsePolls_;
  int discsLeft_ = 0;  // of the installer running
  int usePollsLeft_ = 0;
  std::string mountedShare_;  // the share name while mounted
  ReplyScripts scripts_;
  std::vector<ControlCall> calls_;
  std::vector<UtilityRun> runs_;
  std::vector<ShareMount> mounts_;
  std::vector<std::string> refusals_;

  // Last, so that its connections end before the state they use goes.
  TcpRequestService tcp_;
};

}  // namespace simunit
