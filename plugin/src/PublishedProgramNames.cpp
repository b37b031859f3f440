/*
 * Checks the index before the table of published names is touched: an index out of range publishes
 * nothing and reads as an empty name.
 */
#include "PublishedProgramNames.h"

void PublishedProgramNames::publish(int index, const char* name) {
  if (index < 0 || index >= kNumPrograms) return;
  entries_[static_cast<std::size_t>(index)].publish(name);
}

void PublishedProgramNames::read(int index, char (&name)[kProgramNameBytes]) const {
  name[0] = 0;
  if (index < 0 || index >= kNumPrograms) return;
  entries_[static_cast<std::size_t>(index)].read(name);
}
