#pragma once
// Browses DNS-SD for the units' service ("_quorvin._tcp." in "local") and reports
// every resolved and removed unit to its owner, on the discovery worker thread.
#include "win/dnssd.h"

namespace pelremote {

class UnitReports;

class MDNSBrowserInterface {
 public:
  virtual ~MDNSBrowserInterface() = default;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
};

class MDNSBrowser : public MDNSBrowserInterface {
 public:
  explicit MDNSBrowser(UnitReports* owner) : owner_(owner) {}
  ~MDNSBrowser() override { Stop(); }
  MDNSBrowser(const MDNSBrowser&) = delete;
  MDNSBrowser& operator=(const MDNSBrowser&) = delete;

  bool Start() override;
  // Joins the worker: never call it while holding the unit list's lock.
  void Stop() override;
  bool Browsing() const { return browser_ != nullptr; }

 private:
  static void BrowseCallback(void* context, win::DNSBrowserRef browser, win::DNSStatus status,
                             const win::DNSBrowserEvent* event);

  UnitReports* owner_;
  win::DNSBrowserRef browser_ = nullptr;
};

}  // namespace pelremote
