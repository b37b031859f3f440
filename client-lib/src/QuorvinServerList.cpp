// The QuorvinServerList exports and the one process-wide list behind them.
#include "QuorvinServerList.h"

#include <mutex>
#include <new>

#include "BrowseWrapper.h"
#include "DiscoveryResume.h"
#include "DiscoveryShutdown.h"
#include "ServerList.h"
#include "testing/QuorvinClientHooks.h"

namespace {

constexpr const char* kServiceType = "_quorvin._tcp.";

struct ProcessServerList {
  ServerList list;
  BrowseWrapper browse;
};

// Never deleted: the discovery worker may still report while the process exits.
ProcessServerList* processList = nullptr;
std::once_flag processListOnce;
// Orders a stop, which looks at the instances first, against the resume of an instance
// that registers meanwhile on another thread; and keeps a process that is ending from
// browsing again.
std::mutex discoveryTurns;
bool discoveryEnded = false;

void StartBrowsing(ProcessServerList& process) {
  ServerList& list = process.list;
  // A failed start leaves the list empty; nothing reports it.
  process.browse.Start(
      kServiceType,
      [&list](const std::string& name, const std::string& type, const std::string& domain, std::uint32_t address) {
        list.OnResolved(name, type, domain, address);
      },
      [&list](const std::string& name) { list.OnRemoved(name); });
}

void CreateProcessList() {
  processList = new (std::nothrow) ProcessServerList;
  if (processList) StartBrowsing(*processList);
}

ProcessServerList* Fetch() {
  std::call_once(processListOnce, CreateProcessList);
  return processList;
}

}  // namespace

std::uint32_t QuorvinServerList::GetNumberOfServers() {
  ProcessServerList* process = Fetch();
  return process ? process->list.Count() : 0;
}

void QuorvinServerList::GetServerName(std::int16_t index, char* buffer, std::int16_t length) {
  if (ProcessServerList* process = Fetch()) process->list.CopyName(index, buffer, length);
}

void QuorvinServerList::GetDomainName(std::int16_t index, char* buffer, std::int16_t length) {
  if (ProcessServerList* process = Fetch()) process->list.CopyDomain(index, buffer, length);
}

std::uint32_t QuorvinServerList::GetServerIP(std::int16_t index) {
  ProcessServerList* process = Fetch();
  return process ? process->list.Address(index) : 0;
}

bool QuorvinServerList::Resolved(std::int16_t index) {
  ProcessServerList* process = Fetch();
  return process && process->list.Resolved(index);
}

void QuorvinServerList::SetListChangedCallback(ListChangedCallback callback) {
  if (ProcessServerList* process = Fetch()) process->list.SetListChangedCallback(callback);
}

void QuorvinServerList::StopRendezvous() {
  ProcessServerList* process = Fetch();
  if (!process) return;
  std::lock_guard turn(discoveryTurns);
  // The plug-in asks when its last instance leaves; another may have come since.
  if (UnitListHandlerServesInstances()) return;
  process->browse.Stop();
}

void ResumeDiscovery() {
  ProcessServerList* process = Fetch();
  if (!process) return;
  std::lock_guard turn(discoveryTurns);
  if (!discoveryEnded) process->browse.Resume();
}

void StopDiscoveryAndWait() {
  {
    std::lock_guard turn(discoveryTurns);
    discoveryEnded = true;
  }
  // Only a list that exists has a worker to wait for.
  if (!processList) return;
  processList->browse.Stop();
  processList->browse.WaitStopped();
}

namespace QuorvinClientTesting {

void FreshServerList() {
  ProcessServerList* process = Fetch();
  if (!process) return;
  process->browse.Stop();
  process->browse.WaitStopped();
  process->list.Clear();
  {
    // A client an earlier case shut down ended the discovery only for that case.
    std::lock_guard turn(discoveryTurns);
    discoveryEnded = false;
  }
  StartBrowsing(*process);
}

void WaitUntilDiscoveryStopped() {
  if (ProcessServerList* process = Fetch()) process->browse.WaitStopped();
}

}  // namespace QuorvinClientTesting
