#pragma once
// Starts and stops the discovery layer for one service type and turns its events into
// two handlers, which run on the layer's worker thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "win/dnssd.h"

class BrowseWrapper {
 public:
  using ResolvedHandler = std::function<void(const std::string& name, const std::string& type,
                                             const std::string& domain, std::uint32_t hostOrderAddress)>;
  using RemovedHandler = std::function<void(const std::string& name)>;

  BrowseWrapper() = default;
  ~BrowseWrapper() { WaitStopped(); }
  BrowseWrapper(const BrowseWrapper&) = delete;
  BrowseWrapper& operator=(const BrowseWrapper&) = delete;

  // Refused (kDNSBadStateErr) while browsing. Otherwise the first failing status of
  // initialising, creating the browser and starting the search; on failure the layer
  // is finalised again. Waits for a stop still finalising the layer.
  win::DNSStatus Start(const char* type, ResolvedHandler resolved, RemovedHandler removed);
  // Browses again, with the type and handlers of the last Start, after a Stop; nothing
  // while browsing or before any Start. Never waits: while a stop still finalises the
  // layer (its worker may be talking to a slow unit), the finalising thread starts the
  // search once it is done. A Stop before that cancels it.
  void Resume();
  // Stops browsing without waiting: it is called on a host's thread, and a handler may
  // be talking to a slow unit. No handler starts once it returns; one already running
  // ends on the worker, and a thread of the wrapper's finalises the layer after it.
  // Also safe from a handler.
  void Stop();
  // Waits until that finalising thread has ended (so the worker has too). Only where
  // waiting is allowed: at exit, or in a test.
  void WaitStopped();

 private:
  static void OnEvent(void* context, win::DNSBrowserRef browser, win::DNSStatus status,
                      const win::DNSBrowserEvent* event);
  // With the mutex held: initialises the layer and starts the search for type_.
  win::DNSStatus BeginSearch();

  std::mutex mutex_;
  ResolvedHandler resolved_;
  RemovedHandler removed_;
  std::string type_;
  win::DNSBrowserRef browser_ = nullptr;
  std::atomic<bool> stopped_{false};
  std::thread finaliser_;
  // Whether finaliser_ is still finalising the layer, and whether it is to start the
  // search again once done.
  bool finalising_ = false;
  bool resumeWanted_ = false;
};
