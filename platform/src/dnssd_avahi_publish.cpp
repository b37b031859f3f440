// Advertising over Avahi: each registration has its own connection and entry group
// with an address record for a host name of its own, so that the service resolves to
// the given address rather than to the machine's.
#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "dnssd_backend.h"

namespace win::dnssd_internal {

namespace {

// Unique per registration, also across processes sharing one daemon.
std::string OwnHostName(const std::string& domain) {
  // The process id separates processes and the counter separates registrations within one: the
  // first in process 1234 for "local" is "pelorin-1234-1.local".
  static std::atomic<unsigned> counter{0};
  return "pelorin-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "." + domain;
}

// The longest that Publish waits for an outcome after its thread has started.
constexpr auto kCommitDeadline = std::chrono::seconds(5);

// The poll thread drives the client and reports back through Settle, while the publishing thread
// waits in Publish. The object is the callbacks' userdata, so it must stay at one address until
// the destructor has stopped the thread.
class AvahiPublication final : public Publication {
 public:
  // The host name is built from the member, not the moved-from parameter; this relies on service_
  // being declared before host_.
  explicit AvahiPublication(ServiceToPublish service)
      : service_(std::move(service)), host_(OwnHostName(service_.domain)) {}

  ~AvahiPublication() override {
    // Null when Publish was not called or could not create the poll, so there is nothing to undo.
    if (!poll_) return;
    // The thread is stopped first so that no callback runs while the client is being freed.
    avahi_threaded_poll_stop(poll_);
    // Freeing the client withdraws the entry group; the daemon says goodbye.
    if (client_) avahi_client_free(client_);
    avahi_threaded_poll_free(poll_);
  }

  DNSStatus Publish() {
    poll_ = avahi_threaded_poll_new();
    if (!poll_) return kDNSNoMemoryErr;
    int error = 0;
    avahi_threaded_poll_lock(poll_);
    client_ =
        avahi_client_new(avahi_threaded_poll_get(poll_), static_cast<AvahiClientFlags>(0), OnClientState, this, &error);
    avahi_threaded_poll_unlock(poll_);
    // Failure paths leave cleanup to the destructor, which copes with a missing client.
    if (!client_) {
      std::fprintf(stderr, "DNS-SD: cannot reach the Avahi daemon: %s\n", avahi_strerror(error));
      return kDNSServiceNotRunningErr;
    }
    if (avahi_threaded_poll_start(poll_) < 0) return kDNSUnknownErr;
    // The entries go in once the daemon is running; wait for that, bounded.
    avahi_threaded_poll_lock(poll_);
    // The client may already be running, so the state is checked here as well as in OnClientState.
    // Whichever comes first adds the entries, and AddEntries ignores the other.
    if (avahi_client_get_state(client_) == AVAHI_CLIENT_S_RUNNING) AddEntries();
    avahi_threaded_poll_unlock(poll_);
    // Taken after the poll lock is released. Callbacks need the poll lock to run and this mutex to
    // settle, so waiting with the poll lock held would keep the outcome from arriving.
    std::unique_lock lock(mutex_);
    // The predicate also covers an outcome that was settled before the wait began.
    if (!settled_.wait_for(lock, kCommitDeadline, [this] { return outcome_ != kPending; })) {
      std::fputs("DNS-SD: the Avahi daemon did not take the service in time\n", stderr);
      return kDNSUnknownErr;
    }
    return outcome_;
  }

 private:
  // Marks an outcome not yet known, so it must differ from every status given to Settle.
  static constexpr DNSStatus kPending = 1;

  static void OnClientState(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto* self = static_cast<AvahiPublication*>(userdata);
    // Avahi can call this from within avahi_client_new, before Publish has stored the result, and
    // AddEntries needs the client.
    if (!self->client_) self->client_ = client;
    if (state == AVAHI_CLIENT_S_RUNNING) {
      self->AddEntries();
    } else if (state == AVAHI_CLIENT_FAILURE) {
      std::fprintf(stderr, "DNS-SD: lost the Avahi daemon: %s\n", avahi_strerror(avahi_client_errno(client)));
      self->Settle(kDNSServiceNotRunningErr);
    }
  }

  // Collisions and failures can also arrive after Publish has returned. They are still printed,
  // but Settle keeps the earlier outcome.
  static void OnGroupState(AvahiEntryGroup*, AvahiEntryGroupState state, void* userdata) {
    auto* self = static_cast<AvahiPublication*>(userdata);
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
      std::fprintf(stderr, "DNS-SD: the name \"%s\" is taken on the network\n", self->service_.name.c_str());
      self->Settle(kDNSNameConflictErr);
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
      std::fputs("DNS-SD: advertising failed\n", stderr);
      self->Settle(kDNSUnknownErr);
    }
  }

  // On the poll thread, or under its lock.
  void AddEntries() {
    // An existing group means the entries were already handled, for example when the client
    // reports the running state again.
    if (group_) return;
    group_ = avahi_entry_group_new(client_, OnGroupState, this);
    if (!group_) {
      Settle(kDNSUnknownErr);
      return;
    }
    AvahiAddress address{};
    address.proto = AVAHI_PROTO_INET;
    address.data.ipv4.address = htonl(service_.hostOrderIPv4);
    // A null domain lets Avahi use its default one.
    const char* domain = service_.domain.empty() ? nullptr : service_.domain.c_str();
    // No reverse record is made, since the address may already have one that points to the
    // machine's own name.
    int result = avahi_entry_group_add_address(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AVAHI_PUBLISH_NO_REVERSE,
                                               host_.c_str(), &address);
    if (result >= 0) {
      // The service names the host whose address was just added, so both records belong to the
      // same group. Each step runs only if the one before succeeded, which keeps the first error
      // in result.
      result = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                             static_cast<AvahiPublishFlags>(0), service_.name.c_str(),
                                             service_.type.c_str(), domain, host_.c_str(), service_.port, nullptr);
    }
    // Nothing is advertised until the group is committed.
    if (result >= 0) result = avahi_entry_group_commit(group_);
    if (result < 0) {
      std::fprintf(stderr, "DNS-SD: cannot advertise \"%s\": %s\n", service_.name.c_str(), avahi_strerror(result));
      Settle(result == AVAHI_ERR_COLLISION ? kDNSNameConflictErr : kDNSUnknownErr);
      return;
    }
    // Success is settled once the commit is accepted, without waiting for the group to report that
    // it is established.
    Settle(kDNSNoErr);
  }

  // The first outcome wins and later ones are dropped, so the waiting thread sees a value that no
  // longer changes.
  void Settle(DNSStatus outcome) {
    std::lock_guard guard(mutex_);
    if (outcome_ != kPending) return;
    outcome_ = outcome;
    settled_.notify_all();
  }

  ServiceToPublish service_;
  std::string host_;
  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
  std::mutex mutex_;
  std::condition_variable settled_;
  DNSStatus outcome_ = kPending;
};

}  // namespace

DNSStatus PublishWithAvahi(const ServiceToPublish& service, std::unique_ptr<Publication>* out) {
  auto publication = std::make_unique<AvahiPublication>(service);
  const DNSStatus status = publication->Publish();
  // Returning here destroys the publication, which stops its thread and withdraws anything added;
  // the caller's pointer is left untouched.
  if (status != kDNSNoErr) return status;
  *out = std::move(publication);
  return kDNSNoErr;
}

}  // namespace win::dnssd_internal
