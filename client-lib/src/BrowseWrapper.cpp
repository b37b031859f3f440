#include "BrowseWrapper.h"

#include <arpa/inet.h>

win::DNSStatus BrowseWrapper::Start(const char* type, ResolvedHandler resolved, RemovedHandler removed) {
  std::thread finishing;
  {
    std::lock_guard guard(mutex_);
    if (browser_) return win::kDNSBadStateErr;
    resumeWanted_ = false;
    finishing.swap(finaliser_);
  }
  // A layer still being finalised would take the new search down with it.
  if (finishing.joinable()) finishing.join();
  std::lock_guard guard(mutex_);
  if (browser_) return win::kDNSBadStateErr;
  resolved_ = std::move(resolved);
  removed_ = std::move(removed);
  type_ = type;
  return BeginSearch();
}

win::DNSStatus BrowseWrapper::BeginSearch() {
  stopped_.store(false, std::memory_order_release);
  win::DNSBrowserRef browser = nullptr;
  win::DNSStatus status = win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0);
  if (status == win::kDNSNoErr) status = win::DNSBrowserCreate(0, OnEvent, this, &browser);
  if (status == win::kDNSNoErr) {
    status = win::DNSBrowserStartServiceSearch(browser, win::kDNSBrowserFlagAutoResolve, type_.c_str(), "local");
  }
  if (status != win::kDNSNoErr) {
    // No worker is left running for a browse that never started.
    win::DNSServicesFinalize();
    return status;
  }
  browser_ = browser;
  return win::kDNSNoErr;
}

void BrowseWrapper::Resume() {
  std::lock_guard guard(mutex_);
  if (browser_ || type_.empty()) return;
  if (finalising_) {
    resumeWanted_ = true;
    return;
  }
  // Done finalising: only the thread's last steps are left.
  if (finaliser_.joinable()) finaliser_.join();
  // A failed start leaves the list as it is; nothing reports it.
  BeginSearch();
}

void BrowseWrapper::Stop() {
  std::lock_guard guard(mutex_);
  resumeWanted_ = false;
  if (!browser_) return;
  browser_ = nullptr;
  stopped_.store(true, std::memory_order_release);
  // A finaliser that started this search again is done finalising.
  if (finaliser_.joinable()) finaliser_.join();
  finalising_ = true;
  // Finalising joins the worker, which may be inside a handler waiting for a unit.
  finaliser_ = std::thread([this] {
    win::DNSServicesFinalize();
    std::lock_guard finished(mutex_);
    finalising_ = false;
    if (resumeWanted_) {
      resumeWanted_ = false;
      BeginSearch();
    }
  });
}

void BrowseWrapper::WaitStopped() {
  std::thread finaliser;
  {
    std::lock_guard guard(mutex_);
    finaliser.swap(finaliser_);
  }
  if (finaliser.joinable() && finaliser.get_id() != std::this_thread::get_id()) finaliser.join();
}

void BrowseWrapper::OnEvent(void* context, win::DNSBrowserRef, win::DNSStatus, const win::DNSBrowserEvent* event) {
  auto* self = static_cast<BrowseWrapper*>(context);
  if (!self || !event || !event->name || self->stopped_.load(std::memory_order_acquire)) return;
  // The handlers are set before the search starts and never change while it runs.
  if (event->type == win::kDNSBrowserEventTypeRemoveService) {
    self->removed_(event->name);
  } else if (event->type == win::kDNSBrowserEventTypeResolved) {
    self->resolved_(event->name, event->serviceType ? event->serviceType : "", event->domain ? event->domain : "",
                    ntohl(event->ipv4));
  }
}
