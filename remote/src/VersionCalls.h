#pragma once
// The unit list's version calls, made side by side on the GUI thread: every unit asked gets
// a connection of its own at once, and each answer is handed back as it arrives, so a unit
// that accepts and never answers holds up no other. Each call ends within the poll's wait
// (PelorinXMLRPC::Timeouts().pollWait) from its start. Between short waits the toolkit's
// pending events are dispatched, as in every call the program makes. Hosts are the list's
// dotted addresses: no name is looked up.
//
// Against a peer that announces units by the thousand: at most kMaxCalls connections are
// open at once, one a host (a host is one unit; its other names wait their turn), and a
// reply longer than kMaxReplyBytes ends its call, so descriptors and memory stay bounded
// and no long parse runs on the GUI thread.
#include <wx/string.h>

#include <chrono>
#include <string>
#include <vector>

#include "PelorinDescription.h"

namespace pelremote {

class VersionCalls {
 public:
  struct Outcome {
    PelorinDescription unit;  // as it was when asked
    bool answered = false;    // a version came back
    wxString version;
    wxString model;
  };

  static constexpr std::size_t kMaxCalls = 32;
  // A version reply is a few hundred bytes.
  static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

  VersionCalls() = default;
  // Closes the connections still open: their calls are given up.
  ~VersionCalls();
  VersionCalls(const VersionCalls&) = delete;
  VersionCalls& operator=(const VersionCalls&) = delete;

  // Starts asking the unit at its host; a call that cannot start ends at the next wait.
  void Ask(const PelorinDescription& unit);
  bool Idle() const { return calls_.empty(); }
  // How many more calls may start now.
  std::size_t Room() const { return calls_.size() < kMaxCalls ? kMaxCalls - calls_.size() : 0; }
  // Whether a call to that host is in progress.
  bool Asking(const wxString& host) const;
  // Waits at most one short slice for the calls in progress and dispatches the pending
  // events; the calls that ended meanwhile.
  std::vector<Outcome> Wait();

 private:
  enum class Stage { kConnecting, kSending, kReading, kEnded };
  struct Call {
    Outcome outcome;
    int fd = -1;
    Stage stage = Stage::kEnded;
    std::chrono::steady_clock::time_point deadline;
    std::string request;  // with its closing NUL
    std::size_t sent = 0;
    std::string reply;
  };

  static void Advance(Call& call, short events);
  static void Send(Call& call);
  static void Receive(Call& call);
  static void Finish(Call& call);

  std::vector<Call> calls_;
};

}  // namespace pelremote
