// The DNS Services calls: one layer state per process, browsers that turn a driver's
// reports into events for their callback.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "dnssd_backend.h"
#include "hook_resets.h"
#include "win/dnssd.h"
#include "win/testing/dnssd.h"

namespace win {

// Receives a driver's reports and passes each one straight to the user's callback, on whichever
// thread the driver reports from. The event only borrows the strings through c_str(), so a
// callback that wants to keep a name must copy it before returning.
struct DNSBrowser final : dnssd_internal::SearchSink {
  DNSBrowserCallBack callback = nullptr;
  void* context = nullptr;
  // Set once the driver accepts a search and not cleared afterwards, so a browser carries at most
  // one search in its lifetime.
  bool searching = false;

  void Resolved(const std::string& name, const std::string& type, const std::string& domain,
                std::uint32_t networkOrderIPv4) override {
    const DNSBrowserEvent event{kDNSBrowserEventTypeResolved, name.c_str(), type.c_str(), domain.c_str(),
                                networkOrderIPv4};
    callback(context, this, kDNSNoErr, &event);
  }
  void Removed(const std::string& name, const std::string& type, const std::string& domain) override {
    const DNSBrowserEvent event{kDNSBrowserEventTypeRemoveService, name.c_str(), type.c_str(), domain.c_str(), 0};
    callback(context, this, kDNSNoErr, &event);
  }
};

// Owns the publication behind the caller's handle; deleting the registration destroys the
// publication with it.
struct DNSRegistration {
  std::unique_ptr<dnssd_internal::Publication> publication;
};

namespace {

// Avahi, unless a test program chose otherwise: nothing in the environment picks the
// scripted stand-in, so a person's programs always discover for real.
std::atomic<dnssd::Driver>& StartUpDriver() {
  static std::atomic<dnssd::Driver> driver{dnssd::Driver::kAvahi};
  return driver;
}

// Copies the start-up choice on first use only. Later changes to that choice arrive through
// UseDriverFromStart or ResetDnssdDriver, which store here explicitly.
std::atomic<dnssd::Driver>& SelectedDriver() {
  static std::atomic<dnssd::Driver> driver{StartUpDriver().load()};
  return driver;
}

// Never destroyed: a worker thread may still run while the process exits.
struct LayerState {
  // Guards the driver pointer, the browser list and each browser's searching flag.
  std::mutex mutex;
  // Null means the layer is not initialized.
  std::unique_ptr<dnssd_internal::BrowseDriver> driver;
  // Held by pointer so that the handles given to callers stay valid when the vector grows.
  std::vector<std::unique_ptr<DNSBrowser>> browsers;
};

LayerState& DnssdLayer() {
  static LayerState* state = new LayerState;
  return *state;
}

// Compares addresses without dereferencing the handle, so a null or stale one is simply not found.
// The caller must hold the state mutex.
bool Owned(const LayerState& state, DNSBrowserRef browser) {
  return std::any_of(state.browsers.begin(), state.browsers.end(),
                     [browser](const auto& owned) { return owned.get() == browser; });
}

// Each thread has its own flag, false until that thread calls MarkWorkerThread.
thread_local bool workerThread = false;

}  // namespace

namespace dnssd_internal {

void MarkWorkerThread() { workerThread = true; }
bool OnWorkerThread() { return workerThread; }

// Drops one dot at most: "_http._tcp." becomes "_http._tcp", while "local.." becomes "local.". The
// text must not be null.
std::string WithoutTrailingDot(const char* text) {
  std::string result(text);
  if (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

}  // namespace dnssd_internal

namespace dnssd {

// A browse driver that is already running stays in place; the new choice counts from the next
// initialization that builds one, and from the next registration.
void UseDriver(Driver driver) { SelectedDriver().store(driver); }
Driver CurrentDriver() { return SelectedDriver().load(); }

void UseDriverFromStart(Driver driver) {
  StartUpDriver().store(driver);
  SelectedDriver().store(driver);
}

}  // namespace dnssd

namespace detail {

void ResetDnssdDriver() { SelectedDriver().store(StartUpDriver().load()); }

}  // namespace detail

DNSStatus DNSServicesInitialize(DNSFlags, std::size_t) {
  LayerState& state = DnssdLayer();
  std::lock_guard guard(state.mutex);
  // Repeated calls succeed but are not counted, so a single DNSServicesFinalize shuts the layer
  // down however often it was initialized.
  if (state.driver) return kDNSNoErr;
  std::unique_ptr<dnssd_internal::BrowseDriver> driver = dnssd::CurrentDriver() == dnssd::Driver::kScripted
                                                             ? dnssd_internal::MakeScriptedBrowseDriver()
                                                             : dnssd_internal::MakeAvahiBrowseDriver();
  // The driver is stored only after it has started; a failed start destroys it and leaves the
  // layer uninitialized, so the call can be repeated.
  const DNSStatus status = driver->Start();
  if (status != kDNSNoErr) return status;
  state.driver = std::move(driver);
  return kDNSNoErr;
}

void DNSServicesFinalize() {
  // Stop waits for the worker to finish, and a worker cannot wait for itself.
  if (dnssd_internal::OnWorkerThread()) {
    std::fputs("DNSServicesFinalize: called from the discovery worker thread; ignored\n", stderr);
    return;
  }
  LayerState& state = DnssdLayer();
  std::unique_ptr<dnssd_internal::BrowseDriver> driver;
  // Taken out of the shared state but kept alive until this function returns, so a callback still
  // running during Stop has a valid browser.
  std::vector<std::unique_ptr<DNSBrowser>> browsers;
  {
    std::lock_guard guard(state.mutex);
    driver = std::move(state.driver);
    browsers = std::move(state.browsers);
    state.browsers.clear();
  }
  // Joined outside the state lock: a callback still running may call into the layer.
  if (driver) driver->Stop();
}

DNSStatus DNSBrowserCreate(DNSBrowserFlags, DNSBrowserCallBack callback, void* context, DNSBrowserRef* outBrowser) {
  if (!callback || !outBrowser) return kDNSBadParamErr;
  LayerState& state = DnssdLayer();
  std::lock_guard guard(state.mutex);
  // The layer owns the new browser, and its handle stays valid until DNSServicesFinalize.
  if (!state.driver) return kDNSNotInitializedErr;
  auto browser = std::make_unique<DNSBrowser>();
  browser->callback = callback;
  browser->context = context;
  *outBrowser = browser.get();
  state.browsers.push_back(std::move(browser));
  return kDNSNoErr;
}

DNSStatus DNSBrowserStartServiceSearch(DNSBrowserRef browser, DNSBrowserFlags flags, const char* type,
                                       const char* domain) {
  // An empty domain is accepted and passed on; an empty type is refused.
  if (!type || !domain || !*type) return kDNSBadParamErr;
  if (!(flags & kDNSBrowserFlagAutoResolve)) return kDNSUnsupportedErr;
  LayerState& state = DnssdLayer();
  std::lock_guard guard(state.mutex);
  if (!state.driver) return kDNSNotInitializedErr;
  // Ownership must be checked before the next line reads through the handle.
  if (!Owned(state, browser)) return kDNSBadReferenceErr;
  if (browser->searching) return kDNSBadStateErr;
  const DNSStatus status = state.driver->Search(dnssd_internal::WithoutTrailingDot(type),
                                                dnssd_internal::WithoutTrailingDot(domain), browser);
  // A refused search leaves the flag clear, so the same browser can try again.
  if (status == kDNSNoErr) browser->searching = true;
  return status;
}

// Works without DNSServicesInitialize: it consults the selected driver directly and never touches
// the layer state. Bad arguments leave the output untouched, while a failed publish leaves it
// null. The address is in host order here, unlike the network order that browser events carry.
DNSStatus DNSRegistrationCreate(const char* name, const char* type, const char* domain, std::uint16_t port,
                                std::uint32_t hostOrderIPv4, DNSRegistrationRef* outRegistration) {
  if (!name || !*name || !type || !*type || !domain || !outRegistration) return kDNSBadParamErr;
  *outRegistration = nullptr;
  const dnssd_internal::ServiceToPublish service{name, dnssd_internal::WithoutTrailingDot(type),
                                                 dnssd_internal::WithoutTrailingDot(domain), port, hostOrderIPv4};
  std::unique_ptr<dnssd_internal::Publication> publication;
  const DNSStatus status = dnssd::CurrentDriver() == dnssd::Driver::kScripted
                               ? dnssd_internal::PublishScripted(service, &publication)
                               : dnssd_internal::PublishWithAvahi(service, &publication);
  if (status != kDNSNoErr) return status;
  *outRegistration = new DNSRegistration{std::move(publication)};
  return kDNSNoErr;
}

void DNSRegistrationRelease(DNSRegistrationRef registration) { delete registration; }

}  // namespace win
