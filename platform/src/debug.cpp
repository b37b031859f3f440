/*
 * Detects a tracing debugger through procfs and sends debug text to an installed sink, or to
 * stderr when there is none. The sink is held by a shared pointer that a logging thread copies
 * under the mutex, so replacing the sink does not destroy a function that is still running.
 */
#include "win/debug.h"
#include "win/testing/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace win {

namespace {

constexpr char kMarker[] = "[debugger] ";

std::mutex& SinkMutex() {
  static auto* mutex = new std::mutex;  // never destroyed: logging may run during exit
  return *mutex;
}

std::shared_ptr<std::function<void(const char*)>>& Sink() {
  static auto* sink = new std::shared_ptr<std::function<void(const char*)>>;
  return *sink;
}

}  // namespace

BOOL IsDebuggerPresent() {
  // The "e" flag closes the descriptor on exec, so child programs do not inherit it.
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (!status) return FALSE;
  char line[256];
  long tracer = 0;
  while (std::fgets(line, sizeof line, status)) {
    // The prefix is 10 characters long, and strtol skips the tab after it: "TracerPid:\t0" gives
    // 0, meaning no tracer.
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      tracer = std::strtol(line + 10, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return tracer != 0 ? TRUE : FALSE;
}

void OutputDebugString(const char* text) {
  if (!text) return;
  std::shared_ptr<std::function<void(const char*)>> sink;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink = Sink();
  }
  // Called outside the lock, so a sink may itself log.
  if (sink) {
    (*sink)(text);
    return;
  }
  // Marker and text are joined first so that they go out in a single write.
  std::string line = kMarker;
  line += text;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void SetDebugOutputSink(std::function<void(const char*)> sink) {
  // An empty function is stored as a null pointer, which puts output back on stderr.
  auto shared = sink ? std::make_shared<std::function<void(const char*)>>(std::move(sink)) : nullptr;
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(shared);
}

void ResetDebugOutputSink() { SetDebugOutputSink(nullptr); }

}  // namespace win
