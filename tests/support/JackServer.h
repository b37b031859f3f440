#pragma once
// A JACK server of a test's own: Debian's jackd with the dummy driver (no sound card), under
// a name no other server has, so that it never meets another test's or a person's server.
// Ended with SIGTERM first, as jackd then removes its own files.
#include <string>
#include <vector>

#include "ArdourProcess.h"

namespace qtractortest {

class JackServer {
 public:
  static constexpr const char* kJackd = "/usr/bin/jackd";

  static bool Installed();

  JackServer() = default;
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;
  ~JackServer() { Stop(); }

  // Starts `name` at `rate` with periods of `frames`, its output in `log`, and waits until a
  // client can open it; false with the log when it never could.
  bool Start(const std::string& name, int rate, int frames, const std::vector<std::string>& environment,
             const std::string& log, std::string* why);
  // Ends the server, and removes what clients that were killed left of it in /dev/shm.
  void Stop();

  const std::string& Name() const { return name_; }

 private:
  bool Reachable() const;

  std::string name_;
  ardourtest::ArdourProcess process_;
};

}  // namespace qtractortest
