// The scripted driver: a process-wide pretend network that tests announce services
// on. Each browse driver has a real worker thread that hands the events to its
// searches, so callbacks run on another thread just as with the daemon.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "dnssd_backend.h"
#include "hook_resets.h"
#include "win/testing/dnssd.h"

namespace win::dnssd_internal {

namespace {

struct Service {
  std::string name;
  std::string type;
  std::string domain;
  std::uint32_t hostOrderIPv4 = 0;
};

// Carries its own copy of the service, so it can be delivered without the network's lock even if
// the service has since been withdrawn.
struct Event {
  SearchSink* sink = nullptr;
  bool resolved = false;
  Service service;
};

class ScriptedBrowseDriver;

struct ActiveSearch {
  std::string type;
  std::string domain;
  SearchSink* sink = nullptr;
};

// Never destroyed: worker threads may outlive static destruction at exit.
struct Network {
  // One lock guards the network and also each driver's queue, searches and stop flag.
  std::mutex mutex;
  // Shared by workers waiting for events and by WaitUntilDelivered, so signals go to all waiters
  // and each checks its own condition.
  std::condition_variable changed;
  std::vector<Service> services;
  // Not owned. Start adds a driver and Stop removes it under the lock, so an announcement does not
  // reach a stopped one.
  std::vector<ScriptedBrowseDriver*> drivers;
  // Events queued in any driver plus the one being delivered, for WaitUntilDelivered.
  std::size_t undelivered = 0;
};

Network& TheNetwork() {
  static Network* network = new Network;
  return *network;
}

// The comparison is exact, so "_quorvin._tcp." would not match "_quorvin._tcp"; the script calls
// strip the trailing dot before they announce or withdraw.
bool Matches(const ActiveSearch& search, const Service& service) {
  return search.type == service.type && search.domain == service.domain;
}

class ScriptedBrowseDriver final : public BrowseDriver {
 public:
  ~ScriptedBrowseDriver() override { Stop(); }

  DNSStatus Start() override {
    Network& network = TheNetwork();
    {
      std::lock_guard guard(network.mutex);
      // Registered before the worker exists. Events announced in between wait in the queue, and
      // the worker checks the queue before it sleeps.
      network.drivers.push_back(this);
    }
    worker_ = std::thread([this] { Run(); });
    return kDNSNoErr;
  }

  DNSStatus Search(const std::string& type, const std::string& domain, SearchSink* sink) override {
    Network& network = TheNetwork();
    std::lock_guard guard(network.mutex);
    // Storing the search and replaying the known services happen under one lock, so a concurrent
    // announcement is neither missed nor delivered twice.
    searches_.push_back({type, domain, sink});
    for (const Service& service : network.services) {
      if (Matches(searches_.back(), service)) EnqueueLocked(network, {sink, true, service});
    }
    return kDNSNoErr;
  }

  void Stop() override {
    // Covers a driver that was never started and the destructor's call after an explicit Stop.
    if (!worker_.joinable()) return;
    Network& network = TheNetwork();
    {
      std::lock_guard guard(network.mutex);
      stopping_ = true;
      // Dropped events must leave the shared count, or WaitUntilDelivered would wait for them
      // until its timeout. An event being delivered is no longer in the queue and is counted down
      // by the worker: with three queued and one in delivery, 4 becomes 1 here and 0 later.
      network.undelivered -= queue_.size();
      queue_.clear();
      std::erase(network.drivers, this);
      network.changed.notify_all();
    }
    // Joined outside the lock, because the worker has to take it again after a callback before it
    // can see the stop flag.
    worker_.join();
  }

  // Called with the network's mutex held.
  void Report(Network& network, const Service& service, bool resolved) {
    for (const auto& search : searches_) {
      if (Matches(search, service)) EnqueueLocked(network, {search.sink, resolved, service});
    }
  }

 private:
  // The caller holds the network's mutex; the queue and the count change together.
  void EnqueueLocked(Network& network, Event event) {
    queue_.push_back(std::move(event));
    ++network.undelivered;
    network.changed.notify_all();
  }

  void Run() {
    MarkWorkerThread();
    Network& network = TheNetwork();
    std::unique_lock lock(network.mutex);
    for (;;) {
      network.changed.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping comes before any remaining events, so no sink is called once the flag has been
      // seen.
      if (stopping_) return;
      Event event = std::move(queue_.front());
      queue_.pop_front();
      // Released during delivery so that a callback can announce, withdraw or search without
      // deadlocking on this mutex.
      lock.unlock();
      if (event.resolved) {
        // Services are kept in host byte order, while sinks expect network order.
        event.sink->Resolved(event.service.name, event.service.type, event.service.domain,
                             htonl(event.service.hostOrderIPv4));
      } else {
        event.sink->Removed(event.service.name, event.service.type, event.service.domain);
      }
      lock.lock();
      // Counted down after the callback has returned, so a count of zero means that callbacks have
      // finished, not merely started.
      --network.undelivered;
      network.changed.notify_all();
    }
  }

  std::thread worker_;
  bool stopping_ = false;
  std::deque<Event> queue_;
  std::vector<ActiveSearch> searches_;
};

// Name, type and domain identify a service. Announcing it again replaces its address and reports
// it as resolved once more, even when the address is the same.
void Announce(const Service& announced) {
  Network& network = TheNetwork();
  std::lock_guard guard(network.mutex);
  const auto found = std::find_if(network.services.begin(), network.services.end(), [&](const Service& s) {
    return s.name == announced.name && s.type == announced.type && s.domain == announced.domain;
  });
  if (found != network.services.end()) {
    found->hostOrderIPv4 = announced.hostOrderIPv4;
  } else {
    network.services.push_back(announced);
  }
  for (ScriptedBrowseDriver* driver : network.drivers) driver->Report(network, announced, true);
}

// The address plays no part in the match. Matching searches are told of the removal whether or not
// the service was listed.
void Withdraw(const Service& withdrawn) {
  Network& network = TheNetwork();
  std::lock_guard guard(network.mutex);
  std::erase_if(network.services, [&](const Service& s) {
    return s.name == withdrawn.name && s.type == withdrawn.type && s.domain == withdrawn.domain;
  });
  for (ScriptedBrowseDriver* driver : network.drivers) driver->Report(network, withdrawn, false);
}

// Ties the announcement to the object's lifetime, as the daemon-backed publication does.
class ScriptedPublication final : public Publication {
 public:
  explicit ScriptedPublication(Service service) : service_(std::move(service)) { Announce(service_); }
  ~ScriptedPublication() override { Withdraw(service_); }

 private:
  Service service_;
};

}  // namespace

std::unique_ptr<BrowseDriver> MakeScriptedBrowseDriver() { return std::make_unique<ScriptedBrowseDriver>(); }

// The port is dropped, since the pretend network does not model ports; publishing here reports
// success without a name conflict check.
DNSStatus PublishScripted(const ServiceToPublish& service, std::unique_ptr<Publication>* out) {
  *out =
      std::make_unique<ScriptedPublication>(Service{service.name, service.type, service.domain, service.hostOrderIPv4});
  return kDNSNoErr;
}

}  // namespace win::dnssd_internal

namespace win::dnssd::script {

void Announce(const char* name, std::uint32_t hostOrderIPv4, const char* type, const char* domain) {
  if (!name || !type || !domain) return;
  dnssd_internal::Announce(
      {name, dnssd_internal::WithoutTrailingDot(type), dnssd_internal::WithoutTrailingDot(domain), hostOrderIPv4});
}

void Withdraw(const char* name, const char* type, const char* domain) {
  if (!name || !type || !domain) return;
  dnssd_internal::Withdraw(
      {name, dnssd_internal::WithoutTrailingDot(type), dnssd_internal::WithoutTrailingDot(domain), 0});
}

// Returns true at once when nothing is pending and false when the time runs out first. Calling it
// from a sink callback would wait on that very event, which is still counted.
bool WaitUntilDelivered(std::uint32_t timeoutMs) {
  auto& network = dnssd_internal::TheNetwork();
  std::unique_lock lock(network.mutex);
  return network.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return network.undelivered == 0; });
}

}  // namespace win::dnssd::script

namespace win::detail {

// Forgets the services without reporting removals; running drivers keep their searches and queued
// events.
void ResetScriptedNetwork() {
  auto& network = dnssd_internal::TheNetwork();
  std::lock_guard guard(network.mutex);
  network.services.clear();
}

}  // namespace win::detail
