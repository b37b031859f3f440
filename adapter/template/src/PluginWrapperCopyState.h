#pragma once
// What the wrappers of one template copy share: each copy is its own module with its
// own instance of this record.
#include <atomic>
#include <thread>
#include <vector>

#include "win/types.h"

class CPluginWrapper;

struct CopyState {
  int wrapperCount = 0;
  std::vector<CPluginWrapper*> idleList;
  win::UINT_PTR timerId = 0;
  // The thread that pumps for the wrappers: the one that started the timer. Plug-ins ask
  // from any thread, the audio thread included, whether they are on it.
  std::atomic<std::thread::id> homeThread{};
  // Plug-ins may set these from any thread.
  std::atomic<bool> idleWanted{false};
  std::atomic<bool> idlePumpGuard{false};
  std::atomic<bool> wantsMidi{false};

  static CopyState& Get();
};
