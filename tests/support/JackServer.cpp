#include "JackServer.h"

#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "test_support.h"

namespace qtractortest {
namespace {

// Starting the server, or its ending on SIGTERM: a safety net for a busy machine.
constexpr std::chrono::milliseconds kServerLimit{20000};

// libjack reports every failed attempt to reach a server that is still starting.
void QuietJack(const char*) {}

}  // namespace

bool JackServer::Installed() { return access(kJackd, X_OK) == 0; }

bool JackServer::Start(const std::string& name, int rate, int frames, const std::vector<std::string>& environment,
                       const std::string& log, std::string* why) {
  name_ = name;
  const std::string folder = std::filesystem::path(log).parent_path();
  if (!process_.Start({kJackd, "-n", name, "-d", "dummy", "-r", std::to_string(rate), "-p", std::to_string(frames)},
                      environment, log, folder)) {
    *why = "cannot start " + std::string(kJackd);
    return false;
  }
  jack_set_error_function(QuietJack);
  jack_set_info_function(QuietJack);
  const bool up = testsupport::WaitUntil([&] { return !process_.Running() || Reachable(); }, kServerLimit,
                                         std::chrono::milliseconds(50));
  if (up && process_.Running()) return true;
  *why = "the JACK server " + name + (up ? " ended" : " never took a client") + ":\n" + testsupport::ReadFile(log);
  return false;
}

bool JackServer::Reachable() const {
  jack_status_t status{};
  jack_client_t* client = jack_client_open(
      "pelorin-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, name_.c_str());
  if (!client) return false;
  jack_client_close(client);
  return true;
}

void JackServer::Stop() {
  if (name_.empty()) return;
  process_.Signal(SIGTERM);
  testsupport::WaitUntil([&] { return !process_.Running(); }, kServerLimit, std::chrono::milliseconds(20));
  process_.Stop();
  // A client killed (Qtractor ends with its process group) leaves its semaphore behind.
  const std::string mark = "_" + name_ + "_";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
    if (entry.path().filename().string().find(mark) != std::string::npos) std::filesystem::remove_all(entry, ec);
  }
  name_.clear();
}

}  // namespace qtractortest
