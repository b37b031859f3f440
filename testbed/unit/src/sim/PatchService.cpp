/*
 * Simulates the unit's patch service: it answers calls that read or change the selected multi and
 * singles, and keeps a record of the requests for tests to inspect. tcp_ passes a request's text
 * to Receive, which parses and records it, takes a scripted reply if one matches, and hands back a
 * function that builds the regular answer. A selection set by a request waits as pending until its
 * delay has passed; no timer applies it, but ApplyDue does so whenever state is read or a request
 * is answered. One mutex guards the banks, selections, scripts and recorded requests.
 */
#include "sim/PatchService.h"

#include <algorithm>
#include <utility>

#include "sim/PatchDocuments.h"

namespace simunit {
namespace {

constexpr auto kPatchPollInterval = std::chrono::milliseconds(250);

// Fault codes of the unit's own refusals.
constexpr int kPatchFaultBadRequest = 1;
constexpr int kPatchFaultBadArguments = 2;
constexpr int kPatchFaultUnknownMethod = 3;

// Must pass before a channel is cast to size_t and used as an index, since a negative number would
// turn into a huge one.
bool ValidChannel(int channel) { return channel >= 0 && channel < kPatchChannels; }

}  // namespace

// log_ takes a copy of the log function because tcp_ gets the original by move. The receive
// callback holds this, so the service must stay at one address while tcp_ can call it.
PatchService::PatchService(PatchServiceConfig config)
    : log_(config.log),
      banks_(std::move(config.banks)),
      multi_(config.multi),
      singles_(config.singles),
      applyDelay_(config.applyDelay),
      tcp_({.port = kPatchPort,
            .name = "patch",
            .noun = "request",
            .pollInterval = kPatchPollInterval,
            .receive = [this](const std::string& text) { return Receive(text); },
            .faultDocument = FaultResponse,
            .log = std::move(config.log)}) {}

// Stops tcp_ while the members that its callback uses still exist.
PatchService::~PatchService() { Stop(); }

bool PatchService::Start(std::uint32_t address, std::string* why) { return tcp_.Start(address, why); }

void PatchService::Stop() { tcp_.Stop(); }

void PatchService::SetBanks(std::vector<SimBank> banks) {
  std::lock_guard lock(mutex_);
  banks_ = std::move(banks);
}

// Takes effect at once, without the apply delay. Dropping the pending change keeps an earlier
// SetMulti request from overwriting this selection when it falls due.
void PatchService::SetMulti(const PatchSelection& selection) {
  std::lock_guard lock(mutex_);
  multi_ = selection;
  pendingMulti_.reset();
}

void PatchService::SetSingle(int channel, const PatchSelection& selection) {
  if (!ValidChannel(channel)) return;
  std::lock_guard lock(mutex_);
  singles_[static_cast<std::size_t>(channel)] = selection;
  pendingSingles_[static_cast<std::size_t>(channel)].reset();
}

// Applies to later requests only: a pending change keeps the due time it was given.
void PatchService::SetApplyDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  applyDelay_ = delay;
}

// Not a plain getter: it first applies changes that have fallen due, so the caller sees what a
// request at this moment would see.
PatchSelection PatchService::CurrentMulti() {
  std::lock_guard lock(mutex_);
  ApplyDue();
  return multi_;
}

PatchSelection PatchService::CurrentSingle(int channel) {
  // A channel out of range gives a default selection instead of an error, while SetSingle ignores
  // such a channel.
  if (!ValidChannel(channel)) return {};
  std::lock_guard lock(mutex_);
  ApplyDue();
  return singles_[static_cast<std::size_t>(channel)];
}

void PatchService::Script(const std::string& method, PatchReply reply, unsigned times) {
  std::lock_guard lock(mutex_);
  scripts_.Add(method, std::move(reply), times);
}

void PatchService::ClearScripts() {
  std::lock_guard lock(mutex_);
  scripts_.Clear();
}

std::vector<PatchRequest> PatchService::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Requests that could not be parsed are recorded with an empty method, so an empty name counts
// those.
std::size_t PatchService::Count(std::string_view method) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(requests_.begin(), requests_.end(), [&](const PatchRequest& r) { return r.method == method; }));
}

std::size_t PatchService::Probes() const { return tcp_.Probes(); }

bool PatchService::WaitForProbes(std::size_t count, std::chrono::milliseconds timeout) const {
  return tcp_.WaitForProbes(count, timeout);
}

TcpRequestService::Exchange PatchService::Receive(const std::string& text) {
  PatchRequest request;
  request.text = text;
  // On a failed parse the method stays empty; the request is still recorded, and Answer turns the
  // empty name into a fault.
  if (const auto call = ParsePatchCall(text)) {
    request.method = call->method;
    request.arguments = call->arguments;
  }
  TcpRequestService::Exchange exchange;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    // Taken under the same lock as the recording, so scripts are used up in the order in which
    // requests are recorded.
    exchange.scripted = scripts_.Take(request.method);
  }
  // Logged after the lock is released, so the log function can call this service without deadlock,
  // and before request is moved into the answer below.
  Log("request " + (request.method.empty() ? std::string("(not a methodCall)") : request.method));
  // The answer is built when this function is called, so it reflects the selections and banks of
  // that moment and not those at receipt.
  exchange.answer = [this, request = std::move(request)] { return Answer(request); };
  return exchange;
}

std::string PatchService::Answer(const PatchRequest& request) {
  const std::vector<int>& args = request.arguments;
  std::lock_guard lock(mutex_);
  // Due changes come first, so that a read request never reports a selection whose replacement is
  // already due.
  ApplyDue();
  const std::string& method = request.method;
  if (method.empty()) return FaultResponse(kPatchFaultBadRequest, "not a methodCall");
  if (method == "Quorvin::Ping") return EmptyResponse();
  if (method == "Quorvin::GetMultisAndSingles") return BanksResponse(banks_);
  if (method == "Quorvin::GetMulti") return SelectionResponse(multi_, banks_);
  if (method == "Quorvin::GetSingle") {
    if (args.size() != 1 || !ValidChannel(args[0])) return FaultResponse(kPatchFaultBadArguments, "no such channel");
    return SelectionResponse(singles_[static_cast<std::size_t>(args[0])], banks_);
  }
  // Example: with a delay of 200 ms, a GetMulti 100 ms after a SetMulti still reports the old
  // selection, and one after 250 ms reports the new one.
  const auto due = Clock::now() + applyDelay_;
  if (method == "Quorvin::SetMulti") {
    if (args.size() != 3) return FaultResponse(kPatchFaultBadArguments, "SetMulti takes 3 arguments");
    // A second request before the first falls due replaces it and starts the delay anew; the first
    // selection is then never applied.
    pendingMulti_ = Pending{{args[0], args[1], args[2]}, due};
    ApplyDue();
    return EmptyResponse();
  }
  if (method == "Quorvin::SetSingle") {
    if (args.size() != 4 || !ValidChannel(args[0])) return FaultResponse(kPatchFaultBadArguments, "no such channel");
    // The first argument is the channel, and the other three fill the selection in order. Channels
    // wait independently of each other.
    pendingSingles_[static_cast<std::size_t>(args[0])] = Pending{{args[1], args[2], args[3]}, due};
    // With a delay of zero this makes the change take effect before the reply is returned.
    ApplyDue();
    return EmptyResponse();
  }
  return FaultResponse(kPatchFaultUnknownMethod, "unknown method");
}

// The caller must hold mutex_, as this changes the selections and the pending entries without
// locking.
void PatchService::ApplyDue() {
  // The time is read once, so the multi and the channels are judged against the same moment.
  const auto now = Clock::now();
  if (pendingMulti_ && pendingMulti_->due <= now) {
    multi_ = pendingMulti_->selection;
    pendingMulti_.reset();
  }
  for (std::size_t channel = 0; channel < pendingSingles_.size(); ++channel) {
    auto& pending = pendingSingles_[channel];
    if (pending && pending->due <= now) {
      singles_[channel] = pending->selection;
      pending.reset();
    }
  }
}

void PatchService::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace simunit
