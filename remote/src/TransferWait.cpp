#include "TransferWait.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <algorithm>

namespace pelremote {

TransferWait::TransferWait(std::chrono::milliseconds limit) : deadline_(std::chrono::steady_clock::now() + limit) {}

void TransferWait::DispatchPendingEvents() {
  // Only the GUI thread's events are ours to dispatch; a wait inside a yield leaves the
  // dispatching to that yield.
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (app && wxIsMainThread()) app->Yield(true);
}

TransferWait::Outcome TransferWait::ForRead(wxSocketBase& socket, std::chrono::milliseconds silence) const {
  return Until([&socket](long ms) { return socket.WaitForRead(ms / 1000, ms % 1000); }, silence);
}

TransferWait::Outcome TransferWait::ForConnect(wxSocketClient& socket, std::chrono::milliseconds silence) const {
  return Until([&socket](long ms) { return socket.WaitOnConnect(ms / 1000, ms % 1000); }, silence);
}

TransferWait::Outcome TransferWait::Until(const std::function<bool(long ms)>& ready,
                                          std::chrono::milliseconds silence) const {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  const auto quiet = Clock::now() + silence;
  for (;;) {
    if (stop_ && stop_()) return Outcome::kStopped;
    const auto now = Clock::now();
    if (now >= deadline_) return Outcome::kTimeUp;
    if (now >= quiet) return Outcome::kSilent;
    // Rounded up, so that neither limit ends a wait early.
    const auto left = std::chrono::ceil<milliseconds>(std::min(deadline_, quiet) - now);
    if (ready(std::min(left, kSlice).count())) return Outcome::kReady;
    DispatchPendingEvents();
  }
}

}  // namespace pelremote
