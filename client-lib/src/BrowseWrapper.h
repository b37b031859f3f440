#pragma once
// Starts and stops the discovery layer for one service type and turns its events into
// two handlers, which run on the layer's worker thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "win/dnssd.h"

class BrowseWrapper {
 public:
  using ResolvedHandler = std::function<void(const std::string& name, const std::string& type,
                                             const std::string& domain, std::uint32_t hostOrderAddress)>;
  using RemovedHandler = std::function<void(const std::string& name)>;

  // Refused (kDNSBadStateErr) while browsing. Otherwise the first failing status of
  // initialising, creating the browser and starting the search; on failure the layer
  // is finalised again.
  win::DNSStatus Start(const char* type, ResolvedHandler resolved, RemovedHandler removed);
  // Finalises the layer, which waits for a handler that is running, then pauses
  // 100 ms. Never call it from a handler or while holding a lock a handler takes.
  void Stop();

 private:
  static void OnEvent(void* context, win::DNSBrowserRef browser, win::DNSStatus status,
                      const win::DNSBrowserEvent* event);

  std::mutex mutex_;
  ResolvedHandler resolved_;
  RemovedHandler removed_;
  std::string type_;
  win::DNSBrowserRef browser_ = nullptr;
};
