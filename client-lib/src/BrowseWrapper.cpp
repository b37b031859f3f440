#include "BrowseWrapper.h"

#include <arpa/inet.h>

#include "win/clock.h"

win::DNSStatus BrowseWrapper::Start(const char* type, ResolvedHandler resolved, RemovedHandler removed) {
  std::lock_guard guard(mutex_);
  if (browser_) return win::kDNSBadStateErr;
  resolved_ = std::move(resolved);
  removed_ = std::move(removed);
  type_ = type;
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

void BrowseWrapper::Stop() {
  {
    std::lock_guard guard(mutex_);
    if (!browser_) return;
    browser_ = nullptr;
  }
  win::DNSServicesFinalize();
  win::Sleep(100);
}

void BrowseWrapper::OnEvent(void* context, win::DNSBrowserRef, win::DNSStatus, const win::DNSBrowserEvent* event) {
  auto* self = static_cast<BrowseWrapper*>(context);
  if (!self || !event || !event->name) return;
  // The handlers are set before the search starts and never change while it runs.
  if (event->type == win::kDNSBrowserEventTypeRemoveService) {
    self->removed_(event->name);
  } else if (event->type == win::kDNSBrowserEventTypeResolved) {
    self->resolved_(event->name, event->serviceType ? event->serviceType : "", event->domain ? event->domain : "",
                    ntohl(event->ipv4));
  }
}
