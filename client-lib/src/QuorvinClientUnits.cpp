// The streaming client's unit-list handler: on every change of the server list it
// brings the patch cache up to date and tells every registered instance. It runs on
// the discovery worker thread.
#include <mutex>
#include <vector>

#include "DiscoveryResume.h"
#include "PatchCache.h"
#include "QuorvinClientObject.h"
#include "QuorvinInstance.h"
#include "QuorvinServerList.h"

namespace QuorvinClient {

namespace {

// The client the handler serves. Guarded so that a client being destroyed waits for
// a handler that is walking its registry.
struct HandlerTarget {
  std::mutex mutex;
  QuorvinClient* client = nullptr;
};

HandlerTarget& Target() {
  static HandlerTarget* target = new HandlerTarget;
  return *target;
}

}  // namespace

void QuorvinClient::RegisterUnitListHandler() {
  {
    HandlerTarget& target = Target();
    std::lock_guard guard(target.mutex);
    target.client = this;
  }
  // Creates the server list and starts browsing.
  QuorvinServerList::SetListChangedCallback(&QuorvinClient::OnUnitListChanged);
}

void QuorvinClient::ForgetUnitListHandler() {
  HandlerTarget& target = Target();
  std::lock_guard guard(target.mutex);
  if (target.client == this) target.client = nullptr;
}

void QuorvinClient::OnUnitListChanged() {
  std::vector<std::uint32_t> addresses;
  for (std::int16_t index = 0;
       index >= 0 && static_cast<std::uint32_t>(index) < QuorvinServerList::GetNumberOfServers(); ++index) {
    if (QuorvinServerList::Resolved(index)) addresses.push_back(QuorvinServerList::GetServerIP(index));
  }
  RefreshPatchCaches(addresses);

  HandlerTarget& target = Target();
  std::lock_guard guard(target.mutex);
  if (target.client) target.client->NotifyServerListChanged();
}

bool QuorvinClient::ServesInstances() {
  HandlerTarget& target = Target();
  std::lock_guard guard(target.mutex);
  return target.client && target.client->NumInstances() > 0;
}

void QuorvinClient::NotifyServerListChanged() {
  std::lock_guard guard(mutex_);
  if (Destroyed()) return;
  // serverListChanged only marks the change for the instance's next tick.
  for (QuorvinInstance* instance : instances_) instance->serverListChanged();
}

}  // namespace QuorvinClient

bool UnitListHandlerServesInstances() { return QuorvinClient::QuorvinClient::ServesInstances(); }
