// Drives the debug log in a fresh process, since the log picks its mode once per
// process. Runs its arguments as a list of commands:
//   print <text>                        DebugMessagePrint("%s\n", text)
//   lines <first> <last>                DebugMessagePrint("line %d\n", n) for each n
//   long <count>                        one line of count 'y' characters
//   pretty <source> <function> <line> <message>
//                                       PrettyDebugMessage(..., "%s", message)
//   flush                               DebugMessageFlush()
//   mark                                "--\n" straight to standard error
//   sink                                debugger output goes to standard output as "<sink>text"
//   stress <writers> <lines>            writers log concurrently while another thread flushes
//   queued-print <text>                 DebugMessagePrintQueued("%s\n", text)
//   queued-pretty <source> <function> <line> <message>
//                                       PrettyDebugMessageQueued(..., "%s", message)
//   count-on, count-off                 counts this thread's heap calls between them, then
//                                       prints "<heap calls N>" to standard output
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DebugMessage.h"
#include "HeapCalls.h"
#include "win/debug.h"
#include "win/testing/debug.h"

namespace {

int Number(const char* text) { return std::atoi(text); }

// Line i of writer w: "w<w> <i> " and a payload whose letter depends on both, so a
// torn or mixed line shows.
void StressWriter(int writer, int lines) {
  for (int i = 0; i < lines; ++i) {
    std::string payload(200, static_cast<char>('a' + (writer + i) % 26));
    if (i % 2 == 0) {
      DebugMessagePrint("w%d %d %s\n", writer, i, payload.c_str());
    } else {
      PrettyDebugMessage("stress", "writer", writer, "w%d %d %s", writer, i, payload.c_str());
    }
  }
}

void Stress(int writers, int lines) {
  std::atomic<bool> done{false};
  std::thread flusher([&] {
    while (!done.load()) DebugMessageFlush();
  });
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) threads.emplace_back(StressWriter, w, lines);
  for (auto& thread : threads) thread.join();
  done = true;
  flusher.join();
  DebugMessageFlush();
}

}  // namespace

int main(int argc, char** argv) {
  if (!HeapCallsStart()) return 3;
  for (int i = 1; i < argc; ++i) {
    const std::string command = argv[i];
    const int left = argc - i - 1;
    if (command == "print" && left >= 1) {
      DebugMessagePrint("%s\n", argv[++i]);
    } else if (command == "lines" && left >= 2) {
      const int first = Number(argv[++i]);
      const int last = Number(argv[++i]);
      for (int n = first; n <= last; ++n) DebugMessagePrint("line %d\n", n);
    } else if (command == "long" && left >= 1) {
      DebugMessagePrint("%s\n", std::string(static_cast<std::size_t>(Number(argv[++i])), 'y').c_str());
    } else if (command == "pretty" && left >= 4) {
      PrettyDebugMessage(argv[i + 1], argv[i + 2], Number(argv[i + 3]), "%s", argv[i + 4]);
      i += 4;
    } else if (command == "flush") {
      DebugMessageFlush();
    } else if (command == "mark") {
      std::fputs("--\n", stderr);
    } else if (command == "sink") {
      win::SetDebugOutputSink([](const char* text) {
        std::fputs("<sink>", stdout);
        std::fputs(text, stdout);
        std::fflush(stdout);
      });
    } else if (command == "queued-print" && left >= 1) {
      DebugMessagePrintQueued("%s\n", argv[++i]);
    } else if (command == "queued-pretty" && left >= 4) {
      PrettyDebugMessageQueued(argv[i + 1], argv[i + 2], Number(argv[i + 3]), "%s", argv[i + 4]);
      i += 4;
    } else if (command == "count-on") {
      HeapCallsTake();
      HeapCallsCountThisThread(1);
    } else if (command == "count-off") {
      HeapCallsCountThisThread(0);
      std::printf("<heap calls %ld>\n", HeapCallsTake());
      std::fflush(stdout);
    } else if (command == "stress" && left >= 2) {
      const int writers = Number(argv[++i]);
      const int lines = Number(argv[++i]);
      Stress(writers, lines);
    } else {
      std::fprintf(stderr, "debug_log_probe: bad command \"%s\"\n", command.c_str());
      return 2;
    }
  }
  return 0;
}
