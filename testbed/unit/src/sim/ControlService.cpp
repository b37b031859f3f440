#include "sim/ControlService.h"

#include <algorithm>
#include <utility>

namespace simunit {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

constexpr int kFaultBadRequest = 1;
constexpr int kFaultBadArguments = 2;
constexpr int kFaultUnknownMethod = 3;

}  // namespace

ControlService::ControlService(ControlServiceConfig config)
    : log_(config.log),
      version_(std::move(config.version)),
      model_(std::move(config.model)),
      utilityMode_(config.utilityMode),
      runEntersUtilityMode_(config.runEntersUtilityMode),
      mountedDrive_(std::move(config.mountedDrive)),
      shareInUse_(config.shareInUse),
      tcp_({.port = kControlPort,
            .name = "control",
            .noun = "call",
            .pollInterval = kPollInterval,
            .receive = [this](const std::string& text) { return Receive(text); },
            .faultDocument = ControlFaultResponse,
            .log = std::move(config.log)}) {}

ControlService::~ControlService() { Stop(); }

bool ControlService::Start(std::uint32_t address, std::string* why) { return tcp_.Start(address, why); }

void ControlService::Stop() { tcp_.Stop(); }

void ControlService::SetVersion(std::string version, std::string model) {
  std::lock_guard lock(mutex_);
  version_ = std::move(version);
  model_ = std::move(model);
}

void ControlService::SetUtilityMode(bool on) {
  std::lock_guard lock(mutex_);
  utilityMode_ = on;
}

void ControlService::SetShareInUse(bool on) {
  std::lock_guard lock(mutex_);
  shareInUse_ = on;
}

bool ControlService::UtilityMode() const {
  std::lock_guard lock(mutex_);
  return utilityMode_;
}

void ControlService::Script(const std::string& method, ControlReply reply, unsigned times) {
  std::lock_guard lock(mutex_);
  scripts_.Add(method, std::move(reply), times);
}

void ControlService::ClearScripts() {
  std::lock_guard lock(mutex_);
  scripts_.Clear();
}

std::vector<ControlCall> ControlService::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t ControlService::Count(std::string_view method) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const ControlCall& c) { return c.method == method; }));
}

std::size_t ControlService::Connections() const { return tcp_.Connections(); }

std::size_t ControlService::MostConcurrent() const { return tcp_.MostConcurrent(); }

bool ControlService::WaitForCalls(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
}

TcpRequestService::Exchange ControlService::Receive(const std::string& text) {
  ControlCall call;
  if (auto parsed = ParseControlCall(text)) call = std::move(*parsed);
  call.raw = text + '\0';
  TcpRequestService::Exchange exchange;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    exchange.scripted = scripts_.Take(call.method);
    changed_.notify_all();
  }
  Log("call " + (call.method.empty() ? std::string("(not a methodCall)") : call.method));
  exchange.answer = [this, call = std::move(call)] { return Answer(call); };
  return exchange;
}

std::string ControlService::Answer(const ControlCall& call) {
  std::lock_guard lock(mutex_);
  const std::string& method = call.method;
  const std::size_t count = call.params.size();
  auto allStrings = [&] {
    return std::all_of(call.params.begin(), call.params.end(), [](const ControlValue& v) { return v.isString; });
  };
  if (method.empty()) return ControlFaultResponse(kFaultBadRequest, "not a methodCall");
  if (method == "Pelorin::GetVersionInfo") {
    if (count != 0) return ControlFaultResponse(kFaultBadArguments, "GetVersionInfo takes no arguments");
    return ControlValuesResponse({version_, model_});
  }
  if (method == "Pelorin::IsUtilityMode") {
    if (count != 0) return ControlFaultResponse(kFaultBadArguments, "IsUtilityMode takes no arguments");
    return ControlValuesResponse({utilityMode_ ? "1" : "0"});
  }
  if (method == "Pelorin::RunUtility") {
    if (count != 2 || !allStrings()) return ControlFaultResponse(kFaultBadArguments, "RunUtility takes 2 strings");
    if (runEntersUtilityMode_) utilityMode_ = true;
    return ControlEmptyResponse();
  }
  if (method == "Pelorin::MountShare") {
    if ((count != 2 && count != 3) || !allStrings())
      return ControlFaultResponse(kFaultBadArguments, "MountShare takes 2 or 3 strings");
    return ControlValuesResponse({mountedDrive_});
  }
  if (method == "Pelorin::UnmountShare") {
    if (count != 1 || !allStrings()) return ControlFaultResponse(kFaultBadArguments, "UnmountShare takes 1 string");
    shareInUse_ = false;
    return ControlValuesResponse({"1"});
  }
  if (method == "Pelorin::ShareInUse") {
    if (count != 1 || !allStrings()) return ControlFaultResponse(kFaultBadArguments, "ShareInUse takes 1 string");
    return ControlValuesResponse({shareInUse_ ? "1" : "0"});
  }
  return ControlFaultResponse(kFaultUnknownMethod, "unknown method");
}

void ControlService::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace simunit
