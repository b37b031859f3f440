#include "CSet.h"

namespace {

std::int32_t g_liveSets = 0;

// Created by a static initializer with the count 0 and reset to 0 when the library unloads.
struct SetMaximumRecord {
  SSetStatistics statistics{"Maximum # of CSet<T>", 0};
  ~SetMaximumRecord() { statistics.maximum = 0; }
};
SetMaximumRecord g_maximum;

}  // namespace

std::int32_t GetLiveSetCount() { return g_liveSets; }

const SSetStatistics& GetSetStatistics() { return g_maximum.statistics; }

void NoteSetConstructed() {
  ++g_liveSets;
  if (g_liveSets > g_maximum.statistics.maximum) g_maximum.statistics.maximum = g_liveSets;
}

void NoteSetDestroyed() { --g_liveSets; }
