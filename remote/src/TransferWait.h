#pragma once
// The waits of one exchange on a socket that the GUI thread makes (a download, a call to
// a unit): a limit on the whole exchange, a limit on each silence, and the window's
// events kept going meanwhile. A peer that drips bytes or says nothing then holds
// neither the exchange nor the window: the socket is waited on in short slices, and
// between them the toolkit's pending events are dispatched (timers, paints, a progress
// dialog's Cancel). On another thread the waits are the same, without dispatching.
#include <wx/socket.h>

#include <chrono>
#include <functional>
#include <utility>

namespace pelremote {

class TransferWait {
 public:
  enum class Outcome {
    kReady,    // the socket can be read (data or its end), or the connection is settled
    kSilent,   // the silence allowed passed first
    kTimeUp,   // the whole exchange's limit passed first
    kStopped,  // the stop condition held (a pressed Cancel)
  };
  // The longest the window goes without its events.
  static constexpr std::chrono::milliseconds kSlice{50};

  // The limit runs from here.
  explicit TransferWait(std::chrono::milliseconds limit);
  // Asked before every slice; true ends the wait with kStopped.
  void SetStop(std::function<bool()> stop) { stop_ = std::move(stop); }

  Outcome ForRead(wxSocketBase& socket, std::chrono::milliseconds silence) const;
  // For a connection started without waiting; IsConnected() then tells how it went.
  Outcome ForConnect(wxSocketClient& socket, std::chrono::milliseconds silence) const;
  // What a wait does between its slices: the GUI thread's pending events are dispatched.
  static void DispatchPendingEvents();

 private:
  Outcome Until(const std::function<bool(long ms)>& ready, std::chrono::milliseconds silence) const;

  std::chrono::steady_clock::time_point deadline_;
  std::function<bool()> stop_;
};

}  // namespace pelremote
