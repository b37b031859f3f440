// The one-second tick and the work other threads leave for the GUI side.
#include "DebugMessage.h"
#include "PelorinPatches.h"
#include "Quorvin.h"
#include "QuorvinEditorLink.h"
#include "win/clock.h"

namespace {

constexpr std::int64_t kUnitCheckSeconds = 10;
constexpr std::int64_t kPatchCheckSeconds = 2;
constexpr int kMaxUnitFailures = 5;

}  // namespace

// Whole seconds of the layer's 64-bit clock, so the checks go on after the 32-bit
// millisecond tick wraps.
std::int64_t Quorvin::idleClockSeconds() { return static_cast<std::int64_t>(win::GetTickCount64() / 1000); }

std::chrono::steady_clock::time_point Quorvin::lastIdleTick() const {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastIdleTickNanos_.load()));
}

void Quorvin::runIdleTick() {
  auto lock = lockState();
  lastIdleTickNanos_ = std::chrono::steady_clock::now().time_since_epoch().count();
  applyPendingParameters();
  onIdleTimer();
  reportPendingDelay();
  if (onCreatingThread()) runRefreshes(pendingRefreshes_.exchange(0));
}

void Quorvin::runDeferredWork() {
  auto lock = lockState();
  applyPendingParameters();
  reportPendingDelay();
  if (onCreatingThread()) runRefreshes(pendingRefreshes_.exchange(0));
}

void Quorvin::onIdleTimer() {
  auto lock = lockState();
  if (serverListChanged_.exchange(false)) onServerListChanged();

  const std::int64_t now = idleClockSeconds();
  if (now - lastUnitCheck_ > kUnitCheckSeconds) {
    if (PelorinPatches::CheckServer(getUnitAddress())) {
      setErrorFlags(false, false);
      unitFailures_ = 0;
    } else if (++unitFailures_ > kMaxUnitFailures) {
      selectUnit(kUnitIndexNone);
    }
    lastUnitCheck_ = now;
  }
  if (now - nextPatchCheck_ > kPatchCheckSeconds) {
    checkPatchesLoaded();
    nextPatchCheck_ = now;
  }
  DebugMessageFlush();
}

void Quorvin::requestRefresh(unsigned what) {
  if (!editorLink_) return;
  if (onCreatingThread()) {
    runRefreshes(what);
  } else {
    pendingRefreshes_.fetch_or(what);
  }
}

void Quorvin::runRefreshes(unsigned what) {
  QuorvinEditorLink* link = editorLink_;
  if (!link || !what) return;
  if (what & kRefreshAll) link->refreshAll();
  if (what & kRefreshControls) link->refreshControls();
  if (what & kRefreshUnitMenu) link->refreshUnitMenu();
  if (what & kRebuildLatencyMenu) link->rebuildLatencyMenu();
  if (what & kRefreshLatencyMenu) link->refreshLatencyMenu();
  if (what & kRefreshBufferSizeLed) link->refreshBufferSizeLed();
  if (what & kRefreshSampleRateLed) link->refreshSampleRateLed();
  if (what & kRefreshMultiBankMenu) link->refreshMultiBankMenu();
  if (what & kRefreshMultiPatchMenu) link->refreshMultiPatchMenu();
  if (what & kRefreshSingleBankMenu) link->refreshSingleBankMenu();
  if (what & kRefreshSinglePatchMenu) link->refreshSinglePatchMenu();
}
