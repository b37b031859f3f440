// Browsing over Avahi: the threaded poll is the worker thread; every instance the
// browser reports gets a resolver for its IPv4 address, and the per-name tally
// decides what reaches the search's sink.
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "dnssd_backend.h"
#include "dnssd_instance_tally.h"

namespace win::dnssd_internal {

namespace {

// One browse: the browser, a resolver per reported instance, the tally of names.
struct AvahiSearch {
  using InstanceKey = std::tuple<AvahiIfIndex, AvahiProtocol, std::string, std::string, std::string>;

  // Passed to Avahi as the resolver's userdata. It lives on the heap so that its address is fixed
  // before the map takes ownership, and it must outlive its resolver.
  struct Instance {
    AvahiSearch* search = nullptr;
    AvahiServiceResolver* resolver = nullptr;
  };

  SearchSink* sink = nullptr;
  AvahiServiceBrowser* browser = nullptr;
  // The key includes interface and protocol, so a service seen over two interfaces has two
  // entries, though both count towards one name in the tally.
  std::map<InstanceKey, std::unique_ptr<Instance>> instances;
  InstanceTally tally;
};

void Complain(const char* what, AvahiClient* client) {
  std::fprintf(stderr, "DNS-SD: %s: %s\n", what, avahi_strerror(avahi_client_errno(client)));
}

// Runs on the poll thread. A resolver that has found its service stays alive and can report again,
// for instance with a changed address.
void OnResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char* name,
                const char* type, const char* domain, const char*, const AvahiAddress* address, uint16_t,
                AvahiStringList*, AvahiLookupResultFlags, void* userdata) {
  MarkWorkerThread();
  auto* instance = static_cast<AvahiSearch::Instance*>(userdata);
  if (event != AVAHI_RESOLVER_FOUND) {
    // The instance stays counted; its browser still reports when it goes.
    avahi_service_resolver_free(resolver);
    // Cleared because OnBrowse frees a non-null resolver when the instance goes, which would free
    // this one twice.
    instance->resolver = nullptr;
    return;
  }
  if (!address || address->proto != AVAHI_PROTO_INET || !name) return;
  // Avahi stores the address in network byte order, which is also what the sink takes, so it is
  // not converted.
  const std::uint32_t networkOrder = address->data.ipv4.address;
  AvahiSearch& search = *instance->search;
  // A second interface resolving the name to the same address is silent; a different address is
  // reported again.
  if (search.tally.Resolved(name, networkOrder)) {
    search.sink->Resolved(name, type ? type : "", domain ? domain : "", networkOrder);
  }
}

void OnBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
              const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata) {
  MarkWorkerThread();
  auto& search = *static_cast<AvahiSearch*>(userdata);
  AvahiClient* client = avahi_service_browser_get_client(browser);
  if (event == AVAHI_BROWSER_FAILURE) {
    Complain("browsing failed", client);
    return;
  }
  // Avahi's other browser events, such as the end of the first batch, carry no service to add or
  // remove.
  if ((event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE) || !name || !type || !domain) return;
  AvahiSearch::InstanceKey key{interface, protocol, name, type, domain};
  if (event == AVAHI_BROWSER_NEW) {
    // A repeated report must not start a second resolver or raise the tally, because one removal
    // would then not balance it.
    if (search.instances.count(key)) return;
    auto instance = std::make_unique<AvahiSearch::Instance>();
    instance->search = &search;
    instance->resolver = avahi_service_resolver_new(client, interface, protocol, name, type, domain, AVAHI_PROTO_INET,
                                                    static_cast<AvahiLookupFlags>(0), OnResolved, instance.get());
    // Without a resolver the instance is still stored and counted, so that its later removal finds
    // an entry and the tally stays balanced.
    if (!instance->resolver) Complain("cannot resolve a service", client);
    search.instances.emplace(std::move(key), std::move(instance));
    search.tally.Added(name);
    return;
  }
  const auto found = search.instances.find(key);
  if (found == search.instances.end()) return;
  // The resolver holds a pointer to the instance, so it is freed before the erase destroys that
  // instance.
  if (found->second->resolver) avahi_service_resolver_free(found->second->resolver);
  search.instances.erase(found);
  // With a name on two interfaces the first removal brings the count from 2 to 1 and stays silent;
  // the second reaches 0 and is reported.
  if (search.tally.Removed(name)) search.sink->Removed(name, type, domain);
}

void OnClientState(AvahiClient* client, AvahiClientState state, void*) {
  if (state == AVAHI_CLIENT_FAILURE) Complain("lost the Avahi daemon", client);
}

class AvahiBrowseDriver final : public BrowseDriver {
 public:
  ~AvahiBrowseDriver() override { Stop(); }

  // Builds the poll, then the client, then starts the thread. No lock is needed for the client
  // because the thread is not running yet. A failing step frees what was built and resets the
  // pointers, which leaves the driver in its unstarted state.
  DNSStatus Start() override {
    poll_ = avahi_threaded_poll_new();
    if (!poll_) return kDNSNoMemoryErr;
    int error = 0;
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), static_cast<AvahiClientFlags>(0), OnClientState, nullptr,
                               &error);
    if (!client_) {
      std::fprintf(stderr, "DNS-SD: cannot reach the Avahi daemon: %s\n", avahi_strerror(error));
      avahi_threaded_poll_free(poll_);
      poll_ = nullptr;
      return kDNSServiceNotRunningErr;
    }
    if (avahi_threaded_poll_start(poll_) < 0) {
      avahi_client_free(client_);
      avahi_threaded_poll_free(poll_);
      client_ = nullptr;
      poll_ = nullptr;
      return kDNSUnknownErr;
    }
    return kDNSNoErr;
  }

  DNSStatus Search(const std::string& type, const std::string& domain, SearchSink* sink) override {
    // A null poll means that Start has not succeeded or that Stop has already run.
    if (!poll_) return kDNSNotInitializedErr;
    auto search = std::make_unique<AvahiSearch>();
    search->sink = sink;
    // The worker uses the same client, so calls into it need this lock. It also holds callbacks
    // back until the search has been stored.
    avahi_threaded_poll_lock(poll_);
    search->browser =
        avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(), domain.c_str(),
                                  static_cast<AvahiLookupFlags>(0), OnBrowse, search.get());
    if (!search->browser) Complain("cannot browse", client_);
    const bool started = search->browser != nullptr;
    // If the browser could not be created, the search is destroyed on return; nothing in Avahi
    // refers to it then.
    if (started) searches_.push_back(std::move(search));
    avahi_threaded_poll_unlock(poll_);
    return started ? kDNSNoErr : kDNSUnknownErr;
  }

  // The order matters: first the thread ends, then the client frees the Avahi objects, then the
  // poll goes. A second call, as from the destructor, does nothing.
  void Stop() override {
    if (!poll_) return;
    // Joins the worker once a callback that is running has returned.
    avahi_threaded_poll_stop(poll_);
    // Frees every browser and resolver the client made.
    avahi_client_free(client_);
    avahi_threaded_poll_free(poll_);
    client_ = nullptr;
    poll_ = nullptr;
    // Last, because browsers and resolvers held pointers into these searches until the client was
    // freed.
    searches_.clear();
  }

 private:
  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  // Held by pointer so that growing the vector does not move a search whose address Avahi has.
  std::vector<std::unique_ptr<AvahiSearch>> searches_;
};

}  // namespace

std::unique_ptr<BrowseDriver> MakeAvahiBrowseDriver() { return std::make_unique<AvahiBrowseDriver>(); }

}  // namespace win::dnssd_internal
