/*
 * Plays the unit's control side: it takes calls over TCP, records them and answers from a small
 * model of utility mode and a mounted share. For each request tcp_ calls Receive, which logs the
 * call, takes any scripted reply and hands back a deferred Answer that does the real work. One
 * mutex guards the records, scripts and mount state, since callers and the service both use them.
 * Mounting also changes the simulated PC, by opening a share connection and marking a disc in use,
 * and Unmount undoes both.
 */
#include "sim/ControlService.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "sim/ShellWords.h"
#include "win/error.h"
#include "win/net_share.h"
#include "win/testing/net_share.h"
#include "win/testing/net_user.h"
#include "win/testing/volumes.h"

namespace simunit {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

constexpr int kFaultBadRequest = 1;
constexpr int kFaultBadArguments = 2;
constexpr int kFaultUnknownMethod = 3;
constexpr int kFaultRefused = 4;

// The share name of "\\<pc>\<share>"; empty when the path has another shape.
std::string ShareNameOf(const std::string& path) {
  // For "\\pc\disc" the search from position 2 finds the separator at 4 and the name is "disc". A
  // missing PC name or a further folder such as "\\pc\disc\sub" gives an empty result.
  if (path.rfind("\\\\", 0) != 0) return std::string();
  const std::size_t slash = path.find('\\', 2);
  if (slash == std::string::npos || slash == 2) return std::string();
  const std::string name = path.substr(slash + 1);
  if (name.empty() || name.find('\\') != std::string::npos) return std::string();
  return name;
}

// The drive letter of the folder a share of this PC stands for, 0 when unknown.
char ShareDriveLetter(const std::string& netName) {
  const std::wstring name(netName.begin(), netName.end());
  win::BYTE* buffer = nullptr;
  // Level 2 fills a SHARE_INFO_2, which holds the folder's path. The buffer belongs to the caller
  // after success, so the letter is copied out before it is freed.
  if (win::NetShareGetInfo(nullptr, name.c_str(), 2, &buffer) != win::NERR_Success) return 0;
  const wchar_t* path = reinterpret_cast<const win::SHARE_INFO_2*>(buffer)->shi2_path;
  const char letter = path && path[0] != 0 && path[1] == L':' ? static_cast<char>(path[0]) : 0;
  win::NetApiBufferFree(buffer);
  return std::isalpha(static_cast<unsigned char>(letter)) ? letter : 0;
}

struct Credentials {
  std::string user;
  std::string password;
};

// "guest", or "username=U,password=P" after an optional "sec=none,"; none otherwise.
std::optional<Credentials> ParseMountOptions(const std::string& options) {
  // For "sec=none,username=u1,password=p" the first 9 characters go, ",password=" is then found at
  // 11, the user is the 2 characters from 9 and the password starts at 21.
  if (options == "guest") return Credentials{"guest", ""};
  std::string rest = options;
  if (rest.rfind("sec=none,", 0) == 0) rest = rest.substr(9);
  const std::string user = "username=";
  const std::string password = ",password=";
  if (rest.rfind(user, 0) != 0) return std::nullopt;
  const std::size_t at = rest.find(password);
  if (at == std::string::npos) return std::nullopt;
  Credentials c{rest.substr(user.size(), at - user.size()), rest.substr(at + password.size())};
  // A comma would mean further options, which are not supported, so the whole string is turned
  // down. An empty password is accepted, an empty user is not.
  if (c.user.empty() || c.user.find(',') != std::string::npos || c.password.find(',') != std::string::npos)
    return std::nullopt;
  return c;
}

}  // namespace

// log_ copies config.log while tcp_ moves from it. Members are initialised in the order they are
// declared, so log_ has to be declared before tcp_.
ControlService::ControlService(ControlServiceConfig config)
    : log_(config.log),
      version_(std::move(config.version)),
      model_(std::move(config.model)),
      utilityMode_(config.utilityMode),
      runEntersUtilityMode_(config.runEntersUtilityMode),
      mountedDrive_(std::move(config.mountedDrive)),
      shareInUse_(config.shareInUse),
      installerDiscs_(config.installerDiscs),
      discUsePolls_(config.discUsePolls),
      tcp_({.port = kControlPort,
            .name = "control",
            .noun = "call",
            .pollInterval = kPollInterval,
            .receive = [this](const std::string& text) { return Receive(text); },
            .faultDocument = ControlFaultResponse,
            .log = std::move(config.log)}) {}

ControlService::~ControlService() { Stop(); }

bool ControlService::Start(std::uint32_t address, std::string* why) { return tcp_.Start(address, why); }

void ControlService::Stop() {
  // Done before the mutex is taken: Receive and Answer lock it too, so holding it here could
  // deadlock if tcp_ waits for a call in progress.
  tcp_.Stop();
  // A unit that goes away drops its connection to the PC's share.
  std::lock_guard lock(mutex_);
  Unmount();
}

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

// Returns a copy made under the lock, so calls that arrive later do not change what the caller
// holds.
std::vector<ControlCall> ControlService::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<UtilityRun> ControlService::Runs() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

std::vector<ShareMount> ControlService::Mounts() const {
  std::lock_guard lock(mutex_);
  return mounts_;
}

std::vector<std::string> ControlService::Refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

bool ControlService::Mounted() const {
  std::lock_guard lock(mutex_);
  return !mountedShare_.empty();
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
  // Returns at once when enough calls have already been recorded, and false if the count is still
  // short at the timeout. The lock is released while waiting, so Receive can add calls.
  return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
}

TcpRequestService::Exchange ControlService::Receive(const std::string& text) {
  ControlCall call;
  // Text that does not parse leaves the method empty. The call is still recorded, and Answer turns
  // it into a bad request fault.
  if (auto parsed = ParseControlCall(text)) call = std::move(*parsed);
  call.raw = text + '\0';
  TcpRequestService::Exchange exchange;
  {
    // Recording the call and taking its script under one lock keeps scripts used up in the order
    // the calls are recorded.
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    exchange.scripted = scripts_.Take(call.method);
    changed_.notify_all();
  }
  Log("call " + (call.method.empty() ? std::string("(not a methodCall)") : call.method));
  // Answer's effects, such as a mount or a utility run, happen when this function is called, not
  // on receipt. It captures this, so the service must outlive it.
  exchange.answer = [this, call = std::move(call)] { return Answer(call); };
  return exchange;
}

std::string ControlService::Answer(const ControlCall& call) {
  // Held for the whole call. RunUtility, MountShare, Unmount, AnswerShareInUse and Refuse touch
  // guarded state without locking, so they must be called with the mutex held.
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
    return RunUtility(call);
  }
  if (method == "Pelorin::MountShare") {
    if ((count != 2 && count != 3) || !allStrings())
      return ControlFaultResponse(kFaultBadArguments, "MountShare takes 2 or 3 strings");
    return MountShare(call);
  }
  if (method == "Pelorin::UnmountShare") {
    if (count != 1 || !allStrings()) return ControlFaultResponse(kFaultBadArguments, "UnmountShare takes 1 string");
    // Unmounting also ends a use set through SetShareInUse, even when nothing was mounted.
    shareInUse_ = false;
    return ControlValuesResponse({Unmount() ? "1" : "0"});
  }
  if (method == "Pelorin::ShareInUse") {
    if (count != 1 || !allStrings()) return ControlFaultResponse(kFaultBadArguments, "ShareInUse takes 1 string");
    return ControlValuesResponse({AnswerShareInUse() ? "1" : "0"});
  }
  return ControlFaultResponse(kFaultUnknownMethod, "unknown method");
}

// Keeps the reason for Refusals as well as sending it, so faults for wrong arguments or unknown
// methods do not appear there.
std::string ControlService::Refuse(const std::string& why) {
  refusals_.push_back(why);
  return ControlFaultResponse(kFaultRefused, why);
}

std::string ControlService::RunUtility(const ControlCall& call) {
  auto words = SplitShellWords(call.params[0].text);
  if (!words || words->empty()) return Refuse("command is not plain words: " + call.params[0].text);
  runs_.push_back({std::move(*words), call.params[1].text});
  if (runEntersUtilityMode_) utilityMode_ = true;
  // Each accepted run starts the simulated installer afresh, with its full number of discs and
  // polls for AnswerShareInUse to count down.
  discsLeft_ = installerDiscs_;
  usePollsLeft_ = discUsePolls_;
  return ControlEmptyResponse();
}

std::string ControlService::MountShare(const ControlCall& call) {
  const std::string& path = call.params[0].text;
  const std::string& options = call.params[1].text;
  const std::string share = ShareNameOf(path);
  if (share.empty()) return Refuse("not a share path: " + path);
  const auto credentials = ParseMountOptions(options);
  if (!credentials) return Refuse("bad mount options");
  if (credentials->user != "guest") {
    // Checked now, as the PC's file server checks a logon.
    const win::DWORD status = win::testing::CheckAccountCredentials(credentials->user, credentials->password);
    if (status != win::ERROR_SUCCESS) return Refuse("logon refused (" + std::to_string(status) + ")");
  }
  // The old mount is dropped after the path and logon have been checked, so a refusal up to here
  // leaves it in place. If opening the new share then fails, nothing is mounted.
  Unmount();
  const win::NET_API_STATUS opened = win::testing::OpenShareConnection(share);
  if (opened != win::NERR_Success) return Refuse("cannot connect to " + share + " (" + std::to_string(opened) + ")");
  mountedShare_ = share;
  // A share whose folder has no known drive letter is still mounted, but no disc is marked as in
  // use.
  if (const char letter = ShareDriveLetter(share)) win::testing::SetDiscInUse(letter, true);
  mounts_.push_back({path, options, call.params.size() > 2 ? call.params[2].text : std::string(), credentials->user});
  return ControlValuesResponse({mountedDrive_});
}

bool ControlService::Unmount() {
  // Makes a repeated call harmless, as when Stop runs and the destructor calls it again.
  if (mountedShare_.empty()) return false;
  if (const char letter = ShareDriveLetter(mountedShare_)) win::testing::SetDiscInUse(letter, false);
  win::testing::CloseShareConnection(mountedShare_);
  mountedShare_.clear();
  return true;
}

bool ControlService::AnswerShareInUse() {
  // The override answers first and uses up no polls, so the installer's progress stands still
  // while it is on.
  if (shareInUse_) return true;
  if (mountedShare_.empty() || !utilityMode_ || discsLeft_ <= 0) return false;
  // With 2 discs and 2 polls per disc the answers run true, true, false, true, true, false, and
  // the last false also ends utility mode. A negative poll count is not counted down, so the disc
  // stays in use.
  if (usePollsLeft_ != 0) {
    if (usePollsLeft_ > 0) --usePollsLeft_;
    return true;
  }
  // The installer is done with this disc; after its last one it ends.
  usePollsLeft_ = discUsePolls_;
  if (--discsLeft_ == 0) utilityMode_ = false;
  return false;
}

void ControlService::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace simunit
