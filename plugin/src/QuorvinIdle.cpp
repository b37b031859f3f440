// The one-second tick and the work other threads leave for the GUI side.
#include <memory>
#include <utility>

#include "DebugMessage.h"
#include "PelorinPatches.h"
#include "ProcessTraces.h"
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
  applyExchangeResults();
  onIdleTimer();
  reportPendingDelay();
  if (onGuiThread()) runRefreshes(pendingRefreshes_.exchange(0));
}

void Quorvin::runDeferredWork() {
  auto lock = lockState();
  applyPendingParameters();
  applyExchangeResults();
  reportPendingDelay();
  if (onGuiThread()) runRefreshes(pendingRefreshes_.exchange(0));
}

void Quorvin::onIdleTimer() {
  auto lock = lockState();
  if (serverListChanged_.exchange(false)) onServerListChanged();

  // A check still waiting for the unit holds the next one back, as a check that
  // blocked the tick did. A unit let go of is asked at every tick instead, so that it
  // plays again within a second or two of its return.
  const std::int64_t now = idleClockSeconds();
  if (unitChecksRunning_ == 0 && awayUnit_ != AwayUnit::kNone) {
    if (now != lastAwayCheck_) {
      startAwayCheck();
      lastAwayCheck_ = now;
    }
  } else if (unitChecksRunning_ == 0 && now - lastUnitCheck_ > kUnitCheckSeconds) {
    startUnitCheck();
    lastUnitCheck_ = now;
  }
  if (patchChecksRunning_ == 0 && now - nextPatchCheck_ > kPatchCheckSeconds) {
    checkPatchesLoaded();
    nextPatchCheck_ = now;
  }
  if (traces_) traces_->writeNotes(*this);
  DebugMessageFlush();
}

void Quorvin::postExchange(std::function<void()> exchange, std::function<void()> apply) {
  ExchangeWorker::Get().post(exchangeOwner_, std::move(exchange), std::move(apply));
}

void Quorvin::applyExchangeResults() {
  auto lock = lockState();
  for (const auto& apply : ExchangeWorker::Get().takeResults(exchangeOwner_)) apply();
}

void Quorvin::startUnitCheck() {
  const std::uint32_t unit = getUnitAddress();
  auto answered = std::make_shared<bool>(false);
  ++unitChecksRunning_;
  postExchange([unit, answered] { *answered = PelorinPatches::CheckServer(unit); },
               [this, unit, answered] { finishUnitCheck(unit, *answered); });
}

void Quorvin::finishUnitCheck(std::uint32_t unit, bool answered) {
  --unitChecksRunning_;
  // The answer of a unit that is no longer the selected one says nothing about this one.
  if (unit != getUnitAddress()) return;
  if (answered) {
    setErrorFlags(false, false);
    unitFailures_ = 0;
  } else if (++unitFailures_ > kMaxUnitFailures) {
    letUnitGo();
  }
}

void Quorvin::requestRefresh(unsigned what) {
  if (!editorLink_) return;
  if (onGuiThread()) {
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
