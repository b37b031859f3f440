/*
 * Registers the job class without a maker function in its record and defines its plain constructor
 * and destructor.
 */
#include "VJob.h"

namespace VFoundation {

namespace {

VClassSlot g_jobRecord{nullptr};

}  // namespace

VClass* VJob::StaticClass() {
  return VClass::Obtain(g_jobRecord, {"VJob", &VObject::StaticClass, nullptr, nullptr, nullptr, sizeof(VJob)});
}

VJob::VJob() : VObject(VJob::StaticClass()) {}

VJob::~VJob() = default;

}  // namespace VFoundation
