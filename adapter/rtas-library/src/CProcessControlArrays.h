#pragma once
// The per-control entries of a process, index 0 unused. They exist only while the process
// is registered on the host's message server.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "CProcess.h"

struct CProcess::ControlArrays {
  explicit ControlArrays(std::size_t entries)
      : nameIDs(new std::intptr_t[entries]()),
        valueListeners(new std::intptr_t[entries]()),
        queryListeners(new std::intptr_t[entries]()),
        setListeners(new std::intptr_t[entries]()),
        touchCounts(new std::int32_t[entries]()),
        taskValues(new TaskValue[entries]()),
        count(entries) {}

  std::unique_ptr<std::intptr_t[]> nameIDs;
  std::unique_ptr<std::intptr_t[]> valueListeners;
  std::unique_ptr<std::intptr_t[]> queryListeners;
  std::unique_ptr<std::intptr_t[]> setListeners;
  std::unique_ptr<std::int32_t[]> touchCounts;
  std::unique_ptr<TaskValue[]> taskValues;
  std::size_t count;
};
