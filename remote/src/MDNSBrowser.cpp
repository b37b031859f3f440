/*
 * Runs a DNS-SD search and passes its results to a UnitReports owner. Start initializes the
 * services, creates a browser and begins the search, in that order; Stop ends it all through the
 * finalize call. browser_ is set only after the search has started, so it doubles as the running
 * flag.
 */
#include "MDNSBrowser.h"

#include <arpa/inet.h>

#include "UnitAddressRules.h"
#include "UnitReports.h"

namespace pelremote {

wxString FormatUnitAddress(std::uint32_t networkOrderIPv4) {
  // Host order puts the first octet in the top byte: 0xC0A80114 splits into 192, 168, 1 and 20.
  const std::uint32_t host = ntohl(networkOrderIPv4);
  if (!IsUnitAddress(host)) return wxString();
  return wxString::Format("%u.%u.%u.%u", (host >> 24) & 0xFF, (host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF);
}

bool MDNSBrowser::Start() {
  if (browser_) return true;
  if (win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0) != win::kDNSNoErr) return false;
  win::DNSBrowserRef browser = nullptr;
  if (win::DNSBrowserCreate(0, &MDNSBrowser::BrowseCallback, owner_, &browser) != win::kDNSNoErr) {
    win::DNSServicesFinalize();
    return false;
  }
  if (win::DNSBrowserStartServiceSearch(browser, win::kDNSBrowserFlagAutoResolve, "_quorvin._tcp.", "local") !=
      win::kDNSNoErr) {
    // Undone here because browser_ is still null, which makes Stop return early.
    win::DNSServicesFinalize();
    return false;
  }
  browser_ = browser;
  return true;
}

void MDNSBrowser::Stop() {
  if (!browser_) return;
  win::DNSServicesFinalize();
  browser_ = nullptr;
}

void MDNSBrowser::BrowseCallback(void* context, win::DNSBrowserRef, win::DNSStatus, const win::DNSBrowserEvent* event) {
  auto* owner = static_cast<UnitReports*>(context);
  if (!owner || !event) return;
  const wxString name = wxString::FromUTF8(event->name ? event->name : "");
  if (event->type == win::kDNSBrowserEventTypeRemoveService)
    owner->OnUnitRemoved(name);
  else if (event->type == win::kDNSBrowserEventTypeResolved)
    owner->OnUnitResolved(name, event->ipv4);
}

}  // namespace pelremote
