#pragma once
// What the DNS-SD calls need from a driver: a connection with a worker thread, and
// searches that report resolved and removed services into a sink on that thread.
#include <cstdint>
#include <memory>
#include <string>

#include "win/dnssd.h"

namespace win::dnssd_internal {

class SearchSink {
 public:
  virtual void Resolved(const std::string& name, const std::string& type, const std::string& domain,
                        std::uint32_t networkOrderIPv4) = 0;
  virtual void Removed(const std::string& name, const std::string& type, const std::string& domain) = 0;

 protected:
  ~SearchSink() = default;
};

class BrowseDriver {
 public:
  virtual ~BrowseDriver() = default;
  // Connects and starts the worker thread.
  virtual DNSStatus Start() = 0;
  virtual DNSStatus Search(const std::string& type, const std::string& domain, SearchSink* sink) = 0;
  // Ends every search and joins the worker; no sink is called afterwards.
  virtual void Stop() = 0;
};

std::unique_ptr<BrowseDriver> MakeAvahiBrowseDriver();
std::unique_ptr<BrowseDriver> MakeScriptedBrowseDriver();

// One advertised service; the destructor withdraws it.
class Publication {
 public:
  virtual ~Publication() = default;
};

struct ServiceToPublish {
  std::string name;
  std::string type;
  std::string domain;
  std::uint16_t port = 0;
  std::uint32_t hostOrderIPv4 = 0;
};

DNSStatus PublishWithAvahi(const ServiceToPublish& service, std::unique_ptr<Publication>* out);
DNSStatus PublishScripted(const ServiceToPublish& service, std::unique_ptr<Publication>* out);

// Marks the calling thread as a worker that delivers events, so that a finalize
// called from a callback can refuse instead of joining itself.
void MarkWorkerThread();
bool OnWorkerThread();

// "_quorvin._tcp." and "_quorvin._tcp" name the same type.
std::string WithoutTrailingDot(const char* text);

}  // namespace win::dnssd_internal
