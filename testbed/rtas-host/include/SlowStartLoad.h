#pragma once
// A host's main thread loading a library with a long start-up: a thread of its own loads the
// slow-start test library, whose start-up runs inside the loader until the test lets it end.
// While it waits, any loader call on another thread (a module lookup included) waits too.
#include <thread>

#include "win/module.h"

namespace rtashost {

class SlowStartLoad {
 public:
  // Starts the load and returns once the library's start-up has begun (or after the generous
  // safety time-out; Begun() tells).
  SlowStartLoad();
  // Lets the start-up end if the test did not, waits for the load and releases the library.
  ~SlowStartLoad();
  SlowStartLoad(const SlowStartLoad&) = delete;
  SlowStartLoad& operator=(const SlowStartLoad&) = delete;

  bool Begun() const { return m_begun; }
  // Lets the start-up end; the load then finishes on its thread.
  void Release();
  // Waits until the load has finished; true when the library loaded.
  bool Finish();

 private:
  int m_begunRead = -1;
  int m_begunWrite = -1;
  int m_releaseRead = -1;
  int m_releaseWrite = -1;
  bool m_begun = false;
  win::HMODULE m_module = nullptr;
  std::thread m_thread;
};

}  // namespace rtashost
